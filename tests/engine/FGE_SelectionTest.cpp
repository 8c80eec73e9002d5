/*
 * Checks grey selection masks from the byte formulas up to the ants on screen. The first tests
 * build masks from plain bytes, run the combine, invert, resize, trim and maximum functions on
 * them and read the bytes back. The outline and ants tests then turn masks into segments and draw
 * those into pixel buffers. The last tests drive a whole TFGESelection through a fake view:
 * combining starts the ants timer, a tick advances the phase and builds the outline, and painting
 * draws that outline at the current bounds, so a paint before the first tick leaves the canvas
 * blank.
 */
#include "engine/FGE_Selection.h"

#include "engine/FGE_CompositeBlendHelper.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A mask with the zero-filling tile hook of a selection mask.
std::unique_ptr<TFGEBitmap> MakeMask(int w, int h, const Bytes& pixels = {})
{
    // The hook is set before SetSize, so a tile that is set up later starts as zeros. Without
    // pixels nothing is written, which lets tests work with tiles that hold no data yet.
    auto b = std::make_unique<TFGEBitmap>();
    b->OnInitTile = [](TTile* tile, TFGEBitmap*) { std::memset(tile->Data, 0, tile->Size); };
    b->SetSize(w, h, pfGray);
    // The rectangle passed to the tile manager includes its last column and row: a 3 x 2 mask is
    // written from 0,0 to 2,1. An empty mask would give corners of -1, so it has to skip this
    // call.
    if (!pixels.empty())
        TileManagerWriteRect(b->TileManager(), 0, 0, w - 1, h - 1, pixels.data(), w);
    return b;
}

// Reads the map into rows without padding, so pixel x,y is at y * Width + x. A map of size zero
// gives an empty vector and skips the read, whose last column and row would be -1.
Bytes Pixels(TFGEBitmap* b)
{
    Bytes pixels(size_t(b->Width()) * b->Height());
    if (!pixels.empty())
        TileManagerReadRect(b->TileManager(), 0, 0, b->Width() - 1, b->Height() - 1, pixels.data(), b->Width());
    return pixels;
}

// Small whole numbers are exact in a float, so bounds made here can be compared with EXPECT_EQ
// without a tolerance.
TFGEFloatRect F(int l, int t, int r, int b) { return {float(l), float(t), float(r), float(b)}; }

// --- combine ---------------------------------------------------------------------

struct CombineCase {
    const char* name;
    int mode;
    int destW, destH;
    Bytes dest;  // empty with destW 0: an empty destination
    TFGEFloatRect destBounds;
    int srcW, srcH;
    Bytes src;
    // Where the source lies, in the same coordinates as destBounds. In each case its width and
    // height equal srcW and srcH.
    TFGERect srcRect;
    TFGEFloatRect wantBounds;
    Bytes want;
};

// Runs each combine mode on small masks and compares both the resulting bounds and the resulting
// bytes. An empty destination takes the source whatever the mode, and a source reaching past the
// destination first enlarges it to the union of both rectangles.
TEST(CombineMaskTest, Table)
{
    // The wanted bytes are quotients by 255 with the fraction dropped. Adding 128 to 128 gives
    // (256 * 128 + 127 * 128) / 255 = 192.25, so 192; subtracting 1 from 100 gives 100 * 254 / 255
    // = 99.6, so 99; intersecting 200 with 128 gives 100.4, so 100.
    const std::vector<CombineCase> cases = {
        {"empty destination replaces even when subtracting", mcSubtract, 0, 0, {}, F(0, 0, 0, 0), 2, 1, {10, 255},
         {5, 6, 7, 7}, F(5, 6, 7, 7), {10, 255}},
        {"empty destination replaces when intersecting", mcIntersect, 0, 0, {}, F(0, 0, 0, 0), 1, 1, {7},
         {1, 1, 2, 2}, F(1, 1, 2, 2), {7}},
        {"replace takes the source and its place", mcReplace, 2, 1, {1, 2}, F(0, 0, 2, 1), 1, 2, {3, 4},
         {4, 4, 5, 6}, F(4, 4, 5, 6), {3, 4}},
        {"add: 255 stays, 0 takes s, s 0 keeps d", mcAdd, 4, 1, {255, 0, 100, 128}, F(0, 0, 4, 1), 4, 1,
         {1, 77, 0, 128}, {0, 0, 4, 1}, F(0, 0, 4, 1), {255, 77, 100, 192}},
        {"subtract: full from full leaves nothing", mcSubtract, 4, 1, {255, 200, 255, 100}, F(0, 0, 4, 1), 4, 1,
         {255, 0, 128, 1}, {0, 0, 4, 1}, F(0, 0, 4, 1), {0, 200, 127, 99}},
        {"intersect: product, zero on either side", mcIntersect, 4, 1, {255, 100, 0, 200}, F(0, 0, 4, 1), 4, 1,
         {255, 0, 50, 128}, {0, 0, 4, 1}, F(0, 0, 4, 1), {255, 0, 0, 100}},
        {"intersect clears the four strips", mcIntersect, 4, 3, Bytes(12, 255), F(10, 10, 14, 13), 2, 1, {255, 128},
         {11, 11, 13, 12}, F(10, 10, 14, 13), {0, 0, 0, 0, 0, 255, 128, 0, 0, 0, 0, 0}},
        {"add beyond the mask grows it to the union", mcAdd, 2, 1, {255, 255}, F(0, 0, 2, 1), 2, 2,
         {100, 100, 100, 100}, {1, 0, 3, 2}, F(0, 0, 3, 2), {255, 255, 100, 0, 100, 100}},
        {"intersect beyond the mask grows it, then clears", mcIntersect, 2, 1, {255, 255}, F(0, 0, 2, 1), 2, 1,
         {100, 100}, {1, 0, 3, 1}, F(0, 0, 3, 1), {0, 100, 0}},
        {"subtract beyond the mask grows it with nothing selected", mcSubtract, 1, 1, {255}, F(3, 3, 4, 4), 1, 1,
         {255}, {2, 3, 3, 4}, F(2, 3, 4, 4), {0, 255}},
        {"placement follows the rounded bounds", mcAdd, 3, 1, {0, 0, 0}, F(10, 0, 13, 1), 1, 1, {50},
         {11, 0, 12, 1}, F(10, 0, 13, 1), {0, 50, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = c.destW ? MakeMask(c.destW, c.destH, c.dest) : MakeMask(0, 0);
        auto src = MakeMask(c.srcW, c.srcH, c.src);
        TFGEFloatRect bounds{};
        CombineMask(dest.get(), src.get(), c.destBounds, bounds, c.mode, c.srcRect);
        EXPECT_EQ(bounds, c.wantBounds);
        EXPECT_EQ(Pixels(dest.get()), c.want);
    }
}

// Compares the row routines with Div255Table for all 256 x 256 pairs of source and destination
// byte. Each pass holds one source value over the whole row, while the destination counts 0 to 255
// and then 0 to 6 again in the last seven bytes.
TEST(CombineMaskTest, RowRoutinesGiveTheTableFormulaForEveryPair)
{
    // Rows of 256 + 7 bytes, so that whole blocks and the tail are both used.
    const int n = 263;
    for (int mode : {mcAdd, mcSubtract, mcIntersect}) {
        const TFGERowRoutine routine = MaskCombineRowRoutine(mode);
        ASSERT_NE(routine, nullptr);
        for (int sv = 0; sv < 256; ++sv) {
            Bytes src(n, uint8_t(sv)), dst(n);
            for (int i = 0; i < n; ++i)
                dst[size_t(i)] = uint8_t(i % 256);
            routine(src.data(), dst.data(), n, 255);
            for (int i = 0; i < n; ++i) {
                const int dv = i % 256;
                int want = dv;
                // A source byte of 0 falls through with want still equal to dv, because adding or
                // subtracting nothing must leave the destination byte as it was.
                if (mode == mcAdd && sv != 0)
                    want = Div255Table[256 * dv + (255 - dv) * sv];
                else if (mode == mcSubtract && sv != 0)
                    want = Div255Table[dv * (255 - sv)];
                else if (mode == mcIntersect)
                    want = (sv == 0 || dv == 0) ? 0 : Div255Table[dv * sv];
                ASSERT_EQ(dst[size_t(i)], want) << "mode " << mode << " s " << sv << " d " << dv;
            }
        }
    }
    // Replace has no row routine, so a caller must handle that mode before it uses the returned
    // pointer.
    EXPECT_EQ(MaskCombineRowRoutine(mcReplace), nullptr);
}

// An empty source and a pfRGBA source both leave the destination bytes alone. The output bounds
// start as zeros, so finding 1,1,3,2 in them shows that the early way out still copies the old
// bounds to the caller.
TEST(CombineMaskTest, NothingHappensForAnEmptyOrNonMaskSource)
{
    auto dest = MakeMask(2, 1, {9, 9});
    auto empty = MakeMask(0, 0);
    TFGEBitmap colour;
    colour.SetSize(2, 1, pfRGBA);
    for (TFGEBitmap* source : {empty.get(), &colour}) {
        TFGEFloatRect bounds{};
        CombineMask(dest.get(), source, F(1, 1, 3, 2), bounds, mcAdd, {0, 0, 2, 1});
        EXPECT_EQ(bounds, F(1, 1, 3, 2));
        EXPECT_EQ(Pixels(dest.get()), (Bytes{9, 9}));
    }
}

// Replacing takes over the tile pointers of the source instead of copying bytes. The write that
// follows must therefore give the destination its own tile first, or the source pixel at 0,0 would
// change from 200 to 5.
TEST(CombineMaskTest, ReplaceSharesTheSourceTiles)
{
    auto dest = MakeMask(3, 3, Bytes(9, 1));
    auto src = MakeMask(70, 5, Bytes(350, 200));
    TFGEFloatRect bounds{};
    CombineMask(dest.get(), src.get(), F(0, 0, 3, 3), bounds, mcReplace, {0, 0, 70, 5});
    ASSERT_EQ(dest->Width(), 70);
    EXPECT_EQ(dest->TileManager()->Tiles[0], src->TileManager()->Tiles[0]);
    // Writing one of them does not reach the other.
    FillMapRectGray(dest.get(), 0, 0, 1, 1, 5);
    EXPECT_EQ(Pixels(src.get())[0], 200);
}

// --- invert, re-lay, trim, maximum ------------------------------------------------

TEST(MaskTest, InvertTurnsEveryByteIncludingNeverWrittenTiles)
{
    auto mask = MakeMask(130, 2);
    // Filling with 0 leaves the values as they were but gives the tile data, so the inversion
    // meets both a tile with data and tiles without.
    FillMapRectGray(mask.get(), 0, 0, 2, 1, 0);  // only the first tile holds data
    FillMapRectGray(mask.get(), 1, 1, 2, 2, 200);
    InvertMask(mask.get());
    Bytes want(260, 255);
    // Row 1, column 1 of a mask 130 wide: 255 - 200 = 55. Every other pixel was 0 and becomes 255.
    want[130 + 1] = 55;
    EXPECT_EQ(Pixels(mask.get()), want);
}

// Content is tied to image coordinates, so changing the bounds shifts the pixels within the mask.
// The source bytes run from 1 to 251 and are never 0, which keeps cleared pixels distinct from
// kept ones.
TEST(MaskTest, ResizeCanvasKeepsTheContentOnTheImage)
{
    Bytes pixels(100 * 3);
    for (int i = 0; i < 300; ++i)
        pixels[size_t(i)] = uint8_t(i % 251 + 1);
    auto mask = MakeMask(100, 3, pixels);
    TFGEFloatRect out{};
    // Same size elsewhere: nothing at all changes.
    ResizeMaskCanvas(mask.get(), F(0, 0, 100, 3), F(5, 5, 105, 8), out);
    // With an unchanged size the function reports the old position, not the requested one, so it
    // cannot be used to move a mask.
    EXPECT_EQ(out, F(0, 0, 100, 3));
    EXPECT_EQ(Pixels(mask.get()), pixels);

    // One column and one row more on the left and top, 40 columns less on the right.
    ResizeMaskCanvas(mask.get(), F(10, 20, 110, 23), F(9, 19, 70, 24), out);
    EXPECT_EQ(out, F(9, 19, 70, 24));
    ASSERT_EQ(mask->Width(), 61);
    ASSERT_EQ(mask->Height(), 5);
    const Bytes got = Pixels(mask.get());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 61; ++x) {
            // The left edge moves from 10 to 9 and the top from 20 to 19, so the new pixel x,y
            // shows the old pixel x - 1,y - 1. Column 0 and row 0 are new and must be 0, and so is
            // row 4, where sy is 3 and the old mask had just rows 0 to 2.
            const int sx = x - 1, sy = y - 1;
            const uint8_t want = (sx >= 0 && sy >= 0 && sy < 3) ? pixels[size_t(sy) * 100 + sx] : 0;
            ASSERT_EQ(got[size_t(y) * 61 + x], want) << x << "," << y;
        }
}

TEST(MaskTest, ResizeCanvasOfAMapWithoutTileHookClearsTheNewArea)
{
    TFGEBitmap plain;
    plain.SetSize(2, 1, pfGray);
    plain.FillGray(9);
    TFGEFloatRect out{};
    ResizeMaskCanvas(&plain, F(0, 0, 2, 1), F(0, 0, 3, 2), out);
    EXPECT_EQ(Pixels(&plain), (Bytes{9, 9, 0, 0, 0, 0}));
}

TEST(MaskTest, TrimShrinksToTheNonZeroBox)
{
    auto mask = MakeMask(140, 100);
    FillMapRectGray(mask.get(), 10, 5, 11, 6, 1);
    FillMapRectGray(mask.get(), 80, 70, 81, 71, 255);
    TFGEFloatRect out{};
    TrimMaskToContent(mask.get(), F(3, 4, 143, 104), out);
    // The box of the two non-zero pixels runs from 10,5 to 81,71 inside the mask. Adding the
    // mask's place 3,4 gives 13,9 to 84,75, which is 71 wide and 66 high.
    EXPECT_EQ(out, F(13, 9, 84, 75));
    ASSERT_EQ(mask->Width(), 71);
    ASSERT_EQ(mask->Height(), 66);
    const Bytes got = Pixels(mask.get());
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got.back(), 255);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0), long(got.size()) - 2);
}

TEST(MaskTest, TrimOfAnAllZeroMaskChangesNothing)
{
    auto mask = MakeMask(70, 70);
    // Writing zeros gives the tiles data, so the trim has to look at real zero bytes and not just
    // at tiles without data. With no non-zero box to shrink to, size and bounds stay.
    FillMapRectGray(mask.get(), 0, 0, 70, 70, 0);
    TFGEFloatRect out{};
    TrimMaskToContent(mask.get(), F(1, 2, 71, 72), out);
    EXPECT_EQ(out, F(1, 2, 71, 72));
    EXPECT_EQ(mask->Width(), 70);
}

TEST(MaskTest, MaxValueVisitsOnlyTilesWithData)
{
    auto mask = MakeMask(200, 200);
    EXPECT_EQ(MaskMaxValue(mask.get()), 0);
    // The larger value is written first and lies in another tile than the smaller one, so the
    // search must compare the tiles with each other. These two fills account for the two tiles
    // counted below.
    FillMapRectGray(mask.get(), 150, 150, 151, 151, 201);
    FillMapRectGray(mask.get(), 3, 3, 4, 4, 17);
    EXPECT_EQ(MaskMaxValue(mask.get()), 201);
    // The read makes no tile of its own.
    int made = 0;
    for (pTile t : mask->TileManager()->Tiles)
        made += t && TileHoldsData(t);
    EXPECT_EQ(made, 2);
    auto empty = MakeMask(0, 0);
    EXPECT_EQ(MaskMaxValue(empty.get()), 0);
}

// --- outline -----------------------------------------------------------------------

using Seg = TFGEOutlineSegment;

TEST(OutlineTest, SinglePixelHasFourUnitEdgesTopLeftRightBottom)
{
    // The threshold is exclusive: a pixel of 128 is not selected at threshold 128, while 129 is.
    // The comparison with want also fixes the order of the segments, not just their set.
    for (int value : {128, 129}) {
        auto mask = MakeMask(4, 3);
        FillMapRectGray(mask.get(), 2, 1, 3, 2, uint8_t(value));
        const auto segs = ExtractMaskOutline(mask.get(), 128, mask->GetBoundsRect());
        if (value == 128) {
            EXPECT_TRUE(segs.empty());
            continue;
        }
        const std::vector<Seg> want = {{2, 1, 3, 1}, {2, 1, 2, 2}, {3, 1, 3, 2}, {2, 2, 3, 2}};
        EXPECT_EQ(segs, want);
    }
}

TEST(OutlineTest, EmptyMapGivesNoSegments)
{
    auto mask = MakeMask(0, 0);
    EXPECT_TRUE(ExtractMaskOutline(mask.get(), 128, {0, 0, 10, 10}).empty());
}

// Every unit edge between a selected and an unselected pixel (the outside
// of the rectangle counts as unselected), as (x, y, horizontal).
std::map<std::tuple<int, int, bool>, int> BoundaryEdges(const Bytes& p, int w, int h, int threshold, TFGERect r)
{
    // The rectangle test comes first and guards the index into p. The map size is not tested here,
    // so r must already be clipped to the map.
    auto on = [&](int x, int y) {
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom && p[size_t(y) * w + x] > threshold;
    };
    std::map<std::tuple<int, int, bool>, int> edges;
    // Starts one pixel before the rectangle, since each step compares a pixel with its right and
    // lower neighbour. The left edge of column r.Left is found at x = r.Left - 1 and stored under
    // x + 1.
    for (int y = r.Top - 1; y <= r.Bottom; ++y)
        for (int x = r.Left - 1; x <= r.Right; ++x) {
            if (on(x, y) != on(x, y + 1))
                edges[{x, y + 1, true}]++;
            if (on(x, y) != on(x + 1, y))
                edges[{x + 1, y, false}]++;
        }
    (void)h;
    return edges;
}

// Cuts segments into pieces of length one and counts how often each piece occurs. An overlap shows
// as a count of 2, which cannot equal the count of 1 in BoundaryEdges. Segments must run right or
// down and have a length above zero.
std::map<std::tuple<int, int, bool>, int> UnitEdges(const std::vector<Seg>& segs)
{
    std::map<std::tuple<int, int, bool>, int> edges;
    for (const Seg& s : segs) {
        if (s.y1 == s.y2) {
            EXPECT_LT(s.x1, s.x2);
            for (int x = s.x1; x < s.x2; ++x)
                edges[{x, s.y1, true}]++;
        } else {
            EXPECT_EQ(s.x1, s.x2);
            EXPECT_LT(s.y1, s.y2);
            for (int y = s.y1; y < s.y2; ++y)
                edges[{s.x1, y, false}]++;
        }
    }
    return edges;
}

// Checks the outline against a brute-force search on noisy masks. How neighbouring edges are
// joined into longer segments is left open, because both sides are compared as unit edges.
TEST(OutlineTest, SegmentsCoverEveryBoundaryEdgeExactlyOnce)
{
    std::mt19937 random(7);
    const int w = 150, h = 70;  // across tile columns and rows
    for (int density : {10, 50, 90}) {
        Bytes p(size_t(w) * h);
        // Selected pixels get 129 to 255 and the others 0 to 128, so both sides of the threshold
        // are hit. The fixed seed makes a failure repeatable.
        for (auto& v : p)
            v = int(random() % 100) < density ? uint8_t(129 + random() % 127) : uint8_t(random() % 129);
        auto mask = MakeMask(w, h, p);
        for (TFGERect r : {TFGERect{0, 0, w, h}, TFGERect{3, 60, 140, 70}, TFGERect{-5, -5, 40, 20}}) {
            SCOPED_TRACE(::testing::Message() << density << " " << r.Left << "," << r.Top);
            const auto segs = ExtractMaskOutline(mask.get(), 128, r);
            // The rectangle starting at -5,-5 reaches outside the map. The expected edges are
            // taken from the clipped rectangle, so the outline must stop at the map border too.
            const TFGERect clipped{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, w),
                                   std::min(r.Bottom, h)};
            EXPECT_EQ(UnitEdges(segs), BoundaryEdges(p, w, h, 128, clipped));
        }
    }
}

// --- ants --------------------------------------------------------------------------

TEST(AntsTest, PatternIsAnchoredAndNonNegative)
{
    // Stripes of four white and four black along a row, shifted by the phase;
    // points left of and above the origin continue the pattern.
    for (int phase = 0; phase < 8; ++phase)
        for (int x = -20; x < 20; ++x)
            for (int y : {-9, -1, 0, 5}) {
                // The % of C++ keeps the sign, so 8 is added before the second %. With origin 3,2
                // and phase 0, the point 3,2 gives 0 and is white, while 2,2 gives -1 + 8 = 7 and
                // is black.
                const int m = ((((x - 3) % 8) + 8) % 8 + (((y - 2) % 8) + 8) % 8 + phase) % 8;
                EXPECT_EQ(AntsColor(x, y, 3, 2, phase), m < 4 ? kAntsWhite : kAntsBlack);
            }
}

TEST(AntsTest, LineWalkLeavesOutTheEndPoint)
{
    std::vector<std::pair<int, int>> points;
    // Four steps in x and two in y give four points, for x = 0 to 3. The y values between are not
    // checked, so the rounding of a sloping line stays free.
    WalkLine(0, 0, 4, 2, [&](int x, int y) { points.emplace_back(x, y); });
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points.front(), std::make_pair(0, 0));
    EXPECT_EQ(points.back().first, 3);
    points.clear();
    WalkLine(5, 5, 5, 5, [&](int x, int y) { points.emplace_back(x, y); });
    EXPECT_TRUE(points.empty());
    WalkLine(2, 9, 2, 6, [&](int x, int y) { points.emplace_back(x, y); });
    EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{2, 9}, {2, 8}, {2, 7}}));
}

TEST(AntsTest, SegmentsDrawnInPiecesMatchOneDraw)
{
    // A closed 30 x 20 frame, with its last two sides running left and up. As each side leaves out
    // its end point, each corner is drawn once, by the side that starts there.
    const std::vector<TFGEPoint> segs = {{0, 0, 30, 0}, {30, 0, 30, 20}, {30, 20, 0, 20}, {0, 20, 0, 0}};
    const TFGERect area{0, 0, 40, 30};
    std::vector<uint32_t> whole(40 * 30, 0), pieces(40 * 30, 0);
    DrawAntsSegments(segs.data(), segs.size(), 5, 4, 3, area, {}, {whole.data(), 40, area});
    for (int x = 0; x < 40; x += 7)
        for (int y = 0; y < 30; y += 6)
            DrawAntsSegments(segs.data(), segs.size(), 5, 4, 3, {x, y, x + 7, y + 6}, {},
                             {pieces.data(), 40, area});
    EXPECT_EQ(whole, pieces);
    // The general line walk (taken for a turned view) sets the same pixels
    // as the straight rows and columns.
    std::vector<uint32_t> walked(40 * 30, 0);
    const TFGERotatePoint unturned = [](int32_t&, int32_t&) {};
    for (int x = 0; x < 40; x += 7)
        for (int y = 0; y < 30; y += 6)
            DrawAntsSegments(segs.data(), segs.size(), 5, 4, 3, {x, y, x + 7, y + 6}, unturned,
                             {walked.data(), 40, area});
    EXPECT_EQ(whole, walked);
    EXPECT_EQ(whole[size_t(4) * 40 + 5], AntsColor(5, 4, 5, 4, 3));
    // The last pixel of the top side: it starts at column 5 and has 30 pixels, so it ends at 34.
    // Column 35 belongs to the right side.
    EXPECT_EQ(whole[size_t(4) * 40 + 34], AntsColor(34, 4, 5, 4, 3));
    // The sides add up to 30 + 20 + 30 + 20 = 100 pixels, so 1100 of the 1200 must still be zero.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 0u), long(whole.size()) - 100);
}

// --- the selection -------------------------------------------------------------------

class FakeView : public TFGESelectionView {
public:
    float ViewScale() const override { return Scale; }
    float ViewOffsetX() const override { return OffsetX; }
    float ViewOffsetY() const override { return OffsetY; }
    TFGERect ViewImageRect() override { return ImageRect; }
    // Returns false and leaves the point alone, as for a view that is not turned.
    bool ViewRotatePoint(int32_t&, int32_t&) override { return false; }
    // Records the rectangle instead of painting, so a test can see what a tick asked for and then
    // call PaintAnts itself.
    void ViewRepaintRect(const TFGERect& rect) override { Repaints.push_back(rect); }

    float Scale = 1.0f;
    float OffsetX = 0.0f, OffsetY = 0.0f;
    TFGERect ImageRect{0, 0, 100, 100};
    std::vector<TFGERect> Repaints;
};

// A 100 x 100 buffer where 0 means untouched. Drawn counts the other values, which works because
// both ants colours are non-zero.
struct Canvas {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(100 * 100, 0);
    TFGEPixelTarget Target() { return {pixels.data(), 100, {0, 0, 100, 100}}; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * 100 + x]; }
    long Drawn() const { return long(pixels.size()) - std::count(pixels.begin(), pixels.end(), 0u); }
};

TEST(SelectionTest, CombiningIntoNothingSelectsTheSourceAndStartsTheAnts)
{
    TFGESelection selection;
    EXPECT_FALSE(selection.HasSelection());
    EXPECT_FALSE(selection.AntsTimerActive());
    auto src = MakeMask(3, 2, Bytes(6, 255));
    selection.Combine(src.get(), {10, 20, 13, 22}, mcSubtract);
    EXPECT_TRUE(selection.HasSelection());
    EXPECT_EQ(selection.Bounds(), F(10, 20, 13, 22));
    EXPECT_EQ(Pixels(selection.Mask()), Bytes(6, 255));
    EXPECT_TRUE(selection.AntsTimerActive());
    EXPECT_EQ(selection.AntsTimer()->interval(), 150);

    // Taking it all away leaves nothing selected at all.
    selection.Combine(src.get(), {10, 20, 13, 22}, mcSubtract);
    // Subtracting 255 from 255 leaves bytes of 0. The check is on the largest mask value, since a
    // mask of zeros can still have a size.
    EXPECT_EQ(SelectionMaxMaskValue(&selection), 0);

    selection.Clear();
    EXPECT_FALSE(selection.AntsTimerActive());
    EXPECT_EQ(selection.Bounds(), F(0, 0, 0, 0));
}

// SetBounds acts on a change of size, not of place. Moving the 4 x 4 mask to 50,50 is ignored,
// while 1,3 to 6,7 is 5 wide and therefore resizes the mask and takes the new bounds.
// SetFloatBounds is the call that moves a selection.
TEST(SelectionTest, SetBoundsOfTheSameSizeElsewhereChangesNothing)
{
    TFGESelection selection;
    selection.SetMaskSize(4, 4, 2, 3);
    selection.SetBounds(F(50, 50, 54, 54));
    EXPECT_EQ(selection.Bounds(), F(2, 3, 6, 7));
    selection.SetBounds(F(1, 3, 6, 7));
    EXPECT_EQ(selection.Bounds(), F(1, 3, 6, 7));
    EXPECT_EQ(selection.Mask()->Width(), 5);
}

TEST(SelectionTest, TimerStopsAtTheNextTickOnceTheMaskIsEmptied)
{
    TFGESelection selection;
    selection.SetMaskSize(4, 4, 0, 0);
    ASSERT_TRUE(selection.AntsTimerActive());
    selection.Mask()->MakeEmpty();  // emptied without the selection's operations
    EXPECT_TRUE(selection.AntsTimerActive());
    // The tick itself notices that the mask is empty and stops the timer, so a mask emptied
    // directly costs at most one more tick.
    selection.AntsTimerTick();
    EXPECT_FALSE(selection.AntsTimerActive());
}

// Gives each test a fully selected 10 x 10 square at 20,30, a view that records repaints and a
// blank canvas. No tick has run yet, so the phase is 0.
class SelectionAntsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        selection.SetViewer(&view);
        auto src = MakeMask(10, 10, Bytes(100, 255));
        selection.Combine(src.get(), {20, 30, 30, 40}, mcReplace);
    }
    // Declared before the selection so that it is destroyed after it; the selection is given the
    // address of this view.
    FakeView view;
    TFGESelection selection;
    Canvas canvas;
};

TEST_F(SelectionAntsTest, RepaintsDrawOnlyAfterATickBuiltTheOutline)
{
    selection.PaintAnts({0, 0, 100, 100}, canvas.Target());
    EXPECT_EQ(canvas.Drawn(), 0);
    EXPECT_TRUE(view.Repaints.empty());

    selection.AntsTimerTick();
    EXPECT_EQ(selection.AntsPhase(), 1);
    ASSERT_EQ(view.Repaints.size(), 1u);
    // One pixel wider and lower than the bounds, because the right and bottom edges are drawn in
    // column 30 and row 40, just outside the mask.
    EXPECT_EQ(view.Repaints[0], (TFGERect{20, 30, 31, 41}));
    selection.PaintAnts(view.Repaints[0], canvas.Target());
    // The frame of a 10 x 10 square; each segment leaves out its end point,
    // so the bottom-right corner, where two segments end, stays unset.
    EXPECT_EQ(canvas.Drawn(), 39);
    EXPECT_EQ(canvas.At(30, 40), 0u);
    // At phase 1 the corner gives 0 + 0 + 1 = 1, which is white, and three pixels further right 3
    // + 0 + 1 = 4, which is black.
    EXPECT_EQ(canvas.At(20, 30), AntsColor(20, 30, 20, 30, 1));
    EXPECT_EQ(canvas.At(23, 30), AntsColor(23, 30, 20, 30, 1));
    // Repaints keep the phase; only ticks move it.
    selection.PaintAnts({0, 0, 100, 100}, canvas.Target());
    EXPECT_EQ(selection.AntsPhase(), 1);
    selection.AntsTimerTick();
    EXPECT_EQ(selection.AntsPhase(), 2);
}

// Between BeginUpdate and EndUpdate a tick neither advances the phase nor asks for a repaint, and
// painting draws nothing.
TEST_F(SelectionAntsTest, TicksHoldBackWhileTheSelectionIsUpdating)
{
    selection.BeginUpdate();
    selection.AntsTimerTick();
    selection.PaintAnts({0, 0, 100, 100}, canvas.Target());
    selection.EndUpdate();
    EXPECT_EQ(selection.AntsPhase(), 0);
    EXPECT_TRUE(view.Repaints.empty());
    EXPECT_EQ(canvas.Drawn(), 0);
}

TEST_F(SelectionAntsTest, MovingTheSelectionMovesTheAntsWithoutNewOutline)
{
    selection.AntsTimerTick();
    // The address of the segment data serves as a sign of a rebuild: if it is the same after the
    // move, the outline was kept. Segments are relative to the mask, so only the origin added
    // while painting changes.
    const TFGEOutlineSegment* before = selection.Outline().data();
    selection.SetFloatBounds(F(25, 30, 35, 40));
    EXPECT_TRUE(selection.OutlineValid());
    selection.PaintAnts({0, 0, 100, 100}, canvas.Target());
    EXPECT_EQ(selection.Outline().data(), before);
    EXPECT_EQ(canvas.At(20, 30), 0u);
    EXPECT_EQ(canvas.At(25, 30), AntsColor(25, 30, 25, 30, 1));
}

TEST_F(SelectionAntsTest, AntsOriginTruncatesTheExactSumOfOffsetAndBounds)
{
    // 1 + (64 - 2^-18) is just below 65; a float sum would round it up to 65
    // and move the ants one pixel right.
    view.OffsetX = 1.0f;
    // Floats just below 64 are 2^-18 apart, so this left bound is exact. From 64 on they are 2^-17
    // apart, so the sum 65 - 2^-18 falls halfway between two floats and rounds to 65. Adding in a
    // wider type and then truncating gives 64.
    selection.SetFloatBounds({64.0f - 1.0f / 262144.0f, 30.0f, 74.0f - 1.0f / 262144.0f, 40.0f});
    selection.AntsTimerTick();
    ASSERT_EQ(view.Repaints.size(), 1u);
    EXPECT_EQ(view.Repaints[0], (TFGERect{64, 30, 75, 41}));
    selection.PaintAnts({0, 0, 100, 100}, canvas.Target());
    EXPECT_EQ(canvas.At(64, 35), AntsColor(64, 35, 64, 30, 1));
    EXPECT_EQ(canvas.At(74, 35), AntsColor(74, 35, 64, 30, 1));
    EXPECT_EQ(canvas.At(75, 35), 0u);
}

TEST_F(SelectionAntsTest, ScaleAndOffsetPlaceTheAntsAndStayInsideTheImage)
{
    view.Scale = 2.0f;
    view.OffsetX = 10.0f;
    view.ImageRect = {10, 0, 75, 100};
    // The scale was changed directly in the fake view, so the selection has to be told before the
    // next tick.
    selection.ScaleChanged();
    selection.AntsTimerTick();
    // Mask at 20..30 x 30..40 -> 40..60 x 60..80 scaled, 50..70 x 60..80 in the view.
    ASSERT_EQ(view.Repaints.size(), 1u);
    EXPECT_EQ(view.Repaints[0], (TFGERect{50, 60, 71, 81}));
    selection.PaintAnts({0, 0, 100, 100}, canvas.Target());
    EXPECT_NE(canvas.At(50, 60), 0u);
    // The right edge is column 70, and its last drawn row is 79 because the end point at row 80 is
    // left out. Column 69 is already inside the selection and stays blank.
    EXPECT_NE(canvas.At(70, 79), 0u);
    EXPECT_EQ(canvas.At(69, 70), 0u);

    view.ImageRect = {10, 0, 60, 100};  // the right part of the selection lies off the image
    // Without wiping the canvas, column 70 from the first paint would still be there. No tick
    // follows the change of ImageRect, so the clipping has to happen during the paint.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
    selection.PaintAnts({0, 0, 100, 100}, canvas.Target());
    EXPECT_EQ(canvas.At(70, 79), 0u);
    EXPECT_NE(canvas.At(50, 79), 0u);
}

}  // namespace

namespace {

// Runs the ants through the overlay collection instead of calling PaintAnts directly. Constructing
// the selection with the collection is enough to register its overlay.
TEST(SelectionOverlayTest, DrawsTheAntsOverTheViewAfterTheCopy)
{
    TFGEOverlayCollection overlays;
    FakeView view;
    TFGESelection selection(&overlays);
    ASSERT_EQ(overlays.GetCount(), 1);
    EXPECT_EQ(overlays.GetItem(0), selection.Overlay());
    selection.SetViewer(&view);
    auto src = MakeMask(10, 10, Bytes(100, 255));
    selection.Combine(src.get(), {20, 30, 30, 40}, mcReplace);
    selection.AntsTimerTick();

    QImage screen(100, 100, QImage::Format_ARGB32_Premultiplied);
    screen.fill(qRgb(10, 20, 30));
    {
        // The inner block ends the painter before the pixels of the image are read.
        QPainter painter(&screen);
        overlays.DrawOnScreen(nullptr, painter, {0, 0, 100, 50});
    }
    EXPECT_EQ(screen.pixel(20, 30), AntsColor(20, 30, 20, 30, 1));
    // The last pixel of the bottom edge: 9 % 8 + 10 % 8 + 1 = 4, which is black. The corner
    // checked above gives 1 and is white, so both colours are seen on screen.
    EXPECT_EQ(screen.pixel(29, 40), AntsColor(29, 40, 20, 30, 1));
    EXPECT_EQ(screen.pixel(25, 35), qRgb(10, 20, 30));  // inside stays as it was
    EXPECT_EQ(screen.pixel(19, 30), qRgb(10, 20, 30));
}

// Tries both orders of destruction. A selection that goes first takes its overlay out of the
// collection; a collection that goes first leaves the selection with a null overlay, so code using
// Overlay() must allow for null.
TEST(SelectionOverlayTest, OverlayLeavesItsCollectionWithTheSelectionAndViceVersa)
{
    TFGEOverlayCollection overlays;
    {
        TFGESelection selection(&overlays);
        EXPECT_EQ(overlays.GetCount(), 1);
    }
    EXPECT_EQ(overlays.GetCount(), 0);

    auto collection = std::make_unique<TFGEOverlayCollection>();
    TFGESelection selection(collection.get());
    collection.reset();
    EXPECT_EQ(selection.Overlay(), nullptr);
}

}  // namespace
