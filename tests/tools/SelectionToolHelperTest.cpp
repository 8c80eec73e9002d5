/*
 * Checks how a selection is moved by mouse and by keys, how mode keywords are read and written,
 * and when the warning about an empty selection appears. A move runs through one state object:
 * beginning it notes the start and adds the undo step, drags or key steps shift the selection from
 * there, and ending it shows the outline again. Hooks and globals point at objects local to a
 * test, so they are set back to null before those objects go.
 */
#include "tools/SelectionToolHelper.h"

#include "ToolsTestSupport.h"
#include "history/FakeDocumentWindow.h"
#include "support/ModalDriver.h"

#include "engine/FGE_Selection.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoManager.h"
#include "operations/SelectionLib.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace {

TFGERect BoundsOf(TFakeDocumentWindow& w)
{
    TFGERect r;
    TCVDocumentContext context = UndoLayerContext(&w);
    GetSelectionBounds(&context, r);
    return r;
}

TCVToolInput At(int32_t x, int32_t y)
{
    TCVToolInput input;
    input.ImageX = x;
    input.ImageY = y;
    return input;
}

}  // namespace

// The modifiers count in the first function alone: key 37 with shift 4 is refused as a move key,
// yet applying it still takes the reference from 5 to 4. A caller therefore has to ask
// IsSelectionMoveKey before applying the key.
TEST(SelectionToolHelper, MoveKeys)
{
    struct Case {
        uint16_t Key;
        TCVShiftSet Shift;
        bool Move;
        int32_t Dx, Dy;
    };
    for (const Case& c : {Case{37, 0, true, -1, 0}, Case{39, 0, true, 1, 0}, Case{38, 0, true, 0, -1},
                          Case{40, 0, true, 0, 1}, Case{100, 0, true, -1, 0}, Case{102, 0, true, 1, 0},
                          Case{104, 0, true, 0, -1}, Case{98, 0, true, 0, 1}, Case{104, 1, false, 0, -1},
                          Case{37, 4, false, -1, 0}, Case{39, 2, false, 1, 0}, Case{65, 0, false, 0, 0},
                          Case{99, 0, false, 0, 0}}) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(IsSelectionMoveKey(c.Key, c.Shift), c.Move);
        SelectionMoveState state;
        state.ReferenceX = 5;
        state.ReferenceY = 7;
        ApplySelectionMoveKey(state, c.Key);
        EXPECT_EQ(state.ReferenceX, 5 + c.Dx);
        EXPECT_EQ(state.ReferenceY, 7 + c.Dy);
    }
}

// Keywords match as whole words in any letter case, so "adds" falls back to 0. Writing falls back
// as well: 9 gives "Norm".
TEST(SelectionToolHelper, ModeKeywords)
{
    struct Case {
        const char* Text;
        int32_t Mode;
    };
    for (const Case& c : {Case{"add", 1}, Case{"Add", 1}, Case{"ADD", 1}, Case{"sub", 2}, Case{"cUT", 3},
                          Case{"Norm", 0}, Case{"", 0}, Case{"adds", 0}})
        EXPECT_EQ(ParseSelectionMode(QString::fromLatin1(c.Text)), c.Mode) << c.Text;
    EXPECT_EQ(SelectionModeKey(1), "Add");
    EXPECT_EQ(SelectionModeKey(2), "Sub");
    EXPECT_EQ(SelectionModeKey(3), "Cut");
    EXPECT_EQ(SelectionModeKey(0), "Norm");
    EXPECT_EQ(SelectionModeKey(9), "Norm");
    for (int32_t mode = 0; mode <= 3; ++mode)
        EXPECT_EQ(ParseSelectionMode(SelectionModeKey(mode)), mode);
}

TEST(SelectionToolHelper, DragMoveIsOneUndoStep)
{
    TFakeDocumentWindow w;
    TCVDocumentContext context = UndoLayerContext(&w);
    SetSelectionRect(&context, {10, 20, 40, 50}, 255);
    std::vector<TFGERect> repainted;
    std::vector<int32_t> palettes;
    SelectionMoveRefreshHook = [&](TCVDocumentWindowAccess*, const TFGERect& r) { repainted.push_back(r); };
    SelectionMoveUpdatePalettesHook = [&](TCVDocumentWindowAccess*, uint8_t flags, uint8_t detail) {
        palettes = {flags, detail};
    };
    const int32_t steps = w.Manager.StepCount();

    SelectionMoveState state;
    BeginSelectionMove(state, &w, At(100, 100));
    EXPECT_FALSE(w.View->Sel.AntsEnabled());
    // The step exists as soon as the move begins. The same count after the end shows that neither
    // the drags nor the end add another.
    EXPECT_EQ(w.Manager.StepCount(), steps + 1);
    EXPECT_EQ(state.StartLeft, 10);
    EXPECT_EQ(state.StartBottom, 50);
    DragSelectionMove(state, &w, At(104, 98));
    DragSelectionMove(state, &w, At(107, 95));
    // The shift is the whole way from the start point, 107 - 100 = 7 and 95 - 100 = -5, so left
    // goes from 10 to 17 and top from 20 to 15.
    EXPECT_EQ(BoundsOf(w), (TFGERect{17, 15, 47, 45}));
    ASSERT_EQ(repainted.size(), 2u);
    // The repainted area is the place being left, widened by 5: first {10, 20, 40, 50}, then {14,
    // 18, 44, 48} after the shift by (4, -2).
    EXPECT_EQ(repainted[0], (TFGERect{5, 15, 45, 55}));
    EXPECT_EQ(repainted[1], (TFGERect{9, 13, 49, 53}));
    EndSelectionMove(state, &w, At(107, 95));
    EXPECT_TRUE(w.View->Sel.AntsEnabled());
    EXPECT_EQ(palettes, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(w.Manager.StepCount(), steps + 1);
    EXPECT_EQ(w.View->Sel.Mask()->Width(), 30);

    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(BoundsOf(w), (TFGERect{10, 20, 40, 50}));

    // Keys: the reference starts at (0, 0) and sums the key steps.
    state = {};
    BeginSelectionMove(state, &w, At(0, 0));
    state.ReferenceX = state.ReferenceY = 0;
    ApplySelectionMoveKey(state, 104);
    ApplySelectionMoveKey(state, 104);
    ApplySelectionMoveKey(state, 39);
    // Two steps up and one to the right sum to (1, -2), which takes left from 10 to 11 and top
    // from 20 to 18.
    MoveSelectionBy(state, &w, state.ReferenceX, state.ReferenceY);
    EXPECT_EQ(BoundsOf(w), (TFGERect{11, 18, 41, 48}));
    SelectionMoveRefreshHook = nullptr;
    SelectionMoveUpdatePalettesHook = nullptr;
}

TEST(SelectionToolHelper, WarningRespectsTheOptionAndPlayback)
{
    TCVPreferencesManager preferences;
    PreferencesManager = &preferences;
    FakeHost host;
    SetToolHost(&host);
    int shown = 0;
    auto tickAndClose = [&](QWidget* modal) {
        ++shown;
        if (auto* box = modal->findChild<QCheckBox*>())
            box->setChecked(true);
        SendKey(modal, Qt::Key_Return);
    };
    auto warn = [] {
        WarnNoPixelsSelected();
        return 0;
    };

    // Playback is tried while the option still allows the dialog, so playback alone accounts for
    // its absence.
    host.Playback = true;
    DriveModal(tickAndClose, warn);
    EXPECT_EQ(shown, 0);
    host.Playback = false;

    DriveModal(tickAndClose, warn);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(preferences.GetPreferences()->HideNoneSelectedWarning);
    // The box ticked in the previous dialog keeps this one away, so the count stays at 1.
    DriveModal(tickAndClose, warn);
    EXPECT_EQ(shown, 1);

    SetToolHost(nullptr);
    PreferencesManager = nullptr;
}
