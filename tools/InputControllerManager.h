#pragma once

// Pointer input: a device (the mouse or the tablet) turns what the system
// reports into a device sample; the manager filters it, converts its screen
// position into view and image coordinates of the active document window,
// looks the raw pressure up in the device's calibration table, tells the
// active tool that a stroke starts or ends, hands the sample over for
// recording and calls the window's press, move or release handler. During
// event playback recorded samples come back through the same handlers.

#include "tools/GenericTool.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TCVDocumentWindow;
class TCVMouseDevice;
class TTablet;

// Sample actions.
enum : uint8_t {
    saMove = 0,
    saRelease = 3,
    saPress = 4,
};

// One sample as a device hands it over.
struct TCVInputSample
{
    int32_t DeviceIndex = -1;
    uint8_t Action = saMove; // other values than move, release and press are not dispatched
    int32_t ScreenX = 0;     // screen pixels (logical)
    int32_t ScreenY = 0;
    uint8_t Button = 0;      // 0 left or pen tip, 1 right or barrel button, 2 middle
    int32_t RawPressure = 0; // index into the device's calibration table
    // The widget that received the input (the pointer is over the view when
    // it is the view or lies inside it); nil when unknown.
    QWidget* Target = nullptr;
};

// The calibration shared by all devices; starts at its defaults every run.
struct TCVPressureCalibration
{
    uint16_t CurveValue = 100; // exponent of the curve in percent (100 linear)
    uint8_t MinPercent = 0;    // lowest calibrated level, percent of the device's range
    uint8_t MaxPercent = 100;  // highest calibrated level
};

inline constexpr int32_t CalibrationTableSize = 2049;
using TCVInputControllerCalibrationTable = std::array<float, CalibrationTableSize>;

// The pointer sample in the codes of the recorded pointer event: sample kind,
// image point, pressure, button (0 left, 1 middle, 2 right), modifiers (1 Ctrl,
// 2 Alt, 4 Shift) and the active tool's index (255 when there is none).
struct TCVPointerEventSample
{
    uint8_t SampleKind = 0;
    int32_t X = 0;
    int32_t Y = 0;
    float Pressure = 0.0f;
    uint8_t Button = 0;
    uint8_t Modifiers = 0;
    uint8_t Tool = 255;
};

TCVPointerEventSample MakePointerEventSample(uint8_t sampleKind, const TCVToolInput& input, int32_t toolIndex);

class TCVGenericInputController
{
public:
    virtual ~TCVGenericInputController() = default;
    int32_t DeviceIndex() const { return FDeviceIndex; }
    void SetDeviceIndex(int32_t value) { FDeviceIndex = value; }
    int32_t PressureMin() const { return FPressureMin; }
    int32_t PressureMax() const { return FPressureMax; }

protected:
    int32_t FDeviceIndex = -1;
    int32_t FPressureMin = 0;
    int32_t FPressureMax = 100;
};

class TCVInputControllerManager
{
public:
    TCVInputControllerManager();
    ~TCVInputControllerManager();
    TCVInputControllerManager(const TCVInputControllerManager&) = delete;
    TCVInputControllerManager& operator=(const TCVInputControllerManager&) = delete;

    // The mouse becomes device 0, then the tablet device device 1 (also when
    // no tablet is there), then the pen tracking starts. The tablet component
    // is made first when the program has none yet.
    void CreateDevices();
    // Appends the device, gives it its index and rebuilds every calibration table.
    void AddDevice(std::unique_ptr<TCVGenericInputController> device);
    void ClearDevices();
    int32_t DeviceCount() const { return int32_t(FDevices.size()); }
    TCVGenericInputController* Device(int32_t index) const { return FDevices.at(size_t(index)).get(); }
    TCVMouseDevice* MouseDevice() const { return FMouseDevice; }

    bool TabletActive() const { return FTabletActive; }
    void SetTabletActive(bool value) { FTabletActive = value; }
    TCVDocumentWindow* ActiveForm() const { return FActiveForm; }
    void SetActiveForm(TCVDocumentWindow* window);
    void ClearActiveForm();

    // Dispatches only while a window is set and no tablet stroke is active.
    void FromMouse(const TCVInputSample& sample);
    // Marks the tablet active and dispatches, while a window is set.
    void FromTablet(const TCVInputSample& sample);
    void DispatchInput(const TCVInputSample& sample);
    bool AcceptSample(const TCVInputSample& sample);
    // The playback road: a recorded sample in image coordinates.
    void ReplayInput(uint8_t action, const QPoint& imagePoint, TCVShiftSet shift, uint8_t button, float pressure);
    // Offers the pending pointer sample to the active window's event list.
    void CommitMouseEvent();

    void RebuildCalibration() { BuildCalibrationTables(); }
    TCVPressureCalibration& GetCalibration() { return FCalibration; }
    const TCVInputControllerCalibrationTable& CalibrationTable(int32_t device) const
    {
        return FTables.at(size_t(device));
    }

    bool ButtonDown() const { return FButtonDown; }
    bool StrokeRecording() const { return FStrokeRecording; }
    const TCVToolInput& Input() const { return FInput; }

    // Hands a dispatched sample to the recorded pointer event (its Capture);
    // empty until the event recording is installed.
    std::function<void(const TCVPointerEventSample& sample)> CapturePointerEvent;
    // Offers the captured pointer event to the window's event list (the
    // window's event holder); empty until the event recording is installed.
    std::function<void(TCVDocumentWindow* window)> CommitPointerEvent;

private:
    void NotifyStroke(uint8_t action);
    void BuildCalibrationTables();
    // Fills the input's view point from the image point, or the other way round.
    void CallWindowHandler(uint8_t action);

    // The tablet component when this manager made it; it outlives the devices.
    std::unique_ptr<TTablet> FTablet;
    TCVMouseDevice* FMouseDevice = nullptr;
    std::vector<std::unique_ptr<TCVGenericInputController>> FDevices;
    bool FTabletActive = false;
    TCVDocumentWindow* FActiveForm = nullptr;
    TCVPressureCalibration FCalibration;
    std::vector<TCVInputControllerCalibrationTable> FTables;
    bool FButtonDown = false;
    bool FStrokeRecording = false;
    TCVToolInput FInput;
};

// The one instance (nil until the start-up creates it).
extern TCVInputControllerManager* InputControllerManager;
