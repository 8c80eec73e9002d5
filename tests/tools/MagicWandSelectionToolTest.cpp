/*
 * Clicks the magic wand on a small painted layer and checks which pixels end up selected, how
 * modifier keys change the mode, and which clicks must leave the selection and the undo history
 * alone. A click is a press and a release at one point, and a plain click inside the selection
 * would move it, so tests select outside it, hold a modifier or deselect first. Replay sends
 * recorded options to a second tool, whose own options must stay as they were.
 */
#include "tools/MagicWandSelectionTool.h"

#include "SelectionToolsTestSupport.h"

#include "engine/CVLayers.h"
#include "foundation/CVSecretStore.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/ToolEventServices.h"

#include <gtest/gtest.h>

namespace {

// A 100 x 80 layer, white with a red square (20,20)-(40,40) and a second
// red square (60,20)-(80,40); the right 10 columns transparent.
struct WandSetup : SelectionToolSetup
{
    TCVMagicWandSelectionTool Tool;
    TCVLayer* Layer = nullptr;

    WandSetup()
    {
        Layer = Window.AddLayer(0, 0, 100, 80, pfRGBA, 0xFFFFFFFFu);
        FillMapRectColor(Layer->Bitmap(), 20, 20, 40, 40, 0xFFFF0000u);
        FillMapRectColor(Layer->Bitmap(), 60, 20, 80, 40, 0xFFFF0000u);
        FillMapRect(Layer->Bitmap(), 90, 0, 100, 80, 0x00000000u);
    }
    // The default shift value 8 carries no modifier key; 9 adds Shift, 10 adds Alt and 12 adds
    // Ctrl.
    void Click(int32_t x, int32_t y, TCVShiftSet shift = 8)
    {
        Tool.MouseDown(&Window, ShiftedInput(x, y, shift));
        Tool.MouseUp(&Window, ShiftedInput(x, y, shift));
    }
};

} // namespace

TEST(MagicWandSelectionTool, ShiftAddsAltSubtractsOtherSetsKeepTheOptionsMode)
{
    struct Case {
        TCVShiftSet Shift;
        uint8_t Options, Mode;
    };
    // Exactly one of Shift and Alt, without Ctrl, overrides the option: 9 gives mode 1 even when
    // the option is 2, and 10 gives mode 2 even when it is 3. Other combinations return the option
    // unchanged.
    for (const Case& c : {
             Case{8, 0, 0}, Case{8, 3, 3}, Case{9, 0, 1}, Case{9, 2, 1}, Case{10, 1, 2}, Case{10, 3, 2},
             Case{11, 3, 3},  // Shift and Alt together
             Case{13, 2, 2},  // Shift with Ctrl
             Case{14, 0, 0},  // Alt with Ctrl
             Case{12, 1, 1},  // Ctrl alone
         }) {
        EXPECT_EQ(MagicWandClickMode(c.Shift, c.Options), c.Mode) << c.Shift << " " << int(c.Options);
    }
}

TEST(MagicWandSelectionTool, ContinuousAreaAndTrimmedBoundsWithUndo)
{
    WandSetup s;
    s.Click(25, 25);
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 20, 40, 40}));
    // Right and bottom are exclusive, so column and row 39 are the last ones selected.
    EXPECT_EQ(s.At(39, 39), 255);
    EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Zauberstab-Werkzeug"));
    EXPECT_EQ(s.LastStep()->Icon, hiMagicWand);
    EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);

    // Shift-click inside the selection selects (adds) instead of moving.
    s.Click(65, 25, 9);
    EXPECT_EQ(s.Tool.DragKind(), 0);
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 20, 80, 40}));
    // This point is already selected, where a click without Shift would start a move. Adding the
    // same square again leaves the bounds as they are.
    s.Click(30, 30, 9);
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 20, 80, 40}));

    // Alt-click subtracts the left square; the bounds shrink to what is left.
    s.Tool.Options().Mode = 1;
    // The option says add at this point, so the result also shows that Alt wins over it.
    s.Click(30, 30, 10);
    EXPECT_EQ(s.Bounds(), (TFGERect {60, 20, 80, 40}));
    ASSERT_TRUE(s.Window.UndoOnce());
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 20, 80, 40}));
    EXPECT_EQ(s.At(30, 30), 255);
}

TEST(MagicWandSelectionTool, GlobalModeTakesEverySimilarPixel)
{
    WandSetup s;
    s.Tool.Options().Continuous = 0;
    s.Click(25, 25);
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 20, 80, 40}));
    // The bounds span both squares, so they cannot show that the white gap between them stayed
    // unselected; this pixel does.
    EXPECT_EQ(s.At(50, 30), 0);
}

TEST(MagicWandSelectionTool, EdgesOfTheImageSelectAndOutsideChangesNothing)
{
    WandSetup s;
    s.Click(0, 79); // last row, white
    EXPECT_TRUE(s.Selected());
    EXPECT_EQ(s.At(0, 79), 255);
    EXPECT_EQ(s.At(25, 25), 0);
    s.Click(99, 0); // last column, transparent
    EXPECT_EQ(s.Bounds(), (TFGERect {90, 0, 100, 80}));
    const int32_t steps = s.Steps();
    // The first coordinates outside on the right, left and bottom; the layer's last valid pixel is
    // (99, 79).
    for (const QPoint p : {QPoint(100, 10), QPoint(-1, 10), QPoint(10, 80)}) {
        s.Click(p.x(), p.y());
        EXPECT_EQ(s.Bounds(), (TFGERect {90, 0, 100, 80}));
    }
    EXPECT_EQ(s.Steps(), steps);
    // A click that selects nothing must still release the busy and dragging flags set for a press.
    EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
}

TEST(MagicWandSelectionTool, AllLayersSamplesTheCompositeOnWhite)
{
    WandSetup s;
    // Alone, the transparent strip differs from the white beside it.
    s.Click(50, 60);
    EXPECT_EQ(s.Bounds().Right, 90);
    // On white it is white (deselected first: a click on the selection would move it).
    TCVDocumentContext c = s.Window.Context();
    Deselect(&c);
    s.Tool.Options().AllLayers = 1;
    s.Click(50, 60);
    EXPECT_EQ(s.Bounds(), (TFGERect {0, 0, 100, 80}));
    EXPECT_EQ(s.At(95, 5), 255);
    // The bounds cover the whole image with or without the red squares, so a pixel inside one
    // shows that they were left out.
    EXPECT_EQ(s.At(25, 25), 0);
}

TEST(MagicWandSelectionTool, GroupLayerChangesNothing)
{
    WandSetup s;
    s.Select({1, 1, 5, 5});
    TCVDocumentContext c = s.Window.Context();
    ASSERT_TRUE(AddGroupLayer(&c, QStringLiteral("G"), -1, 0, false));
    // Counted after the group was added, so a step from that call does not affect the comparison.
    // The new group is the active layer when the click comes.
    const int32_t steps = s.Steps();
    s.Tool.Options().Mode = 1;
    s.Click(25, 25);
    EXPECT_EQ(s.Bounds(), (TFGERect {1, 1, 5, 5}));
    EXPECT_EQ(s.Steps(), steps);
}

TEST(MagicWandSelectionTool, ReplayUsesTheRecordedOptions)
{
    TCVEventManager manager;
    TCVEventHolder holder;
    manager.ActiveHolderHook = [&] { return &holder; };
    EventManager = &manager;
    WandSetup s;
    s.Tool.Options().Mode = 1;
    s.Tool.Options().Tolerance = 200;
    s.Tool.Options().Continuous = 0;
    // Writes the options as one record; tolerance 200 appears in it as the byte c8.
    s.Tool.RecordStrokeStart();
    ASSERT_EQ(holder.Count(), 1);
    // Mode, Tolerance, AntiAlias, Continous, AllLayers.
    EXPECT_EQ(holder.GetRecord(0).Data.toHex(), QByteArray("01c8000000"));

    WandSetup replay;
    ToolEventServices.ReplayMagicWandSelectionToolOptions = [&](const TCVMagicWandSelectionToolEvent& options) {
        replay.Tool.PlaybackOptions().CaptureToolOptions(options);
    };
    TCVMagicWandSelectionToolEvent event;
    const TCVEventRecordView record = holder.GetRecord(0);
    event.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
    // Stops the replayed stroke from adding records of its own, which the final count of 1
    // confirms.
    manager.Recording = false;
    event.Execute();
    replay.Host.Playback = true;
    replay.Tool.RecordStrokeStart();
    // The current options say tolerance 0 and contiguous; the recorded ones
    // take both squares and the white between them.
    replay.Click(25, 25);
    EXPECT_EQ(replay.At(25, 25), 255);
    // With the replay tool's own options, tolerance 0 and contiguous, this second square would
    // stay unselected.
    EXPECT_EQ(replay.At(65, 25), 255);
    EXPECT_EQ(replay.Tool.Options().Tolerance, 0);
    EXPECT_EQ(holder.Count(), 1);
    // The callback refers to the local replay setup, so it must be gone before that setup is
    // destroyed.
    ToolEventServices = {};
    EventManager = nullptr;
}

TEST(MagicWandSelectionTool, SettingsAndCursors)
{
    TCVMagicWandSelectionTool tool;
    const TCursor expected[4] = {9958, 9961, 9960, 9959};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        tool.Options().Mode = mode;
        EXPECT_EQ(tool.GetCursor(), expected[mode]);
    }
    tool.Options().Mode = 2;
    tool.Options().Tolerance = 77;
    tool.Options().AntiAlias = 1;
    tool.Options().Continuous = 0;
    tool.Options().AllLayers = 1;
    TGenericXMLParserUTF8 file(QStringLiteral("unused.xml"), false);
    tool.SaveSettings(file);
    EXPECT_EQ(file.ReadString("MagicWandSelectionTool", "Mode", ""), QStringLiteral("Sub"));
    // The fallback passed is true, so a false can come only from the stored value. The key must
    // keep this spelling to match what SaveSettings writes.
    EXPECT_FALSE(file.ReadBool("MagicWandSelectionTool", "Continous", true));
    TCVMagicWandSelectionTool loaded;
    // Overwrites the saved tolerance with a value too large for a byte: 333 - 256 = 77 is what
    // remains after loading.
    file.WriteInteger("MagicWandSelectionTool", "Tolerance", 333);
    loaded.LoadSettings(file);
    EXPECT_EQ(loaded.Options().Mode, 2);
    EXPECT_EQ(loaded.Options().Tolerance, 77); // 333 in one byte
    EXPECT_EQ(loaded.Options().AntiAlias, 1);
    EXPECT_EQ(loaded.Options().Continuous, 0);
    EXPECT_EQ(loaded.Options().AllLayers, 1);
    loaded.ResetSettings();
    EXPECT_EQ(loaded.Options().Continuous, 1);
    EXPECT_EQ(loaded.Options().AllLayers, 0);
    EXPECT_EQ(loaded.Options().Tolerance, 0);
}
