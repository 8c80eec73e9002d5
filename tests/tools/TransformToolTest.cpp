/*
 * Checks the transformation frame and the tool that opens it. The first group drives the overlay
 * directly on a layer and compares handles, cursors and the layer's values with results worked out
 * from the geometry. The second runs the tool inside a tool manager: StartTransform opens an
 * overlay and locks the host, pointer input or option values change the layer, and Apply or Cancel
 * ends the session, while ReplayTransform goes the whole way from an event. The managers and hooks
 * are globals, so the fixtures clear theirs on destruction, and a hook outside ToolShellLink that
 * a test sets is reset at its end.
 */
#include "tools/TransformTool.h"

#include "ToolWindowFake.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventTransformToolEvent.h"
#include "history/UndoRedoManager.h"
#include "history/DocumentEventServices.h"
#include "foundation/ui/ErrorDialogs.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "tools/ToolPropertiesLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using O = TFGETransformationOverlay;

// The corners of the rectangle are inclusive, so naming (x, y) twice reads a single pixel. Alpha
// is in the top byte, which is why a test can shift the result by 24.
uint32_t Pixel(TFGEBitmap* bitmap, int32_t x, int32_t y)
{
    uint32_t p = 0;
    TileManagerReadRect(bitmap->TileManager(), x, y, x, y, &p, 4);
    return p;
}

// Takes a point in the layer's own pixels to where it shows in the image, from the layer's current
// values. Tests use it to prove that an edge or corner stayed put, which scale and translation
// alone don't show.
TFGEFloatPair MapLocal(const TFGETransformationLayer* layer, float x, float y)
{
    TFGEAffineTransformation t;
    BuildLayerTransformation(t, layer, true);
    return AffineTransformPoint(t, {x, y});
}

// A 100 x 80 layer at (10, 10) under a transformation frame with the pivot
// in its middle, on a view at scale 1.
struct OverlaySetup
{
    ToolDocumentWindow Window;
    TCVLayer* Layer = nullptr;
    TCVTransformToolOverlay* Overlay = nullptr;

    // The default flags leave the pivot bit out, so a press in the middle of the frame moves the
    // layer instead of its pivot.
    explicit OverlaySetup(uint8_t flags = 254)
    {
        Layer = Window.AddLayer(10, 10, 100, 80, pfRGBA, 0xFF336699u);
        // After the reset the translation equals the layer's place, (10, 10). The translations
        // expected in the drag tests start from there.
        Layer->ResetTransformation();
        Layer->SetPivot({50.0f, 40.0f});
        Overlay = TCVTransformToolOverlay::CreateForLayer(Window.ViewW->Overlays(), Layer);
        Overlay->SetFlags(flags);
    }
    // The destructor body runs before the members are destroyed, so the overlay is detached while
    // the view and the layer still exist.
    ~OverlaySetup() { delete Overlay; }

    // The shift state goes into both moves. In the first it takes part in choosing the handle, as
    // Ctrl turns an edge into a skew; in the second it shapes the drag, as Alt scales about the
    // pivot and Shift keeps proportions or snaps the angle.
    void Drag(float x0, float y0, float x1, float y1, TCVShiftSet shift = 0)
    {
        Overlay->DragAt(shift, {x0, y0}); // hover picks the handle
        Overlay->BeginDragAt({x0, y0});
        Overlay->DragAt(shift, {x1, y1});
        Overlay->EndDrag();
    }
};

} // namespace

TEST(TransformationOverlay, HitTestPrecedence)
{
    // One point tried under one set of flags. 254, 120, 232 and 110 are what TransformModeFlags
    // gives for tmFree, tmRotate, tmSkew and tmScale; 255 is the free mode with the pivot bit
    // added, which no mode of the tool turns on.
    struct Case {
        uint8_t Flags;
        float X, Y;
        TCVShiftSet Shift;
        uint8_t Kind;
    };
    // Frame (10, 10) - (110, 90), pivot at (60, 50), tolerance 8.
    const Case cases[] = {
        {254, 60, 50, 0, O::hkInside},   // the pivot is not draggable in any mode
        {255, 60, 50, 0, O::hkPivot},    // before everything else when it is
        {255, 65, 55, 0, O::hkPivot},    // within the tolerance of it
        {254, 40, 40, 0, O::hkInside},
        {254, 10, 10, 0, O::hkTopLeft},
        {254, 110, 10, 0, O::hkTopRight},
        {254, 110, 90, 0, O::hkBottomRight},
        {254, 10, 90, 0, O::hkBottomLeft},
        {254, 60, 10, 0, O::hkTop},
        {254, 110, 50, 0, O::hkRight},
        {254, 60, 90, 0, O::hkBottom},
        {254, 10, 50, 0, O::hkLeft},
        {254, 60, 3, 0, O::hkTop},       // 7 pixels outside still hits the edge
        {254, 60, 1, 0, O::hkRotate},    // 9 pixels outside rotates
        {254, 60, 10, ssCtrl, O::hkSkewTop},
        {254, 110, 50, ssCtrl, O::hkSkewRight},
        {254, 60, 90, ssCtrl, O::hkSkewBottom},
        {254, 10, 50, ssCtrl, O::hkSkewLeft},
        {254, 10, 10, ssCtrl, O::hkTopLeft}, // Ctrl does not turn a corner into a skew
        {254, 300, 300, 0, O::hkRotate},
        // Rotate mode: inside and outside only.
        {120, 60, 10, 0, O::hkInside},
        {120, 10, 10, ssCtrl, O::hkInside},
        {120, 300, 300, 0, O::hkRotate},
        // Skew mode: every edge skews, corners belong to an edge.
        {232, 60, 10, 0, O::hkSkewTop},
        {232, 110, 50, 0, O::hkSkewRight},
        {232, 10, 10, 0, O::hkSkewTop},
        {232, 60, 50, 0, O::hkInside},
        // Scale mode: no skew, nothing outside.
        {110, 60, 10, ssCtrl, O::hkTop},
        {110, 110, 90, 0, O::hkBottomRight},
        {110, 300, 300, 0, O::hkNone},
    };
    OverlaySetup s;
    for (const Case& c : cases) {
        // The flags are set anew for every case, so the order of the table doesn't matter and one
        // overlay serves them all.
        s.Overlay->SetFlags(c.Flags);
        EXPECT_EQ(s.Overlay->HitTest({c.X, c.Y}, c.Shift), c.Kind)
            << "flags " << int(c.Flags) << " at " << c.X << "," << c.Y << " shift " << c.Shift;
    }
}

TEST(TransformationOverlay, HitTestFollowsTheTransformation)
{
    OverlaySetup s;
    // Twice as wide about the pivot: the right edge lies at 160, the
    // tolerance shrinks to 4 local pixels horizontally.
    s.Layer->SetScale({2.0f, 1.0f});
    // The half width of 50 doubles to 100, which puts the right edge at 60 + 100 = 160.
    EXPECT_EQ(s.Overlay->HitTest({160, 50}, 0), O::hkRight);
    // The place of the old edge is now local x = 50 + 50 / 2 = 75, well away from the edge at 100.
    EXPECT_EQ(s.Overlay->HitTest({110, 50}, 0), O::hkInside);
    // A quarter turn counter-clockwise: the right edge comes up top.
    s.Layer->SetScale({1.0f, 1.0f});
    s.Layer->SetRotation(90.0f);
    // The right edge was 50 from the pivot at (60, 50), so after the turn its middle shows at (60,
    // 0).
    EXPECT_EQ(s.Overlay->HitTest({60, 0}, 0), O::hkRight);
    // Mirrored: the tolerance stays 8 view pixels and the handles can be
    // grabbed where they are shown.
    s.Layer->SetRotation(0.0f);
    s.Layer->SetScale({-1.0f, 1.0f});
    // Under the mirror the view position 110 is local x = 0. The handle is named after the layer's
    // own side, not after the side of the screen.
    EXPECT_EQ(s.Overlay->HitTest({110, 50}, 0), O::hkLeft);
    EXPECT_EQ(s.Overlay->HitTest({10, 10}, 0), O::hkTopRight);
    // 7 pixels above the frame. A tolerance divided by the negative scale without taking its size
    // would turn negative and miss this.
    EXPECT_EQ(s.Overlay->HitTest({60, 3}, 0), O::hkTop);
    s.Layer->SetScale({-1.0f, -1.0f});
    EXPECT_EQ(s.Overlay->HitTest({110, 90}, 0), O::hkTopLeft);
    // Mirrored both ways, the layer's top edge shows at y = 90, so 97 is 7 pixels outside it.
    EXPECT_EQ(s.Overlay->HitTest({60, 97}, 0), O::hkTop);
}

TEST(TransformationOverlay, ScaleDragsKeepTheOppositeSideOrThePivot)
{
    {
        // The right edge 50 pixels out: scale 1.5, moved by 25, left edge kept.
        OverlaySetup s;
        s.Drag(110, 50, 160, 50);
        EXPECT_FLOAT_EQ(s.Layer->Scale().x, 1.5f);
        EXPECT_FLOAT_EQ(s.Layer->Scale().y, 1.0f);
        // Scaling works about the pivot, so growth of 50 on one side needs the pivot to move by
        // half of it: 10 + 25 = 35. The left edge is then 35 + 50 - 1.5 * 50 = 10.
        EXPECT_FLOAT_EQ(s.Layer->Translation().x, 35.0f);
        EXPECT_NEAR(MapLocal(s.Layer, 0, 40).x, 10.0f, 1e-4);
        EXPECT_NEAR(MapLocal(s.Layer, 100, 40).x, 160.0f, 1e-4);
    }
    {
        // With Alt about the pivot: scale 2, layer stays centred.
        OverlaySetup s;
        s.Drag(110, 50, 160, 50, ssAlt);
        // The pivot is fixed, so the whole 50 pixels fall on one half of the layer: 100 / 50 = 2,
        // where the same drag without Alt gave 1.5.
        EXPECT_FLOAT_EQ(s.Layer->Scale().x, 2.0f);
        EXPECT_FLOAT_EQ(s.Layer->Translation().x, 10.0f);
        EXPECT_NEAR(MapLocal(s.Layer, 50, 40).x, 60.0f, 1e-4);
    }
    {
        // The top-left corner: the bottom-right corner stays.
        OverlaySetup s;
        s.Drag(10, 10, 0, -10);
        // The corner goes 10 left and 20 up, so the frame becomes 110 x 100: 110 / 100 = 1.1 and
        // 100 / 80 = 1.25.
        EXPECT_FLOAT_EQ(s.Layer->Scale().x, 1.1f);
        EXPECT_FLOAT_EQ(s.Layer->Scale().y, 1.25f);
        const TFGEFloatPair br = MapLocal(s.Layer, 100, 80);
        EXPECT_NEAR(br.x, 110.0f, 1e-3);
        EXPECT_NEAR(br.y, 90.0f, 1e-3);
    }
    {
        // Shift on a corner projects the drag on the diagonal: equal scales.
        OverlaySetup s;
        s.Drag(110, 90, 160, 100, ssShift);
        // The drag (50, 10) is projected on the diagonal (100, 80): 5800 / 16400 is about 0.354,
        // so both scales come to about 1.354.
        const double k = (50.0 * 100 + 10.0 * 80) / (100.0 * 100 + 80.0 * 80);
        EXPECT_NEAR(s.Layer->Scale().x, 1 + k, 1e-5);
        EXPECT_NEAR(s.Layer->Scale().y, 1 + k, 1e-5);
    }
}

TEST(TransformationOverlay, MoveSkewAndRotate)
{
    {
        OverlaySetup s;
        s.Drag(40, 40, 45, 30);
        EXPECT_FLOAT_EQ(s.Layer->Translation().x, 15.0f);
        EXPECT_FLOAT_EQ(s.Layer->Translation().y, 0.0f);
    }
    {
        // Skewing the bottom edge to the right: the top edge stays.
        OverlaySetup s;
        s.Drag(60, 90, 80, 90, ssCtrl);
        // The skew value is the drag over the width, 20 / 100, not over the height, which would
        // give 0.25.
        EXPECT_FLOAT_EQ(s.Layer->Skew().x, 0.2f);
        EXPECT_FLOAT_EQ(s.Layer->Skew().y, 0.0f);
        // The bottom edge shifts by 20 and the top by 0, so the pivot halfway between moves by 10,
        // from 10 to 20.
        EXPECT_FLOAT_EQ(s.Layer->Translation().x, 20.0f);
    }
    {
        // The point grabbed right of the pivot, dragged below it: the
        // layer's right edge turns to below the pivot.
        OverlaySetup s;
        s.Drag(150, 50, 60, 140);
        // Angles count counter-clockwise on the screen, so a turn from the right of the pivot to
        // below it is negative.
        EXPECT_NEAR(s.Layer->Rotation(), -90.0f, 1e-3);
        const TFGEFloatPair right = MapLocal(s.Layer, 100, 40);
        EXPECT_NEAR(right.x, 60.0f, 1e-3);
        EXPECT_NEAR(right.y, 100.0f, 1e-3);
    }
    {
        // Shift snaps to 15 degrees: atan of 40/90 is 23.96 degrees.
        OverlaySetup s;
        s.Drag(150, 50, 150, 10, ssShift);
        // 23.96 lies above 22.5, the middle between 15 and 30, and so goes up to 30.
        EXPECT_FLOAT_EQ(s.Layer->Rotation(), 30.0f);
    }
    {
        // Beyond 180 degrees the angle is stored as the negative one.
        OverlaySetup s;
        s.Layer->SetRotation(170.0f);
        s.Drag(150, 50, 150, 10);
        // 170 + 23.96 = 193.96 is stored as about -166.04.
        EXPECT_NEAR(s.Layer->Rotation(), 170.0f + 23.9625f - 360.0f, 1e-3);
    }
}

TEST(TransformationOverlay, CursorDirections)
{
    OverlaySetup s;
    // Directions run clockwise from 1 at the top to 8 at the top left. The corner's value is kept
    // to show below that the right edge, turned by 45 degrees, points the same way.
    const int32_t topRight = s.Overlay->TransformOverlayCursorIndex(O::hkTopRight, {0, 0});
    EXPECT_EQ(topRight, 2);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkTop, {0, 0}), 1);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRight, {0, 0}), 3);
    s.Layer->SetRotation(45.0f);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRight, {0, 0}), topRight);
    // A quarter turn clockwise brings the right edge to the bottom.
    s.Layer->SetRotation(-90.0f);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRight, {0, 0}), 5);
    s.Layer->SetRotation(0.0f);
    // Relies on the four skew kinds being consecutive in the order top, right, bottom, left:
    // offsets 0 to 3 give directions 1, 3, 5 and 7.
    for (uint8_t kind = O::hkSkewTop; kind <= O::hkSkewLeft; ++kind)
        EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(kind, {0, 0}), 1 + 2 * (kind - O::hkSkewTop));
    // Around the pivot at (60, 50): above 1, right 3, below 5, left 7, and between.
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRotate, {60, 0}), 1);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRotate, {200, 50}), 3);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRotate, {60, 200}), 5);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRotate, {0, 50}), 7);
    // 100 right of the pivot and 100 below it is the exact diagonal, halfway between right (3) and
    // below (5).
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRotate, {160, 150}), 4);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkRotate, {160, -50}), 2);
    EXPECT_EQ(s.Overlay->TransformOverlayCursorIndex(O::hkInside, {0, 0}), 0);

    EXPECT_EQ(TransformToolCursor(O::hkRight, 3), 9943);
    // The direction picks the cursor and not the side the handle is named after: a top edge that
    // has been turned to point down asks for direction 5.
    EXPECT_EQ(TransformToolCursor(O::hkTop, 5), 9945);
    EXPECT_EQ(TransformToolCursor(O::hkInside, 0), 9998);
    EXPECT_EQ(TransformToolCursor(O::hkSkewLeft, 7), 9940);
    // Directions 1 and 8 are the two ends of the rotation cursors, 9946 and 9953.
    EXPECT_EQ(TransformToolCursor(O::hkRotate, 1), 9946);
    EXPECT_EQ(TransformToolCursor(O::hkRotate, 8), 9953);
    // With no direction, or with no handle at all, the result is 0.
    EXPECT_EQ(TransformToolCursor(O::hkRotate, 0), 0);
    EXPECT_EQ(TransformToolCursor(O::hkNone, 3), 0);
}

TEST(TransformationOverlay, DetachingSwitchesTheTransformationOff)
{
    auto* s = new OverlaySetup;
    EXPECT_TRUE(s->Layer->Transformed());
    TCVLayer* layer = s->Layer;
    // Nothing else happens between the two checks, so it is the overlay's destructor that clears
    // the layer's transformed state.
    delete s->Overlay;
    // The fixture's destructor deletes Overlay too. Null turns that second delete into a no-op.
    s->Overlay = nullptr;
    EXPECT_FALSE(layer->Transformed());
    delete s;
}

namespace {

// The tool in its surroundings: host, window, event holder and a manager in which the other tools
// are logging ones. The layer is 40 x 20 at (20, 10), so its centre is (40, 20) in the image and
// (20, 10) in local pixels; the numbers in the tests below build on this.
struct TransformSetup
{
    FakeHost Host;
    ToolDocumentWindow Window;
    std::unique_ptr<TCVToolManager> Manager;
    std::vector<std::string> Log;
    TCVTransformTool* Tool = nullptr;
    TCVLayer* Layer = nullptr;
    std::vector<bool> Modes;
    int ValueUpdates = 0;
    TCVEventManager Events;
    TCVEventHolder Holder;

    TransformSetup()
    {
        Host.Window = &Window;
        SetToolHost(&Host);
        // Events the tool records go to Holder, whose count tells the tests whether an action was
        // recorded.
        Events.ActiveHolderHook = [this] { return &Holder; };
        EventManager = &Events;
        RegisterLoggingTools(&Log);
        // Must follow RegisterLoggingTools, which fills every index and would replace the real
        // tool, and must precede CreateTools, which builds the tools from the registered classes.
        RegisterTransformTool();
        Manager = std::make_unique<TCVToolManager>();
        ToolManager = Manager.get();
        Manager->CreateTools();
        // Gives the transform tool a previous tool to return to when it finishes.
        Manager->SelectTool(tiMove);
        // Null if the slot still holds a logging tool. The first test of the tool asserts that it
        // doesn't.
        Tool = dynamic_cast<TCVTransformTool*>(Manager->Tool(tiTransform));
        // Set in the body because the constructor of Window empties ToolShellLink. The expectation
        // inside runs on switching the mode on as well as off.
        ToolShellLink.SetToolMode = [this](bool on, const QStringList& kept) {
            Modes.push_back(on);
            EXPECT_EQ(kept, (QStringList {"ToolBar", "ToolProperties"}));
        };
        ToolPropertiesLink.UpdateTransformValues = [this] { ++ValueUpdates; };
        Layer = Window.AddLayer(20, 10, 40, 20, pfRGBA, 0xFF204060u);
    }
    ~TransformSetup()
    {
        // The lambda holds this fixture, so it must not stay in the global link after it.
        ToolPropertiesLink.UpdateTransformValues = nullptr;
        ToolManager = nullptr;
        // Destroys the tools while the host and the event manager are still set.
        Manager.reset();
        UnregisterToolClasses();
        EventManager = nullptr;
        SetToolHost(nullptr);
    }
    // Undo steps recorded so far. Tests read it before an action and compare afterwards instead of
    // counting from zero.
    int32_t Steps() { return Window.Manager.StepCount(); }
};

} // namespace

TEST(TransformTool, StartLocksAndFinishGivesTheToolBack)
{
    TransformSetup s;
    ASSERT_NE(s.Tool, nullptr);
    s.Tool->StartTransform(tmSkew);
    ASSERT_NE(s.Tool->Overlay(), nullptr);
    EXPECT_EQ(s.Tool->Overlay()->Flags(), 232);
    EXPECT_TRUE(s.Host.Busy);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiTransform);
    EXPECT_EQ(s.Tool->PreviousToolIndex(), tiMove);
    EXPECT_EQ(s.Modes, std::vector<bool> {true});
    // Half of 40 x 20: the pivot starts in the middle, in the layer's own pixels.
    EXPECT_EQ(s.Layer->Pivot().x, 20.0f);
    EXPECT_EQ(s.Layer->Pivot().y, 10.0f);
    EXPECT_TRUE(s.Layer->Transformed());
    EXPECT_EQ(s.ValueUpdates, 1);

    // No end while a drag is in progress.
    s.Host.Dragging = true;
    s.Tool->Cancel();
    EXPECT_NE(s.Tool->Overlay(), nullptr);
    s.Host.Dragging = false;

    // Read after the start, so the later comparison covers Cancel alone.
    const int32_t steps = s.Steps();
    // A change that Cancel has to throw away: the rotation is back at 0 below, with no undo step
    // and no event recorded.
    s.Layer->SetRotation(30.0f);
    s.Tool->Cancel();
    EXPECT_EQ(s.Tool->Overlay(), nullptr);
    EXPECT_FALSE(s.Host.Busy);
    EXPECT_FALSE(s.Layer->Transformed());
    EXPECT_EQ(s.Layer->Rotation(), 0.0f);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiMove);
    EXPECT_EQ(s.Modes, (std::vector<bool> {true, false}));
    EXPECT_EQ(s.Steps(), steps);
    EXPECT_EQ(s.Layer->Bitmap()->Width(), 40);
    EXPECT_EQ(s.Holder.Count(), 0);
}

TEST(TransformTool, ModesAndCanAct)
{
    TransformSetup s;
    for (int32_t mode : {tmFree, tmRotate, tmSkew, tmScale}) {
        s.Tool->StartTransform(mode);
        ASSERT_NE(s.Tool->Overlay(), nullptr);
        EXPECT_EQ(s.Tool->Overlay()->Flags(), TransformModeFlags(mode));
        // The pivot bit is off in all four modes, so the pivot can't be dragged in a session of
        // the tool.
        EXPECT_EQ(s.Tool->Overlay()->Flags() & O::tofPivot, 0);
        s.Tool->Cancel();
    }
    EXPECT_EQ(TransformModeFlags(tmFree), 254);
    EXPECT_EQ(TransformModeFlags(tmRotate), 120);
    EXPECT_EQ(TransformModeFlags(tmScale), 110);

    s.Layer->SetVisible(false);
    EXPECT_FALSE(s.Tool->CanAct());
    // StartTransform makes the same check itself. A refused start must leave the host unlocked, or
    // the other tools would stay blocked with no session to end.
    s.Tool->StartTransform(tmFree);
    EXPECT_EQ(s.Tool->Overlay(), nullptr);
    EXPECT_FALSE(s.Host.Busy);
    s.Layer->SetVisible(true);
    s.Layer->SetKind(kLayerKindText);
    EXPECT_FALSE(s.Tool->CanAct());
    s.Layer->SetKind(kLayerKindBitmap);
    EXPECT_TRUE(s.Tool->CanAct());
}

TEST(TransformTool, OptionsBarValues)
{
    TransformSetup s;
    EXPECT_EQ(s.Tool->GetTransformValue(0), 0.0f); // no transformation open
    s.Tool->StartTransform(tmFree);
    s.Layer->SetRotation(30.0f);
    // Value 2 is the rotation with its sign turned round: the options bar shows clockwise as
    // positive, the layer stores counter-clockwise as positive.
    EXPECT_EQ(s.Tool->GetTransformValue(2), -30.0f);
    s.Tool->SetTransformValue(2, 45.0f);
    EXPECT_EQ(s.Layer->Rotation(), -45.0f);
    s.Tool->SetTransformValue(0, 1.5f);
    s.Tool->SetTransformValue(1, 0.5f);
    s.Tool->SetTransformValue(3, 0.25f);
    s.Tool->SetTransformValue(4, -0.25f);
    // Not a known index: the set is ignored, and reading it below gives 0. The values used here
    // are exact in binary, so plain equality works.
    s.Tool->SetTransformValue(7, 9.0f);
    EXPECT_EQ(s.Tool->GetTransformValue(0), 1.5f);
    EXPECT_EQ(s.Tool->GetTransformValue(1), 0.5f);
    EXPECT_EQ(s.Tool->GetTransformValue(3), 0.25f);
    EXPECT_EQ(s.Tool->GetTransformValue(4), -0.25f);
    EXPECT_EQ(s.Tool->GetTransformValue(7), 0.0f);
    s.Tool->Cancel();
}

TEST(TransformTool, ApplyWithoutChangeKeepsSizeAndPlace)
{
    TransformSetup s;
    s.Tool->StartTransform(tmFree);
    const int32_t steps = s.Steps();
    s.Tool->Apply();
    EXPECT_EQ(s.Layer->Bitmap()->Width(), 40);
    EXPECT_EQ(s.Layer->Bitmap()->Height(), 20);
    EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {20, 10, 60, 30}));
    EXPECT_EQ(Pixel(s.Layer->Bitmap(), 0, 0), 0xFF204060u);
    EXPECT_EQ(Pixel(s.Layer->Bitmap(), 39, 19), 0xFF204060u);
    // An unchanged transformation is still recorded. The assertion guards the next lines, where
    // the old count serves as the zero-based index of the new step.
    ASSERT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.Window.Manager.GetStep(steps)->Caption, QStringLiteral("Frei transformieren"));
    EXPECT_EQ(s.Window.Manager.GetStep(steps)->Icon, hiFreeTransform);
    EXPECT_EQ(s.Holder.Count(), 1);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiMove);
}

TEST(TransformTool, ApplyRotationGrowsTheBitmapAboutThePivotAndUndoes)
{
    TransformSetup s;
    TCVDocumentContext context = s.Window.Context();
    // Gives Apply a selection to drop, which the undo at the end has to bring back.
    SelectAll(&context);
    ASSERT_TRUE(HasSelection(&context));
    s.Tool->StartTransform(tmFree);
    s.Tool->SetTransformValue(2, 45.0f); // shown negated: the layer turns -45 degrees
    s.Tool->Apply();
    TFGEBitmap* bitmap = s.Layer->Bitmap();
    // 40 x 20 turned by 45 degrees: about 42.4 x 42.4.
    for (int32_t side : {bitmap->Width(), bitmap->Height()}) {
        // Each side is (40 + 20) * cos 45, about 42.43. Up to 44 is allowed because both edges of
        // the box may be rounded outwards to whole pixels.
        EXPECT_GE(side, 42);
        EXPECT_LE(side, 44);
    }
    // The corners outside the turned layer are transparent, the middle kept.
    EXPECT_EQ(Pixel(bitmap, 0, 0), 0u);
    EXPECT_EQ(Pixel(bitmap, bitmap->Width() - 1, bitmap->Height() - 1), 0u);
    EXPECT_EQ(Pixel(bitmap, bitmap->Width() / 2, bitmap->Height() / 2), 0xFF204060u);
    // The centre, where the pivot was, stays in place.
    const TFGEFloatRect l = s.Layer->Location();
    EXPECT_NEAR((l.Left + l.Right) / 2, 40.0f, 1.0f);
    EXPECT_NEAR((l.Top + l.Bottom) / 2, 20.0f, 1.0f);
    EXPECT_FALSE(HasSelection(&context));
    // The recorded event holds the values.
    EXPECT_FLOAT_EQ(s.Tool->TransformEvent()->Rotation, -45.0f);

    // One step takes back the bitmap, the location and the selection together.
    ASSERT_TRUE(s.Window.UndoOnce());
    EXPECT_EQ(s.Layer->Bitmap()->Width(), 40);
    EXPECT_EQ(s.Layer->Bitmap()->Height(), 20);
    EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {20, 10, 60, 30}));
    EXPECT_TRUE(HasSelection(&context));
}

TEST(TransformTool, PointerDragsAndRepaintBox)
{
    TransformSetup s;
    s.Tool->StartTransform(tmFree);
    TCVTransformToolOverlay* overlay = s.Tool->Overlay();
    ASSERT_NE(overlay, nullptr);
    // Press inside and move: the layer follows, the repaint box tracks the frame.
    const QPoint inside = s.Window.ViewW->ImageToControl(QPoint(30, 20));
    const QPoint to = s.Window.ViewW->ImageToControl(QPoint(40, 25));
    TCVToolInput input;
    input.ViewX = inside.x();
    input.ViewY = inside.y();
    s.Tool->MouseMove(&s.Window, input); // hover
    EXPECT_EQ(overlay->HandleKind(), O::hkInside);
    s.Tool->MouseDown(&s.Window, input);
    EXPECT_TRUE(s.Host.Dragging);
    EXPECT_TRUE(overlay->Dragging());
    s.Tool->Apply(); // refused while dragging
    // The same overlay is still there, so the refused Apply neither ended nor restarted the
    // session.
    EXPECT_EQ(s.Tool->Overlay(), overlay);
    input.ViewX = to.x();
    input.ViewY = to.y();
    s.Tool->MouseMove(&s.Window, input);
    EXPECT_EQ(s.Tool->RepaintBox(), overlay->FrameBox());
    s.Tool->MouseUp(&s.Window, input);
    EXPECT_FALSE(s.Host.Dragging);
    // The pointer went by (10, 5), which takes the translation from (20, 10) to (30, 15).
    EXPECT_FLOAT_EQ(s.Layer->Translation().x, 30.0f);
    EXPECT_FLOAT_EQ(s.Layer->Translation().y, 15.0f);
    s.Tool->Apply();
    EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {30, 15, 70, 35}));

    // A right-button press drags no repaint and leaves the session flag clear.
    s.Tool->StartTransform(tmFree);
    // The input still holds (40, 25), inside the layer at its new place, so the position is not
    // what keeps this press from dragging.
    input.Button = 1;
    s.Tool->MouseDown(&s.Window, input);
    EXPECT_FALSE(s.Host.Dragging);
    s.Tool->MouseUp(&s.Window, input);
    s.Tool->Cancel();
}

TEST(TransformTool, CloseQueryAndDocumentChange)
{
    // 2 refuses the close and leaves the transformation open, 7 closes and discards it, 6 closes
    // and applies it.
    for (int32_t answer : {2, 7, 6}) {
        TransformSetup s;
        // Set after the fixture is built, since its window empties the link, and emptied again
        // with that window.
        ToolShellLink.AskYesNoCancel = [answer](const QString& text) {
            EXPECT_EQ(text, QStringLiteral("Möchten Sie die Transformation vor dem Schließen anwenden?"));
            return answer;
        };
        s.Tool->StartTransform(tmFree);
        s.Layer->SetScale({2.0f, 1.0f});
        // Starts as true, so a refusal has to come from CloseQuery.
        bool canClose = true;
        s.Tool->CloseQuery(&s.Window, canClose);
        EXPECT_EQ(canClose, answer != 2);
        EXPECT_EQ(s.Tool->Overlay() != nullptr, answer == 2);
        // 40 pixels scaled by 2 cover 80.
        EXPECT_EQ(s.Layer->Bitmap()->Width(), answer == 6 ? 80 : 40) << answer;
    }
    TransformSetup s;
    s.Tool->StartTransform(tmFree);
    s.Layer->SetScale({1.0f, 2.0f});
    // A document change applies the open transformation without asking; the question hook is empty
    // here, as the new window has reset the link. 20 rows scaled by 2 give 40.
    s.Tool->DocumentChanged(&s.Window, nullptr);
    EXPECT_EQ(s.Tool->Overlay(), nullptr);
    EXPECT_EQ(s.Layer->Bitmap()->Height(), 40);
}

TEST(TransformTool, ScalingCoversEveryPixelItsEdgesReach)
{
    const struct {
        float sx, sy;
        int32_t width, height;
        TFGEFloatRect location;
    } cases[] = {
        {2.0f, 2.0f, 80, 40, {0, 0, 80, 40}},     // about the centre (40, 20)
        {0.5f, 0.5f, 20, 10, {30, 15, 50, 25}},
        {3.0f, 1.0f, 120, 20, {-20, 10, 100, 30}},
        {-1.0f, 1.0f, 40, 20, {20, 10, 60, 30}},  // mirrored in place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sx);
        TransformSetup s;
        const uint32_t marked = 0xFF0000FFu;
        // Marks one pixel in the first column, so that the mirrored case can be told from an
        // unchanged one.
        TileManagerWriteRect(s.Layer->Bitmap()->TileManager(), 0, 0, 0, 0, &marked, 4);
        s.Tool->StartTransform(tmFree);
        s.Layer->SetScale({c.sx, c.sy});
        s.Tool->Apply();
        TFGEBitmap* bitmap = s.Layer->Bitmap();
        // Asserted rather than expected, because the loops below read pixels up to these sizes.
        ASSERT_EQ(bitmap->Width(), c.width);
        ASSERT_EQ(bitmap->Height(), c.height);
        // A result may reach beyond the document: at scale 3 the half width of 20 becomes 60, so
        // the left side lies at 40 - 60 = -20.
        EXPECT_EQ(s.Layer->Location(), c.location);
        // The layer was opaque all over: so is the result inside its
        // outermost pixels, which the smoothing may blend with the outside.
        for (int32_t y = 1; y + 1 < c.height; ++y)
            for (int32_t x = 1; x + 1 < c.width; ++x)
                ASSERT_EQ(Pixel(bitmap, x, y) >> 24, 0xFFu) << x << "," << y;
        if (c.sx == -1.0f) {
            // A mirror moves every pixel whole: the first column becomes the last.
            EXPECT_EQ(Pixel(bitmap, 39, 0), marked);
            EXPECT_EQ(Pixel(bitmap, 0, 0), 0xFF204060u);
        }
    }
}

TEST(TransformTool, ReplayRefusesValuesTheOptionsBarCannotGive)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::function<void(TCVTransformToolEvent&)> set;
    } cases[] = {
        {"scale x 3e6", [](auto& e) { e.ScaleX = 3e6f; }},
        {"scale y -1001", [](auto& e) { e.ScaleY = -1001.0f; }},
        {"NaN scale", [&](auto& e) { e.ScaleX = nan; }},
        {"infinite rotation", [&](auto& e) { e.Rotation = inf; }},
        {"rotation 361", [](auto& e) { e.Rotation = 361.0f; }},
        {"skew 1001", [](auto& e) { e.SkewY = 1001.0f; }},
        {"NaN translation", [&](auto& e) { e.TranslationX = nan; }},
        {"infinite pivot", [&](auto& e) { e.PivotY = -inf; }},
    };
    std::vector<QString> skipped;
    DocumentEventServices.LogSkippedRecord = [&](const QString& reason) { skipped.push_back(reason); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransformSetup s;
        // A valid event at the layer's own place and pivot. The case then spoils a single field,
        // so a refusal can be put down to that field.
        TCVTransformToolEvent event;
        event.PivotX = 20.0f;
        event.PivotY = 10.0f;
        event.TranslationX = 20.0f;
        event.TranslationY = 10.0f;
        c.set(event);
        const int32_t steps = s.Steps();
        s.Tool->ReplayTransform(&event);
        // A refusal leaves everything as it was: steps, bitmap, location, pixels and the host's
        // lock.
        EXPECT_EQ(s.Steps(), steps);
        EXPECT_EQ(s.Layer->Bitmap()->Width(), 40);
        EXPECT_EQ(s.Layer->Bitmap()->Height(), 20);
        EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {20, 10, 60, 30}));
        EXPECT_EQ(Pixel(s.Layer->Bitmap(), 39, 19), 0xFF204060u);
        EXPECT_FALSE(s.Host.Busy);
    }
    // One logged reason for each refused event.
    EXPECT_EQ(skipped.size(), std::size(cases));
    // The limits themselves replay.
    TransformSetup s;
    TCVTransformToolEvent edge;
    // A full turn backwards is accepted, where 361 was refused above. Together with the mirror it
    // leaves the width at 40.
    edge.Rotation = -360.0f;
    edge.SkewX = 0.0f;
    edge.ScaleX = -1.0f;
    edge.PivotX = 20.0f;
    edge.PivotY = 10.0f;
    edge.TranslationX = 20.0f;
    edge.TranslationY = 10.0f;
    s.Tool->ReplayTransform(&edge);
    EXPECT_EQ(s.Layer->Bitmap()->Width(), 40);
    EXPECT_EQ(skipped.size(), std::size(cases));
    // The hook refers to the local vector, so it must be cleared before that goes out of scope.
    DocumentEventServices.LogSkippedRecord = nullptr;
}

TEST(TransformTool, ResultsBeyondTheMemoryAreRefusedBySizeIn64Bits)
{
    std::vector<QString> messages;
    ShowErrorMessageHook = [&](const QString& text) { messages.push_back(text); };
    // 40 x 20 scaled by 100 needs 4,000 x 2,000 x 4 bytes; by 1,000
    // 40,000 x 20,000 x 4 = 3.2e9, more than 32 bits hold.
    const struct {
        float scale;
        // Set to exactly the bytes the result needs. Both cases are refused, so the need has to be
        // smaller than what is available. In a signed 32-bit value 3,200,000,000 would become
        // -1,094,967,296 and pass as small.
        int64_t available;
    } cases[] = {{100.0f, 32'000'000}, {1000.0f, 3'200'000'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const int64_t available = c.available;
        AvailableMemoryHook = [available] { return available; };
        TransformSetup s;
        TCVTransformToolEvent event;
        event.ScaleX = event.ScaleY = c.scale;
        event.TranslationX = 20.0f;
        event.TranslationY = 10.0f;
        const int32_t steps = s.Steps();
        s.Tool->ReplayTransform(&event);
        EXPECT_EQ(s.Steps(), steps);
        EXPECT_EQ(s.Layer->Bitmap()->Width(), 40);
        EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {20, 10, 60, 30}));
        EXPECT_EQ(s.Holder.Count(), 0);
    }
    // One message for each refusal. Scale 1000 is within the accepted range, so the memory check
    // is what stops it.
    EXPECT_EQ(messages.size(), 2u);
    // One byte more and the smaller one goes through.
    AvailableMemoryHook = [] { return int64_t(32'000'001); };
    {
        TransformSetup s;
        TCVTransformToolEvent event;
        event.ScaleX = event.ScaleY = 100.0f;
        s.Tool->ReplayTransform(&event);
        EXPECT_EQ(s.Layer->Bitmap()->Width(), 4000);
        EXPECT_EQ(s.Layer->Bitmap()->Height(), 2000);
    }
    // Both hooks are globals and one refers to the local messages, so neither may outlive the
    // test.
    AvailableMemoryHook = nullptr;
    ShowErrorMessageHook = nullptr;
}

TEST(TransformTool, ReplayAppliesTheRecordedValues)
{
    TransformSetup s;
    TCVTransformToolEvent event;
    event.ScaleX = 2.0f;
    event.ScaleY = 0.5f;
    event.TranslationX = 20.0f;
    event.TranslationY = 10.0f;
    // With the pivot at the layer's top-left corner, that corner stays at (20, 10) and the size
    // grows or shrinks from there: 80 x 10 gives {20, 10, 100, 20}.
    event.PivotX = 0.0f;
    event.PivotY = 0.0f;
    const int32_t steps = s.Steps();
    s.Tool->ReplayTransform(&event);
    EXPECT_EQ(s.Layer->Bitmap()->Width(), 80);
    EXPECT_EQ(s.Layer->Bitmap()->Height(), 10);
    EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {20, 10, 100, 20}));
    EXPECT_EQ(s.Steps(), steps + 1);
    // Replay needs no StartTransform before it and leaves no session behind: the host is free, the
    // earlier tool is active and no overlay remains.
    EXPECT_FALSE(s.Host.Busy);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiMove);
    EXPECT_EQ(s.Tool->Overlay(), nullptr);
}
