/*
 * Keeps an 8-bit mask tied to a float rectangle on the image and shows its outline as moving ants.
 * The selection's mask edits run through Changing, which raises the update count during the edit
 * and then lets Update mark both outline caches stale. A timer tick rebuilds the caches, first in
 * mask corners and then in view pixels, moves the phase on and asks the view to repaint. The
 * repaint comes back through the overlay to PaintAnts, which draws only from caches built for the
 * current scale, so after a change the ants stay away until the next tick.
 */
#include "engine/FGE_Selection.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_TileTypes.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// --- combine rows ----------------------------------------------------------------
//
// Each mode is one formula over k, read as Div255Table[k] = min(255, k div 255):
//   add        d + s(255 - d)/255 = Div255Table[256d + (255 - d)s]
//   subtract   d(255 - s)/255     = Div255Table[d(255 - s)]
//   intersect  ds/255             = Div255Table[ds]
// With s = 0, add and subtract give d back and intersect gives 0, so no
// pixel needs a branch. The rows compute k div 255 as (k + 1 + (k >> 8)) >> 8,
// which equals the table for every k the formulas reach (0 .. 65280), in
// blocks of a fixed width that the compiler turns into vector code.

inline uint32_t Div255(uint32_t k) { return (k + 1 + (k >> 8)) >> 8; }

struct AddFormula {
    static uint32_t Apply(uint32_t s, uint32_t d)
    {
        // The factor 256 in place of 255 makes up for what the truncating division loses: d = 100,
        // s = 128 gives k = 45440 and 178, where 255 would give 45340 and 177. At d = 255, k is
        // 65280 for every s and the quotient is 256, hence the clamp.
        const uint32_t r = Div255(256 * d + (255 - d) * s);
        return r > 255 ? 255 : r;
    }
};
struct SubtractFormula {
    // The quotient is cut, not rounded: d = 200, s = 64 gives 200 * 191 = 38200 and 149. A source
    // of 255 clears the pixel.
    static uint32_t Apply(uint32_t s, uint32_t d) { return Div255(d * (255 - s)); }
};
struct IntersectFormula {
    static uint32_t Apply(uint32_t s, uint32_t d) { return Div255(d * s); }
};

template <typename Formula>
void CombineRow(const void* source, void* dest, std::ptrdiff_t count, uint8_t)
{
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    constexpr std::ptrdiff_t kBlock = 32;
    std::ptrdiff_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        // Through local blocks, so that the loop needs no aliasing check.
        uint8_t sb[kBlock], db[kBlock];
        std::memcpy(sb, s + i, kBlock);
        std::memcpy(db, d + i, kBlock);
        for (int j = 0; j < kBlock; ++j)
            db[j] = static_cast<uint8_t>(Formula::Apply(sb[j], db[j]));
        std::memcpy(d + i, db, kBlock);
    }
    // The pixels after the last full block, 31 at most, go one by one: a count of 70 takes two
    // blocks and six single pixels.
    for (; i < count; ++i)
        d[i] = static_cast<uint8_t>(Formula::Apply(s[i], d[i]));
}

// lrint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
// Bounds and offsets go through this one function, so that they round alike.
int32_t RoundToInt(float value) { return static_cast<int32_t>(std::lrint(value)); }

TFGEFloatRect ToFloatRect(const TFGERect& r)
{
    return {float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)};
}

// Inputs that do not meet give an inverted rectangle, such as left 10 and right 5, not a zero one,
// so callers test the result with RectIsEmpty before they use it.
TFGERect IntersectRect(const TFGERect& a, const TFGERect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

bool RectIsEmpty(const TFGERect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

bool IsMask(const TFGEBitmap* map) { return map && !map->IsEmpty() && map->Format() == pfGray; }

// The tile in slot `index` when it holds pixels, else null; makes no tile.
pTile TileWithData(TTileManager* manager, int32_t index)
{
    // The list can be empty, and then no index is valid.
    if (manager->Tiles.empty())
        return nullptr;
    pTile tile = manager->Tiles[static_cast<size_t>(index)];
    return tile && TileHoldsData(tile) ? tile : nullptr;
}

}  // namespace

TFGERowRoutine MaskCombineRowRoutine(int32_t mode)
{
    switch (mode) {
    case mcAdd: return CombineRow<AddFormula>;
    case mcSubtract: return CombineRow<SubtractFormula>;
    case mcIntersect: return CombineRow<IntersectFormula>;
    // CombineMask deals with replace and refuses unknown modes before it asks for a routine, so it
    // never hands this null to the drawing.
    default: return nullptr;
    }
}

void CombineMask(TFGEBitmap* dest, TFGEBitmap* source, const TFGEFloatRect& destBounds, TFGEFloatRect& newBounds,
                 int32_t mode, const TFGERect& sourceRect)
{
    // Set before the checks, so that a refused call still gives back valid bounds;
    // TFGESelection::Combine stores the result without asking whether anything was done.
    newBounds = destBounds;
    if (!dest || !IsMask(source) || mode < mcReplace || mode > mcIntersect)
        return;
    // A destination of another kind of pixels is not a mask to combine into.
    if (!dest->IsEmpty() && dest->Format() != pfGray)
        return;
    dest->BeginUpdate();
    // Ends the update on each way out, be it the early return of replace, the normal end or an
    // exception.
    struct Close {
        TFGEBitmap* map;
        ~Close() { map->EndUpdate(); }
    } close{dest};

    if (dest->IsEmpty())
        mode = mcReplace;
    if (mode == mcReplace) {
        if (!dest->IsEmpty())
            dest->MakeEmpty();
        dest->Assign(source);
        newBounds = ToFloatRect(sourceRect);
        return;
    }

    const TFGERect DR{RoundToInt(destBounds.Left), RoundToInt(destBounds.Top), RoundToInt(destBounds.Right),
                      RoundToInt(destBounds.Bottom)};
    // The rectangle on the image that holds both masks. With the destination at columns 50 .. 100
    // and the source at 20 .. 60 it spans 20 .. 100.
    const TFGERect U{std::min(DR.Left, sourceRect.Left), std::min(DR.Top, sourceRect.Top),
                     std::max(DR.Right, sourceRect.Right), std::max(DR.Bottom, sourceRect.Bottom)};
    // U contains the destination, so comparing sizes is enough: a source lying wholly inside
    // leaves the canvas as it is. This growth happens for subtract and intersect as well.
    if (dest->Width() < U.Right - U.Left || dest->Height() < U.Bottom - U.Top) {
        TFGEFloatRect laid;
        ResizeMaskCanvas(dest, destBounds, ToFloatRect(U), laid);
        newBounds = laid;
    }
    const int32_t ox = RoundToInt(newBounds.Left), oy = RoundToInt(newBounds.Top);
    // The source's place in mask coordinates, taken from the bounds after a possible resize. In
    // the example above the origin is now 20, so M spans columns 0 .. 40.
    const TFGERect M{sourceRect.Left - ox, sourceRect.Top - oy, sourceRect.Right - ox, sourceRect.Bottom - oy};

    // The row routine runs only over M, yet outside the source an intersection must be 0. Four
    // strips clear the rest: left and right of M over the full height, above and below it only
    // across M's width, so no pixel is filled twice.
    if (mode == mcIntersect) {
        const int32_t w = dest->Width(), h = dest->Height();
        FillMapRectGrayClipped(dest, 0, 0, M.Left, h, 0);
        FillMapRectGrayClipped(dest, M.Left, 0, M.Right, M.Top, 0);
        FillMapRectGrayClipped(dest, M.Left, M.Bottom, M.Right, h, 0);
        FillMapRectGrayClipped(dest, M.Right, 0, w, h, 0);
    }

    TFGEDrawRecord record;
    record.DestRect = M;
    record.ClipRect = M;
    record.SourceRect = source->GetBoundsRect();
    record.RowRoutine = MaskCombineRowRoutine(mode);
    DrawMapRect(dest, source, record);
}

void InvertMask(TFGEBitmap* bitmap)
{
    if (!IsMask(bitmap))
        return;
    TTileManager* tiles = bitmap->TileManager();
    const int32_t count = tiles->Rows * tiles->Columns;
    // Tiles without data are visited too, unlike in the trim and the maximum: they stand for 0 and
    // must become 255, so skipping them would leave unselected holes.
    for (int32_t i = 0; i < count; ++i) {
        pTile tile = TileManagerGetTile(tiles, i, true, true);
        uint8_t* p = tile->Data;
        for (uint32_t j = 0; j < tile->Size; ++j)
            p[j] = static_cast<uint8_t>(255 - p[j]);
        TileUnlock(tile, true);
    }
}

void ResizeMaskCanvas(TFGEBitmap* map, const TFGEFloatRect& oldBounds, const TFGEFloatRect& newBounds,
                      TFGEFloatRect& outBounds)
{
    // Holds for the early returns below, where the mask keeps its canvas.
    outBounds = oldBounds;
    if (!IsMask(map))
        return;
    const int32_t width = RoundToInt(newBounds.Right - newBounds.Left);
    const int32_t height = RoundToInt(newBounds.Bottom - newBounds.Top);
    if (width == map->Width() && height == map->Height())
        return;

    map->BeginUpdate();
    map->Lock();
    // Undoes the two calls above in reverse order, also when an allocation throws.
    struct Close {
        TFGEBitmap* map;
        ~Close()
        {
            map->Unlock();
            map->EndUpdate();
        }
    } close{map};

    // Keeps the previous content at hand, since SetSize gives the map a new canvas that the
    // content is then drawn back into.
    TFGEBitmap old;
    old.Assign(map);
    map->SetSize(width, height, pfGray);
    if (!map->IsEmpty()) {
        // Fresh tiles read as 0 through the mask's own tile hook; a map
        // without one is cleared here.
        if (!map->OnInitTile)
            map->FillGray(0);
        // Where the old top-left corner lands on the new canvas. Old left 50 and new left 20 give
        // dx = 30; a new left of 60 gives -10, and the first ten old columns fall off the canvas.
        const int32_t dx = RoundToInt(oldBounds.Left - newBounds.Left);
        const int32_t dy = RoundToInt(oldBounds.Top - newBounds.Top);
        TFGEDrawRecord record;
        record.DestRect = {dx, dy, dx + old.Width(), dy + old.Height()};
        record.ClipRect = record.DestRect;
        record.SourceRect = old.GetBoundsRect();
        record.RowRoutine = SpanBlendTable[pfGray][pfGray][bmRaw];
        old.SetMasterAlpha(255);
        DrawMapRect(map, &old, record);
    }
    outBounds = newBounds;
}

void TrimMaskToContent(TFGEBitmap* bitmap, const TFGEFloatRect& bounds, TFGEFloatRect& outBounds)
{
    outBounds = bounds;
    if (!IsMask(bitmap))
        return;
    TTileManager* tiles = bitmap->TileManager();
    // The box starts inside out, so that the first non-zero byte sets all four sides. If there is
    // none, right stays -1, which is the test after the loops.
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive
    for (int32_t row = 0; row < tiles->Rows; ++row) {
        for (int32_t column = 0; column < tiles->Columns; ++column) {
            const int32_t index = row * tiles->Columns + column;
            // A tile without data reads as 0 and cannot widen the box, so it is neither made nor
            // locked.
            if (!TileWithData(tiles, index))
                continue;
            pTile tile = TileManagerGetTile(tiles, index, true, false);
            const int32_t w = tile->Width, h = tile->Height;
            const int32_t x0 = column * kTileSize, y0 = row * kTileSize;
            for (int32_t y = 0; y < h; ++y) {
                // Rows inside a tile lie tile->Width bytes apart, while the tile's place in the
                // mask is counted in steps of kTileSize.
                const uint8_t* p = tile->Data + static_cast<size_t>(y) * w;
                int32_t first = 0;
                while (first < w && p[first] == 0)
                    ++first;
                if (first == w)
                    continue;
                int32_t last = w - 1;
                // Needs no lower limit: first < w has already shown that the row holds a non-zero
                // byte.
                while (p[last] == 0)
                    --last;
                left = std::min(left, x0 + first);
                right = std::max(right, x0 + last);
                top = std::min(top, y0 + y);
                bottom = std::max(bottom, y0 + y);
            }
            TileUnlock(tile, false);
        }
    }
    if (right < 0)
        return;
    const int32_t ox = RoundToInt(bounds.Left), oy = RoundToInt(bounds.Top);
    // Turns the inclusive box into one with exclusive right and bottom and moves it onto the
    // image. Content in mask columns 10 .. 19 of a mask at left 100 gives 110 .. 120.
    const TFGEFloatRect box{float(left + ox), float(top + oy), float(right + 1 + ox), float(bottom + 1 + oy)};
    ResizeMaskCanvas(bitmap, bounds, box, outBounds);
}

uint8_t MaskMaxValue(TFGEBitmap* map)
{
    if (!map || map->IsEmpty())
        return 0;
    TTileManager* tiles = map->TileManager();
    uint8_t best = 0;
    const int32_t count = tiles->Rows * tiles->Columns;
    // No byte exceeds 255, so the scan ends with the first tile that reaches it.
    for (int32_t i = 0; i < count && best < 255; ++i) {
        if (!TileWithData(tiles, i))
            continue;
        pTile tile = TileManagerGetTile(tiles, i, true, false);
        const uint8_t* p = tile->Data;
        uint8_t m = 0;
        for (uint32_t j = 0; j < tile->Size; ++j)
            m = std::max(m, p[j]);
        best = std::max(best, m);
        TileUnlock(tile, false);
    }
    return best;
}

// --- outline -------------------------------------------------------------------------

namespace {

// Closes every transition list. It lies beyond each real column, so comparisons against a run's
// ends stop at it without a separate length.
constexpr int32_t kListEnd = 2147483647;

// Reads rows of a mask between two columns, keeping the tiles of one tile
// row locked while its rows are read. Tiles that never held data read as 0.
class MaskRowReader {
public:
    // Takes one slot for each tile column the range touches. Since right is exclusive, right - 1
    // picks the last tile, and an edge exactly on a tile border does not claim the next one. The
    // range must not be empty and must lie inside the mask.
    MaskRowReader(TTileManager* tiles, int32_t left, int32_t right)
        : FTiles(tiles), FLeft(left), FRight(right), FFirstColumn(left >> kTileShift),
          FLocked(static_cast<size_t>(((right - 1) >> kTileShift) - (left >> kTileShift) + 1), nullptr)
    {
    }
    ~MaskRowReader() { UnlockBand(); }

    // A copy would hold the same locked tiles and unlock them a second time.
    MaskRowReader(const MaskRowReader&) = delete;
    MaskRowReader& operator=(const MaskRowReader&) = delete;

    // Copies row y's bytes of columns left .. right - 1 into out.
    void Read(int32_t y, uint8_t* out)
    {
        const int32_t band = y >> kTileShift;
        if (band != FBand)
            LockBand(band);
        for (size_t c = 0; c < FLocked.size(); ++c) {
            const int32_t tx = (FFirstColumn + int32_t(c)) << kTileShift;
            // The part of this tile column inside the range, in mask columns. The slots together
            // cover left .. right - 1 without gaps, so out is filled completely.
            const int32_t x1 = std::max(FLeft, tx), x2 = std::min(FRight, tx + kTileSize);
            uint8_t* o = out + (x1 - FLeft);
            if (FLocked[c])
                std::memcpy(o, TilePixelAddress(FLocked[c], x1, y), size_t(x2 - x1));
            else
                std::memset(o, 0, size_t(x2 - x1));
        }
    }

private:
    void LockBand(int32_t band)
    {
        // Must come before FBand is set, because UnlockBand resets it to -1.
        UnlockBand();
        FBand = band;
        for (size_t c = 0; c < FLocked.size(); ++c) {
            const int32_t index = band * FTiles->Columns + FFirstColumn + int32_t(c);
            if (TileWithData(FTiles, index))
                FLocked[c] = TileManagerGetTile(FTiles, index, true, false);
        }
    }
    void UnlockBand()
    {
        for (pTile& tile : FLocked)
            if (tile) {
                TileUnlock(tile, false);
                tile = nullptr;
            }
        FBand = -1;
    }

    TTileManager* FTiles;
    int32_t FLeft, FRight, FFirstColumn;
    std::vector<pTile> FLocked;
    int32_t FBand = -1;
};

// A row as its transition list: 0, then the first column of each selected
// run and the column after it, then the end mark.
void BuildRowList(const uint8_t* row, int32_t left, int32_t width, int32_t threshold, int32_t* list)
{
    // The entries pair up: even positions start gaps and odd ones start runs. With left = 0,
    // threshold 128 and the bytes 0 0 200 200 0, the list is 0, 2, 4, end mark. The leading 0 may
    // lie left of the range; the readers cut it to the run.
    int32_t n = 0;
    list[n++] = 0;
    bool inside = false;
    constexpr int32_t kBlock = 32;
    int32_t i = 0;
    while (i < width) {
        if (i + kBlock <= width) {
            // A block all on the current side holds no transition.
            int32_t selected = 0;
            for (int32_t j = 0; j < kBlock; ++j)
                selected += int32_t(row[i + j]) > threshold;
            // Inside a run all 32 must be selected, in a gap none. A mixed block goes through the
            // pixel loop below, after which the block test is tried again.
            if (selected == (inside ? kBlock : 0)) {
                i += kBlock;
                continue;
            }
        }
        const int32_t end = std::min(i + kBlock, width);
        for (; i < end; ++i) {
            const bool selected = int32_t(row[i]) > threshold;
            // The column is written each time, but n moves on only where the side changes;
            // otherwise the next write replaces it. This keeps the loop free of a branch.
            list[n] = left + i;
            n += selected != inside;
            inside = selected;
        }
    }
    // A run that reaches the last column is closed just past it, so runs come in pairs and the
    // outline also closes along the rectangle's edge.
    if (inside)
        list[n++] = left + width;
    list[n] = kListEnd;
}

void EmptyRowList(int32_t* list)
{
    // One gap over the whole row. It stands for the rows just above and below the rectangle, so
    // runs touching its top or bottom get a full edge there.
    list[0] = 0;
    list[1] = kListEnd;
}

}  // namespace

std::vector<TFGEOutlineSegment> ExtractMaskOutline(TFGEBitmap* map, int32_t threshold, const TFGERect& rect)
{
    // Goes down the rows with the lists of the previous, current and next row. Where a run borders
    // a gap in a neighbouring row, a horizontal piece is made, and the ends of the pieces open and
    // close the vertical lines. A single pixel at (0, 0) gives the top piece, then the left and
    // right lines and the bottom piece, four segments in all.
    std::vector<TFGEOutlineSegment> segments;
    if (!IsMask(map))
        return segments;
    const TFGERect R = IntersectRect(rect, map->GetBoundsRect());
    if (RectIsEmpty(R))
        return segments;
    const int32_t width = R.Right - R.Left;
    segments.reserve(2048);

    MaskRowReader reader(map->TileManager(), R.Left, R.Right);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    std::vector<int32_t> buffers[3];
    // The longest list comes from alternating pixels starting and ending selected: for width 3 it
    // is 0, 0, 1, 2, 3 and the end mark, which is width + 3 entries.
    for (auto& b : buffers)
        b.resize(static_cast<size_t>(width) + 3);
    int32_t* previous = buffers[0].data();
    int32_t* current = buffers[1].data();
    int32_t* next = buffers[2].data();
    // Open vertical lines by column: the height where each started, or -1.
    std::vector<int32_t> open(static_cast<size_t>(width) + 1, -1);

    // Toggles the vertical line at a corner column: the first call notes the height, the second
    // emits the line and frees the column. A side that runs straight through several rows becomes
    // one segment, because no piece ends on it in between. Where two pixels meet only at a corner,
    // the upper row closes its line before the lower one opens its own at the same height.
    auto closeStep = [&](int32_t x, int32_t h) {
        int32_t& start = open[static_cast<size_t>(x - R.Left)];
        if (start != -1) {
            segments.push_back({x, start, x, h});
            start = -1;
        } else {
            start = h;
        }
    };
    auto edgePiece = [&](int32_t x1, int32_t x2, int32_t h) {
        closeStep(x1, h);
        closeStep(x2, h);
        segments.push_back({x1, h, x2, h});
    };
    // The pieces of run [a, b) not covered by the selected runs of the
    // neighbouring row whose gaps are `gaps`; cursor is the first gap that
    // may still reach a run (runs come left to right).
    auto edges = [&](const int32_t* gaps, int32_t& cursor, int32_t a, int32_t b, int32_t h) {
        // Gaps that end at or before a lie wholly left of the run. Later runs of the row start
        // further right, so the cursor never has to go back.
        while (gaps[cursor + 1] <= a)
            cursor += 2;
        // For run [2, 10) and the gap list 0, 4, 6, end mark, the pieces are 2 .. 4 and 6 .. 10;
        // columns 4 and 5 are covered by the neighbour's run.
        for (int32_t j = cursor; gaps[j] < b; j += 2) {
            edgePiece(std::max(gaps[j], a), std::min(gaps[j + 1], b), h);
            // The list ends here, and the next step would read what lies behind the end mark.
            if (gaps[j + 1] == kListEnd)
                break;
        }
    };

    EmptyRowList(previous);
    reader.Read(R.Top, row.data());
    BuildRowList(row.data(), R.Left, width, threshold, current);
    for (int32_t y = R.Top; y < R.Bottom; ++y) {
        if (y + 1 < R.Bottom) {
            reader.Read(y + 1, row.data());
            BuildRowList(row.data(), R.Left, width, threshold, next);
        } else {
            EmptyRowList(next);
        }
        // Each neighbouring row has its own cursor, started afresh for every row and shared by all
        // runs of that row.
        int32_t up = 0, down = 0;
        for (int32_t k = 1; current[k] != kListEnd; k += 2) {
            const int32_t a = current[k], b = current[k + 1];
            edges(previous, up, a, b, y);
            edges(next, down, a, b, y + 1);
        }
        // Two swaps rotate the three buffers: current becomes previous, next becomes current, and
        // the oldest buffer is free to be filled as next.
        std::swap(previous, current);
        std::swap(current, next);
    }
    return segments;
}

// --- drawing the ants ------------------------------------------------------------

void DrawAntsSegments(const TFGEPoint* segments, std::size_t count, int32_t originX, int32_t originY,
                      int32_t phase, const TFGERect& clip, const TFGERotatePoint& rotate, const TFGEPixelTarget& target)
{
    const TFGERect c = IntersectRect(clip, target.Area);
    if (RectIsEmpty(c) || !target.Pixels)
        return;
    uint32_t* const pixels = target.Pixels;
    const std::ptrdiff_t stride = target.Stride;
    const TFGERect area = target.Area;
    // Tests the clip for every pixel, since a line that is not along a row or column can leave and
    // enter it anywhere.
    auto plot = [&](int32_t x, int32_t y) {
        if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom)
            pixels[std::ptrdiff_t(y - area.Top) * stride + (x - area.Left)] =
                AntsColor(x, y, originX, originY, phase);
    };
    for (std::size_t i = 0; i < count; ++i) {
        int32_t x1 = segments[i].x1 + originX, y1 = segments[i].y1 + originY;
        int32_t x2 = segments[i].x2 + originX, y2 = segments[i].y2 + originY;
        if (!rotate && y1 == y2) {
            // A row: the points from x1 toward x2, x2 left out, inside the clip.
            if (y1 < c.Top || y1 >= c.Bottom)
                continue;
            // Walking backwards still leaves out the end point, so the range shifts by one: from
            // 10 toward 5 the pixels are 6 .. 10, while from 5 toward 10 they are 5 .. 9.
            const int32_t from = x1 <= x2 ? std::max(x1, c.Left) : std::max(x2 + 1, c.Left);
            const int32_t to = x1 <= x2 ? std::min(x2, c.Right) : std::min(x1 + 1, c.Right);
            // Shifted by the area's left edge, so that it is indexed with the view column itself.
            uint32_t* p = pixels + std::ptrdiff_t(y1 - area.Top) * stride - area.Left;
            for (int32_t x = from; x < to; ++x)
                p[x] = AntsColor(x, y1, originX, originY, phase);
            continue;
        }
        if (!rotate && x1 == x2) {
            if (x1 < c.Left || x1 >= c.Right)
                continue;
            const int32_t from = y1 <= y2 ? std::max(y1, c.Top) : std::max(y2 + 1, c.Top);
            const int32_t to = y1 <= y2 ? std::min(y2, c.Bottom) : std::min(y1 + 1, c.Bottom);
            // The same for columns, shifted by the area's top row and indexed with the view row
            // times the stride.
            uint32_t* p = pixels + (x1 - area.Left) - std::ptrdiff_t(area.Top) * stride;
            for (int32_t y = from; y < to; ++y)
                p[std::ptrdiff_t(y) * stride] = AntsColor(x1, y, originX, originY, phase);
            continue;
        }
        if (rotate) {
            rotate(x1, y1);
            rotate(x2, y2);
        }
        // Clipped against the rectangle grown by one pixel on every side: a
        // line leaving it then ends outside, and the end point the walk
        // leaves out is never one of its pixels, so the ants drawn in pieces
        // are the ants drawn at once.
        if (!ClipLineToRect(x1, y1, x2, y2, c.Left - 1, c.Top - 1, c.Right, c.Bottom))
            continue;
        // The clip above lets points one pixel outside through, and plot drops them.
        WalkLine(x1, y1, x2, y2, plot);
    }
}

// --- TFGESelectionOverlay ----------------------------------------------------------------

TFGECustomOverlay* TFGESelectionOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TFGESelectionOverlay>(collection);
}

void TFGESelectionOverlay::DrawOnScreen(TFGECustomImage*, QPainter& Canvas, const TFGERect& Rect)
{
    if (!FSelection)
        return;
    // Only the part of the repainted rectangle that the ants can cover needs an image.
    const TFGERect area = IntersectRect(Rect, FSelection->AntsViewRect());
    if (RectIsEmpty(area))
        return;
    // The ants go into a clear image of the area, which then goes over the view.
    QImage image(area.Right - area.Left, area.Bottom - area.Top, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    // A new QImage has undefined pixels, and the ants set only some of them or none at all.
    image.fill(Qt::transparent);
    // The stride counts pixels, so the bytes per line are divided by the four bytes of a pixel.
    // The area ties the image's first pixel to its place in the view.
    const TFGEPixelTarget target{reinterpret_cast<uint32_t*>(image.bits()), image.bytesPerLine() / 4, area};
    FSelection->PaintAnts(area, target);
    Canvas.drawImage(area.Left, area.Top, image);
}

// --- TFGESelection ---------------------------------------------------------------------

TFGESelection::TFGESelection(TFGEOverlayCollection* overlays) : FMask(std::make_unique<TFGEBitmap>())
{
    if (overlays) {
        FOverlay = overlays->Add<TFGESelectionOverlay>();
        FOverlay->SetSelection(this);
        // The collection may free the overlay first.
        FOverlay->OnDestroy = [this](TFGECustomOverlay*) { FOverlay = nullptr; };
    }
    // Tiles never written read as 0.
    FMask->OnInitTile = [](TTile* tile, TFGEBitmap*) { std::memset(tile->Data, 0, tile->Size); };
    // Only set up here; Update starts it once there is a mask. A QTimer ticks only in a thread
    // that runs a Qt event loop.
    FAntsTimer = std::make_unique<QTimer>();
    FAntsTimer->setInterval(kAntsInterval);
    QObject::connect(FAntsTimer.get(), &QTimer::timeout, [this] { AntsTimerTick(); });
    FAntsEnabled = true;
}

TFGESelection::~TFGESelection()
{
    if (FOverlay) {
        // Taken off first, so that deleting the overlay does not call back into this object.
        FOverlay->OnDestroy = nullptr;
        delete FOverlay;
        FOverlay = nullptr;
    }
    FAntsTimer->stop();
    FAntsTimer.reset();
    FAntsEnabled = false;
}

void TFGESelection::SetViewer(TFGESelectionView* viewer)
{
    FViewer = viewer;
    // The new view may have another scale. The outline in mask coordinates does not depend on the
    // view and stays.
    FScaledOutlineValid = false;
}

template <typename Change>
void TFGESelection::Changing(Change&& change)
{
    // Update runs on both paths, so even a change that threw halfway leaves the caches marked
    // stale and the bounds in step with the mask. Changes may nest, as Combine does by calling
    // Clear; the update count then falls back to zero only with the outermost one.
    BeginUpdate();
    try {
        change();
    } catch (...) {
        EndUpdate();
        Update();
        throw;
    }
    EndUpdate();
    Update();
}

float TFGESelection::CurrentScale() const { return FViewer ? FViewer->ViewScale() : 1.0f; }

// Tells whether the mask has a size, not whether any byte is set: a mask subtracted down to zeros
// still counts, and SelectionMaxMaskValue is what tells the two apart.
bool TFGESelection::HasSelection() const { return !FMask->IsEmpty(); }

void TFGESelection::SetMaskSize(int32_t width, int32_t height, int32_t x, int32_t y)
{
    Changing([&] {
        // A mask that already has the size and format keeps its pixels and is only placed anew.
        if (width != FMask->Width() || height != FMask->Height() || FMask->Format() != pfGray)
            FMask->SetSize(width, height, pfGray);
        FBounds = {float(x), float(y), float(x + width), float(y + height)};
    });
}

void TFGESelection::Clear()
{
    Changing([&] {
        FMask->MakeEmpty();
        FBounds = {};
        FOutline.clear();
        FScaledOutline.clear();
    });
}

void TFGESelection::SetFloatBounds(const TFGEFloatRect& rect)
{
    // Moves the selection without touching the mask. The outlines are relative to the mask's
    // corner and stay valid; only the scaled bounds, which give the ants their origin, must follow
    // at once: left 10 at scale 2 gives 20.
    FBounds = rect;
    const float s = CurrentScale();
    FScaledBounds = {rect.Left * s, rect.Top * s, rect.Right * s, rect.Bottom * s};
}

void TFGESelection::SetBounds(const TFGEFloatRect& rect)
{
    Changing([&] {
        TFGEFloatRect laid;
        // Unlike SetFloatBounds this changes the canvas itself, so pixels outside the new
        // rectangle are lost.
        ResizeMaskCanvas(FMask.get(), FBounds, rect, laid);
        FBounds = laid;
    });
}

void TFGESelection::Invert()
{
    Changing([&] { InvertMask(FMask.get()); });
}

void TFGESelection::TrimToContent()
{
    Changing([&] {
        TFGEFloatRect trimmed;
        TrimMaskToContent(FMask.get(), FBounds, trimmed);
        FBounds = trimmed;
    });
}

void TFGESelection::Combine(TFGEBitmap* source, const TFGERect& sourceRect, int32_t mode)
{
    Changing([&] {
        // An empty mask may still carry the bounds of an earlier selection; Clear resets them and
        // the outlines before the source takes the mask's place.
        if (mode != mcReplace && FMask->IsEmpty())
            Clear();
        TFGEFloatRect combined;
        CombineMask(FMask.get(), source, FBounds, combined, mode, sourceRect);
        FBounds = combined;
    });
}

void TFGESelection::Update()
{
    FOutlineValid = false;
    FScaledOutlineValid = false;
    // Left and top are the given place, right and bottom follow from the mask, one image pixel for
    // each mask pixel: left 12.5 and width 40 give right 52.5.
    FBounds.Right = FBounds.Left + float(FMask->Width());
    FBounds.Bottom = FBounds.Top + float(FMask->Height());
    if (HasSelection()) {
        // Starting a running QTimer begins its interval again, so a quick series of changes would
        // keep putting off the next tick.
        if (!FAntsTimer->isActive())
            FAntsTimer->start();
    } else {
        FAntsTimer->stop();
    }
}

void TFGESelection::ScaleChanged() { FScaledOutlineValid = false; }

void TFGESelection::BuildOutline()
{
    if (FOutlineValid)
        return;
    // Selected means strictly above the threshold, so with 128 the outline runs around bytes of
    // 129 and more.
    FOutline = ExtractMaskOutline(FMask.get(), kOutlineThreshold, FMask->GetBoundsRect());
    FOutlineValid = true;
    // The scaled outline is derived from this one and must follow it.
    FScaledOutlineValid = false;
}

void TFGESelection::BuildScaledOutline()
{
    const float scale = CurrentScale();
    // The scale is compared as well, which catches a view that changed it without a call to
    // ScaleChanged.
    if (FScaledOutlineValid && FScaledFor == scale)
        return;
    const double s = scale;
    // Scaled about the mask's corner; the place in the view is added only when drawing. At scale
    // 1.5 column 3 becomes 4. At 0.25 a segment from 1 to 3 shrinks to a single point and draws
    // nothing, since end points are left out.
    FScaledOutline.resize(FOutline.size());
    for (size_t i = 0; i < FOutline.size(); ++i) {
        const TFGEOutlineSegment& o = FOutline[i];
        FScaledOutline[i] = {int32_t(std::trunc(o.x1 * s)), int32_t(std::trunc(o.y1 * s)),
                             int32_t(std::trunc(o.x2 * s)), int32_t(std::trunc(o.y2 * s))};
    }
    FScaledBounds = {FBounds.Left * scale, FBounds.Top * scale, FBounds.Right * scale, FBounds.Bottom * scale};
    FScaledFor = scale;
    FScaledOutlineValid = true;
}

bool TFGESelection::AntsTimerActive() const { return FAntsTimer && FAntsTimer->isActive(); }

TFGERect TFGESelection::AntsViewRect()
{
    // Stays empty until a tick has built the scaled outline, and so the overlay draws nothing
    // before that.
    if (!FViewer || !HasSelection() || !FScaledOutlineValid)
        return {};
    // The sums in double are exact, so the truncation sees the true value.
    const int32_t ox = int32_t(std::trunc(double(FViewer->ViewOffsetX()) + double(FScaledBounds.Left)));
    const int32_t oy = int32_t(std::trunc(double(FViewer->ViewOffsetY()) + double(FScaledBounds.Top)));
    // The scale of the cached outline, not the view's present one, so that the box fits the
    // segments that would be drawn.
    const double s = FScaledFor;
    const int32_t w = int32_t(std::trunc(FMask->Width() * s)), h = int32_t(std::trunc(FMask->Height() * s));
    int32_t xs[4] = {ox, ox + w, ox, ox + w};
    int32_t ys[4] = {oy, oy, oy + h, oy + h};
    bool rotated = false;
    // The call stands before the "or", so that all four corners are turned; the other way round,
    // the first success would skip the rest.
    for (int i = 0; i < 4; ++i)
        rotated = FViewer->ViewRotatePoint(xs[i], ys[i]) || rotated;
    // Right and bottom are exclusive, but the outline also draws on the far corner line. A mask 10
    // wide at scale 2 with ox = 5 has corners 5 and 25, and the box spans 5 .. 26.
    TFGERect box{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4) + 1,
                 *std::max_element(ys, ys + 4) + 1};
    // Unrotated, the ants show only over the image.
    if (!rotated)
        box = IntersectRect(box, FViewer->ViewImageRect());
    return RectIsEmpty(box) ? TFGERect{} : box;
}

void TFGESelection::AntsTimerTick()
{
    // While a change is open the mask may be half done, so this tick passes without moving the
    // phase.
    if (UpdateCount() > 0)
        return;
    // Mask() lets others empty the mask without a call to Update, so the timer also ends itself
    // here.
    if (!HasSelection()) {
        FAntsTimer->stop();
        return;
    }
    // The timer keeps running, so the ants come back by themselves once they are enabled or a
    // viewer is set.
    if (!FAntsEnabled || !FViewer)
        return;
    // The order matters: the scaled outline is made from the plain one, and AntsViewRect needs the
    // scaled one to be valid.
    BuildOutline();
    BuildScaledOutline();
    // The stripes repeat every eight pixels, so eight phases make a full round; at 150 ms a tick
    // that takes 1.2 seconds.
    FAntsPhase = (FAntsPhase + 1) % 8;
    const TFGERect area = AntsViewRect();
    if (!RectIsEmpty(area))
        FViewer->ViewRepaintRect(area);
}

void TFGESelection::PaintAnts(const TFGERect& rect, const TFGEPixelTarget& target)
{
    // Builds nothing while the view paints: with a stale cache or another scale the ants are left
    // out, and the next tick brings them back.
    if (UpdateCount() > 0 || !HasSelection() || !FViewer || !FOutlineValid || !FScaledOutlineValid ||
        FScaledFor != CurrentScale())
        return;
    const TFGERect clip = IntersectRect(rect, AntsViewRect());
    if (!RectIsEmpty(clip))
        DrawAnts(clip, target);
}

void TFGESelection::DrawAnts(const TFGERect& clip, const TFGEPixelTarget& target)
{
    if (!FViewer)
        return;
    // With the count raised, a tick or a nested PaintAnts returns at once, so neither disturbs the
    // outline being read.
    BeginUpdate();
    struct Close {
        TFGESelection* self;
        ~Close() { self->EndUpdate(); }
    } close{this};
    BuildOutline();
    BuildScaledOutline();
    // The sums in double are exact, so the truncation sees the true value.
    const int32_t ox = int32_t(std::trunc(double(FViewer->ViewOffsetX()) + double(FScaledBounds.Left)));
    // Computed exactly as in AntsViewRect; if the two differed, the ants would be cut off at one
    // side of their box.
    const int32_t oy = int32_t(std::trunc(double(FViewer->ViewOffsetY()) + double(FScaledBounds.Top)));
    int32_t px = 0, py = 0;
    TFGERotatePoint rotate;
    // A trial point shows whether the view is rotated at all. If not, rotate stays empty and
    // DrawAntsSegments takes its direct paths for rows and columns.
    if (FViewer->ViewRotatePoint(px, py))
        rotate = [view = FViewer](int32_t& x, int32_t& y) { view->ViewRotatePoint(x, y); };
    DrawAntsSegments(FScaledOutline.data(), FScaledOutline.size(), ox, oy, FAntsPhase, clip, rotate, target);
}

uint8_t SelectionMaxMaskValue(const TFGESelection* selection)
{
    return selection ? MaskMaxValue(selection->Mask()) : 0;
}
