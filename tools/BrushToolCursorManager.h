#pragma once

// The brush outline: the size and shape of the current brush tip drawn at the
// pointer on the document view. The outline is an overlay of the view: Show
// puts it at a point, Hide takes it away by repainting the area it covered.
// Style 1 (the default) sets the edge pixels of the scaled tip to black,
// turned against the view's rotation; style 0 draws an inverting ellipse of the
// tip's size that stays axis-aligned.

#include "paintcore/PaintCore_Types.h"

#include <QPoint>
#include <QRect>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

class TCVDocumentWindow;
class TCVToolCursorOverlay;

class TCVBrushToolCursorManager
{
public:
    TCVBrushToolCursorManager();
    ~TCVBrushToolCursorManager();
    TCVBrushToolCursorManager(const TCVBrushToolCursorManager&) = delete;
    TCVBrushToolCursorManager& operator=(const TCVBrushToolCursorManager&) = delete;

    // The brush engine's current tip (nil, or a tip that is not built yet,
    // while none is ready) and the current brush size; empty until the brush
    // engine is installed, and then no tip counts as built.
    static std::function<const TCVBrushTip*()> CurrentTip;
    static std::function<int32_t()> CurrentBrushSize;

    void Show(TCVDocumentWindow* window, int32_t x, int32_t y);
    void Hide(TCVDocumentWindow* window);
    // The edge pixels of the tip resampled to the view scale.
    void BuildOutline(const TCVBrushTip* tip);
    // True when the point differs from the last one, which it then becomes.
    bool MovedTo(int32_t x, int32_t y);
    void Reset();

    float Scale() const { return FScale; }
    TCVDocumentWindow* Window() const { return FWindow; }
    bool Shown() const { return FShown; }
    QPoint Position() const { return FPosition; }
    bool Rebuild() const { return FRebuild; }
    const std::vector<QPoint>& OutlinePoints() const { return FOutlinePoints; }
    // What the view shows while the outline is shown: the black pixels of
    // style 1 (view pixels), or the ellipse of style 0.
    const std::vector<QPoint>& DrawnPixels() const { return FDrawnPixels; }
    const QRect& DrawnEllipse() const { return FDrawnEllipse; }

private:
    friend class TCVToolCursorOverlay;
    void TakeWindow(TCVDocumentWindow* window);
    void Redraw(const QRect& area);

    float FScale = 0.0f;
    TCVDocumentWindow* FWindow = nullptr;
    bool FShown = false;
    QPoint FPosition {INT_MAX, INT_MAX};
    std::vector<QPoint> FOutlinePoints;
    bool FRebuild = false;
    int32_t FBusy = 0;
    QPoint FLastPosition {INT_MAX, INT_MAX};
    std::vector<QPoint> FDrawnPixels;
    QRect FDrawnEllipse;
    TCVToolCursorOverlay* FOverlay = nullptr;
};
