#pragma once

// The gradient tool: a drag with the left button spans a line on the view;
// on release, when the line is longer than 4 image pixels, the active
// bitmap layer (grown to the canvas) is filled with the active gradient
// along it, as one undo step, limited to the selection.

#include "history/EventGradientToolExEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "tools/GenericTool.h"

#include <QPoint>

#include <cstdint>
#include <memory>

class TCVToolBandOverlay;
struct TCVGradientRecord;

inline constexpr TCursor crGradientTool = 9979; // "GRADIENTTOOL"

// The options a drag uses.
struct TCVGradientToolOptions
{
    uint8_t Opacity = 255; // 0..255
    uint8_t Reverse = 0;   // 0/1: the colour ramp mirrored
};

// The angle of a drag from (x0, y0) to (x1, y1): 0 when it is horizontal
// (or no drag), 90 when it is vertical, else arctan(|dy| / |dx|) in whole
// degrees (1..89), whatever the signs.
int32_t GradientDragAngle(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

class TCVGradientTool : public TCVGenericTool
{
public:
    TCVGradientTool();
    ~TCVGradientTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    TCursor GetCursor() override { return crGradientTool; }
    void ResetSettings() override;
    bool CanAct() override;
    void RecordStrokeStart() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // Fills the window's active bitmap layer with the gradient along the
    // line from the drag start to the end point (image pixels) under the
    // active options. Nothing without an active bitmap layer.
    void ApplyGradient(TCVDocumentWindow* window, TCVGradientRecord* item, int32_t x1, int32_t y1);

    // The live options (the options bar and the session file), the ones the
    // replay of a recorded gradient-tool event sets, and the pair the next
    // drag uses (chosen when a stroke starts).
    TCVGradientToolOptions LiveOptions;
    TCVGradientToolOptions PlaybackOptions;
    const TCVGradientToolOptions& ActiveOptions() const { return *FActiveOptions; }

private:
    void EndDrag(TCVDocumentWindow* window);

    const TCVGradientToolOptions* FActiveOptions = &LiveOptions;
    QPoint FDragStartView;
    QPoint FDragEndView;
    QPoint FDragStartImage;
    TCVToolBandOverlay* FRubberLine = nullptr;
    std::unique_ptr<TCVPresetInfoEvent> FPresetEvent;
    std::unique_ptr<TCVGradientToolExEvent> FToolEvent;
};

void RegisterGradientTool();
