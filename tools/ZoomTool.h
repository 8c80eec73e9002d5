#pragma once

// The zoom tool: a click zooms one navigator step in or out and keeps the
// clicked point under the cursor; a drag of 11 view pixels or more while
// zooming in draws a band, and the release zooms into it.

#include "tools/GenericTool.h"

#include <QPoint>
#include <QRect>

class TCVToolBandOverlay;

inline constexpr TCursor crZoomOut = 9981; // "ZOOMTOOL1"
inline constexpr TCursor crZoomIn = 9982;  // "ZOOMTOOL2"

// The scale that shows the band (view pixels) in the view area: the scale
// times the larger side of the view divided by the larger side of the band.
float BandZoomScale(float scale, int32_t viewWidth, int32_t viewHeight, int32_t bandWidth, int32_t bandHeight);

class TCVZoomTool : public TCVGenericTool
{
public:
    TCVZoomTool();
    ~TCVZoomTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    TCursor GetCursor() override { return FZoomDirection == 1 ? crZoomOut : crZoomIn; }
    bool CanAct() override { return true; }
    bool IsTemporaryKey(uint16_t& key, TCVShiftSet shift) override;
    void ResetSettings() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // 0 in, 1 out.
    int32_t ZoomDirection() const { return FZoomDirection; }
    void SetZoomDirection(int32_t value) { FZoomDirection = value; }
    // The option "Resize": the window follows the image's new size.
    bool ResizeWindow() const { return FResizeWindow; }
    void SetResizeWindow(bool value) { FResizeWindow = value; }
    bool BandDrawn() const { return FBandDrawn; }
    const QRect& BandRect() const { return FBand; }

    // The navigator's next step from the scale in the tool's direction; the
    // scale itself without a navigator palette.
    float StepScale(float scale) const;

private:
    void EraseBand();

    bool FOtherButton = false;
    int32_t FZoomDirection = 0;
    bool FBandDrawn = false;
    QPoint FCentre;
    QPoint FPressView;
    QRect FBand;
    bool FResizeWindow = false;
    TCVToolBandOverlay* FBandOverlay = nullptr;
};

void RegisterZoomTool();
