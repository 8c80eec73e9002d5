#pragma once

// The transformation frame of one layer on the document view: the layer's
// transformed outline with eight handles, and the pointer drags that move,
// scale, skew and rotate the layer by editing its transformation values
// (translation, scale, skew, rotation, pivot). The layer's matrix, built from
// those values, shows the result live.

#include "engine/FGE_Layers.h"
#include "engine/FGE_Overlays.h"
#include "engine/FGE_Types.h"
#include "tools/GenericTool.h"

#include <cstdint>
#include <functional>

class TFGECustomImage;

// Builds the matrix of a layer's transformation values into t: translate by
// (-px, -py), scale, skew, rotate about (0, 0), translate by (px, py), and
// with the translation also by (tx, ty).
void BuildLayerTransformation(TFGEAffineTransformation& t, const TFGETransformationLayer* layer, bool withTranslation);

class TFGETransformationOverlay : public TFGECustomOverlay
{
public:
    // Flag bits.
    static constexpr uint8_t tofPivot = 1;       // the pivot can be dragged
    static constexpr uint8_t tofCorners = 2;     // corner handles scale
    static constexpr uint8_t tofEdges = 4;       // edge handles scale
    static constexpr uint8_t tofAlways = 8;      // set in every mode
    static constexpr uint8_t tofRotate = 16;     // a drag outside the frame rotates
    static constexpr uint8_t tofFrame = 32;      // the frame is drawn
    static constexpr uint8_t tofHandles = 64;    // the handles are drawn
    static constexpr uint8_t tofSkew = 128;      // edges skew (with Ctrl, or always without tofEdges)

    // Handle kinds.
    enum : uint8_t {
        hkNone,
        hkInside,
        hkPivot,
        hkTop,
        hkTopRight,
        hkRight,
        hkBottomRight,
        hkBottom,
        hkBottomLeft,
        hkLeft,
        hkTopLeft,
        hkSkewTop,
        hkSkewRight,
        hkSkewBottom,
        hkSkewLeft,
        hkRotate
    };

    static constexpr int32_t HandleSize = 3;
    static constexpr int32_t HitTolerance = 8;

    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);
    // A new overlay of the class (this one by default) attached to the layer.
    static TFGETransformationOverlay* CreateForLayer(TFGEOverlayCollection* collection, TFGETransformationLayer* layer,
                                                     TFGEOverlayClass overlayClass = &TFGETransformationOverlay::Create);
    // Switches the layer's transformation off.
    ~TFGETransformationOverlay() override;

    const char* ClassName() const override { return "TFGETransformationOverlay"; }
    TFGEOverlayClass OverlayClass() const override { return &TFGETransformationOverlay::Create; }
    void DrawOnScreen(TFGECustomImage* Viewer, QPainter& Canvas, const TFGERect& Rect) override;

    // Attaches a layer: its size taken from it, its transformation switched
    // on (the previous layer's switched off).
    void SetLayer(TFGETransformationLayer* layer);
    TFGETransformationLayer* Layer() const { return FLayer; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    uint8_t Flags() const { return FFlags; }
    void SetFlags(uint8_t value) { FFlags = value; }
    bool Dragging() const { return FDragging; }
    uint8_t HandleKind() const { return FHandleKind; }
    // Bounding box of the transformed frame in view pixels.
    const TFGERect& FrameBox() const { return FFrameBox; }

    // Pointer input in view pixels (converted through the view).
    void BeginDrag(int32_t viewX, int32_t viewY);
    void Drag(TCVShiftSet shift, int32_t viewX, int32_t viewY);
    void EndDrag();

    // The same with image points.
    void BeginDragAt(TFGEFloatPair image);
    void DragAt(TCVShiftSet shift, TFGEFloatPair image);

    // The handle kind at an image point.
    uint8_t HitTest(TFGEFloatPair image, TCVShiftSet shift) const;
    // The direction index (0 to 8) of a handle kind at an image point.
    int32_t TransformOverlayCursorIndex(uint8_t kind, TFGEFloatPair image) const;
    // Recomputes the frame box from the layer's values and the view.
    void UpdateFrameBox();

    // (handle kind, direction index) -> cursor id; empty gives cursor 0.
    std::function<TCursor(uint8_t kind, int32_t index)> OnGetCursor;

protected:
    TFGETransformationOverlay() = default;
    friend class TFGECustomOverlay;

private:
    TFGECustomImage* Viewer() const;
    double ViewScale() const;
    TFGEFloatPair PivotInImage() const;
    TFGEFloatPair ViewToImagePoint(int32_t x, int32_t y) const;
    void UpdateCursor(uint8_t kind, TFGEFloatPair image);
    void ViewCorners(QPoint (&corners)[4], QPoint (&middles)[4]) const;

    TFGETransformationLayer* FLayer = nullptr;
    int32_t FWidth = 1;
    int32_t FHeight = 1;
    uint8_t FFlags = 254;
    bool FDragging = false;
    uint8_t FHandleKind = hkNone;
    TFGEFloatPair FStartTranslation {0, 0};
    TFGEFloatPair FStartScale {1, 1};
    TFGEFloatPair FStartPivot {0, 0};
    TFGEFloatPair FStartSkew {0, 0};
    float FStartRotation = 0;
    TFGEFloatPair FStartPoint {0, 0};
    TFGERect FFrameBox {0, 0, 0, 0};
};
