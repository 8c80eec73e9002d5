/*
 * Drives the shape selection tool with made-up mouse and key input and compares the selection,
 * undo steps, cursors, settings and event records with fixed values. A drag goes through press,
 * move and release, and its rectangle is combined with the old selection according to the mode. In
 * replace mode a press on the selection moves it instead, and arrow keys move it too. Options are
 * set on the tool before the press. The setup registers the window and host, so it has to outlive
 * the input sent to the tool.
 */
#include "tools/ShapeSelectionTool.h"

#include "SelectionToolsTestSupport.h"

#include "history/EventHolder.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventManager.h"
#include "history/EventServices.h"
#include "history/ToolEventServices.h"
#include "foundation/CVSecretStore.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "tools/CursorLib.h"

#include <gtest/gtest.h>

namespace {

// The base is constructed before Tool and destroyed after it, so the host and preferences are
// registered for the tool's whole life.
struct ShapeSetup : SelectionToolSetup
{
    TCVShapeSelectionTool Tool;

    // The modifiers go with the move and the release but not with the press. The corners may come
    // in any order, as the drags towards the top left show.
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TCVShiftSet shift = 8)
    {
        Tool.MouseDown(&Window, ImageInput(x0, y0));
        Tool.MouseMove(&Window, ShiftedInput(x1, y1, shift));
        Tool.MouseUp(&Window, ShiftedInput(x1, y1, shift));
    }
    // Several presses followed by a single release act like a key held down, which is what lets a
    // run of moves share one undo step.
    void Key(uint16_t key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Tool.KeyDown(&Window, key, 0);
        Tool.KeyUp(&Window, key, 0);
    }
};

} // namespace

// The inset is 1.5 times the feather and the radius twice the feather, both limited by the shorter
// side. For feather 255 on 9 x 9 the inset would pass the height, so it becomes 9 div 2 - 2 = 2,
// and the radius stops at 9 / 2 = 4.5.
TEST(ShapeSelectionTool, FeatherInsetAndBlurRadius)
{
    struct Case {
        int32_t Feather, W, H, Inset;
        float Radius;
    };
    for (const Case& c : {
             Case{0, 50, 40, 0, 0.0f},
             Case{1, 50, 40, 2, 2.0f},   // 1.5 rounds to the even 2
             Case{3, 50, 40, 4, 6.0f},   // 4.5 rounds to the even 4
             Case{10, 200, 100, 15, 20.0f},
             Case{10, 30, 30, 15, 15.0f}, // half the shorter side caps the radius
             Case{20, 200, 25, 10, 12.5f}, // 30 reaches the height: 25 div 2 - 2
             Case{255, 9, 9, 2, 4.5f},
         }) {
        EXPECT_EQ(FeatherInset(c.Feather, c.W, c.H), c.Inset) << c.Feather << " " << c.W << "x" << c.H;
        EXPECT_FLOAT_EQ(FeatherBlurRadius(c.Feather, c.W, c.H), c.Radius) << c.Feather << " " << c.W << "x" << c.H;
    }
}

TEST(ShapeSelectionTool, ShapeMaskInsetsBlursAndRoundsTheEllipse)
{
    TCVShapeSelectionToolEvent options;
    options.Feather = 10;
    std::unique_ptr<TFGEBitmap> mask = MakeShapeSelectionMask(200, 100, options);
    ASSERT_EQ(mask->Width(), 200);
    ASSERT_EQ(mask->Height(), 100);
    // Inset by 15 and blurred with radius 20: empty at the border, full in
    // the middle, half way at the inset edge.
    EXPECT_LT(MaskAt(mask.get(), 0, 50), 20);
    EXPECT_EQ(MaskAt(mask.get(), 100, 50), 255);
    // The right edge mirrors the left one: 200 - 15 = 185. The tolerance of 20 leaves room for the
    // blur's exact profile.
    EXPECT_NEAR(MaskAt(mask.get(), 15, 50), 128, 20);
    EXPECT_NEAR(MaskAt(mask.get(), 185, 50), 128, 20);

    options.Feather = 0;
    options.Shape = 1;
    mask = MakeShapeSelectionMask(40, 20, options);
    // The corners of the bounding box lie outside the ellipse, while its centre and the left end
    // of its middle row are covered. The feather is back at 0, so no blur softens these values.
    EXPECT_EQ(MaskAt(mask.get(), 0, 0), 0);
    EXPECT_EQ(MaskAt(mask.get(), 39, 19), 0);
    EXPECT_EQ(MaskAt(mask.get(), 20, 10), 255);
    EXPECT_EQ(MaskAt(mask.get(), 1, 10), 255);
    // Without anti-aliasing every value is 0 or 255.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_TRUE(MaskAt(mask.get(), x, y) == 0 || MaskAt(mask.get(), x, y) == 255) << x << "," << y;
    options.AntiAlias = 1;
    mask = MakeShapeSelectionMask(40, 20, options);
    int soft = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x)
            soft += MaskAt(mask.get(), x, y) > 0 && MaskAt(mask.get(), x, y) < 255;
    // The same ellipse gave no value between 0 and 255 before, so the soft pixels come from
    // anti-aliasing. The loose limit avoids pinning the exact edge coverage.
    EXPECT_GT(soft, 10);
}

TEST(ShapeSelectionTool, EachModeCombinesWithOneUndoStep)
{
    struct Case {
        uint8_t Mode;
        TFGERect Bounds;
        uint8_t Inside, Overlap, NewOnly;
    };
    // The selection (10,10)-(40,30); the drag from (60,50) to (30,20), off the
    // selection, so the replace mode does not move it. Only the wand
    // trims, so subtracting and intersecting keep the combined bounds.
    for (const Case& c : {
             // The three values are read at (15,15), which lies in the old selection alone, at
             // (35,25) in both, and at (50,40) in the new shape alone. Subtracting thus leaves
             // 255, 0, 0 and intersecting 0, 255, 0.
             Case{0, {30, 20, 60, 50}, 0, 255, 255},
             Case{1, {10, 10, 60, 50}, 255, 255, 255},
             Case{2, {10, 10, 60, 50}, 255, 0, 0},
             Case{3, {10, 10, 60, 50}, 0, 255, 0},
         }) {
        // A fresh setup for each mode keeps the selection and the undo steps of the previous case
        // out of the next one.
        ShapeSetup s;
        s.Select({10, 10, 40, 30});
        s.Tool.Options().Mode = c.Mode;
        const int32_t steps = s.Steps();
        s.Drag(60, 50, 30, 20);
        EXPECT_EQ(s.Bounds(), c.Bounds) << int(c.Mode);
        EXPECT_EQ(s.At(15, 15), c.Inside) << int(c.Mode);
        EXPECT_EQ(s.At(35, 25), c.Overlap) << int(c.Mode);
        EXPECT_EQ(s.At(50, 40), c.NewOnly) << int(c.Mode);
        ASSERT_EQ(s.Steps(), steps + 1);
        EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Formauswahl-Werkzeug"));
        EXPECT_EQ(s.LastStep()->Icon, hiShapeSelection);
        // The release must clear both flags, or the host would still count the drag as running.
        EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
        ASSERT_TRUE(s.Window.UndoOnce());
        EXPECT_EQ(s.Bounds(), (TFGERect {10, 10, 40, 30})) << int(c.Mode);
        EXPECT_EQ(s.At(50, 40), 0);
        ASSERT_TRUE(s.Redo());
        // Redo has to bring back the combined result and not just the dragged rectangle; in modes
        // 1 to 3 the bounds differ between the two.
        EXPECT_EQ(s.Bounds(), c.Bounds) << int(c.Mode);
    }
}

TEST(ShapeSelectionTool, FirstSelectionIsUndoneToNothingAndRedoneAgain)
{
    ShapeSetup s;
    s.Drag(60, 50, 20, 10);
    ASSERT_TRUE(s.Selected());
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 10, 60, 50}));
    // This count is absolute, not a difference as in the other tests, so it also includes the
    // steps a fresh window already holds.
    EXPECT_EQ(s.Steps(), 2);
    ASSERT_TRUE(s.Window.UndoOnce());
    // Undo must restore the state of having no selection at all, not an empty or full mask.
    EXPECT_FALSE(s.Selected());
    ASSERT_TRUE(s.Redo());
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 10, 60, 50}));
    EXPECT_EQ(s.At(40, 30), 255);
}

TEST(ShapeSelectionTool, RatioShiftAndCanvasClipping)
{
    struct Case {
        bool Ratio;
        int32_t RatioX, RatioY;
        TFGERect Drag;
        TCVShiftSet Shift;
        TFGERect Result;
    };
    // The drag's width decides and its height is dropped: 60 * 50 / 100 = 30 in the first row,
    // although the mouse went down by just 5. The percentages scale as well as shape, so 50 : 50
    // turns 60 into 30 x 30. Shift 9 is 8 plus the bit 1, and that bit asks for the square.
    for (const Case& c : {
             // 60 wide at 100 : 50 gives 60 x 30.
             Case{true, 100, 50, {0, 0, 60, 5}, 8, {0, 0, 60, 30}},
             // Both at 50: half the drag width and as high.
             Case{true, 50, 50, {10, 10, 70, 12}, 8, {10, 10, 40, 40}},
             // Shift without a ratio makes a square.
             Case{false, 100, 100, {10, 10, 40, 20}, 9, {10, 10, 40, 40}},
             Case{false, 100, 100, {10, 10, 40, 20}, 8, {10, 10, 40, 20}},
             // Clipped to the 100 x 80 canvas.
             Case{false, 100, 100, {-20, 70, 30, 120}, 8, {0, 70, 30, 80}},
             // A recorded ratio out of all proportion saturates instead of
             // overflowing, and the result is clipped to the canvas.
             Case{true, INT32_MAX, 100, {10, 10, 200, 20}, 8, {10, 10, 100, 80}},
             Case{true, 100, INT32_MAX, {10, 10, 20, 200}, 8, {10, 10, 100, 80}},
         }) {
        ShapeSetup s;
        s.Tool.Options().Ratio = c.Ratio;
        s.Tool.Options().RatioX = c.RatioX;
        s.Tool.Options().RatioY = c.RatioY;
        s.Drag(c.Drag.Left, c.Drag.Top, c.Drag.Right, c.Drag.Bottom, c.Shift);
        EXPECT_EQ(s.Bounds(), c.Result) << c.Drag.Left << "," << c.Drag.Top << "," << c.Drag.Right << ","
                                        << c.Drag.Bottom;
    }
}

// Both sides must reach 2 pixels for a drag to select. At 1 x 5 the height does not make up for
// the width, so the drag counts as a click.
TEST(ShapeSelectionTool, TwoByTwoSelectsAndAClickDeselectsWithAWarning)
{
    ShapeSetup s;
    s.Drag(10, 10, 12, 12);
    EXPECT_EQ(s.Bounds(), (TFGERect {10, 10, 12, 12}));

    // 1 x 5 is a click: the selection goes with its own step, then the warning.
    const int32_t steps = s.Steps();
    s.CountingWarnings([&] { s.Drag(50, 10, 51, 15); });
    EXPECT_FALSE(s.Selected());
    ASSERT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Auswahl aufheben"));
    EXPECT_EQ(s.Warnings, 1);
    ASSERT_TRUE(s.Window.UndoOnce());
    EXPECT_EQ(s.Bounds(), (TFGERect {10, 10, 12, 12}));
    // Redo takes the selection away again, which the next click needs in order to find nothing
    // selected.
    ASSERT_TRUE(s.Redo());

    // Without a selection a click only warns.
    s.CountingWarnings([&] { s.Drag(50, 10, 50, 10); });
    // Warnings is a running total over both calls, so 2 means one more dialog. The step count
    // stays put because there was nothing to deselect.
    EXPECT_EQ(s.Warnings, 2);
    EXPECT_EQ(s.Steps(), steps + 1);
}

TEST(ShapeSelectionTool, OnlyTheReplaceModeMovesAndOnlyAboveHalfCoverage)
{
    ShapeSetup s;
    for (const auto& [coverage, movable] : {std::pair {uint8_t(128), false}, std::pair {uint8_t(129), true}}) {
        s.Select({10, 10, 30, 30}, coverage);
        EXPECT_EQ(IsOverMovableSelection(&s.Window, 0, 15, 15), movable) << int(coverage);
    }
    // These four checks rely on the selection left by the last round of the loop, with coverage
    // 129. The right and bottom edges are exclusive: 29 is still inside, 30 is not.
    EXPECT_FALSE(IsOverMovableSelection(&s.Window, 1, 15, 15));
    EXPECT_FALSE(IsOverMovableSelection(&s.Window, 0, 30, 15));
    EXPECT_TRUE(IsOverMovableSelection(&s.Window, 0, 29, 29));
    EXPECT_TRUE(IsOverMovableSelection(&s.Window, 0, 10, 10));

    // Replace mode: a drag on the selection moves it under "Auswahl bewegen".
    const int32_t steps = s.Steps();
    s.Tool.MouseDown(&s.Window, ImageInput(15, 15));
    // The kind and the cursor are read between press and release, while the move is running.
    EXPECT_EQ(s.Tool.DragKind(), 1);
    EXPECT_EQ(s.Tool.GetCursor(), crSelectionMove);
    s.Tool.MouseMove(&s.Window, ImageInput(20, 25));
    s.Tool.MouseUp(&s.Window, ImageInput(20, 25));
    // The mouse went from (15,15) to (20,25), a shift of (5, 10), so {10, 10, 30, 30} becomes {15,
    // 20, 35, 40}.
    EXPECT_EQ(s.Bounds(), (TFGERect {15, 20, 35, 40}));
    ASSERT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Auswahl bewegen"));

    // Add mode: the same drag draws a new shape.
    s.Tool.Options().Mode = 1;
    // The press at (20,25) falls inside the moved selection, so the mode alone decides that a
    // shape is drawn. Joining {20, 25, 50, 50} to {15, 20, 35, 40} gives the bounds below.
    s.Drag(20, 25, 50, 50);
    EXPECT_EQ(s.Tool.DragKind(), 0);
    EXPECT_EQ(s.Bounds(), (TFGERect {15, 20, 50, 50}));
}

TEST(ShapeSelectionTool, ArrowKeysMoveOnePixelAPressUnderOneStep)
{
    ShapeSetup s;
    uint16_t right = 39;
    s.Tool.KeyDown(&s.Window, right, 0);
    EXPECT_FALSE(s.Tool.KeyMoving()); // nothing to move
    s.Tool.KeyUp(&s.Window, right, 0);

    s.Select({10, 10, 30, 30});
    const int32_t steps = s.Steps();
    s.Key(39, 3);
    s.Key(40);
    EXPECT_EQ(s.Bounds(), (TFGERect {13, 11, 33, 31}));
    // Three presses before one release make one step, and the single press of the other key makes
    // the second.
    ASSERT_EQ(s.Steps(), steps + 2);
    EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Auswahl bewegen"));
    EXPECT_FALSE(s.Host.Busy);
    // With a modifier the key does nothing.
    s.Tool.KeyDown(&s.Window, right, 1);
    EXPECT_EQ(s.Bounds(), (TFGERect {13, 11, 33, 31}));
}

TEST(ShapeSelectionTool, CursorsFollowTheMode)
{
    ShapeSetup s;
    // The numbers do not rise with the mode: mode 2 has 9988 and mode 3 has 9987, so the cursor
    // cannot be computed as 9985 plus the mode.
    const TCursor expected[4] = {9985, 9986, 9988, 9987};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        s.Tool.Options().Mode = mode;
        EXPECT_EQ(s.Tool.GetCursor(), expected[mode]);
    }
}

TEST(ShapeSelectionTool, SettingsRoundTripAndReset)
{
    TCVShapeSelectionTool tool;
    tool.Options().Ratio = 1;
    tool.Options().RatioX = 300;
    tool.Options().RatioY = 40;
    tool.Options().Shape = 1;
    tool.Options().Mode = 2;
    tool.Options().Feather = 12;
    tool.Options().AntiAlias = 1;
    // This one object carries the settings from the saving tool to the loading one, and later
    // takes the altered values.
    TGenericXMLParserUTF8 file(QStringLiteral("unused.xml"), false);
    tool.SaveSettings(file);
    EXPECT_EQ(file.ReadString("ShapeSelectionTool", "Shape", ""), QStringLiteral("Ellipse"));
    EXPECT_EQ(file.ReadString("ShapeSelectionTool", "Mode", ""), QStringLiteral("Sub"));
    TCVShapeSelectionTool loaded;
    loaded.LoadSettings(file);
    EXPECT_EQ(loaded.Options().Ratio, 1);
    EXPECT_EQ(loaded.Options().RatioX, 300);
    EXPECT_EQ(loaded.Options().RatioY, 40);
    EXPECT_EQ(loaded.Options().Shape, 1);
    EXPECT_EQ(loaded.Options().Mode, 2);
    EXPECT_EQ(loaded.Options().Feather, 12);
    EXPECT_EQ(loaded.Options().AntiAlias, 1);
    file.WriteString("ShapeSelectionTool", "Shape", "eLLipse");
    file.WriteString("ShapeSelectionTool", "Mode", "cut");
    file.WriteInteger("ShapeSelectionTool", "Feather", 300);
    loaded.LoadSettings(file);
    EXPECT_EQ(loaded.Options().Shape, 1);
    EXPECT_EQ(loaded.Options().Mode, 3);
    // 300 does not fit the byte-sized option and wraps to 300 - 256 = 44 instead of being limited
    // to 255.
    EXPECT_EQ(loaded.Options().Feather, 44); // one byte
    file.WriteString("ShapeSelectionTool", "Shape", "Circle");
    loaded.LoadSettings(file);
    // The shape was 1 before this load, so an unknown word resets it to 0 and does not keep the
    // old value.
    EXPECT_EQ(loaded.Options().Shape, 0);
    loaded.ResetSettings();
    EXPECT_EQ(loaded.Options().Ratio, 0);
    EXPECT_EQ(loaded.Options().RatioX, 100);
    EXPECT_EQ(loaded.Options().RatioY, 100);
    EXPECT_EQ(loaded.Options().Shape, 0);
    EXPECT_EQ(loaded.Options().Mode, 0);
    EXPECT_EQ(loaded.Options().Feather, 0);
}

TEST(ShapeSelectionTool, RecordedOptionsAndKeysReplayIntoThePlaybackOptions)
{
    TCVEventManager manager;
    TCVEventHolder holder;
    manager.ActiveHolderHook = [&] { return &holder; };
    EventManager = &manager;
    EventServices.ActiveToolIndex = [] { return int32_t(tiShapeSelection); };
    ShapeSetup s;
    s.Tool.Options().Ratio = 1;
    s.Tool.Options().RatioX = 200;
    s.Tool.Options().Mode = 1;
    s.Tool.Options().Feather = 2;
    s.Tool.RecordStrokeStart();
    // The record starts with the ratio flag 01. RatioX 200 follows as c8000000 and RatioY 100 as
    // 64000000, low byte first, and then one byte for each remaining option.
    ASSERT_EQ(holder.Count(), 1);
    // Ratio, RatioX, RatioY, Shape, Mode, Feather, AntiAlias.
    EXPECT_EQ(holder.GetRecord(0).Data.toHex(), QByteArray("01c80000006400000000010200"));
    s.Select({10, 10, 20, 20});
    s.Key(37);
    // The press and the release of the key add one record each, while selecting directly adds
    // none. Key 37 is hex 25, and the second byte tells the press (01) from the release (02).
    ASSERT_EQ(holder.Count(), 3);
    EXPECT_EQ(holder.GetRecord(1).Data.toHex(), QByteArray("0201250000"));
    EXPECT_EQ(holder.GetRecord(2).Data.toHex(), QByteArray("0202250000"));

    // Replayed: the record sets only the playback options, which the next
    // drag uses; nothing is recorded again.
    ShapeSetup replay;
    ToolEventServices.ReplayShapeSelectionToolOptions = [&](const TCVShapeSelectionToolEvent& options) {
        replay.Tool.PlaybackOptions().CaptureToolOptions(options);
    };
    const TCVEventRecordView record = holder.GetRecord(0);
    TCVShapeSelectionToolEvent event;
    event.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
    // Recording is off before the event runs, so the replay cannot add to the holder it came from;
    // the count is still 3 at the end.
    manager.Recording = false;
    event.Execute();
    // The setup constructed last has its host registered, so playback is switched on there. It
    // makes the tool draw on the playback options: the active RatioX is 200 while the user's own
    // stays at 100.
    replay.Host.Playback = true;
    replay.Tool.RecordStrokeStart();
    EXPECT_EQ(replay.Tool.ActiveOptions().RatioX, 200);
    EXPECT_EQ(replay.Tool.Options().RatioX, 100);
    replay.Select({0, 0, 5, 5});
    replay.Drag(10, 10, 30, 12); // ratio 2 : 1 at 20 wide gives 40 x 20, added
    EXPECT_EQ(replay.Bounds(), (TFGERect {0, 0, 50, 30}));
    EXPECT_EQ(holder.Count(), 3);
    // The hooks refer to objects of this test, so they are cleared before those objects are
    // destroyed.
    ToolEventServices = {};
    EventServices = {};
    EventManager = nullptr;
}

#include <QMenu>

TEST(ShapeSelectionTool, RightButtonPopsUpTheMenuUnlessAKeyMoveRuns)
{
    ShapeSetup s;
    QMenu menu;
    menu.addAction(QStringLiteral("Alles auswählen"));
    s.Tool.SetPopupMenu(&menu);
    s.Select({10, 10, 30, 30});
    uint16_t right = 39;
    s.Tool.KeyDown(&s.Window, right, 0);
    // The key is still down here, so this right click must not open the menu; after the key is
    // released the same click does.
    s.Tool.MouseDown(&s.Window, ImageInput(50, 50, 1));
    s.Tool.MouseUp(&s.Window, ImageInput(50, 50, 1));
    EXPECT_FALSE(menu.isVisible());
    s.Tool.KeyUp(&s.Window, right, 0);
    s.Tool.MouseDown(&s.Window, ImageInput(50, 50, 1));
    // The right press starts no drag, and the menu is expected after the release.
    EXPECT_FALSE(s.Host.Busy);
    s.Tool.MouseUp(&s.Window, ImageInput(50, 50, 1));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    // The one pixel to the right comes from the key press; neither right click changed the
    // selection.
    EXPECT_EQ(s.Bounds(), (TFGERect {11, 10, 31, 30}));
}

TEST(ShapeSelectionTool, RefusedMemoryLeavesTheSelectionAndShowsItsOutlineAgain)
{
    ShapeSetup s;
    std::vector<QString> messages;
    // With no memory reported as available, a 20 x 20 drag has to be refused. It is too large to
    // count as a click, so nothing gets deselected either.
    AvailableMemoryHook = [] { return int64_t(0); };
    ShowErrorMessageHook = [&](const QString& text) { messages.push_back(text); };
    s.Select({10, 10, 30, 30});
    const int32_t steps = s.Steps();
    for (uint8_t mode : {0, 1}) {
        s.Tool.Options().Mode = mode;
        s.Tool.MouseDown(&s.Window, ImageInput(50, 50));
        // During the drag the outline stays visible in replace mode and is hidden in add mode, so
        // the refusal has to end with it shown from either state.
        EXPECT_EQ(s.Selection()->AntsEnabled(), mode == 0) << int(mode);
        s.Tool.MouseUp(&s.Window, ImageInput(70, 70));
        EXPECT_TRUE(s.Selection()->AntsEnabled()) << int(mode);
        EXPECT_EQ(s.Bounds(), (TFGERect {10, 10, 30, 30}));
        // A count of 0 means that updates begun on the selection were also ended on the refused
        // path.
        EXPECT_EQ(s.Selection()->UpdateCount(), 0) << int(mode);
    }
    EXPECT_EQ(s.Steps(), steps);
    // One message per mode: a refusal is reported once and not repeated.
    EXPECT_EQ(messages.size(), 2u);
    AvailableMemoryHook = nullptr;
    ShowErrorMessageHook = nullptr;
}
