/*
 * Checks the paint core from registration to finished pixels: which categories and methods exist,
 * how they are selected, what each brush leaves on the layer, and how tips, timer, abort and
 * window state behave around a stroke. Most tests set up the shared settings, run a stroke and
 * compare the layer's bytes with values worked out by hand or from the tip. Where the moment
 * between two points matters, a test calls BeginStroke and the handlers itself in their usual
 * order. Tests that involve the drawing or generator thread wait for the palette update or for the
 * generator to go idle before they judge the result.
 */
#include <gtest/gtest.h>

#include "PaintCoreStrokeFixture.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "paintcore/PaintCore_Timer.h"

namespace {

// These are positions in the core's category list, so they hold only while the registration order
// checked in the first test stays the same.
constexpr int kCircular = 0, kImageStamp = 1, kCaptured = 2, kAirbrush = 3, kPixelAirbrush = 4, kPixel = 5;

// Compares as many bytes as values are given, in the layer's order of blue, green, red, alpha.
bool SameAs(const uint8_t* pixel, std::initializer_list<int> bgra)
{
    int i = 0;
    for (int v : bgra)
        if (pixel[i++] != v)
            return false;
    return true;
}

using PaintCoreTest = PaintCoreStrokeFixture;

TEST_F(PaintCoreTest, RegistersCategoriesAndMethodsInTheirOrder)
{
    const struct {
        const char* Key;
        uint32_t Capabilities;
    } categories[] = {{"Circular", 0x02A7EF7F},      {"Imagestamp", 0x0260C84F}, {"Captured", 0x02A7ED7F},
                      {"Airbrush", 0x002193F7},      {"Pixel Airbrush", 0x002183F7}, {"Pixel", 0x00004045},
                      {"Hairy Brush", 0x03205677}};
    // The count is asserted first, because the loop below indexes the expected table and follows
    // the returned pointers.
    ASSERT_EQ(7, core->GetCategoryCount());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        TCVPaintCoreGenericCategory* category = core->FindCategory(i);
        ASSERT_NE(nullptr, category);
        EXPECT_EQ(i, category->Id);
        EXPECT_EQ(QString::fromLatin1(categories[i].Key), category->Key);
        EXPECT_EQ(categories[i].Capabilities, category->GetCapabilities());
    }
    // An index one past the end yields null rather than the last category, unlike
    // SetCategoryIndex, which clamps.
    EXPECT_EQ(nullptr, core->FindCategory(7));
    const char* methods[] = {"Cover", "Mild-Cover", "Buildup", "Eraser", "Smear", "Clone", "Other"};
    const int submethods[] = {6, 6, 6, 4, 4, 4, 8};
    ASSERT_EQ(7, core->GetMethodCount());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, core->FindMethod(i));
        EXPECT_EQ(QString::fromLatin1(methods[i]), core->FindMethod(i)->Key);
        EXPECT_EQ(size_t(submethods[i]), core->FindMethod(i)->Submethods.size());
    }
    // The last registered ones are current until brush settings are applied.
    EXPECT_EQ(core->FindCategory(6), core->Category);
    EXPECT_EQ(core->FindMethod(6), core->Method);
    // Lookup by key ignores case, and an unknown key gives -1.
    EXPECT_EQ(0, core->IndexOfMethod(QStringLiteral("COVER")));
    EXPECT_EQ(4, core->IndexOfMethod(QStringLiteral("SMEAR")));
    EXPECT_EQ(-1, core->IndexOfMethod(QStringLiteral("Aquarell")));
    EXPECT_EQ(4, core->IndexOfCategory(QStringLiteral("pixel AIRBRUSH")));
    // The abort command is offered to the shortcut manager.
    EXPECT_EQ(1, shell.CommandId);
    EXPECT_EQ(QStringLiteral("Malen von Pinselstrichen abbrechen"), shell.CommandCaption);
}

TEST_F(PaintCoreTest, SelectionByIndexClampsAndFiresOnce)
{
    std::vector<TCVPaintCoreGenericCategory*> fired;
    core->OnCategoryChange = [&](TCVPaintCoreGenericCategory* c) { fired.push_back(c); };
    // With seven categories, 99 lands on index 6 and -3 further down on index 0. Each call reports
    // its change through the callback once.
    core->SetCategoryIndex(99);
    ASSERT_EQ(1u, fired.size());
    EXPECT_EQ(core->Categories.back(), fired[0]);
    EXPECT_EQ(core->Categories.back(), core->Category);
    core->SetCategoryIndex(-3);
    ASSERT_EQ(2u, fired.size());
    EXPECT_EQ(core->Categories.front(), core->Category);
    EXPECT_TRUE(core->IsCurrentCategory(QStringLiteral("CIRCULAR")));

    // Submethods clamp to the method's list.
    core->SetSubmethodIndex(40);
    // The method registered last is still current here and has 8 submethods, so 40 clamps to 7.
    EXPECT_EQ(7, core->Method->Submethod);
    core->SetSubmethodIndex(-2);
    EXPECT_EQ(0, core->Method->Submethod);

    settings.BrushType = kPixel;
    settings.Submethod = 3;
    core->SetBrushSettings(settings);
    EXPECT_EQ(core->FindCategory(kPixel), core->Category);
    // Brush settings select category and submethod together, with no separate index calls.
    EXPECT_EQ(3, core->Method->Submethod);
    EXPECT_EQ(kPixel, core->GetBaseSettings()->BrushType);
}

TEST_F(PaintCoreTest, AClickLaysOneDabOfTheTip)
{
    // Within one tile, and on the corner where four tiles meet.
    const struct {
        // The second case puts the dab across four tiles, where a mistake in splitting it would
        // leave a gap or an offset.
        int32_t Width, Height;
        StrokePoint At;
    } cases[] = {{64, 48, {20, 15}}, {128, 128, {64, 64}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.At.X);
        MakeLayer(c.Width, c.Height);
        Brush(kCircular);
        Stroke({c.At});
        // The down point, the first move and the up point all fall on the same spot, yet they must
        // add up to a single dab.
        EXPECT_EQ(1, core->Category->DabCount);
        const TCVBrushTip* tip = core->GetTip();
        ASSERT_TRUE(tip->HasPixels());
        const std::vector<uint8_t> pixels = Pixels();
        // Flat cover at full opacity: the binary tip in the paint colour,
        // centred on the click, nothing else.
        int painted = 0;
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x) {
                // Maps the layer pixel back into the tip. For a click at x 20 and a tip 9 pixels
                // wide, 9 / 2 = 4, so x 16 reads tip column 0 and x 24 reads column 8.
                const int32_t tx = x - c.At.X + tip->Width / 2, ty = y - c.At.Y + tip->Height / 2;
                const bool inTip = tx >= 0 && ty >= 0 && tx < tip->Width && ty < tip->Height &&
                                   tip->Pixels[size_t(ty) * tip->Width + tx] != 0;
                const uint8_t* p = At(pixels, x, y);
                if (inTip) {
                    ++painted;
                    EXPECT_TRUE(SameAs(p, {200, 100, 50, 255})) << x << "," << y;
                } else {
                    EXPECT_TRUE(SameAs(p, {10, 20, 30, 255})) << x << "," << y;
                }
            }
        // Guards against a tip that is nearly empty, with which the loop above would pass as well.
        // A circle 9 pixels across covers about 64 pixels.
        EXPECT_GT(painted, 40);
    }
}

TEST_F(PaintCoreTest, TheDrawingThreadPaintsWhatTheHandlersPaint)
{
    const std::vector<StrokePoint> path = {{8, 10}, {20, 14}, {33, 30}, {50, 33}};
    for (int category : {kCircular, kPixel}) {
        SCOPED_TRACE(category);
        Brush(category);
        // Partial opacity makes differences visible: at full cover, a pixel painted twice looks
        // the same as one painted once.
        settings.Opacity = category == kPixel ? 60 : 120;
        MakeLayer(64, 48);
        Stroke(path);
        const std::vector<uint8_t> direct = Pixels();
        // Wipes the first result, so the second stroke starts from the same background and the two
        // can be compared byte for byte.
        MakeLayer(64, 48);
        ASSERT_TRUE(StrokeThroughHolder(path));
        EXPECT_EQ(direct, Pixels());
        // Two blank layers would be equal too, so this makes sure that the direct stroke painted
        // something.
        EXPECT_NE(PaintedBounds(direct).Right, INT32_MIN);
    }
}

TEST_F(PaintCoreTest, TipsRebuiltWhileAQueuedStrokePaintsAreTakenBetweenPoints)
{
    presets.Sheet = {nullptr, 8, 8, 8, 8, 1};
    // One 8 x 8 frame, opaque white, for the image stamp pass.
    presets.SheetPixels.assign(8 * 8 * 4, 255);
    for (int category : {kCircular, kImageStamp}) {
        SCOPED_TRACE(category);
        MakeLayer(64, 48);
        Brush(category);
        core->BeginStroke(&window, QStringLiteral("Pinselstrich"), 3, settings);
        const int before = window.PaletteUpdates;
        TCVPaintCorePointsHolder& holder = *core->PointsHolder;
        holder.AddDown(5, 24, 1.0f);
        holder.AddFirstMove(5, 24, 1.0f);
        // 299 moves creep from x 5 to x 54 (5 + 299 / 6) and wander over rows 24 to 26, which
        // keeps the stroke going long enough for many tip requests to fall into it.
        for (int i = 1; i < 300; ++i)
            holder.AddMove(5 + i / 6, 24 + (i / 20) % 3, 1.0f);
        holder.AddUp(55, 24, 1.0f);
        TCVBrushSettings other = settings;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int k = 0; window.PaletteUpdates == before; ++k) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            // The size cycles through 5 to 13, so consecutive requests differ and cannot be met by
            // the tip just built.
            other.Size = static_cast<uint16_t>(5 + k % 9);
            core->RequestTip(0, other);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        // Requests may still be under way when the stroke ends; they have to finish before the
        // next round changes the brush. The exact pixels depend on timing, so the test only asks
        // that something was painted.
        core->Generator->WaitIdle();
        EXPECT_NE(INT32_MIN, PaintedBounds(Pixels()).Right);
    }
}

TEST_F(PaintCoreTest, StrokeBracketsTheWindowAndRefreshesWhatItPainted)
{
    Brush(kCircular);
    core->BeginStroke(&window, QStringLiteral("Pinselstrich"), 3, settings);
    TCVPaintCorePoint down = Point(pkDown, pfOrdinary, {10, 10});
    core->PointDown(down);
    // The window state switches at the down point, before any move has arrived, and switches back
    // at the up point.
    EXPECT_TRUE(window.NoBackground);
    EXPECT_FALSE(window.OutlineVisible);
    EXPECT_TRUE(shell.Busy);
    uint8_t done = 0;
    TCVPaintCorePoint first = Point(pkMove, pfFirstMove, {10, 10});
    core->PointDwell(first, done);
    core->PointMove(first);
    TCVPaintCorePoint move = Point(pkMove, pfOrdinary, {40, 30});
    core->PointMove(move);
    TCVPaintCorePoint up = Point(pkUp, pfOrdinary, {40, 30});
    core->PointUp(up);
    EXPECT_FALSE(window.NoBackground);
    EXPECT_TRUE(window.OutlineVisible);
    // The whole list is compared, so an extra or repeated switch of the busy flag during the
    // stroke would fail as well.
    EXPECT_EQ((std::vector<bool>{true, false}), shell.BusyChanges);
    EXPECT_EQ(1, window.PaletteUpdates);
    EXPECT_EQ(19, window.LastPaletteFlags);
    EXPECT_EQ(5, window.LastPaletteRebuild);
    // The view was told about every painted pixel by the time the up point
    // flushed the pending rectangle.
    const TFGERect painted = PaintedBounds(Pixels());
    ASSERT_FALSE(refreshed.empty());
    // Joins all reported rectangles into one. It must contain the painted bounds but may be
    // larger, hence the one-sided comparisons.
    TFGERect shown = refreshed.front();
    for (const TFGERect& r : refreshed)
        shown = {std::min(shown.Left, r.Left), std::min(shown.Top, r.Top), std::max(shown.Right, r.Right),
                 std::max(shown.Bottom, r.Bottom)};
    EXPECT_LE(shown.Left, painted.Left);
    EXPECT_LE(shown.Top, painted.Top);
    EXPECT_GE(shown.Right, painted.Right);
    EXPECT_GE(shown.Bottom, painted.Bottom);
    // An empty pending rectangle shows that the up point left nothing waiting to be refreshed.
    EXPECT_EQ((TFGERect{0, 0, 0, 0}), PendingViewRect());
}

TEST_F(PaintCoreTest, CapturedBrushPaintsTheCapturedTip)
{
    // A 6 x 6 tip: an L of coverage 200, nothing elsewhere.
    presets.Captured.assign(36, 0);
    for (int i = 0; i < 6; ++i) {
        // Index i * 6 is the left column and 30 + i the sixth row; both loops write the corner at
        // index 30.
        presets.Captured[size_t(i) * 6] = 200;
        presets.Captured[30 + size_t(i)] = 200;
    }
    presets.CapturedWidth = presets.CapturedHeight = 6;
    Brush(kCaptured);
    settings.Size = 6;
    settings.Captured = 4711;
    Stroke({{30, 20}});
    // The number is arbitrary; it shows that the identifier in the settings reaches the preset
    // library unchanged.
    EXPECT_EQ(4711u, presets.RequestedCaptured);
    const std::vector<uint8_t> pixels = Pixels();
    // The dab's left column and bottom row in the paint colour (flat cover
    // makes the tip binary), the rest untouched.
    for (int32_t y = 17; y < 23; ++y)
        for (int32_t x = 27; x < 33; ++x) {
            const bool inL = x == 27 || y == 22;
            EXPECT_EQ(inL, SameAs(At(pixels, x, y), {200, 100, 50, 255})) << x << "," << y;
            if (!inL)
                EXPECT_TRUE(SameAs(At(pixels, x, y), {10, 20, 30, 255})) << x << "," << y;
        }
    EXPECT_EQ((TFGERect{27, 17, 33, 23}), PaintedBounds(pixels));
}

TEST_F(PaintCoreTest, ImageStampKeepsItsColoursAtFullGrainAndTakesTheForegroundAtNone)
{
    // Two 5 x 5 frames side by side: the first red, the second green (red,
    // green, blue, alpha as the library keeps them).
    presets.Sheet.Width = 10;
    presets.Sheet.Height = 5;
    presets.Sheet.FrameWidth = presets.Sheet.FrameHeight = 5;
    presets.Sheet.FrameCount = 2;
    presets.SheetPixels.resize(10 * 5 * 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            // A sheet row runs through both frames, so the row length is 10 pixels and the second
            // frame starts at x 5.
            uint8_t* p = &presets.SheetPixels[(size_t(y) * 10 + x) * 4];
            p[0] = x < 5 ? 250 : 0;
            p[1] = x < 5 ? 0 : 240;
            p[2] = 0;
            p[3] = 255;
        }
    const struct {
        uint8_t Grain;
        // The red frame is 250, 0, 0 in the library's order and comes out as 0, 0, 250 in the
        // layer's order. Green anywhere would mean that the wrong frame was used.
        std::initializer_list<int> Expected;  // blue, green, red, alpha
    } cases[] = {
        {255, {0, 0, 250, 255}},
        {0, {200, 100, 50, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Grain));
        MakeLayer(64, 48);
        Brush(kImageStamp);
        settings.Size = 5;
        settings.Grain = c.Grain;
        settings.GrainController = csNone;
        settings.ImageStampController = csNone;  // frame 0
        // The two cases differ in grain alone; dropping the tip keeps the second from painting
        // with the one built for the first.
        core->InvalidateTip();
        Stroke({{30, 20}});
        const std::vector<uint8_t> pixels = Pixels();
        EXPECT_TRUE(SameAs(At(pixels, 30, 20), c.Expected));
        const TFGERect bounds = PaintedBounds(pixels);
        // A 5 pixel frame centred on 30 covers 28 to 32. The left limit leaves one pixel of slack.
        EXPECT_GE(bounds.Left, 27);
        EXPECT_LE(bounds.Right, 33);
        EXPECT_FALSE(core->GetHardTip());
    }
}

// The stamp frames are rebuilt with the tip, on the generator's thread while
// a stroke may be painting: a dab laid during a rebuild paints the frames
// built before it.
TEST_F(PaintCoreTest, ImageStampDabsLaidWhileTheFramesAreRebuiltPaintTheEarlierFrames)
{
    presets.Sheet = {nullptr, 8, 8, 8, 8, 1};
    presets.SheetPixels.assign(8 * 8 * 4, 255);
    Brush(kImageStamp);
    settings.ImageStampController = csNone;
    core->BeginStroke(&window, QStringLiteral("Pinselstrich"), 3, settings);
    TCVPaintCorePoint down = Point(pkDown, pfOrdinary, {10, 24});
    core->PointDown(down);
    TCVPaintCorePoint first = Point(pkMove, pfFirstMove, {10, 24});
    uint8_t done = 0;
    core->PointDwell(first, done);
    ASSERT_EQ(1, done);
    core->PointMove(first);
    bool painted = false;
    // The core asks the library for the sheet while it rebuilds the tip, so this hook runs in the
    // middle of the rebuild and lays its dabs there.
    presets.OnStampSheet = [&] {
        if (painted)
            return;
        // Set before the moves are sent, so a further sheet request, even one made by those moves,
        // returns at once instead of nesting.
        painted = true;
        for (int32_t x = 15; x <= 50; x += 5) {
            TCVPaintCorePoint move = Point(pkMove, pfOrdinary, {x, 24});
            move.Time = 10;
            core->PointMove(move);
        }
    };
    TCVBrushSettings other = settings;
    // A size other than the stroke's 9 gives the rebuild a different tip to make.
    other.Size = 13;
    core->BuildTipSync(0, other);
    // The hook refers to local variables and the stroke is not over yet, so it is removed before
    // the up point.
    presets.OnStampSheet = nullptr;
    ASSERT_TRUE(painted);
    // The dabs of the moves, laid during the rebuild, cover their way.
    const std::vector<uint8_t> pixels = Pixels();
    // The first move and the eight moves of the hook make nine points; more than ten dabs means
    // that the way between the points was filled too.
    EXPECT_GT(core->Category->DabCount, 10);
    for (int32_t x = 10; x <= 40; ++x)
        EXPECT_FALSE(SameAs(At(pixels, x, 24), {10, 20, 30, 255})) << x;
    TCVPaintCorePoint up = Point(pkUp, pfOrdinary, {50, 24});
    core->PointUp(up);
}

TEST_F(PaintCoreTest, AirbrushesSprayInsideTheTipInTheirColour)
{
    for (int category : {kAirbrush, kPixelAirbrush}) {
        SCOPED_TRACE(category);
        MakeLayer(64, 48);
        Brush(category);
        settings.Size = 21;
        settings.AirbrushFlow = 255;
        settings.FlowController = csNone;
        Stroke({{30, 24}, {31, 24}, {32, 24}});
        // The first move repeats the down point's position, but it must not add a fourth dab.
        EXPECT_EQ(3, core->Category->DabCount);  // one dab at every point
        const std::vector<uint8_t> pixels = Pixels();
        int painted = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint8_t* p = At(pixels, x, y);
                if (SameAs(p, {10, 20, 30, 255}))
                    continue;
                ++painted;
                // Within the tip's circle around one of the points.
                EXPECT_LE((x - 31) * (x - 31) + (y - 24) * (y - 24), 13 * 13) << x << "," << y;
                // Towards the paint colour, never past it.
                EXPECT_GE(p[0], 10);
                EXPECT_LE(p[0], 200);
                EXPECT_GE(p[1], 20);
                EXPECT_LE(p[1], 100);
            }
        // The spray is random, so the test asks only that some droplets landed, not how many.
        EXPECT_GT(painted, 0);
    }
}

TEST_F(PaintCoreTest, PixelBrushLaysOneCoatOverTheStrokeStart)
{
    Brush(kPixel);
    settings.Size = 1;
    settings.Opacity = 50;
    settings.AntiAlias = 1;  // ignored by the pixel brush
    // Back and forth over the same row: every pixel gets many dabs.
    Stroke({{10, 20}, {30, 20}, {10, 20}, {30, 20}});
    const std::vector<uint8_t> pixels = Pixels();
    // A one pixel brush from x 10 to x 30 marks 21 pixels in a single row; 31 and 21 are the
    // exclusive ends.
    EXPECT_EQ((TFGERect{10, 20, 31, 21}), PaintedBounds(pixels));
    // One coat: the stroke colour painted into the start pixel at the base
    // opacity, mixed into the pixel at the working share (the working
    // opacity is the base percentage as a byte: the whole coat).
    uint8_t coat[4] = {10, 20, 30, 255};
    const uint8_t stroke[3] = {200, 100, 50};
    const uint8_t base = PercentToByte[50];
    PaintColor32(stroke, coat, base);
    uint8_t expected[4] = {10, 20, 30, 255};
    MixPixel32(coat, expected, GetPercentRow(RatioTable[PercentToByte[50]][base])[255]);
    for (int32_t x = 10; x <= 30; ++x)
        EXPECT_TRUE(SameAs(At(pixels, x, 20), {expected[0], expected[1], expected[2], expected[3]})) << x;
    // Pins the computed value to plain numbers, so an error in the shared tables cannot shift both
    // sides unnoticed. Blue ends at 104, about half the way from 10 to 200.
    EXPECT_TRUE(SameAs(expected, {104, 59, 39, 255}));
}

TEST_F(PaintCoreTest, TransparencyLockedLayersKeepAlphaExceptUnderTheAirbrush)
{
    const struct {
        int Category;
        uint8_t Locks;
        bool Painted;
    } cases[] = {
        {kCircular, 0, true},
        {kCircular, kLayerLockTransparency, false},
        {kCircular, kLayerLockAll, false},
        {kAirbrush, kLayerLockTransparency, true},  // the airbrushes use the plain routines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Category << " locks " << int(c.Locks));
        // A fully transparent layer shows the lock best: any paint would have to raise alpha from
        // 0. PaintedBounds gets the same colour below, as its default background would not match.
        MakeLayer(64, 48, PackARGB(0, 0, 0, 0));
        // The layer is reused, so each case sets its locks afresh, including 0 to remove those of
        // the case before.
        layer->SetLocks(c.Locks);
        Brush(c.Category);
        settings.Size = 15;
        settings.AirbrushFlow = 255;
        Stroke({{30, 24}});
        const std::vector<uint8_t> pixels = Pixels();
        EXPECT_EQ(c.Painted, PaintedBounds(pixels, PackARGB(0, 0, 0, 0)).Right != INT32_MIN);
    }
}

TEST_F(PaintCoreTest, TheAirbrushTimerRunsOnlyForContinuousCategories)
{
    const struct {
        int Category;
        uint8_t Continuous;
        bool Enabled;
    } cases[] = {{kAirbrush, 1, true}, {kAirbrush, 0, false}, {kPixel, 1, false}, {kCircular, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Category);
        Brush(c.Category);
        settings.ContinuousDraw = c.Continuous;
        core->BeginStroke(&window, QStringLiteral("Pinselstrich"), 3, settings);
        TCVPaintCorePoint down = Point(pkDown, pfOrdinary, {10, 10});
        core->PointDown(down);
        EXPECT_EQ(c.Enabled, core->Timer->Enabled());
        // The up point comes without a first move, so it has to stop the timer even after a stroke
        // that never moved.
        TCVPaintCorePoint up = Point(pkUp, pfOrdinary, {10, 10});
        core->PointUp(up);
        EXPECT_FALSE(core->Timer->Enabled());
    }
    EXPECT_EQ(100, core->Timer->Interval());
}

// The timer asks the session whether a pointer drag is going on; Busy is the switch the test flips
// for that.
class DragSession : public TCVPaintCoreSession {
public:
    bool PointerDragBusy() const override { return Busy; }
    void SetPointerDragBusy(bool busy) override { Busy = busy; }
    bool EventPlayback() const override { return false; }
    bool Busy = false;
};

TEST_F(PaintCoreTest, TheTimerQueuesAMoveAtTheRestingPenWhileTheDragLasts)
{
    DragSession session;
    SetPaintCoreSession(&session);
    Brush(kAirbrush);
    // No stroke is begun; applying the settings is enough to make the airbrush the current
    // category, whose point the timer reads.
    core->SetBrushSettings(settings);
    core->Category->CurrentPoint.X = (12 << 16) + 0xC000;  // 12.75
    core->Category->CurrentPoint.Y = (7 << 16) + 0x4000;   // 7.25
    core->Category->CurrentPoint.Pressure = 0x8000;
    core->AirbrushTimer();  // no drag: nothing
    EXPECT_EQ(0, core->PointsHolder->Points->Count());
    session.Busy = true;
    core->AirbrushTimer();
    // The session is a local object, so the link is cut before an assertion can leave the test.
    SetPaintCoreSession(nullptr);
    ASSERT_EQ(1, core->PointsHolder->Points->Count());
    TCVPaintCorePoint queued;
    core->PointsHolder->Points->ForEach([&](TCVPaintCorePoint& p) {
        queued = p;
        return false;
    });
    core->PointsHolder->Clear();
    EXPECT_EQ(pfTimerMove, queued.Flag);
    // The queued position is rounded to whole pixels, 12.75 to 13 and 7.25 to 7, while the
    // pressure passes unchanged.
    EXPECT_EQ(13 << 16, queued.X);
    EXPECT_EQ(7 << 16, queued.Y);
    EXPECT_EQ(0x8000, queued.Pressure);
}

TEST_F(PaintCoreTest, TipRequestsWaitForTheRunningApplication)
{
    Brush(kCircular);
    // Without a tip from earlier, a ready tip further down can only come from a request made here.
    core->InvalidateTip();
    shell.Running = false;
    core->RequestTip(0, settings);
    core->BuildTipSync(0, settings);
    // While the application is not running, neither the queued nor the direct request builds
    // anything, and nothing is left pending for later.
    EXPECT_EQ(0, core->Generator->Pending());
    EXPECT_FALSE(core->SharedTip().Ready());
    shell.Running = true;
    core->RequestTip(0, settings);
    core->Generator->WaitIdle();
    EXPECT_TRUE(core->SharedTip().Ready());
}

TEST_F(PaintCoreTest, AMissingTipStopsTheStrokeAndAsksToBuildIt)
{
    Brush(kCaptured);  // no captured tip: the tip cannot be built
    core->BeginStroke(&window, QStringLiteral("Pinselstrich"), 3, settings);
    TCVPaintCorePoint down = Point(pkDown, pfOrdinary, {10, 10});
    core->PointDown(down);
    // Starts at 1, so the 0 expected below must have been written by PointDwell.
    uint8_t done = 1;
    TCVPaintCorePoint first = Point(pkMove, pfFirstMove, {10, 10});
    core->PointDwell(first, done);
    EXPECT_EQ(0, done);
    EXPECT_EQ(1, core->PointsHolder->Abort.load());
    // The test lowers the flag itself, so PointUp ends the stroke with no abort pending.
    core->PointsHolder->Abort.store(0);
    TCVPaintCorePoint up = Point(pkUp, pfOrdinary, {10, 10});
    core->PointUp(up);
    // Exactly one message, of kind 0, for the whole stroke, and the layer stays untouched.
    EXPECT_EQ((std::vector<int32_t>{0}), shell.Messages);
    EXPECT_EQ(PaintedBounds(Pixels()).Right, INT32_MIN);
}

TEST_F(PaintCoreTest, AWalkFlagOverrideLastsOneStroke)
{
    Brush(kCircular);
    core->SetBrushSettings(settings);
    auto* category = dynamic_cast<TCVPaintCoreGenericCategoryEx*>(core->Category);
    ASSERT_NE(nullptr, category);
    // Read after the settings are applied, since these are the flags that the end of the stroke
    // must bring back.
    const uint8_t flags = category->WalkFlags;
    core->SetCategoryOverride(4);
    EXPECT_EQ(4, category->WalkFlags);
    Stroke({{10, 10}, {20, 10}});
    EXPECT_EQ(flags, category->WalkFlags);
    EXPECT_EQ(0, core->OverrideActive);
}

TEST_F(PaintCoreTest, AbortNeedsTheBrushToolAndABusyStroke)
{
    const struct {
        int32_t Tool;
        bool Busy;
        uint8_t Abort;
    } cases[] = {{0, true, 1}, {3, true, 0}, {0, false, 0}};
    for (const auto& c : cases) {
        // Points stay queued: the drawing thread hands nothing over while
        // this thread processes no events.
        core->PointsHolder->Abort.store(0);
        core->PointsHolder->AddMove(5, 5, 1.0f);
        shell.Tool = c.Tool;
        shell.Busy = c.Busy;
        // Calls the handler the core registered with the shell when it was set up, as the shortcut
        // would.
        shell.Command();
        EXPECT_EQ(c.Abort, core->PointsHolder->Abort.load());
        core->PointsHolder->Clear();
    }
}

}  // namespace
