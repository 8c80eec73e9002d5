/*
 * Tests the colour picker, the dropper tool on top of it, and the tool that drags the two
 * vanishing points of a perspective grid. Picking blends the visible layers at one point, sampling
 * averages several such picks, and the dropper puts the result into the active colour slot. The
 * grid tool maps a press to a handle and then moves one or both coordinates of a point through
 * callbacks. Both fixtures point globals at their own members and clear or restore them
 * afterwards, so tests do not see each other's state.
 */
#include "ToolsTestSupport.h"

#include "engine/CVLayers.h"
#include "foundation/CVSecretStore.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/PreferencesManager.h"
#include "operations/PaintFormHelper.h"
#include "presets/ColorManager.h"
#include "tools/DropperTool.h"
#include "tools/InputControllerManager.h"
#include "tools/VanishingGridTool.h"
#include "tools/ToolPropertiesLink.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// View and image coordinates are set to the same values, so a test can state one point and ignore
// scrolling and zoom.
TCVToolInput Input(int32_t x, int32_t y, uint8_t button = 0)
{
    TCVToolInput input;
    input.ViewX = input.ImageX = x;
    input.ViewY = input.ImageY = y;
    input.Button = button;
    input.Shift = 8;
    return input;
}

struct Bgra
{
    int B, G, R, A;
};

// The shift binds tighter than the mask, so each part is moved down first and then cut to 8 bits:
// 0xDEADBEEF gives B 0xEF, G 0xBE, R 0xAD, A 0xDE.
Bgra Split(uint32_t c) { return {int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF), int(c >> 24)}; }

// Each part must lie within 0 to 255, since a larger one would spill into its neighbour.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

class DropperToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PreferencesManager = &Preferences;
        Context.Document = &Window.Doc;
        Host.Window = &Window;
        SetToolHost(&Host);
        InputControllerManager = &Inputs;
        Inputs.SetActiveForm(&Window);
        // The link is saved and emptied, so that just the callbacks a test sets itself are called.
        SavedOptions = ToolPropertiesLink;
        ToolPropertiesLink = {};
        ColorManager = &Colors;
    }
    // The globals point at members of this fixture, so they must be reset before the members are
    // destroyed.
    void TearDown() override
    {
        ColorManager = nullptr;
        ToolPropertiesLink = SavedOptions;
        InputControllerManager = nullptr;
        SetToolHost(nullptr);
        PreferencesManager = nullptr;
    }
    // The new layer lands on top of the others and becomes the active one, which is why the active
    // layer can be returned as the one just added. The default size covers the whole 200 x 100
    // image.
    TCVLayer* Add(uint32_t argb, TFGEBlendMode mode = bmBlend, uint8_t opacity = 255, int32_t w = 200, int32_t h = 100)
    {
        EXPECT_TRUE(AddBitmapLayer(&Context, QStringLiteral("L"), w, h, 3, argb, -1, opacity, 0, mode, false));
        return GetActiveLayer(&Context);
    }
    Bgra Pick(int32_t x, int32_t y, bool expected = true)
    {
        // A conspicuous start value, so that a pick which failed to write its result would show up
        // in the comparisons.
        uint32_t colour = 0xDEADBEEF;
        EXPECT_EQ(expected, PickCompositeColor(&Window, x, y, colour)) << x << "," << y;
        return Split(colour);
    }

    QTemporaryDir Home;
    TCVPreferencesManager Preferences;
    FakeHost Host;
    FakeWindow Window;
    TCVDocumentContext Context;
    TCVInputControllerManager Inputs;
    TCVColorManager Colors;
    TCVToolPropertiesLink SavedOptions;
};

TEST_F(DropperToolTest, TheCompositeBlendsVisibleLayersBottomUpOntoTransparentBlack)
{
    // Nothing without layers, and the answer starts as transparent black.
    uint32_t colour = 1;
    EXPECT_FALSE(PickCompositeColor(&Window, 5, 5, colour));
    EXPECT_EQ(0u, colour);
    EXPECT_FALSE(PickCompositeColor(nullptr, 5, 5, colour));

    Add(Argb(255, 200, 100, 50));
    Bgra c = Pick(10, 10);
    EXPECT_EQ(50, c.B);
    EXPECT_EQ(100, c.G);
    EXPECT_EQ(200, c.R);
    EXPECT_EQ(255, c.A);

    // Multiply of an opaque (128, 255, 0) over it.
    TCVLayer* multiply = Add(Argb(255, 128, 255, 0), bmMultiply);
    // Red is 200 x 128 / 255, about 100; green is 100 x 255 / 255; blue is multiplied by 0.
    c = Pick(10, 10);
    EXPECT_NEAR(100, c.R, 1);
    EXPECT_NEAR(100, c.G, 1);
    EXPECT_EQ(0, c.B);
    EXPECT_EQ(255, c.A);
    // A hidden layer does not take part.
    multiply->SetVisible(false);
    EXPECT_EQ(200, Pick(10, 10).R);

    // Half the master alpha: white over (200, 100, 50) goes half way.
    Add(Argb(255, 255, 255, 255), bmBlend, 128);
    // 128 / 255 of the way to white: red 200 + 55 x 0.5 is about 228, green 178 and blue 153. The
    // tolerance of 3 leaves room for rounding.
    c = Pick(10, 10);
    EXPECT_NEAR(228, c.R, 3);
    EXPECT_NEAR(178, c.G, 3);
    EXPECT_NEAR(153, c.B, 3);
    // Groups never take part; an empty group changes nothing.
    ASSERT_TRUE(AddGroupLayer(&Context, QStringLiteral("G"), -1, 0, false));
    EXPECT_NEAR(228, Pick(10, 10).R, 3);
    // Outside the image nothing is read.
    Pick(-1, 10, false);
    // 200 and 100 are the first column and row outside the image.
    Pick(200, 10, false);
    Pick(10, 100, false);
}

TEST_F(DropperToolTest, AHalfTransparentPixelAloneKeepsItsAlphaAndTheLastLayerDecides)
{
    Add(Argb(128, 255, 0, 0));
    const Bgra c = Pick(3, 3);
    EXPECT_EQ(128, c.A);
    EXPECT_GT(c.R, 0);
    EXPECT_EQ(0, c.G);
    EXPECT_EQ(0, c.B);

    // A fully transparent layer on top of transparent pixels answers false.
    TCVDocumentContext other;
    FakeWindow empty;
    other.Document = &empty.Doc;
    ASSERT_TRUE(AddBitmapLayer(&other, QStringLiteral("T"), 200, 100, 3, Argb(0, 0, 0, 0), -1, 255, 0, bmBlend, false));
    uint32_t colour = 0;
    EXPECT_FALSE(PickCompositeColor(&empty, 3, 3, colour));
}

TEST_F(DropperToolTest, ALayersLocationLimitsWhereItTakesPart)
{
    Add(Argb(255, 10, 10, 10));
    TCVLayer* small = Add(Argb(255, 240, 240, 240), bmBlend, 255, 20, 10);
    // 50.4 rounds to 50 and 70.4 to 70, so the layer covers columns 50 to 69 and rows 20 to 29.
    small->SetLocation({50.4f, 20.0f, 70.4f, 30.0f});
    EXPECT_EQ(240, Pick(50, 20).R); // left and top inclusive, rounded
    EXPECT_EQ(240, Pick(69, 29).R);
    EXPECT_EQ(10, Pick(70, 25).R); // right and bottom exclusive
    EXPECT_EQ(10, Pick(60, 30).R);
    EXPECT_EQ(10, Pick(49, 25).R);
}

TEST_F(DropperToolTest, AveragesCountOnlyThePointsThatAnswered)
{
    Add(Argb(255, 200, 0, 0));
    uint32_t colour = 0;
    // At the corner only 3 x 3 of the 5 x 5 points lie inside.
    ASSERT_TRUE(TCVDropperTool::SampleArea(&Window, 0, 0, 2, colour));
    // The sum must be divided by the 9 points that answered. Dividing by all 25 would give 72.
    EXPECT_EQ(200, Split(colour).R);
    EXPECT_EQ(255, Split(colour).A);
    // Half of a 3 x 3 area covered by a brighter layer: integer division of the sums.
    TCVLayer* right = Add(Argb(255, 100, 0, 0), bmBlend, 255, 100, 100);
    right->SetLocation({100.0f, 0.0f, 200.0f, 100.0f});
    ASSERT_TRUE(TCVDropperTool::SampleArea(&Window, 100, 50, 1, colour));
    // The area covers columns 99 to 101. Column 99 gives three points of 200, the other two
    // columns six points of 100, and 1200 / 9 is cut to 133.
    EXPECT_EQ((3 * 200 + 6 * 100) / 9, Split(colour).R);
    // The points run from -12 to -8, so not one of them answers and there is nothing to average.
    EXPECT_FALSE(TCVDropperTool::SampleArea(&Window, -10, -10, 2, colour));
}

TEST_F(DropperToolTest, APressSetsTheActiveSlotAndHoverShowsTheSwatch)
{
    Add(Argb(255, 30, 60, 90));
    TCVDropperTool tool;
    std::vector<std::pair<uint32_t, bool>> swatch;
    ToolPropertiesLink.ShowDropperColor = [&](uint32_t c, bool shown) { swatch.emplace_back(c, shown); };

    // The background slot is made active to show that the press follows the active slot instead of
    // a fixed one.
    Colors.SetActiveSlot(csBackground);
    tool.MouseDown(&Window, Input(4, 4));
    EXPECT_TRUE(Host.Busy);
    EXPECT_TRUE(Host.Dragging);
    const TRGBTriple background = Colors.Background();
    EXPECT_EQ(30, background.Red);
    EXPECT_EQ(60, background.Green);
    EXPECT_EQ(90, background.Blue);
    // Moving with the button held changes neither colour nor swatch.
    tool.MouseMove(&Window, Input(300, 300));
    EXPECT_TRUE(swatch.empty());
    tool.MouseUp(&Window, Input(300, 300));
    EXPECT_FALSE(Host.Busy);
    EXPECT_FALSE(Host.Dragging);

    // Outside the image the colours stay.
    Colors.SetActiveSlot(csForeground);
    const TRGBTriple before = Colors.Foreground();
    tool.MouseDown(&Window, Input(-5, 4));
    tool.MouseUp(&Window, Input(-5, 4));
    EXPECT_EQ(before.Red, Colors.Foreground().Red);
    EXPECT_EQ(before.Blue, Colors.Foreground().Blue);

    // The swatch takes the platform colour (red low).
    tool.MouseMove(&Window, Input(4, 4));
    ASSERT_EQ(1u, swatch.size());
    EXPECT_EQ(uint32_t(90 << 16 | 60 << 8 | 30), swatch[0].first);
    EXPECT_TRUE(swatch[0].second);
    tool.MouseMove(&Window, Input(-4, 4));
    EXPECT_FALSE(swatch.back().second);
    tool.MouseLeave(&Window);
    // Leaving the view reports colour 0 and hides the swatch.
    EXPECT_EQ(std::make_pair(0u, false), swatch.back());
}

TEST_F(DropperToolTest, AltLendsTheDropperExceptToTheStampAndTheModeIsKept)
{
    ToolSetup setup;
    RegisterDropperTool();
    // The tools are cleared and created again after the registration, so that the manager builds
    // its set with the dropper in it.
    setup.Manager->ClearTools();
    setup.Manager->CreateTools();
    auto* dropper = dynamic_cast<TCVDropperTool*>(setup.Manager->Tool(tiDropper));
    ASSERT_NE(nullptr, dropper);
    uint16_t alt = 18;
    EXPECT_TRUE(dropper->IsTemporaryKey(alt, 2));
    // The shift state must match exactly: 2 is accepted, while 3 has an extra bit and is refused.
    EXPECT_FALSE(dropper->IsTemporaryKey(alt, 3));
    uint16_t other = 17;
    EXPECT_FALSE(dropper->IsTemporaryKey(other, 2));
    setup.Manager->SelectTool(tiStamp);
    EXPECT_FALSE(dropper->IsTemporaryKey(alt, 2));

    TGenericXMLParserUTF8 session(Home.filePath(QStringLiteral("s.xml")), false);
    // The mode is the number of pixels on each side of the centre: 2 gives 5 x 5 and 0 a single
    // pixel. Case is ignored, and an unknown word gives 0.
    const std::pair<const char*, int32_t> modes[] = {{"5x5", 2}, {"3X3", 1}, {"1x1", 0}, {"7x7", 0}};
    for (const auto& [word, mode] : modes) {
        session.WriteString(QStringLiteral("DropperTool"), QStringLiteral("Mode"), QString::fromLatin1(word));
        // Set before each load, so that a mode left over from the previous word cannot pass for
        // the loaded one.
        dropper->SetSampleMode(1);
        dropper->LoadSettings(session);
        EXPECT_EQ(mode, dropper->SampleMode()) << word;
    }
    dropper->SetSampleMode(2);
    dropper->SaveSettings(session);
    EXPECT_EQ(QStringLiteral("5x5"), session.ReadString(QStringLiteral("DropperTool"), QStringLiteral("Mode"), {}));
    EXPECT_EQ(crDropper, dropper->GetCursor());
}

// ---- The perspective-grid tool

TEST(PerspectiveGridHandleTest, TheFirstTestThatHoldsGivesTheHandle)
{
    struct Case
    {
        int32_t X, Y;
        QPoint P, Q;
        double Scale;
        int32_t Handle;
    };
    const QPoint p(100, 50), q(400, 80);
    const Case cases[] = {
        {105, 45, p, q, 1.0, ghPoint1},
        {110, 60, p, q, 1.0, ghPoint1},   // bounds inclusive
        {111, 50, p, q, 1.0, ghHeight1},  // on the first point's line only
        {-300, 55, p, q, 1.0, ghHeight1},
        {395, 85, p, q, 1.0, ghPoint2},
        {250, 90, p, q, 1.0, ghHeight2},
        {400, 300, p, q, 1.0, ghHorizontal2},
        {250, 200, p, q, 1.0, ghNone},
        {140, 90, p, q, 0.25, ghPoint1},  // at 25 % the tolerance is 40 image pixels
        {141, 91, p, q, 0.25, ghHeight2}, // 41 from P, 11 from Q's line
        {105, 55, p, q, 2.0, ghPoint1},   // at 200 % it is 5
        {106, 54, p, q, 2.0, ghHeight1},
        {100, 56, p, q, 2.0, ghNone},
        {250, 50, p, QPoint(400, 50), 1.0, ghHeight1}, // the same height: test 2 wins over test 4
        {400, 52, p, QPoint(400, 55), 1.0, ghHeight1}, // and over test 3
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Handle, GridHandleAt(c.X, c.Y, c.P, c.Q, c.Scale)) << c.X << "," << c.Y << " at " << c.Scale;
}

// Replaces the link to the real grid with lambdas over P, Q and two maps. The setters write the
// same points the getters return, so a drag can be followed through several calls.
class PerspectiveGridToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Saved = PerspectiveGridLink;
        TCVPerspectiveGridLink& link = PerspectiveGridLink;
        // Looking up an unknown window inserts false, so the grid is hidden until a test sets the
        // entry.
        link.IsPerspectiveGridVisible = [this](TCVDocumentWindow* w) { return Visible[w]; };
        link.SetPerspectiveGridEditing = [this](TCVDocumentWindow* w, bool on) { Editing[w] = on; };
        link.GetVanishingPoint1 = [this](TCVDocumentWindow*) { return P; };
        link.GetVanishingPoint2 = [this](TCVDocumentWindow*) { return Q; };
        link.SetVanishingPoint1 = [this](TCVDocumentWindow*, const QPoint& v) { P = v; };
        link.SetVanishingPoint2 = [this](TCVDocumentWindow*, const QPoint& v) { Q = v; };
        link.RefreshDocumentView = [this](TCVDocumentWindow*) { ++Repaints; };
        Host.Window = &Window;
        SetToolHost(&Host);
        InputControllerManager = &Inputs;
        Inputs.SetActiveForm(&Window);
    }
    void TearDown() override
    {
        InputControllerManager = nullptr;
        SetToolHost(nullptr);
        PerspectiveGridLink = Saved;
    }

    TCVPerspectiveGridLink Saved;
    std::map<TCVDocumentWindow*, bool> Visible;
    std::map<TCVDocumentWindow*, bool> Editing;
    QPoint P {100, 50};
    QPoint Q {400, 80};
    int Repaints = 0;
    FakeHost Host;
    FakeWindow Window;
    TCVInputControllerManager Inputs;
    TCVPerspectiveGridTool Tool;
};

TEST_F(PerspectiveGridToolTest, WithTheGridHiddenNothingActs)
{
    EXPECT_FALSE(Tool.CanAct());
    EXPECT_EQ(crNoAction, Tool.GetCursor());
    // The press hits the first point exactly, so only the hidden grid can be what stops it.
    Tool.MouseDown(&Window, Input(100, 50));
    EXPECT_FALSE(Host.Busy);
    Tool.MouseMove(&Window, Input(300, 300));
    EXPECT_EQ(QPoint(100, 50), P);
}

TEST_F(PerspectiveGridToolTest, DragsMoveTheVanishingPointsByTheHandle)
{
    Visible[&Window] = true;
    // At scale 1 the handles reach 10 image pixels, which the press points below rely on.
    Window.View->SetScale(1.0f);
    EXPECT_TRUE(Tool.CanAct());
    struct Case
    {
        QPoint Press;
        QPoint To;
        QPoint P, Q;
    };
    // A dragged point goes to the pointer itself and does not keep the offset of the press.
    // Pressed at (102, 48) and dragged to (150, 160), the first point ends at (150, 160), not at
    // (148, 162). A line handle changes one coordinate and leaves the other.
    const Case cases[] = {
        {{102, 48}, {150, 160}, {150, 160}, {400, 80}}, // the first point moves freely
        {{300, 50}, {310, 90}, {100, 90}, {400, 80}},   // its line moves only up or down
        {{401, 79}, {500, 10}, {100, 50}, {500, 10}},
        {{250, 85}, {260, 120}, {100, 50}, {400, 120}},
        {{403, 300}, {450, 310}, {100, 50}, {450, 80}}, // the second point's horizontal position
    };
    for (const Case& c : cases) {
        // The points are put back before each case, because every drag writes into them.
        P = {100, 50};
        Q = {400, 80};
        Tool.MouseDown(&Window, Input(c.Press.x(), c.Press.y()));
        ASSERT_TRUE(Host.Busy);
        ASSERT_TRUE(Host.Dragging);
        // Read after the press, so that the difference counts the move alone: one repaint.
        const int repaints = Repaints;
        Tool.MouseMove(&Window, Input(c.To.x(), c.To.y()));
        EXPECT_EQ(c.P, P);
        EXPECT_EQ(c.Q, Q);
        EXPECT_EQ(repaints + 1, Repaints);
        Tool.MouseUp(&Window, Input(c.To.x(), c.To.y()));
        EXPECT_FALSE(Host.Busy);
        EXPECT_FALSE(Host.Dragging);
    }
    // A press away from every handle, or with the right button, starts nothing.
    Tool.MouseDown(&Window, Input(250, 250));
    EXPECT_FALSE(Host.Busy);
    Tool.MouseDown(&Window, Input(100, 50, 1));
    EXPECT_FALSE(Host.Busy);
}

TEST_F(PerspectiveGridToolTest, CursorsFollowTheHandleUnderThePointer)
{
    Visible[&Window] = true;
    Window.View->SetScale(1.0f);
    const std::pair<QPoint, TCursor> cases[] = {
        {{100, 50}, crPerspectiveGridTool}, {{400, 80}, crPerspectiveGridTool}, {{0, 50}, crMoveTool2},
        {{0, 80}, crMoveTool2},             {{400, 200}, crMoveTool3},          {{0, 200}, crNoAction},
    };
    // The pointer's current point comes through the input-controller
    // manager, here by its playback road into a window that passes nothing on.
    struct QuietWindow : FakeWindow
    {
        void ViewerMouseMove(const TCVToolInput&) override {}
    } quiet;
    Host.Window = &quiet;
    // Set before the loop, because ReplayInput is the playback way of bringing in a pointer
    // position.
    Host.Playback = true;
    Visible[&quiet] = true;
    quiet.View->SetScale(1.0f);
    Inputs.SetActiveForm(&quiet);
    for (const auto& [at, cursor] : cases) {
        Inputs.ReplayInput(saMove, at, 8, 0, 1.0f);
        // The test macros take their arguments by reference, which a packed field does not allow.
        const int32_t imageX = Inputs.Input().ImageX;  // a packed record's field: read by value
        ASSERT_EQ(at.x(), imageX);
        EXPECT_EQ(cursor, Tool.GetCursor()) << at.x() << "," << at.y();
    }
    // The window is local to this test while the manager belongs to the fixture, so the manager
    // must let go of it first.
    Inputs.ClearActiveForm();
}

TEST_F(PerspectiveGridToolTest, TheEditingFormFollowsTheActiveWindow)
{
    FakeWindow other;
    Tool.Activate(&Window);
    EXPECT_TRUE(Editing[&Window]);
    Host.Window = &other;
    Tool.DocumentChanged(&Window, &other);
    EXPECT_FALSE(Editing[&Window]);
    EXPECT_TRUE(Editing[&other]);
    Tool.Deactivate(&other);
    EXPECT_FALSE(Editing[&other]);
    // One repaint for activating, two for the switch (the old window and the new one), and one for
    // deactivating.
    EXPECT_EQ(4, Repaints);
}

} // namespace
