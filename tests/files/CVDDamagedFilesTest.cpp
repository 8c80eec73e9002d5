/*
 * Builds small CVD files in memory, breaks them in a chosen way and checks whether the loader
 * refuses them or opens them and reports what it skipped in an error set. The helpers make the
 * payloads of single blocks, BaseBlocks joins them into a document that loads without errors, and
 * Serialize adds the header and returns the bytes for LoadBytes. Damage is mostly done to the
 * block list before it is serialized, so block sizes follow the damaged payload; cutting the
 * finished bytes instead leaves a size that promises more than is there.
 */
#include "CVDTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Document.h"
#include "foundation/AppEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Id and payload stay apart until Serialize runs, so a test can replace, grow or chop one payload
// by its place in the list.
struct TBlock {
    uint32_t Id;
    TFileBytes Payload;
};

// Payload of a 1003 block. The kinds used here are 0 for a background, 1 for a bitmap layer, 2 for
// text and 3 for a group; a group of -1 means the layer lies in none. The length is fixed, so a
// single extra byte already makes it a wrong size.
TFileBytes LayerHeader(uint8_t kind, int32_t index, int32_t group, const QString& name, int32_t flags = 1)
{
    return TFileBytes().U8(kind).I32(index).I32(group).Wide(name, 256).I32(flags).U8(255).U8(0);
}

// Payload of a 1004 block, which gives a layer its size. Code 1 stands for three bytes a pixel and
// code 2 for four; the layer's pixel block has to carry the same code.
TFileBytes Geometry(int32_t index, int32_t w, int32_t h, uint8_t code)
{
    return TFileBytes().I32(index).I32(0).I32(0).I32(w).I32(h).U8(code).U8(0);
}

// A version-4 layer record of the kind, visible and opaque.
TFileBytes LegacyLayerBytes(uint8_t kind, const QByteArray& name)
{
    return TFileBytes().U8(kind).Short(name, 50).U8(0).U8(0).U8(255).U8(255).U8(0).U8(0).U8(0).U8(0).U8(0);
}

// Payload of a 1008 block with plain rows: the zero after the code says so, where coded blocks
// have a one. The byte count is stated apart from the data, so a chopped payload still claims its
// full size.
TFileBytes RawPixels(int32_t index, uint8_t code, int32_t bytes, uint8_t value)
{
    return TFileBytes().I32(index).U8(code).U8(0).I32(bytes).U8(1).Fill(bytes, value);
}

// A 4 x 3 document: a background and a 2 x 2 BGRA layer with raw pixels.
std::vector<TBlock> BaseBlocks()
{
    // Tests address these blocks by position: 0 holds the layer count, 4 and 5 are the second
    // layer's header and geometry, 6 and 7 the pixels. The pixel sizes follow from the geometry: 4
    // x 3 x 3 = 36 and 2 x 2 x 4 = 16.
    return {
        {1001, TFileBytes().I32(2).I32(1)},
        {1002, TFileBytes().U8(9).U8(8).U8(7)},
        {1003, LayerHeader(0, 0, -1, "Hintergrund")},
        {1004, Geometry(0, 4, 3, 1)},
        {1003, LayerHeader(1, 1, -1, "Ebene")},
        {1004, Geometry(1, 2, 2, 2)},
        {1008, RawPixels(0, 1, 36, 0x11)},
        {1008, RawPixels(1, 2, 16, 0x22)},
    };
}

QByteArray Serialize(const std::vector<TBlock>& blocks)
{
    TFileBytes file;
    // Matches the background's 4 x 3 geometry. Damage to the header itself is tested from raw
    // bytes in HeadersDecideTheReader.
    file.Header(5, 4, 3, 72);
    for (const TBlock& b : blocks)
        file.Block(b.Id, b.Payload);
    return file.Data;
}

Bytes Pixels(TCVLayer* layer)
{
    TFGEBitmap* bitmap = layer->Bitmap();
    // The cast comes first so that the product is not formed in 32 bits.
    Bytes all(size_t(bitmap->Width()) * bitmap->Height() * bitmap->BytesPerPixel());
    TFGEBitmapDataAccess access(bitmap, 0);
    for (int32_t y = 0; y < bitmap->Height(); ++y)
        access.ReadRow(0, y, bitmap->Width(), all.data() + size_t(y) * bitmap->Width() * bitmap->BytesPerPixel());
    return all;
}

// A bad layer count or rows that end early refuse the whole file. A block that is unknown, has the
// wrong size or points at something absent is passed over, and the rest still loads.
TEST(CVDDamagedFilesTest, DamagedBlocksAreSkippedOrFailTheLoad)
{
    // Numbers are picked to hit one check at a time. Background pixels with code 2 bring 48 bytes,
    // right for 4 x 3 pixels of four bytes, so just the code is wrong. Raw pixels chopped by five
    // leave 11 of 16 bytes: one row of 8 and 3 bytes of the next. A row of 2 four-byte pixels may
    // take 16 coded bytes, so 17 is one too many.
    const struct {
        const char* name;
        std::function<void(std::vector<TBlock>&)> damage;
        bool success;
        // Compared for equality and not as a mask, so an extra error bit fails the case too.
        uint8_t errors;
        int32_t layers;  // -1: not checked
    } cases[] = {
        {"intact", [](auto&) {}, true, 0, 2},
        {"1001 of the wrong size", [](auto& b) { b[0].Payload.U8(0); }, false, kReadBadSize | kReadStop, -1},
        {"1001 with more layers than the file holds", [](auto& b) { b[0].Payload = TFileBytes().I32(1 << 30).I32(0); },
         false, kReadBadSize | kReadStop, -1},
        {"1001 with a negative count", [](auto& b) { b[0].Payload = TFileBytes().I32(-1).I32(0); }, false,
         kReadBadSize | kReadStop, -1},
        {"unknown block between the others",
         [](auto& b) { b.insert(b.begin() + 3, TBlock{2000, TFileBytes().Fill(13, 0xEE)}); }, true, 0, 2},
        {"1003 with index 7", [](auto& b) { b[4].Payload = LayerHeader(1, 7, -1, "Ebene"); }, true,
         kReadMissing, 2},
        {"1003 of an unknown kind", [](auto& b) { b[4].Payload = LayerHeader(9, 1, -1, "Ebene"); }, true,
         kReadMissing, 1},
        {"1003 of the wrong size", [](auto& b) { b[4].Payload.U8(0); }, true, kReadBadSize | kReadMissing, 1},
        {"background pixels with code 2", [](auto& b) { b[6].Payload = RawPixels(0, 2, 48, 0x11); }, true,
         kReadMissing, 2},
        {"pixels of the wrong size", [](auto& b) { b[7].Payload = RawPixels(1, 2, 12, 0x22); }, true,
         kReadBadSize, 2},
        // Rows that do not arrive whole would leave a layer half-read.
        {"rows end five bytes early", [](auto& b) { b[7].Payload.Data.chop(5); }, false, kReadFailed, -1},
        {"rows end one byte early", [](auto& b) { b.back().Payload.Data.chop(1); }, false, kReadFailed, -1},
        {"background rows end early", [](auto& b) { b[6].Payload.Data.chop(12); }, false, kReadFailed, -1},
        {"coded row larger than twice the row",
         [](auto& b) { b[7].Payload = TFileBytes().I32(1).U8(2).U8(1).I32(16).U8(1).I32(17).Fill(17, 0); }, false,
         kReadFailed, -1},
        {"coded row running past its pixels",
         [](auto& b) {
             // The count byte of a run is 127 plus the number of pixels. 0x82 gives 3 pixels in a
             // row that is 2 wide, so the first row overflows; 0x81 in the second gives exactly 2.
             b[7].Payload = TFileBytes().I32(1).U8(2).U8(1).I32(16).U8(1).I32(5).U8(0x82).U8(1).U8(2).U8(3).U8(4)
                                .I32(5).U8(0x81).U8(1).U8(2).U8(3).U8(4);
         },
         false, kReadFailed, -1},
        {"guides: more than stored", [](auto& b) { b.push_back({1009, TFileBytes().U16(1000).U8(1).U8(0).I32(5)}); },
         true, kReadBadSize, 2},
        {"stored selections: more than stored",
         [](auto& b) { b.push_back({1011, TFileBytes().U16(60000).U16(0)}); }, true, kReadBadSize, 2},
        {"stored selection of 25,000 pixels",
         [](auto& b) {
             // The rectangle runs from 0, 0 to 25000, 1, one pixel wider than the 24,999 that the
             // geometry case below tests as well.
             b.push_back({1011, TFileBytes().U16(1).U16(0).U16(0).Wide("a", 256).I32(0).I32(0).I32(25000).I32(1)});
         },
         true, kReadBadSize, 2},
        {"text lines: more than stored",
         [](auto& b) {
             b.push_back({1003, LayerHeader(2, 1, -1, "T")});
             // The last number promises 300 lines and none follows. The text layer itself stays,
             // hence three layers.
             b.push_back({1005, TFileBytes().I32(1).I32(0).I32(0).I32(0).I32(0).Wide("F", 256).U16(9).U8(0).U8(1)
                                    .U8(0).U8(0).U8(0).U16(300)});
         },
         true, kReadBadSize, 3},
        {"event record larger than the block",
         [](auto& b) { b.push_back({1103, TFileBytes().U8(0).I32(1).U8(4).I32(1 << 30).Fill(10, 0)}); }, true,
         kReadBadSize, 2},
        {"mask for a missing stored selection", [](auto& b) { b.push_back({1012, RawPixels(0, 0, 4, 1)}); }, true,
         kReadMissing, 2},
        {"geometry for a group",
         [](auto& b) {
             // The group takes index 1 when its header is read, so the geometry that follows is
             // addressed to the group and not to the bitmap layer.
             b.push_back({1003, LayerHeader(3, 1, -1, "G")});
             b.push_back({1004, Geometry(1, 2, 2, 2)});
         },
         true, kReadMissing, 3},
        {"geometry wider than 24,999", [](auto& b) { b[5].Payload = Geometry(1, 25000, 2, 2); }, true,
         kReadBadSize, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no damage carries over to the next.
        std::vector<TBlock> blocks = BaseBlocks();
        c.damage(blocks);
        TLoadResult loaded = LoadBytes(Serialize(blocks));
        EXPECT_EQ(loaded.Success, c.success);
        EXPECT_EQ(loaded.Errors, c.errors);
        // A refused load must not hand out a half-built document.
        EXPECT_EQ(loaded.Document != nullptr, c.success);
        if (loaded.Document && c.layers >= 0) {
            EXPECT_EQ(GetLayerCount(loaded.Document->Context()), c.layers);
            // The background's pixels are read whatever else went wrong.
            if (std::string(c.name) != "background pixels with code 2")
                EXPECT_EQ(Pixels(GetLayer(loaded.Document->Context(), 0)), Bytes(36, 0x11));
        }
    }
}

TEST(CVDDamagedFilesTest, FileCutShortInsideABlockIsRefused)
{
    // The blocks of a file cut short, text layer after the pixels included:
    // wherever the cut falls inside a block, nothing opens.
    std::vector<TBlock> blocks = BaseBlocks();
    // The text layer takes index 1 once its header is read. The pixel block after it, also with
    // index 1, therefore fills the 2 x 2 text bitmap and not that of the bitmap layer.
    blocks.push_back({1003, LayerHeader(2, 1, -1, "T")});
    blocks.push_back({1005, TFileBytes().I32(1).I32(0).I32(0).I32(2).I32(2).Wide("F", 256).U16(9).U8(0).U8(1)
                                .U8(0).U8(0).U8(0).U16(1).Wide("x", 256)});
    blocks.push_back({1008, RawPixels(1, 2, 16, 0x33)});
    blocks[0].Payload = TFileBytes().I32(3).I32(1);
    const QByteArray whole = Serialize(blocks);
    ASSERT_TRUE(LoadBytes(whole).Success);
    // Blocks start after the 24-byte header, and each payload follows eight bytes of id and size.
    int64_t start = 24;
    std::vector<int64_t> cuts;
    for (const TBlock& b : blocks) {
        const int64_t payload = start + 8;
        const int64_t end = payload + b.Payload.Data.size();
        // One byte in, halfway, and one byte short. A 3-byte payload at 100 gives 101, 101 and
        // 102; the repeat does no harm. Cuts on a block boundary are left out, because they leave
        // a shorter list of whole blocks.
        for (int64_t cut : {payload + 1, (payload + end) / 2, end - 1})
            if (cut > payload && cut < end)
                cuts.push_back(cut);
        start = end;
    }
    // Keeps the loop below from passing without testing anything. Eleven blocks of at least three
    // bytes give 33 cuts.
    ASSERT_GT(cuts.size(), 10u);
    for (int64_t cut : cuts) {
        SCOPED_TRACE(cut);
        TLoadResult loaded = LoadBytes(whole.left(cut));
        EXPECT_FALSE(loaded.Success);
        // A non-empty error set is what makes the load entry name the file.
        EXPECT_NE(loaded.Errors, 0);
        EXPECT_EQ(loaded.Document, nullptr);
    }
}

// With two selections stored, 0 and 1 are taken as they are, while 7 lies past the end and gives
// 1, the last one.
TEST(CVDDamagedFilesTest, StoredActiveSelectionIndex)
{
    // 65,535 marks a document whose stored selections have no active one.
    for (auto [stored, active] : std::vector<std::pair<uint16_t, int32_t>>{{0, 0}, {1, 1}, {7, 1}, {0xFFFF, -1}}) {
        SCOPED_TRACE(stored);
        std::vector<TBlock> blocks = BaseBlocks();
        TFileBytes selections = TFileBytes().U16(2).U16(stored);
        for (const char* name : {"a", "b"})
            selections.U16(0).Wide(name, 256).I32(0).I32(0).I32(1).I32(1);
        blocks.push_back({1011, selections});
        TLoadResult loaded = LoadBytes(Serialize(blocks));
        ASSERT_TRUE(loaded.Success);
        ASSERT_EQ(loaded.Document->SelectionHolder()->Count(), 2);
        EXPECT_EQ(loaded.Document->SelectionHolder()->ActiveIndex(), active);
        // Each one read counts towards the next default name ("Auswahl 3").
        EXPECT_EQ(loaded.Document->SelectionHolder()->NameCounter(), 2);
    }
}

// The reader is chosen before the size is judged: a zero width is refused, yet the version 5
// reader is still reported. Versions 0 and 6 both count as newer. A bare 24-byte header is
// invalid, so the other rows append one zero byte.
TEST(CVDDamagedFilesTest, HeadersDecideTheReader)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool success;
        uint8_t kind;
    } cases[] = {
        {"24 bytes", TFileBytes().Header(5, 4, 3, 72).Data, false, kReaderInvalid},
        {"25 bytes, no blocks", TFileBytes().Header(5, 4, 3, 72).U8(0).Data, true, kReaderVersion5},
        {"wrong magic", TFileBytes().Header(5, 4, 3, 72).U8(0).Data.replace(0, 1, "X"), false, kReaderInvalid},
        {"version 3", TFileBytes().Header(3, 4, 3, 72).U8(0).Data, false, kReaderInvalid},
        {"version 6", TFileBytes().Header(6, 4, 3, 72).U8(0).Data, false, kReaderNewerVersion},
        {"version 0", TFileBytes().Header(0, 4, 3, 72).U8(0).Data, false, kReaderNewerVersion},
        {"zero width", TFileBytes().Header(5, 0, 3, 72).U8(0).Data, false, kReaderVersion5},
        {"25,000 high", TFileBytes().Header(5, 4, 25000, 72).U8(0).Data, false, kReaderVersion5},
        {"version 4", TFileBytes().Header(4, 3, 4, 72).U8(0).Data, true, kReaderLegacy},
        {"version 4 with the mark", TFileBytes().Header(4, 3, 4, 72, 2, 0x636F6D70).U8(0).Data, true,
         kReaderCompatibility},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoadResult loaded = LoadBytes(c.bytes);
        EXPECT_EQ(loaded.Success, c.success);
        EXPECT_EQ(loaded.Kind, c.kind);
        if (loaded.Document) {
            // Version 4 headers hold the height before the width, so the rows with 3, 4 must give
            // a document 4 wide and 3 high as well.
            EXPECT_EQ(loaded.Document->Document()->Width(), 4);
            EXPECT_EQ(loaded.Document->Document()->Height(), 3);
            EXPECT_EQ(GetLayerCount(loaded.Document->Context()), 0);
        }
    }
}

// A 1103 payload is a mode byte and a record count, then for each raw record a kind, a length and
// that many bytes. When the packed form cannot be unpacked, the load still succeeds with an empty
// list and a size error.
TEST(CVDDamagedFilesTest, EventListsAreKeptOrClearedWhole)
{
    std::vector<TBlock> blocks = BaseBlocks();
    // Raw records, a zero count in mode 2, and a damaged zlib stream.
    blocks.push_back({1103, TFileBytes().U8(0).I32(2).U8(5).I32(2).U8('h').U8('i').U8(6).I32(0)});
    TLoadResult loaded = LoadBytes(Serialize(blocks));
    ASSERT_TRUE(loaded.Success);
    // The second record has length 0 and must come back empty, not be dropped.
    EXPECT_EQ(loaded.Document->EventHolder()->CopyRecords(),
              (std::vector<TCVEventRecord>{{5, QByteArray("hi")}, {6, QByteArray()}}));

    blocks.back() = {1103, TFileBytes().U8(2).I32(0)};
    loaded = LoadBytes(Serialize(blocks));
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Document->EventHolder()->Count(), 0);

    // 0x78 0x01 is a valid zlib header, so the damage is met in the stream behind it.
    blocks.back() = {1103, TFileBytes().U8(2).I32(3).U8(0x78).U8(0x01).Fill(20, 0xAB)};
    loaded = LoadBytes(Serialize(blocks));
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Errors, kReadBadSize);
    EXPECT_EQ(loaded.Document->EventHolder()->Count(), 0);
}

// Peak resident memory of the process so far, in bytes.
int64_t PeakMemory()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes. It is a high-water mark that does not fall, so
    // the difference of two readings shows growth beyond the earlier peak, not the memory used in
    // between.
    return int64_t(usage.ru_maxrss) * 1024;
}

// One layer of 24,999 x 24,999 x 4 = 2,499,800,004 bytes exceeds the 1 GiB reported as free. Two
// of 12,000 x 12,000 x 4 = 576,000,000 bytes fit one by one but not together, so the check has to
// add up the layers.
TEST(CVDDamagedFilesTest, LayersAreCheckedAgainstMemoryBeforeTheyAreSized)
{
    const auto savedMemory = AvailableMemoryHook;
    const auto savedMessage = ShowErrorMessageHook;
    AvailableMemoryHook = [] { return int64_t(1) << 30; };
    QStringList messages;
    ShowErrorMessageHook = [&](const QString& text) { messages << text; };
    const int32_t huge = 24999;
    // Coded BGRA rows of one colour: 195 full runs and one of 39 pixels.
    TFileBytes row;
    for (int i = 0; i < 195; ++i)
        row.U8(255).U8(1).U8(2).U8(3).U8(4);
    // 195 x 128 + 39 = 24,999 pixels, packed into 196 x 5 = 980 bytes.
    row.U8(127 + 39).U8(1).U8(2).U8(3).U8(4);
    const auto hugePixels = [&](int32_t index) {
        // The byte count exceeds the range of int32_t, so it is multiplied as uint32_t and its
        // bits are stored unchanged. Just 64 of the 24,999 rows follow, which keeps the file
        // small.
        TFileBytes block = TFileBytes().I32(index).U8(2).U8(1).I32(int32_t(uint32_t(huge) * huge * 4)).U8(1);
        for (int y = 0; y < 64; ++y)
            block.I32(int32_t(row.Data.size())).Raw(row.Data);
        return block;
    };
    // The caller passes in the header, so the same blocks serve version 5 and the compatibility
    // form.
    const auto version5 = [&](TFileBytes file, const std::vector<std::pair<int32_t, int32_t>>& layers) {
        file.Block(1001, TFileBytes().I32(int32_t(layers.size()) + 1).I32(1));
        file.Block(1003, LayerHeader(0, 0, -1, "Hintergrund"));
        file.Block(1004, Geometry(0, 100, 100, 1));
        for (size_t i = 0; i < layers.size(); ++i) {
            file.Block(1003, LayerHeader(1, int32_t(i) + 1, -1, "Ebene"));
            file.Block(1004, Geometry(int32_t(i) + 1, layers[i].first, layers[i].second, 2));
        }
        // Layers of other sizes get no pixel block; for the two of 12,000 the geometry alone has
        // to cause the refusal.
        for (size_t i = 0; i < layers.size(); ++i)
            if (layers[i].first == huge)
                file.Block(1008, hugePixels(int32_t(i) + 1));
        return file.Data;
    };
    // In version 4 each layer record is followed by its own pixel block, which starts with the
    // bounds. The first layer's bounds are all zero, so it has no rows.
    TFileBytes legacy;
    legacy.Header(4, 100, 100, 72, 0, 0);
    legacy.Block(0, TFileBytes().I32(2).I32(1).U8(2).U8(1).U8(2).U8(3));
    legacy.Block(2, LegacyLayerBytes(0, "Grund"));
    legacy.Block(4, TFileBytes().I32(0).I32(0).I32(0).I32(0));
    legacy.Block(2, LegacyLayerBytes(0, "Ebene"));
    TFileBytes legacyRows = TFileBytes().I32(0).I32(0).I32(huge).I32(huge);
    for (int y = 0; y < 64; ++y)
        legacyRows.I32(5).U8(0x83).U8(0x10).U8(0x83).U8(0x20).U8(0);
    legacy.Block(4, legacyRows);

    const struct {
        const char* name;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"version 5, one huge layer", version5(TFileBytes().Header(5, 100, 100, 72), {{huge, huge}}), true},
        {"version 5, two layers that fit only alone",
         version5(TFileBytes().Header(5, 100, 100, 72), {{12000, 12000}, {12000, 12000}}), true},
        {"version 5, layers that fit", version5(TFileBytes().Header(5, 100, 100, 72), {{300, 200}, {200, 300}}),
         false},
        {"compatibility, one huge layer",
         version5(TFileBytes().Header(4, 100, 100, 72, 2, 0x636F6D70), {{huge, huge}}), true},
        {"version 4, one huge layer", legacy.Data, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const int64_t peak = PeakMemory();
        TLoadResult loaded = LoadBytes(c.bytes);
        // 256 MiB is well below what one of the refused layers would fill, so filling it before
        // the check would show here.
        EXPECT_LT(PeakMemory() - peak, int64_t(256) << 20);
        if (c.refused) {
            EXPECT_FALSE(loaded.Success);
            EXPECT_EQ(loaded.Document, nullptr);
            // The memory message and nothing more: the error set stays empty.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("Arbeitsspeicher"))) << messages[0].toStdString();
            EXPECT_EQ(loaded.Errors, 0);
        } else {
            ASSERT_TRUE(loaded.Success);
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(GetLayerCount(loaded.Document->Context()), 3);
        }
    }
    // Put back before the test ends, because the message hook refers to the local list.
    AvailableMemoryHook = savedMemory;
    ShowErrorMessageHook = savedMessage;
}

}  // namespace
