/*
 * Checks the tool manager: building the tools from their table, switching between them, cursors,
 * tools lent for as long as a key or button is held, and the stored session. Most tests use a
 * fixture whose logging tools write entries such as "3:activate", the tool's index and the call,
 * with "(nil)" added when there is no document window. Comparing the whole log therefore proves
 * both the order of the calls and that no others were made. Tests that need exact entries clear
 * the log after their preparation.
 */
#include "ToolsTestSupport.h"

#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/HashLib.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "tools/CursorLib.h"
#include "tools/ToolManager.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

// No tool classes are registered here, so every index gets the base class, which still answers
// with the name, caption, id and flags of its row.
TEST(ToolManager, ToolsWithoutAClassCarryTheirRowAndCannotAct)
{
    FakeHost host;
    SetToolHost(&host);
    TCVToolManager manager;
    ToolManager = &manager;
    manager.CreateTools();
    ASSERT_EQ(manager.Count(), 18);
    EXPECT_EQ(manager.ActiveIndex(), tiBrush);
    // The id is a column of its own and cannot be worked out from the index: index 16 has id 17,
    // but index 17 has id 19.
    struct Row { int32_t index; const char* name; const char* caption; int32_t id; uint8_t flags; };
    const Row rows[] = {
        {0, "BrushTool", "Pinsel-Werkzeug", 1, 7},
        {2, "ShapeSelectionTool", "Formauswahl-Werkzeug", 3, 3},
        {3, "HandTool", "Hand-Werkzeug", 4, 6},
        {11, "BucketFillTool", "Füllwerkzeug", 12, 7},
        {16, "TransformTool", "Transformieren-Werkzeug", 17, 4},
        {17, "RotateCanvasTool", "Ansichtdrehung-Werkzeug", 19, 7},
    };
    for (const Row& r : rows) {
        TCVGenericTool* tool = manager.Tool(r.index);
        EXPECT_EQ(tool->ToolName(), QString::fromUtf8(r.name));
        EXPECT_EQ(tool->Caption(), QString::fromUtf8(r.caption));
        EXPECT_EQ(tool->ToolId(), r.id) << r.name;
        EXPECT_EQ(tool->Flags(), r.flags) << r.name;
        EXPECT_FALSE(tool->CanAct());
        // Name and hash must both lead back to the same index.
        EXPECT_EQ(manager.IndexOfTool(tool->ToolName()), r.index);
        EXPECT_EQ(manager.IndexOfToolHash(HashWideString(tool->ToolName())), r.index);
    }
    // The lookup is case-sensitive and gives -1 for a name it does not find.
    EXPECT_EQ(manager.IndexOfTool("brushtool"), -1);
    EXPECT_EQ(manager.IndexOfTool("No-ID"), -1);

    // A base tool cannot act: the view shows the no-action cursor and presses never reach it.
    FakeWindow window;
    host.Window = &window;
    // False does not mean that the cursor was left alone: here it was set to the no-action one.
    EXPECT_FALSE(manager.UpdateCursor());
    EXPECT_EQ(ControlCursor(window.View), crNoAction);
    // Both globals point to locals of this test and are cleared before those go out of scope.
    ToolManager = nullptr;
    SetToolHost(nullptr);
}

TEST(ToolManager, EveryToolCarriesItsOwnIconAndBitmap9927IsUnused)
{
    // Both kinds of tool take their icon from their row: a class of its own
    // (the logging tools) and the base class for an unregistered index.
    for (const bool registered : {true, false}) {
        FakeHost host;
        SetToolHost(&host);
        std::vector<std::string> log;
        // Has to come before CreateTools, which picks the class for each index.
        if (registered)
            RegisterLoggingTools(&log);
        TCVToolManager manager;
        ToolManager = &manager;
        manager.CreateTools();
        std::vector<QImage> seen;
        for (int32_t i = 0; i < ToolCount; ++i) {
            // The icon numbers run 9910 on with the index; the view rotation skips 9927.
            const int32_t bitmap = i == tiRotateCanvas ? 9928 : 9910 + i;
            const QImage icon = manager.Tool(i)->Icon();
            ASSERT_FALSE(icon.isNull()) << i;
            EXPECT_EQ(icon.size(), QSize(ToolIconSize, ToolIconSize)) << i;
            EXPECT_EQ(icon, LoadToolIcon(bitmap)) << i;
            EXPECT_TRUE(icon.hasAlphaChannel()) << i;
            // A pictogram on a transparent ground: some pixels drawn, the corner clear.
            int drawn = 0;
            // Counts the pixels that are not fully transparent; a comparison adds 1 or 0. Staying
            // below the full area proves that at least one pixel is clear.
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    drawn += qAlpha(icon.pixel(x, y)) != 0;
            EXPECT_GT(drawn, 20) << i;
            EXPECT_LT(drawn, ToolIconSize * ToolIconSize) << i;
            // Each icon is compared with all the earlier ones, so every pair is met once.
            for (const QImage& other : seen)
                EXPECT_NE(icon, other) << "tool " << i << " repeats another tool's icon";
            seen.push_back(icon);
        }
        ToolManager = nullptr;
        SetToolHost(nullptr);
        // The registration outlives the manager, so it is undone here; otherwise the second pass
        // would get the logging tools again.
        UnregisterToolClasses();
    }
    for (const TCVToolDescription& row : ToolTable)
        EXPECT_NE(row.IconId, 9927) << row.ToolName;
    // A number without a bitmap gives a null image, both in the gap and outside the range.
    EXPECT_TRUE(LoadToolIcon(9927).isNull());
    EXPECT_TRUE(LoadToolIcon(9929).isNull());
    EXPECT_TRUE(LoadToolIcon(0).isNull());
}

TEST(ToolManager, SelectToolSwitchesOnlyOnChangeAndPassesTheActiveWindow)
{
    ToolSetup s;
    int changes = 0;
    s.Manager->OnChange = [&](TCVToolManager* sender) {
        EXPECT_EQ(sender, s.Manager.get());
        ++changes;
    };
    // Without a document window the tools still switch, with nil.
    s.Manager->SelectTool(tiHand);
    EXPECT_EQ(s.Log, (std::vector<std::string> {"0:deactivate(nil)", "3:activate(nil)"}));
    EXPECT_EQ(changes, 1);
    s.Log.clear();
    // Choosing the active tool again is no change: no calls to the tool and no notification.
    s.Manager->SelectTool(tiHand);
    EXPECT_TRUE(s.Log.empty());
    EXPECT_EQ(changes, 1);

    FakeWindow window;
    s.Host.Window = &window;
    s.Tool(tiZoom)->Cursor = 9981;
    s.Tool(tiZoom)->Acts = false; // no CanAct test when switching
    s.Manager->SelectTool(tiZoom);
    EXPECT_EQ(s.Log, (std::vector<std::string> {"3:deactivate", "4:activate"}));
    // Switching sets the new tool's own cursor even though the tool says it cannot act.
    // UpdateCursor would show the no-action cursor in that case.
    EXPECT_EQ(ControlCursor(window.View), 9981);
    EXPECT_EQ(window.StatusRefreshes, 1);
    // The hand and the zoom made two notifications; this switch changes the tool but adds none.
    s.Manager->SelectToolSilently(tiBrush);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(s.Manager->FireChangeEvent());
}

// Freed tools leave no active tool behind: tools made again start with the
// new brush tool active, and switching away deactivates that one.
TEST(ToolManager, ToolsMadeAgainStartWithTheNewBrushToolActive)
{
    ToolSetup s;
    // Without tools the active index is -1 and the active tool null, so nothing keeps pointing at
    // a freed tool.
    s.Manager->ClearTools();
    EXPECT_EQ(s.Manager->ActiveTool(), nullptr);
    EXPECT_EQ(s.Manager->ActiveIndex(), -1);
    s.Log.clear();
    s.Manager->CreateTools();
    EXPECT_EQ(s.Manager->ActiveIndex(), tiBrush);
    EXPECT_EQ(s.Manager->ActiveTool(), s.Manager->Tool(tiBrush));
    // No deactivation precedes this entry, because no tool was active when the new ones were made.
    EXPECT_EQ(s.Log, (std::vector<std::string> {"0:activate(nil)"}));
    s.Log.clear();
    s.Manager->SelectTool(tiHand);
    EXPECT_EQ(s.Log, (std::vector<std::string> {"0:deactivate(nil)", "3:activate(nil)"}));
}

TEST(ToolManager, UpdateCursorNeedsAWindowAReadyProgramAndAToolThatCanAct)
{
    ToolSetup s;
    FakeWindow window;
    EXPECT_FALSE(s.Manager->UpdateCursor()); // no window
    s.Host.Window = &window;
    // An arbitrary value that shows whether a refused update still touches the cursor.
    SetControlCursor(window.View, 1234);
    s.Host.Ready = false; // a command runs
    EXPECT_FALSE(s.Manager->UpdateCursor());
    EXPECT_EQ(ControlCursor(window.View), 1234);
    s.Host.Ready = true;
    EXPECT_TRUE(s.Manager->UpdateCursor());
    EXPECT_EQ(ControlCursor(window.View), 9995);
    s.Tool(tiBrush)->Acts = false;
    // False covers two outcomes: without a window or while a command runs the cursor stays as it
    // was, but a tool that cannot act replaces it with the no-action cursor.
    EXPECT_FALSE(s.Manager->UpdateCursor());
    EXPECT_EQ(ControlCursor(window.View), crNoAction);
}

TEST(ToolManager, ToolsWithoutTheRotatedViewFlagTurnTheViewBack)
{
    ToolSetup s;
    FakeWindow window;
    s.Host.Window = &window;
    struct Case { int32_t tool; int32_t rotation; };
    const Case cases[] = {
        {tiShapeSelection, 0}, {tiShape, 0}, {tiText, 0}, {tiCrop, 0},
        {tiHand, 30}, {tiPerspectiveGrid, 30}, {tiBrush, 30}, {tiTransform, 30},
    };
    for (const Case& c : cases) {
        // Selecting the active tool again does nothing, so each case first moves to a different
        // one: the hand if the brush is tested, the brush otherwise.
        s.Manager->SelectTool(c.tool == tiBrush ? tiHand : tiBrush);
        // Rotated only after that first switch, so each case starts from 30 whatever the switch
        // did.
        window.View->SetRotation(30);
        s.Manager->SelectTool(c.tool);
        s.Manager->ResetViewRotationForActiveTool();
        EXPECT_EQ(window.View->Rotation(), c.rotation) << c.tool;
    }
}

namespace {

// One input and the tool that must be active after it. The steps of a case build on each other.
struct KeyStep
{
    enum Kind { Down, Up, Press, Release } kind;
    uint16_t key;     // key, or button for Press/Release
    TCVShiftSet shift;
    int32_t active;   // active tool after the step
};

} // namespace

// In the third case space lends the hand, then Ctrl gives it back and lends the move tool;
// releasing Ctrl leads to the brush, not to the hand, so loans do not stack. In the last case the
// key goes up while the host is busy: the hand stays until the pointer is released.
TEST(ToolManager, TemporaryToolsAreLentAndGivenBackSilently)
{
    struct Case { const char* name; bool busyOnUp; std::vector<KeyStep> steps; };
    const std::vector<Case> cases = {
        {"space lends the hand until released", false,
         {{KeyStep::Down, 32, 0, tiHand}, {KeyStep::Down, 32, 0, tiHand}, {KeyStep::Up, 32, 0, tiBrush}}},
        {"ctrl+space lends the zoom", false, {{KeyStep::Down, 32, 4, tiZoom}, {KeyStep::Up, 32, 4, tiBrush}}},
        {"another temporary key gives the first back", false,
         {{KeyStep::Down, 32, 0, tiHand}, {KeyStep::Down, 17, 4, tiMove}, {KeyStep::Up, 17, 4, tiBrush}}},
        {"a plain key gives it back", false, {{KeyStep::Down, 32, 0, tiHand}, {KeyStep::Down, 65, 0, tiBrush}}},
        {"shift word compared whole", false, {{KeyStep::Down, 32, 1, tiBrush}}},
        {"middle button lends the hand for the drag", false,
         {{KeyStep::Press, 2, 8, tiHand}, {KeyStep::Release, 2, 8, tiBrush}}},
        {"middle button with a modifier reaches the tool", false, {{KeyStep::Press, 2, 9, tiBrush}}},
        {"key-up during a drag keeps it until the release", true,
         {{KeyStep::Down, 32, 0, tiHand}, {KeyStep::Up, 32, 0, tiHand}, {KeyStep::Release, 0, 8, tiBrush}}},
    };
    for (const Case& c : cases) {
        ToolSetup s;
        FakeWindow window;
        s.Host.Window = &window;
        // The keys of the tool table: move Ctrl, hand space and the middle
        // button, zoom Ctrl+space.
        s.Tool(tiMove)->TempKeys = {{17, 4}};
        // Each pair is a key and the exact shift word that goes with it. The middle button is
        // listed as key 4 with shift 8, although the pointer input calls it button 2.
        s.Tool(tiHand)->TempKeys = {{32, 0}, {4, 8}};
        s.Tool(tiZoom)->TempKeys = {{32, 4}};
        int changes = 0;
        s.Manager->OnChange = [&](TCVToolManager*) { ++changes; };
        for (const KeyStep& step : c.steps) {
            uint16_t key = step.key;
            TCVToolInput input;
            input.Button = uint8_t(step.key);
            input.Shift = step.shift;
            switch (step.kind) {
            case KeyStep::Down: s.Manager->KeyDown(&window, key, step.shift); break;
            case KeyStep::Up:
                // Busy covers the key-up alone, so the following release finds the drag over and
                // can give the tool back.
                s.Host.Busy = c.busyOnUp;
                s.Manager->KeyUp(&window, key, step.shift);
                s.Host.Busy = false;
                break;
            case KeyStep::Press: s.Manager->PointerDown(&window, input); break;
            case KeyStep::Release: s.Manager->PointerUp(&window, input); break;
            }
            EXPECT_EQ(s.Manager->ActiveIndex(), step.active) << c.name;
        }
        // Lending and giving back are silent: listeners of OnChange hear of neither.
        EXPECT_EQ(changes, 0) << c.name;
    }
}

TEST(ToolManager, OnlyAPlainMiddlePressAsksForATemporaryTool)
{
    // Even a tool that would take the middle button with Shift is not lent:
    // with a modifier the press belongs to the active tool.
    ToolSetup s;
    FakeWindow window;
    s.Host.Window = &window;
    // The second pair would match a press with shift word 9 (8 plus 1 for Shift), so only the
    // manager's own rule can keep the hand from being lent.
    s.Tool(tiHand)->TempKeys = {{4, 8}, {4, 9}};
    TCVToolInput input;
    input.Button = 2;
    input.Shift = 9;
    s.Manager->PointerDown(&window, input);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiBrush);
    // The press went straight to the brush, with no switch before it.
    EXPECT_EQ(s.Log, (std::vector<std::string> {"0:down"}));
    s.Manager->PointerUp(&window, input);
    s.Log.clear();
    input.Shift = 8;
    s.Manager->PointerDown(&window, input);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiHand);
}

TEST(ToolManager, AHeldKeyRepeatingKeepsTheLentToolWithoutLendingItAgain)
{
    ToolSetup s;
    FakeWindow window;
    s.Host.Window = &window;
    s.Tool(tiHand)->TempKeys = {{32, 0}};
    uint16_t space = 32;
    // Held keys arrive as repeated key-downs. Giving the tool back and lending it again each time
    // would leave the same active index, which is why the log is counted as well.
    for (int repeat = 0; repeat < 4; ++repeat) {
        s.Manager->KeyDown(&window, space, 0);
        EXPECT_EQ(s.Manager->ActiveIndex(), tiHand) << repeat;
    }
    // Lent once: one change of tools for all four key-downs.
    EXPECT_EQ(std::count(s.Log.begin(), s.Log.end(), std::string("3:activate")), 1);
    EXPECT_EQ(std::count(s.Log.begin(), s.Log.end(), std::string("0:deactivate")), 1);
    // One key-up ends the loan, however many key-downs came before it.
    s.Manager->KeyUp(&window, space, 0);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiBrush);
}

TEST(ToolManager, MiddleButtonNeedsTheThirdButtonOption)
{
    QTemporaryDir dir;
    TCVPreferencesManager preferences;
    PreferencesManager = &preferences;
    ToolSetup s;
    FakeWindow window;
    s.Host.Window = &window;
    s.Tool(tiHand)->TempKeys = {{4, 8}};
    TCVToolInput input;
    input.Button = 2;
    input.Shift = 8;
    // With the option off, the middle press is an ordinary press for the active tool.
    preferences.GetPreferences()->UseThirdMouseButton = false;
    s.Manager->PointerDown(&window, input);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiBrush);
    EXPECT_EQ(s.Log, (std::vector<std::string> {"0:down"}));
    s.Manager->PointerUp(&window, input);
    preferences.GetPreferences()->UseThirdMouseButton = true;
    s.Log.clear();
    s.Manager->PointerDown(&window, input);
    EXPECT_EQ(s.Manager->ActiveIndex(), tiHand);
    // The hand is active before the press is passed on, so the same press already starts its drag.
    EXPECT_EQ(s.Log, (std::vector<std::string> {"0:deactivate", "3:activate", "3:down"}));
    // The global points to a local object and must not outlive it.
    PreferencesManager = nullptr;
}

TEST(ToolManager, SessionRoundTripSelectsTheStoredToolOnlyWhenSpelledExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Session.xml");
    {
        ToolSetup s;
        s.Manager->SelectTool(tiLasso);
        TGenericXMLParserUTF8 writer(path, false);
        s.Manager->SaveActiveTool(writer);
        s.Manager->SaveToolSettings(writer);
        writer.SaveToFile();
    }
    struct Case { const char* value; int32_t expected; };
    // Null keeps the stored name. The other rows overwrite it, and a name that differs only in
    // case counts as unknown, which leaves the brush active from the start.
    const Case cases[] = {{nullptr, tiLasso}, {"lassoselectiontool", tiBrush}, {"Nothing", tiBrush}, {"", tiBrush}};
    for (const Case& c : cases) {
        ToolSetup s;
        TGenericXMLParserUTF8 reader(path, true);
        if (c.value != nullptr)
            reader.WriteString("General", "ActiveTool", QString::fromUtf8(c.value));
        // A new fixture for every case starts with the brush, so the lasso can only come from the
        // session file.
        s.Manager->LoadToolSettings(reader);
        s.Manager->SelectSavedTool(reader);
        EXPECT_EQ(s.Manager->ActiveIndex(), c.expected) << (c.value ? c.value : "(saved)");
    }
}
