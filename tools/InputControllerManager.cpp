/*
 * Turns mouse and pen samples into calibrated input for the active document window, and feeds
 * recorded samples back through the same window handlers. Live samples enter by FromMouse or
 * FromTablet and pass through DispatchInput, while ReplayInput fills the same FInput from image
 * coordinates. FTabletActive decides whether the mouse is heard, and FButtonDown tells a hover
 * from a drag. Samples have no effect until SetActiveForm has set a window, and AddDevice keeps
 * each device's index in step with its calibration table.
 */
#include "tools/InputControllerManager.h"

#include "engine/viewer/FGE_ImageViewer.h"
#include "tools/MouseDevice.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/WinTabCursorManager.h"
#include "tools/WinTabDevice.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

TCVInputControllerManager* InputControllerManager = nullptr;

TCVPointerEventSample MakePointerEventSample(uint8_t sampleKind, const TCVToolInput& input, int32_t toolIndex)
{
    TCVPointerEventSample sample;
    sample.SampleKind = sampleKind;
    sample.X = input.ImageX;
    sample.Y = input.ImageY;
    sample.Pressure = input.Pressure;
    sample.Button = ToolButtonToEventButton(input.Button);
    sample.Modifiers = ShiftToEventModifiers(input.Shift);
    // 255 is reserved for no tool: -1 and indexes from 255 up become 255, while 254 passes. A bare
    // cast would turn 256 into tool 0.
    sample.Tool = toolIndex >= 0 && toolIndex < 255 ? uint8_t(toolIndex) : uint8_t(255);
    return sample;
}

TCVInputControllerManager::TCVInputControllerManager() = default;

TCVInputControllerManager::~TCVInputControllerManager()
{
    // The devices go before the tablet, because the tablet device was handed its pointer.
    ClearDevices();
    FTables.clear();
    // The global pointer is reset just when it refers to this manager's own tablet; one that
    // existed before CreateDevices stays in place.
    if (FTablet != nullptr && WinTabTablet == FTablet.get())
        WinTabTablet = nullptr;
    FTablet.reset();
}

void TCVInputControllerManager::CreateDevices()
{
    auto mouse = std::make_unique<TCVMouseDevice>();
    FMouseDevice = mouse.get();
    AddDevice(std::move(mouse));
    if (WinTabTablet == nullptr) {
        FTablet = std::make_unique<TTablet>();
        WinTabTablet = FTablet.get();
    }
    AddDevice(std::make_unique<TCVWinTabDevice>(WinTabTablet));
    if (WinTabCursorManager != nullptr)
        WinTabCursorManager->StartTracking();
}

void TCVInputControllerManager::AddDevice(std::unique_ptr<TCVGenericInputController> device)
{
    // The size before the push is the position the device is about to take: 0 for the first, 1 for
    // the second.
    device->SetDeviceIndex(int32_t(FDevices.size()));
    FDevices.push_back(std::move(device));
    BuildCalibrationTables();
}

void TCVInputControllerManager::ClearDevices()
{
    FDevices.clear();
    FMouseDevice = nullptr;
}

void TCVInputControllerManager::SetActiveForm(TCVDocumentWindow* window)
{
    FActiveForm = window;
    FTabletActive = false;
}

void TCVInputControllerManager::ClearActiveForm()
{
    FActiveForm = nullptr;
    FTabletActive = false;
}

void TCVInputControllerManager::FromMouse(const TCVInputSample& sample)
{
    if (FActiveForm != nullptr && !FTabletActive)
        DispatchInput(sample);
}

void TCVInputControllerManager::FromTablet(const TCVInputSample& sample)
{
    if (FActiveForm == nullptr)
        return;
    // Set before the sample is filtered, so a tablet sample that AcceptSample rejects still
    // silences the mouse, until SetTabletActive, SetActiveForm or ClearActiveForm resets the flag.
    FTabletActive = true;
    DispatchInput(sample);
}

bool TCVInputControllerManager::AcceptSample(const TCVInputSample& sample)
{
    const bool hover = sample.Action == saMove && !FButtonDown;
    TFGERotableImageViewer* view = FActiveForm ? FActiveForm->Viewer() : nullptr;
    const auto overView = [&] {
        return sample.Target != nullptr && view != nullptr && (sample.Target == view || view->isAncestorOf(sample.Target));
    };
    // Recorded samples drive the tool during playback, so live presses, releases and drags are
    // dropped; a hover over the view still gets through.
    if (IsPlaybackActive())
        return hover && overView();
    // Drags and releases pass wherever the pointer is, as a stroke that leaves the view still
    // needs its end.
    if (sample.Action != saPress && !hover)
        return true;
    if (FActiveForm == nullptr || FActiveForm->Closing() || view == nullptr || view->window()->windowHandle() == nullptr)
        return true;
    return overView();
}

void TCVInputControllerManager::DispatchInput(const TCVInputSample& sample)
{
    TFGERotableImageViewer* view = FActiveForm ? FActiveForm->Viewer() : nullptr;
    if (view == nullptr || !AcceptSample(sample))
        return;
    // A sample of a device that is not in the list has no table to look up.
    if (sample.DeviceIndex < 0 || size_t(sample.DeviceIndex) >= FTables.size())
        return;
    // Changed after AcceptSample has read it: a rejected press leaves the flag alone, so the moves
    // that follow still count as hover.
    if (sample.Action == saRelease)
        FButtonDown = false;
    else if (sample.Action == saPress)
        FButtonDown = true;

    // The view's control coordinates are device pixels.
    const QPoint logical = view->mapFromGlobal(QPoint(sample.ScreenX, sample.ScreenY));
    const double ratio = view->DevicePixelRatio();
    // floor keeps pixels evenly spaced across zero: at ratio 1.5 a logical -1 gives -1.5 and so
    // -2, where a plain cast would give -1.
    const QPoint control(int32_t(std::floor(logical.x() * ratio)), int32_t(std::floor(logical.y() * ratio)));
    const QPoint image = view->ControlToImage(control);
    FInput.ViewX = control.x();
    FInput.ViewY = control.y();
    FInput.ImageX = image.x();
    FInput.ImageY = image.y();
    const int32_t raw = std::clamp(sample.RawPressure, 0, CalibrationTableSize - 1);
    FInput.Pressure = FTables[size_t(sample.DeviceIndex)][size_t(raw)];
    FInput.Button = sample.Button;
    FInput.Shift = TCVShiftSet(CurrentModifierKeys() | ssLeft);

    // The order matters: the tool learns of the stroke first, then the sample is captured, and the
    // window handler comes last, since tools commit the pending pointer event from inside their
    // handlers.
    NotifyStroke(sample.Action);
    if (CapturePointerEvent)
        CapturePointerEvent(MakePointerEventSample(sample.Action, FInput, ToolManager ? ToolManager->ActiveIndex() : -1));
    CallWindowHandler(sample.Action);
}

void TCVInputControllerManager::ReplayInput(uint8_t action, const QPoint& imagePoint, TCVShiftSet shift,
                                            uint8_t button, float pressure)
{
    if (FActiveForm == nullptr || !IsPlaybackActive())
        return;
    if (action == saRelease)
        FButtonDown = false;
    else if (action == saPress)
        FButtonDown = true;
    FInput.ImageX = imagePoint.x();
    FInput.ImageY = imagePoint.y();
    TFGERotableImageViewer* view = FActiveForm->Viewer();
    const QPoint control = view ? view->ImageToControl(imagePoint) : QPoint();
    FInput.ViewX = control.x();
    FInput.ViewY = control.y();
    FInput.Pressure = pressure;
    FInput.Button = button;
    FInput.Shift = shift;
    // Nothing is captured on this road, so replayed input is not recorded again. The pressure is
    // taken as passed in, without a table lookup.
    NotifyStroke(action);
    CallWindowHandler(action);
}

void TCVInputControllerManager::CommitMouseEvent()
{
    if (FActiveForm != nullptr && CommitPointerEvent)
        CommitPointerEvent(FActiveForm);
}

void TCVInputControllerManager::NotifyStroke(uint8_t action)
{
    TCVGenericTool* tool = ToolManager ? ToolManager->ActiveTool() : nullptr;
    if (action == saPress) {
        FStrokeRecording = true;
        if (tool != nullptr)
            tool->RecordStrokeStart();
    } else if (action == saRelease) {
        // A release with no press before it ends no stroke.
        if (FStrokeRecording && tool != nullptr)
            tool->RecordStrokeEnd();
        FStrokeRecording = false;
    }
}

void TCVInputControllerManager::CallWindowHandler(uint8_t action)
{
    switch (action) {
    case saMove: FActiveForm->ViewerMouseMove(FInput); break;
    case saRelease: FActiveForm->ViewerMouseUp(FInput); break;
    case saPress: FActiveForm->ViewerMouseDown(FInput); break;
    default: break;
    }
}

void TCVInputControllerManager::BuildCalibrationTables()
{
    const double c = FCalibration.CurveValue / 100.0;
    FTables.resize(FDevices.size());
    for (size_t d = 0; d < FDevices.size(); ++d) {
        const TCVGenericInputController& device = *FDevices[d];
        const int32_t range = std::max(1, device.PressureMax() - device.PressureMin());
        const int32_t lo = int32_t(std::nearbyint(range * (FCalibration.MinPercent / 100.0))) + device.PressureMin();
        const int32_t hi = int32_t(std::nearbyint(range * (FCalibration.MaxPercent / 100.0)));
        TCVInputControllerCalibrationTable& table = FTables[d];
        for (int32_t j = 0; j < CalibrationTableSize; ++j) {
            // A power curve over raw / 2048. Zero is handled apart because its logarithm is minus
            // infinity, and the 0.5 makes the later cast round to the nearest level. With
            // CurveValue 200, raw 1024 gives 0.25 * 2048 = 512.
            const double v = j == 0 ? 0.0 : std::exp(c * std::log(j / 2048.0)) * 2048.0 + 0.5;
            int32_t level;
            if (v < lo)
                level = lo;
            else if (v > hi)
                level = hi;
            else
                level = int32_t(v);
            // With the default calibration and a device range of 0 to 100, raw 50 gives 0.5, and
            // raw 100 and above give 1.0.
            table[size_t(j)] = float(double(level) / range);
        }
    }
}
