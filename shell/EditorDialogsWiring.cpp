/*
 * Joins the brush variant editor, the preferences dialog and the preset manager to the palettes
 * and the main window by filling their tables of callbacks. The dialogs read lists from the
 * palettes' controls and send their commands back to the palettes' own handlers, so both work on
 * the same data. The callbacks look up the global palette frames when they run, not when they are
 * installed, so the wiring itself needs no palette to exist. Two entries of the shell's dialog
 * seams open the preferences and the preset manager.
 */
#include "shell/EditorDialogsWiring.h"

#include "CVControls/CVResourceBtn.h"
#include "dialogs/BrushEditorFrameUnit.h"
#include "dialogs/PreferencesFormUnit.h"
#include "dialogs/PresetManagerFormUnit.h"
#include "engine/FGE_MemoryManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ColorSetPaletteFrameUnit.h"
#include "palettes/ShapeTextToolOptionPages.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"

#include <QComboBox>

namespace {

// Keeps the order of the box, so a position in the result is also the item index in the box. A
// null box gives an empty list.
QStringList ComboItems(const QComboBox* box)
{
    QStringList items;
    if (box != nullptr)
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
    return items;
}

void InstallBrushEditorServices()
{
    TBrushEditorServices& s = BrushEditorServices;
    s.CategoryNames = [] {
        return BrushPaletteFrame != nullptr ? ComboItems(BrushPaletteFrame->BrushCategoryBox) : QStringList();
    };
    s.MethodNames = [] {
        return BrushPaletteFrame != nullptr ? ComboItems(BrushPaletteFrame->BrshMethodBox) : QStringList();
    };
    s.CapturedItems = [] {
        return BrushPaletteFrame != nullptr ? BrushPaletteFrame->CapturedSelector->Items() : QStringList();
    };
    s.PaperItems = [] {
        return BrushPaletteFrame != nullptr ? BrushPaletteFrame->ChildPaperSelector->Items() : QStringList();
    };
    // The palette's hook is tested at call time, so it may be set after this wiring. A null result
    // means that no image list is available.
    s.ImageList = [](const QString& name) -> const TCVPresetImageList* {
        return BrushPaletteHooks.ImageList ? BrushPaletteHooks.ImageList(name) : nullptr;
    };
    s.SessionBusy = [] { return SessionManager != nullptr && SessionManager->ToolOperationBusy(); };
}

void InstallPreferencesServices()
{
    PreferencesServices.MaxAllowedMemoryBytes = []() -> uint64_t {
        // Without a memory manager the limit is 2^50 bytes, far above real memory, so it does not
        // restrict anything. The cast comes before the shift because shifting a 32-bit int by 50
        // is undefined.
        TFGEMemoryManager* manager = GetMemoryManager();
        return manager != nullptr ? manager->GetMaxAllowedBytes() : uint64_t(1) << 50;
    };
    PreferencesServices.ApplyGridToDocuments = [] {
        if (MainForm == nullptr)
            return;
        const QList<TPaintForm*> windows = MainForm->DocumentWindows();
        // Goes through the windows from last to first. Each one takes the new colours, but only
        // those showing a grid or guides are redrawn, since nothing visible changes in the others.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            ApplyGridColors(*it);
            if (IsGridVisible(*it) || AreGuidesVisible(*it))
                RefreshDocumentView(*it, 0);
        }
        // Stands outside the loop because the palettes follow the active document alone, so one
        // update is enough.
        if (TPaintForm* active = GetActiveDocumentForm())
            UpdatePalettesForDocument(active, 17, 1);
    };
    ShellSeams.Dialogs.PreferencesCommand = [](TMainForm* form) { ShowPreferencesDialog(form); };
}

void InstallPresetManagerServices()
{
    TPresetManagerServices& s = PresetManagerServices;
    s.ToolOptionsPaletteExists = [] { return ToolPropertiesPaletteFrame != nullptr; };
    // The commands below use the brush and tool palette frames without a null test, so this has to
    // be true before they are called. The tool options palette is not part of it, which is why the
    // custom shape cases test their frame themselves.
    s.ActionPalettesExist = [] {
        return BrushPaletteFrame != nullptr && ToolPaletteFrame != nullptr && ColorSetPaletteFrame != nullptr;
    };
    // The palettes' own preset commands, kind by kind (1 brush variants,
    // 2 papers, 3 image stamps, 4 captured tips, 5 gradients, 7 custom shapes
    // of the tool options bar); the colour set is below.
    s.Import = [](int32_t kind) {
        // The frames are split by owner: papers belong to the tool palette, custom shapes to the
        // tool options bar, and the remaining kinds here to the brush palette. An unknown kind
        // does nothing.
        switch (kind) {
        case pmkBrushVariants: BrushPaletteFrame->MenuImportBrushVariantClick(); break;
        case pmkPapers: ToolPaletteFrame->MenuImportPaperClick(); break;
        case pmkImageStamps: BrushPaletteFrame->MenuImportImagestampClick(); break;
        case pmkCapturedTips: BrushPaletteFrame->MenuImportCapturedClick(); break;
        case pmkGradients: BrushPaletteFrame->MenuImportGradientClick(); break;
        case pmkCustomShapes:
            if (ToolPropertiesPaletteFrame != nullptr)
                MenuImportCustomShapeClick(*ToolPropertiesPaletteFrame);
            break;
        default: break;
        }
    };
    // Only brush variants are addressed by category and index. The other kinds are flat lists, so
    // their category argument is ignored.
    s.Rename = [](int32_t kind, int32_t category, int32_t index) {
        switch (kind) {
        case pmkBrushVariants: BrushPaletteFrame->RenameBrushVariant(category, index); break;
        case pmkPapers: ToolPaletteFrame->RenamePaper(index); break;
        case pmkImageStamps: BrushPaletteFrame->RenameImagestamp(index); break;
        case pmkCapturedTips: BrushPaletteFrame->RenameCaptured(index); break;
        case pmkGradients: BrushPaletteFrame->RenameGradient(index); break;
        case pmkCustomShapes:
            if (ToolPropertiesPaletteFrame != nullptr)
                RenameCustomShape(*ToolPropertiesPaletteFrame, index);
            break;
        default: break;
        }
    };
    s.Delete = [](int32_t kind, int32_t category, int32_t index) {
        switch (kind) {
        case pmkBrushVariants: BrushPaletteFrame->DeleteBrushVariant(category, index); break;
        case pmkPapers: ToolPaletteFrame->DeletePaper(index); break;
        case pmkImageStamps: BrushPaletteFrame->DeleteImagestamp(index); break;
        case pmkCapturedTips: BrushPaletteFrame->DeleteCaptured(index); break;
        case pmkGradients: BrushPaletteFrame->DeleteGradient(index); break;
        case pmkCustomShapes:
            if (ToolPropertiesPaletteFrame != nullptr)
                DeleteCustomShape(*ToolPropertiesPaletteFrame, index);
            break;
        default: break;
        }
    };
    // Export exists for brush variants alone; a call with another kind returns without doing
    // anything.
    s.Export = [](int32_t kind, int32_t category, int32_t index) {
        if (kind == pmkBrushVariants)
            BrushPaletteFrame->ExportBrushVariants(category, index);
    };
    s.RenameBrushCategory = [](int32_t category) { BrushPaletteFrame->RenameBrushCategory(category); };
    s.DeleteBrushCategory = [](int32_t category) { BrushPaletteFrame->DeleteBrushCategory(category); };
    s.LoadColorSet = [] {
        if (ColorSetPaletteFrame != nullptr)
            ColorSetPaletteFrame->MenuLoadColorSetClick();
    };
    s.SaveColorSet = [] {
        if (ColorSetPaletteFrame != nullptr)
            ColorSetPaletteFrame->MenuSaveColorSetClick();
    };
    s.ShowCommandError = [] { ShowCommandError(); };
    // The Edit menu's preset manager opens on the brush variants.
    ShellSeams.Dialogs.PresetManagerCommand = [](TMainForm* form) {
        // The dialog runs inside the main window's RunCommand. The lambda holds the bare form
        // pointer, so the form must stay alive until the dialog has closed.
        form->RunCommand([form] { ShowPresetManagerDialog(form, pmkBrushVariants); });
    };
}

} // namespace

// The three installers fill separate entries, so their order does not matter, and a repeated call
// merely sets the same callbacks again.
void InstallEditorDialogsWiring()
{
    InstallBrushEditorServices();
    InstallPreferencesServices();
    InstallPresetManagerServices();
}
