#pragma once
// The selection of a document view: an 8-bit coverage mask placed on the
// image (0 not selected, 255 fully selected), the routines that combine,
// invert, trim and re-lay such masks, the extraction of the mask's outline
// and the marching ants that show it.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Core.h"
#include "engine/FGE_Overlays.h"
#include "engine/FGE_Transformation.h"
#include "engine/FGE_Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TFGESelection;

// How a mask is combined into another.
enum TFGEMaskCombineMode : int32_t {
    mcReplace = 0,
    mcAdd = 1,
    mcSubtract = 2,
    mcIntersect = 3
};

// One outline segment in mask coordinates of pixel corners: horizontal
// segments have y1 = y2, vertical ones x1 = x2.
struct TFGEOutlineSegment {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    friend bool operator==(const TFGEOutlineSegment&, const TFGEOutlineSegment&) = default;
};

// One outline segment in view pixels.
struct TFGEPoint {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    friend bool operator==(const TFGEPoint&, const TFGEPoint&) = default;
};

// --- mask routines (format-1 maps) ---------------------------------------------

// The row routines of the combine modes (source bytes onto destination bytes;
// the opacity is not used). Null for replace and unknown modes.
TFGERowRoutine MaskCombineRowRoutine(int32_t mode);

// Combines the source mask, placed at sourceRect on the image, into the
// destination mask that lies at destBounds; newBounds receives where the
// destination lies afterwards. An empty destination is always replaced.
void CombineMask(TFGEBitmap* dest, TFGEBitmap* source, const TFGEFloatRect& destBounds, TFGEFloatRect& newBounds,
                 int32_t mode, const TFGERect& sourceRect);
// Every byte of every tile becomes 255 minus itself.
void InvertMask(TFGEBitmap* bitmap);
// Re-lays the mask on the rectangle newBounds of the image without scaling:
// the content keeps its place on the image, what falls outside is dropped,
// the rest is 0.
void ResizeMaskCanvas(TFGEBitmap* map, const TFGEFloatRect& oldBounds, const TFGEFloatRect& newBounds,
                      TFGEFloatRect& outBounds);
// Shrinks the mask to the box of its non-zero bytes; a mask without any
// stays as it is.
void TrimMaskToContent(TFGEBitmap* bitmap, const TFGEFloatRect& bounds, TFGEFloatRect& outBounds);
// The boundary of the pixels above the threshold inside the rectangle, as
// horizontal and vertical segments on pixel corners.
std::vector<TFGEOutlineSegment> ExtractMaskOutline(TFGEBitmap* map, int32_t threshold, const TFGERect& rect);
// The largest byte of a mask; tiles that never held data count as 0.
uint8_t MaskMaxValue(TFGEBitmap* map);

// --- drawing the ants ------------------------------------------------------------

// The marching-ants colours (opaque).
inline constexpr uint32_t kAntsWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kAntsBlack = 0xFF000000u;

// Diagonal stripes of four white and four black pixels, anchored at the
// origin and shifted by the phase (0..7).
inline uint32_t AntsColor(int32_t x, int32_t y, int32_t originX, int32_t originY, int32_t phase)
{
    // The differences may be negative: take both remainders non-negative.
    const int32_t mx = static_cast<int32_t>(static_cast<uint32_t>(x - originX) & 7u);
    const int32_t my = static_cast<int32_t>(static_cast<uint32_t>(y - originY) & 7u);
    return ((mx + my + phase) & 7) < 4 ? kAntsWhite : kAntsBlack;
}

// Walks the line from (X1, Y1) toward (X2, Y2) one pixel at a time and calls
// plot(x, y) for every point except the end point, so that lines sharing an
// end point set it once.
template <typename Plot>
void WalkLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, Plot&& plot)
{
    const int64_t dx = int64_t(X2) - X1, dy = int64_t(Y2) - Y1;
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int32_t x = X1, y = Y1;
    if (ax >= ay) {
        int64_t e = 2 * ay - ax;
        for (int64_t i = 0; i < ax; ++i) {
            plot(x, y);
            if (e >= 0) {
                y += sy;
                e -= 2 * ax;
            }
            e += 2 * ay;
            x += sx;
        }
    } else {
        int64_t e = 2 * ax - ay;
        for (int64_t i = 0; i < ay; ++i) {
            plot(x, y);
            if (e >= 0) {
                x += sx;
                e -= 2 * ay;
            }
            e += 2 * ax;
            y += sy;
        }
    }
}

// A 32-bit pixel area to draw into: Pixels holds the view rectangle Area,
// Stride pixels a row.
struct TFGEPixelTarget {
    uint32_t* Pixels = nullptr;
    std::ptrdiff_t Stride = 0;
    TFGERect Area;
};

// Turns a view point the way the view is rotated (empty for an unrotated view).
using TFGERotatePoint = std::function<void(int32_t& x, int32_t& y)>;

// Draws ants along the segments, each first moved by (originX, originY) and
// turned by rotate; only pixels inside clip and the target's area are set.
void DrawAntsSegments(const TFGEPoint* segments, std::size_t count, int32_t originX, int32_t originY,
                      int32_t phase, const TFGERect& clip, const TFGERotatePoint& rotate, const TFGEPixelTarget& target);

// --- the selection -----------------------------------------------------------------

// What the selection needs of the view that shows it.
class TFGESelectionView {
public:
    virtual ~TFGESelectionView() = default;
    // View pixels per image pixel.
    virtual float ViewScale() const = 0;
    // View position of the image's top-left pixel.
    virtual float ViewOffsetX() const = 0;
    virtual float ViewOffsetY() const = 0;
    // Where the image lies in the view (unrotated).
    virtual TFGERect ViewImageRect() = 0;
    // Turns a view point the way the view is rotated; false (and nothing
    // done) for an unrotated view.
    virtual bool ViewRotatePoint(int32_t& x, int32_t& y) = 0;
    // Asks for the view rectangle to be painted again; the ants are drawn
    // while it is.
    virtual void ViewRepaintRect(const TFGERect& rect) = 0;
};

// Draws the selection's ants on the view after each copy of the back buffer
// to the screen.
class TFGESelectionOverlay : public TFGECustomOverlay {
public:
    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);

    const char* ClassName() const override { return "TFGESelectionOverlay"; }
    TFGEOverlayClass OverlayClass() const override { return &TFGESelectionOverlay::Create; }
    void DrawOnScreen(TFGECustomImage* Viewer, QPainter& Canvas, const TFGERect& Rect) override;

    TFGESelection* Selection() const { return FSelection; }
    void SetSelection(TFGESelection* selection) { FSelection = selection; }

private:
    friend class TFGECustomOverlay;
    TFGESelectionOverlay() = default;

    TFGESelection* FSelection = nullptr;
};

class TFGESelection : public TThreadPersistent {
public:
    static constexpr int kAntsInterval = 150;  // ms
    static constexpr int32_t kOutlineThreshold = 128;

    // With a collection, the ants overlay is made in it.
    explicit TFGESelection(TFGEOverlayCollection* overlays = nullptr);
    ~TFGESelection() override;

    TFGESelectionOverlay* Overlay() const { return FOverlay; }

    const char* ClassName() const override { return "TFGESelection"; }

    TFGEBitmap* Mask() const { return FMask.get(); }
    const TFGEFloatRect& Bounds() const { return FBounds; }
    const TFGEFloatRect& ScaledBounds() const { return FScaledBounds; }
    TFGESelectionView* Viewer() const { return FViewer; }
    void SetViewer(TFGESelectionView* viewer);

    bool HasSelection() const;
    void SetMaskSize(int32_t width, int32_t height, int32_t x, int32_t y);
    void Clear();
    void SetFloatBounds(const TFGEFloatRect& rect);
    void SetBounds(const TFGEFloatRect& rect);
    void Invert();
    void TrimToContent();
    void Combine(TFGEBitmap* source, const TFGERect& sourceRect, int32_t mode);
    void Update();
    void ScaleChanged();

    // Outline caches.
    const std::vector<TFGEOutlineSegment>& Outline() const { return FOutline; }
    int32_t OutlineCount() const { return static_cast<int32_t>(FOutline.size()); }
    bool OutlineValid() const { return FOutlineValid; }
    const std::vector<TFGEPoint>& ScaledOutline() const { return FScaledOutline; }
    bool ScaledOutlineValid() const { return FScaledOutlineValid; }
    void BuildOutline();
    void BuildScaledOutline();

    // The ants.
    bool AntsEnabled() const { return FAntsEnabled; }
    // Whether the ants are shown at all (the outline-visible flag).
    void SetAntsEnabled(bool value) { FAntsEnabled = value; }
    int32_t AntsPhase() const { return FAntsPhase; }
    QTimer* AntsTimer() const { return FAntsTimer.get(); }
    bool AntsTimerActive() const;
    // One step of the ants timer: the phase moves on and the view is asked
    // to paint the ants again.
    void AntsTimerTick();
    // The view rectangle the ants cover (their outline's box), or empty.
    TFGERect AntsViewRect();
    // Draws the ants in their current phase into the target, clipped to the
    // rectangle, when the outline caches are built; called while the view
    // paints.
    void PaintAnts(const TFGERect& rect, const TFGEPixelTarget& target);
    // Builds what is missing and draws the ants into the target.
    void DrawAnts(const TFGERect& clip, const TFGEPixelTarget& target);

private:
    // Brackets a change of the mask: the update count holds the ants back
    // and Update runs at the end.
    template <typename Change>
    void Changing(Change&& change);
    float CurrentScale() const;

    std::unique_ptr<QTimer> FAntsTimer;
    std::unique_ptr<TFGEBitmap> FMask;
    bool FAntsEnabled = false;
    TFGEFloatRect FBounds;
    std::vector<TFGEOutlineSegment> FOutline;
    bool FOutlineValid = false;
    std::vector<TFGEPoint> FScaledOutline;
    bool FScaledOutlineValid = false;
    float FScaledFor = 0.0f;  // the scale the scaled outline was built for
    TFGESelectionView* FViewer = nullptr;
    TFGEFloatRect FScaledBounds;
    int32_t FAntsPhase = 0;
    TFGESelectionOverlay* FOverlay = nullptr;
};

// The largest byte of the selection's mask (0 for an empty mask).
uint8_t SelectionMaxMaskValue(const TFGESelection* selection);
