/*
 * Checks how gradients are turned into colours, from the geometry to finished images.
 * GradientGeometry fills a geometry from a record, GradientPositionAt maps a pixel to a position
 * t, and GradientColorAt maps t to a colour, walking the record's linked segments when the kind is
 * gkSegments. The later tests go through whole rows, buffers and images, which use the same
 * record. The foreground and background colours come from a global hook, so tests that depend on
 * them hold a ColourScope.
 */
#include "operations/GradientRenderLib.h"

#include "engine/FGE_Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

const TCVGradientColor Red{1, 0, 0, 1};
const TCVGradientColor Blue{0, 0, 1, 1};
const TCVGradientColor White{1, 1, 1, 1};

// Sets the global colour hook for the lifetime of the object. The destructor resets the hook to
// nullptr instead of restoring an earlier one, so two scopes must not be nested.
struct ColourScope {
    ColourScope(uint32_t fg, uint32_t bg)
    {
        // Captured by value, because the hook is called long after the constructor's parameters
        // are gone.
        GradientColorSourceHook = [fg, bg](uint32_t& f, uint32_t& b) {
            f = fg;
            b = bg;
        };
    }
    ~ColourScope() { GradientColorSourceHook = nullptr; }
};

// Fills g with three segments that cover 0 to 1 without a gap, each starting in the colour the one
// before ends in. The first two have their middle in the centre; the third has it a third of the
// way along, (0.8 - 0.7) / 0.3, so that the curved blend differs from a straight one.
void ThreeSegments(TCVGradientRecord& g)
{
    GradientInitSegments(g, gkSegments);
    GradientAddSegment(g, Red, 0.0f, 0.15f, 0.3f, Blue, gbLinear);
    GradientAddSegment(g, Blue, 0.3f, 0.5f, 0.7f, White, gbSine);
    GradientAddSegment(g, White, 0.7f, 0.8f, 1.0f, Red, gbCurved);
}

TEST(GradientGeometry, SetUpPinsStartEndAndLength)
{
    TCVGradientRecord g;
    TCVGradientGeometry geo;
    // Narrow: the start point falls back to the origin.
    GradientGeometry(&g, 0, 7, 9, 0, 0, 10, 300, geo);
    EXPECT_EQ(geo.StartX, 7.0f);
    EXPECT_EQ(geo.StartY, 9.0f);
    // The end point lies at (10 - 1, 300 / 2) = (9, 150), measured from the origin; the offset (7,
    // 9) moves the start but does not change the length.
    EXPECT_FLOAT_EQ(geo.Length, std::sqrt(9.0f * 9.0f + 150.0f * 150.0f));
    // Radial on 100 x 80.
    GradientGeometry(&g, 0, 0, 0, 2, 0, 100, 80, geo);
    EXPECT_EQ(geo.StartX, 50.0f);
    EXPECT_EQ(geo.StartY, 40.0f);
    // The legs are 1.5 times the half extents: 1.5 * 50 = 75 and 1.5 * 40 = 60.
    EXPECT_FLOAT_EQ(geo.Length, std::sqrt(75.0f * 75.0f + 60.0f * 60.0f));
    EXPECT_EQ(geo.DirectionX, 0.0f);
    // Linear 200 x 100 at 0 degrees: from (1, 50) to (199, 50).
    GradientGeometry(&g, 0, 0, 0, 0, 0, 200, 100, geo);
    EXPECT_EQ(geo.StartX, 1.0f);
    EXPECT_EQ(geo.StartY, 50.0f);
    EXPECT_FLOAT_EQ(geo.Length, 198.0f);
    // (100 - 1) / 198 = 0.5. The y of 3 is far from the start's 50 but has no effect, as the
    // direction is horizontal.
    EXPECT_FLOAT_EQ(GradientPositionAt(geo, 100.0f, 3.0f), 0.5f);
}

TEST(GradientGeometry, PositionsByType)
{
    TCVGradientRecord g;
    TCVGradientGeometry geo;
    for (uint8_t type : {4, 6, 8, 200, 255}) {
        GradientGeometry(&g, 0, 0, 0, type, 30, 100, 100, geo);
        EXPECT_EQ(GradientPositionAt(geo, 37.0f, 81.0f), 0.0f) << int(type);
    }
    // At the start point itself the offset is zero and has no angle to measure, so the result
    // there is pinned to exactly 0.5.
    for (uint8_t type : {5, 7}) {
        GradientGeometry(&g, 0, 0, 0, type, 0, 100, 100, geo);
        EXPECT_EQ(GradientPositionAt(geo, geo.StartX, geo.StartY), 0.5f) << int(type);
    }
    GradientGeometry(&g, 0, 0, 0, 1, 0, 100, 100, geo);  // bilinear: symmetric about the start
    EXPECT_FLOAT_EQ(GradientPositionAt(geo, 30.0f, 50.0f), GradientPositionAt(geo, 70.0f, 50.0f));
    GradientGeometry(&g, 0, 0, 0, 3, 0, 100, 100, geo);  // square: the larger offset
    // From the centre (50, 50) the offsets are 10 and 25; the larger is divided by the length of
    // 75.
    EXPECT_FLOAT_EQ(GradientPositionAt(geo, 60.0f, 75.0f), 25.0f / 75.0f);
    GradientGeometry(&g, 0, 0, 0, 5, 0, 100, 100, geo);  // conical: a quarter turn
    // The point lies straight below the centre, as y grows downwards. A quarter turn adds 0.25 to
    // the 0.5 of angle zero.
    EXPECT_NEAR(GradientPositionAt(geo, 50.0f, 90.0f), 0.75f, 1e-5f);
}

TEST(GradientColour, KindsReverseAndSegmentBlends)
{
    ColourScope colours(0x000000, 0x204060);
    TCVGradientRecord g;
    TCVGradientGeometry geo;
    GradientGeometry(&g, 0, 0, 0, 0, 0, 100, 100, geo);
    EXPECT_EQ(GradientColorToColor(GradientColorAt(geo, 0.0f)), 0xFF000000u);
    geo.Reverse = 1;
    EXPECT_EQ(GradientColorToColor(GradientColorAt(geo, 0.0f)), 0xFF204060u);
    g.Kind = gkTransparentToBackground;
    // Filling the geometry again also drops the Reverse set by hand above; with it, t = 0 would
    // give the opaque end. The transparent end keeps the background's RGB and has only its alpha
    // at zero.
    GradientGeometry(&g, 0, 0, 0, 0, 0, 100, 100, geo);
    EXPECT_EQ(GradientColorToColor(GradientColorAt(geo, 0.0f)), 0x00204060u);

    ThreeSegments(g);
    GradientGeometry(&g, 0, 0, 0, 0, 0, 100, 100, geo);
    struct Case {
        float t;
        TCVGradientColor expected;
    };
    // (0.6 - 0.3) / 0.4 = 0.75, and the sine blend turns that into about 0.854.
    const float sine = (std::sin(3.14159265f * 0.75f - 3.14159265f / 2) + 1) / 2;  // lin 0.75 at t 0.6
    // The exponent, about 0.631, is chosen so that the curve passes 0.5 at the middle: (1/3)^0.631
    // = 0.5. At p = 0.5 it gives about 0.646, which leaves green and blue at 0.354 on the way from
    // white to red.
    const float curved = std::pow(0.5f, std::log(0.5f) / std::log(1.0f / 3.0f));  // p 0.5, middle 1/3
    for (const Case& c : {Case{0.0f, Red}, Case{0.15f, {0.5f, 0, 0.5f, 1}}, Case{0.3f, Blue},
                          Case{0.6f, {sine, sine, 1, 1}}, Case{0.85f, {1, 1 - curved, 1 - curved, 1}}, Case{1.0f, Red}}) {
        const TCVGradientColor got = GradientColorAt(geo, c.t);
        EXPECT_NEAR(got.Red, c.expected.Red, 1e-5f) << c.t;
        EXPECT_NEAR(got.Green, c.expected.Green, 1e-5f) << c.t;
        EXPECT_NEAR(got.Blue, c.expected.Blue, 1e-5f) << c.t;
    }
}

TEST(GradientColour, DegenerateSegmentsStayFinite)
{
    TCVGradientGeometry geo;
    // Zero length: the colour halfway.
    TCVGradientRecord point;
    GradientInitSegments(point, gkSegments);
    // Start and end coincide, so dividing by the segment's length would divide by zero.
    GradientAddSegment(point, Red, 0.5f, 0.5f, 0.5f, Blue, gbLinear);
    GradientGeometry(&point, 0, 0, 0, 0, 0, 100, 100, geo);
    EXPECT_FLOAT_EQ(GradientColorAt(geo, 0.5f).Red, 0.5f);
    // Middle on the start: a middle fraction of 0.001.
    TCVGradientRecord early;
    GradientInitSegments(early, gkSegments);
    GradientAddSegment(early, Red, 0.5f, 0.5f, 0.75f, Blue, gbLinear);
    GradientGeometry(&early, 0, 0, 0, 0, 0, 100, 100, geo);
    // p is 0.0005 / 0.25 = 0.002, just beyond the middle fraction, so the second half of the blend
    // applies. Blue runs from 0 to 1 here and therefore equals the blend factor.
    EXPECT_NEAR(GradientColorAt(geo, 0.5005f).Blue, 0.5f + 0.5f * (0.002f - 0.001f) / 0.999f, 1e-4f);
    // Middle on the end of a curved segment: the exponent stays finite.
    TCVGradientRecord late;
    GradientInitSegments(late, gkSegments);
    // The middle fraction is 1 and log(1) is 0, so the exponent would divide by zero if the
    // fraction were used as it is.
    GradientAddSegment(late, Red, 0.0f, 1.0f, 1.0f, Blue, gbCurved);
    GradientGeometry(&late, 0, 0, 0, 0, 0, 100, 100, geo);
    for (float t : {0.2f, 0.9f, 0.99f}) {
        const TCVGradientColor c = GradientColorAt(geo, t);
        EXPECT_TRUE(std::isfinite(c.Red) && std::isfinite(c.Blue)) << t;
    }
    // A blend stuck at the left colour would also be finite, so this checks that blue does begin
    // to rise before the end.
    EXPECT_GT(GradientColorAt(geo, 0.999f).Blue, 0.0f);
}

TEST(GradientSegments, FindClampsWalksAndStaysBounded)
{
    TCVGradientRecord g;
    ThreeSegments(g);
    TCVGradientSegment* first = g.FirstSegment;
    TCVGradientSegment* last = first->Next->Next;
    EXPECT_EQ(GradientFindSegment(g, 1.5f), last);
    EXPECT_EQ(GradientFindSegment(g, -3.0f), first);
    // On a boundary the walk keeps the segment it reaches first.
    g.CachedSegment = nullptr;
    EXPECT_EQ(GradientFindSegment(g, 0.3f), first);
    // The walk now comes from the right and meets the middle segment first. Both ends of a segment
    // count as inside it, so the answer at 0.3 depends on where the walk begins.
    g.CachedSegment = last;
    EXPECT_EQ(GradientFindSegment(g, 0.3f), first->Next);

    // Two segments that leave a gap send the unbounded walk back and forth.
    TCVGradientRecord gap;
    GradientInitSegments(gap, gkSegments);
    GradientAddSegment(gap, Red, 0.0f, 0.2f, 0.4f, Red, gbLinear);
    GradientAddSegment(gap, Blue, 0.6f, 0.8f, 1.0f, Blue, gbLinear);
    EXPECT_EQ(GradientFindSegment(gap, 0.5f), nullptr);
    TCVGradientGeometry geo;
    GradientGeometry(&gap, 0, 0, 0, 0, 0, 100, 100, geo);
    // With no segment found, the lookup gives a default colour and must not follow the null
    // pointer.
    EXPECT_EQ(GradientColorAt(geo, 0.5f), TCVGradientColor{});
}

TEST(GradientSegments, SplitPutsTheStopAtTheOldMiddle)
{
    TCVGradientRecord g;
    GradientInitSegments(g, gkSegments);
    GradientAddSegment(g, Red, 0.0f, 0.5f, 1.0f, Blue, gbSine);
    // The position only selects the segment to split. Both 0.1 and 0.9 fall in the single segment,
    // so both give the same halves, cut at 0.5.
    for (float at : {0.1f, 0.9f}) {
        SCOPED_TRACE(at);
        TCVGradientRecord copy;
        // Splitting changes the list in place, so each round needs its own segments; if the copy
        // shared them with g, the second round would count three.
        GradientCopyRecord(g, copy);
        GradientSplitSegment(copy, White, at, gbCurved);
        ASSERT_EQ(GradientSegmentCount(copy), 2);
        const TCVGradientSegment* s = copy.FirstSegment;
        const TCVGradientSegment* t = s->Next;
        EXPECT_EQ(t->Previous, s);
        EXPECT_EQ(s->Start, 0.0f);
        EXPECT_EQ(s->Middle, 0.25f);
        EXPECT_EQ(s->End, 0.5f);
        EXPECT_EQ(t->Start, 0.5f);
        EXPECT_EQ(t->Middle, 0.75f);
        EXPECT_EQ(t->End, 1.0f);
        EXPECT_EQ(s->LeftColor, Red);
        EXPECT_EQ(s->RightColor, White);
        EXPECT_EQ(t->LeftColor, White);
        EXPECT_EQ(t->RightColor, Blue);
        EXPECT_EQ(t->Blend, gbCurved);
    }
}

TEST(GradientRender, RampBitmapAndBufferRules)
{
    ColourScope colours(0x000000, 0xFFFFFF);
    TCVGradientRecord g;
    g.Angle = 45;
    // The 256 x 1 ramp runs from (1, 1) to (255, 0): byte x at pixel x - 1.
    std::vector<uint8_t> ramp(256 * 3, 7);
    TCVGradientBuffer buffer{ramp.data(), 256, 1, 3};
    RenderGradientToBuffer(buffer, &g, 0, false, false);
    // The ramp is drawn without the record's angle, which must still be there afterwards.
    EXPECT_EQ(g.Angle, 45);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[255 * 3], 255);
    // Byte 128 is offset (127, -1) from the start and the direction is (254, -1), so t = 32259 /
    // 64517, just over a half, and the value rounds to 128. At byte 0 the projection is negative
    // and clamps to 0.
    EXPECT_EQ(ramp[128 * 3 + 2], std::lrint((254.0f * 127.0f + 1.0f) / (254.0f * 254.0f + 1.0f) * 255.0f));

    std::vector<uint8_t> untouched(16 * 4, 7);
    TCVGradientBuffer four{untouched.data(), 4, 4, 4};
    // A buffer with four bytes per pixel is left untouched, and a null one is ignored.
    RenderGradientToBuffer(four, &g, 0, false, false);
    TCVGradientBuffer none{nullptr, 4, 4, 3};
    RenderGradientToBuffer(none, &g, 0, false, false);
    EXPECT_EQ(untouched, std::vector<uint8_t>(16 * 4, 7));

    // Kind 1 starts transparent: over the checkerboard the corner shows colour 2.
    g.Kind = gkTransparentToBackground;
    QImage preview(24, 24, QImage::Format_RGB32);
    RenderGradientToBitmap(preview, &g, 0, true, true);
    EXPECT_EQ(preview.format(), QImage::Format_BGR888);
    EXPECT_EQ(g.Angle, 45);
    const TFGEColor checker = GetCheckerColor2(0);
    // Byte 0 of a BGR888 pixel is blue, the low byte of the checker colour.
    EXPECT_EQ(preview.scanLine(0)[0], checker & 0xFF);
}

TEST(GradientRender, SharedRowsMatchPerThreadCaches)
{
    TCVGradientRecord g;
    ThreeSegments(g);
    for (int i = 0; i < 20; ++i)
        GradientSplitSegment(g, MakeGradientColor(i / 20.0f, 0.5f, 0.2f, 1.0f), i / 20.0f + 0.01f, i % 5);
    TCVGradientGeometry geo;
    GradientGeometry(&g, 0, 0, 0, 7, 30, 300, 200, geo);
    std::vector<TCVGradientColor> expected(300 * 200);
    TCVGradientSegment* cache = nullptr;
    for (int y = 0; y < 200; ++y)
        GradientColorRow(geo, 0, y, 300, expected.data() + y * 300, cache);
    std::vector<TCVGradientColor> got(300 * 200);
    std::vector<std::thread> threads;
    for (int part = 0; part < 4; ++part)
        threads.emplace_back([&, part] {
            TCVGradientSegment* own = nullptr;
            for (int y = part; y < 200; y += 4)
                GradientColorRow(geo, 0, y, 300, got.data() + y * 300, own);
        });
    for (auto& t : threads)
        t.join();
    // Compared exactly: a thread's cache arrives at a row from other rows than the single pass
    // does, and that must not alter any colour.
    EXPECT_TRUE(got == expected);
}

}  // namespace
