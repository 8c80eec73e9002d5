#pragma once
// The document view: a control that shows the engine document at any zoom
// from 0.001 up, turned by whole degrees, scrolled with two range bars of its
// own and centred while it is smaller than the window. Pixels go through a
// back buffer in device pixels (one image pixel at 100 % is one screen pixel):
// the display pyramid at the level that suits the zoom is drawn over the
// control's colour and a transparency checkerboard, the overlays draw into the
// buffer, the buffer goes to the screen in the paint event and the overlays
// draw once more on the screen.
//
// Control coordinates are device pixels throughout; the scroll bars, being
// child widgets, are placed in the widget's logical pixels.

#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Layers.h"
#include "engine/FGE_Transformation.h"
#include "engine/FGE_Types.h"
#include "engine/viewer/FGE_RangeBars.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class TFGEDocument;
class TFGEImageProjection;
class TFGEImpasto;
class TFGESelection;
class TFGEViewerSelectionView;
class TFGEOverlayCollection;
class TFGECustomImageViewer;

class TFGECustomImageBox : public QWidget {
public:
    explicit TFGECustomImageBox(QWidget* parent = nullptr);
    ~TFGECustomImageBox() override;

    TFGEBackBuffer* BackBuffer() const { return FBackBuffer.get(); }
    bool BufferValid() const { return FBufferValid; }

    // The control's size in device pixels.
    int32_t ControlWidth() const;
    int32_t ControlHeight() const;
    // Device pixels per logical pixel.
    double DevicePixelRatio() const { return devicePixelRatioF(); }

    virtual TFGERect GetViewportRect();
    // Asks for the back buffer (or a rectangle of it) to go to the screen;
    // the copy itself happens in the paint event.
    virtual void FlushBuffer();
    virtual void FlushBufferRect(const TFGERect& Rect);
    // The back buffer gets the viewport's (or the whole control's) size.
    void ResizeBuffer(bool UseViewport);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Every size change of the control, from the most derived class down.
    virtual void Resized();
    // A device rectangle of the control in the widget's logical pixels.
    QRect ToLogical(const TFGERect& rect) const;

    std::unique_ptr<TFGEBackBuffer> FBackBuffer;
    bool FBufferValid = false;
    // Set while the paint event renders: flushing then needs no new paint.
    bool FInPaint = false;
};

using TFGEImageNotifyEvent = std::function<void(TFGECustomImage* sender)>;
using TFGEImageMouseEvent =
    std::function<void(TFGECustomImage* sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TFGEImageMouseMoveEvent = std::function<void(TFGECustomImage* sender, TShiftState Shift, int32_t X, int32_t Y)>;

class TFGECustomImage : public TFGECustomImageBox {
public:
    explicit TFGECustomImage(QWidget* parent = nullptr);
    ~TFGECustomImage() override;

    TFGEDocument* Document() const { return FDocument; }
    virtual void SetDocument(TFGEDocument* Document);
    TFGEImpasto* Impasto() const { return FImpasto.get(); }
    TFGEImageProjection* Projection() const { return FProjection.get(); }
    TFGEOverlayCollection* Overlays() const { return FOverlays.get(); }
    // The view's selection, drawn as marching ants over the image.
    TFGESelection* Selection() const { return FSelection.get(); }

    float OffsetX() const { return FOffsetX; }
    float OffsetY() const { return FOffsetY; }
    void SetOffsetHorz(float x);
    void SetOffsetVert(float y);
    float Scale() const { return FScale; }
    virtual void SetScale(float Value);
    virtual void ScaleChanged();
    void Changed();

    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate() { --FUpdateCount; }
    virtual void ResetUpdate() { FUpdateCount = 0; }
    int32_t UpdateCount() const { return FUpdateCount; }

    // The control's colour (a class-library colour; system colours resolve
    // through the application palette).
    TClassColor Color() const { return FColor; }
    void SetColor(TClassColor value);
    // The control's colour as an opaque back-buffer pixel.
    uint32_t ColorPixel() const { return ColorToARGB(FColor); }

    // Checkerboard: style 0..3 gives squares of 1, 4, 8 or 16 pixels.
    int32_t CheckerSizeStyle() const { return FCheckerSizeStyle; }
    void SetTransparencySquareSize(int32_t style);
    int32_t CheckerShift() const { return FCheckerShift; }
    TFGEColor CheckerColor1() const { return FCheckerColor1; }
    TFGEColor CheckerColor2() const { return FCheckerColor2; }
    void SetCheckerColor1(TFGEColor value) { FCheckerColor1 = value; }
    void SetCheckerColor2(TFGEColor value) { FCheckerColor2 = value; }
    bool NoBackground() const { return FNoBackground; }
    void SetNoBackground(bool value) { FNoBackground = value; }

    // Mapping and conversions (control pixels are device pixels).
    const TFGEImageMapping& ImageMapping() const { return FImageMapping; }
    bool MappingValid() const { return FMappingValid; }
    const TFGERect& ImageRectCache() const { return FImageRectCache; }
    void UpdateMapping();
    void InvalidateMapping() { FMappingValid = false; }
    virtual QPoint ImageToControl(const QPoint& p);
    virtual QPoint ControlToImage(const QPoint& p);
    virtual TFGERect GetImageRect();
    virtual void GetScaledSize(int32_t& Width, int32_t& Height);
    virtual void ImageRectToControl(TFGERect& Rect);
    virtual void ControlRectToImage(TFGERect& Rect);

    // Repaint requests.
    // The image rectangle changed: its pyramid tiles go stale and the area is
    // rendered and shown.
    void UpdateImageRect(const TFGERect& Rect);
    void UpdateWholeImage();
    // Renders a control rectangle at once and shows it.
    void InvalidateView(const TFGERect& Rect);
    // Everything is rendered anew at the next paint.
    void Invalidate();
    // Renders the whole viewport now.
    void Repaint();

    void FlushBuffer() override;
    void FlushBufferRect(const TFGERect& Rect) override;
    virtual void RenderImageRect(const TFGERect& Rect);
    virtual void PaintRect(const TFGERect& Rect);
    void RenderRect(const TFGERect& Rect);
    void FillBackground(const TFGERect& Rect);
    void DrawCheckerboard(const TFGERect& Rect);
    void DrawOverlaysOnBuffer(const TFGERect& Rect);

    TFGEImageNotifyEvent OnChange;
    TFGEImageNotifyEvent OnScaleChange;
    TFGEImageMouseEvent OnMouseDown;
    TFGEImageMouseEvent OnMouseUp;
    TFGEImageMouseMoveEvent OnMouseMove;
    TFGEImageNotifyEvent OnMouseEnter;
    TFGEImageNotifyEvent OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void Resized() override;
    // Draws what lies outside the back buffer in the paint event (the
    // viewer's corner square); device coordinates.
    virtual void PaintOutsideBuffer(QPainter& canvas);
    // Every control pixel whose shown colour may come from the image
    // rectangle: the level shown at this scale widens a change to whole
    // level pixels, and the level's scaling (or the rotation) spreads them.
    TFGERect ShownRectOfImageRect(const TFGERect& Rect);
    // The control pixels drawn from the level pixels (inclusive); the
    // mapping is up to date.
    virtual TFGERect LevelPixelsToControl(const TTileManager* Level, const TFGERect& Pixels);
    // The level shown at this scale (null without pixels) and its halvings.
    TTileManager* ShownLevel(int32_t& Halvings, bool& Reduced);
    // The level pixels (inclusive) that hold the image rectangle; false when none.
    static bool LevelPixelsOf(const TFGERect& Rect, const TTileManager* Level, int32_t Halvings, TFGERect& Pixels);
    void PaintEmpty();
    bool HasValidDocument() const;
    QPoint DevicePoint(const QPointF& logical) const;
    // The checker colour of a pixel at (dx, dy) from the checker origin.
    uint32_t CheckerPixel(int32_t dx, int32_t dy) const
    {
        const bool cx = (uint32_t(dx) >> FCheckerShift) & 1, cy = (uint32_t(dy) >> FCheckerShift) & 1;
        return cx == cy ? FCheckerColor1 : FCheckerColor2;
    }

    TFGEDocument* FDocument = nullptr;
    std::unique_ptr<TFGEImpasto> FImpasto;
    std::unique_ptr<TFGEImageProjection> FProjection;
    std::unique_ptr<TFGEOverlayCollection> FOverlays;
    std::unique_ptr<TFGEViewerSelectionView> FSelectionView;
    std::unique_ptr<TFGESelection> FSelection;
    float FOffsetX = 0.0f;
    float FOffsetY = 0.0f;
    float FScale = 1.0f;
    int32_t FUpdateCount = 0;
    TClassColor FColor = clBtnFace;
    int32_t FCheckerSizeStyle = 2;
    int32_t FCheckerShift = 3;
    TFGEColor FCheckerColor1 = 0xFFCCCCCCu;
    TFGEColor FCheckerColor2 = 0xFFFFFFFFu;
    bool FNoBackground = false;
    TFGEImageMapping FImageMapping;
    bool FMappingValid = false;
    TFGERect FImageRectCache;
    // A change of mapping or size waits for a whole render at the next paint.
    bool FNeedsFullRender = true;
};

// The look of the viewer's two bars, and their size.
class TFGEScrollProperties : public TArrowBarAccess {
public:
    TFGEScrollProperties(TFGECustomImageViewer* viewer, TArrowBar* horz, TArrowBar* vert);
    void Assign(const TArrowBarAccess& source) override;

    uint16_t Increment() const;
    void SetIncrement(uint16_t value);
    int32_t Size() const;
    void SetSize(int32_t value);

private:
    TFGECustomImageViewer* FViewer;
};

using TFGEImageAllowScrollEvent = std::function<void(TFGECustomImageViewer* sender, bool& AllowScroll)>;

class TFGECustomImageViewer : public TFGECustomImage {
public:
    explicit TFGECustomImageViewer(QWidget* parent = nullptr);
    ~TFGECustomImageViewer() override;

    bool Centered() const { return FCentered; }
    void SetCentered(bool value);
    // 0: the system's scroll-bar thickness; -1: no bars.
    int32_t BarSize() const { return FBarSize; }
    void SetBarSize(int32_t value);
    TFGEScrollProperties* ScrollBars() const { return FScrollBars.get(); }
    void SetScrollBars(const TFGEScrollProperties& value) { FScrollBars->Assign(value); }
    bool CornerVisible() const { return FCornerVisible; }
    bool ScrollBarsVisible() const { return FScrollBarsVisible; }
    virtual void SetScrollBarsVisible(bool Value);
    bool BarsUpdating() const { return FBarsUpdating; }
    TCustomRangeBar* HorzBar() const { return FHorzBar; }
    TCustomRangeBar* VertBar() const { return FVertBar; }

    int32_t GetScrollBarSize() const;
    int32_t GetHorzBarHeight() const;
    int32_t GetVertBarWidth() const;
    TFGERect GetViewportRect() override;
    void InvalidateViewportCache() { FViewportValid = false; }
    void UpdateScrollBarBounds();
    TFGERect GetCornerRect() const;
    bool AllowScroll();

    void SetDocument(TFGEDocument* Document) override;
    void ScaleChanged() override;
    void PaintRect(const TFGERect& Rect) override;

    virtual void DoScroll();
    virtual void ScrollBarChanged(TArrowBar* Bar);
    virtual void UpdateOffset();
    virtual void UpdateScrollRanges();
    virtual void ScrollToCenter(float X, float Y);
    virtual void ScrollBy(float Dx, float Dy);

    std::function<void(TFGECustomImageViewer* sender)> OnScroll;
    TFGEImageAllowScrollEvent OnAllowScroll;

protected:
    void Resized() override;
    void PaintOutsideBuffer(QPainter& canvas) override;
    // The rounded scaled size that decides the bars (the rotatable viewer adds its margins).
    virtual void GetScrollSize(int64_t& Width, int64_t& Height);
    // The bar positions' share of the offsets (the rotatable viewer's margins).
    virtual void GetOffsetMargins(int32_t& X, int32_t& Y) const;
    // The scaled size (truncated, at least 1) with both margins on each side.
    void GetEnlargedScaledSize(int64_t& Width, int64_t& Height);
    int32_t SystemBarSize() const;

    bool FCentered = true;
    int32_t FBarSize = 0;
    int32_t FHorzBarHeight = 0;
    int32_t FVertBarWidth = 0;
    std::unique_ptr<TFGEScrollProperties> FScrollBars;
    bool FCornerVisible = true;
    bool FScrollBarsVisible = true;
    bool FBarsUpdating = false;
    TCustomRangeBar* FHorzBar;
    TCustomRangeBar* FVertBar;
    TFGERect FViewportCache;
    bool FViewportValid = false;
};

class TFGECustomRotableImageViewer : public TFGECustomImageViewer {
public:
    explicit TFGECustomRotableImageViewer(QWidget* parent = nullptr);
    ~TFGECustomRotableImageViewer() override;

    int32_t Rotation() const { return FRotation; }
    void SetRotation(int32_t Value);
    bool Oversize() const { return FOversize; }
    void SetOversize(bool Value);
    int32_t OversizeX() const { return FOversizeX; }
    int32_t OversizeY() const { return FOversizeY; }
    int32_t RotationMarginX() const { return FRotationMarginX; }
    int32_t RotationMarginY() const { return FRotationMarginY; }
    bool DisplayTransformValid() const { return FDisplayTransformValid; }
    void InvalidateDisplayTransform() { FDisplayTransformValid = false; }

    void SetScale(float Value) override;
    void RenderImageRect(const TFGERect& Rect) override;
    QPoint ImageToControl(const QPoint& p) override;
    QPoint ControlToImage(const QPoint& p) override;
    void ImageRectToControl(TFGERect& Rect) override;
    void ControlRectToImage(TFGERect& Rect) override;
    void UpdateOffset() override;
    void UpdateScrollRanges() override;
    void ScrollToCenter(float X, float Y) override;

    void UpdateRotationMargins();
    void UpdateRotationTransforms();
    // A new document turns about its own centre.
    void SetDocument(TFGEDocument* Document) override;
    // Scrolls so that the image point lies under the mouse cursor (with
    // Oversize; otherwise in the centre).
    void ScrollPointUnderCursor(int32_t X, int32_t Y);
    // The control point turned about the image centre by the view's rotation.
    QPoint RotatePoint(const QPoint& p);

    // Where the mouse cursor is, in control pixels (tests may stand in).
    std::function<QPoint()> CursorPos;

protected:
    void Resized() override;
    void GetScrollSize(int64_t& Width, int64_t& Height) override;
    void GetOffsetMargins(int32_t& X, int32_t& Y) const override;
    void UpdateOversize();
    TFGERect LevelPixelsToControl(const TTileManager* Level, const TFGERect& Pixels) override;
    // Builds DisplayTransform for a level of the given size when it is not valid.
    void UpdateDisplayTransform(int32_t LevelWidth, int32_t LevelHeight);
    static void RotatedPixel(void* data, int32_t x, int32_t y, uint8_t opacity, uint32_t* dest,
                             const uint8_t* source);
    // RotatedPixel over a run of a row: the run's checkerboard first, then
    // the span routine over the gathered source pixels.
    static void RotatedRow(void* data, int32_t x, int32_t y, int32_t count, uint8_t opacity, uint32_t* dest,
                           const uint8_t* source);

    int32_t FRotation = 0;
    std::unique_ptr<TFGEAffineTransformation> FDisplayTransform;
    std::unique_ptr<TFGEAffineTransformation> FImageToControlRotation;
    std::unique_ptr<TFGEAffineTransformation> FControlToImageRotation;
    std::unique_ptr<TFGEAffineTransformation> FMarginTransform;
    std::unique_ptr<TFGEAffineTransformation> FControlRotation;
    QPoint FControlRotationCenter;
    bool FDisplayTransformValid = false;
    int32_t FRotationMarginX = 0;
    int32_t FRotationMarginY = 0;
    int32_t FOversizeX = 0;
    int32_t FOversizeY = 0;
    bool FOversize = false;
    TFGEPixelBlendProc FPixelRoutine = nullptr;
    TFGESpanBlendProc FSpanRoutine = nullptr;  // the same cell of the span table
    int32_t FCheckerOriginX = 0;
    int32_t FCheckerOriginY = 0;
};

class TFGERotableImageViewer : public TFGECustomRotableImageViewer {
public:
    using TFGECustomRotableImageViewer::TFGECustomRotableImageViewer;
};

// Scrolls the image's centre into the middle of the view.
void ViewerCenterImage(TFGECustomImageViewer* viewer);
// Turns a control point about the image centre by the view's rotation.
QPoint ViewerRotatePoint(TFGECustomRotableImageViewer* viewer, const QPoint& p);
