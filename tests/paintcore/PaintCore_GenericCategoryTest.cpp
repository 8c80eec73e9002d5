/*
 * Drives the generic brush category by hand, standing in for the paint core, and checks which dabs
 * a stroke lays and what state it leaves behind. Begin copies the base settings to the working
 * ones, configures the input controllers, sets the current point and starts the stroke; Move
 * repeats the copy and adds a point. The category under test overrides PaintDab to store points,
 * so spacing and pressure can be read off afterwards. Some tests skip Move and call a single step
 * such as UpdateDirection, Dwell or PrepareDab on a current point they set themselves. The
 * session, smoothing state, message hook and input controllers are global, so what a test installs
 * has to be taken out again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PaintCoreFakeCore.h"
#include "paintcore/PaintCore_InputControllers.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "paintcore/RandomLib.h"
#include "paintcore/PaintCore_FixedMath.h"

namespace {

// A category that records every dab it paints.
class RecordingCategory : public TCVPaintCoreGenericBrushCategory {
public:
    using TCVPaintCoreGenericBrushCategory::TCVPaintCoreGenericBrushCategory;
    // Stores a copy of the point, so later changes to CurrentPoint do not alter dabs already
    // recorded.
    void PaintDab() override { Dabs.push_back(CurrentPoint); }
    std::vector<TCVPaintCorePoint> Dabs;
};

// Stands in for the session that Dwell asks about the pointer. Busy starts as true, so a stroke
// counts as a drag until a test clears it.
class DragSession : public TCVPaintCoreSession {
public:
    bool PointerDragBusy() const override { return Busy; }
    void SetPointerDragBusy(bool busy) override { Busy = busy; }
    bool EventPlayback() const override { return false; }
    bool Busy = true;
};

// Builds a point from pixel coordinates in 16.16 fixed point, rounded to nearest: 11.4 becomes
// 747110. Pressure defaults to 0x10000, which is 1.0. Fields not set here keep the defaults of the
// point type, so a test that needs a time sets it afterwards.
TCVPaintCorePoint At(double x, double y, TFixed pressure = 0x10000, uint8_t flag = pfOrdinary)
{
    TCVPaintCorePoint p;
    p.X = static_cast<TFixed>(std::lrint(x * 65536));
    p.Y = static_cast<TFixed>(std::lrint(y * 65536));
    p.Pressure = pressure;
    p.Flag = flag;
    return p;
}

class GenericCategoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The controllers must exist before Begin configures them, and TearDown destroys them
        // again after each test.
        CreateInputControllers();
        category.Register();
        // A new category has smoothing and sub-pixel walking switched on. Clearing both gives
        // whole-pixel walking as the base, and a test turns on just the flag it is about.
        category.WalkFlags = 0;
    }
    void TearDown() override { DestroyInputControllers(); }

    // What the paint core does at a down point, then at every move.
    void Begin(const TCVPaintCorePoint& down)
    {
        // Working is rebuilt from Base here and in Move, so a test changes Base and sees the
        // effect at the next sample. The controllers are configured here alone, so a new
        // controller choice needs a new Begin.
        CopyBrushSettings(core.Base, core.Working);
        ConfigureInputControllers(core.Working);
        // The down point has to be in place before BeginStroke, which takes the start of the walk
        // from it.
        category.CurrentPoint = down;
        category.BeginStroke();
    }
    void Move(const TCVPaintCorePoint& point)
    {
        CopyBrushSettings(core.Base, core.Working);
        category.CurrentPoint = point;
        category.AddPoint();
    }
    // Converts the recorded dabs back to pixels. Dividing a 32-bit fixed value by 65536.0 is exact
    // in a double, which is why the tests may compare the lists with plain equality.
    std::vector<double> DabXs() const
    {
        std::vector<double> xs;
        for (const TCVPaintCorePoint& p : category.Dabs)
            xs.push_back(p.X / 65536.0);
        return xs;
    }

    // The core is declared before the category that receives its address, so it is built first and
    // destroyed last.
    FakePaintCore core;
    RecordingCategory category{&core};
};

TEST_F(GenericCategoryTest, RegistrationSetsIdCaptionAndWalkFlags)
{
    RecordingCategory second(&core);
    // An unregistered category has the id -1. The fixture registered its own category first and
    // holds 0, so this one gets 1.
    EXPECT_EQ(second.Id, -1);
    EXPECT_EQ(second.WalkFlags, kWalkSmoothing | kWalkSubPixel);
    second.Register();
    EXPECT_EQ(category.Id, 0);
    EXPECT_EQ(second.Id, 1);
    EXPECT_EQ(second.Key, "Generic");
    // Trig is indexed by whole degrees, with the sine in column 0 and the cosine in column 1, both
    // in 16.16. The sine of 30 degrees is 0.5, hence 32768.
    EXPECT_EQ(second.Trig[90][0], 65536);
    EXPECT_EQ(second.Trig[90][1], 0);
    EXPECT_EQ(second.Trig[30][0], 32768);
}

// Draws one straight line per case and compares the dab positions. The step count has to pass the
// threshold, not just reach it: with threshold 5 the dab falls on step 6, and the count then
// starts again.
TEST_F(GenericCategoryTest, SpacingDecidesWhichStepsGetADab)
{
    struct Case {
        const char* name;
        uint8_t spacing, minSpacing, antiAlias, walkFlags;
        uint16_t size;
        double length;
        std::vector<double> dabs;
    };
    // The expected thresholds agree with half the size times the spacing percentage: 20 x 50 / 200
    // = 5, and with the larger minimum spacing 20 x 20 / 200 = 2. In the sub-pixel walk five steps
    // make 5 x 65536 = 327680, just short of 328000, so the dab again waits for the sixth.
    const std::vector<Case> cases = {
        {"whole pixels, threshold 5: every 6th step", 50, 1, 0, 0, 20, 30, {6, 12, 18, 24, 30}},
        {"whole pixels, minimum spacing wins, threshold 2: every 3rd", 10, 20, 0, 0, 20, 12, {3, 6, 9, 12}},
        {"anti-aliasing without the sub-pixel walk flag walks whole pixels", 50, 1, 1, 0, 20, 13, {6, 12}},
        {"sub-pixel, 328000 (about 5.005 px): every 6th step", 50, 1, 1, kWalkSubPixel, 20, 30, {6, 12, 18, 24, 30}},
        {"sub-pixel, minimum spacing wins", 10, 20, 1, kWalkSubPixel, 20, 12, {3, 6, 9, 12}},
        {"sub-pixel, size 500 spacing 200 capped at about 164 px", 200, 1, 1, kWalkSubPixel, 500, 400, {164, 328}},
    };
    for (const Case& c : cases) {
        core.Base.Spacing = c.spacing;
        core.Base.MinSpacing = c.minSpacing;
        core.Base.AntiAlias = c.antiAlias;
        core.Base.Size = c.size;
        // Without a size controller the size stays at the value of the case, and the threshold
        // with it.
        core.Base.SizeController = csNone;
        category.WalkFlags = c.walkFlags;
        // The cases share one category, so dabs of the previous line must go before the next
        // stroke.
        category.Dabs.clear();
        Begin(At(0, 0));
        Move(At(c.length, 0));
        EXPECT_EQ(DabXs(), c.dabs) << c.name;
    }
}

// Two moves of four pixels each give one dab at 6: four steps from the first move and two from the
// second. If the count restarted with each sample, neither move would reach a dab.
TEST_F(GenericCategoryTest, SpacingCarriesOverFromOneSampleToTheNext)
{
    core.Base.SizeController = csNone;
    for (uint8_t flags : {uint8_t(0), kWalkSubPixel}) {
        category.WalkFlags = flags;
        category.Dabs.clear();
        Begin(At(0, 0));
        Move(At(4, 0));
        EXPECT_TRUE(category.Dabs.empty());
        Move(At(8, 0));
        EXPECT_EQ(DabXs(), std::vector<double>{6}) << int(flags);
        EXPECT_EQ(category.PrevPoint.X, 6 << 16) << "after a dab the walk goes on from it";
    }
}

// A move of exactly half a pixel is not walked and leaves the previous point and the step counter
// alone. The next move is therefore measured from 0, not from 0.5, and no distance is lost.
TEST_F(GenericCategoryTest, SubPixelWalkHoldsBackMovesOfHalfAPixel)
{
    category.WalkFlags = kWalkSubPixel;
    core.Base.Size = 1;
    core.Base.Spacing = 1;
    Begin(At(0, 0));
    Move(At(0.5, 0));
    EXPECT_TRUE(category.Dabs.empty());
    EXPECT_EQ(category.PrevPoint.X, 0);
    EXPECT_EQ(category.StepCounter, 0);
    // Together with the next move it is long enough.
    Move(At(1.5, 0));
    EXPECT_EQ(category.Dabs.size(), 1u);
}

TEST_F(GenericCategoryTest, InterpolatedPressureStaysInsideItsRange)
{
    // A 0.75 px move: the walk's only step lies at 1 px, beyond the end
    // point, where the interpolated pressure would be 4/3.
    category.WalkFlags = kWalkSubPixel;
    core.Base.Size = 1;
    core.Base.Spacing = 1;
    core.Base.MinSize = 0;
    Begin(At(0, 0, 0));
    Move(At(0.75, 0, 0x10000));
    ASSERT_EQ(category.Dabs.size(), 1u);
    // The pressure is held at 1.0 although the step lies at 1 / 0.75 of the move. The opacity
    // below likewise ends at 255, the top of its byte.
    EXPECT_EQ(category.Dabs[0].Pressure, 0x10000);
    EXPECT_EQ(core.Working.Opacity, 255);
}

// The distance must exceed five pixels: (3, 4) is exactly 5 long and is refused, 5.001 is
// accepted. Angles run from +x towards +y, so (10, 10) gives 45 degrees. Moves along an axis count
// as measured but keep the stored direction, which Begin has reset to 0; that is why (-10, 0)
// expects 0 and not 180.
TEST_F(GenericCategoryTest, DirectionIsMeasuredBeyondFivePixelsPerQuadrant)
{
    struct Case {
        double dx, dy;
        bool measured;
        int degrees;
    };
    const Case cases[] = {
        {10, 10, true, 45},   {-10, 10, true, 135}, {-10, -10, true, 225}, {10, -10, true, 315},
        {10, 0, true, 0},     {-10, 0, true, 0},    {0, 10, true, 0},      {3, 4, false, 0},
        {5, 0, false, 0},     {5.001, 0, true, 0},
    };
    for (const Case& c : cases) {
        Begin(At(100, 100));
        category.CurrentPoint = At(100 + c.dx, 100 + c.dy);
        EXPECT_EQ(category.UpdateDirection(), c.measured) << c.dx << "," << c.dy;
        // Radians and degrees are each rounded to 16.16 on the way, so the
        // direction lies within a few 1/65536 of a degree of the exact one.
        EXPECT_EQ(FixedRound(category.CurrentPoint.Direction), c.degrees) << c.dx << "," << c.dy;
        EXPECT_NEAR(category.CurrentPoint.Direction, c.degrees << 16, 16) << c.dx << "," << c.dy;
    }
    // A straight move keeps the last measured direction.
    Begin(At(0, 0));
    category.CurrentPoint = At(-10, 10);
    category.UpdateDirection();
    // This point is straight above or below (-10, 10), not (0, 0). The result depends on
    // UpdateDirection taking the last measured point as its new reference; seen from the origin
    // the angle would be about 108 degrees. CurrentPoint is replaced as a whole, so the 135 comes
    // from the category and not from the point.
    category.CurrentPoint = At(-10, 30);
    category.UpdateDirection();
    EXPECT_EQ(FixedRound(category.CurrentPoint.Direction), 135);
}

// Speed is distance over Time, where Time is the span since the previous point, averaged with the
// stored speed. First case: 5 pixels in 10 units is 0.5, and the mean with 0 is 0.25, or 16384.
TEST_F(GenericCategoryTest, SpeedIsTheMeanOfTheNewAndTheStoredValue)
{
    Begin(At(0, 0));
    category.CurrentPoint = At(5, 0);
    category.CurrentPoint.Time = 10;
    category.UpdateSpeed();
    EXPECT_EQ(category.CurrentPoint.Speed, 16384);  // (0.5 + 0) / 2
    // UpdateSpeed does not move PrevPoint on, so the test does it between the samples.
    category.PrevPoint = category.CurrentPoint;
    category.CurrentPoint = At(5, 0);
    category.CurrentPoint.Time = 0;
    category.UpdateSpeed();
    EXPECT_EQ(category.CurrentPoint.Speed, 16384) << "no time: the stored speed";
    category.CurrentPoint = At(505, 0);
    category.CurrentPoint.Time = 1;
    category.UpdateSpeed();
    // 500 pixels in one unit gives a mean of about 250, cut to 1. The limit applies to the mean:
    // cutting the new value first would give (1 + 0.25) / 2.
    EXPECT_EQ(category.CurrentPoint.Speed, 0x10000) << "at most 1";
    category.PrevPoint = At(0, 0);
    category.StoredSpeed = 0;
    category.CurrentPoint = At(5, 0);
    category.CurrentPoint.Time = 40000;  // a pause of four seconds
    category.UpdateSpeed();
    // 5 / 40000 is about 8 in 16.16, and half of that is 4. A long pause must still yield this
    // small value rather than overflow.
    EXPECT_EQ(category.CurrentPoint.Speed, 4);
}

// Both moves lie 37 pixels from the down point, yet each lays a single dab. PrevPoint stays at the
// down point and LastDabX keeps its far-off start value, so the first ordinary move still walks
// from there.
TEST_F(GenericCategoryTest, FirstAndTimerMovesLayOneDabWithoutWalking)
{
    Begin(At(3, 3));
    for (uint8_t flag : {pfFirstMove, pfTimerMove})
        Move(At(40, 3, 0x10000, flag));
    EXPECT_EQ(category.DabCount, 2);
    EXPECT_EQ(category.PrevPoint.X, 3 << 16);
    EXPECT_EQ(category.LastDabX, -1000000.0f);
}

TEST_F(GenericCategoryTest, EventsArePumpedAtTheFifthDabAndEveryFourthAfter)
{
    int pumps = 0;
    PaintCoreProcessMessagesHook = [&] { ++pumps; };
    Begin(At(0, 0));
    std::vector<int> at;
    for (int dab = 1; dab <= 13; ++dab) {
        const int before = pumps;
        // AfterDab is called directly, since the pumping depends on the dab count and not on
        // anything painted.
        category.AfterDab();
        if (pumps != before)
            at.push_back(dab);
    }
    // The hook captures the local counter by reference and must be removed before that counter
    // goes out of scope.
    PaintCoreProcessMessagesHook = nullptr;
    EXPECT_EQ(at, (std::vector<int>{5, 9, 13}));
}

TEST_F(GenericCategoryTest, SmoothingDropsSamplesCloserThanTheStrengthOverTheScale)
{
    category.WalkFlags = kWalkSmoothing;
    core.Scale = 2.0;  // strength 3 / 2 = 1.5 px
    Begin(At(10, 10));
    EXPECT_EQ(PaintCoreSmoothState.SmoothCount, 1);
    Move(At(11.4, 10));
    EXPECT_EQ(PaintCoreSmoothState.SmoothCount, 1) << "dropped";
    Move(At(11.5, 10));
    EXPECT_EQ(PaintCoreSmoothState.SmoothCount, 2);
    Move(At(30, 10));
    EXPECT_EQ(PaintCoreSmoothState.SmoothCount, 1) << "three entries: the curve is walked";
    EXPECT_FALSE(category.Dabs.empty());
    // After a curve is walked the anchor is the midpoint of the last two samples, here (11.5 + 30)
    // / 2 = 20.75. The next curve continues from there, so the stroke has no gap.
    EXPECT_EQ(PaintCoreSmoothState.SmoothAnchor.X, FixedLerp(0x8000, 30 << 16, static_cast<TFixed>(11.5 * 65536)));
    // The end walks to the up point.
    category.CurrentPoint = At(40, 10);
    category.EndStroke();
    EXPECT_NEAR(category.Dabs.back().X / 65536.0, 40, 6);
    EXPECT_EQ(PaintCoreSmoothState.SmoothAnchor.X, 40 << 16);
    // A new stroke starts over.
    Begin(At(0, 0));
    // The smoothing state is global and outlives the stroke. BeginStroke has to reset it, or the
    // new stroke would be joined to samples of the old one.
    EXPECT_EQ(PaintCoreSmoothState.SmoothCount, 1);
    EXPECT_EQ(PaintCoreSmoothState.SmoothBuffer[2].X, 0);
}

// Dwell returns false while a dragged stroke has no direction yet. Once it is measured, moves
// already waiting in the queue receive it too, up to the up point.
TEST_F(GenericCategoryTest, DwellWaitsForTheDirectionAndStampsItOnTheQueuedMoves)
{
    DragSession session;
    SetPaintCoreSession(&session);
    TCVPaintCorePointsHolder holder(false);
    holder.Thread->Join();  // the points stay queued
    core.Holder = &holder;
    Begin(At(0, 0));
    holder.AddMove(1, 1, 1.0f);
    holder.AddMove(2, 2, 1.0f);
    holder.AddUp(2, 2, 1.0f);

    category.CurrentPoint = At(3, 4);
    EXPECT_FALSE(category.Dwell()) << "five pixels: direction unknown";
    category.CurrentPoint = At(10, -10);
    EXPECT_TRUE(category.Dwell());
    std::vector<TFixed> directions;
    // The queue is built to be shared with the holder's thread, so it is read under its lock.
    holder.Points->Lock();
    holder.Points->ForEach([&](TCVPaintCorePoint& p) {
        directions.push_back(p.Direction);
        return true;
    });
    holder.Points->Unlock();
    ASSERT_EQ(directions.size(), 3u);
    EXPECT_EQ(FixedRound(directions[0]), 315);
    EXPECT_EQ(directions[1], directions[0]);
    EXPECT_EQ(directions[2], 0) << "the up point is not stamped";

    // Timer moves and strokes without a pointer drag need no direction.
    Begin(At(0, 0));
    category.CurrentPoint = At(1, 0, 0x10000, pfTimerMove);
    EXPECT_TRUE(category.Dwell());
    session.Busy = false;
    category.CurrentPoint = At(1, 0);
    EXPECT_TRUE(category.Dwell());
    // The session is a local object, so the global pointer to it must be cleared before the test
    // returns.
    SetPaintCoreSession(nullptr);
}

// Dwell finds the tip missing, sets the abort flag of the holder and remembers it in TipMissing.
// The question waits until EndStroke, which asks once and clears the mark.
TEST_F(GenericCategoryTest, AMissingTipAbortsTheStrokeAndOffersToBuildIt)
{
    TCVPaintCorePointsHolder holder(false);
    holder.Thread->Join();
    core.Holder = &holder;
    core.TipReady = false;
    Begin(At(0, 0));
    EXPECT_FALSE(category.Dwell());
    EXPECT_EQ(holder.Abort.load(), 1);
    EXPECT_EQ(category.TipMissing, 1);

    struct Case {
        int32_t answer;
        bool library;
        std::vector<int32_t> sizes;
    };
    // Answer 7 requests nothing. Answer 6 requests a tip in the size of the library brush, 42, or
    // size 20 when there is no library brush.
    const Case cases[] = {{7, true, {}}, {6, true, {42}}, {6, false, {20}}};
    for (const Case& c : cases) {
        core.RequestedSizes.clear();
        core.Messages.clear();
        // EndStroke clears the mark, so it is set again for each answer.
        category.TipMissing = 1;
        core.Answer = c.answer;
        core.HasLibraryBrush = c.library;
        InitBrushSettings(core.LibraryBrush);
        core.LibraryBrush.Size = 42;
        category.EndStroke();
        EXPECT_EQ(core.Messages, std::vector<int32_t>{0});
        EXPECT_EQ(core.RequestedSizes, c.sizes) << c.answer << c.library;
        EXPECT_EQ(category.TipMissing, 0);
    }
    core.Messages.clear();
    category.EndStroke();
    EXPECT_TRUE(core.Messages.empty()) << "no question without a missing tip";
}

// Seeding twice with the same value makes the next Random(1000) repeat. A draw inside Begin or
// PrepareDab would shift the sequence and change that number.
TEST_F(GenericCategoryTest, JitterZeroDrawsNoRandomNumbers)
{
    RandomSeed(1234);
    const int32_t expected = Random(1000);
    RandomSeed(1234);
    Begin(At(7, 7));
    category.CurrentPoint = At(7, 7);
    ASSERT_TRUE(category.PrepareDab());
    EXPECT_EQ(category.CurrentPoint.X, 7 << 16);
    EXPECT_EQ(Random(1000), expected);
    EXPECT_EQ(core.ColorComputations, 1);

    core.Base.JitterRate = 10;
    core.Base.JitterController = csNone;
    int moved = 0;
    for (int i = 0; i < 50; ++i) {
        // PrepareDab shifts CurrentPoint in place, so the point is set back each time; otherwise
        // the offsets would add up and break the limit of 10 pixels.
        category.CurrentPoint = At(7, 7);
        category.PrepareDab();
        EXPECT_LE(std::abs(category.CurrentPoint.X - (7 << 16)), 10 << 16);
        moved += category.CurrentPoint.X != (7 << 16) || category.CurrentPoint.Y != (7 << 16);
    }
    // A single random offset may be zero, so the test asks for some movement across the 50 tries,
    // not in each one.
    EXPECT_GT(moved, 0);
}

}  // namespace
