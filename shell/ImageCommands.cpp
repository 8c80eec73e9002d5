/*
 * Connects the image menu's items to the dialogs' unit and supplies the shell services those
 * commands call back into. A menu click runs its command through the form's RunCommand, and the
 * command reaches windows, palettes and preferences through ImageCommandServices. Duplicating an
 * image is done here: a new window is created, the layers are copied or flattened into it, and
 * then the view settings and saved selections follow. InstallImageCommands fills the services,
 * which the commands need before the first click, and ConnectImageCommands attaches the items.
 */
#include "shell/ImageCommands.h"

#include "dialogs/CanvasSizeFormUnit.h"
#include "dialogs/DuplicateImageFormUnit.h"
#include "dialogs/FreeRotateImageFormUnit.h"
#include "dialogs/ImageCommandServices.h"
#include "dialogs/ImageSizeFormUnit.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "history/SelectionHolder.h"
#include "history/StoredSelectionLib.h"
#include "operations/DocumentGeometryLib.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

#include <QAction>

namespace {

// Null when the window is null or is not a paint form; DuplicateImage tests for that itself.
TPaintForm* PaintFormOf(TCVDocumentWindowAccess* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

// Carries over how the source window is shown: relief lighting, guides, grid, vanishing points and
// perspective grid. The target should be a fresh window, because guides are added to those it has,
// not put in their place.
void CopyViewSettings(TPaintForm* source, TPaintForm* target)
{
    // Relief lighting: the shown flag, the four coefficients and the three
    // light components (the shared copy takes the ones a new window takes).
    CopyImpastoSettings(source, target);
    TFGERotableImageViewer* from = GetDocumentViewer(source);
    TFGERotableImageViewer* to = GetDocumentViewer(target);
    // Either window may lack a viewer or relief lighting; the remaining settings are copied all
    // the same.
    if (from != nullptr && to != nullptr && from->Impasto() != nullptr && to->Impasto() != nullptr) {
        TFGEImpasto* lighting = to->Impasto();
        // The direct changes are made inside one update bracket, and the tables are rebuilt after
        // the last of them, since they would otherwise still reflect the earlier values.
        lighting->BeginUpdate();
        lighting->Enabled = from->Impasto()->Enabled;
        lighting->SetCoefficient(0, from->Impasto()->GetCoefficient(0));
        lighting->SetLight(2, from->Impasto()->GetLight(2));
        lighting->RebuildTables();
        lighting->EndUpdate();
    }
    for (int32_t i = 0; i < GetGuideCount(source); ++i)
        AddGuide(target, GetGuidePosition(source, i), GetGuideKind(source, i));
    SetGuidesLocked(target, AreGuidesLocked(source));
    SetGridVisible(target, IsGridVisible(source));
    SetGuidesVisible(target, AreGuidesVisible(source));
    SetVanishingPoint1(target, GetVanishingPoint1(source));
    SetVanishingPoint2(target, GetVanishingPoint2(source));
    SetPerspectiveGridDensity(target, GetPerspectiveGridDensity(source));
    SetPerspectiveGridVerticalColor(target, GetPerspectiveGridVerticalColor(source));
    SetPerspectiveGridHorizontalColor(target, GetPerspectiveGridHorizontalColor(source));
    // The two line kinds are read into locals because they are needed twice: once to set them and
    // once more when the grid's visibility is set.
    bool vertical = false, horizontal = false;
    GetPerspectiveGridLineKinds(source, vertical, horizontal);
    SetPerspectiveGridLineKinds(target, vertical, horizontal);
    SetPerspectiveGridVisible(target, IsPerspectiveGridVisible(source), vertical, horizontal);
}

void CopySavedSelections(TPaintForm* source, TPaintForm* target)
{
    TCVSelectionHolder* holder = source->SelectionHolder();
    if (holder == nullptr || target->SelectionHolder() == nullptr)
        return;
    // Empty places in the holder are skipped. Each selection is copied under its own name and with
    // its index in the source.
    for (int32_t i = 0; i < holder->Count(); ++i)
        if (const TCVSelectionHolderItem* item = holder->GetItem(i))
            DuplicateStoredSelection(source, target, i, item->Name, false);
    // Set after the copying, so that the selection the index refers to is already in the target's
    // holder.
    target->SelectionHolder()->SetActiveIndex(holder->ActiveIndex());
}

// Runs a command of the dialogs' unit in the command bracket.
template<typename Command>
void Bracketed(TMainForm* form, Command&& command)
{
    // The command is captured by reference, so this relies on RunCommand calling it before it
    // returns.
    form->RunCommand([&] { command(); });
}

} // namespace

// Makes a new window with the size, resolution and paper colour of Form and fills it from Form's
// layers. Gives null when there is no form or document, or when the window could not be created.
// The caller gets the new window and the source's layers are only read from.
TPaintForm* DuplicateImage(TPaintForm* Form, const QString& Name, bool Flatten, const QString& HistoryCaption)
{
    if (Form == nullptr || Form->Document() == nullptr)
        return nullptr;
    // Held until the function returns, on every path, so the source's viewer stays in the bracket
    // for the whole copy.
    const TCVViewUpdateBracket bracket(Form->DocumentViewer());
    const TFGEDocument* document = Form->Document();
    TPaintForm* copy = CreateDocumentWindow(MainForm, Name, document->Width(), true, HistoryCaption,
                                            Form->PaperColor(), 2, document->Resolution(), document->Height());
    if (copy == nullptr)
        return nullptr;
    // Flattening gives one layer with the translated background name, laid on the paper colour;
    // otherwise the layers are copied one by one into the new context.
    if (Flatten)
        FlattenDocumentInto(Form->Context(), copy->Context(), TranslateText(QStringLiteral("Hintergrund")),
                            PaperColorToLayerColor(Form->PaperColor()));
    else
        CopyDocumentLayers(Form->Context(), copy->Context());
    CopyViewSettings(Form, copy);
    CopySavedSelections(Form, copy);
    return copy;
}

void InstallImageCommands()
{
    // The events replayed and recorded are wired in shell/DocumentEventWiring.cpp.
    TImageCommandServices& services = ImageCommandServices;
    // The callbacks take nothing from this function's scope, so they stay valid after it returns
    // and may be stored again by a second call.
    services.PlaybackActive = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };
    services.BeginWaitCursor = [] { SeamRun(ShellSeams.Tools.BeginWaitCursor); };
    services.EndWaitCursor = [] { SeamRun(ShellSeams.Tools.EndWaitCursor); };
    services.MarkDocumentModified = [](TCVDocumentWindowAccess* window, uint8_t bits) {
        MarkDocumentModified(PaintFormOf(window), bits);
    };
    services.RefreshDocumentView = [](TCVDocumentWindowAccess* window, int32_t mode) {
        RefreshDocumentView(PaintFormOf(window), mode);
    };
    services.UpdatePalettesForDocument = [](TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail) {
        UpdatePalettesForDocument(PaintFormOf(window), flags, detail);
    };
    services.DocumentFileName = [](TCVDocumentWindowAccess* window) { return GetDocumentFileName(PaintFormOf(window)); };
    services.DuplicateImage = [](TCVDocumentWindowAccess* source, const QString& name, bool flatten,
                                 const QString& caption) -> TCVDocumentWindowAccess* {
        return DuplicateImage(PaintFormOf(source), name, flatten, caption);
    };
    // The preference is read at each call, so a changed option applies to the next command;
    // without a preferences manager the quality is 1.
    services.ResampleQuality = [] {
        return PreferencesManager != nullptr ? int32_t(PreferencesManager->GetPreferences()->ResampleQuality) : 1;
    };
}

// Call this once for a form: a second call would connect each item again, and a click would then
// run its command twice.
void ConnectImageCommands(TMainForm* form)
{
    if (form == nullptr)
        return;
    const auto on = [form](const char* name, auto command) {
        // Items are found by name, and a name the menu does not have is passed over. With the form
        // as the connection's context, Qt drops the connection when the form is destroyed, so the
        // captured pointer is not used afterwards.
        if (QAction* item = form->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, form, [form, command] { Bracketed(form, command); });
    };
    on("MenuDuplicateImage", [form] { DuplicateImageCommand(form); });
    on("MenuCanvasSize", [form] { CanvasSizeCommand(form); });
    on("MenuImageSize", [form] { ImageSizeCommand(form); });
    on("MenuArbitrary", [form] { ArbitraryRotateImageCommand(form); });
    // The first argument picks the turn: 0 is 90 degrees clockwise, 1 is 180 degrees and 2 is 90
    // degrees counter-clockwise.
    on("MenuRotate90CW", [] { RotateImageCommand(0, true); });
    on("MenuRotate180", [] { RotateImageCommand(1, true); });
    on("MenuRotate90CCW", [] { RotateImageCommand(2, true); });
    // For the flips 1 means horizontal and 0 vertical. The next two items act on the whole image,
    // the last two on the active layer with the same numbers.
    on("MenuMirrorHorizontal", [] { FlipImageCommand(1); });
    on("MenuMirrorVertical", [] { FlipImageCommand(0); });
    on("MenuTransformHorizontal", [] { MirrorActiveLayerCommand(1); });
    on("MenuTransformVertical", [] { MirrorActiveLayerCommand(0); });
}
