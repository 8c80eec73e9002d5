#include "shell/BrushToolWiring.h"

#include "history/EventBrushDataExEvent.h"
#include "history/EventManager.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventServices.h"
#include "paintcore/PaintCore.h"
#include "presets/BrushLib.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "shell/PaintCoreWindowAdapter.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/BrushTool.h"
#include "tools/BrushToolCursorManager.h"
#include "tools/ToolManager.h"

#include <memory>

namespace {

void UpdateBrushToolCursor()
{
    if (ToolManager == nullptr || ToolManager->Count() <= tiBrush)
        return;
    if (auto* tool = dynamic_cast<TCVBrushTool*>(ToolManager->Tool(tiBrush)))
        tool->UpdateBrushCursor();
}

// The brush tool's view of the brush library.
void ConnectBrushLibrary()
{
    TCVBrushToolLibraryLink& library = BrushToolLibraryLink;
    library.GetBrushSettings = [](TCVBrushSettings& settings) {
        if (BrushLibrary == nullptr || BrushLibrary->CurrentBrush() == nullptr)
            return false;
        CopyBrushSettings(*BrushLibrary->CurrentBrush(), settings);
        return true;
    };
    library.CategoryIndex = [] { return BrushLibrary != nullptr ? BrushLibrary->CategoryIndex() : -1; };
    library.GetActiveVariantIndex = [] { return BrushLibrary != nullptr ? BrushLibrary->GetActiveVariantIndex() : -1; };
    library.GetCategoryName = [](int32_t category) {
        return BrushLibrary != nullptr ? BrushLibrary->GetCategoryName(category) : QString();
    };
    library.GetVariantName = [](int32_t category, int32_t variant) {
        return BrushLibrary != nullptr ? BrushLibrary->GetVariantName(category, variant) : QString();
    };
    library.GetCategoryDisplayName = [](const QString& name) { return TCVBrushLibrary::GetCategoryDisplayName(name); };
    library.GetVariantDisplayName = [](const QString& name) { return TCVBrushLibrary::GetVariantDisplayName(name); };
    library.IndexOfCategory = [](const QString& name, bool alsoDisplayName) {
        return BrushLibrary != nullptr ? BrushLibrary->IndexOfCategory(name, alsoDisplayName) : -1;
    };
    library.IndexOfVariant = [](int32_t category, const QString& name) {
        return BrushLibrary != nullptr ? BrushLibrary->IndexOfVariant(category, name) : -1;
    };
    library.SelectBrush = [](int32_t category, int32_t variant, bool refreshIcons) {
        if (BrushLibrary != nullptr)
            BrushLibrary->SelectBrush(category, variant, refreshIcons);
    };
    // A brush change redraws the outline for the new tip. The library is
    // made with the process's managers; its start-up load hands it the
    // brush tool.
    if (BrushLibrary != nullptr)
        BrushLibrary->UpdateBrushCursor = UpdateBrushToolCursor;
    TShellPresetSeams& presets = ShellSeams.Presets;
    presets.LoadBrushes = [load = presets.LoadBrushes] {
        if (BrushLibrary != nullptr)
            BrushLibrary->UpdateBrushCursor = UpdateBrushToolCursor;
        if (load)
            load();
    };
}

// The stroke-start records go to the event manager; the two event objects
// are reused for every stroke.
void ConnectEventRecording()
{
    TCVBrushToolEventLink& events = BrushToolEventLink;
    events.Recording = [] { return EventManager != nullptr && EventManager->Recording; };
    events.RecordPresetInfo = [](uint8_t kind, const QString& name) {
        static TCVPresetInfoEvent event;
        event.SetPresetName(kind, name);
        RecordEvent(&event);
    };
    events.RecordBrushData = [](const TCVBrushSettings& settings) {
        static TCVBrushDataExEvent event;
        event.CaptureBrush(settings);
        RecordEvent(&event);
    };
}

}  // namespace

void InstallBrushToolWiring()
{
    RegisterBrushTool();
    ConnectBrushLibrary();
    ConnectEventRecording();

    // While events play back, strokes paint with the recorded brush.
    BrushToolEventLink.PlaybackBrushSettings = [](TCVBrushSettings& settings) {
        const TCVBrushSettings* recorded = EventManager != nullptr ? EventManager->PlaybackData().Brush() : nullptr;
        if (recorded == nullptr)
            return false;
        CopyBrushSettings(*recorded, settings);
        return true;
    };

    TCVBrushToolShellLink& shell = BrushToolShellLink;
    shell.PaintCoreWindow = [](TCVDocumentWindow* window) -> TCVPaintCoreWindow* {
        return PaintCoreWindowOf(dynamic_cast<TPaintForm*>(window));
    };
    shell.MarkDocumentModified = [](TCVDocumentWindow* window, uint8_t bits) {
        MarkDocumentModified(dynamic_cast<TPaintForm*>(window), bits);
    };
    shell.FindDocumentWindow = [](int32_t id) -> TCVDocumentWindow* { return FindDocumentFormById(id); };
    shell.DocumentId = [](TCVDocumentWindow* window) {
        TPaintForm* form = dynamic_cast<TPaintForm*>(window);
        return form != nullptr ? GetDocumentId(form) : -1;
    };
    // SetBrushSize comes with the brush palette's wiring, RestoreBrushVariant
    // with shell/CrossLinkWiring.cpp.

    // The strokes' view refresh goes to the view of the window painted in.
    ViewUpdateHook = [](const TFGERect& rect) {
        if (PaintCore == nullptr)
            return;
        if (auto* window = dynamic_cast<TPaintFormPaintCoreWindow*>(PaintCore->Form))
            window->UpdateImageRect(rect);
    };

    // The brush outline is drawn from the brush engine's current tip; the
    // tip shown stays held until the outline asks again.
    TCVBrushToolCursorManager::CurrentTip = []() -> const TCVBrushTip* {
        static std::shared_ptr<const TCVBrushTip> shown;
        shown = PaintCore != nullptr ? PaintCore->SharedTip().Acquire() : nullptr;
        return shown.get();
    };
    TCVBrushToolCursorManager::CurrentBrushSize = [] {
        return PaintCore != nullptr ? int32_t(PaintCore->BaseSettings.Size) : 0;
    };
}
