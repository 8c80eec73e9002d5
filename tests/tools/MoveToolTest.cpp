/*
 * Moves layers, groups and guides with the move tool by mouse and arrow keys, and checks
 * positions, undo steps and recorded events. A press decides what the drag moves: a guide within
 * tolerance, otherwise the active layer or, with auto-select, the layer found under the point. A
 * whole drag, or a held key up to its release, makes one undo step. A fresh document already
 * counts one step, so the expected totals are one higher than the number of actions.
 */
#include "tools/MoveTool.h"

#include "ToolWindowFake.h"

#include "engine/FGE_BitmapDataAccess.h"
#include "history/UndoRedoManager.h"

#include <gtest/gtest.h>

namespace {

TFGEFloatRect At(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

struct MoveSetup
{
    FakeHost Host;
    ToolDocumentWindow Window;
    TCVMoveTool Tool;

    MoveSetup()
    {
        Host.Window = &Window;
        SetToolHost(&Host);
    }
    // Takes the host back out of the global slot before the member it points to is destroyed.
    ~MoveSetup() { SetToolHost(nullptr); }

    // Goes through the midpoint, so each drag makes two moves. The result must depend on the start
    // and the end alone: if offsets were added up per move, the layer would overshoot.
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        Tool.MouseDown(&Window, ImageInput(x0, y0));
        Tool.MouseMove(&Window, ImageInput((x0 + x1) / 2, (y0 + y1) / 2));
        Tool.MouseMove(&Window, ImageInput(x1, y1));
        Tool.MouseUp(&Window, ImageInput(x1, y1));
    }
    // Imitates a held key: several key-downs followed by a single key-up, which is what ends the
    // undo step.
    void Key(uint16_t key, TCVShiftSet shift = 0, int repeats = 1)
    {
        for (int i = 0; i < repeats; ++i)
            Tool.KeyDown(&Window, key, shift);
        Tool.KeyUp(&Window, key, shift);
    }
};

void SetPixel(TCVLayer* layer, int32_t x, int32_t y, uint32_t pixel)
{
    TFGEBitmapDataAccess access(layer->Bitmap(), 0);
    access.WriteRow(x, y, 1, &pixel);
}

}  // namespace

TEST(MoveTool, GuideToleranceIsTwoViewPixelsAtLeastOneImagePixel)
{
    // The tolerance is 2 / scale, rounded to the nearest whole number with halves going to the
    // even one: 2 / 0.8 = 2.5 gives 2 and 2 / 0.3 = 6.67 gives 7.
    struct Case {
        float Scale;
        int32_t Tolerance;
    };
    // 2 / 4 = 0.5 rounds to 0, raised to 1.
    for (const Case& c : {Case{1, 2}, Case{2, 1}, Case{4, 1}, Case{16, 1}, Case{0.5f, 4}, Case{0.8f, 2},
                          Case{0.4f, 5}, Case{0.25f, 8}, Case{1.0f / 16, 32}, Case{0.3f, 7}})
        EXPECT_EQ(GuideTolerance(c.Scale), c.Tolerance) << c.Scale;
}

TEST(MoveTool, AutoSelectSearchesFromTheTopForPaintUnderThePoint)
{
    MoveSetup s;
    ToolDocumentWindow& w = s.Window;
    TCVLayer* background = w.AddLayer(0, 0, 100, 80, pfRGB, 0x808080);
    TCVLayer* middle = w.AddLayer(10, 10, 40, 40, pfRGBA, 0xFF00FF00u);
    TCVLayer* top = w.AddLayer(0, 0, 100, 80, pfRGBA, 0);
    // Alpha 1 is the smallest that is not fully transparent, and it is enough to count as paint.
    SetPixel(top, 20, 20, 0x01000000u);
    TCVLayer* hidden = w.AddLayer(0, 0, 100, 80, pfRGBA, 0xFF0000FFu);
    hidden->SetVisible(false);
    struct Case {
        int32_t X, Y;
        TCVLayer* Expected;
    };
    // The middle layer covers 10 to 49, so 49 hits it and 50 falls through to the background. The
    // hidden layer is opaque and on top, yet no case expects it. Points outside the canvas find
    // nothing.
    for (const Case& c : {Case{20, 20, top}, Case{21, 20, middle}, Case{10, 10, middle}, Case{49, 49, middle},
                          Case{50, 30, background}, Case{30, 50, background}, Case{9, 30, background},
                          Case{99, 79, background}, Case{100, 30, nullptr}, Case{-1, 0, nullptr}})
        EXPECT_EQ(FindLayerAtPoint(&w, c.X, c.Y), c.Expected) << c.X << "," << c.Y;

    // No layer under the point: the press moves nothing.
    MoveSetup empty;
    // The layer covers 10 to 29 on both axes, so the press at (50, 50) misses it.
    TCVLayer* only = empty.Window.AddLayer(10, 10, 20, 20, pfRGBA, 0xFF000000u);
    empty.Tool.SetAutoSelect(true);
    empty.Drag(50, 50, 60, 60);
    EXPECT_EQ(only->Location(), At(10, 10, 20, 20));
    EXPECT_EQ(empty.Window.Manager.StepCount(), 1);
}

TEST(MoveTool, AutoSelectDragPicksAndActivatesTheLayerBelowATransparentPixel)
{
    MoveSetup s;
    ToolDocumentWindow& w = s.Window;
    TCVLayer* lower = w.AddLayer(0, 0, 50, 50, pfRGBA, 0xFFFF0000u);
    TCVLayer* upper = w.AddLayer(0, 0, 50, 50, pfRGBA, 0);
    s.Tool.SetAutoSelect(true);
    s.Drag(5, 5, 8, 9);
    // The offset is (8 - 5, 9 - 5) = (3, 4), applied to the lower layer because the upper one has
    // no paint at the press point.
    EXPECT_EQ(lower->Location(), At(3, 4, 50, 50));
    EXPECT_EQ(upper->Location(), At(0, 0, 50, 50));
    EXPECT_EQ(GetActiveLayerIndex(&w), lower->Index());
}

TEST(MoveTool, LayerDragIsOneUndoStepTakenBeforeTheMove)
{
    MoveSetup s;
    ToolDocumentWindow& w = s.Window;
    w.AddLayer(0, 0, 100, 80, pfRGB, 0xFFFFFF);
    TCVLayer* layer = w.AddLayer(10, 20, 30, 30, pfRGBA, 0xFF000000u);
    layer->SetLocation({10.4f, 19.6f, 40.4f, 49.6f});
    const int32_t steps = w.Manager.StepCount();
    // The offset is (7, 3). The start 10.4 rounds to 10 and 19.6 to 20, which gives 17 and 23.
    s.Drag(15, 25, 22, 28);
    // Rounded start bounds plus the offset, the bitmap's size.
    EXPECT_EQ(layer->Location(), At(17, 23, 30, 30));
    ASSERT_EQ(w.Manager.StepCount(), steps + 1);
    EXPECT_EQ(w.Manager.GetStep(steps)->Caption, QStringLiteral("Verschieben"));
    EXPECT_EQ(w.Manager.GetStep(steps)->Icon, hiMove);
    EXPECT_EQ(w.Flags & 1, 1);
    EXPECT_FALSE(s.Host.Busy);
    EXPECT_FALSE(s.Host.Dragging);
    ASSERT_TRUE(w.UndoOnce());
    // Undo brings back the exact fractions, so the step must hold the location from before the
    // rounding.
    EXPECT_EQ(layer->Location(), (TFGEFloatRect{10.4f, 19.6f, 40.4f, 49.6f}));
}

TEST(MoveTool, LockedLayerIsNotMovedAndTheReleaseSaysSo)
{
    MoveSetup s;
    ToolDocumentWindow& w = s.Window;
    TCVLayer* layer = w.AddLayer(10, 10, 20, 20, pfRGBA, 0xFF000000u);
    for (uint8_t locks : {kLayerLockPosition, kLayerLockAll}) {
        layer->SetLocks(locks);
        s.Drag(15, 15, 25, 25);
        EXPECT_EQ(layer->Location(), At(10, 10, 20, 20));
        // The locked state lasts only for the drag; the release reports it and clears it.
        EXPECT_FALSE(s.Tool.LayerLocked());
    }
    EXPECT_EQ(w.Messages.size(), 2u);
    EXPECT_EQ(w.Manager.StepCount(), 1);
    // Not during playback; the transparency lock does not hold the layer.
    s.Host.Playback = true;
    s.Drag(15, 15, 25, 25);
    EXPECT_EQ(w.Messages.size(), 2u);
    s.Host.Playback = false;
    layer->SetLocks(kLayerLockTransparency);
    s.Drag(15, 15, 25, 25);
    EXPECT_EQ(layer->Location(), At(20, 20, 20, 20));
}

TEST(MoveTool, GroupMovesItsDirectMembers)
{
    MoveSetup s;
    ToolDocumentWindow& w = s.Window;
    TCVLayer* outside = w.AddLayer(0, 0, 10, 10, pfRGBA, 0xFF000000u);
    TCVLayer* a = w.AddLayer(5, 5, 10, 10, pfRGBA, 0xFF000000u);
    TCVLayer* b = w.AddLayer(20, 5, 10, 10, pfRGBA, 0xFF000000u);
    TCVDocumentContext c = w.Context();
    ASSERT_TRUE(AddGroupLayer(&c, QStringLiteral("G"), -1, 0, false));
    auto* group = AsGroupLayer(GetActiveLayer(&c));
    for (TCVLayer* member : {a, b}) {
        group->AddLayer(member);
        group->SyncChildOrder(member);
    }
    // Auto-select is off, so the drag acts on the active layer, which has to be the group for its
    // members to move.
    SetActiveLayerIndex(&c, group->Index());
    s.Drag(0, 0, 3, -2);
    EXPECT_EQ(a->Location(), At(8, 3, 10, 10));
    EXPECT_EQ(b->Location(), At(23, 3, 10, 10));
    EXPECT_EQ(outside->Location(), At(0, 0, 10, 10));
    // One undo puts both members back, so the group move is a single step.
    ASSERT_TRUE(w.UndoOnce());
    EXPECT_EQ(a->Location(), At(5, 5, 10, 10));
    EXPECT_EQ(b->Location(), At(20, 5, 10, 10));
}

TEST(MoveTool, PressNearAnUnlockedGuideDragsTheGuide)
{
    MoveSetup s;
    ToolDocumentWindow& w = s.Window;
    TCVLayer* layer = w.AddLayer(0, 0, 100, 80, pfRGBA, 0xFF000000u);
    w.Guides.push_back({kGuideVertical, 40});
    w.Guides.push_back({kGuideHorizontal, 30});
    w.ViewW->SetScale(1); // tolerance 2
    // The press is 2 pixels from the guide at 40, just within tolerance. The guide lands on the
    // pointer's 55 and not on 40 + 13 = 53, so the small miss at the press is not carried along.
    s.Drag(42, 60, 55, 61);
    EXPECT_EQ(w.Guides[0].Position, 55);
    EXPECT_EQ(layer->Location(), At(0, 0, 100, 80));
    ASSERT_EQ(w.Manager.StepCount(), 2);
    EXPECT_EQ(w.Manager.GetStep(1)->Caption, QStringLiteral("Hilfslinie ziehen"));
    s.Drag(10, 29, 10, 12);
    EXPECT_EQ(w.Guides[1].Position, 12);
    ASSERT_TRUE(w.UndoOnce());
    EXPECT_EQ(w.Guides[1].Position, 30);
    ASSERT_TRUE(w.UndoOnce());
    EXPECT_EQ(w.Guides[0].Position, 40);

    // Three image pixels away at scale 1 is outside the tolerance.
    s.Drag(43, 60, 44, 60);
    EXPECT_EQ(w.Guides[0].Position, 40);
    // At 43 the guide is 3 pixels away, so the drag goes to the layer and moves it by 44 - 43 = 1.
    EXPECT_EQ(layer->Location(), At(1, 0, 100, 80));
    // Locked guides: the layer moves.
    w.GuidesLocked = true;
    s.Drag(40, 60, 45, 60);
    EXPECT_EQ(w.Guides[0].Position, 40);
    // The locked guide is ignored even with the press exactly on it; the layer goes from 1 to 1 +
    // 5 = 6.
    EXPECT_EQ(layer->Location(), At(6, 0, 100, 80));
}

TEST(MoveTool, ArrowKeysMoveOnePixelAPressAndOneUndoStepAPressAndRelease)
{
    MoveSetup s;
    ToolDocumentWindow& w = s.Window;
    TCVLayer* layer = w.AddLayer(10, 10, 20, 20, pfRGBA, 0xFF000000u);
    // Held right key: three repeats, one release, one step.
    s.Key(39, 0, 3);
    EXPECT_EQ(layer->Location(), At(13, 10, 20, 20));
    EXPECT_EQ(w.Manager.StepCount(), 2);
    EXPECT_FALSE(s.Tool.KeyboardMove());
    EXPECT_FALSE(s.Host.Busy);
    struct Case {
        uint16_t Key;
        float Dx, Dy;
    };
    // The number pad's codes 100, 102, 104 and 98 act like left, right, up and down.
    for (const Case& c : {Case{37, -1, 0}, Case{100, -1, 0}, Case{102, 1, 0}, Case{38, 0, -1}, Case{104, 0, -1},
                          Case{40, 0, 1}, Case{98, 0, 1}}) {
        const TFGEFloatRect before = layer->Location();
        s.Key(c.Key);
        EXPECT_EQ(layer->Location(), At(before.Left + c.Dx, before.Top + c.Dy, 20, 20)) << c.Key;
    }
    const int32_t steps = w.Manager.StepCount();
    // One initial step, one for the held key and seven for the single presses above.
    EXPECT_EQ(steps, 9);
    // Modifiers and other keys do nothing.
    for (TCVShiftSet shift : {TCVShiftSet(1), TCVShiftSet(2), TCVShiftSet(4)})
        s.Key(39, shift);
    s.Key(65);
    EXPECT_EQ(w.Manager.StepCount(), steps);
    // One undo takes back the whole first key press.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(w.UndoOnce());
    EXPECT_EQ(layer->Location(), At(13, 10, 20, 20));
    // The eighth undo takes back all three repeats together, from 13 to 10.
    ASSERT_TRUE(w.UndoOnce());
    EXPECT_EQ(layer->Location(), At(10, 10, 20, 20));
}

TEST(MoveTool, SettingsAndTemporaryKey)
{
    MoveSetup s;
    uint16_t ctrl = 17;
    // Ctrl must be the sole modifier: 4 is accepted, while 5 adds the Shift bit and is refused.
    EXPECT_TRUE(s.Tool.IsTemporaryKey(ctrl, 4));
    EXPECT_FALSE(s.Tool.IsTemporaryKey(ctrl, 5));
    s.Tool.SetAutoSelect(true);
    s.Tool.ResetSettings();
    EXPECT_FALSE(s.Tool.AutoSelect());
}

#include "history/EventHolder.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventManager.h"
#include "history/EventMoveToolEvent.h"
#include "history/EventServices.h"
#include "history/ToolEventServices.h"

TEST(MoveTool, ArrowKeysAreRecordedAndReplayKeyByKey)
{
    TCVEventManager manager;
    TCVEventHolder holder;
    manager.ActiveHolderHook = [&] { return &holder; };
    EventManager = &manager;
    EventServices.ActiveToolIndex = [] { return int32_t(tiMove); };
    MoveSetup s;
    TCVLayer* layer = s.Window.AddLayer(10, 10, 20, 20, pfRGBA, 0xFF000000u);
    s.Tool.SetAutoSelect(true);
    s.Tool.RecordStrokeStart();
    s.Key(39, 0, 2);
    s.Key(40);
    // One record for the options, three for the key held for two repeats, and two for the single
    // press.
    ASSERT_EQ(holder.Count(), 6);
    EXPECT_EQ(holder.GetRecord(0), (TCVEventRecord {51, QByteArray("\x01", 1)}));
    // Tool 1, down 1 / up 2, key, modifiers.
    EXPECT_EQ(holder.GetRecord(1).Data.toHex(), QByteArray("0101270000"));
    // Hex 27 is key 39 and hex 28 is key 40, each stored in two bytes with the low one first.
    EXPECT_EQ(holder.GetRecord(3).Data.toHex(), QByteArray("0102270000"));
    EXPECT_EQ(holder.GetRecord(5).Data.toHex(), QByteArray("0102280000"));
    EXPECT_EQ(layer->Location(), At(12, 11, 20, 20));

    // Played back into another document: the same moves, the same undo steps,
    // nothing recorded again; the move-tool record sets only the playback option.
    MoveSetup replay;
    // Same place and size as the first layer, so that equal key moves must end at an equal
    // location.
    TCVLayer* copy = replay.Window.AddLayer(10, 10, 20, 20, pfRGBA, 0xFF000000u);
    replay.Host.Playback = true;
    ToolEventServices.SetMoveToolPlaybackAutoSelect = [&](bool on) { replay.Tool.SetPlaybackAutoSelect(on); };
    // Direction 1 is a key-down and anything else a key-up; the recorded modifiers are turned back
    // into the tool's shift bits first.
    EventServices.ReplayKey = [&](uint8_t direction, uint16_t key, uint8_t modifiers) {
        const TCVShiftSet shift = EventModifiersToShift(modifiers);
        if (direction == 1)
            replay.Tool.KeyDown(&replay.Window, key, shift);
        else
            replay.Tool.KeyUp(&replay.Window, key, shift);
    };
    const int32_t recorded = holder.Count();
    // Recording is off while the holder is being read, so the replayed keys cannot append to it.
    manager.Recording = false;
    for (int32_t i = 0; i < recorded; ++i) {
        const TCVEventRecordView record = holder.GetRecord(i);
        std::unique_ptr<TCVGenericEventObject> event;
        if (record.Kind == 51)
            event = std::make_unique<TCVMoveToolEvent>();
        else
            event = std::make_unique<TCVKeyboardEvent>();
        event->ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        event->Execute();
    }
    EXPECT_TRUE(replay.Tool.PlaybackAutoSelect());
    EXPECT_FALSE(replay.Tool.AutoSelect());
    EXPECT_EQ(copy->Location(), At(12, 11, 20, 20));
    // The initial step plus one for each of the two key releases, as in the recorded session.
    EXPECT_EQ(replay.Window.Manager.StepCount(), 3);
    EXPECT_EQ(holder.Count(), recorded);
    // The callbacks refer to the local replay setup and holder, so they are cleared before those
    // are destroyed.
    ToolEventServices = {};
    EventServices = {};
    EventManager = nullptr;
}
