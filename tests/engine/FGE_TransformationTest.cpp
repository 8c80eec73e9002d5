/*
 * Checks the affine transformation and the routines that draw bitmaps through it. The first tests
 * drive the matrix operations, the forward mapping, and the reverse mapping, which needs
 * PrepareTransform after the last matrix change. The later tests draw bitmaps whose pixels encode
 * their own coordinates, so the value found at a destination pixel tells which source pixel was
 * read. Expected pictures come from a hand-written inverse or from ReverseTransformInt, and the
 * pixel, span and row routines are held to the same results.
 */
#include "engine/FGE_Transformation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Maps forward with the current matrix in single precision, so it works straight after an
// operation, without PrepareTransform.
TFGEFloatPair Apply(const TFGEAffineTransformation& t, float x, float y)
{
    return AffineTransformPoint(t, {x, y});
}

}  // namespace

TEST(FGETransformation, OperationsApplyInCallOrder)
{
    // Scale then translate differs from translate then scale.
    TFGEAffineTransformation a;
    // (1, 1) scales to (2, 3) and moves to (12, 23). In the opposite order it moves to (11, 21)
    // first and the scale then multiplies the shift as well, giving (22, 63).
    a.Scale(2, 3);
    a.Translate(10, 20);
    auto p = Apply(a, 1, 1);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);

    TFGEAffineTransformation b;
    b.Translate(10, 20);
    b.Scale(2, 3);
    p = Apply(b, 1, 1);
    EXPECT_FLOAT_EQ(p.x, 22);
    EXPECT_FLOAT_EQ(p.y, 63);

    TFGEAffineTransformation s;
    // The first factor adds a share of y to x and the second a share of x to y, both taken from
    // the unskewed point: (4, 6) gives x = 4 + 3 = 7 and y = 8 + 6 = 14. Feeding the new x into y
    // would give 20.
    s.Skew(0.5f, 2);
    p = Apply(s, 4, 6);
    EXPECT_FLOAT_EQ(p.x, 4 + 0.5f * 6);
    EXPECT_FLOAT_EQ(p.y, 2 * 4 + 6);
}

TEST(FGETransformation, ZeroScaleBecomesOneThousandth)
{
    TFGEAffineTransformation t;
    // The replacement keeps the x axis from collapsing: x = 1000 still lands at 1 instead of 0.
    // The non-zero factor is stored as given.
    t.Scale(0, 2);
    EXPECT_FLOAT_EQ(t.Matrix()[0][0], 0.001f);
    EXPECT_FLOAT_EQ(t.Matrix()[1][1], 2.0f);
    const auto p = Apply(t, 1000, 1);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
}

TEST(FGETransformation, RotationSignAndCentre)
{
    TFGEAffineTransformation t;
    // At 90 degrees (x, y) goes to (y, -x), so with y growing downwards a positive angle turns
    // counter-clockwise. The tolerance covers the cosine of 90 degrees not coming out as exactly
    // zero.
    t.Rotate(0, 0, 90);
    auto p = Apply(t, 1, 0);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, -1, 1e-6);

    // About a centre: the centre stays put, (11, 5) turns to (10, 4).
    TFGEAffineTransformation c;
    // The offset of (11, 5) from the centre is (1, 0), which turns to (0, -1) before the centre is
    // added back.
    c.Rotate(10, 5, 90);
    p = Apply(c, 10, 5);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 5, 1e-5);
    p = Apply(c, 11, 5);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 4, 1e-5);
}

TEST(FGETransformation, MatrixInverseRoundTrip)
{
    TFGEAffineTransformation t;
    t.Translate(-3, 7);
    t.Scale(1.5f, 0.75f);
    t.Skew(0.2f, -0.1f);
    t.Rotate(4, 9, 33);
    t.Translate(100, -40);
    // InvertMatrix works in place, so a copy is inverted and the original is still there to
    // multiply by. The determinant is 1.5 * 0.75 * 1.02 = 1.1475, the last factor coming from the
    // skew, so the matrix is far from singular.
    TFGEMatrix inv = t.Matrix();
    InvertMatrix(inv);
    TFGEMatrix product;
    MultiplyMatrix(inv, t.Matrix(), product);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1.0f : 0.0f, 1e-4) << i << "," << j;

    // The determinant is 1 * 4 - 2 * 2 = 0. The result is the whole identity matrix, so the
    // translation (5, 6) in the last row is dropped as well.
    TFGEMatrix singular = {{{1, 2, 0}, {2, 4, 0}, {5, 6, 1}}};
    InvertMatrix(singular);
    EXPECT_EQ(singular, IdentityMatrix);
}

TEST(FGETransformation, ReverseTransformIntRounding)
{
    TFGEAffineTransformation t;
    t.PrepareTransform();
    EXPECT_TRUE(t.TransformValid());
    int32_t x, y;
    // The values cover both signs on both axes, and magnitudes that do not fit 16 bits.
    for (int v : {-70000, -1, 0, 5, 123456}) {
        t.ReverseTransformInt(v, -v, x, y);
        EXPECT_EQ(x, v);
        EXPECT_EQ(y, -v);
    }
    // An exact half rounds down: destination 5 after a half-pixel shift is source 4.
    t.Translate(0.5f, 0);
    // A matrix operation clears the valid flag, and PrepareTransform has to run again before the
    // reverse mapping takes the half-pixel shift into account.
    EXPECT_FALSE(t.TransformValid());
    t.PrepareTransform();
    t.ReverseTransformInt(5, 3, x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
    // The fixed form keeps 8 fraction bits: 5 - 0.5 = 4.5 becomes 4.5 * 256 = 1152, so the half
    // that the integer call rounds away is still there.
    t.ReverseTransformFixed(5, 3, x, y);
    EXPECT_EQ(x, 4 * 256 + 128);
    EXPECT_EQ(y, 3 * 256);
}

TEST(FGETransformation, ReverseTransformInverseMapsForwardPointsBack)
{
    TFGEAffineTransformation t;
    t.Scale(2, 2);
    t.Rotate(0, 0, 30);
    t.Translate(500, 300);
    t.PrepareTransform();
    for (int sy = 0; sy < 200; sy += 37)
        for (int sx = 0; sx < 200; sx += 41) {
            const auto p = Apply(t, float(sx), float(sy));
            int32_t rx, ry;
            // Rounding the destination moves it by up to half a pixel on each axis, about 0.71
            // pixel diagonally. The scale of 2 halves that to roughly 0.35 source pixel, so after
            // rounding the source may be off by one but no more.
            t.ReverseTransformInt(int32_t(std::lrint(p.x)), int32_t(std::lrint(p.y)), rx, ry);
            EXPECT_LE(std::abs(rx - sx), 1) << sx << "," << sy;
            EXPECT_LE(std::abs(ry - sy), 1) << sx << "," << sy;
        }
}

TEST(FGETransformation, NearSingularMatrixPreparesToIdentity)
{
    struct Case {
        float sx, sy;
        const char* what;
    };
    const Case cases[] = {
        {0.001f, 0.001f, "determinant 1e-6"},
        // The single-precision 0.00001 lies just below 1e-5 and still counts as singular.
        {0.00001f, 1.0f, "determinant float(1e-5)"},
    };
    for (const Case& c : cases) {
        TFGEAffineTransformation t;
        // The determinant is the product of the two factors, and both cases fall below the limit
        // at which an inverse is still computed.
        t.Scale(c.sx, c.sy);
        t.Translate(40, 40);
        t.PrepareTransform();
        int32_t x, y;
        // With the identity as the inverse, the point comes back unchanged and even the shift of
        // 40 is ignored. A true inverse of the first case would give x = (17 - 40) / 0.001 =
        // -23000.
        t.ReverseTransformInt(17, -3, x, y);
        EXPECT_EQ(x, 17) << c.what;
        EXPECT_EQ(y, -3) << c.what;
    }
}

TEST(FGETransformation, LargeInverseDoesNotWrap)
{
    // The inverse translation -4000 / 0.004 = -1e6 is beyond 2^19, so its
    // 12-bit fixed-point form does not fit 32 bits.
    TFGEAffineTransformation t;
    // The determinant 0.004 * 0.004 = 1.6e-5 is just above 1e-5, so a real inverse is used here
    // and not the identity fallback.
    t.Scale(0.004f, 0.004f);
    t.Translate(4000, 4000);
    t.PrepareTransform();
    int32_t x, y;
    t.ReverseTransformInt(4000, 4000, x, y);
    EXPECT_NEAR(x, 0, 1);
    EXPECT_NEAR(y, 0, 1);
    // One destination pixel further is 1 / 0.004 = 250 source pixels further.
    t.ReverseTransformInt(4001, 4000, x, y);
    EXPECT_NEAR(x, 250, 1);
}

TEST(FGETransformation, TransformedBoundsAndCache)
{
    TFGEAffineTransformation t;
    // The source rectangle names its last pixel, 99 and 49. Its corners are widened by half a
    // pixel: -0.5 truncates to 0, 99.5 ceils to 100 and 49.5 ceils to 50.
    t.SetSourceRect(0, 0, 99, 49);
    EXPECT_EQ(t.GetTransformedBounds(), (TFGERect{0, 0, 100, 50}));
    EXPECT_TRUE(t.BoundsValid());

    t.Translate(-10.25f, 3.75f);
    EXPECT_FALSE(t.BoundsValid());
    // min x -10.25 - 0.5 truncates to -10; max x 88.75 + 0.5 ceils to 90.
    EXPECT_EQ(t.GetTransformedBounds(), (TFGERect{-10, 3, 90, 54}));

    // PrepareTransform drops the cached bounds even though the matrix has not changed. They are
    // fetched again so that SetSourceRect starts from a valid cache; a stale one would still
    // answer 90 and 54. The new right edge is 9 - 10.25 + 0.5 = -0.75, which ceils to 0, and the
    // bottom is 13.25, which ceils to 14.
    t.PrepareTransform();
    EXPECT_FALSE(t.BoundsValid());
    t.GetTransformedBounds();
    t.SetSourceRect(0, 0, 9, 9);
    EXPECT_EQ(t.SrcRectInt(), (TFGERect{0, 0, 9, 9}));
    EXPECT_EQ(t.GetTransformedBounds(), (TFGERect{-10, 3, 0, 14}));
}

TEST(FGETransformation, SourceRectRoundsHalvesToEven)
{
    TFGEAffineTransformation t;
    // Adding a half and flooring would turn 0.5 into 1 and 2.5 into 3. Rounding to even gives 0
    // and 2, while 1.5 still goes up to 2.
    t.SetSourceRect(0.5f, 1.5f, 2.5f, -0.5f);
    EXPECT_EQ(t.SrcRectInt(), (TFGERect{0, 2, 2, 0}));
}

// --- drawing through a transformation -----------------------------------------

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Pixel (x, y) = (x & 255, y & 255, x >> 8, 255) in bytes B, G, R, A.
std::unique_ptr<TFGEBitmap> Coordinates(int w, int h)
{
    auto b = std::make_unique<TFGEBitmap>();
    b->SetSize(w, h, pfRGBA);
    // Rows are written one at a time. The right and bottom passed to TileManagerWriteRect are
    // inclusive, hence w - 1 and y, and the last argument is the row length in bytes. Only 8 bits
    // of y are stored, so row 256 looks like row 0, while x stays distinct up to 65535.
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = PackARGB(uint8_t(x >> 8), uint8_t(y), uint8_t(x), 255);
        TileManagerWriteRect(b->TileManager(), 0, y, w - 1, y, row.data(), w * 4);
    }
    return b;
}

uint32_t At(const TFGEBuffer& b, int x, int y)
{
    // Copying the bytes avoids reading the buffer through a pointer of another type or alignment.
    uint32_t v;
    std::memcpy(&v, b.PixelAddress(x, y), 4);
    return v;
}

// Replaces the destination pixel without blending, so the map shows the source value unchanged and
// can be compared exactly.
void CopyToMap(void*, int32_t, int32_t, uint8_t, uint32_t* dest, const uint8_t* source) { std::memcpy(dest, source, 4); }

}  // namespace

TEST(TransformedDrawing, RotatedQuarterTurnIntoBuffer)
{
    auto src = Coordinates(8, 4);
    TFGEAffineTransformation t;
    t.SetSourceRect(0, 0, 7, 3);
    t.Rotate(0, 0, 90);      // (x, y) -> (y, -x)
    t.Translate(10, 20);     // source (x, y) lands at (10 + y, 20 - x)
    t.PrepareTransform();
    const TFGERect bounds = t.GetTransformedBounds();
    TFGEBuffer buffer;
    buffer.SetSize(32, 32, 4);
    buffer.Clear();
    // The buffer's pixel (0, 0) is document pixel (0, 0).
    TFGETransformToBufferRecord record{&t, bounds, bounds, {0, 0, 32, 32}, {0, 0, 7, 3}, 0, 0,
                                       PixelBlendTable[3][3][bmBlend], nullptr};
    TransformBitmapToBuffer(&buffer, src.get(), record);
    TFGEBuffer spans;
    spans.SetSize(32, 32, 4);
    spans.Clear();
    record.SpanRoutine = SpanBlendTable[3][3][bmBlend];
    TransformBitmapToBuffer(&spans, src.get(), record);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // This undoes the mapping above: destination (12, 18) comes from source (2, 2). The 8
            // x 4 source therefore covers x 10 to 13 and y 13 to 20, and the rest of the buffer
            // must stay zero.
            const int sx = 20 - y, sy = x - 10;
            const bool inside = sx >= 0 && sx < 8 && sy >= 0 && sy < 4;
            const uint32_t expected = inside ? PackARGB(0, uint8_t(sy), uint8_t(sx), 255) : 0u;
            ASSERT_EQ(At(buffer, x, y), expected) << x << "," << y;
            ASSERT_EQ(At(spans, x, y), expected) << x << "," << y;
        }

    // A destination one pixel wide, or one pixel high, draws its pixels too.
    const TFGERect thin[] = {{12, 18, 13, 19}, {12, 15, 13, 19}, {10, 18, 14, 19}};
    for (const TFGERect& d : thin)
        for (bool useSpans : {false, true}) {
            TFGEBuffer one;
            one.SetSize(32, 32, 4);
            one.Clear();
            TFGETransformToBufferRecord r = record;
            r.DestRect = d;
            r.DestOriginX = d.Left;  // buffer pixels are document pixels
            r.DestOriginY = d.Top;
            r.SpanRoutine = useSpans ? SpanBlendTable[3][3][bmBlend] : nullptr;
            TransformBitmapToBuffer(&one, src.get(), r);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const bool drawn = x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom;
                    const uint32_t expected = drawn ? PackARGB(0, uint8_t(x - 10), uint8_t(20 - y), 255) : 0u;
                    ASSERT_EQ(At(one, x, y), expected) << x << "," << y << " spans " << useSpans;
                }
        }
}

TEST(TransformedDrawing, MapBackgroundOnlyWhereSomethingMaps)
{
    auto src = Coordinates(4, 4);
    TFGEAffineTransformation t;
    t.SetSourceRect(0, 0, 3, 3);
    t.Translate(2, 2);
    // The source lands on 2 to 5 in both axes. Widening by half a pixel gives 1.5, truncated to 1,
    // and 5.5, ceiled to 6, which leaves a ring one pixel wide that takes the background.
    t.PrepareTransform();  // bounds (1, 1, 6, 6), taken inclusive
    TFGEBackBuffer back(true);
    back.SetSize(10, 10, pfRGBA);
    back.Clear(0x11111111);
    TransformBitmapToMap(&back, src.get(), {&t, {0, 0, 10, 10}, &CopyToMap, nullptr, 0xFF0000FF});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            uint32_t expected = 0x11111111;
            if (x >= 2 && x < 6 && y >= 2 && y < 6)
                expected = PackARGB(0, uint8_t(y - 2), uint8_t(x - 2), 255);
            else if (x >= 1 && x <= 6 && y >= 1 && y <= 6)
                expected = 0xFF0000FF;  // inside the bounds, outside the source
            ASSERT_EQ(*back.PixelAddress(x, y), expected) << x << "," << y;
        }

    // A destination that maps wholly outside the source writes nothing at all.
    back.Clear(0x22222222);
    // Columns 0 and 1 map to source columns -2 and -1. Column 1 lies inside the bounds, yet no
    // background is drawn there because no pixel of this destination reaches the source; the false
    // result reports that.
    EXPECT_FALSE(TransformBitmapToMap(&back, src.get(), {&t, {0, 0, 2, 10}, &CopyToMap, nullptr, 0xFF0000FF}));
    EXPECT_EQ(*back.PixelAddress(1, 1), 0x22222222u);

    // A one-pixel-wide destination rectangle draws its pixel.
    TransformBitmapToMap(&back, src.get(), {&t, {3, 4, 4, 5}, &CopyToMap, nullptr, 0xFF0000FF});
    EXPECT_EQ(*back.PixelAddress(3, 4), PackARGB(0, 2, 1, 255));
    EXPECT_EQ(*back.PixelAddress(4, 4), 0x22222222u);
}

TEST(TransformedDrawing, WideLayerAndStrongReductionMapCorrectly)
{
    // 40000 columns: source coordinates beyond 16 bits.
    auto wide = Coordinates(40000, 2);
    TFGEAffineTransformation t;
    t.SetSourceRect(0, 0, 39999, 1);
    // Destination x reads source 39990 + x. For x = 0 the high byte is 39990 >> 8 = 156 and the
    // low byte is 54. Column 10 would need source column 40000, one past the end, and stays zero.
    t.Translate(-39990, 0);
    t.PrepareTransform();
    TFGEBuffer buffer;
    buffer.SetSize(16, 2, 4);
    buffer.Clear();
    // Large enough never to cut anything off, so only the buffer and the source limit the drawing.
    const TFGERect all{-100000, -100000, 100000, 100000};
    TransformBitmapToBuffer(&buffer, wide.get(),
                            {&t, all, all, {0, 0, 16, 2}, {0, 0, 39999, 1}, 0, 0, nullptr, SpanBlendTable[3][3][bmRaw]});
    for (int x = 0; x < 10; ++x)
        ASSERT_EQ(At(buffer, x, 1), PackARGB(uint8_t((39990 + x) >> 8), 1, uint8_t(39990 + x), 255)) << x;
    EXPECT_EQ(At(buffer, 10, 1), 0u);

    // One percent: each destination pixel reads a pixel 100 apart, straight
    // from the tiles instead of through a 2000 x 2000 block.
    auto big = Coordinates(2000, 2000);
    TFGEAffineTransformation r;
    r.SetSourceRect(0, 0, 1999, 1999);
    // The determinant is 0.01 * 0.01 = 1e-4, still above the singular limit, so the reduction has
    // a real inverse.
    r.Scale(0.01f, 0.01f);
    r.PrepareTransform();
    TFGEBuffer small;
    small.SetSize(20, 20, 4);
    small.Clear();
    TransformBitmapToBuffer(&small, big.get(),
                            {&r, all, all, {0, 0, 20, 20}, {0, 0, 1999, 1999}, 0, 0, PixelBlendTable[3][3][bmRaw], nullptr});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            int32_t sx, sy;
            // The expected position comes from the reverse mapping itself and not from x * 100, so
            // the inverse's own rounding cannot cause a mismatch.
            r.ReverseTransformInt(x, y, sx, sy);
            ASSERT_EQ(At(small, x, y), PackARGB(uint8_t(sx >> 8), uint8_t(sy), uint8_t(sx), 255)) << x << "," << y;
        }
}

namespace {

// Row counterpart of CopyToMap: count is in pixels of four bytes, and the run is copied without
// blending.
void CopyRowToMap(void*, int32_t, int32_t, int32_t count, uint8_t, uint32_t* dest, const uint8_t* source)
{
    std::memcpy(dest, source, size_t(count) * 4);
}

}  // namespace

TEST(TransformedDrawing, RowsMatchThePixelByPixelMapping)
{
    // Turns, mirrors, skews, reductions and enlargements, each drawn through
    // the row routines and the pixel routines and checked against
    // ReverseTransformInt pixel by pixel. The large turned cases read their
    // source straight from the tiles, the others through a block.
    struct Case {
        // The lambdas below capture nothing, so they convert to the plain function pointer setup.
        // The right and bottom of sourceClip are inclusive.
        const char* name;
        void (*setup)(TFGEAffineTransformation&);
        int destW, destH;
        TFGERect sourceClip;
    };
    const Case cases[] = {
        {"turn 30", [](TFGEAffineTransformation& t) { t.Rotate(150, 100, 30); }, 320, 240, {0, 0, 299, 199}},
        {"turn -117 shifted", [](TFGEAffineTransformation& t) { t.Rotate(0, 0, -117); t.Translate(210.3f, 260.7f); },
         320, 300, {0, 0, 299, 199}},
        {"mirror and skew", [](TFGEAffineTransformation& t) { t.Scale(-1.3f, 0.8f); t.Skew(0.4f, -0.2f); t.Translate(390, 50); },
         400, 240, {10, 5, 250, 190}},
        {"reduce 0.37", [](TFGEAffineTransformation& t) { t.Scale(0.37f, 0.41f); t.Translate(3.5f, 7.25f); }, 130, 100,
         {0, 0, 299, 199}},
        {"enlarge 3.3", [](TFGEAffineTransformation& t) { t.Translate(-40, -30); t.Scale(3.3f, 2.9f); }, 300, 220,
         {0, 0, 299, 199}},
        {"turn 45 wide", [](TFGEAffineTransformation& t) { t.Rotate(450, 450, 45); t.Translate(50, -100); }, 1000, 700,
         {0, 0, 899, 899}},
        // Source positions that fall exactly on pixel edges at every step.
        {"edge shift", [](TFGEAffineTransformation& t) { t.Translate(-0.500244140625f, -0.500244140625f); }, 320, 240,
         {3, 2, 296, 190}},
        {"turn 90 exactly", [](TFGEAffineTransformation& t) { t.Rotate(0, 0, 90); t.Translate(0, 299); }, 250, 320,
         {0, 0, 299, 199}},
    };
    auto small = Coordinates(300, 200);
    auto large = Coordinates(900, 900);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the "turn 45 wide" case is 1000 pixels wide and gets the 900 x 900 source.
        TFGEBitmap* src = c.destW >= 1000 ? large.get() : small.get();
        TFGEAffineTransformation t;
        t.SetSourceRect(0, 0, float(src->Width() - 1), float(src->Height() - 1));
        c.setup(t);
        // The order matters: setup changes the matrix, PrepareTransform builds the inverse from it
        // and drops the cached bounds, and only then are the bounds read.
        t.PrepareTransform();
        const TFGERect bounds = t.GetTransformedBounds();
        const TFGERect S{std::max(c.sourceClip.Left, 0), std::max(c.sourceClip.Top, 0),
                         std::min(c.sourceClip.Right, src->Width() - 1), std::min(c.sourceClip.Bottom, src->Height() - 1)};
        // When the position is outside the clip, pixel is left untouched, so the caller's preset
        // fill value remains the expected one.
        auto sourceOf = [&](int x, int y, uint32_t& pixel) {
            int32_t sx, sy;
            t.ReverseTransformInt(x, y, sx, sy);
            if (sx < S.Left || sx > S.Right || sy < S.Top || sy > S.Bottom)
                return false;
            pixel = PackARGB(uint8_t(sx >> 8), uint8_t(sy), uint8_t(sx), 255);
            return true;
        };
        // The bounds are taken inclusive on the right and bottom, unlike the destination
        // rectangles.
        auto inBounds = [&](int x, int y) {
            return x >= bounds.Left && x <= bounds.Right && y >= bounds.Top && y <= bounds.Bottom;
        };

        // Into a buffer: the pixel routine, then the span routine.
        for (const bool spans : {false, true}) {
            TFGEBuffer buffer;
            buffer.SetSize(c.destW, c.destH, 4);
            // A non-zero fill makes it visible when a routine writes a pixel it should have
            // skipped.
            std::memset(buffer.Data(), 0x5A, size_t(buffer.DataSize()));
            const TFGERect all{-100000, -100000, 100000, 100000};
            // Exactly one of the two routines is set, so each pass proves its own path. The limits
            // passed here cut nothing off, yet nothing may appear outside the transformation's own
            // bounds.
            TFGETransformToBufferRecord record{&t, all, all, {0, 0, c.destW, c.destH}, c.sourceClip, 0, 0,
                                               spans ? nullptr : PixelBlendTable[3][3][bmRaw],
                                               spans ? SpanBlendTable[3][3][bmRaw] : nullptr};
            TransformBitmapToBuffer(&buffer, src, record);
            for (int y = 0; y < c.destH; ++y)
                for (int x = 0; x < c.destW; ++x) {
                    uint32_t expect = 0x5A5A5A5Au;
                    if (inBounds(x, y))
                        sourceOf(x, y, expect);
                    ASSERT_EQ(At(buffer, x, y), expect) << "spans " << spans << " at " << x << "," << y;
                }
        }

        // Onto a map (whose source window is the whole bitmap): the pixel
        // routine, then the row routine; inside the bounds, pixels mapping
        // outside the source take the background.
        for (const bool rows : {false, true}) {
            TFGEBackBuffer back(true);
            back.SetSize(c.destW, c.destH, pfRGBA);
            back.Clear(0x11111111);
            TFGETransformToMapRecord record{&t, {0, 0, c.destW, c.destH}, &CopyToMap, nullptr, 0xFF0000FFu,
                                            rows ? &CopyRowToMap : nullptr};
            ASSERT_TRUE(TransformBitmapToMap(&back, src, record));
            // The window it reports is exactly what it wrote.
            const TFGERect W = TransformToMapWindow(&back, record);
            for (int y = 0; y < c.destH; ++y)
                for (int x = 0; x < c.destW; ++x) {
                    // The window excludes its right and bottom while the bounds include theirs, so
                    // the window ends one past the bounds unless the destination ends sooner.
                    ASSERT_EQ(x >= W.Left && x < W.Right && y >= W.Top && y < W.Bottom, inBounds(x, y));
                    uint32_t expect = 0x11111111u;
                    if (inBounds(x, y)) {
                        int32_t sx, sy;
                        t.ReverseTransformInt(x, y, sx, sy);
                        // The map record carries no source clip, so the whole bitmap counts here,
                        // even in cases whose sourceClip is smaller.
                        const bool inside = sx >= 0 && sx < src->Width() && sy >= 0 && sy < src->Height();
                        expect = inside ? PackARGB(uint8_t(sx >> 8), uint8_t(sy), uint8_t(sx), 255) : 0xFF0000FFu;
                    }
                    ASSERT_EQ(*back.PixelAddress(x, y), expect) << "rows " << rows << " at " << x << "," << y;
                }
        }
    }
}
