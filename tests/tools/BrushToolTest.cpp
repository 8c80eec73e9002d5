/*
 * Sends made-up pointer input to a brush tool and checks the points it queues for the paint
 * engine, the callbacks it makes, and the state it leaves in the host, the preferences and a
 * session file. The tool reaches its surroundings through process-wide pointers and callback
 * links, so the fixture points these at its own fakes before each test and puts them back
 * afterwards. A test then fills in just the callbacks it needs, sends press, move and release in
 * that order, and compares the recorded calls or the queue with literal values.
 */
#include "ToolsTestSupport.h"

#include "engine/CVLayers.h"
#include "foundation/CVSecretStore.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/PreferencesManager.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCoreStrokeFakes.h"
#include "tools/BrushTool.h"
#include "tools/BrushToolCursorManager.h"
#include "tools/InputControllerManager.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The part of an engine point that the tests compare, with the position in whole pixels. Pressure
// is left out, so no test here checks it. The defaulted equality lets one EXPECT_EQ compare whole
// queues, order included.
struct QueuedPoint
{
    uint8_t Kind;
    uint8_t Flag;
    int32_t X;
    int32_t Y;
    friend bool operator==(const QueuedPoint&, const QueuedPoint&) = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of QueuedPoint. The int() casts matter because a uint8_t would be streamed as a
// character.
void PrintTo(const QueuedPoint& p, std::ostream* os)
{
    *os << "{kind " << int(p.Kind) << " flag " << int(p.Flag) << " at " << p.X << "," << p.Y << "}";
}

// Builds the input for one pointer event. Bit 8 is in every shift set these tests pass: 9 adds
// Shift, 10 adds Alt and 11 adds both. The tests pass button 1 for a right click and 0 for a left
// one.
TCVToolInput Input(int32_t viewX, int32_t viewY, TCVShiftSet shift = 8, uint8_t button = 0, float pressure = 0.5f)
{
    TCVToolInput input;
    input.ViewX = viewX;
    input.ViewY = viewY;
    // View and image points are the same in these tests.
    input.ImageX = viewX;
    input.ImageY = viewY;
    input.Pressure = pressure;
    input.Button = button;
    input.Shift = shift;
    return input;
}

// A brush engine whose drawing thread is stopped, so that the points a
// stroke queues stay in the queue for the test to read; the tool manager
// with the brush tool at index 0; a document window with a bitmap layer.
class BrushToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PreferencesManager = &Preferences;
        SetPaintCoreColorSources(&Colors);
        SetPaintCorePresets(&Presets);
        Core = std::make_unique<TCVPaintCore>();
        PaintCore = Core.get();
        Core->PointsHolder->StopThread();
        // The links are globals, so they are saved before being emptied. Each test therefore
        // starts with no callbacks but the ones set below, and a test that needs a library,
        // playback or recording has to supply it.
        SavedShell = BrushToolShellLink;
        SavedLibrary = BrushToolLibraryLink;
        SavedEvents = BrushToolEventLink;
        BrushToolShellLink = {};
        BrushToolLibraryLink = {};
        BrushToolEventLink = {};
        // These callbacks and CommitPointerEvent further down write to the same Calls list, so
        // that a test can check their order relative to each other.
        BrushToolShellLink.MarkDocumentModified = [this](TCVDocumentWindow*, uint8_t bits) {
            Calls.push_back("modified " + std::to_string(bits));
        };
        BrushToolShellLink.PaintCoreWindow = [this](TCVDocumentWindow*) -> TCVPaintCoreWindow* {
            Calls.push_back("window");
            return &StrokeWindow;
        };
        // Sizes go to a list of their own, which lets the size drag test demand one new size and
        // at the same time an empty Calls.
        BrushToolShellLink.SetBrushSize = [this](int32_t size, bool) { Sizes.push_back(size); };

        Context.Document = &Window.Doc;
        AddBitmapLayer(&Context, QStringLiteral("Ebene 1"), 200, 100, 3, 0, -1, 255, 0, bmBlend, false);
        Host.Window = &Window;
        SetToolHost(&Host);
        InputControllerManager = &Inputs;
        Inputs.SetActiveForm(&Window);
        Inputs.CommitPointerEvent = [this](TCVDocumentWindow*) { Calls.push_back("commit"); };

        // Registration has to come before CreateTools(), which makes the tools that are looked up
        // right after it.
        RegisterLoggingTools(&Log);
        RegisterBrushTool();
        Manager = std::make_unique<TCVToolManager>();
        ToolManager = Manager.get();
        Manager->CreateTools();
        Tool = dynamic_cast<TCVBrushTool*>(Manager->Tool(tiBrush));
        // The cast gives null if the slot holds another tool class. A fatal failure in SetUp makes
        // GoogleTest skip the test body, but TearDown still runs and so has to cope with a
        // half-built fixture.
        ASSERT_NE(nullptr, Tool);
        Window.Form.show();
        // show() returns before the window system has put the window on screen, so wait here
        // before a test relies on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window.Form));
    }
    // Takes things down roughly in reverse. Each global pointer is cleared before or together with
    // the object behind it, the tools go while the host and the engine still exist, and the colour
    // and preset sources are unset only after the engine is gone. The fixture's members die after
    // this, so no global may still point at one of them.
    void TearDown() override
    {
        ToolManager = nullptr;
        Manager.reset();
        UnregisterToolClasses();
        InputControllerManager = nullptr;
        SetToolHost(nullptr);
        // The callbacks of a test capture the fixture or locals of the test body by reference.
        // Putting the saved links back drops them, so a later test cannot call into dead objects.
        BrushToolShellLink = SavedShell;
        BrushToolLibraryLink = SavedLibrary;
        BrushToolEventLink = SavedEvents;
        PaintCore = nullptr;
        Core.reset();
        SetPaintCorePresets(nullptr);
        SetPaintCoreColorSources(nullptr);
        PreferencesManager = nullptr;
    }

    // Copies the queue without emptying it, so a test that runs several strokes has to call
    // Clear() between them. The list stays locked for the whole walk.
    std::vector<QueuedPoint> Queue()
    {
        std::vector<QueuedPoint> points;
        TCVPaintCorePointsList& list = *Core->PointsHolder->Points;
        list.Lock();
        list.ForEach([&](TCVPaintCorePoint& p) {
            // Engine coordinates carry 16 fraction bits: pixel 10 is stored as 655360, and 655360
            // >> 16 is 10 again. A fraction would be dropped here.
            points.push_back({p.Kind, p.Flag, p.X >> 16, p.Y >> 16});
            return true;
        });
        list.Unlock();
        return points;
    }

    QTemporaryDir Home;
    TCVPreferencesManager Preferences;
    FakeStrokeColors Colors;
    FakeStrokePresets Presets;
    std::unique_ptr<TCVPaintCore> Core;
    FakeStrokeWindow StrokeWindow;
    FakeHost Host;
    FakeWindow Window;
    // Its Document points into Window, so it is declared after Window and destroyed before it.
    TCVDocumentContext Context;
    TCVInputControllerManager Inputs;
    std::vector<std::string> Log;
    std::vector<std::string> Calls;
    std::vector<int32_t> Sizes;
    std::unique_ptr<TCVToolManager> Manager;
    // Owned by Manager; it dangles once TearDown has reset that.
    TCVBrushTool* Tool = nullptr;
    TCVBrushToolShellLink SavedShell;
    TCVBrushToolLibraryLink SavedLibrary;
    TCVBrushToolEventLink SavedEvents;
};

TEST_F(BrushToolTest, AStrokeCommitsMarksBeginsThenQueuesDownFirstMoveMovesAndUp)
{
    TCVBrushSettings brush;
    InitBrushSettings(brush);
    brush.Size = 33;
    // Size 33 is a marker: finding it later in the engine's BaseSettings shows that the press took
    // its brush from this callback.
    BrushToolLibraryLink.GetBrushSettings = [&](TCVBrushSettings& settings) {
        settings = brush;
        return true;
    };
    Tool->MouseDown(&Window, Input(10, 20));
    // Checked straight after the press, before the moves add their own commits. The pending
    // pointer event is committed first, then the document is marked, and only then is the engine's
    // window asked for.
    EXPECT_EQ((std::vector<std::string> {"commit", "modified 3", "window"}), Calls);
    EXPECT_TRUE(Host.Dragging);
    EXPECT_FALSE(Host.Busy); // a painting stroke leaves the busy flag to the engine
    EXPECT_EQ(&StrokeWindow, Core->Form);
    EXPECT_EQ(QStringLiteral("Pinsel-Werkzeug"), Core->UndoCaption);
    EXPECT_EQ(1, Core->UndoIcon);
    EXPECT_EQ(33, Core->BaseSettings.Size);
    EXPECT_EQ(0, Core->OverrideActive);
    Tool->MouseMove(&Window, Input(15, 22));
    Tool->MouseMove(&Window, Input(18, 25));
    Tool->MouseUp(&Window, Input(18, 25));
    EXPECT_FALSE(Host.Dragging);
    // Two mouse moves give three move points: the extra one, flagged pfFirstMove, repeats the
    // press position (10, 20) ahead of (15, 22). The release adds its own point even though (18,
    // 25) is already queued as a move.
    EXPECT_EQ((std::vector<QueuedPoint> {
                  {pkDown, pfOrdinary, 10, 20},
                  {pkMove, pfFirstMove, 10, 20},
                  {pkMove, pfOrdinary, 15, 22},
                  {pkMove, pfOrdinary, 18, 25},
                  {pkUp, pfOrdinary, 18, 25},
              }),
              Queue());
    EXPECT_EQ(4, std::count(Calls.begin(), Calls.end(), "commit")); // press, two moves, release
}

TEST_F(BrushToolTest, LineModeAndIgnoringTheFirstPointQueueOnlyDownAndUp)
{
    struct Case
    {
        const char* Name;
        bool LineMode;
        bool IgnoreFirst;
        std::vector<QueuedPoint> Expected;
    };
    // Both cases make the same gesture: press at (10, 10), moves to (30, 20) and (60, 40), release
    // there. Line mode drops the moves and keeps just the two ends. Ignoring the first point keeps
    // both moves and leaves out only the pfFirstMove copy of the press point.
    const Case cases[] = {
        {"line mode", true, false, {{pkDown, pfOrdinary, 10, 10}, {pkUp, pfOrdinary, 60, 40}}},
        {"ignore first point", false, true,
         {{pkDown, pfOrdinary, 10, 10}, {pkMove, pfOrdinary, 30, 20}, {pkMove, pfOrdinary, 60, 40},
          {pkUp, pfOrdinary, 60, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The queue still holds the previous case's stroke. Line mode and the preference are
        // likewise set in each round, so that the second case switches line mode off again.
        Core->PointsHolder->Clear();
        Tool->SetLineMode(c.LineMode);
        Preferences.GetPreferences()->IgnoreFirstPaintingPoint = c.IgnoreFirst;
        Tool->MouseDown(&Window, Input(10, 10));
        Tool->MouseMove(&Window, Input(30, 20));
        if (c.LineMode) {
            // The preview runs from the press to the pointer.
            EXPECT_TRUE(Tool->LinePreviewShown());
            EXPECT_EQ(QPoint(10, 10), Tool->LineStart());
            EXPECT_EQ(QPoint(30, 20), Tool->LineEnd());
        }
        Tool->MouseMove(&Window, Input(60, 40));
        Tool->MouseUp(&Window, Input(60, 40));
        EXPECT_FALSE(Tool->LinePreviewShown());
        EXPECT_EQ(c.Expected, Queue());
    }
}

TEST_F(BrushToolTest, TheEngineCategoryIsOverriddenForTheStrokeOfAnOverridingTool)
{
    // Sets the flag from a derived constructor. This tool is not in the manager; it gets its press
    // directly from the test and shares the engine with the fixture.
    struct OverridingTool : TCVBrushTool
    {
        OverridingTool() { FCategoryOverride = true; }
    } eraser;
    Core->SetCategoryIndex(0);
    const auto* category = dynamic_cast<TCVPaintCoreGenericCategoryEx*>(Core->Category);
    ASSERT_NE(nullptr, category);
    // Kept as a value, and Core->Category is cast afresh for each later check, so the comparison
    // holds whether the override alters the category object or puts another in its place.
    const uint8_t walk = category->WalkFlags;
    eraser.MouseDown(&Window, Input(5, 5));
    EXPECT_EQ(1, Core->OverrideActive);
    EXPECT_EQ(4, dynamic_cast<TCVPaintCoreGenericCategoryEx*>(Core->Category)->WalkFlags);
    // No release is sent; the test ends the override itself and expects the earlier flags back.
    Core->RestoreCategoryOverride();
    EXPECT_EQ(walk, dynamic_cast<TCVPaintCoreGenericCategoryEx*>(Core->Category)->WalkFlags);
}

TEST_F(BrushToolTest, SizeDragRoundsTwiceAndClamps)
{
    struct Case
    {
        double Distance;
        double Scale;
        int32_t Size;
    };
    // The size is twice the distance, rounded, then divided by the scale and held within 2 to 500.
    // For 1.75 at 0.5, 3.5 rounds to 4 and 4 / 0.5 gives 8, where dividing first would give 7.
    // Halves go to the even number, so 5.25 doubles to 10.5 and ends as 10, not 11.
    const Case cases[] = {
        {50, 2.0, 50},    // 50 view pixels at 200 %
        {0, 1.0, 2},      // a release at the press point
        {5000, 1.0, 500}, // very long drags
        {5.25, 1.0, 10},  // 10.5 to the even neighbour
        {1.75, 0.5, 8},   // twice the distance is rounded before the division
        {300, 1.0, 500},
        {100, 0.25, 500},
        {20, 0.5, 80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Size, BrushSizeFromDrag(c.Distance, c.Scale)) << c.Distance << " at " << c.Scale;
}

TEST_F(BrushToolTest, AShiftDragDrawsTheCircleAndSetsTheSizeFromTheViewScale)
{
    Window.View->SetScale(2.0f);
    Tool->MouseDown(&Window, Input(100, 100, 9));
    EXPECT_EQ(dmSizeDrag, Tool->DragMode());
    EXPECT_TRUE(Host.Busy);
    EXPECT_TRUE(Host.Dragging);
    EXPECT_EQ(crBrushCross, Tool->GetCursor());
    // The move is 3 right and 4 down, a distance of 5, so the circle reaches from 95 to 105 around
    // the press point. It is measured in view pixels: the scale of 2 does not enter here.
    Tool->MouseMove(&Window, Input(103, 104, 9));
    EXPECT_EQ(QRect(QPoint(95, 95), QPoint(105, 105)), Tool->SizeCircle());
    Tool->MouseMove(&Window, Input(101, 100, 9));
    EXPECT_EQ(QRect(QPoint(98, 98), QPoint(102, 102)), Tool->SizeCircle()); // at least 2
    // 30 across and 40 down is a distance of 50, so the diameter is 100 view pixels, or 50 image
    // pixels at scale 2. The size is set once, on release; the moves only change the circle.
    Tool->MouseUp(&Window, Input(130, 140, 9));
    EXPECT_TRUE(Tool->SizeCircle().isNull());
    EXPECT_FALSE(Host.Busy);
    EXPECT_FALSE(Host.Dragging);
    EXPECT_EQ(std::vector<int32_t> {50}, Sizes);
    // A size drag must leave the document alone: no points, no commit, no modified mark.
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(Calls.empty());
}

TEST_F(BrushToolTest, NoSizeDragNorMenuNorClosingWhilePointsAreQueued)
{
    auto menu = std::make_unique<QMenu>();
    Tool->SetPopupMenu(menu.get());
    // With the drawing thread stopped this point stays queued, which puts the tool in the state of
    // a stroke that is still being painted.
    Core->PointsHolder->AddMove(1, 1, 1.0f);

    Tool->MouseDown(&Window, Input(100, 100, 9));
    EXPECT_FALSE(Host.Busy);
    EXPECT_FALSE(Host.Dragging);
    Tool->MouseUp(&Window, Input(130, 140, 9));
    EXPECT_TRUE(Sizes.empty());

    Tool->MouseDown(&Window, Input(50, 50, 8, 1));
    Tool->MouseUp(&Window, Input(50, 50, 8, 1));
    EXPECT_FALSE(menu->isVisible());

    // Starts as true, so the false below has to come from the tool. It is still false when passed
    // in again after the queue is cleared, which shows that CloseQuery writes the answer both
    // ways.
    bool canClose = true;
    Tool->CloseQuery(&Window, canClose);
    EXPECT_FALSE(canClose);
    Tool->DocumentChanged(&Window, nullptr);
    EXPECT_EQ(1, Core->PointsHolder->Abort.load());

    Core->PointsHolder->Clear();
    // Reset by hand, because the first DocumentChanged set it. The final check can then tell that
    // a document change with an empty queue requests no abort.
    Core->PointsHolder->Abort.store(0);
    Tool->CloseQuery(&Window, canClose);
    EXPECT_TRUE(canClose);
    Tool->DocumentChanged(&Window, nullptr);
    EXPECT_EQ(0, Core->PointsHolder->Abort.load());
}

TEST_F(BrushToolTest, ARightClickPopsUpTheBrushMenuAndPaintsNothing)
{
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QStringLiteral("x"));
    Tool->SetPopupMenu(menu.get());
    Tool->MouseDown(&Window, Input(50, 50, 8, 1));
    // The press only arms the menu; it opens on the release of the same button.
    EXPECT_FALSE(menu->isVisible());
    Tool->MouseUp(&Window, Input(50, 50, 8, 1));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(Host.Dragging);
    // Hidden again so that the last check cannot see this first popup.
    menu->hide();
    // A left release after a right press does not pop it up.
    Tool->MouseDown(&Window, Input(50, 50, 8, 1));
    Tool->MouseUp(&Window, Input(50, 50, 8, 0));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(BrushToolTest, ActivationBuildsTheTipAtOnce)
{
    // Without this the tip might already be ready, and the test would pass without Activate
    // building anything.
    Core->InvalidateTip();
    ASSERT_FALSE(Core->SharedTip().Ready());
    int builds = 0;
    Core->Generator->OnBuildDone = [&](TCVPaintCoreBrushGenerator&, uint8_t) { ++builds; };
    Tool->Activate(&Window);
    // Read with no waiting in between, so the tip has to be built within the Activate call itself.
    EXPECT_TRUE(Core->SharedTip().Ready());
    EXPECT_EQ(0, builds); // without the notifications of a background build
    // Notifications must be on again afterwards, or later background builds would go unreported.
    EXPECT_EQ(1, Core->Generator->NotifyEnabled.load());
    // The handler refers to the local counter, while the generator lives on until TearDown.
    Core->Generator->OnBuildDone = nullptr;
}

TEST_F(BrushToolTest, CursorModesFollowTheOptionAndTheModifiers)
{
    struct Case
    {
        uint8_t Option;
        int32_t Mode;
        TCursor Cursor;
    };
    // The stored option and the tool's mode are numbered differently: options 0, 1, 2 stand for
    // modes 1, 2, 0. The option is set before the tool is constructed, so that the new tool starts
    // from it.
    for (const Case& c : {Case {0, 1, crMainArrow}, Case {1, 2, crBrushTool2}, Case {2, 0, crBrushTool1}}) {
        Preferences.GetPreferences()->BrushToolCursor = c.Option;
        TCVBrushTool tool;
        EXPECT_EQ(c.Mode, tool.CursorMode());
        EXPECT_EQ(c.Cursor, tool.GetCursor());
        // 7 is none of the options in the table, so the expected value can only come from
        // SetCursorMode translating the mode back and storing it.
        Preferences.GetPreferences()->BrushToolCursor = 7;
        tool.SetCursorMode(c.Mode);
        EXPECT_EQ(c.Option, Preferences.GetPreferences()->BrushToolCursor);
        // Shift alone chooses the size cursor, Alt does nothing for the brush tool.
        tool.MouseMove(&Window, Input(3, 3, 9));
        EXPECT_EQ(crBrushCross, tool.GetCursor());
        tool.MouseMove(&Window, Input(3, 3, 10));
        EXPECT_EQ(c.Cursor, tool.GetCursor());
        // Shift together with Alt does not count as Shift alone, so the ordinary cursor stays.
        tool.MouseMove(&Window, Input(3, 3, 11));
        EXPECT_EQ(c.Cursor, tool.GetCursor());
    }
}

TEST_F(BrushToolTest, OnlyAVisibleBitmapLayerLetsTheToolAct)
{
    EXPECT_TRUE(Tool->CanAct());
    SetLayerVisible(&Context, 0, false);
    EXPECT_FALSE(Tool->CanAct());
    // A press on a hidden layer does not reach the tool.
    Window.ViewerMouseDown(Input(10, 10));
    EXPECT_TRUE(Queue().empty());
    SetLayerVisible(&Context, 0, true);
    // The new layer becomes the active one, and the answer follows the active layer: layer 0 is
    // visible again, yet the tool may not act until it is made active further down.
    AddTextLayer(&Context, QStringLiteral("Text"), -1, 255, 0, bmBlend, false);
    EXPECT_FALSE(Tool->CanAct());
    AddGroupLayer(&Context, QStringLiteral("Gruppe"), -1, 0, false);
    EXPECT_FALSE(Tool->CanAct());
    SetActiveLayerIndex(&Context, 0);
    EXPECT_TRUE(Tool->CanAct());
    // With no document window there is no layer to ask about, and the answer has to be no.
    Host.Window = nullptr;
    EXPECT_FALSE(Tool->CanAct());
}

TEST_F(BrushToolTest, TheStrokeTakesThePlaybackBrushThenTheLibrarysThenTheEngines)
{
    // Three different sizes tell the sources apart: 17 from the engine, 44 from the library, 99
    // from playback. The engine's settings are the fallback while no callback is set.
    Core->BaseSettings.Size = 17;
    EXPECT_EQ(17, Tool->GetBrushSettings().Size);
    BrushToolLibraryLink.GetBrushSettings = [](TCVBrushSettings& settings) {
        InitBrushSettings(settings);
        settings.Size = 44;
        return true;
    };
    EXPECT_EQ(44, Tool->GetBrushSettings().Size);
    BrushToolEventLink.PlaybackBrushSettings = [](TCVBrushSettings& settings) {
        InitBrushSettings(settings);
        settings.Size = 99;
        return true;
    };
    // Still 44: the playback callback is set, but it counts only while the host reports playback.
    EXPECT_EQ(44, Tool->GetBrushSettings().Size);
    Host.Playback = true;
    EXPECT_EQ(99, Tool->GetBrushSettings().Size);
}

TEST_F(BrushToolTest, TheStrokeStartIsRecordedOnlyWhileRecordingAndNotDuringPlayback)
{
    std::vector<std::string> records;
    BrushToolEventLink.RecordPresetInfo = [&](uint8_t kind, const QString& name) {
        records.push_back("preset " + std::to_string(kind) + " " + name.toStdString());
    };
    BrushToolEventLink.RecordBrushData = [&](const TCVBrushSettings& settings) {
        records.push_back("brush " + std::to_string(settings.Size));
    };
    Core->BaseSettings.Size = 21;
    Core->BaseSettings.ColorVariation = 3;
    Tool->RecordStrokeStart();
    // Both record callbacks are set, but the Recording callback is not, and that counts as not
    // recording.
    EXPECT_TRUE(records.empty()); // the recording is not switched on
    bool recording = false;
    // Reads the local variable at each call, so the test can switch recording on without setting
    // the link again.
    BrushToolEventLink.Recording = [&] { return recording; };
    Tool->RecordStrokeStart();
    EXPECT_TRUE(records.empty());
    recording = true;
    Tool->RecordStrokeStart();
    // Without a gradient library the gradient's name is empty.
    EXPECT_EQ((std::vector<std::string> {"preset 3 ", "brush 21"}), records);
    records.clear();
    // Recording is still on here, so the empty list shows that playback takes precedence.
    Host.Playback = true;
    Tool->RecordStrokeStart();
    EXPECT_TRUE(records.empty());
}

TEST_F(BrushToolTest, SettingsStoreTheDisplayNamesAndSelectOnlyWhatIsFound)
{
    // A small brush library for the link callbacks. Names between exclamation marks differ from
    // their display names; the rest are the same in both forms. The selection starts at category
    // 0, variant 1, which is "!Pencils!" and "Soft".
    struct Library
    {
        std::vector<QString> Categories {QStringLiteral("!Pencils!"), QStringLiteral("Mine")};
        std::vector<std::vector<QString>> Variants {{QStringLiteral("!Pencil!"), QStringLiteral("Soft")},
                                                    {QStringLiteral("Wet")}};
        int32_t Category = 0;
        int32_t Variant = 1;
        std::vector<std::string> Selected;
    } lib;
    // Strips one mark from each end: "!Pencils!" has 9 characters, and mid(1, 7) gives "Pencils".
    // The minimum length of 3 keeps "!!" from becoming an empty name.
    const auto display = [](const QString& name) {
        return name.size() >= 3 && name.startsWith(QLatin1Char('!')) && name.endsWith(QLatin1Char('!'))
                   ? name.mid(1, name.size() - 2)
                   : name;
    };
    TCVBrushToolLibraryLink& link = BrushToolLibraryLink;
    link.CategoryIndex = [&] { return lib.Category; };
    link.GetActiveVariantIndex = [&] { return lib.Variant; };
    link.GetCategoryName = [&](int32_t c) { return lib.Categories.at(size_t(c)); };
    link.GetVariantName = [&](int32_t c, int32_t v) { return lib.Variants.at(size_t(c)).at(size_t(v)); };
    link.GetCategoryDisplayName = display;
    link.GetVariantDisplayName = display;
    // The session file holds "Pencils" while the library holds "!Pencils!", so loading finds the
    // category only if the tool asks for display names as well.
    link.IndexOfCategory = [&](const QString& name, bool alsoDisplay) {
        for (size_t i = 0; i < lib.Categories.size(); ++i)
            if (lib.Categories[i].compare(name, Qt::CaseInsensitive) == 0
                || (alsoDisplay && display(lib.Categories[i]).compare(name, Qt::CaseInsensitive) == 0))
                return int32_t(i);
        return -1;
    };
    // Compares the stored names only. The range check lets the -1 of a failed category search be
    // passed in without reading outside the list.
    link.IndexOfVariant = [&](int32_t c, const QString& name) {
        if (c < 0 || size_t(c) >= lib.Variants.size())
            return -1;
        for (size_t i = 0; i < lib.Variants[size_t(c)].size(); ++i)
            if (lib.Variants[size_t(c)][i].compare(name, Qt::CaseInsensitive) == 0)
                return int32_t(i);
        return -1;
    };
    link.SelectBrush = [&](int32_t c, int32_t v, bool icons) {
        lib.Selected.push_back(std::to_string(c) + "/" + std::to_string(v) + (icons ? " icons" : ""));
    };

    TGenericXMLParserUTF8 file(Home.filePath(QStringLiteral("session.xml")), false);
    Tool->SaveSettings(file);
    EXPECT_EQ(QStringLiteral("Pencils"), file.ReadString(QStringLiteral("BrushTool"), QStringLiteral("Type"), {}));
    EXPECT_EQ(QStringLiteral("Soft"), file.ReadString(QStringLiteral("BrushTool"), QStringLiteral("Variant"), {}));

    Tool->LoadSettings(file);
    EXPECT_EQ(std::vector<std::string> {"0/1"}, lib.Selected);

    lib.Selected.clear();
    // The category is still found but the variant is not; the next round has a variant that exists
    // under a category that does not. Neither may select anything, not even half of the brush.
    file.WriteString(QStringLiteral("BrushTool"), QStringLiteral("Variant"), QStringLiteral("Gone"));
    Tool->LoadSettings(file);
    file.WriteString(QStringLiteral("BrushTool"), QStringLiteral("Type"), QStringLiteral("Nowhere"));
    file.WriteString(QStringLiteral("BrushTool"), QStringLiteral("Variant"), QStringLiteral("Wet"));
    Tool->LoadSettings(file);
    EXPECT_TRUE(lib.Selected.empty());
    // Lower case still matches "Mine", and the variant "Wet" from the round before is index 0
    // there, hence 1/0.
    file.WriteString(QStringLiteral("BrushTool"), QStringLiteral("Type"), QStringLiteral("mine"));
    Tool->LoadSettings(file);
    EXPECT_EQ(std::vector<std::string> {"1/0"}, lib.Selected);
}

TEST_F(BrushToolTest, HoverShowsTheOutlineUnlessShiftIsHeld)
{
    Tool->MouseMove(&Window, Input(40, 40));
    EXPECT_EQ(&Window, Tool->Outline()->Window());
    EXPECT_EQ(QPoint(40, 40), Tool->Outline()->Position());
    Tool->MouseMove(&Window, Input(60, 40, 9));
    EXPECT_FALSE(Tool->Outline()->Shown());
    // The move with Shift hides the outline without carrying it along: the position stays at (40,
    // 40) although the pointer is at (60, 40).
    EXPECT_EQ(QPoint(40, 40), Tool->Outline()->Position());
    Tool->UpdateBrushCursor();
    EXPECT_EQ(nullptr, Tool->Outline()->Window());
}

} // namespace
