#include "shell/EventWiring.h"

#include "dialogs/FillLayerFormUnit.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventMouseEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventServices.h"
#include "operations/PaintFormHelper.h"
#include "presets/ColorManager.h"
#include "shell/FatalErrorFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolManager.h"

#include <memory>

namespace {

std::unique_ptr<TCVMouseEvent> OwnedPointerEvent;

TCVEventHolder* ActiveDocumentHolder()
{
    if (SessionManager == nullptr)
        return nullptr;
    return GetDocumentEventHolder(FindDocumentFormById(SessionManager->ActiveDocumentId()));
}

void ConnectPointerRecording(TCVInputControllerManager* input)
{
    if (input == nullptr)
        return;
    input->CapturePointerEvent = [](const TCVPointerEventSample& s) {
        if (OwnedPointerEvent != nullptr)
            OwnedPointerEvent->Capture(s.SampleKind, s.X, s.Y, s.Pressure, s.Button, s.Modifiers, s.Tool);
    };
    input->CommitPointerEvent = [](TCVDocumentWindow* window) {
        auto* form = dynamic_cast<TPaintForm*>(window);
        if (TCVEventHolder* holder = GetDocumentEventHolder(form); holder != nullptr && OwnedPointerEvent != nullptr)
            holder->AddEvent(OwnedPointerEvent.get());
    };
}

void InstallEventServices()
{
    TCVEventServices& s = EventServices;
    s.ActiveToolIndex = [] { return ToolManager != nullptr ? ToolManager->ActiveIndex() : -1; };
    s.GetColors = [](TRGBTriple& foreground, TRGBTriple& background, bool& cloneColor) {
        if (ColorManager == nullptr)
            return;
        foreground = ColorManager->Foreground();
        background = ColorManager->Background();
        cloneColor = ColorManager->CloneColorMode();
    };
    s.SelectToolSilently = [](int32_t index) {
        if (ToolManager != nullptr && index >= 0 && index < ToolManager->Count())
            ToolManager->SelectToolSilently(index);
    };
    s.ReplayInput = [](uint8_t sampleKind, int32_t x, int32_t y, uint8_t modifiers, uint8_t button, float pressure) {
        if (InputControllerManager == nullptr)
            return;
        const TCVShiftSet shift = TCVShiftSet(EventModifiersToShift(modifiers) | ssLeft);
        InputControllerManager->ReplayInput(sampleKind, QPoint(x, y), shift, EventButtonToToolButton(button),
                                            pressure);
    };
    s.ReplayKey = [](uint8_t direction, uint16_t key, uint8_t modifiers) {
        TPaintForm* window = GetActiveDocumentForm();
        TCVGenericTool* tool = ToolManager != nullptr ? ToolManager->ActiveTool() : nullptr;
        if (window == nullptr || tool == nullptr)
            return;
        const TCVShiftSet shift = EventModifiersToShift(modifiers);
        if (direction == 1)
            tool->KeyDown(window, key, shift);
        else if (direction == 2)
            tool->KeyUp(window, key, shift);
    };
    s.SetColorsSilently = [](const TRGBTriple& foreground, const TRGBTriple& background, bool cloneColor) {
        if (ColorManager == nullptr)
            return;
        ColorManager->NotifyEnabled = false;
        ColorManager->SetForegroundColor(TripleToEngineColor(foreground));
        ColorManager->SetBackgroundColor(TripleToEngineColor(background));
        ColorManager->SetCloneColorMode(cloneColor);
        ColorManager->NotifyEnabled = true;
    };
    s.GetActiveLayerIndex = [] {
        TPaintForm* window = GetActiveDocumentForm();
        return window != nullptr ? GetActiveLayerIndex(window->Context()) : -1;
    };
    s.SetActiveLayerIndex = [](int32_t index) {
        TPaintForm* window = GetActiveDocumentForm();
        if (window != nullptr && index >= 0 && index < GetLayerCount(window->Context()))
            SetActiveLayerIndex(window->Context(), index);
    };
    // Switched off until their owners exist: BrushRegistry (the paint core's
    // registry of categories and methods), SetPlaybackBrush, SetPlaybackPreset
    // and WaitForPaintCoreIdle (event playback), LookUpPresetContent (the
    // event-file writer), RebuildBrush (the brush library), ReplayImpasto and
    // ReplayNewPreset (the brush and tool palettes), ReplayPaperColor (the
    // paper-colour command).
}

} // namespace

TCVMouseEvent* PointerEvent()
{
    return OwnedPointerEvent.get();
}

void CreateEventManager()
{
    EventManager = new TCVEventManager();
    EventManager->ActiveHolderHook = ActiveDocumentHolder;
    OwnedPointerEvent = std::make_unique<TCVMouseEvent>();
    ConnectPointerRecording(InputControllerManager);
}

void FreeEventManager()
{
    if (InputControllerManager != nullptr) {
        InputControllerManager->CapturePointerEvent = nullptr;
        InputControllerManager->CommitPointerEvent = nullptr;
    }
    OwnedPointerEvent.reset();
    TCVEventManager* manager = EventManager;
    EventManager = nullptr;
    delete manager;
}

void InstallEventWiring()
{
    TShellHistorySeams& history = ShellSeams.History;
    history.CreateEventHolder = [] { return new TCVEventHolder(); };
    history.FreeEventHolder = [](TCVEventHolder* holder) { delete holder; };
    history.EventProtectionState = [](TCVEventHolder* holder) {
        return holder != nullptr ? holder->Protection() : uint8_t(epFree);
    };
    history.RegisterEventClasses = [] {
        if (EventManager != nullptr)
            EventManager->RegisterEventClasses();
    };
    history.PlayingNewOrLoadImageEvent = [] {
        if (SessionManager == nullptr || !SessionManager->EventPlayback() || EventManager == nullptr ||
            EventManager->LastEvent == nullptr)
            return false;
        const int32_t kind = EventManager->LastEvent->Kind();
        return kind == ekNewImage || kind == ekLoadImage;
    };
    EventHolderRecords = [](TCVEventHolder* holder) {
        std::vector<TCVEventDumpRecord> records;
        if (holder == nullptr)
            return records;
        records.reserve(size_t(holder->Count()));
        for (const TCVEventRecord& record : holder->Records())
            records.push_back({record.Kind, record.Data});
        return records;
    };
    // The fill command names its gradient before its own event.
    FillLayerFormServices.RecordPresetInfoEvent = [](uint8_t presetKind, const QString& name) {
        TCVPresetInfoEvent event;
        event.SetPresetName(presetKind, name);
        RecordEvent(&event);
    };
    InstallEventServices();
}
