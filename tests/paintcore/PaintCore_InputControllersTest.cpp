/*
 * Drives the brush input controllers dab by dab and checks which size, opacity, angle, frame or
 * other setting comes out. A test writes its sources into base, and Run then configures the
 * controllers once and applies them to a fresh copy in working for each dab. Sequence, grow and
 * shrink positions live in the global controllers, so they carry over from dab to dab until the
 * next configuring call. The frame count hooks and the session are global too and have to be put
 * back after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "paintcore/PaintCore_ImageStampInputController.h"
#include "paintcore/PaintCore_InputControllers.h"
#include "paintcore/PaintCore_SessionLink.h"

namespace {

// Values are 16.16 fixed point, so pressure 0x8000 is 0.5 and a direction of 90 degrees is 90 <<
// 16.
TCVPaintCorePoint PointWith(TFixed pressure, TFixed direction = 0, TFixed speed = 0)
{
    TCVPaintCorePoint p;
    p.Pressure = pressure;
    p.Direction = direction;
    p.Speed = speed;
    return p;
}

// Each test gets newly created controllers and default settings in base, so no step position leaks
// from one test into the next.
class InputControllersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateInputControllers();
        InitBrushSettings(base);
    }
    void TearDown() override
    {
        DestroyInputControllers();
        // The hook is global and outlives the fixture, so a count set by one test would otherwise
        // reach the next.
        ActiveImageStampFrameCountHook = nullptr;
    }
    // Configures from base and applies dabs times, collecting read(working) after each dab.
    std::vector<int> Run(const TCVPaintCorePoint& point, int dabs, const std::function<int(const TCVBrushSettings&)>& read)
    {
        // Configuring restarts the stepping sources, which is why two calls of Run behave like two
        // strokes.
        ConfigureInputControllers(base);
        std::vector<int> out;
        for (int i = 0; i < dabs; ++i) {
            // Starting again from base keeps one dab's scaled result out of the next; only the
            // controllers remember earlier dabs.
            CopyBrushSettings(base, working);
            ApplyInputControllers(point, base, working);
            out.push_back(read(working));
        }
        return out;
    }

    // The brush as the user set it, in percent for opacity and grain; working receives the values
    // for one dab, with those two as bytes.
    TCVBrushSettings base;
    TCVBrushSettings working;
};

// The readers return int so that byte fields print as numbers in a failure message.
int SizeOf(const TCVBrushSettings& s) { return s.Size; }
int OpacityOf(const TCVBrushSettings& s) { return s.Opacity; }
int AngleOf(const TCVBrushSettings& s) { return s.Angle; }
int FrameOf(const TCVBrushSettings& s) { return s.ImageStampFrame; }

TEST_F(InputControllersTest, TheNineAreCreatedInTheirFixedOrder)
{
    // A wrong count has to stop the test here, before the list is indexed.
    ASSERT_EQ(InputControllers.size(), 9u);
    EXPECT_NE(dynamic_cast<TCVPaintCoreImageStampController*>(InputControllers[icImageStamp].get()), nullptr);
    // TearDown destroys the controllers once more, so the call must also cope with an empty list.
    DestroyInputControllers();
    EXPECT_TRUE(InputControllers.empty());
}

TEST_F(InputControllersTest, ScalingControllersFollowTheirSource)
{
    struct Case {
        const char* name;
        std::function<void(TCVBrushSettings&)> setup;
        TCVPaintCorePoint point;
        std::function<int(const TCVBrushSettings&)> read;
        int expected;
    };
    const TFixed p01 = 6554;  // round(0.1 * 65536)
    // Minimums are percentages of the parameter itself: size 20 with minimum 50 cannot fall below
    // 10, and size 300 with minimum 100 stays 300. Direction counts as a share of the full circle,
    // so 90 degrees gives 20 * 90 / 360 = 5. For opacity the percentage is worked out first and
    // then turned into a byte: half of 30 is 15, and 15 * 2.55 = 38.25 becomes 38.
    const std::vector<Case> cases = {
        {"size 300 at its minimum whatever the pressure",
         [](TCVBrushSettings& s) { s.Size = 300; s.MinSize = 100; }, PointWith(p01), SizeOf, 300},
        {"size 20, pressure 0.1, raised to the minimum 10",
         [](TCVBrushSettings& s) { s.Size = 20; s.MinSize = 50; }, PointWith(p01), SizeOf, 10},
        {"size 20, pressure 0.1, no minimum", [](TCVBrushSettings& s) { s.Size = 20; }, PointWith(p01), SizeOf, 2},
        {"size inverted pressure 0.25", [](TCVBrushSettings& s) { s.Size = 20; s.SizeInvert = 1; },
         PointWith(0x4000), SizeOf, 15},
        {"size by direction 90", [](TCVBrushSettings& s) { s.Size = 20; s.SizeController = csDirection; },
         PointWith(0, 90 << 16), SizeOf, 5},
        {"size by speed 0.5", [](TCVBrushSettings& s) { s.Size = 20; s.SizeController = csSpeed; },
         PointWith(0, 0, 0x8000), SizeOf, 10},
        {"size without a source", [](TCVBrushSettings& s) { s.Size = 37; s.SizeController = csNone; },
         PointWith(0), SizeOf, 37},
        {"opacity 100 at pressure 0.5 is T[50]", [](TCVBrushSettings&) {}, PointWith(0x8000), OpacityOf, 128},
        {"opacity 100 without a source is a full byte",
         [](TCVBrushSettings& s) { s.OpacityController = csNone; }, PointWith(0), OpacityOf, 255},
        {"opacity 30 percent, minimum 50 percent of it (15), pressure 0",
         [](TCVBrushSettings& s) { s.Opacity = 30; s.MinOpacity = 50; }, PointWith(0), OpacityOf, 38},
        {"pressure above 1 counts as 1", [](TCVBrushSettings&) {}, PointWith(0x18000), OpacityOf, 255},
        {"negative pressure counts as 0", [](TCVBrushSettings&) {}, PointWith(-0x8000), OpacityOf, 0},
        {"grain 100 percent is 255", [](TCVBrushSettings&) {}, PointWith(0), [](const TCVBrushSettings& s) {
             return int(s.Grain);
         }, 255},
        {"grain 70 by pressure 1", [](TCVBrushSettings& s) { s.Grain = 70; s.GrainController = csPressure; },
         PointWith(0x10000), [](const TCVBrushSettings& s) { return int(s.Grain); }, 178},
        {"flow 50 with minimum 40 percent of it, pressure 0",
         [](TCVBrushSettings& s) { s.AirbrushMinFlow = 40; s.FlowController = csPressure; }, PointWith(0),
         [](const TCVBrushSettings& s) { return int(s.AirbrushFlow); }, 20},
        {"jitter 30 by pressure 0.5", [](TCVBrushSettings& s) { s.JitterRate = 30; s.JitterController = csPressure; },
         PointWith(0x8000), [](const TCVBrushSettings& s) { return int(s.JitterRate); }, 15},
        {"depth 50 by inverted pressure 1",
         [](TCVBrushSettings& s) { s.ImpastoController = csPressure; s.ImpastoControllerInvert = 1; },
         PointWith(0x10000), [](const TCVBrushSettings& s) { return int(s.ImpastoDepth); }, 0},
        {"feature 20 by pressure 0.25", [](TCVBrushSettings& s) { s.Feature = 20; s.FeatureController = csPressure; },
         PointWith(0x4000), [](const TCVBrushSettings& s) { return int(s.Feature); }, 5},
    };
    for (const Case& c : cases) {
        // Resetting base keeps the sources and minimums of one case from acting on the next.
        InitBrushSettings(base);
        c.setup(base);
        EXPECT_EQ(Run(c.point, 1, c.read).front(), c.expected) << c.name;
    }
}

// All five percentages land exactly on a half: 10 gives 25.5 and goes up to 26, while 30 gives
// 76.5 and goes down to 76.
TEST_F(InputControllersTest, PercentTableRoundsHalvesToEven)
{
    const int percents[] = {10, 30, 50, 70, 90};
    const int bytes[] = {26, 76, 128, 178, 230};
    // Without a source the percentage reaches the table unscaled.
    base.OpacityController = csNone;
    for (int i = 0; i < 5; ++i) {
        base.Opacity = static_cast<uint8_t>(percents[i]);
        EXPECT_EQ(Run(PointWith(0), 1, OpacityOf).front(), bytes[i]) << percents[i];
    }
}

TEST_F(InputControllersTest, SequenceRunsThroughTwentiethsAndRestarts)
{
    base.OpacityController = csSequential;
    // Twenty dabs make one full pass; the two extra ones show the restart.
    const std::vector<int> opacity = Run(PointWith(0), 22, OpacityOf);
    // 0, 5, 10 ... 95 percent as bytes, then 0 again: 100 is never reached.
    EXPECT_EQ(opacity[0], 0);
    EXPECT_EQ(opacity[1], 13);   // T[5]
    EXPECT_EQ(opacity[2], 26);   // T[10]
    EXPECT_EQ(opacity[19], 242); // T[95]
    EXPECT_EQ(opacity[20], 0);
    EXPECT_EQ(opacity[21], 13);

    base.OpacityInvert = 1;
    // Inverting takes the complement before the table: 100 - 0 gives 255, and 100 - 5 = 95 gives
    // 242.
    const std::vector<int> inverted = Run(PointWith(0), 2, OpacityOf);
    EXPECT_EQ(inverted[0], 255);
    EXPECT_EQ(inverted[1], 242);
}

TEST_F(InputControllersTest, GrowAndShrinkStepOverTheStrokeAndStopAtTheirEnds)
{
    base.Size = 100;
    base.SizeController = csGrow;
    base.SizeInvert = 1;  // ignored by grow and shrink
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(5 * i);
    // The dabs after the twentieth step must hold the full size rather than wrap as the sequence
    // does.
    for (int i = 0; i < 5; ++i)
        expected.push_back(100);
    EXPECT_EQ(Run(PointWith(0), 25, SizeOf), expected);
    // Twenty float additions of 0.05 end one representable step above 1, and the factor must stay
    // there during the remaining dabs. Adding in another order or precision would change this
    // exact value.
    EXPECT_EQ(InputControllers[icSize]->GrowFactor, std::nextafter(1.0f, 2.0f));

    base.SizeController = csShrink;
    expected.clear();
    for (int i = 0; i < 20; ++i)
        expected.push_back(100 - 5 * i);
    for (int i = 0; i < 5; ++i)
        expected.push_back(0);
    EXPECT_EQ(Run(PointWith(0), 25, SizeOf), expected);
    // Repeated subtraction likewise ends a hair below zero, yet the size read from it is 0 and not
    // negative.
    const float shrink = InputControllers[icSize]->ShrinkFactor;
    EXPECT_LT(shrink, 0.0f);
    EXPECT_GT(shrink, -2e-7f);

    // Only the chosen source steps: the opacity controller's grow factor stays put.
    EXPECT_EQ(InputControllers[icOpacity]->GrowFactor, 0.0f);
    // The next stroke starts over.
    EXPECT_EQ(Run(PointWith(0), 1, SizeOf).front(), 100);
}

TEST_F(InputControllersTest, ImageStampSequencePlaysTheFramesInOrderAndWraps)
{
    ActiveImageStampFrameCountHook = [] { return 4; };
    base.ImageStampController = csSequential;
    // With four frames the fifth dab wraps to frame 0; inverted, frame n becomes 3 - n, so the
    // stroke starts at 3.
    EXPECT_EQ(Run(PointWith(0), 7, FrameOf), (std::vector<int>{0, 1, 2, 3, 0, 1, 2}));
    base.ImageStampInvert = 1;
    EXPECT_EQ(Run(PointWith(0), 5, FrameOf), (std::vector<int>{3, 2, 1, 0, 3}));
    base.ImageStampInvert = 0;
    base.ImageStampController = csPressure;
    EXPECT_EQ(Run(PointWith(0x8000), 1, FrameOf).front(), 2);  // Round(3 * 0.5), halves to even
    // A stamp without frames gets frame 0 whatever the source.
    ActiveImageStampFrameCountHook = nullptr;
    // Full pressure would pick the last frame if there were any, so 0 here comes from the missing
    // count.
    EXPECT_EQ(Run(PointWith(0x10000), 1, FrameOf).front(), 0);
    base.ImageStampController = csSequential;
    EXPECT_EQ(Run(PointWith(0), 3, FrameOf), (std::vector<int>{0, 0, 0}));
}

// A minimal session whose only purpose is to report that recorded events are being played back.
class PlaybackSession : public TCVPaintCoreSession {
public:
    bool PointerDragBusy() const override { return false; }
    void SetPointerDragBusy(bool) override {}
    bool EventPlayback() const override { return true; }
};

// The two hooks disagree on purpose: with the live count of 4 the third dab would show frame 2,
// with the playback count of 2 it wraps to 0.
TEST_F(InputControllersTest, DuringPlaybackTheFramesComeFromThePlayedBackStamp)
{
    ActiveImageStampFrameCountHook = [] { return 4; };
    PlaybackImageStampFrameCountHook = [] { return 2; };
    PlaybackSession session;
    SetPaintCoreSession(&session);
    base.ImageStampController = csSequential;
    const std::vector<int> frames = Run(PointWith(0), 3, FrameOf);
    // The session is a local object, so the global pointer must be dropped before it goes out of
    // scope. TearDown resets neither this pointer nor the playback hook.
    SetPaintCoreSession(nullptr);
    PlaybackImageStampFrameCountHook = nullptr;
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 0}));
}

TEST_F(InputControllersTest, AngleFollowsItsSource)
{
    struct Case {
        uint8_t source;
        uint8_t invert;
        TCVPaintCorePoint point;
        int expected;
    };
    // The source scales a full turn of 360 degrees: pressure 0.5 gives 180, and inverted pressure
    // 0.25 gives 360 * 0.75 = 270. An inverted direction is 360 - 90 = 270.
    const Case cases[] = {
        {csNone, 0, PointWith(0x8000, 45 << 16), 0},
        {csDirection, 0, PointWith(0, 90 << 16), 90},
        {csDirection, 1, PointWith(0, 90 << 16), 270},
        {csPressure, 0, PointWith(0x8000), 180},
        {csPressure, 1, PointWith(0x4000), 270},
        {csSpeed, 0, PointWith(0, 0, 0x4000), 90},
        {csSequential, 0, PointWith(0), 0},
        {csSequential, 1, PointWith(0), 360},
        {csGrow, 0, PointWith(0), 0},
        {csShrink, 0, PointWith(0), 360},
    };
    // Cases differ only in the two fields written here, so base needs no reset in between.
    for (const Case& c : cases) {
        base.AngleController = c.source;
        base.AngleInvert = c.invert;
        EXPECT_EQ(Run(c.point, 1, AngleOf).front(), c.expected) << int(c.source) << " " << int(c.invert);
    }
    base.AngleController = csSequential;
    base.AngleInvert = 0;
    // A twentieth of 360 degrees is 18, the step between dabs.
    EXPECT_EQ(Run(PointWith(0), 3, AngleOf), (std::vector<int>{0, 18, 36}));
}

TEST_F(InputControllersTest, UnknownSourceCodesKeepTheRoutine)
{
    TCVCustomPaintCoreInputController& size = *InputControllers[icSize];
    // A known source goes first, so there is a routine that the unknown code could wrongly
    // replace.
    size.SetSource(csPressure);
    const auto routine = size.SourceRoutine;
    size.SetSource(9);
    // The code is stored even though it selects nothing, so Source and SourceRoutine may disagree
    // afterwards.
    EXPECT_EQ(size.Source, 9);
    EXPECT_TRUE(size.SourceRoutine == routine);
    size.SetSource(csNone);
    EXPECT_TRUE(size.SourceRoutine == &TCVCustomPaintCoreInputController::ApplyNone);
}

TEST_F(InputControllersTest, RandomSourceStaysInsideTheParameter)
{
    base.Size = 200;
    base.SizeController = csRandom;
    // Only the bounds are checked because the values are random; both ends are allowed.
    for (int v : Run(PointWith(0), 200, SizeOf)) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 200);
    }
}

}  // namespace
