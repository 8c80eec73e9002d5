/*
 * Checks recorded-event objects at the byte level: the bounds-checked cursors, the exact record
 * layout of eleven event kinds, and the accessor that creates objects and finds them by kind. The
 * usual path is object to bytes, bytes into a second object, then bytes again, so a layout change
 * made in the writer or the reader alone shows up. Reads that run past a block must throw
 * ECVEventStreamError and leave the object as it was. The fixture cases put lambdas into the
 * global EventServices and watch what Execute, or the read itself, passes to them. Those lambdas
 * capture test locals by reference, so they must not be called once the test body has ended.
 */
#include "EventTestSupport.h"

#include "foundation/HashLib.h"
#include "history/EventBrushDataEvent.h"
#include "history/EventBrushDataExEvent.h"
#include "history/EventDataAccess.h"
#include "history/EventEditPresetEvent.h"
#include "history/EventImpastoEvent.h"
#include "history/EventUndoHistoryEvent.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventMouseEvent.h"
#include "history/EventObjectAccess.h"
#include "history/EventPaperColorEvent.h"
#include "history/EventPresetDataEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventStoreRestoreEvent.h"

#include <functional>
#include <limits>

using namespace event_test;

namespace {

// --- the cursors -----------------------------------------------------------

TEST(EventDataAccess, BoundsAreCheckedBeforeAnythingMoves)
{
    // Each byte holds its own index, so the first byte read back tells the offset at which the
    // read began.
    uint8_t block[14] = {};
    for (int i = 0; i < 14; ++i)
        block[i] = uint8_t(i);
    struct Case {
        uint32_t skipTo;
        uint32_t count;
        bool fits;
    };
    // 10+4 ends exactly at 14 and fits, while 11+4 goes one byte past. A count of zero is still
    // fine at the very end. In the last case 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a check
    // written as position + count <= size would wrongly accept it.
    for (const Case& c : {Case {10, 4, true}, Case {11, 4, false}, Case {0, 14, true}, Case {0, 15, false},
                          Case {14, 0, true}, Case {1, 0xFFFFFFFFu, false}}) {
        SCOPED_TRACE(testing::Message() << c.skipTo << "+" << c.count);
        TCVEventDataReader reader(block, 14);
        // The cursor is brought to its start by a real read. With skipTo 0 the vector is empty and
        // its pointer may be null, so a read of zero bytes has to accept that.
        std::vector<uint8_t> skip(c.skipTo);
        reader.Read(skip.data(), c.skipTo);
        // A refused read gets a one-byte target holding a marker; copying anything before the
        // check would overwrite it. When the count is 0 the vector is empty, hence the guard
        // before out[0].
        std::vector<uint8_t> out(c.fits ? c.count : 1, 0xEE);
        if (c.fits) {
            reader.Read(out.data(), c.count);
            EXPECT_EQ(reader.Position(), c.skipTo + c.count);
            if (c.count > 0)
                EXPECT_EQ(out[0], c.skipTo);
        } else {
            // Caught by hand rather than with EXPECT_THROW because the message is compared too,
            // and it differs between reading and writing.
            try {
                reader.Read(out.data(), c.count);
                ADD_FAILURE() << "no error";
            } catch (const ECVEventStreamError& e) {
                EXPECT_STREQ(e.what(), "Stream read error");
            }
            EXPECT_EQ(reader.Position(), c.skipTo);
            EXPECT_EQ(out[0], 0xEE);
        }

        uint8_t target[14];
        // The source bytes run from 0 to 13, so a remaining 0x55 can't have come from a write.
        std::fill(std::begin(target), std::end(target), uint8_t(0x55));
        TCVEventDataWriter writer(target, 14);
        writer.Skip(c.skipTo);
        if (c.fits) {
            writer.Write(block, std::min<uint32_t>(c.count, 14));
            EXPECT_EQ(writer.Position(), c.skipTo + c.count);
        } else {
            try {
                writer.Write(block, c.count);
                ADD_FAILURE() << "no error";
            } catch (const ECVEventStreamError& e) {
                EXPECT_STREQ(e.what(), "Stream write error");
            }
            // Skip obeys the same bound as Write, and after two refusals the position is still
            // where the first skip left it.
            EXPECT_THROW(writer.Skip(c.count), ECVEventStreamError);
            EXPECT_EQ(writer.Position(), c.skipTo);
            // The refused cases start at 11, 0 and 1, so this looks at the byte under the cursor,
            // the first one a partial write would change.
            EXPECT_EQ(target[std::min<uint32_t>(c.skipTo, 13)], 0x55);
        }
    }
}

TEST(EventDataAccess, FixedWidthTexts)
{
    // A wide text of 255 keeps at most 254 characters and a zero unit.
    std::vector<uint8_t> block(510, 0xFF);
    // 255 units of two bytes make 510 bytes. The 0xFF fill makes bytes visible that the writer
    // failed to set.
    TCVEventDataWriter writer(block.data(), 510);
    // 300 characters are cut to 254, which fill bytes 0 to 507. The last character's high byte is
    // therefore byte 507, and the zero unit takes 508 and 509. U+00E4 is stored low byte first, as
    // E4 00.
    writer.WriteWideText(QString(300, QChar(u'ä')), 255);
    EXPECT_EQ(block[0], 0xE4);
    EXPECT_EQ(block[1], 0x00);
    EXPECT_EQ(block[507], 0x00);
    EXPECT_EQ(block[508], 0);
    EXPECT_EQ(block[509], 0);
    TCVEventDataReader reader(block.data(), 510);
    EXPECT_EQ(reader.ReadWideText(255), QString(254, QChar(u'ä')));

    // The empty text is all zero bytes.
    std::vector<uint8_t> empty(20, 0xFF);
    // The whole field is cleared, not just its first unit, so old memory contents don't end up in
    // a record.
    TCVEventDataWriter(empty.data(), 20).WriteWideText(QString(), 10);
    EXPECT_EQ(empty, std::vector<uint8_t>(20, 0));
    EXPECT_EQ(TCVEventDataReader(empty.data(), 20).ReadWideText(10), QString());

    // A foreign field without a zero unit reads as all its characters.
    std::vector<uint8_t> full(510);
    // Only the low bytes are set; the high bytes stay zero from the vector's construction. That
    // gives 255 units of 'a' with no terminator inside the field.
    for (size_t i = 0; i < full.size(); i += 2)
        full[i] = 'a';
    TCVEventDataReader fullReader(full.data(), 510);
    EXPECT_EQ(fullReader.ReadWideText(255).size(), 255);
    EXPECT_EQ(fullReader.Position(), 510u);

    // 8-bit texts go through Windows-1252.
    uint8_t ansi[6] = {1, 1, 1, 1, 1, 1};
    // The field has six bytes, so five characters and a zero byte remain of the nine. The euro
    // sign takes one byte, 0x80, in Windows-1252, which Latin-1 could not store.
    TCVEventDataWriter(ansi, 6).WriteAnsiText(QStringLiteral("€uro-zone"), 6);
    EXPECT_EQ(std::vector<uint8_t>(ansi, ansi + 6), (std::vector<uint8_t> {0x80, 'u', 'r', 'o', '-', 0}));
    EXPECT_EQ(TCVEventDataReader(ansi, 6).ReadAnsiText(6), QStringLiteral("€uro-"));

    // A text field longer than the block is refused whole.
    uint8_t small[8] = {};
    TCVEventDataReader smallReader(small, 8);
    // Five units need ten bytes and the block has eight.
    EXPECT_THROW(smallReader.ReadWideText(5), ECVEventStreamError);
    // Doubling 0x80000001 in 32 bits gives 2, which would seem to fit, so the byte count must not
    // be worked out in a way that wraps before the check.
    EXPECT_THROW(smallReader.ReadWideText(0x80000001u), ECVEventStreamError);
    EXPECT_EQ(smallReader.Position(), 0u);
}

// --- every class: kind, size, bytes, and back --------------------------------

struct GoldenCase {
    // Shown through SCOPED_TRACE, so a failure inside the shared loop can be matched to its row.
    const char* name;
    std::function<std::unique_ptr<TCVGenericEventObject>()> make;  // the object to write
    std::function<std::unique_ptr<TCVGenericEventObject>()> fresh; // an object of the class
    // Kind and size are literals in the table and are not taken from the class, so changing a
    // number in the class fails here. Stored records depend on both.
    int32_t kind;
    uint32_t size;
    std::vector<uint8_t> bytes; // the whole record, or its first bytes for the brush records
};

// Start of a TCVBrushDataExEvent record: version 1, the stored block size 84, then the brush's
// Size with its low byte first. For 0x1234 the result is 1, 84, 0x34, 0x12.
std::vector<uint8_t> BrushPrefix(uint16_t size)
{
    return {1, 84, uint8_t(size & 0xFF), uint8_t(size >> 8)};
}

// One row for each event kind tested byte for byte. The sample values are chosen so that byte
// order, dropped bits and changed codes can be seen in the expected bytes. A new row needs both
// factories to return the same class.
std::vector<GoldenCase> GoldenCases()
{
    std::vector<GoldenCase> cases;
    cases.push_back({"store/restore",
                     [] {
                         auto e = std::make_unique<TCVConfStoreRestoreEvent>();
                         // Of the flags 0x0107 only 7 reaches the record, because bits above the
                         // lowest four are dropped. Mode and flags take two bytes each.
                         e->SetMode(srRestore, 0x0107);
                         return e;
                     },
                     [] { return std::make_unique<TCVConfStoreRestoreEvent>(); }, 1, 4, {2, 0, 7, 0}});
    cases.push_back({"pointer",
                     [] {
                         auto e = std::make_unique<TCVMouseEvent>();
                         // The -2 checks that the second coordinate is written as a signed 32-bit
                         // value, FE FF FF FF. The first argument, 4, comes out as byte 0, so the
                         // stored first byte is not a plain copy of it.
                         e->Capture(4, 0x01020304, -2, 0.5f, 2, 5, 7);
                         return e;
                     },
                     [] { return std::make_unique<TCVMouseEvent>(); }, 11, 16,
                     {0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x3F, 2, 5, 7}});
    cases.push_back({"keyboard",
                     [] {
                         auto e = std::make_unique<TCVKeyboardEvent>();
                         // 0x0125 needs both bytes of its field and lands at offset 2, low byte
                         // first.
                         e->Capture(TCVKeyDirection::KeyUp, 0x0125, 4);
                         return e;
                     },
                     [] { return std::make_unique<TCVKeyboardEvent>(); }, 27, 5, {255, 2, 0x25, 0x01, 4}});
    cases.push_back({"brush data",
                     [] {
                         auto e = std::make_unique<TCVBrushDataExEvent>();
                         // Only the first four bytes are compared with the table. Dryout, the
                         // colours and the clone byte are set away from zero so that the round
                         // trip covers them with real values.
                         e->Brush.Size = 0x1234;
                         e->Brush.Dryout = 777;
                         e->Foreground = {10, 20, 30};
                         e->Background = {40, 50, 60};
                         e->CloneColor = 1;
                         return e;
                     },
                     [] { return std::make_unique<TCVBrushDataExEvent>(); }, 6, 93, BrushPrefix(0x1234)});
    cases.push_back({"older brush data",
                     [] {
                         auto e = std::make_unique<TCVBrushDataEvent>();
                         // This older record has no version or size byte: Size stands at offset 0,
                         // and 76 brush bytes plus seven colour bytes make 83.
                         e->Brush.Size = 0x0203;
                         e->Foreground = {1, 2, 3};
                         return e;
                     },
                     [] { return std::make_unique<TCVBrushDataEvent>(); }, 2, 83, {3, 2}});
    cases.push_back({"preset info",
                     [] {
                         auto e = std::make_unique<TCVPresetInfoEvent>();
                         // Four different bytes in the id make a swapped byte order visible; the
                         // kind byte comes first.
                         e->SetPreset(pkGradient, 0xA1B2C3D4u);
                         return e;
                     },
                     [] { return std::make_unique<TCVPresetInfoEvent>(); }, 3, 5, {3, 0xD4, 0xC3, 0xB2, 0xA1}});
    // A new object has no content and writes nothing. The loop leaves out the read-back for size
    // 0, where size - 1 would wrap to a huge length.
    cases.push_back({"preset data", [] { return std::make_unique<TCVPresetDataEvent>(); },
                     [] { return std::make_unique<TCVPresetDataEvent>(); }, 4, 0, {}});
    cases.push_back({"impasto", [] { return std::make_unique<TCVImpastoEvent>(); },
                     [] {
                         auto e = std::make_unique<TCVImpastoEvent>();
                         // The object to be read into starts with a value the record doesn't hold.
                         // With defaults on both sides, a read that did nothing would pass.
                         e->Light[0] = 9.0f;
                         return e;
                     },
                     18, 28,
                     {0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x80, 0x3F, 0x0A, 0xD7,
                      0x23, 0x3C, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0xA0, 0x40}});
    cases.push_back({"paper colour",
                     [] {
                         auto e = std::make_unique<TCVPaperColorEvent>();
                         e->Color = {0x11, 0x22, 0x33};
                         return e;
                     },
                     [] { return std::make_unique<TCVPaperColorEvent>(); }, 5, 3, {0x11, 0x22, 0x33}});
    cases.push_back({"edit preset",
                     [] {
                         auto e = std::make_unique<TCVEditPresetEvent>();
                         // Action 2 is stored as 3: the class writes its argument plus one and
                         // keeps 0 for values it doesn't know.
                         e->SetAction(2);
                         return e;
                     },
                     [] { return std::make_unique<TCVEditPresetEvent>(); }, 19, 1, {3}});
    cases.push_back({"undo history",
                     [] {
                         auto e = std::make_unique<TCVUndoHistoryEvent>();
                         // Two 32-bit fields, low byte first: the action code, then the argument
                         // 0x0105 as 5, 1, 0, 0.
                         e->SetAction(kUndoHistoryGoTo, 0x0105);
                         return e;
                     },
                     [] { return std::make_unique<TCVUndoHistoryEvent>(); }, 15, 8, {2, 0, 0, 0, 5, 1, 0, 0}});
    return cases;
}

TEST(EventObjects, EveryClassRoundTripsByteForByte)
{
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        const auto written = c.make();
        EXPECT_EQ(written->Kind(), c.kind);
        EXPECT_EQ(written->DataSize(), c.size);
        const std::vector<uint8_t> bytes = Bytes(*written);
        // These are ASSERTs because the prefix comparison below forms bytes.begin() +
        // c.bytes.size(), which must stay inside the vector. A failure ends the whole test, not
        // just this row.
        ASSERT_EQ(bytes.size(), c.size);
        ASSERT_GE(bytes.size(), c.bytes.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + qsizetype(c.bytes.size())), c.bytes);
        if (c.size > 0) {
            // Object -> bytes -> object -> the same bytes.
            const auto back = c.fresh();
            Read(*back, bytes);
            // Comparing bytes needs no equality operator on the event classes and also covers
            // fields the table gives only as a prefix.
            EXPECT_EQ(Bytes(*back), bytes);
            // A block one byte short is refused and changes nothing.
            const auto untouched = c.fresh();
            // The state is taken as bytes before the refused read, since a new object need not be
            // all zeros: the impasto row starts with a changed light value.
            const std::vector<uint8_t> before = Bytes(*untouched);
            EXPECT_THROW(untouched->ReadData(bytes.data(), c.size - 1), ECVEventStreamError);
            EXPECT_EQ(Bytes(*untouched), before);
        }
    }
}

// Pins the offsets inside both brush records: 2 + 84 + 3 + 3 + 1 = 93 bytes for the newer one and
// 76 + 3 + 3 + 1 = 83 for the older.
TEST(EventObjects, BrushRecordLayout)
{
    TCVBrushDataExEvent event;
    event.Brush.Size = 0x1234;
    event.Foreground = {10, 20, 30};
    event.Background = {40, 50, 60};
    event.CloneColor = 1;
    const std::vector<uint8_t> bytes = Bytes(event);
    uint8_t brush[kBrushSettingsSize];
    WriteBrushSettings(event.Brush, brush);
    // The block after the two header bytes must equal what WriteBrushSettings produces, so the
    // record adds no brush format of its own.
    EXPECT_TRUE(std::equal(brush, brush + 84, bytes.begin() + 2));
    // Colours blue, green, red, then the clone-colour byte.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 86, bytes.end()), (std::vector<uint8_t> {10, 20, 30, 40, 50, 60, 1}));

    TCVBrushDataEvent older;
    older.Foreground = {7, 8, 9};
    older.CloneColor = 1;
    const std::vector<uint8_t> olderBytes = Bytes(older);
    // Background was not set, so its default of 255 in each channel appears between the foreground
    // and the clone byte.
    EXPECT_EQ(std::vector<uint8_t>(olderBytes.begin() + 76, olderBytes.end()),
              (std::vector<uint8_t> {7, 8, 9, 255, 255, 255, 1}));
}

// --- the brush-data records ----------------------------------------------------

std::vector<uint8_t> BrushRecord(uint8_t version, const std::vector<uint8_t>& stored, std::vector<uint8_t> tail)
{
    // Builds a record by hand so that tests can store block sizes the writer itself doesn't
    // produce. The tail holds the six colour bytes and the clone byte, or is left empty.
    std::vector<uint8_t> bytes {version};
    if (version == 1) {
        // The size field is one byte, so stored must have at most 255 elements; a longer vector
        // would give a size that doesn't match its data.
        bytes.push_back(uint8_t(stored.size()));
        bytes.insert(bytes.end(), stored.begin(), stored.end());
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(EventObjects, BrushDataVersionsAndRecordSizes)
{
    TCVBrushSettings defaults;
    InitBrushSettings(defaults);
    uint8_t defaultBytes[kBrushSettingsSize];
    // The expected defaults are taken from InitBrushSettings, so the test follows a changed
    // default value.
    WriteBrushSettings(defaults, defaultBytes);

    TCVBrushDataExEvent event;
    // A record of 60 bytes leaves bytes 60 to 83 at their defaults.
    Read(event, BrushRecord(1, std::vector<uint8_t>(60, 0x42), {1, 2, 3, 4, 5, 6, 1}));
    uint8_t brush[kBrushSettingsSize];
    WriteBrushSettings(event.Brush, brush);
    EXPECT_TRUE(std::all_of(brush, brush + 60, [](uint8_t b) { return b == 0x42; }));
    EXPECT_TRUE(std::equal(brush + 60, brush + 84, defaultBytes + 60));
    // The colours are found through the stored size, at 2 + 60 = 62, and not at a fixed offset.
    EXPECT_EQ(event.Foreground.Blue, 1);
    EXPECT_EQ(event.Background.Red, 6);
    EXPECT_EQ(event.CloneColor, 1);

    // A longer record has its surplus skipped: the colours follow it.
    std::vector<uint8_t> longer(90, 0);
    // The stored size 90 puts the colours at offset 92. A reader that always went on after 84
    // bytes would take zeros from the surplus as the foreground.
    longer[20] = 9;
    Read(event, BrushRecord(1, longer, {11, 12, 13, 14, 15, 16, 0}));
    EXPECT_EQ(event.Foreground.Blue, 11);
    EXPECT_EQ(event.CloneColor, 0);
    // The previous read left 0x4242 here, so 0 shows that the first bytes of the longer block were
    // really taken.
    EXPECT_EQ(event.Brush.Size, 0);

    // Another version: the brush goes back to the defaults and the colours
    // of the previous record stay.
    Read(event, {2});
    WriteBrushSettings(event.Brush, brush);
    EXPECT_TRUE(std::equal(brush, brush + 84, defaultBytes));
    EXPECT_EQ(event.Foreground.Blue, 11);
    EXPECT_EQ(event.Background.Red, 16);

    // A stored size past the block's end is refused and changes nothing.
    const std::vector<uint8_t> before = Bytes(event);
    // The header promises 84 bytes, but after the cut to 50 only 48 follow it.
    std::vector<uint8_t> cut = BrushRecord(1, std::vector<uint8_t>(84, 7), {});
    cut.resize(50);
    EXPECT_THROW(Read(event, cut), ECVEventStreamError);
    EXPECT_EQ(Bytes(event), before);
}

// Gives the brush check small limits: with three categories the valid indexes are 0 to 2. Both key
// lookups answer -1 whatever the key.
class FakeRegistry : public TCVBrushRegistry
{
public:
    int32_t CategoryCount() const override { return 3; }
    int32_t MethodCount() const override { return 2; }
    int32_t SubmethodCount(int32_t) const override { return 1; }
    int32_t CategoryIndexOfKey(std::string_view) const override { return -1; }
    int32_t MethodIndexOfKey(std::string_view) const override { return -1; }
};

// Execute hands over a brush only when it was checked on reading or captured from the program. The
// colours don't depend on that and are set either way.
TEST_F(EventFixture, ReplayedBrushOnlyAfterTheValidatingRead)
{
    std::vector<TCVBrushSettings> handed;
    std::vector<TRGBTriple> colours;
    EventServices.SetPlaybackBrush = [&](const TCVBrushSettings& s) { handed.push_back(s); };
    // Only the foreground is kept; its three different channels are enough to recognise the
    // record.
    EventServices.SetColorsSilently = [&](const TRGBTriple& f, const TRGBTriple&, bool) { colours.push_back(f); };

    TCVBrushDataExEvent source;
    source.Brush.BrushType = 40; // no such category
    source.Foreground = {1, 2, 3};
    const std::vector<uint8_t> bytes = Bytes(source);

    // Without the paint core's registry the brush is not handed over.
    TCVBrushDataExEvent unchecked;
    Read(unchecked, bytes);
    unchecked.Execute();
    EXPECT_TRUE(handed.empty());
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].Red, 3);

    FakeRegistry registry;
    // The hook has to be in place before Read, which checks the brush. A new event is used because
    // the first one was read with no registry present.
    EventServices.BrushRegistry = [&]() -> const TCVBrushRegistry* { return &registry; };
    TCVBrushDataExEvent checked;
    Read(checked, bytes);
    checked.Execute();
    ASSERT_EQ(handed.size(), 1u);
    // Category 40 is brought to the last valid index, 3 - 1 = 2, instead of the brush being
    // refused.
    EXPECT_EQ(handed[0].BrushType, 2);

    // The program's own brush counts as checked.
    bool clone = false;
    EventServices.GetColors = [&](TRGBTriple& f, TRGBTriple& b, bool& c) {
        f = {9, 9, 9};
        b = {8, 8, 8};
        c = clone = true;
    };
    TCVBrushDataExEvent own;
    TCVBrushSettings settings;
    InitBrushSettings(settings);
    settings.Size = 77;
    // Capturing takes the brush from the argument but the colours and the clone flag from the
    // GetColors hook, so that hook must be set first.
    own.CaptureBrush(settings);
    EXPECT_EQ(own.Foreground.Red, 9);
    EXPECT_EQ(own.CloneColor, 1);
    // With the registry gone, the hand-over below can only rest on the object having been
    // captured.
    EventServices.BrushRegistry = nullptr;
    own.Execute();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].Size, 77);
}

// --- configuration store and restore -----------------------------------------

TEST_F(EventFixture, NestedStoresCaptureOnceAndRestoreOnce)
{
    // Stands for the program's current colour. The restore hook only logs and doesn't write back
    // here, so the test changes this value itself.
    TRGBTriple foreground {1, 1, 1};
    std::vector<TRGBTriple> restored;
    int32_t tool = 5;
    std::vector<int32_t> selected;
    int waits = 0;
    EventServices.GetColors = [&](TRGBTriple& f, TRGBTriple& b, bool& c) {
        f = foreground;
        b = {0, 0, 0};
        c = false;
    };
    EventServices.SetColorsSilently = [&](const TRGBTriple& f, const TRGBTriple&, bool) { restored.push_back(f); };
    EventServices.ActiveToolIndex = [&] { return tool; };
    EventServices.SelectToolSilently = [&](int32_t index) { selected.push_back(index); };
    EventServices.WaitForPaintCoreIdle = [&] { ++waits; };

    TCVConfStoreRestoreEvent event;
    // Execute uses up the mode and leaves srNothing, so each step has to set it again; executing
    // twice would not store twice.
    const auto run = [&](uint16_t mode, uint16_t flags) {
        event.SetMode(mode, flags);
        event.Execute();
        EXPECT_EQ(event.GetModeCode(), srNothing);
    };
    // The first store captures 1,1,1 and the second only raises the nesting to 2. The first
    // restore lowers it to 1 and sets nothing; the second reaches 0 and sets the colours.
    run(srStore, srfColors);
    foreground = {2, 2, 2};
    run(srStore, srfColors);
    run(srRestore, srfColors);
    EXPECT_TRUE(restored.empty());
    EXPECT_EQ(event.Nesting(), 1);
    run(srRestore, srfColors);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].Red, 1); // the colours of the first store
    // Four runs lead to a single wait for the paint core.
    EXPECT_EQ(waits, 1);

    // A store whose restore never came is restored when playback ends.
    run(srStore, srfTool | srfColors);
    tool = 9;
    // The tool has moved to 9 since the store, and applying brings back the captured 5. It also
    // clears the nesting, so the second call finds nothing left to restore.
    event.ApplyStoredConfiguration();
    EXPECT_EQ(event.Nesting(), 0);
    EXPECT_EQ(selected, (std::vector<int32_t> {5}));
    event.ApplyStoredConfiguration();
    EXPECT_EQ(selected.size(), 1u);

    // Codes: other modes read as nothing, only four flag bits count.
    const std::vector<uint8_t> odd {7, 0, 0xFF, 0xFF};
    // Mode 7 is unknown and becomes srNothing, while the flags 0xFFFF are reduced to 15. Neither
    // counts as a damaged record.
    Read(event, odd);
    EXPECT_EQ(event.GetModeCode(), srNothing);
    EXPECT_EQ(event.GetFlags(), 15);
}

// --- preset records ------------------------------------------------------------

TEST(EventObjects, PresetInfoNamesAndKinds)
{
    TCVPresetInfoEvent event;
    uint8_t kind = 0;
    uint32_t id = 0;
    // The high bit of the kind is ignored: 0x81 gives 1, pkPaper. The id is a hash of the
    // upper-case name, so spelling in another case finds the same preset.
    event.SetPresetName(0x81, QStringLiteral("Leinwand grob"));
    event.GetPreset(kind, id);
    EXPECT_EQ(kind, pkPaper);
    EXPECT_EQ(id, HashWideString(QStringLiteral("LEINWAND GROB")));
    EXPECT_EQ(id, PresetId(QStringLiteral("leinwand GROB")));
    // 0 and 6 lie just outside the valid kinds. 0x86 is 6 with the high bit set, so the range has
    // to be checked after that bit is removed.
    for (uint8_t outside : {uint8_t(0), uint8_t(6), uint8_t(0x86), uint8_t(200)}) {
        event.SetPresetName(outside, QStringLiteral("x"));
        event.GetPreset(kind, id);
        EXPECT_EQ(kind, pkNone) << int(outside);
    }

    TCVEditPresetEvent edit;
    // Actions 0 to 2 become 1 to 3 and anything else becomes 0. The pair 3 to 0 proves the limit;
    // 255 alone would not, since 255 + 1 wraps to 0 in a byte.
    const std::pair<uint8_t, uint8_t> actions[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {255, 0}};
    for (auto [preset, action] : actions) {
        edit.SetAction(preset);
        EXPECT_EQ(edit.Action, action) << int(preset);
    }
}

// GradientKind 0 means that no segment list is used. The segmented case starts from this one and
// changes only the kind and the list.
TCVPresetContent LinearGradient()
{
    TCVPresetContent c;
    c.Kind = pkGradient;
    c.GradientType = 1;
    c.GradientParameter = 2;
    c.GradientKind = 0;
    return c;
}

TEST_F(EventFixture, PresetContentRoundTripsAndRejectsDamage)
{
    // A linear gradient has no segments: 17 bytes with its kind byte.
    EXPECT_EQ(TCVPresetDataEvent::WriteContent(LinearGradient()).size(), 17);

    TCVPresetContent paper;
    paper.Kind = pkPaper;
    paper.Width = 3;
    paper.Height = 2;
    // Paper has one byte a pixel, so 3 x 2 needs six.
    paper.Pixels = QByteArray("abcdef");
    TCVPresetContent segmented = LinearGradient();
    segmented.GradientKind = 2;
    segmented.Segments = {{0.0f, 0.5f, 1.0f, {1, 2, 3, 4}, {5, 6, 7, 8}, 3}};
    TCVPresetContent stamp;
    stamp.Kind = pkImageStamp;
    stamp.Width = 1;
    stamp.Height = 2;
    stamp.FrameLayout = {4, 5, 6};
    // An image stamp has four bytes a pixel: 1 x 2 x 4 = 8.
    stamp.Pixels = QByteArray("12345678");
    TCVPresetContent shape;
    shape.Kind = pkCustomShape;
    shape.Points = {{-1.0f, 0.5f}, {1.0f, 1.0f}};

    std::vector<TCVPresetContent> handed;
    // This hook is called by ReadData itself; no Execute is needed for the preset to reach
    // playback.
    EventServices.SetPlaybackPreset = [&](const TCVPresetContent& c) { handed.push_back(c); };
    for (const TCVPresetContent& content : {paper, segmented, stamp, shape}) {
        SCOPED_TRACE(int(content.Kind));
        const QByteArray block = TCVPresetDataEvent::WriteContent(content);
        TCVPresetDataEvent event;
        event.ReadData(reinterpret_cast<const uint8_t*>(block.constData()), uint32_t(block.size()));
        EXPECT_EQ(event.Content(), content);
        ASSERT_FALSE(handed.empty());
        EXPECT_EQ(handed.back(), content);
        // Every shorter block is refused, and the object keeps its content.
        for (qsizetype cut = 1; cut < block.size(); ++cut) {
            // The cuts run from the kind byte alone to one byte short of the whole, so a missing
            // end is met in each field. Content must only be replaced once the whole block has
            // been read.
            EXPECT_THROW(event.ReadData(reinterpret_cast<const uint8_t*>(block.constData()), uint32_t(cut)),
                         ECVEventStreamError);
            EXPECT_EQ(event.Content(), content);
        }
    }
    // One call for each complete block: none of the refused reads reached the hook.
    EXPECT_EQ(handed.size(), 4u);

    // Sizes whose product is larger than the block (or negative) are refused.
    const std::vector<std::vector<uint8_t>> damaged = {
        {1, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0},
        {2, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0},
        {3, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0x40},
        {5, 0, 0, 0, 0x20},
        {4, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4},
    };
    // A new object for each row keeps the cases apart; the kind byte names the row when one fails.
    for (const auto& bytes : damaged) {
        TCVPresetDataEvent event;
        EXPECT_THROW(Read(event, bytes), ECVEventStreamError) << int(bytes[0]);
    }
    EXPECT_EQ(handed.size(), 4u);
}

TEST_F(EventFixture, PresetInfoBecomesPresetDataOncePerContent)
{
    TCVPresetContent first;
    first.Width = 2;
    first.Height = 1;
    first.Pixels = QByteArray("xy");
    std::vector<uint32_t> asked;
    // Logs each question before answering, so the test can count lookups even where no record
    // comes out. Only paper has content.
    EventServices.LookUpPresetContent = [&](uint8_t kind, uint32_t id, TCVPresetContent& c) {
        asked.push_back(id);
        if (kind != pkPaper)
            return false;
        c = first;
        return true;
    };
    TCVPresetInfoEvent info;
    info.SetPreset(pkPaper, 77);
    const TCVEventRecord record = info.MakeRecord();
    // The caller keeps this memory between calls. Passing the same array is what lets the second
    // call recognise a repeat.
    std::array<uint32_t, 5> keys {};

    const auto once = TCVPresetDataEvent::FromPresetInfo(record, keys);
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(once->Kind, ekPresetData);
    // One kind byte, two 32-bit sizes and two pixels make 11 bytes. The length is given because
    // the text contains zero bytes and would otherwise end at the first.
    EXPECT_EQ(once->Data, QByteArray("\x01\x02\0\0\0\x01\0\0\0xy", 11));
    EXPECT_FALSE(TCVPresetDataEvent::FromPresetInfo(record, keys).has_value());
    // The id is still 77 but the pixels differ, so a new record is due: repeats are recognised by
    // content, not by id.
    first.Pixels = QByteArray("zz");
    EXPECT_TRUE(TCVPresetDataEvent::FromPresetInfo(record, keys).has_value());
    // The lookup ran for the suppressed repeat as well, since content must be fetched before it
    // can be compared.
    EXPECT_EQ(asked, (std::vector<uint32_t> {77, 77, 77}));

    // A preset without content writes nothing; other records pass unchanged.
    info.SetPreset(pkCustomShape, 5);
    EXPECT_FALSE(TCVPresetDataEvent::FromPresetInfo(info.MakeRecord(), keys).has_value());
    const TCVEventRecord other {ekMouse, QByteArray(16, 'm')};
    EXPECT_EQ(TCVPresetDataEvent::FromPresetInfo(other, keys), std::optional<TCVEventRecord>(other));
}

// --- the accessor ----------------------------------------------------------------

TEST(EventObjectAccess, CreatesOncePerClassAndFindsByKind)
{
    // Static, so the factories can count without a capture. It is reset below because it keeps its
    // value if the test runs again in the same process.
    static int made = 0;
    made = 0;
    TCVEventObjectAccessor accessor;
    accessor.Register([]() -> std::unique_ptr<TCVGenericEventObject> {
        ++made;
        return std::make_unique<TCVMouseEvent>();
    });
    // A null factory is accepted and must be passed over when the objects are created.
    accessor.Register(nullptr);
    accessor.Register([]() -> std::unique_ptr<TCVGenericEventObject> {
        ++made;
        return std::make_unique<TCVKeyboardEvent>();
    });
    // Registering only notes the factories; no object exists, and no kind can be found, before
    // CreateAll.
    EXPECT_FALSE(accessor.HasObjects());
    EXPECT_EQ(accessor.FindByKind(ekMouse), nullptr);
    accessor.CreateAll();
    accessor.CreateAll();
    // Two usable factories and two calls still give two objects, because the second CreateAll
    // changes nothing.
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(accessor.HasObjects());
    ASSERT_NE(accessor.FindByKind(ekKeyboard), nullptr);
    EXPECT_EQ(accessor.FindByKind(ekKeyboard)->Kind(), ekKeyboard);
    EXPECT_EQ(accessor.FindByKind(7), nullptr);
    accessor.ReleaseAll();
    EXPECT_FALSE(accessor.HasObjects());
    // Releasing an empty accessor is allowed.
    accessor.ReleaseAll();
}

// Registering a second time must not double the table, so the count stays at 38. The kinds looked
// up are the eleven from GoldenCases; kind 7 has no object.
TEST(EventManagerClasses, RegisteredInTheTableOrder)
{
    TCVEventManager manager;
    manager.RegisterEventClasses();
    manager.RegisterEventClasses();
    ASSERT_EQ(manager.Accessor().RegisteredCount(), 38);
    manager.Accessor().CreateAll();
    for (int32_t kind : {1, 2, 3, 4, 5, 6, 11, 15, 18, 19, 27}) {
        TCVGenericEventObject* object = manager.Accessor().FindByKind(kind);
        ASSERT_NE(object, nullptr) << kind;
        EXPECT_EQ(object->Kind(), kind);
    }
    EXPECT_EQ(manager.Accessor().FindByKind(7), nullptr);
}

} // namespace
