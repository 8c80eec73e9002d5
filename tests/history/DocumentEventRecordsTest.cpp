// The records of the document, layer, selection and plug-in events: their
// byte layouts and the values they normalise, the replay dispatch, the
// plug-in parameter block lent for a replay, and the load-image record's
// embedded file.

#include "EventTestSupport.h"

#include "history/DocumentEventServices.h"
#include "history/EventCanvasSizeEvent.h"
#include "history/EventDataAccess.h"
#include "history/EventFillLayerExEvent.h"
#include "history/EventImageRotationEvent.h"
#include "history/EventImageSizeEvent.h"
#include "history/EventLayerTaskEvent.h"
#include "history/EventLoadImageEvent.h"
#include "history/EventMiscTaskEvent.h"
#include "history/EventNewImageEvent.h"
#include "history/EventNewLayerEvent.h"
#include "history/EventPlugInExEvent.h"
#include "history/EventSelectionPropertiesEvent.h"
#include "history/EventSelectionTaskEvent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace event_test;

// Each int is cut to its low eight bits, so record bytes can be listed as plain numbers without a
// cast on every one.
std::vector<uint8_t> Block(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> block;
    for (int b : bytes)
        block.push_back(uint8_t(b));
    return block;
}

// Reads four bytes with the lowest first: A7 61 00 00 gives 0x61A7, which is 24999. Each byte is
// widened to uint32_t before its shift, because shifting a promoted int by 24 could run into the
// sign bit. Nothing checks the range, so offset + 3 must lie inside the vector.
int32_t I32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
                   uint32_t(bytes[offset + 3]) << 24);
}

// Starts each test with empty service tables, so a test sees only the callbacks it installs
// itself. The tables are globals that outlive the fixture, while the callbacks capture the fixture
// or locals of the test body.
class DocumentEventTest : public EventFixture
{
protected:
    // The base fixture is set up first. The log callback goes in last, as the reset of the table
    // would wipe it.
    void SetUp() override
    {
        EventFixture::SetUp();
        DocumentEventServices = TCVDocumentEventServices {};
        SelectionEventServices = TCVSelectionEventServices {};
        DocumentEventServices.LogSkippedRecord = [this](const QString& reason) { Skipped.push_back(reason); };
    }
    // Drops the callbacks before the base is torn down, so no lambda holding a dangling pointer or
    // reference stays in the globals for the next test.
    void TearDown() override
    {
        DocumentEventServices = TCVDocumentEventServices {};
        SelectionEventServices = TCVSelectionEventServices {};
        EventFixture::TearDown();
    }

    // Reasons passed to LogSkippedRecord, in order. The tests compare only the count, so the
    // wording of a reason can change freely.
    std::vector<QString> Skipped;
};

// ---- layouts and normalisation ------------------------------------------------

TEST_F(DocumentEventTest, RecordSizesAndTheFieldsTheyNormalise)
{
    // Holds the event through its base class, so that one table can mix all the record types.
    struct Case {
        std::unique_ptr<TCVGenericEventObject> Event;
        uint32_t Size;
    };
    // A plain array is needed here: a vector would have to copy its initializer list, and
    // unique_ptr cannot be copied. The objects are default-constructed, so the sizes hold for
    // records with nothing filled in.
    Case cases[] = {
        {std::make_unique<TCVNewImageEvent>(), 526},      {std::make_unique<TCVLoadImageEvent>(), 535},
        {std::make_unique<TCVCanvasSizeEvent>(), 12},     {std::make_unique<TCVImageSizeEvent>(), 14},
        {std::make_unique<TCVImageRotationEvent>(), 3},   {std::make_unique<TCVFillLayerEvent>(), 7},
        {std::make_unique<TCVFillLayerExEvent>(), 13},    {std::make_unique<TCVMiscTaskEvent>(), 5},
        {std::make_unique<TCVNewLayerEvent>(), 517},      {std::make_unique<TCVLayerTaskEvent>(), 13},
        {std::make_unique<TCVSelectionTaskEvent>(), 9},   {std::make_unique<TCVSelectionPropertiesEvent>(), 510},
        {std::make_unique<TCVPlugInEvent>(), 4202},       {std::make_unique<TCVPlugInExEvent>(), 4208},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(*c.Event).size(), c.Size) << c.Event->Kind();

    // Canvas anchor 12 reads (and writes) as the centre.
    TCVCanvasSizeEvent canvas;
    // The anchor is byte 8, after two 32-bit values, and the colour follows in bytes 9 to 11 with
    // blue first.
    Read(canvas, Block({10, 0, 0, 0, 20, 0, 0, 0, 12, 1, 2, 3}));
    EXPECT_EQ(canvas.Anchor, 4);
    EXPECT_EQ(canvas.Color.Blue, 1);
    EXPECT_EQ(canvas.Color.Red, 3);
    canvas.Anchor = 200;
    // Assigning the field directly skips the rule applied on reading, so this shows that writing
    // has the same rule of its own: 200 leaves as 4.
    EXPECT_EQ(Bytes(canvas)[8], 4);

    // Rotation operation 9 reads as 0; the flip setter takes 0 and 1 only.
    TCVImageRotationEvent rotation;
    // Byte 0 is the operation and the next two are the angle, low byte first: 10 01 gives 0x0110.
    Read(rotation, Block({9, 0x10, 0x01}));
    EXPECT_EQ(rotation.Operation, roRotate90CW);
    EXPECT_EQ(rotation.Angle, 0x110);
    // The operation is a rotation at this point, so the vertical flip can only come from this
    // call: a value out of range picks the vertical flip instead of leaving the old operation in
    // place.
    rotation.SetFlip(7);
    EXPECT_EQ(rotation.Operation, roFlipVertical);
    rotation.SetFlip(1);
    EXPECT_EQ(rotation.Operation, roFlipHorizontal);
    rotation.SetRotation(5);
    EXPECT_EQ(rotation.Operation, roRotate90CW);

    // A new-layer record starts as a plain layer, opaque, in the normal
    // blend mode (the list's first entry) with label 0.
    const std::vector<uint8_t> fresh = Bytes(TCVNewLayerEvent());
    // Offsets of the 517-byte record: kind at 0, opacity at 511, blend mode at 512 and a 32-bit
    // label from 513 to the end.
    EXPECT_EQ(fresh[0], 0);
    EXPECT_EQ(fresh[511], 255);
    EXPECT_EQ(fresh[512], 0);
    EXPECT_EQ(I32At(fresh, 513), 0);

    // New-layer kind 7 reads as a layer; an object holding kind 5 writes 255.
    TCVNewLayerEvent layer;
    std::vector<uint8_t> block(517, 0);
    block[0] = 7;
    block[511] = 128;
    block[512] = 3;
    Read(layer, block);
    EXPECT_EQ(layer.LayerKind, 0);
    EXPECT_EQ(layer.Opacity, 128);
    EXPECT_EQ(layer.BlendModeIndex, 3);
    // Reading and writing differ for a bad kind: reading turns it into 0, while writing an object
    // that was given one directly stores 255.
    layer.LayerKind = 5;
    EXPECT_EQ(Bytes(layer)[0], 255);

    // Task bytes outside their ranges read as 0.
    TCVMiscTaskEvent misc;
    Read(misc, Block({9, 1, 0, 0, 0}));
    EXPECT_EQ(misc.Task, 0);
    TCVLayerTaskEvent task;
    Read(task, Block({19, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(task.Task, 0);
    TCVSelectionTaskEvent selection;
    // The dispatch test below replays tasks 1 to 13, so 14 is the first value above the range.
    Read(selection, Block({14, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(selection.Task, 0);

    // Background codes: 0 paper, 1 transparent, 2 none; above 2 reads as 0.
    TCVNewImageEvent image;
    std::vector<uint8_t> imageBlock(526, 0);
    // The stored code and the type held in memory are numbered differently, so both directions
    // need a mapping: code 0 becomes type 2, code 1 type 3 and code 2 type 1.
    for (const auto& [code, type] : std::vector<std::pair<uint8_t, int32_t>> {{0, 2}, {1, 3}, {2, 1}, {3, 2}, {255, 2}}) {
        imageBlock[522] = code;
        Read(image, imageBlock);
        EXPECT_EQ(image.BackgroundType, type) << int(code);
        // Writing back gives the code of the normalised type. Codes 3 and 255 were read as type 2,
        // so both come out as 0 and the original byte is lost.
        EXPECT_EQ(Bytes(image)[522], code <= 2 ? code : 0);
    }

    // Image sizes are kept at most 24999.
    TCVImageSizeEvent size;
    size.SetSize(30000, 24999);
    EXPECT_EQ(I32At(Bytes(size), 0), 24999);

    // A 120-character plug-in id keeps its first 99 characters.
    TCVPlugInExEvent plugin;
    // The id takes the first 100 bytes of the record, as the count at 110 follows 4 bytes of
    // profile and 6 of colours. With 99 characters one byte is left over.
    plugin.Id = QString(120, QLatin1Char('f'));
    TCVPlugInExEvent again;
    Read(again, Bytes(plugin));
    EXPECT_EQ(again.Id, QString(99, QLatin1Char('f')));
}

TEST_F(DocumentEventTest, PlugInRecordsOfAnotherSizeAreRefusedAndCountsAbove4095CarryNoBlock)
{
    TCVPlugInExEvent event;
    event.Id = QStringLiteral("com.example.blur");
    // The layout behind these checks: the count sits in bytes 110 and 111, low byte first, and the
    // parameter block fills the remaining 4096 bytes from 112 to 4207.
    event.Profile = 125;
    event.Parameters = QByteArray("\x01\x02\x03", 3);
    const std::vector<uint8_t> good = Bytes(event);
    ASSERT_EQ(good.size(), 4208u);
    EXPECT_EQ(good[110], 3);  // the count after id, profile and colours
    // One byte short, one byte long, the size of the older plug-in record, and the part before the
    // parameter block alone. The size must match exactly; extra bytes are refused just like
    // missing ones.
    for (size_t size : {size_t(4207), size_t(4209), size_t(4202), size_t(112)}) {
        std::vector<uint8_t> wrong = good;
        wrong.resize(size, 0);
        TCVPlugInExEvent read;
        // A marker value: if it is still there after the throw, the size was checked before any
        // field was changed.
        read.Id = QStringLiteral("before");
        EXPECT_THROW(Read(read, wrong), ECVEventStreamError) << size;
        EXPECT_EQ(read.Id, QStringLiteral("before"));
        EXPECT_FALSE(read.Parameters.has_value());
    }
    TCVPlugInEvent older;
    // The older record is 4202 bytes, six fewer than the newer one, and refuses the newer size in
    // turn.
    std::vector<uint8_t> olderBlock(4208, 0);
    EXPECT_THROW(Read(older, olderBlock), ECVEventStreamError);

    // In the expected column -1 stands for no block at all. A count of 4096 would still fit the
    // 4096-byte area, yet the limit is 4095, so it counts as no block.
    for (const auto& [count, expected] : std::vector<std::pair<uint16_t, int>> {{0, -1}, {1, 1}, {4095, 4095}, {4096, -1}, {65535, -1}}) {
        std::vector<uint8_t> block = good;
        block[110] = uint8_t(count);
        block[111] = uint8_t(count >> 8);
        TCVPlugInExEvent read;
        Read(read, block);
        EXPECT_EQ(read.Parameters ? int(read.Parameters->size()) : -1, expected) << count;
    }
    // A stored block larger than a record holds is left out.
    event.Parameters = QByteArray(5000, 'x');
    // The count is 0, not 4095: an oversized block is dropped whole, because a plug-in could not
    // make sense of a truncated one.
    EXPECT_EQ(Bytes(event)[110], 0);
    EXPECT_EQ(Bytes(event)[111], 0);
}

// ---- replay dispatch -----------------------------------------------------------

TEST_F(DocumentEventTest, SelectionTasksGoToTheirRoutinesOnlyWhileBothPalettesExist)
{
    std::vector<std::string> calls;
    // Both helpers return a callback that appends to calls by reference but keeps its own copy of
    // the name pointer. The names are literals, so that pointer stays valid after the helper
    // returns.
    const auto log = [&](const char* name) { return [&calls, name] { calls.push_back(name); }; };
    const auto logArg = [&](const char* name) {
        return [&calls, name](int32_t value) { calls.push_back(std::string(name) + " " + std::to_string(value)); };
    };
    TCVSelectionEventServices& s = SelectionEventServices;
    // Captured by reference below, so the test can make a palette vanish between two replays
    // without installing the callbacks again.
    bool selectionPalette = true, layerPalette = true;
    s.SelectionPaletteExists = [&] { return selectionPalette; };
    DocumentEventServices.LayerPaletteExists = [&] { return layerPalette; };
    s.ReplaySaveSelection = log("save");
    s.ReplaySelectAll = log("all");
    s.ReplaySetActiveSelection = logArg("active");
    s.ReplayDeleteSelection = logArg("delete");
    s.ReplayDeselect = log("deselect");
    s.ReplayInvertSelection = log("invert");
    s.ReplayLoadSelection = logArg("load");
    s.ReplayNewSelection = log("new");
    s.ReplayGrowSelection = log("grow");
    s.ReplayFeatherSelection = logArg("feather");
    s.ReplayExpandSelection = logArg("expand");
    s.ReplayContractSelection = logArg("contract");
    DocumentEventServices.ReplaySelectLayerContent = logArg("layer content");

    // Every task is set with 4 and 8, so the text shows which argument reaches the routine: tasks
    // 3, 4, 7 and 13 pass on the first, tasks 10 to 12 the second, and the others neither.
    const std::vector<std::pair<uint8_t, std::string>> table = {
        {1, "save"},      {2, "all"},        {3, "active 4"},     {4, "delete 4"},     {5, "deselect"},
        {6, "invert"},    {7, "load 4"},     {8, "new"},          {9, "grow"},         {10, "feather 8"},
        {11, "expand 8"}, {12, "contract 8"}, {13, "layer content 4"},
    };
    TCVSelectionTaskEvent event;
    for (const auto& [task, expected] : table) {
        // Clearing before each task makes the comparison exact: the expected routine ran once and
        // no other ran with it.
        calls.clear();
        event.SetTask(task, 4, 8);
        event.Execute();
        EXPECT_EQ(calls, std::vector<std::string> {expected}) << int(task);
    }
    calls.clear();
    // Task 14 is out of range, so it must reach no routine even though both palettes exist.
    event.SetTask(14, 4, 8);
    event.Execute();
    // Without the layer palette nothing replays, not even the selection palette's own tasks.
    layerPalette = false;
    for (uint8_t task = 1; task <= 13; ++task) {
        event.SetTask(task, 4, 8);
        event.Execute();
    }
    layerPalette = true;
    selectionPalette = false;
    event.SetTask(2, 0, 0);
    event.Execute();
    EXPECT_TRUE(calls.empty());
    // Fifteen executions after the table ran nothing: task 14, the thirteen of the loop and the
    // last one. Only 14 entries were logged, so not every idle replay leaves a reason.
    EXPECT_EQ(Skipped.size(), 14u);

    // Recording goes to the active holder with the task's bytes.
    RecordSelectionTask(stFeatherSelection, 0, 8);
    ASSERT_EQ(Holder.Count(), 1);
    EXPECT_EQ(Holder.GetRecord(0).Kind, ekSelectionTask);
    // Task 10, then 0 and 8 as 32-bit values with the low byte first. The length 9 must be given,
    // as the text would otherwise end at its first zero byte.
    EXPECT_EQ(Holder.GetRecord(0).Data, QByteArray("\x0a\0\0\0\0\x08\0\0\0", 9));
}

TEST_F(DocumentEventTest, PalettesAndCommandsReplayOnlyWhenTheyExist)
{
    std::vector<std::string> calls;
    TCVDocumentEventServices& s = DocumentEventServices;
    // Both palettes start out missing, so the first three executions below must do nothing
    // although their replay callbacks are installed.
    bool layerPalette = false, brushPalette = false;
    s.LayerPaletteExists = [&] { return layerPalette; };
    s.BrushPaletteExists = [&] { return brushPalette; };
    s.ReplayLayerTask = [&](const TCVLayerTaskEvent& e) { calls.push_back("task " + std::to_string(e.Task)); };
    s.ReplayNewLayer = [&](const TCVNewLayerEvent& e) { calls.push_back("layer " + e.Name.toStdString()); };
    s.ReplayMiscCommand = [&](uint8_t task) { calls.push_back("misc " + std::to_string(task)); };
    s.ReplayImageRotation = [&](uint8_t op, int16_t angle) {
        calls.push_back("rotate " + std::to_string(op) + " " + std::to_string(angle));
    };

    TCVLayerTaskEvent task;
    task.SetTask(9, 3, 1, 0);
    TCVNewLayerEvent layer;
    layer.Name = QStringLiteral("A");
    TCVMiscTaskEvent misc;
    misc.SetTask(mtCopy, 0);
    task.Execute();
    layer.Execute();
    misc.Execute();
    EXPECT_TRUE(calls.empty());
    layerPalette = brushPalette = true;
    task.Execute();
    layer.Execute();
    misc.Execute();
    misc.SetTask(9, 0);
    misc.Execute();  // task 9 reads as none: nothing
    misc.SetTask(mtApplyGradient, 2);
    misc.Execute();  // no gradient replay: skipped and logged
    TCVImageRotationEvent rotation;
    // Operation 9 is normalised while reading, so the replay callback receives 0 and never sees
    // the stored value.
    Read(rotation, Block({9, 0, 0}));
    rotation.Execute();
    // Sets the operation to 3 along with the angle, and the sign of the angle survives up to the
    // callback.
    rotation.SetFreeAngle(-30);
    rotation.Execute();
    EXPECT_EQ(calls, (std::vector<std::string> {"task 9", "layer A", "misc 3", "rotate 0 0", "rotate 3 -30"}));
    // Five executions ran nothing: three without palettes, task 9 and the gradient. Only two of
    // them were logged.
    EXPECT_EQ(Skipped.size(), 2u);
}

TEST_F(DocumentEventTest, TheRecordedColoursAreSetBeforeAFillReplays)
{
    std::vector<std::string> calls;
    TRGBTriple foreground {}, background {};
    // Starts as true so that the test can tell a mode that was kept from one that was reset: a
    // replay that passed false would log "plain".
    bool clone = true;
    // Hands out the current state, which is how a replay can pass the clone mode back unchanged
    // when it sets the two colours.
    EventServices.GetColors = [&](TRGBTriple& f, TRGBTriple& b, bool& c) { f = foreground, b = background, c = clone; };
    EventServices.SetColorsSilently = [&](const TRGBTriple& f, const TRGBTriple& b, bool c) {
        foreground = f;
        background = b;
        calls.push_back(std::string("colours ") + (c ? "clone" : "plain"));
    };
    DocumentEventServices.ReplayFill = [&] { calls.push_back("fill"); };
    TCVFillLayerExEvent ex;
    // The first seven bytes match the older fill record; the foreground and background follow as
    // three bytes each, blue first. So 10, 20, 30 puts 10 in Blue and 30 in Red.
    Read(ex, Block({2, 0, 0, 0, 6, 128, 1, 10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(ex.LayerIndex, 2);
    EXPECT_EQ(ex.FillSource, 6);
    EXPECT_TRUE(ex.PreserveOpacity);
    ex.Execute();
    EXPECT_EQ(foreground.Blue, 10);
    EXPECT_EQ(foreground.Red, 30);
    EXPECT_EQ(background.Red, 60);
    TCVFillLayerEvent older;
    // This form carries no colours. Its replay therefore adds only "fill" to the calls and leaves
    // the current colours as they are.
    Read(older, Block({2, 0, 0, 0, 6, 128, 1}));
    older.Execute();
    // The clone-colour mode is no part of the record and stays.
    EXPECT_EQ(calls, (std::vector<std::string> {"colours clone", "fill", "fill"}));
}

// ---- plug-in runs ------------------------------------------------------------

class PlugInReplayTest : public DocumentEventTest
{
protected:
    // Models a program with a single plug-in, "blur" at index 2, that accepts three profiles. Any
    // other id gives index -1, and any other index gives an empty id.
    void SetUp() override
    {
        DocumentEventTest::SetUp();
        TCVDocumentEventServices& s = DocumentEventServices;
        s.PluginIndexOfId = [this](const QString& id) { return id == QStringLiteral("blur") ? 2 : -1; };
        s.PluginIdAt = [](int32_t index) { return index == 2 ? QStringLiteral("blur") : QString(); };
        s.PluginRunAllowed = [](int32_t index, uint32_t profile) {
            return index == 2 && (profile == 125 || profile == 8 || profile == 329);
        };
        s.PluginParameters = [this](int32_t) { return Stored; };
        s.SetPluginParameters = [this](int32_t, const std::optional<QByteArray>& block) { Stored = block; };
        // Copies the stored block at the moment of the run, which is what the plug-in would see.
        // The run is noted before the throw, so a failing run is recorded as well.
        s.RunPlugin = [this](int32_t index, uint16_t profile) {
            Runs.push_back({index, profile, Stored});
            if (Throw)
                throw std::runtime_error("the filter failed");
        };
        s.ShowWarning = [this](const QString& text) { Warnings.push_back(text); };
    }

    struct Run {
        int32_t Index;
        uint16_t Profile;
        std::optional<QByteArray> Block;
    };
    // The plug-in's own settings. An empty optional means it has none, which is not the same as a
    // block of zero length.
    std::optional<QByteArray> Stored;
    std::vector<Run> Runs;
    std::vector<QString> Warnings;
    bool Throw = false;
};

TEST_F(PlugInReplayTest, TheRecordedBlockIsLentForTheRunAndTheOwnBlockComesBack)
{
    TCVPlugInExEvent event;
    event.Id = QStringLiteral("blur");
    event.Profile = 125;
    event.Parameters = QByteArray("rec");

    // Own settings: the run sees the record's, the settings come back.
    Stored = QByteArray("own");
    event.Execute();
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Profile, 125);
    // The run saw "rec" while the settings read "own" again afterwards, so the swap happened
    // before the run and was undone after it.
    EXPECT_EQ(Runs[0].Block, QByteArray("rec"));
    EXPECT_EQ(Stored, QByteArray("own"));

    // A record without a block runs with none; the own settings come back.
    event.Parameters.reset();
    event.Execute();
    // The own block has to be taken away for such a run. Leaving it in place would replay the step
    // with settings the record never had.
    EXPECT_FALSE(Runs[1].Block.has_value());
    EXPECT_EQ(Stored, QByteArray("own"));

    // A failing run gives the settings back all the same.
    event.Parameters = QByteArray("rec");
    Throw = true;
    // The exception must pass through to the caller, but only after the settings have been put
    // back.
    EXPECT_THROW(event.Execute(), std::runtime_error);
    EXPECT_EQ(Stored, QByteArray("own"));
    Throw = false;

    // Count 4096 means no block: a plug-in without settings keeps none.
    Stored.reset();
    // The record is written with "rec" and a count of 3, then the count is overwritten with
    // 0x1000, low byte first. The three parameter bytes are still in the block, so only the count
    // decides that they are ignored.
    std::vector<uint8_t> block = Bytes(event);
    block[110] = 0x00;
    block[111] = 0x10;
    TCVPlugInExEvent read;
    Read(read, block);
    read.Execute();
    EXPECT_FALSE(Runs.back().Block.has_value());
    EXPECT_FALSE(Stored.has_value());
    // A plug-in without settings keeps the replayed ones.
    event.Execute();
    // There was nothing to put back, so the lent block stays. This is the one case in which a
    // replay changes the plug-in's settings for good.
    EXPECT_EQ(Stored, QByteArray("rec"));
}

TEST_F(PlugInReplayTest, MissingPlugInsWarnAndOtherKindsOrProfilesAreNotRun)
{
    TCVPlugInExEvent event;
    event.Id = QStringLiteral("sharpen");
    event.Profile = 125;
    event.Execute();
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_EQ(Warnings[0], QStringLiteral("Konnte den Vorgang nicht ausführen, weil ein benötigter Filter nicht vorhanden ist."));
    event.Id = QStringLiteral("blur");
    // The last value has 125 in its low 16 bits. RunPlugin takes a 16-bit profile, so the check
    // must see all 32 bits first, or 0x1007D would run as 125.
    for (uint32_t profile : {392u, 10u, 0u, 138u, 0x1007Du}) {
        event.Profile = profile;
        event.Execute();
    }
    EXPECT_TRUE(Runs.empty());
    // One entry for each of the five refused profiles; the unknown plug-in was reported through
    // the warning instead.
    EXPECT_EQ(Skipped.size(), 5u);
    for (uint32_t profile : {125u, 8u, 329u}) {
        event.Profile = profile;
        event.Execute();
    }
    EXPECT_EQ(Runs.size(), 3u);

    // The capture takes the plug-in's id, profile bits 0 to 8 and its block.
    Stored = QByteArray("abc");
    TCVPlugInExEvent captured;
    captured.CaptureRun(2, 0x17D);
    EXPECT_EQ(captured.Id, QStringLiteral("blur"));
    EXPECT_EQ(captured.Profile, 0x17Du);
    EXPECT_EQ(captured.Parameters, QByteArray("abc"));
    // 0xFE7D has bit 8 clear and bits 9 to 15 set. Keeping bits 0 to 8 leaves 0x7D, while 0x17D
    // above passes whole.
    captured.CaptureRun(2, 0xFE7D);
    EXPECT_EQ(captured.Profile, 0x7Du);
}

// ---- the load-image record's file -------------------------------------------------

class LoadImageTest : public DocumentEventTest
{
protected:
    void SetUp() override
    {
        DocumentEventTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(Dir.isValid());
        TCVDocumentEventServices& s = DocumentEventServices;
        // Inspects the file during the call, since an extracted copy no longer exists once Execute
        // returns. The folder mode keeps only the nine permission bits and is 0 if stat fails.
        s.OpenImageFile = [this](const QString& file) {
            Opened.push_back(file);
            QFile f(file);
            OpenedBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            struct stat info {};
            FolderMode = ::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &info) == 0
                             ? info.st_mode & 0777
                             : 0;
            return true;
        };
        s.ConfirmRecordedFile = [this](const QString& file) {
            Asked.push_back(file);
            return Agree;
        };
        s.CheckDocumentSize = [](int32_t w, int32_t h) { return w >= 1 && h >= 1 && w <= 24999 && h <= 24999; };
        // Notes every amount asked for, even a refused one, and refuses from 2^40 bytes upwards.
        // An empty Memory therefore means the replay stopped before it got to this check.
        s.CheckMemoryForCommand = [this](int32_t, int64_t amount) {
            Memory.push_back(amount);
            return amount < (int64_t(1) << 40);
        };
        // Puts name, size and extra layers into one string, so a single comparison covers
        // everything the blank document is made from.
        s.CreateStandInDocument = [this](const TCVLoadImageEvent& e, const QString& name) {
            StandIns.push_back(name + QStringLiteral(" %1x%2+%3").arg(e.Width).arg(e.Height).arg(e.ExtraLayers));
        };
        // Runs the body at once and counts the call, so a test can tell how many commands a replay
        // was wrapped in.
        s.RunCommand = [this](const std::function<void()>& body) {
            ++Commands;
            body();
        };
    }

    // A record of the path with the file's bytes embedded after it.
    std::unique_ptr<TCVLoadImageEvent> Embedded(const QString& recordedPath, const QByteArray& bytes)
    {
        TCVLoadImageEvent event;
        event.Path = recordedPath;
        TCVEventRecord record = event.MakeRecord();
        // The bytes go on before the data pointer is taken, because append may move the buffer.
        record.Data.append(bytes);
        // The writer covers just the last four bytes of the 535-byte fixed part, offsets 531 to
        // 534, which hold the size of the embedded file.
        TCVEventDataWriter writer(reinterpret_cast<uint8_t*>(record.Data.data()) + 531, 4);
        writer.WriteValue(int32_t(bytes.size()));
        auto read = std::make_unique<TCVLoadImageEvent>();
        read->ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        return read;
    }

    QTemporaryDir Dir;
    std::vector<QString> Opened, Asked, StandIns;
    std::vector<int64_t> Memory;
    QByteArray OpenedBytes;
    uint32_t FolderMode = 0;
    int32_t Commands = 0;
    bool Agree = true;
};

TEST_F(LoadImageTest, TheSafeNameOfAnEmbeddedFile)
{
    // Both slash kinds separate folders on every platform, and only the part after the last one
    // counts. The result is empty if that part is empty, a dot name, or holds a control character
    // or half a surrogate pair. Letters such as umlauts pass unchanged.
    const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("C:\\Bilder\\Katze.png"), QStringLiteral("Katze.png")},
        {QStringLiteral("/home/a/b.cvd"), QStringLiteral("b.cvd")},
        {QStringLiteral("../x"), QStringLiteral("x")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a\\..\\..\\y.jpg"), QStringLiteral("y.jpg")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("dir/."), QString()},
        {QStringLiteral("dir\\"), QString()},
        {QString(), QString()},
        {QStringLiteral("bad\nname.png"), QString()},
        {QStringLiteral("bad\x7fname.png"), QString()},
        {QStringLiteral("lone") + QChar(0xDC00) + QStringLiteral(".png"), QString()},
        {QStringLiteral("Größe.png"), QStringLiteral("Größe.png")},
    };
    for (const auto& [path, name] : table)
        EXPECT_EQ(TCVLoadImageEvent::SafeFileName(path), name) << path.toStdString();
}

TEST_F(LoadImageTest, HostileNamesAreExtractedIntoAPrivateFolderAndRemovedAfterwards)
{
    const QString before = QDir::currentPath();
    // Makes "../x.png" resolve to a known place beside the test folder, so the check further down
    // would find a file written there.
    QDir::setCurrent(Dir.path());
    for (const QString& path : {QStringLiteral("../x.png"), QStringLiteral("/etc/passwd")}) {
        Opened.clear();
        const auto event = Embedded(path, QByteArray("PIXELS"));
        EXPECT_EQ(event->Embedded, QByteArray("PIXELS"));
        event->Execute();
        // Fatal, because the lines below read Opened[0].
        ASSERT_EQ(Opened.size(), 1u) << path.toStdString();
        const QFileInfo copy(Opened[0]);
        EXPECT_EQ(copy.fileName(), TCVLoadImageEvent::SafeFileName(path));
        EXPECT_NE(Opened[0], path);
        EXPECT_TRUE(copy.absolutePath().startsWith(QDir::tempPath())) << Opened[0].toStdString();
        EXPECT_EQ(OpenedBytes, QByteArray("PIXELS"));
        // Only the owner may enter the folder, so other users of the machine cannot read or
        // replace the copy while it is open.
        EXPECT_EQ(FolderMode, 0700u);
        // The copy and its folder are gone; nothing was written beside the current folder.
        EXPECT_FALSE(copy.exists());
        EXPECT_FALSE(QFileInfo::exists(copy.absolutePath()));
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("../x.png"))));
    }
    // Embedded bytes are opened without asking the user; the question is only for a path on this
    // machine.
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Commands, 2);
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(before);
}

TEST_F(LoadImageTest, AMissingFileReplaysAsABlankDocumentAndTheRecordedPathOnlyAfterAsking)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(Dir.path());
    // A bare name in the current folder is not taken for the missing file.
    QFile bare(Dir.filePath(QStringLiteral("gone.png")));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.close();
    TCVLoadImageEvent event;
    event.Path = QStringLiteral("/no/such/folder/gone.png");
    event.Width = 120;
    event.Height = 80;
    event.ExtraLayers = 2;
    event.Execute();
    EXPECT_TRUE(Opened.empty());
    ASSERT_EQ(StandIns, std::vector<QString> {QStringLiteral("gone.png 120x80+2")});
    // Four bytes a pixel for the base layer and two extra ones: 120 * 80 * 4 * 3 = 115200.
    EXPECT_EQ(Memory, std::vector<int64_t> {int64_t(120) * 80 * 4 * 3});

    // An existing absolute path opens only when the user agrees; a relative one never.
    event.Path = bare.fileName();
    Agree = false;
    // Refusing does not end the replay: it falls back to the blank document, which is the second
    // entry in StandIns.
    event.Execute();
    EXPECT_TRUE(Opened.empty());
    EXPECT_EQ(StandIns.size(), 2u);
    Agree = true;
    event.Execute();
    EXPECT_EQ(Opened, std::vector<QString> {bare.fileName()});
    // One question for the refused run and one for the accepted run; an answer is not remembered
    // for the same path.
    EXPECT_EQ(Asked.size(), 2u);
    event.Path = QStringLiteral("gone.png");
    event.Execute();
    // The relative name does exist in the current folder, yet it is neither opened nor asked
    // about, so both counts stay as they were.
    EXPECT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Asked.size(), 2u);

    // The memory check counts every layer in 64 bits; the layer count is bounded.
    StandIns.clear();
    Memory.clear();
    event.Width = event.Height = 24999;
    event.ExtraLayers = 999;
    event.Execute();
    // About 2.5 * 10^12 bytes. Even a single layer of this size, 2499800004 bytes, is more than a
    // signed 32-bit value holds. The amount is above the 2^40 limit of the callback, so no blank
    // document is made.
    EXPECT_EQ(Memory, std::vector<int64_t> {int64_t(24999) * 24999 * 4 * 1000});
    event.ExtraLayers = 1000;
    event.Execute();
    event.ExtraLayers = -1;
    event.Execute();
    // Still the one entry from 999 extra layers: 1000 and -1 are turned away before any amount is
    // computed.
    EXPECT_EQ(Memory.size(), 1u);
    EXPECT_TRUE(StandIns.empty());
    EXPECT_EQ(Skipped.size(), 2u);

    // Without the size check of the program the sides are still checked
    // before the memory figure is computed.
    DocumentEventServices.CheckDocumentSize = nullptr;
    Memory.clear();
    Skipped.clear();
    event.ExtraLayers = 999;
    // Each side needs its own check. Two negative sides multiply to a positive number, and 25000
    // by 1 is a small area with a side one too long. The largest sides would overflow even 64 bits
    // once multiplied by 4 and 1000.
    const std::pair<int32_t, int32_t> sides[] = {
        {INT32_MAX, INT32_MAX}, {0, 10}, {10, -1}, {25000, 1}, {1, 25000}, {INT32_MIN, INT32_MIN}};
    for (const auto& [width, height] : sides) {
        event.Width = width;
        event.Height = height;
        event.Execute();
    }
    EXPECT_TRUE(Memory.empty());
    EXPECT_TRUE(StandIns.empty());
    EXPECT_EQ(Skipped.size(), std::size(sides));
    event.Width = 24999;
    event.Height = 1;
    event.Execute();
    // The longest side allowed, with 1000 layers: 99996000 bytes. That is below the limit, so this
    // one does get its blank document.
    EXPECT_EQ(Memory, std::vector<int64_t> {int64_t(24999) * 4 * 1000});
    EXPECT_EQ(StandIns.size(), 1u);
    QDir::setCurrent(before);
}

TEST_F(LoadImageTest, OnlyFilesOpenedHereAreEmbedded)
{
    // A record that came in with a received file names a private file of
    // the user's: it is never read.
    const QString secret = Dir.filePath(QStringLiteral("secret.txt"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private");
    }
    TCVLoadImageEvent received;
    received.Path = secret;
    TCVEventRecord embedded;
    // The result is true although nothing was embedded: it tells that the record is of the right
    // kind, and the output is then simply equal to the input.
    ASSERT_TRUE(TCVLoadImageEvent::EmbedFile(received.MakeRecord(), embedded));
    EXPECT_EQ(embedded.Data, received.MakeRecord().Data);

    // Once the user opened it here, it travels.
    TCVLoadImageEvent::NoteOpenedFile(secret);
    // The same record as before now gets the file, so the decision depends on the noted paths and
    // not on anything the record says.
    ASSERT_TRUE(TCVLoadImageEvent::EmbedFile(received.MakeRecord(), embedded));
    EXPECT_EQ(embedded.Size(), 535u + 7);
    EXPECT_TRUE(embedded.Data.endsWith("private"));

    // A played record keeps the bytes it brought, whatever its path names.
    TCVEventRecord played = received.MakeRecord();
    // The size field is set to 5 to match the five bytes appended next. The path still names the
    // noted file, whose content is "private", so the equality below shows that the bytes already
    // in the record win over the disk.
    played.Data.replace(531, 4, QByteArray("\x05\0\0\0", 4));
    played.Data.append("ABCDE");
    ASSERT_TRUE(TCVLoadImageEvent::EmbedFile(played, embedded));
    EXPECT_EQ(embedded.Data, played.Data);
}

TEST_F(LoadImageTest, FilesUpTo10MiBAreEmbeddedAndReadBack)
{
    const QString file = Dir.filePath(QStringLiteral("picture.png"));
    TCVLoadImageEvent::NoteOpenedFile(file);
    TCVLoadImageEvent event;
    event.Path = file;
    event.Width = 7;
    const TCVEventRecord record = event.MakeRecord();
    TCVEventRecord embedded;

    // Exactly 10 MiB is embedded, one byte more is not.
    for (const auto& [size, expected] : std::vector<std::pair<int64_t, int64_t>> {{10485760, 10485760}, {10485761, 0}, {5, 5}}) {
        // The size 5 comes last because the checks after the loop read the record left in
        // embedded.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Gives the file its length without writing 10 MiB. The write position stays at the start,
        // so "ABCDE" then overwrites the five bytes of the small case.
        ASSERT_TRUE(f.resize(size));
        if (size == 5)
            f.write("ABCDE");
        // Closing flushes the written bytes, which EmbedFile must find when it opens the file by
        // its path.
        f.close();
        ASSERT_TRUE(TCVLoadImageEvent::EmbedFile(record, embedded));
        // A file over the limit is no error: the record is returned with its fixed 535 bytes and
        // an embedded size of 0.
        EXPECT_EQ(embedded.Size(), 535u + expected) << size;
        const std::vector<uint8_t> bytes(embedded.Data.begin(), embedded.Data.begin() + 535);
        EXPECT_EQ(I32At(bytes, 531), expected);
    }
    TCVLoadImageEvent read;
    read.ReadData(reinterpret_cast<const uint8_t*>(embedded.Data.constData()), embedded.Size());
    EXPECT_EQ(read.Embedded, QByteArray("ABCDE"));
    EXPECT_EQ(read.Width, 7);
    // Written back into a holder, the record holds no file.
    EXPECT_EQ(Bytes(read).size(), 535u);
    EXPECT_EQ(I32At(Bytes(read), 531), 0);

    // A block shorter than its embedded size is refused and changes nothing.
    TCVLoadImageEvent cut;
    // Drops the last byte, so the size field promises 5 bytes where 4 follow.
    const QByteArray shorter = embedded.Data.left(embedded.Data.size() - 1);
    EXPECT_THROW(cut.ReadData(reinterpret_cast<const uint8_t*>(shorter.constData()), uint32_t(shorter.size())),
                 ECVEventStreamError);
    EXPECT_TRUE(cut.Embedded.isEmpty());
    // 300 is the width of a fresh object. The record holds 7, so the size was checked before any
    // field was taken over.
    EXPECT_EQ(cut.Width, 300);

    // Missing files, folders and pipes are not embedded; other kinds are not records of this class.
    const QString fifo = Dir.filePath(QStringLiteral("pipe"));
    // A pipe is the awkward case: opening one for reading normally waits until somebody opens it
    // for writing, which would hang the program.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {Dir.filePath(QStringLiteral("none.png")), Dir.path(), fifo}) {
        event.Path = path;
        ASSERT_TRUE(TCVLoadImageEvent::EmbedFile(event.MakeRecord(), embedded));
        // The output held an embedded file from the loop above, so 535 also shows that each call
        // replaces it completely.
        EXPECT_EQ(embedded.Size(), 535u) << path.toStdString();
    }
    // The data has the right length for a load-image record, so it is the kind alone that makes
    // the call return false.
    EXPECT_FALSE(TCVLoadImageEvent::EmbedFile({ekNewImage, QByteArray(535, '\0')}, embedded));
}

} // namespace
