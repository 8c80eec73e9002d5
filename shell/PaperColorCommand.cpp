/*
 * Runs the paper-colour dialog on the active document and applies its result; the menu item and
 * the replay of a recorded event reach the same SetPaperColorCommand through RunCommand. The undo
 * step is made only after the dialog is accepted and before the colour changes, so cancelling
 * records nothing.
 */
#include "shell/PaperColorCommand.h"

#include "dialogs/AddGuideFormUnit.h"
#include "dialogs/SetPaperColorFormUnit.h"
#include "foundation/LanguageManager.h"
#include "history/EventManager.h"
#include "history/EventServices.h"
#include "presets/ColorManager.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

#include <QAction>

void SetPaperColorCommand()
{
    TPaintForm* window = GetActiveDocumentForm();
    if (window == nullptr)
        return;
    const TCVPaperColor current = GetDocumentPaperColor(window);
    // TRGBTriple takes blue, green, red in that order: pure red goes in as {0, 0, 255}.
    TSetPaperColorForm dialog(TRGBTriple{current.Blue, current.Green, current.Red}, MainForm);
    if (dialog.ShowModal() != QDialog::Accepted)
        return;
    // The step holds the old colour.
    RecordPaperColorUndo(window, TranslateText(QStringLiteral("Papierfarbe setzen")));
    const TRGBTriple chosen = dialog.ChosenColor();
    SetDocumentPaperColor(window, TCVPaperColor{chosen.Blue, chosen.Green, chosen.Red});
    // The event belongs to the dialog, so it is recorded while the dialog still exists.
    RecordEvent(&dialog.Event());
    MarkDocumentModified(window, 1);
    UpdatePalettesForDocument(window, 2, 4);
}

// Call it once per form, since each call adds a connection and two would open the dialog twice per
// click.
void ConnectPaperColorCommand(TMainForm* form)
{
    if (form == nullptr)
        return;
    if (QAction* item = form->FindMenuItem(QStringLiteral("MenuSetPaperColor")))
        QObject::connect(item, &QAction::triggered, form, [form] { form->RunCommand([] { SetPaperColorCommand(); }); });
}

void InstallPaperColorWiring()
{
    SetPaperColorFormServices.SelectColor = [](const QString& caption, TRGBTriple& colour) {
        return ColorManager != nullptr && ColorManager->SelectColor(caption, colour, 0);
    };
    SetPaperColorFormServices.PlaybackActive = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };
    EventServices.ReplayPaperColor = [] {
        if (MainForm != nullptr)
            MainForm->RunCommand([] { SetPaperColorCommand(); });
    };
    // position and kind are written only when the dialog is accepted; after false they hold what
    // the caller passed.
    ShellSeams.Dialogs.AddGuideDialog = [](TMainForm* owner, int32_t& position, uint8_t& kind) {
        TAddGuideForm dialog(owner);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        position = dialog.GetPosition();
        kind = dialog.IsHorizontal() ? kGuideHorizontal : kGuideVertical;
        return true;
    };
}
