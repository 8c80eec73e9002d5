/*
 * Draws the grid, the perspective planes and the guides over the image in a viewer, and keeps
 * their settings. DrawOnBuffer builds a TPainter for one call; it reads the overlay's flags,
 * colours and points and writes to the viewer's back buffer. Positions are kept in document pixels
 * and turned into view pixels by scale and offset while drawing. Guides and perspective lines pass
 * through Line, which clips first and then rotates, whereas the grid goes straight to the buffer.
 * FindOrCreateGridOverlay gives a viewer its overlay with no flags set, so nothing shows until a
 * caller sets some.
 */
#include "engine/viewer/FGE_GridOverlay.h"

#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Limits the result to the int32 range, since converting a larger double is undefined. A NaN fails
// the first comparison and becomes the minimum. In the default rounding mode halves go to the even
// neighbour: 2.5 gives 2, 3.5 gives 4.
int32_t RoundToInt32(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded > double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (!(rounded < double(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return int32_t(rounded);
}

// The viewer's rotation when it can rotate; 0 otherwise.
TFGECustomRotableImageViewer* RotatedViewer(TFGECustomImage* viewer)
{
    // The result is the viewer itself, not its angle; null means the view is upright or cannot
    // rotate.
    auto* rotable = dynamic_cast<TFGECustomRotableImageViewer*>(viewer);
    return rotable != nullptr && rotable->Rotation() != 0 ? rotable : nullptr;
}

} // namespace

// Draws the aids of one overlay into one viewer's back buffer.
class TFGEGridOverlay::TPainter {
public:
    TPainter(const TFGEGridOverlay& overlay, TFGECustomImage* viewer, const TFGERect& rect)
        : O(overlay), V(viewer), B(viewer->BackBuffer()), R(rect), Rotated(RotatedViewer(viewer))
    {
    }

    void Draw()
    {
        // The constructor stores the back buffer unchecked, so this test must come before any
        // drawing. The order below also settles the overlap: guides cover perspective lines, which
        // cover the grid.
        if (O.FFlags == 0 || B == nullptr || B->IsEmpty() || V->Document() == nullptr)
            return;
        if (O.FFlags & gfGrid)
            DrawGrid();
        if (O.FFlags & gfPerspective)
            DrawPerspective();
        if (O.FFlags & gfGuides)
            DrawGuides();
    }

private:
    struct TPointF {
        double X;
        double Y;
    };

    // Stored colours have no alpha; this makes them opaque.
    static uint32_t Pixel(uint32_t packed) { return 0xFF000000u | (packed & 0x00FFFFFFu); }
    int32_t ViewX(double x) const { return RoundToInt32(x * V->Scale() + V->OffsetX()); }
    int32_t ViewY(double y) const { return RoundToInt32(y * V->Scale() + V->OffsetY()); }

    // A view line clipped to the rectangle, its end points turned with a
    // rotated view, drawn without its end point. Where the clipping moved the
    // end point, the line ends on the rectangle's edge and that pixel is drawn.
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TFGERect& clip, uint32_t colour) const
    {
        if (clip.Right <= clip.Left || clip.Bottom <= clip.Top)
            return;
        const int32_t endX = x2, endY = y2;
        // The clip rectangle excludes its right and bottom edges, while this call takes the last
        // pixels inside, hence the - 1. It moves the end points in place. With Right = 100, a
        // horizontal line from 0 to 500 comes back ending at 99, and pixel 99 is drawn; one ending
        // at 50 stops at 49.
        if (!ClipLineToRect(x1, y1, x2, y2, clip.Left, clip.Top, clip.Right - 1, clip.Bottom - 1))
            return;
        const bool endClipped = x2 != endX || y2 != endY;
        // Turning comes after clipping because the clip rectangle is in coordinates of the
        // unrotated view.
        if (Rotated != nullptr) {
            const QPoint a = ViewerRotatePoint(Rotated, QPoint(x1, y1));
            const QPoint b = ViewerRotatePoint(Rotated, QPoint(x2, y2));
            x1 = a.x();
            y1 = a.y();
            x2 = b.x();
            y2 = b.y();
        }
        B->LineClipped(x1, y1, x2, y2, Pixel(colour), endClipped);
    }

    void DrawGrid() const
    {
        // The spacing is the loop step below, so 0 or less would never reach the end.
        if (Rotated != nullptr || O.FGridSpacing <= 0)
            return;
        const TFGERect image = V->GetImageRect();
        const TFGERect clip {std::max(image.Left, R.Left), std::max(image.Top, R.Top), std::min(image.Right, R.Right),
                             std::min(image.Bottom, R.Bottom)};
        if (clip.Right <= clip.Left || clip.Bottom <= clip.Top)
            return;
        const uint32_t colour = Pixel(O.FColors[0]);
        const int64_t width = V->Document()->Width(), height = V->Document()->Height();
        // 64-bit counters keep the last step from overflowing. A height of 100 with spacing 32
        // gives lines at 0, 32, 64 and 96; the document's far edge gets none of its own.
        for (int64_t y = 0; y < height; y += O.FGridSpacing) {
            const int32_t row = ViewY(double(y));
            // Rows grow with y, so nothing further down can be visible.
            if (row >= clip.Bottom)
                break;
            if (row >= clip.Top)
                B->LineClipped(clip.Left, row, clip.Right, row, colour, false);
        }
        for (int64_t x = 0; x < width; x += O.FGridSpacing) {
            const int32_t column = ViewX(double(x));
            if (column >= clip.Right)
                break;
            if (column >= clip.Left)
                B->LineClipped(column, clip.Top, column, clip.Bottom, colour, false);
        }
    }

    void DrawGuides() const
    {
        if (Rotated != nullptr)
            return;
        const uint32_t colour = O.FColors[1];
        for (const TFGEGuide& guide : O.FGuides) {
            int32_t x1, y1, x2, y2;
            // Kind 0 is a vertical guide, kind 1 a horizontal one, and others are skipped. Guides
            // span the whole back buffer and so run on beyond the image, unlike the grid.
            if (guide.Kind == 0) {
                x1 = x2 = ViewX(double(guide.Position));
                y1 = 0;
                y2 = B->Height();
            } else if (guide.Kind == 1) {
                y1 = y2 = ViewY(double(guide.Position));
                x1 = 0;
                x2 = B->Width();
            } else {
                continue;
            }
            Line(x1, y1, x2, y2, R, colour);
        }
    }

    void DrawPerspective()
    {
        const int32_t W = V->Document()->Width();
        const int32_t x1 = O.FPoint1.x(), y1 = O.FPoint1.y(), x2 = O.FPoint2.x(), y2 = O.FPoint2.y();
        const int32_t b = W / 3;
        const int32_t h = RoundToInt32(W / 2.0);
        // Far edge length over near edge length of the horizontal plane: 2b against the 5W between
        // -2W and 3W. With W = 1200, b is 400 and r is 800 / 6000. The vertical plane's far edge
        // shifts by this share of x2's distance from the middle, so x2 = 900 gives c = 40.
        const float r = W != 0 ? float(2 * b) / float(5 * W) : 0.0f;
        const int32_t c = RoundToInt32(double(float(x2 - h) * r));
        // Moves the far edge off the horizon toward point 2 by 15 % of their distance, at most 40
        // pixels: 200 apart gives 30, 600 apart gives 40.
        const int32_t dy = RoundToInt32(std::min(40.0, std::max(-40.0, (y2 - y1) * 0.15)));
        const TFGERect image = V->GetImageRect();
        // Clip must be set before the first Plane call, as PlaneLine reads it. While editing, the
        // planes may run far beyond the image; otherwise they end at its edges.
        if (O.FFlags & gfPerspectiveEditing) {
            constexpr int32_t grow = 9999;
            Clip = {-grow, -grow, B->Width() + grow, B->Height() + grow};
            DrawEditingMarks(image);
        } else {
            Clip = image;
        }
        if (O.FFlags & gfPerspectiveHorizontal)
            Plane(true, {-2.0 * W, double(y2)}, {3.0 * W, double(y2)}, {double(x1 - b), double(y1 + dy)},
                  {double(x1 + b), double(y1 + dy)}, (x1 - b) + ((x1 + b) - (x1 - b)) / 2,
                  O.FColors[PerspectiveFamilies[gpfHorizontalLines].ColorSlot]);
        if (O.FFlags & gfPerspectiveVertical) {
            const int32_t depth = RoundToInt32(1.5 * W);
            TPointF n1, n2, f1, f2;
            // With point 2 above the horizon the near edge runs down from it, otherwise up to it.
            // In both cases n1 and f1 are the upper ends, which Plane needs to join matching
            // corners.
            if (y2 < y1) {
                n1 = {double(x2), double(y2)};
                n2 = {double(x2), double(y2 + depth)};
                f1 = {double(x1 + c), double(y1 + dy)};
                f2 = {double(x1 + c), double(y1 - dy + b)};
            } else {
                n1 = {double(x2), double(y2 - depth)};
                n2 = {double(x2), double(y2)};
                f1 = {double(x1 + c), double(y1 + dy - b)};
                f2 = {double(x1 + c), double(y1 + dy)};
            }
            const int32_t f2y = int32_t(f2.Y), f1y = int32_t(f1.Y);
            Plane(false, n1, n2, f1, f2, f2y + (f1y - f2y) / 2,
                  O.FColors[PerspectiveFamilies[gpfVerticalLines].ColorSlot]);
        }
    }

    void DrawEditingMarks(const TFGERect& image) const
    {
        const uint32_t colour = O.FColors[1];
        const double scale = V->Scale();
        const int32_t x1 = O.FPoint1.x(), y1 = O.FPoint1.y(), y2 = O.FPoint2.y();
        const int32_t horizon = RoundToInt32(y1 * scale) + image.Top;
        Line(-99999, horizon, B->Width() + 99999, horizon, R, colour);
        const int32_t column = RoundToInt32(x1 * scale) + image.Left;
        // A short mark at the vanishing point, reaching 6 document pixels above the horizon.
        Line(column, RoundToInt32((y1 - 6) * scale) + image.Top, column, horizon, R, colour);
        // With the horizontal plane on, its near edge already lies at y2, so this line stands in
        // only when the plane is off.
        if (!(O.FFlags & gfPerspectiveHorizontal)) {
            const int32_t ground = RoundToInt32(y2 * scale) + image.Top;
            Line(0, ground, B->Width(), ground, R, colour);
        }
    }

    // One line of a plane from image coordinates, given as (depth, width)
    // pairs of the plane's axes.
    void PlaneLine(bool depthIsY, double d1, double w1, double d2, double w2, uint32_t colour) const
    {
        if (depthIsY)
            Line(ViewX(w1), ViewY(d1), ViewX(w2), ViewY(d2), Clip, colour);
        else
            Line(ViewX(d1), ViewY(w1), ViewX(d2), ViewY(w2), Clip, colour);
    }

    // One trapezoid: near edge N1-N2 and far edge F1-F2 across the depth
    // axis (y when depthIsY, else x); farMid is the far edge's midpoint.
    void Plane(bool depthIsY, TPointF N1, TPointF N2, TPointF F1, TPointF F2, int32_t farMid, uint32_t colour) const
    {
        const auto depth = [depthIsY](const TPointF& p) { return int32_t(depthIsY ? p.Y : p.X); };
        const auto across = [depthIsY](const TPointF& p) { return int32_t(depthIsY ? p.X : p.Y); };
        const int32_t nearDepth = depth(N1), farDepth = depth(F1);
        const int32_t n1 = across(N1), n2 = across(N2), f1 = across(F1), f2 = across(F2);
        const int32_t S = O.FPerspectiveSpacing;

        // Cross lines, denser toward the far edge.
        const int32_t n = std::abs(nearDepth - farDepth);
        if (n > 0) {
            // The first gap is about n * S / 250 and shrinks in proportion to the distance
            // covered. With n = 500 and S = 50, g0 is 100 and q is 0.2, so lines fall at t = 100,
            // 180 and 244.
            const int32_t g0 = RoundToInt32(n / (100.0 / S * 2.5));
            const float q = float(g0) / float(n);
            int32_t gap = g0 - int32_t(std::ceil(q));
            // How far each end of a cross line moves per step, so that it stays on the plane's
            // slanting sides.
            const float ratio1 = float(f1 - n1) / float(n);
            const float ratio2 = float(f2 - n2) / float(n);
            int32_t counter = 0;
            for (int32_t t = 1; t <= n; ++t) {
                // Either direction visits n positions, including the smaller depth and leaving out
                // the larger.
                const int32_t d = nearDepth > farDepth ? nearDepth - t : nearDepth + t - 1;
                if (counter >= gap) {
                    PlaneLine(depthIsY, d, n1 + RoundToInt32(double(float(t) * ratio1)), d,
                              n2 + RoundToInt32(double(float(t) * ratio2)), colour);
                    // The floor of 3 keeps the lines from merging near the far edge.
                    gap = std::max(3, g0 - RoundToInt32(double(float(t) * q)));
                    counter = 0;
                }
                ++counter;
            }
        }

        // Lines converging from the near edge toward the far edge.
        const int32_t m = n1 + (n2 - n1) / 2;
        // Scales distances on the near edge to the far edge; a near edge without length gives 0
        // instead of a division by zero.
        const float k = n2 != n1 ? float(f2 - f1) / float(n2 - n1) : 0.0f;
        const auto converge = [&](int32_t from, int32_t to, int32_t step, double sign) {
            // Starting at half the spacing puts the middle of the edge between two lines. With S =
            // 50 the near ends lie 24, 74 and 124 from m, and the far ends 25k, 75k and 125k from
            // farMid.
            int32_t counter = S / 2;
            double j = 0.5;
            for (int32_t w = from; step > 0 ? w <= to : w >= to; w += step) {
                if (++counter >= S) {
                    PlaneLine(depthIsY, farDepth, farMid + sign * double(float(S) * k) * j, nearDepth, w, colour);
                    j += 1.0;
                    counter = 0;
                }
            }
        };
        converge(m, n2 - 1, 1, 1.0);
        converge(m, n1 - 1, -1, -1.0);

        // The four edges.
        const int32_t fd = farDepth, nd = nearDepth;
        // The edges run head to tail: Line leaves out an unclipped end point, and the next edge
        // starts on it.
        PlaneLine(depthIsY, fd, f1, fd, f2, colour);
        PlaneLine(depthIsY, fd, f2, nd, n2, colour);
        PlaneLine(depthIsY, nd, n2, nd, n1, colour);
        PlaneLine(depthIsY, nd, n1, fd, f1, colour);
    }

    const TFGEGridOverlay& O;
    TFGECustomImage* V;
    // Null when the viewer has no back buffer; Draw checks it.
    TFGEBackBuffer* B;
    TFGERect R;
    TFGECustomRotableImageViewer* Rotated;
    TFGERect Clip;
};

TFGECustomOverlay* TFGEGridOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TFGEGridOverlay>(collection);
}

TFGEGridOverlay::~TFGEGridOverlay()
{
    BeginDestruction();
}

void TFGEGridOverlay::DrawOnBuffer(TFGECustomImage* Viewer, const TFGERect& Rect)
{
    // The null test belongs here because the painter's constructor already uses the viewer.
    if (Viewer != nullptr)
        TPainter(*this, Viewer, Rect).Draw();
}

void TFGEGridOverlay::SetColor(int32_t slot, uint32_t packed)
{
    // A slot out of range is ignored, and the top byte is dropped.
    if (slot >= 0 && slot < ColorSlotCount)
        FColors[slot] = packed & 0x00FFFFFFu;
}

uint32_t TFGEGridOverlay::Color(int32_t slot) const
{
    // An unknown slot reads as 0, which cannot be told from black.
    return slot >= 0 && slot < ColorSlotCount ? FColors[slot] : 0;
}

void TFGEGridOverlay::SetPerspectiveSpacing(int32_t value)
{
    // Plane divides by this value, so small ones are raised to the minimum; there is no upper
    // limit.
    FPerspectiveSpacing = std::max(value, MinPerspectiveSpacing);
}

int32_t TFGEGridOverlay::AddGuide(uint8_t kind, int32_t position)
{
    // Duplicates are kept, and the returned index holds only until a guide before it is deleted.
    FGuides.push_back(TFGEGuide {kind, position});
    return GuideCount() - 1;
}

void TFGEGridOverlay::DeleteGuide(int32_t index)
{
    // The index must be from 0 to GuideCount() - 1; a caller must sort out the -1 of FindGuideAt
    // first.
    FGuides.erase(FGuides.begin() + index);
}

int32_t TFGEGridOverlay::FindGuideAt(int32_t x, int32_t y, int32_t tolerance) const
{
    // The first match wins, not the nearest: with guides of one kind at 100 and 104 and a
    // tolerance of 5, a search at 104 returns the one added first. The 64-bit sums cannot overflow
    // near the int32 limits.
    for (int32_t i = 0; i < GuideCount(); ++i) {
        const TFGEGuide& guide = FGuides[size_t(i)];
        const int64_t at = guide.Kind == 0 ? x : y;
        if ((guide.Kind == 0 || guide.Kind == 1) && int64_t(guide.Position) >= at - tolerance
            && int64_t(guide.Position) <= at + tolerance)
            return i;
    }
    return -1;
}

TFGEGridOverlay* FindGridOverlay(TFGECustomImage* viewer)
{
    TFGEOverlayCollection* overlays = viewer != nullptr ? viewer->Overlays() : nullptr;
    if (overlays == nullptr)
        return nullptr;
    for (TFGECustomOverlay* overlay : overlays->Items())
        if (auto* grid = dynamic_cast<TFGEGridOverlay*>(overlay))
            return grid;
    return nullptr;
}

TFGEGridOverlay* FindOrCreateGridOverlay(TFGECustomImage* viewer, const TFGEGridSeed& seed)
{
    // An existing overlay keeps its settings; the seed counts only for a new one.
    if (TFGEGridOverlay* found = FindGridOverlay(viewer))
        return found;
    if (viewer == nullptr || viewer->Overlays() == nullptr)
        return nullptr;
    auto* grid = viewer->Overlays()->Add<TFGEGridOverlay>();
    grid->SetFlags(0);
    grid->SetGridSpacing(seed.GridSpacing);
    grid->SetColor(0, seed.GridColor);
    grid->SetColor(1, seed.GuidesColor);
    grid->SetPoint1(seed.Perspective.Point1);
    grid->SetPoint2(seed.Perspective.Point2);
    // Goes through the setter, so a seed below the minimum is raised.
    grid->SetPerspectiveSpacing(seed.Perspective.Spacing);
    grid->SetColor(PerspectiveFamilies[gpfHorizontalLines].ColorSlot, seed.Perspective.HorizontalColor);
    grid->SetColor(PerspectiveFamilies[gpfVerticalLines].ColorSlot, seed.Perspective.VerticalColor);
    return grid;
}
