/*
 * Checks the area-selection masks, the coverage table behind them and the ring queue. Pictures are
 * built in plain memory, copied into a tiled bitmap, passed to the mask functions and read back as
 * one byte per pixel. The result is compared with sketches worked out by hand, with a deliberately
 * simple breadth-first search or scan, or with both. The simple versions share no code with the
 * library, so a rule changed in the library has to be changed in ReferenceCoverage too. Bitmaps
 * and masks share the picture's size and row order, which lets the byte vectors be compared
 * directly.
 */
#include "operations/BitmapContinousAreaLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// A plain image in one of the engine's formats, row by row.
struct Picture {
    int32_t W = 0, H = 0;
    uint8_t Format = pfRGB;
    std::vector<uint8_t> P;
    // The pixels start as zero bytes, so a new pfRGBA picture is fully transparent until it is
    // filled. The size is computed in size_t, before the product could overflow an int.
    Picture(int32_t w, int32_t h, uint8_t format) : W(w), H(h), Format(format), P(size_t(w) * h * Bpp(format), 0) {}
    // Any format other than gray and RGBA counts as three bytes, which is how pfRelief gets its
    // size.
    static int Bpp(uint8_t format) { return format == pfGray ? 1 : format == pfRGBA ? 4 : 3; }
    // Rows follow each other without padding and the position is not checked. In an 8 wide RGB
    // picture pixel (2, 1) starts at byte (1 * 8 + 2) * 3 = 30.
    uint8_t* at(int32_t x, int32_t y) { return P.data() + (size_t(y) * W + x) * Bpp(Format); }
    const uint8_t* at(int32_t x, int32_t y) const { return P.data() + (size_t(y) * W + x) * Bpp(Format); }
    // Writes as many bytes as the list holds, so the caller must pass one for each byte of the
    // format: a shorter list leaves the rest as it was, a longer one runs into the next pixel.
    void Set(int32_t x, int32_t y, std::initializer_list<int> bytes)
    {
        int k = 0;
        for (int b : bytes)
            at(x, y)[k++] = uint8_t(b);
    }
    void Fill(std::initializer_list<int> bytes)
    {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                Set(x, y, bytes);
    }
};

std::unique_ptr<TFGEBitmap> ToBitmap(const Picture& picture)
{
    auto map = std::make_unique<TFGEBitmap>();
    map->SetFillPixel(0);
    map->SetSize(picture.W, picture.H, picture.Format);
    // The tile functions take the last column and row as inclusive, unlike TFGERect in this code,
    // hence the - 1. The last argument is the length of a row in bytes.
    TileManagerWriteRect(map->TileManager(), 0, 0, picture.W - 1, picture.H - 1, picture.P.data(),
                         std::ptrdiff_t(picture.W) * Picture::Bpp(picture.Format));
    return map;
}

// Reads a mask of one byte per pixel into the layout the reference masks use, so pixel (x, y) is
// at y * width + x. A wider format would not fit the buffer.
std::vector<uint8_t> Bytes(TFGEBitmap* mask)
{
    std::vector<uint8_t> bytes(size_t(mask->Width()) * mask->Height());
    TileManagerReadRect(mask->TileManager(), 0, 0, mask->Width() - 1, mask->Height() - 1, bytes.data(), mask->Width());
    return bytes;
}

// The coverage rules written out directly.
uint8_t ReferenceCoverage(const uint8_t* p, const uint8_t* s, uint8_t format, bool transparentSeed, int32_t t,
                          bool soft)
{
    int d = 0;
    // With a transparent seed only the alphas count; the colour bytes are ignored, however
    // different they are.
    if (transparentSeed) {
        d = std::abs(int(s[3]) - int(p[3]));
    } else {
        // This holds for the seed pixel as well. A clear seed without permission for transparency
        // therefore gets no coverage, and the flood fill ends with an empty mask.
        if (format == pfRGBA && p[3] == 0)
            return 0;
        // Alpha is left out of the colour distance. The largest difference of a single byte
        // decides, not the sum: 10, 10 and 5 away make a distance of 10.
        const int n = format == pfGray ? 1 : 3;
        for (int k = 0; k < n; ++k)
            d = std::max(d, std::abs(int(s[k]) - int(p[k])));
    }
    // A tolerance below 1 is handled as a hard edge, which also keeps the division below from
    // dividing by zero.
    if (!soft || t < 1)
        return d <= t ? 255 : 0;
    // The soft edge falls from full coverage at distance t to nothing at 1.5 * t. For t = 10 and d
    // = 12 this is 1.5 - 1.2 = 0.3, and 0.3 * 512 = 153.6 gives 154.
    const float v = 1.5f - float(d) / float(t);
    if (v <= 0.0f)
        return 0;
    if (v >= 0.5f)
        return 255;
    // Here v is below 0.5. With whole distances and tolerances up to 255 the largest result is
    // 254, so the conversion to a byte does not wrap.
    return uint8_t(std::nearbyint(v * 512.0f));
}

// The arguments of one mask call. Right and Bottom of the rectangle are exclusive. The tests fill
// this by position in braces, so the order of the fields must stay as it is.
struct Query {
    TFGERect Rect;
    bool Soft = false;
    int32_t Tolerance = 0;
    bool AllowTransparent = false;
    int32_t X = 0, Y = 0;
};

// Only an alpha of exactly 0 counts as transparent. When transparency is allowed in pfRGBA the
// seed is read without a bounds check, so it must lie inside the picture.
bool TransparentSeed(const Picture& pic, const Query& q)
{
    return q.AllowTransparent && pic.Format == pfRGBA && pic.at(q.X, q.Y)[3] == 0;
}

// On a 7 x 4 picture {-5, -5, 50, 50} becomes {0, 0, 7, 4}. A rectangle wholly outside comes back
// with its edges crossed; the loops then run zero times and no seed passes the bounds test.
TFGERect Clipped(const Picture& pic, const TFGERect& r)
{
    return {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, pic.W), std::min(r.Bottom, pic.H)};
}

// Breadth-first search over 4-neighbours with a non-zero coverage.
std::vector<uint8_t> ReferenceContinuous(const Picture& pic, const Query& q)
{
    std::vector<uint8_t> mask(size_t(pic.W) * pic.H, 0);
    const TFGERect r = Clipped(pic, q.Rect);
    // A seed outside the clipped rectangle gives an all-zero mask of full picture size. The test
    // has to come before the seed is read below.
    if (q.X < r.Left || q.X >= r.Right || q.Y < r.Top || q.Y >= r.Bottom)
        return mask;
    const bool ts = TransparentSeed(pic, q);
    const uint8_t* seed = pic.at(q.X, q.Y);
    // Pixels are marked when they are queued, not when they are taken out, so each one enters the
    // queue at most once.
    std::vector<bool> seen(mask.size(), false);
    std::deque<std::pair<int32_t, int32_t>> open{{q.X, q.Y}};
    seen[size_t(q.Y) * pic.W + q.X] = true;
    while (!open.empty()) {
        auto [x, y] = open.front();
        open.pop_front();
        // Every pixel is measured against the seed and not against the neighbour it was reached
        // from, so a slow gradient cannot carry the area beyond the tolerance.
        const uint8_t c = ReferenceCoverage(pic.at(x, y), seed, pic.Format, ts, q.Tolerance, q.Soft);
        // An uncovered pixel stays 0 and does not pass the search on. A partly covered one does
        // both: it is stored and its neighbours are visited.
        if (c == 0)
            continue;
        mask[size_t(y) * pic.W + x] = c;
        const int32_t nx[] = {x - 1, x + 1, x, x}, ny[] = {y, y, y - 1, y + 1};
        for (int i = 0; i < 4; ++i) {
            // The bounds are tested before the index is formed, as a neighbour at -1 would
            // otherwise give a wrong or huge index.
            if (nx[i] < r.Left || nx[i] >= r.Right || ny[i] < r.Top || ny[i] >= r.Bottom)
                continue;
            const size_t at = size_t(ny[i]) * pic.W + nx[i];
            if (!seen[at]) {
                seen[at] = true;
                open.emplace_back(nx[i], ny[i]);
            }
        }
    }
    return mask;
}

// Tests each pixel of the rectangle by itself, with no need for a connection to the seed. The seed
// may lie outside the rectangle, but it must lie inside the picture because it is read unchecked.
std::vector<uint8_t> ReferenceGlobal(const Picture& pic, const Query& q)
{
    std::vector<uint8_t> mask(size_t(pic.W) * pic.H, 0);
    const TFGERect r = Clipped(pic, q.Rect);
    const bool ts = TransparentSeed(pic, q);
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            mask[size_t(y) * pic.W + x] =
                ReferenceCoverage(pic.at(x, y), pic.at(q.X, q.Y), pic.Format, ts, q.Tolerance, q.Soft);
    return mask;
}

// Runs the library's flood fill and, on each call, also checks that the mask is gray and as large
// as the whole picture, whatever the rectangle.
std::vector<uint8_t> Continuous(const Picture& pic, const Query& q)
{
    auto source = ToBitmap(pic);
    auto mask = ContinuousAreaMask(source.get(), q.Rect, q.Soft, q.Tolerance, q.AllowTransparent, q.X, q.Y);
    EXPECT_EQ(mask->Width(), pic.W);
    EXPECT_EQ(mask->Height(), pic.H);
    EXPECT_EQ(mask->Format(), pfGray);
    return Bytes(mask.get());
}

std::vector<uint8_t> Global(const Picture& pic, const Query& q)
{
    auto source = ToBitmap(pic);
    // The temporary mask lives until the end of this statement, long enough for Bytes to copy it.
    return Bytes(GlobalAreaMask(source.get(), q.Rect, q.Soft, q.Tolerance, q.AllowTransparent, q.X, q.Y).get());
}

// The mask as rows of characters: '.' 0, '#' 255, '+' anything between.
std::string Sketch(const std::vector<uint8_t>& mask, int32_t w)
{
    std::string text;
    for (size_t i = 0; i < mask.size(); ++i) {
        text += mask[i] == 0 ? '.' : mask[i] == 255 ? '#' : '+';
        // The last row ends with a line break too, so the expected sketches must do the same.
        if ((i + 1) % size_t(w) == 0)
            text += '\n';
    }
    return text;
}

TEST(CoverageTable, SoftAndHardEdges)
{
    struct Case {
        int32_t Tolerance;
        bool Soft;
        int Distance;
        uint8_t Expected;
    };
    // At tolerance 10 the soft values end at 15, which is 1.5 * 10. Distance 11 gives 0.4 * 512 =
    // 204.8, so 205; tolerance 3 at distance 4 gives 85.33, so 85. At tolerance 0 soft and hard
    // agree.
    const Case cases[] = {
        {10, true, 0, 255},   {10, true, 10, 255},  {10, true, 11, 205}, {10, true, 12, 154},
        {10, true, 14, 51},   {10, true, 15, 0},    {10, true, 40, 0},   {10, false, 10, 255},
        {10, false, 11, 0},   {0, true, 0, 255},    {0, true, 1, 0},     {0, false, 0, 255},
        {0, false, 1, 0},     {255, false, 255, 255}, {255, true, 255, 255}, {1, true, 1, 255},
        {3, true, 4, 85},
    };
    for (const Case& c : cases) {
        const TCVCoverageTable table = MakeCoverageTable(c.Tolerance, c.Soft);
        EXPECT_EQ(table.Value[c.Distance], c.Expected)
            << "tolerance " << c.Tolerance << " soft " << c.Soft << " distance " << c.Distance;
    }
}

TEST(PixelCoverage, DistanceByFormatAndMode)
{
    // A hard table leaves only 255 and 0, so each case shows on which side of distance 10 the
    // pixel falls.
    const TCVCoverageTable table = MakeCoverageTable(10, false);
    struct Case {
        const char* Name;
        uint8_t Format;
        bool TransparentSeed;
        uint8_t Pixel[4];
        uint8_t Seed[4];
        uint8_t Expected;
    };
    // Bytes a case does not list are 0. In the first alpha mode case the colours are up to 150
    // apart, yet the pixel is covered because the alphas differ by just 10.
    const Case cases[] = {
        {"gray within", pfGray, false, {110}, {100}, 255},
        {"gray beyond", pfGray, false, {111}, {100}, 0},
        {"rgb largest byte decides", pfRGB, false, {100, 100, 111}, {100, 100, 100}, 0},
        {"rgb within", pfRGB, false, {90, 110, 105}, {100, 100, 100}, 255},
        {"bgra alpha ignored", pfRGBA, false, {100, 100, 100, 1}, {100, 100, 100, 255}, 255},
        {"bgra transparent pixel never", pfRGBA, false, {100, 100, 100, 0}, {100, 100, 100, 255}, 0},
        {"alpha mode compares alpha", pfRGBA, true, {0, 200, 9, 10}, {50, 50, 50, 0}, 255},
        {"alpha mode beyond", pfRGBA, true, {50, 50, 50, 11}, {50, 50, 50, 0}, 0},
        {"relief as three bytes", pfRelief, false, {128, 128, 245}, {128, 128, 255}, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelCoverage(c.Pixel, c.Seed, c.Format, c.TransparentSeed, table), c.Expected) << c.Name;
}

// Two red areas split by a blue wall, a grey gradient strip and an island.
Picture HandMade()
{
    Picture pic(8, 5, pfRGB);
    pic.Fill({0, 0, 200});  // red
    // The wall is 200 away from red in two bytes and runs over all rows, so the fill gets past it
    // only with a tolerance large enough to cover the wall itself.
    for (int32_t y = 0; y < 5; ++y)
        pic.Set(4, y, {200, 0, 0});  // wall
    // The three marked pixels lie on different sides of the limits at tolerance 10: 10 is fully
    // covered, 12 only with a soft edge, and 16 is past the soft limit of 15.
    pic.Set(1, 1, {0, 0, 190});     // 10 away
    pic.Set(2, 1, {0, 0, 188});     // 12 away
    pic.Set(1, 3, {0, 0, 184});     // 16 away
    return pic;
}

TEST(ContinuousAreaMask, HandMadeImage)
{
    const Picture pic = HandMade();
    struct Case {
        const char* Name;
        int32_t Tolerance;
        bool Soft;
        const char* Expected;
    };
    const Case cases[] = {
        {"tolerance 0 only exact", 0, false,
         "####....\n"
         "#..#....\n"
         "####....\n"
         "#.##....\n"
         "####....\n"},
        {"tolerance 10 takes 10", 10, false,
         "####....\n"
         "##.#....\n"
         "####....\n"
         "#.##....\n"
         "####....\n"},
        {"soft 10: 12 partly, 16 not", 10, true,
         "####....\n"
         "##+#....\n"
         "####....\n"
         "#.##....\n"
         "####....\n"},
        {"tolerance 255 everything", 255, false,
         "########\n"
         "########\n"
         "########\n"
         "########\n"
         "########\n"},
    };
    for (const Case& c : cases) {
        const Query q{{0, 0, 8, 5}, c.Soft, c.Tolerance, false, 0, 0};
        const auto mask = Continuous(pic, q);
        EXPECT_EQ(Sketch(mask, pic.W), c.Expected) << c.Name;
        EXPECT_EQ(mask, ReferenceContinuous(pic, q)) << c.Name;
    }
    // The pinned soft value of the 12-away pixel.
    EXPECT_EQ(Continuous(pic, {{0, 0, 8, 5}, true, 10, false, 0, 0})[1 * 8 + 2], 154);
}

TEST(ContinuousAreaMask, SoftEdgeGrowsThroughPartialPixels)
{
    // A column of pixels 12 away cuts the image: with a soft edge the area
    // grows through it, with a hard edge it stops there.
    Picture pic(6, 3, pfGray);
    pic.Fill({100});
    for (int32_t y = 0; y < 3; ++y)
        pic.Set(2, y, {112});
    EXPECT_EQ(Sketch(Continuous(pic, {{0, 0, 6, 3}, true, 10, false, 0, 0}), 6),
              "##+###\n##+###\n##+###\n");
    // With the hard edge 12 is more than 10, and the column fills every row, so there is no way
    // around it.
    EXPECT_EQ(Sketch(Continuous(pic, {{0, 0, 6, 3}, false, 10, false, 0, 0}), 6),
              "##....\n##....\n##....\n");
}

TEST(GlobalAreaMask, CoversIslandsTheFloodFillMisses)
{
    const Picture pic = HandMade();
    const Query q{{0, 0, 8, 5}, false, 0, false, 0, 0};
    Picture walled = pic;
    for (int32_t y = 0; y < 5; ++y) {
        walled.Set(5, y, {200, 0, 0});
        // Columns 4, 5 and 7 are wall now, which leaves column 6 as the only red to the right. The
        // global mask finds it by colour; the flood fill has no path to it.
        walled.Set(7, y, {200, 0, 0});  // a strip of red beyond the walls
    }
    EXPECT_EQ(Sketch(Global(walled, q), 8),
              "####..#.\n"
              "#..#..#.\n"
              "####..#.\n"
              "#.##..#.\n"
              "####..#.\n");
    EXPECT_EQ(Sketch(Continuous(walled, q), 8),
              "####....\n"
              "#..#....\n"
              "####....\n"
              "#.##....\n"
              "####....\n");
}

TEST(ContinuousAreaMask, TransparentSeedAndTransparentPixels)
{
    // Left half transparent (alpha 0, 5 and 30 with varied colours), right half
    // opaque green, one transparent pixel inside it with green colour bytes.
    Picture pic(6, 2, pfRGBA);
    pic.Fill({0, 255, 0, 255});
    pic.Set(0, 0, {0, 0, 0, 0});
    pic.Set(1, 0, {90, 10, 200, 5});
    pic.Set(2, 0, {7, 7, 7, 30});
    pic.Set(0, 1, {1, 2, 3, 0});
    pic.Set(1, 1, {200, 200, 200, 0});
    pic.Set(2, 1, {0, 0, 0, 0});
    // In the alpha mode this pixel would match the seed, but its neighbours are opaque, so the
    // fill from the left does not reach it. For an opaque seed its equal colour does not help, as
    // its alpha is 0.
    pic.Set(4, 1, {0, 255, 0, 0});
    struct Case {
        const char* Name;
        bool Allow;
        int32_t X, Y;
        const char* Expected;
    };
    const Case cases[] = {
        {"transparent seed, allowed: alpha within 10", true, 0, 0, "##....\n###...\n"},
        {"transparent seed, not allowed: nothing", false, 0, 0, "......\n......\n"},
        {"opaque seed skips transparent green", true, 5, 0, "...###\n...#.#\n"},
    };
    for (const Case& c : cases) {
        const Query q{{0, 0, 6, 2}, false, 10, c.Allow, c.X, c.Y};
        const auto mask = Continuous(pic, q);
        EXPECT_EQ(Sketch(mask, 6), c.Expected) << c.Name;
        EXPECT_EQ(mask, ReferenceContinuous(pic, q)) << c.Name;
    }
}

TEST(ContinuousAreaMask, RectangleAndSeedBounds)
{
    Picture pic(7, 4, pfGray);
    // All pixels are equal, so nothing but the rectangle and the picture's edges can limit the
    // area. {2, 1, 5, 3} covers columns 2 to 4 and rows 1 and 2.
    pic.Fill({50});
    struct Case {
        const char* Name;
        TFGERect Rect;
        int32_t X, Y;
        const char* Expected;
    };
    const Case cases[] = {
        {"growth stays inside", {2, 1, 5, 3}, 3, 2, ".......\n..###..\n..###..\n.......\n"},
        {"rectangle clipped to the source", {-5, -5, 50, 50}, 0, 0,
         "#######\n#######\n#######\n#######\n"},
        {"seed above the rectangle", {2, 1, 5, 3}, 3, 0, ".......\n.......\n.......\n.......\n"},
        {"seed left of the rectangle", {2, 1, 5, 3}, 0, 2, ".......\n.......\n.......\n.......\n"},
        {"seed outside the source", {0, 0, 7, 4}, 7, 1, ".......\n.......\n.......\n.......\n"},
        {"seed at negative position", {0, 0, 7, 4}, -1, -1, ".......\n.......\n.......\n.......\n"},
    };
    for (const Case& c : cases) {
        const Query q{c.Rect, false, 0, false, c.X, c.Y};
        EXPECT_EQ(Sketch(Continuous(pic, q), 7), c.Expected) << c.Name;
    }
    // The global mask also keeps to its rectangle.
    EXPECT_EQ(Sketch(Global(pic, {{2, 1, 5, 3}, false, 0, false, 0, 0}), 7),
              ".......\n..###..\n..###..\n.......\n");
}

// Random pictures of patches in a few colours with noise, across tile edges.
Picture RandomPicture(uint8_t format, int32_t w, int32_t h, std::mt19937& random)
{
    Picture pic(w, h, format);
    const int bpp = Picture::Bpp(format);
    std::vector<std::vector<uint8_t>> palette(4, std::vector<uint8_t>(size_t(bpp)));
    for (auto& colour : palette)
        for (auto& b : colour)
            b = uint8_t(random() % 256);
    if (format == pfRGBA)
        palette[0][3] = 0;  // a transparent patch colour
    // Cells of 3 to 22 pixels give both narrow and wide patches.
    const int32_t cell = 3 + int32_t(random() % 20);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The first two terms give neighbouring cells different colours, since 7 and 13 are
            // not multiples of 4. The x * y term bends the pattern: with cells of 10 it adds 1 for
            // each 500 in x * y.
            const uint32_t patch = uint32_t((x / cell) * 7 + (y / cell) * 13 + (x * y) / (cell * cell * 5)) % 4;
            uint8_t* p = pic.at(x, y);
            for (int k = 0; k < bpp; ++k) {
                // The noise is -4 to 4, and for about one byte in five it is six times as large,
                // up to 24. Spread like this, the distances fall on both sides of the smaller
                // tolerances used below.
                const int noise = int(random() % 9) - 4;
                p[k] = uint8_t(std::clamp(int(palette[patch][k]) + (random() % 5 == 0 ? noise * 6 : noise), 0, 255));
            }
            // Noise lifts many alphas of this patch above 0, so a third of its pixels are set back
            // to exactly 0, the only value that makes a seed or pixel count as transparent.
            if (format == pfRGBA && patch == 0 && random() % 3 == 0)
                p[3] = 0;
        }
    return pic;
}

TEST(AreaMasks, MatchBruteForceOnRandomPictures)
{
    // The fixed seed repeats the same pictures on each run. All draws share this generator, so
    // adding or moving one changes everything after it.
    std::mt19937 random(20240611);
    const uint8_t formats[] = {pfGray, pfRGB, pfRGBA, pfRelief};
    for (int round = 0; round < 48; ++round) {
        const uint8_t format = formats[round % 4];
        const int32_t w = 40 + int32_t(random() % 140), h = 30 + int32_t(random() % 110);
        const Picture pic = RandomPicture(format, w, h, random);
        for (int k = 0; k < 6; ++k) {
            Query q;
            // Left and top can be as low as -3, and right and bottom can pass the picture's edge,
            // so the odd queries also test clipping.
            const int32_t l = int32_t(random() % (w / 2)) - 3, t = int32_t(random() % (h / 2)) - 3;
            q.Rect = k % 2 == 0 ? TFGERect{0, 0, w, h}
                                : TFGERect{l, t, l + 10 + int32_t(random() % w), t + 10 + int32_t(random() % h)};
            q.Soft = random() % 2 == 0;
            const int32_t tolerances[] = {0, 3, 12, 40, 255};
            q.Tolerance = tolerances[random() % 5];
            q.AllowTransparent = random() % 2 == 0;
            // The seed is always inside the picture, as ReferenceGlobal requires, but it may miss
            // the rectangle; the flood fill then has to return an empty mask.
            q.X = int32_t(random() % w);
            q.Y = int32_t(random() % h);
            const std::string label = "round " + std::to_string(round) + " query " + std::to_string(k);
            ASSERT_EQ(Continuous(pic, q), ReferenceContinuous(pic, q)) << label;
            ASSERT_EQ(Global(pic, q), ReferenceGlobal(pic, q)) << label;
        }
    }
}

TEST(TCVQueue, FirstInFirstOutAcrossGrowth)
{
    TCVQueue queue;
    EXPECT_TRUE(queue.IsEmpty());
    // Pop on an empty queue returns 0. The pushed numbers start at 1, so that result cannot be
    // mistaken for an element.
    EXPECT_EQ(queue.Pop(), 0);
    int32_t next = 0, expected = 0;
    // Interleaved pushes and pops wrap the ring before it grows.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 7; ++i)
            queue.Push(++next);
        // Each round leaves two more elements in the queue, 100 after the last one.
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(queue.Pop(), ++expected);
    }
    while (!queue.IsEmpty())
        ASSERT_EQ(queue.Pop(), ++expected);
    EXPECT_EQ(expected, next);
    // The peak is kept although the queue is empty again. It is reached after the pushes of the
    // last round: 49 * 2 left over plus 7 makes 105.
    EXPECT_EQ(queue.PeakCount(), 105);
}

}  // namespace
