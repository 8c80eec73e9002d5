/*
 * Drives the eraser and the stamp tool through a real tool manager and brush engine, with fakes
 * for the host, the windows, the colours and the presets. Tests set values on a tool or send it
 * mouse input, then read what arrived in the engine: the shared tip, the base settings, the queued
 * points and the clone source. Engine, manager and preferences are reached through global pointers
 * and link structures, so SetUp has to install them before the tools exist and TearDown has to
 * take them away again. Several tests use the link callbacks as counters, because a tip rebuild, a
 * recorded brush or a palette refresh shows up there.
 */
#include "ToolsTestSupport.h"

#include "engine/CVLayers.h"
#include "foundation/CVSecretStore.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/PreferencesManager.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCoreStrokeFakes.h"
#include "tools/EraserTool.h"
#include "tools/InputControllerManager.h"
#include "tools/StampTool.h"
#include "tools/StampToolCursorManager.h"
#include "tools/ToolPropertiesLink.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// View and image coordinates are equal, so a test can reason in document pixels alone. The default
// shift value 8 stays set when a key is added: the tests pass 9 (8 + 1) for Shift and 10 (8 + 2)
// for Alt.
TCVToolInput Input(int32_t x, int32_t y, TCVShiftSet shift = 8, uint8_t button = 0)
{
    TCVToolInput input;
    input.ViewX = input.ImageX = x;
    input.ViewY = input.ImageY = y;
    input.Pressure = 0.5f;
    input.Button = button;
    input.Shift = shift;
    return input;
}

// The brush engine with its drawing thread stopped (queued points stay for
// the test to read), the tool manager with the eraser and the stamp tool, and
// a 200 x 100 document with a bitmap layer whose id is 7.
class EraserStampToolTest : public ::testing::Test
{
protected:
    // The order matters: the fake sources are in place before the engine is constructed, the
    // engine global is set before the tools are created, and the tool classes are registered
    // before CreateTools is called.
    void SetUp() override
    {
        PreferencesManager = &Preferences;
        SetPaintCoreColorSources(&Colors);
        SetPaintCorePresets(&Presets);
        SetPaintCoreDocuments(&Documents);
        Core = std::make_unique<TCVPaintCore>();
        PaintCore = Core.get();
        Core->PointsHolder->StopThread();
        // The links are process-wide, so the current ones are kept for TearDown and then emptied.
        // A test therefore sees just the callbacks set here or by itself.
        SavedShell = BrushToolShellLink;
        SavedEvents = BrushToolEventLink;
        SavedOptions = ToolPropertiesLink;
        BrushToolShellLink = {};
        BrushToolEventLink = {};
        ToolPropertiesLink = {};
        BrushToolShellLink.PaintCoreWindow = [this](TCVDocumentWindow*) -> TCVPaintCoreWindow* { return &StrokeWindow; };
        // The same 7 is the key of the layer in Documents and the active document, so a clone
        // source picked in this window must come out with id 7.
        BrushToolShellLink.DocumentId = [](TCVDocumentWindow*) { return 7; };
        ShowStampToolMessage = [this](const QString& text) { Messages.push_back(text); };

        Context.Document = &Window.Doc;
        // The layer has the size of the document, 200 x 100, which puts the centre used for clone
        // offsets at (100, 50).
        AddBitmapLayer(&Context, QStringLiteral("Ebene 1"), 200, 100, 3, 0, -1, 255, 0, bmBlend, false);
        Documents.Layers[7] = GetLayer(&Context, 0);
        Documents.Active = 7;
        Host.Window = &Window;
        SetToolHost(&Host);
        InputControllerManager = &Inputs;
        Inputs.SetActiveForm(&Window);
        Inputs.CommitPointerEvent = [this](TCVDocumentWindow*) { ++Commits; };

        RegisterLoggingTools(&Log);
        RegisterEraserTool();
        RegisterStampTool();
        Manager = std::make_unique<TCVToolManager>();
        ToolManager = Manager.get();
        Manager->CreateTools();
        // The cast gives null when another class sits under the id. The assertions below then end
        // the set-up, and the test body is not run with a null tool.
        Eraser = dynamic_cast<TCVEraserTool*>(Manager->Tool(tiEraser));
        Stamp = dynamic_cast<TCVStampTool*>(Manager->Tool(tiStamp));
        ASSERT_NE(nullptr, Eraser);
        ASSERT_NE(nullptr, Stamp);
    }
    // Takes SetUp back, also after a failed assertion there. ToolManager and PaintCore are cleared
    // before the objects they point at are destroyed, and the manager with its tools goes while
    // the engine is still alive. The callbacks that capture this fixture are replaced by the saved
    // links before the fixture itself dies.
    void TearDown() override
    {
        ToolManager = nullptr;
        Manager.reset();
        UnregisterToolClasses();
        InputControllerManager = nullptr;
        SetToolHost(nullptr);
        ShowStampToolMessage = nullptr;
        BrushToolShellLink = SavedShell;
        BrushToolEventLink = SavedEvents;
        ToolPropertiesLink = SavedOptions;
        PaintCore = nullptr;
        Core.reset();
        SetPaintCoreDocuments(nullptr);
        SetPaintCorePresets(nullptr);
        SetPaintCoreColorSources(nullptr);
        PreferencesManager = nullptr;
    }

    // The count holds still between calls because the thread that would take points out is
    // stopped.
    int32_t Queued() const { return int32_t(Core->PointsHolder->Points->Count()); }
    // Gives 0 when no tip has been built. The acquired tip is held in a local until its width has
    // been read.
    int32_t TipWidth()
    {
        const auto tip = Core->SharedTip().Acquire();
        return tip != nullptr ? tip->Width : 0;
    }

    // Session files get their paths in here, so the tests leave nothing in the working directory.
    QTemporaryDir Home;
    TCVPreferencesManager Preferences;
    FakeStrokeColors Colors;
    FakeStrokePresets Presets;
    FakeDocuments Documents;
    std::unique_ptr<TCVPaintCore> Core;
    FakeStrokeWindow StrokeWindow;
    FakeHost Host;
    FakeWindow Window;
    TCVDocumentContext Context;
    TCVInputControllerManager Inputs;
    std::vector<std::string> Log;
    std::vector<QString> Messages;
    // Goes up by one for each call of CommitPointerEvent. Selecting a tool may add to it, so a
    // test compares against a value taken just before its own input.
    int32_t Commits = 0;
    std::unique_ptr<TCVToolManager> Manager;
    // Both tool pointers are borrowed from Manager and dangle once it is reset.
    TCVEraserTool* Eraser = nullptr;
    TCVStampTool* Stamp = nullptr;
    TCVBrushToolShellLink SavedShell;
    TCVBrushToolEventLink SavedEvents;
    TCVToolPropertiesLink SavedOptions;
};

// Compares the serialized form of the two records, so a moved field fails as well as a changed
// value. Wider fields are put together from their bytes further down.
TEST_F(EraserStampToolTest, TheOwnRecordsHoldTheFixedBytesAndTheCategoryAndMethodByKey)
{
    // (offset, eraser, stamp) for the one-byte fields the tools fix.
    struct Byte
    {
        size_t Offset;
        uint8_t Eraser;
        uint8_t Stamp;
    };
    // The two tools differ at three offsets in this table: 16 is set for the stamp, 23 and 27 for
    // the eraser.
    const Byte bytes[] = {
        {2, 0, 0},    {3, 1, 1},    {4, 0, 0},   {8, 0, 0},   {9, 0, 0},    {10, 100, 100}, {11, 0, 0},
        {12, 25, 25}, {13, 0, 0},   {14, 0, 0},  {15, 0, 0},  {16, 0, 1},   {17, 0, 0},     {22, 0, 0},
        {23, 1, 0},   {24, 0, 0},   {25, 50, 50}, {26, 0, 0}, {27, 1, 0},   {28, 0, 0},     {29, 100, 100},
        {30, 0, 0},   {31, 0, 0},   {32, 1, 1},  {33, 0, 0},  {39, 0, 0},   {40, 1, 0 + 1}, {41, 0, 0},
        {42, 0, 0},   {60, 0, 0},   {61, 1, 1},  {66, 100, 100}, {67, 0, 0}, {68, 1, 1},     {69, 0, 0},
        {70, 100, 100}, {71, 0, 0}, {72, 0, 0},
    };
    uint8_t eraser[kBrushSettingsSize];
    uint8_t stamp[kBrushSettingsSize];
    WriteBrushSettings(Eraser->OwnSettings(), eraser);
    WriteBrushSettings(Stamp->OwnSettings(), stamp);
    for (const Byte& b : bytes) {
        EXPECT_EQ(b.Eraser, eraser[b.Offset]) << "eraser offset " << b.Offset;
        EXPECT_EQ(b.Stamp, stamp[b.Offset]) << "stamp offset " << b.Offset;
    }
    // Reads a little-endian 32-bit value: the bytes 2, 1, 0, 0 give 2 + 256 = 258. The top byte is
    // widened to unsigned before the shift, so a value of 128 or more does not overflow a signed
    // int; four bytes of 255 give -1.
    const auto word32 = [](const uint8_t* p) { return int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
    EXPECT_EQ(20, eraser[0] | eraser[1] << 8);
    EXPECT_EQ(20, stamp[0] | stamp[1] << 8);
    const int32_t circular = Core->IndexOfCategory(QStringLiteral("Circular"));
    // Without this check a category that is not found could still compare equal below, if the
    // records held the same negative index.
    ASSERT_GE(circular, 0);
    EXPECT_EQ(circular, word32(eraser + 44));
    EXPECT_EQ(circular, word32(stamp + 44));
    EXPECT_EQ(Core->IndexOfMethod(QStringLiteral("Eraser")), word32(eraser + 48));
    EXPECT_EQ(Core->IndexOfMethod(QStringLiteral("Clone")), word32(stamp + 48));
    // Also catches the case where neither method name is found and both lookups give the same
    // value, which the two comparisons above would accept.
    EXPECT_NE(word32(eraser + 48), word32(stamp + 48));
    EXPECT_EQ(1, word32(eraser + 52));
    EXPECT_EQ(0, word32(eraser + 56));

    EXPECT_EQ(QStringLiteral("Radierer-Werkzeug"), Eraser->Caption());
    EXPECT_EQ(QStringLiteral("Radierer"), Eraser->UndoCaption());
    EXPECT_EQ(11, Eraser->HistoryIcon());
    EXPECT_EQ(QStringLiteral("StampTool"), Stamp->ToolName());
    EXPECT_EQ(QStringLiteral("Stempel-Werkzeug"), Stamp->UndoCaption());
    EXPECT_EQ(12, Stamp->HistoryIcon());
}

TEST_F(EraserStampToolTest, SizeAndEdgeRebuildTheTipOnlyWhenTheyChange)
{
    std::vector<int32_t> shown;
    // Stands in for a rebuild counter: the eraser reports its size here when a change makes it
    // rebuild the tip, even if the change was to the edge.
    ToolPropertiesLink.SetEraserSize = [&](int32_t size) { shown.push_back(size); };
    Eraser->SetSize(37);
    EXPECT_EQ(37, Eraser->Size());
    EXPECT_TRUE(Core->SharedTip().Ready());
    // The width is compared with a tolerance of 2 pixels, as the built tip need not be exactly as
    // wide as the nominal size.
    EXPECT_NEAR(37, TipWidth(), 2);
    Eraser->SetSize(37); // unchanged: no rebuild
    Eraser->SetSoft(true);
    EXPECT_EQ(kSoftEdgeProfile, Eraser->OwnSettings().Profile);
    EXPECT_TRUE(Eraser->IsSoft());
    Eraser->SetSoft(true);
    Eraser->SetSoft(false);
    EXPECT_EQ(kHardEdgeProfile, Eraser->OwnSettings().Profile);
    // Three reports for five calls: the first SetSize(37), the switch to soft and the switch back
    // to hard. The repeated size and the repeated soft edge add none.
    EXPECT_EQ((std::vector<int32_t> {37, 37, 37}), shown);
    // The size drag of the brush tool lands in the own record.
    Eraser->SetBrushSize(12);
    EXPECT_EQ(12, Eraser->Size());
    EXPECT_NEAR(12, TipWidth(), 2);

    Eraser->SetImpasto(true);
    // Impasto has no flag of its own in this check: switching it on stores 2 in ImpastoDrawTo, and
    // GetImpasto reports it as on.
    EXPECT_EQ(2, Eraser->OwnSettings().ImpastoDrawTo);
    EXPECT_TRUE(Eraser->GetImpasto());
}

// In the session "Flat" stands for the soft edge, profile 4, and "Soft" for the hard edge, profile
// 0. Saving uses the same swapped words, so changing one side alone would flip the edge of a
// stored session.
TEST_F(EraserStampToolTest, LoadingTheSessionBuildsNoTipAndTheStyleWordsAreInverted)
{
    struct Case
    {
        const char* Style; // nullptr: no key
        uint8_t Profile;
    };
    // Only "Flat", in whatever letter case, selects profile 4. An unknown word such as "Hard" and
    // a missing key both end at profile 0.
    const Case cases[] = {{"Flat", 4}, {"FLAT", 4}, {"flat", 4}, {"soft", 0}, {"Soft", 0}, {"Hard", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style ? c.Style : "(none)");
        TGenericXMLParserUTF8 session(Home.filePath(QStringLiteral("s.xml")), false);
        session.WriteInteger(QStringLiteral("EraserTool"), QStringLiteral("Size"), 44);
        if (c.Style)
            session.WriteString(QStringLiteral("EraserTool"), QStringLiteral("Style"), QString::fromLatin1(c.Style));
        // Starting from the opposite edge means that a load which leaves the profile alone fails
        // the test.
        Eraser->SetSoft(c.Profile == 0); // the other edge first
        // SetSoft may just have built a tip, so it is dropped, and the counter is attached after
        // that. Whatever is seen from here on comes from LoadSettings.
        Core->InvalidateTip();
        int32_t rebuilds = 0;
        ToolPropertiesLink.SetEraserSize = [&](int32_t) { ++rebuilds; };
        Eraser->LoadSettings(session);
        ToolPropertiesLink.SetEraserSize = nullptr;
        EXPECT_EQ(c.Profile, Eraser->OwnSettings().Profile);
        EXPECT_EQ(44, Eraser->Size());
        EXPECT_EQ(0, rebuilds);
        EXPECT_FALSE(Core->SharedTip().Ready());
        // The loading mark has to be back at 0 when LoadSettings returns, whichever style was
        // read.
        EXPECT_EQ(0, Eraser->LoadingSettings());
    }
    // The tip is built from the final values at the next activation.
    Manager->SelectTool(tiEraser);
    EXPECT_TRUE(Core->SharedTip().Ready());
    EXPECT_NEAR(44, TipWidth(), 2);
}

// Gives the tools values away from their defaults, saves both into one session and reads the raw
// items, which pins the section names, the keys and the words of the format.
TEST_F(EraserStampToolTest, SettingsGoToTheSessionUnderTheToolsOwnWords)
{
    Eraser->SetSize(31);
    Eraser->SetSoft(true);
    Eraser->SetOpacity(60);
    Eraser->SetImpasto(true);
    Stamp->SetSize(9);
    Stamp->SetJitter(33);
    Stamp->SetSourceMode(2);
    TGenericXMLParserUTF8 session(Home.filePath(QStringLiteral("s.xml")), false);
    Eraser->SaveSettings(session);
    Stamp->SaveSettings(session);
    const QString e = QStringLiteral("EraserTool"), s = QStringLiteral("StampTool");
    EXPECT_EQ(31, session.ReadInteger(e, QStringLiteral("Size"), 0));
    // The eraser was set to soft and so writes "Flat"; the stamp was left hard and writes "Soft"
    // below.
    EXPECT_EQ(QStringLiteral("Flat"), session.ReadString(e, QStringLiteral("Style"), {}));
    EXPECT_EQ(60, session.ReadInteger(e, QStringLiteral("Opacity"), 0));
    EXPECT_TRUE(session.ReadBool(e, QStringLiteral("Impasto"), false));
    EXPECT_EQ(QStringLiteral("Soft"), session.ReadString(s, QStringLiteral("Style"), {}));
    EXPECT_EQ(33, session.ReadInteger(s, QStringLiteral("Jitter"), 0));
    EXPECT_EQ(QStringLiteral("RepeatSource"), session.ReadString(s, QStringLiteral("Mode"), {}));
    EXPECT_EQ(QString(), session.ReadString(s, QStringLiteral("Impasto"), {}));

    // Mode words back, letter case ignored; anything else is the default.
    const std::pair<const char*, uint8_t> modes[] = {
        {"repeatedge", 1}, {"REPEATSOURCE", 2}, {"Default", 0}, {"RepeatEdges", 0}};
    for (const auto& [word, mode] : modes) {
        session.WriteString(s, QStringLiteral("Mode"), QString::fromLatin1(word));
        // 7 is none of the expected results, so a load that does not touch the mode cannot pass.
        // "RepeatEdges" shows that the whole word has to match, not just its beginning.
        Stamp->SetSourceMode(7);
        Stamp->LoadSettings(session);
        EXPECT_EQ(mode, Stamp->SourceMode()) << word;
    }
    // A reset gives the creation values and refreshes the bar, without a tip.
    int32_t syncs = 0;
    ToolPropertiesLink.SyncToolPropertiesPalette = [&] { ++syncs; };
    // The setters above may have left a finished tip. With it dropped first, a tip that is ready
    // after the reset could only have been built by the reset.
    Core->InvalidateTip();
    Eraser->ResetSettings();
    EXPECT_EQ(1, syncs);
    EXPECT_EQ(20, Eraser->Size());
    EXPECT_FALSE(Eraser->IsSoft());
    EXPECT_FALSE(Eraser->GetImpasto());
    EXPECT_FALSE(Core->SharedTip().Ready());
}

// Follows one stroke of size 26 from the tool into the engine and into the recording, then repeats
// the start of a stroke during playback.
TEST_F(EraserStampToolTest, AnEraserStrokePaintsWithTheOwnRecordAndIsRecordedWithIt)
{
    std::vector<uint16_t> recorded;
    int32_t presetInfos = 0;
    BrushToolEventLink.Recording = [] { return true; };
    BrushToolEventLink.RecordBrushData = [&](const TCVBrushSettings& s) { recorded.push_back(s.Size); };
    BrushToolEventLink.RecordPresetInfo = [&](uint8_t, const QString&) { ++presetInfos; };
    Manager->SelectTool(tiEraser);
    Eraser->SetSize(26);
    // The recording happens here and not in MouseDown: one brush record with the eraser's own size
    // is expected, and no preset info, since the eraser does not paint with a preset.
    Eraser->RecordStrokeStart();
    Eraser->MouseDown(&Window, Input(10, 10));
    EXPECT_EQ(26, Core->BaseSettings.Size);
    EXPECT_EQ(Core->IndexOfMethod(QStringLiteral("Eraser")), Core->BaseSettings.Method);
    EXPECT_EQ(QStringLiteral("Radierer"), Core->UndoCaption);
    EXPECT_EQ(11, Core->UndoIcon);
    // The stroke runs under a category override. It is lifted by hand after the release, before
    // the playback part.
    EXPECT_EQ(1, Core->OverrideActive);
    EXPECT_EQ((std::vector<uint16_t> {26}), recorded);
    EXPECT_EQ(0, presetInfos);
    Eraser->MouseUp(&Window, Input(10, 10));
    Core->RestoreCategoryOverride();

    // While events play back the playback brush paints and nothing is recorded.
    Host.Playback = true;
    // The callback fills the record it is handed and returns true, after which GetBrushSettings
    // gives size 77 instead of the eraser's own 26.
    BrushToolEventLink.PlaybackBrushSettings = [](TCVBrushSettings& s) {
        InitBrushSettings(s);
        s.Size = 77;
        return true;
    };
    EXPECT_EQ(77, Eraser->GetBrushSettings().Size);
    Eraser->RecordStrokeStart();
    // Recording still answers true at this point, so it is the playback state of the host that
    // keeps the second stroke start out of the list.
    EXPECT_EQ(1u, recorded.size());
    Host.Playback = false;
}

// The keys reach the cursor through the last MouseMove, so each expectation depends on the move
// before it.
TEST_F(EraserStampToolTest, CursorsOfTheEraserAndTheStamp)
{
    Host.Busy = false;
    EXPECT_EQ(crEraserTool, Eraser->GetCursor());
    EXPECT_EQ(crStampTool, Stamp->GetCursor());
    Eraser->MouseMove(&Window, Input(5, 5, 9)); // Shift
    EXPECT_EQ(9938, Eraser->GetCursor());
    Stamp->MouseMove(&Window, Input(5, 5, 10)); // Alt
    EXPECT_EQ(9954, Stamp->GetCursor());
    // The previous eraser move had Shift down. Getting the plain cursor back shows that the key
    // state is taken anew from every move and does not stick.
    Eraser->MouseMove(&Window, Input(5, 5, 10)); // Alt does not set a source on the eraser
    EXPECT_EQ(crEraserTool, Eraser->GetCursor());
}

// The press only notes that the source is missing: no point is queued and no drag begins. The
// release shows the text and clears the note, which is why a second release stays silent.
TEST_F(EraserStampToolTest, APressWithoutAnAltClickPaintsNothingAndShowsTheMessageAtTheRelease)
{
    Manager->SelectTool(tiStamp);
    Stamp->MouseDown(&Window, Input(50, 50));
    EXPECT_EQ(0, Queued());
    EXPECT_FALSE(Host.Busy);
    EXPECT_FALSE(Host.Dragging);
    EXPECT_TRUE(Stamp->SourceMissing());
    EXPECT_TRUE(Messages.empty());
    Stamp->MouseUp(&Window, Input(50, 50));
    ASSERT_EQ(1u, Messages.size());
    EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("Das Stempel-Werkzeug konnte nicht verwendet werden, weil\r")));
    EXPECT_TRUE(Messages[0].endsWith(QStringLiteral("Quellpunkt zu\rdefinieren).")));
    EXPECT_FALSE(Stamp->SourceMissing());
    EXPECT_EQ(1, Core->CloneCheck);
    // The release alone shows it once.
    Stamp->MouseUp(&Window, Input(50, 50));
    EXPECT_EQ(1u, Messages.size());
}

TEST_F(EraserStampToolTest, AnAltClickSetsTheSourceAndTheNextDragClonesWithinTheDocument)
{
    Manager->SelectTool(tiStamp);
    // Taken after SelectTool, so that commits made by the activation are not counted as part of
    // the click.
    const int32_t commits = Commits;
    Stamp->MouseDown(&Window, Input(30, 20, 10));
    EXPECT_EQ(dmCloneSource, Stamp->DragMode());
    EXPECT_TRUE(Stamp->CloneCross()->AvoidTip());
    Stamp->MouseUp(&Window, Input(30, 20, 10));
    EXPECT_FALSE(Host.Dragging);
    EXPECT_EQ(commits + 2, Commits); // the press and the release of the click
    TCVPaintCoreClone* clone = Core->GetClone();
    // The picked point relative to the centre of the 200 x 100 document.
    EXPECT_EQ(30 - 100, clone->SourcePoint[0]);
    EXPECT_EQ(20 - 50, clone->SourcePoint[1]);
    // INT_MAX marks a target that is not set yet: the Alt click picks the source and leaves the
    // target open.
    EXPECT_EQ(INT_MAX, clone->TargetRef[0]);
    EXPECT_EQ(7, clone->SourceId);
    EXPECT_EQ(0, Queued());

    Stamp->MouseDown(&Window, Input(120, 60));
    EXPECT_FALSE(Stamp->SourceMissing());
    EXPECT_EQ(0, Core->CloneCheck); // the stamp may clone from the window it paints in
    EXPECT_TRUE(Stamp->CloneStroke());
    EXPECT_EQ(Core->IndexOfMethod(QStringLiteral("Clone")), Core->BaseSettings.Method);
    EXPECT_EQ(QStringLiteral("Stempel-Werkzeug"), Core->UndoCaption);
    EXPECT_EQ(12, Core->UndoIcon);
    Stamp->MouseMove(&Window, Input(125, 60));
    Stamp->MouseUp(&Window, Input(125, 60));
    EXPECT_GT(Queued(), 2);
    EXPECT_TRUE(Messages.empty());
    // Points still queued: the check stays off until the stroke is drawn.
    EXPECT_EQ(0, Core->CloneCheck);
    // Emptying the queue takes the place of the stopped drawing thread. The next release finds no
    // points waiting and switches the check back on.
    Core->PointsHolder->Clear();
    Stamp->MouseUp(&Window, Input(125, 60));
    EXPECT_EQ(1, Core->CloneCheck);
    Core->RestoreCategoryOverride();
}

// Brush and stamp share one clone object in the engine. Activating the stamp puts the brush's
// source aside and clears it; selecting the brush again writes it back, whatever the stamp has
// picked in between.
TEST_F(EraserStampToolTest, TheBrushToolsCloneSourceComesBackAfterTheStamp)
{
    TCVPaintCoreClone* clone = Core->GetClone();
    // Id 3 leads to the same layer as id 7, so the two sources differ by their ids and not by
    // their pixels.
    Documents.Layers[3] = GetLayer(&Context, 0);
    clone->SetSourceId(3);
    clone->SourcePoint[0] = 11;
    clone->SourcePoint[1] = -12;
    clone->TargetRef[0] = 5;
    clone->TargetRef[1] = 6;
    Manager->SelectTool(tiStamp);
    // SavedCloneOffset keeps the engine's SourcePoint, while SavedCloneSourcePoint keeps its
    // TargetRef. Swapping them on the way back would show at once, as the four numbers are
    // different.
    EXPECT_EQ(QPoint(11, -12), Stamp->SavedCloneOffset());
    EXPECT_EQ(QPoint(5, 6), Stamp->SavedCloneSourcePoint());
    EXPECT_EQ(3, Stamp->SavedCloneSourceId());
    // The stamp starts without a source.
    EXPECT_FALSE(clone->HasSourceOffset());
    Stamp->MouseDown(&Window, Input(40, 40, 10));
    Stamp->MouseUp(&Window, Input(40, 40, 10));
    EXPECT_EQ(7, clone->SourceId);
    EXPECT_TRUE(clone->HasSourceOffset());
    // Sets the state a stamp stroke leaves behind while points are queued. Leaving the tool has to
    // turn the check on again even then.
    Core->CloneCheck = 0;

    Manager->SelectTool(tiBrush);
    EXPECT_EQ(3, clone->SourceId);
    EXPECT_EQ(11, clone->SourcePoint[0]);
    EXPECT_EQ(-12, clone->SourcePoint[1]);
    EXPECT_EQ(5, clone->TargetRef[0]);
    EXPECT_EQ(6, clone->TargetRef[1]);
    EXPECT_EQ(1, Core->CloneCheck);

    // Each activation starts without a source again; leaving the document
    // or closing it forgets the one set since.
    Manager->SelectTool(tiStamp);
    EXPECT_FALSE(clone->HasSourceOffset());
    Stamp->MouseDown(&Window, Input(40, 40, 10));
    Stamp->MouseUp(&Window, Input(40, 40, 10));
    // Stops the test if no source was set, because the expectation after DocumentChanged would
    // then prove nothing.
    ASSERT_TRUE(clone->HasSourceOffset());
    Stamp->DocumentChanged(&Window, nullptr);
    EXPECT_FALSE(clone->HasSourceOffset());
    Stamp->MouseDown(&Window, Input(40, 40, 10));
    Stamp->MouseUp(&Window, Input(40, 40, 10));
    // Starts as false so that the tool has to grant the closing itself.
    bool canClose = false;
    Stamp->CloseQuery(&Window, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(clone->HasSourceOffset());
}

} // namespace
