/*
 * Connects brush import and the perspective-grid presets to the shell by filling in callbacks;
 * apart from that setup, nothing here runs until the shell or the import code calls one. The
 * manager lives in one global pointer, set and cleared by the two slot functions. The grid
 * callbacks look that pointer up at each call, so they can be installed before the manager exists
 * and do nothing, or return default values, while it is null.
 */
#include "shell/BrushImportWiring.h"

#include "dialogs/NotificationDialogFormUnit.h"
#include "engine/viewer/FGE_GridOverlay.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/MessageDialogs.h"
#include "presets/BrushImportExport.h"
#include "presets/VanishingGridPresetManager.h"
#include "shell/MainFormUnit.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellSeams.h"

#include <cstring>

namespace {

// The message form breaks lines at "\n"; the texts of the import use "\r".
QString MessageText(const QString& text)
{
    // The replacement works on a copy because QString::replace changes the string it is called on.
    return QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

void CreatePerspectiveGridPresets()
{
    auto* manager = new TCVPerspectiveGridPresetManager();
    // The error handler is set before the pointer is published, so whoever finds the manager
    // through the global also finds its handler.
    manager->OnError = [](int32_t code, const QString& fileName) { ShowUnknownFileError(false, code, fileName); };
    PerspectiveGridPresetManager = manager;
}

void FreePerspectiveGridPresets()
{
    // The global is cleared before the delete, so a callback that runs during destruction sees
    // null and not a half-destroyed manager.
    TCVPerspectiveGridPresetManager* manager = PerspectiveGridPresetManager;
    PerspectiveGridPresetManager = nullptr;
    delete manager;
}

} // namespace

void InstallBrushImportWiring()
{
    BrushImportServices.ShowError = [](const QString& text) { MessageDlg(MessageText(text), mtError, Btn(mbOK)); };
    BrushImportServices.Confirm = [](const QString& text) {
        // Any result other than Yes counts as a refusal.
        return MessageDlg(MessageText(text), mtConfirmation, Btn(mbYes) | Btn(mbNo)) == mrYes;
    };
    // The import result: the notification dialog owned by the main window,
    // without word wrap so that the list keeps its line breaks.
    BrushImportServices.ShowNotification = [](const QString& caption, int32_t icon, const QStringList& lines) {
        // MainForm is read when the dialog is shown, not at installation. The dialog lives on the
        // stack, which works because ShowModal is the last use of it.
        TNotificationDialogForm dialog(MainForm);
        dialog.SetWordWrap(false);
        // Icon 2 gives the warning picture; any other number, such as 0 or 1, gives the
        // information picture.
        dialog.SetCaptionAndIcon(caption, icon == 2 ? TNotificationDialogForm::icWarning
                                                    : TNotificationDialogForm::icInformation);
        for (const QString& line : lines)
            dialog.AddMessageLine(line);
        dialog.ShowModal();
    };

    for (TProcessManagerSlot& slot : ProcessManagerSlots()) {
        // The slot is found by its exact text, so a change to the name in the slot table has to be
        // repeated here. The loop takes slots by reference to change the table itself.
        if (std::strcmp(slot.Name, "perspective-grid presets") == 0) {
            slot.Create = CreatePerspectiveGridPresets;
            slot.Destroy = FreePerspectiveGridPresets;
        }
    }
    TShellPresetSeams& presets = ShellSeams.Presets;
    presets.LoadPerspectiveGridPresets = [] {
        if (PerspectiveGridPresetManager != nullptr)
            PerspectiveGridPresetManager->LoadPresets();
    };
    presets.PerspectiveGridValues = [] {
        // Without a manager this default-constructed value is what the caller receives.
        TFGEPerspectiveGridValues values;
        if (const TCVPerspectiveGridPresetManager* manager = PerspectiveGridPresetManager) {
            values.ShowHorizontal = manager->ShowHorizontal();
            values.ShowVertical = manager->ShowVertical();
            values.HorizontalColor = manager->HorizontalColorValue();
            values.VerticalColor = manager->VerticalColorValue();
            values.Point1 = manager->Point1();
            values.Point2 = manager->Point2();
            values.Spacing = manager->Spacing();
        }
        return values;
    };
    presets.StorePerspectiveGridValues = [](const TFGEPerspectiveGridValues& values) {
        TCVPerspectiveGridPresetManager* manager = PerspectiveGridPresetManager;
        if (manager == nullptr)
            return;
        // Index 0 stands for the horizontal lines and 1 for the vertical ones, in both the
        // visibility and the colour calls.
        manager->SetLinesVisible(0, values.ShowHorizontal);
        manager->SetLinesVisible(1, values.ShowVertical);
        manager->SetLineColor(0, values.HorizontalColor);
        manager->SetLineColor(1, values.VerticalColor);
        manager->SetPoints(values.Point1, values.Point2);
        manager->SetSpacing(values.Spacing);
    };
}
