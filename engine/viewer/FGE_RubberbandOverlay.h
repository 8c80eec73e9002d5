#pragma once
// An editable rectangle over the document view: a frame of moving
// black-and-white dashes, square handles at the corners and edge middles, and
// dragging of the handles or of the whole rectangle. The crop tool derives
// its band from it, passes its pointer events on and reads the rectangle back.

#include "engine/FGE_Layers.h"
#include "engine/FGE_Overlays.h"
#include "engine/FGE_Types.h"

#include <QCursor>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

class TFGERubberbandOverlay : public TFGECustomOverlay {
public:
    // BandFlags bits.
    static constexpr uint8_t bfMovable = 1;
    static constexpr uint8_t bfEdgeHandles = 2;
    static constexpr uint8_t bfCornerHandles = 4;
    static constexpr uint8_t bfDashedFrame = 8;
    // Handle codes.
    enum : uint8_t {
        hcNone,
        hcInside,
        hcLeft,
        hcTop,
        hcRight,
        hcBottom,
        hcTopLeft,
        hcTopRight,
        hcBottomLeft,
        hcBottomRight
    };
    static constexpr int kDashInterval = 200;  // ms

    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);
    static TFGERubberbandOverlay* CreateWithRect(TFGEOverlayCollection* collection, const TFGERect& rect);
    ~TFGERubberbandOverlay() override;

    const char* ClassName() const override { return "TFGERubberbandOverlay"; }
    TFGEOverlayClass OverlayClass() const override { return &TFGERubberbandOverlay::Create; }
    void DrawOnScreen(TFGECustomImage* Viewer, QPainter& Canvas, const TFGERect& Rect) override;

    uint8_t BandFlags() const { return FBandFlags; }
    void SetBandFlags(uint8_t value) { FBandFlags = value; }
    int32_t HandleSize() const { return FHandleSize; }
    void SetHandleSize(int32_t value) { FHandleSize = value; }
    bool KeepProportions() const { return FKeepProportions; }
    void SetKeepProportions(bool value) { FKeepProportions = value; }
    const TFGERect& BandRect() const { return FBandRect; }
    void SetRect(const TFGERect& rect);
    int32_t DashPhase() const { return FDashPhase; }
    int32_t PaintNesting() const { return FPaintNesting; }
    bool Dragging() const { return FDragging; }
    uint8_t ActiveHandle() const { return FActiveHandle; }
    QTimer* DashTimer() const { return FDashTimer.get(); }

    // The rectangle in view pixels.
    TFGERect GetViewRect() const;
    // An image rectangle in view pixels through a view's mapping, in 64 bits.
    static TFGERect MapToView(const TFGEImageMapping& mapping, const TFGERect& rect);
    // The handle under a view point of the band shown at V.
    uint8_t HitTest(const TFGERect& V, int32_t x, int32_t y) const;
    // The band while handle `code` is dragged to the view point (x, y): S is
    // the band when the drag began, B the band now, V the band now in view
    // pixels and (dx, dy) where the drag took the band; keep moves corners
    // along the diagonal.
    static TFGERect DragRect(uint8_t code, const TFGERect& S, const TFGERect& B, const TFGERect& V, int32_t dx,
                             int32_t dy, int32_t x, int32_t y, bool keep);

    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

    // One step of the dash timer: the dashes move on and the frame is
    // painted again.
    void DashTimerTick();
    // Draws the band at view rectangle V, clipped to the rectangle.
    void Draw(QPainter& Canvas, const TFGERect& V, const TFGERect& Clip);

    // The cursor over a handle; without a handler the view's own.
    std::function<QCursor(uint8_t code)> OnGetCursor;

protected:
    TFGERubberbandOverlay();

private:
    friend class TFGECustomOverlay;
    TFGECustomImage* Viewer() const;
    void RepaintView(const TFGERect& rect) const;

    uint8_t FBandFlags = bfMovable | bfEdgeHandles | bfCornerHandles | bfDashedFrame;
    int32_t FHandleSize = 3;
    std::unique_ptr<QTimer> FDashTimer;
    TFGERect FBandRect;
    int32_t FDashPhase = 0;
    int32_t FPaintNesting = 0;
    bool FDragging = false;
    uint8_t FActiveHandle = hcNone;
    TFGERect FStartRect;
    TFGERect FInvalidated;
    int32_t FDragX = 0;
    int32_t FDragY = 0;
    bool FKeepProportions = false;
};
