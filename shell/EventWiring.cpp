#include "shell/EventWiring.h"

#include "dialogs/FillLayerFormUnit.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventMouseEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventServices.h"
#include "operations/PaintFormHelper.h"
#include "history/EventPresetDataEvent.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "shell/FatalErrorFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolManager.h"

#include <algorithm>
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

// The library index of a preset id, the first preset when none has it; -1
// for an empty or missing library.
int32_t PresetIndexOf(const TCVGenericPresetLibrary* library, uint32_t id)
{
    if (library == nullptr || library->GetCount() <= 0)
        return -1;
    return std::clamp(library->IndexOfId(id), 0, library->GetCount() - 1);
}

QByteArray BytesOf(const uint8_t* pixels, int64_t count)
{
    if (pixels == nullptr || count <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(pixels), qsizetype(count));
}

// The content of the preset of a kind whose id is given, for the event-file
// writer: papers, tips and stamps from their library files, gradients and
// shapes from the library's item.
bool LookUpPresetContent(uint8_t kind, uint32_t id, TCVPresetContent& content)
{
    switch (kind) {
    case pkPaper: {
        const int32_t index = PresetIndexOf(PaperLibrary, id);
        if (index < 0)
            return false;
        TCVPresetPixelBuffer paper;
        PaperLibrary->LoadPaper(index, paper, true);
        content.Width = paper.Width;
        content.Height = paper.Height;
        content.Pixels = BytesOf(paper.Pixels.data(), int64_t(paper.Pixels.size()));
        return !paper.IsEmpty();
    }
    case pkCapturedTip: {
        const int32_t index = PresetIndexOf(CapturedLibrary, id);
        if (index < 0)
            return false;
        TCVTipBuffer tip;
        CapturedLibrary->LoadTip(index, tip);
        content.Width = tip.Width;
        content.Height = tip.Height;
        content.Pixels = BytesOf(tip.Pixels, int64_t(tip.Width) * tip.Height);
        return !content.Pixels.isEmpty();
    }
    case pkGradient: {
        const int32_t index = PresetIndexOf(GradientLibrary, id);
        const TCVGradientItem* item = index >= 0 ? GradientLibrary->GetGradientItem(index) : nullptr;
        if (item == nullptr)
            return false;
        content.GradientType = item->GradientType;
        content.GradientParameter = item->Angle;
        content.GradientKind = item->Kind;
        if (TCVGradientLibrary::GetSegmentCount(*item) > 0)
            for (const TCVGradientSegment* s = item->FirstSegment; s != nullptr; s = s->Next)
                content.Segments.push_back({s->Start, s->Middle, s->End,
                                            {s->LeftColor.Red, s->LeftColor.Green, s->LeftColor.Blue, s->LeftColor.Alpha},
                                            {s->RightColor.Red, s->RightColor.Green, s->RightColor.Blue,
                                             s->RightColor.Alpha},
                                            s->Blend});
        return true;
    }
    case pkImageStamp: {
        const int32_t index = PresetIndexOf(ImageStampLibrary, id);
        if (index < 0)
            return false;
        TCVStampSheet sheet;
        ImageStampLibrary->LoadSheet(index, sheet);
        content.Width = sheet.Width;
        content.Height = sheet.Height;
        content.FrameLayout = {sheet.FrameHeight, sheet.FrameWidth, sheet.FrameCount};
        const int64_t bytes = int64_t(sheet.Width) * sheet.Height * 4;
        if (sheet.Width <= 0 || sheet.Height <= 0 || int64_t(sheet.Pixels.size()) < bytes)
            return false;
        content.Pixels = BytesOf(sheet.Pixels.data(), bytes);
        return true;
    }
    case pkCustomShape: {
        const int32_t index = PresetIndexOf(CustomShapeLibrary, id);
        const TCVCustomShapeItem* item = index >= 0 ? CustomShapeLibrary->GetShapeItem(index) : nullptr;
        if (item == nullptr)
            return false;
        for (const TCVShapePoint& point : item->Points)
            content.Points.push_back({point.X, point.Y});
        return true;
    }
    default: return false;
    }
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
    s.LookUpPresetContent = LookUpPresetContent;
    // Switched off until their owners exist: BrushRegistry (the paint core's
    // registry of categories and methods), SetPlaybackBrush, SetPlaybackPreset
    // and WaitForPaintCoreIdle (event playback), RebuildBrush (the brush
    // library), ReplayImpasto and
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
