#include "shell/EditorDialogsWiring.h"

#include "CVControls/CVResourceBtn.h"
#include "dialogs/BrushEditorFrameUnit.h"
#include "dialogs/PreferencesFormUnit.h"
#include "dialogs/PresetManagerFormUnit.h"
#include "engine/FGE_MemoryManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ColorSetPaletteFrameUnit.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"

#include <QComboBox>

namespace {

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
    s.ImageList = [](const QString& name) -> const TCVPresetImageList* {
        return BrushPaletteHooks.ImageList ? BrushPaletteHooks.ImageList(name) : nullptr;
    };
    s.SessionBusy = [] { return SessionManager != nullptr && SessionManager->ToolOperationBusy(); };
}

void InstallPreferencesServices()
{
    PreferencesServices.MaxAllowedMemoryBytes = []() -> uint64_t {
        TFGEMemoryManager* manager = GetMemoryManager();
        return manager != nullptr ? manager->GetMaxAllowedBytes() : uint64_t(1) << 50;
    };
    PreferencesServices.ApplyGridToDocuments = [] {
        if (MainForm == nullptr)
            return;
        const QList<TPaintForm*> windows = MainForm->DocumentWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            ApplyGridColors(*it);
            if (IsGridVisible(*it) || AreGuidesVisible(*it))
                RefreshDocumentView(*it, 0);
        }
        if (TPaintForm* active = GetActiveDocumentForm())
            UpdatePalettesForDocument(active, 17, 1);
    };
    ShellSeams.Dialogs.PreferencesCommand = [](TMainForm* form) { ShowPreferencesDialog(form); };
}

void InstallPresetManagerServices()
{
    TPresetManagerServices& s = PresetManagerServices;
    s.ActionPalettesExist = [] {
        return BrushPaletteFrame != nullptr && ToolPaletteFrame != nullptr && ColorSetPaletteFrame != nullptr;
    };
    // The other palettes' preset commands (Import, Rename, Delete, Export,
    // the brush category commands) and ToolOptionsPaletteExists are set by
    // the wiring of the palettes that own them.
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
        form->RunCommand([form] { ShowPresetManagerDialog(form, pmkBrushVariants); });
    };
}

} // namespace

void InstallEditorDialogsWiring()
{
    InstallBrushEditorServices();
    InstallPreferencesServices();
    InstallPresetManagerServices();
}
