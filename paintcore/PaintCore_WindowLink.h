#pragma once
// The document window a stroke paints in, as the paint core sees it. The
// document window lives in the shell, far above the brush engine; whoever
// begins a stroke (the brush tool) hands the paint core the window through
// this interface.
//
// Main thread only.

#include <cstdint>

#include "foundation/ColorConversionLib.h"

class TCVLayer;
class TFGESelection;
class TCVPaintCoreUndoLink;

class TCVPaintCoreWindow {
public:
    virtual ~TCVPaintCoreWindow() = default;
    // The document's active layer and its index; null without one.
    virtual TCVLayer* ActiveLayer() = 0;
    virtual int32_t ActiveLayerIndex() = 0;
    // The view's selection (null without a view).
    virtual TFGESelection* Selection() = 0;
    virtual void GetDocumentSize(int32_t& width, int32_t& height) = 0;
    // The paper colour (blue, green, red).
    virtual TRGBTriple PaperColor() = 0;
    // The view's scale; 1 without a view.
    virtual double ViewerScale() = 0;
    // While set, the view skips its background fills and scroll-bar repaints.
    virtual void SetViewerNoBackground(bool value) = 0;
    virtual void SetSelectionOutlineVisible(bool visible) = 0;
    // Grows the layer with the index to the canvas.
    virtual void ExtendLayerToCanvas(int32_t index) = 0;
    // The window's undo history; null: strokes are not recorded.
    virtual TCVPaintCoreUndoLink* UndoLink() = 0;
    // Tells the palettes that the document changed (flags as the palettes
    // take them).
    virtual void UpdatePalettes(int32_t flags, int32_t rebuild) = 0;
};
