/*
 * Checks the CVD writers and the loader against each other and, where the layout matters, against
 * bytes put together by hand. Documents are built in memory, written through SaveToBytes, read
 * back with LoadBytes and compared by pixels, settings and records; TRichDocument supplies the
 * layered document for this. The last tests save to real files in temporary directories, partly
 * through SaveNativeDocument, which gets its file name, its answers and its message output from
 * global hooks that a test sets first and clears at the end. The tile worker count and the
 * installed fonts are shared state too and are restored after use.
 */
#include "CVDTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileWorkers.h"
#include "files/CVDCodec.h"
#include "foundation/AppEnvironment.h"
#include "history/EventBrushDataExEvent.h"
#include "history/EventMouseEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "operations/PaintFormHelper.h"
#include "support/TileCounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a bitmap row by row into one buffer without gaps, the form in which the tests compare
// pixels. A bitmap without width or height gives an empty vector before an access is opened.
Bytes ReadAll(TFGEBitmap* bitmap)
{
    Bytes all(size_t(bitmap->Width()) * bitmap->Height() * bitmap->BytesPerPixel());
    if (all.empty())
        return all;
    TFGEBitmapDataAccess access(bitmap, 0);
    const size_t row = size_t(bitmap->Width()) * bitmap->BytesPerPixel();
    for (int32_t y = 0; y < bitmap->Height(); ++y)
        access.ReadRow(0, y, bitmap->Width(), all.data() + row * y);
    return all;
}

// A pattern with runs and noise, different per seed.
void Paint(TFGEBitmap* bitmap, uint32_t seed)
{
    const size_t bpp = bitmap->BytesPerPixel();
    Bytes row(size_t(bitmap->Width()) * bpp);
    TFGEBitmapDataAccess access(bitmap, 0);
    for (int32_t y = 0; y < bitmap->Height(); ++y) {
        // Every third pixel has seed + y in all its bytes; the bytes between depend on their
        // position, the row and the seed. With seed 1, row 0 and four bytes a pixel, pixel 0 is 1,
        // 1, 1, 1 and pixel 1 starts with 4 x 37 + 5 = 153. A row, channel or bitmap that ends up
        // in the wrong place therefore shows.
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = (i / bpp) % 3 == 0 ? uint8_t(seed + y) : uint8_t((i * 37 + y * 11 + seed * 5) & 0xFF);
        access.WriteRow(0, y, bitmap->Width(), row.data());
    }
}

TCVLayer* Layer(TCVDDocumentAccess& doc, int32_t index) { return GetLayer(doc.Context(), index); }

// Replaces the list of installed fonts with one made-up name, so that loading a text layer does
// not depend on the machine. The loader replaces a font that is not in the list and raises a flag,
// which would upset the round trip. TearDown restores the list even when a test stops at a failed
// assertion.
class CVDFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedFonts = AppEnvironment.InstalledFonts;
        AppEnvironment.InstalledFonts = {QStringLiteral("Testfont")};
    }
    void TearDown() override { AppEnvironment.InstalledFonts = FSavedFonts; }

private:
    QStringList FSavedFonts;
};

// --- writing --------------------------------------------------------------------

TEST_F(CVDFilesTest, OneBackgroundDocumentIsWrittenByteForByte)
{
    TCVDDocument doc(2, 1, 72);
    ASSERT_TRUE(AddBackgroundLayer(doc.Context(), QStringLiteral("Hintergrund"), 0x102030));
    doc.SetPaperColor({1, 2, 3});
    TCVDv5FileWriter writer(QString(), &doc);
    const QByteArray file = SaveToBytes(writer);

    // Put together field by field, so a change in the order or width of a field fails here.
    // Colours go out in reverse: 0x102030 becomes 0x30, 0x20, 0x10, and the paper colour 1, 2, 3
    // becomes 3, 2, 1.
    TFileBytes expected;
    expected.Header(5, 2, 1, 72);
    expected.Block(1102, TFileBytes().Raw("Corvenna Studio 2.0"));
    TFileBytes preview;
    // The 2 x 1 document is enlarged to 128 x 64, which keeps its shape, and stored uncoded with
    // three bytes a pixel, 24,576 in all.
    preview.U8(0).U8(1).U16(128).U16(64);
    for (int i = 0; i < 128 * 64; ++i)
        preview.U8(0x30).U8(0x20).U8(0x10);
    expected.Block(1000, preview);
    expected.Block(1001, TFileBytes().I32(1).I32(0));
    expected.Block(1002, TFileBytes().U8(3).U8(2).U8(1));
    expected.Block(1003, TFileBytes().U8(0).I32(0).I32(-1).Wide("Hintergrund", 256).I32(1 | 14).U8(255).U8(0));
    expected.Block(1004, TFileBytes().I32(0).I32(0).I32(0).I32(2).I32(1).U8(1).U8(0));
    // Index -2 stands for the composite in place of a layer. Its size is written here, its pixels
    // at the very end in 1101.
    expected.Block(1100, TFileBytes().I32(-2).I32(2).I32(1).I32(72).U8(1));
    // Two equal pixels make one run: the count byte 0x81 is 127 + 2, and the pixel follows once.
    // That is four coded bytes, the number written in front.
    const TFileBytes row = TFileBytes().I32(4).U8(0x81).U8(0x30).U8(0x20).U8(0x10);
    // 6 is the size of the decoded pixels, 2 x 1 x 3, not of the coded row.
    expected.Block(1008, TFileBytes().I32(0).U8(1).U8(1).I32(6).U8(1).Raw(row.Data));
    expected.Block(1101, TFileBytes().I32(-2).U8(1).U8(1).I32(6).U8(1).Raw(row.Data));
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(file.toHex(), expected.Data.toHex());
}

// The ids of the blocks of a file, in order.
std::vector<uint32_t> BlockIds(const QByteArray& file)
{
    std::vector<uint32_t> ids;
    TCVDBytes bytes(file);
    bytes.Seek(24);
    // Id and size take eight bytes, so a shorter rest ends the walk.
    while (bytes.Left() >= 8) {
        ids.push_back(bytes.U32());
        // The inner call reads the size and moves past it; the outer one then skips the payload.
        bytes.Skip(bytes.U32());
    }
    return ids;
}

// Pixel blocks are read and coded a band of rows at a time on the tile
// workers: whatever the number of workers, every pixel block holds the rows
// coded one after another from the top, each after its coded size.
TEST_F(CVDFilesTest, PixelBlocksHoldEveryRowCodedInOrderAndReadBackWhateverTheWorkers)
{
    TCVDDocument doc(150, 333, 72);
    TCVDocumentContext* c = doc.Context();
    ASSERT_TRUE(AddBackgroundLayer(c, QStringLiteral("Hintergrund"), 0x405060));
    Paint(Layer(doc, 0)->Bitmap(), 1);
    AddBitmapLayer(c, QStringLiteral("Farbe"), 150, 333, pfRGBA, 0, -1, 255, 0, bmBlend, false);
    TCVLayer* colour = GetActiveLayer(c);
    Paint(colour->Bitmap(), 2);
    colour->AllocateImpasto();
    Paint(colour->ReliefBitmap(), 3);
    // In the order the blocks are expected in the file. The bitmaps were painted with different
    // seeds, so a block written from the wrong one does not match.
    const std::vector<TFGEBitmap*> expectedMaps = {Layer(doc, 0)->Bitmap(), colour->Bitmap(),
                                                   colour->ReliefBitmap()};
    // The relief belongs to layer 1, so its block follows the colours under the same index.
    const std::vector<int32_t> layerIndex = {0, 1, 1};

    const int32_t savedWorkers = TileWorkerCount();
    std::vector<QByteArray> files;
    for (const int32_t workers : {1, 2, 5}) {
        SetTileWorkerCount(workers);
        TCVDv5FileWriter writer(QString(), &doc);
        files.push_back(SaveToBytes(writer));
    }
    SetTileWorkerCount(savedWorkers);
    // The file from one worker is the reference. Once the other two equal it, the checks below
    // need to look at that one alone.
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);

    // The layer pixel blocks in order, each rebuilt row by row.
    TCVDBytes bytes(files[0]);
    bytes.Seek(24);
    size_t map = 0;
    while (bytes.Left() >= 8) {
        const uint32_t id = bytes.U32();
        const uint32_t size = bytes.U32();
        // Copied at the current position, before the skip moves past the payload.
        const QByteArray payload = files[0].mid(qsizetype(bytes.Position()), qsizetype(size));
        bytes.Skip(size);
        // This also passes over the composite's pixels, which have the same layout but sit in
        // 1101.
        if (id != 1008)
            continue;
        // Stops the test before an extra pixel block could index past the two lists.
        ASSERT_LT(map, expectedMaps.size());
        TFGEBitmap* bitmap = expectedMaps[map];
        const int32_t index = layerIndex[map++];
        SCOPED_TRACE(map);
        const Bytes pixels = ReadAll(bitmap);
        const size_t rowBytes = size_t(bitmap->Width()) * bitmap->BytesPerPixel();
        TCVDRLEDecoder codec(CodecBitsForFormat(bitmap->Format()));
        TFileBytes expected;
        expected.I32(index).U8(FormatToPixelCode(bitmap->Format())).U8(1).I32(int32_t(pixels.size())).U8(1);
        // A coded row may take up to twice its plain size, the limit the loader applies as well.
        std::vector<uint8_t> coded(rowBytes * 2);
        for (int32_t y = 0; y < bitmap->Height(); ++y) {
            int64_t codedSize = 0;
            codec.EncodeRow(pixels.data() + rowBytes * size_t(y), coded.data(), codedSize, bitmap->Width());
            expected.I32(int32_t(codedSize))
                .Raw(QByteArray(reinterpret_cast<const char*>(coded.data()), qsizetype(codedSize)));
        }
        EXPECT_EQ(payload.size(), expected.Data.size());
        EXPECT_TRUE(payload == expected.Data);
    }
    // Catches a bitmap for which no block was written.
    EXPECT_EQ(map, expectedMaps.size());

    // Read back a band at a time on the workers: the same pixels; cut inside
    // the coloured layer's rows, nothing opens.
    for (const int32_t workers : {1, 5}) {
        SCOPED_TRACE(workers);
        SetTileWorkerCount(workers);
        TLoadResult loaded = LoadBytes(files[0]);
        ASSERT_TRUE(loaded.Success);
        EXPECT_EQ(ReadAll(Layer(*loaded.Document, 0)->Bitmap()), ReadAll(expectedMaps[0]));
        EXPECT_EQ(ReadAll(Layer(*loaded.Document, 1)->Bitmap()), ReadAll(expectedMaps[1]));
        EXPECT_EQ(ReadAll(Layer(*loaded.Document, 1)->ReliefBitmap()), ReadAll(expectedMaps[2]));
        EXPECT_FALSE(LoadBytes(files[0].left(files[0].size() * 2 / 3)).Success);
    }
    SetTileWorkerCount(savedWorkers);
}

// Both forms share the first six blocks and the layer pixels in 1008. The compatibility form has
// 0, 2 and 11 where version 5 has 1100, and ends with 4 where version 5 ends with 1101.
TEST_F(CVDFilesTest, CompatibilityFormHasTheOlderBlocksInPlaceOfTheComposite)
{
    TCVDDocument doc(2, 1, 96);
    ASSERT_TRUE(AddBackgroundLayer(doc.Context(), QStringLiteral("Hintergrund"), 0x102030));
    TCVDv5FileWriter v5(QString(), &doc);
    EXPECT_EQ(BlockIds(SaveToBytes(v5)), (std::vector<uint32_t>{1102, 1000, 1001, 1002, 1003, 1004, 1100, 1008, 1101}));

    TCVDv4CompatibilityWriter compat(QString(), &doc);
    const QByteArray file = SaveToBytes(compat);
    EXPECT_EQ(BlockIds(file), (std::vector<uint32_t>{1102, 1000, 1001, 1002, 1003, 1004, 0, 2, 11, 1008, 4}));
    EXPECT_EQ(compat.Options(), kWriteCoded | kWritePreview);
    // Version 4 headers hold the height first, so the 2 x 1 document is written as 1, 2.
    EXPECT_EQ(file.left(24).toHex(), TFileBytes().Header(4, 1, 2, 96, 2, 0x636F6D70).Data.toHex());
    // Block 4: the flattened image as four planes, the last all 255.
    const QByteArray tail = file.right(8 + 16 + 4 + 8);
    // These 36 bytes are 8 of id and size, 16 of bounds, 4 of row size and 8 of coded row. The
    // bounds 0, 0, 1, 2 put the height before the width too. Each plane is one run of two pixels:
    // 0x81, then the value.
    EXPECT_EQ(tail.toHex(), TFileBytes()
                                .I32(4)
                                .I32(16 + 4 + 8)
                                .I32(0)
                                .I32(0)
                                .I32(1)
                                .I32(2)
                                .I32(8)
                                .U8(0x81)
                                .U8(0x30)
                                .U8(0x81)
                                .U8(0x20)
                                .U8(0x81)
                                .U8(0x10)
                                .U8(0x81)
                                .U8(0xFF)
                                .Data.toHex());
    TLoadResult loaded = LoadBytes(file);
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Kind, kReaderCompatibility);
    EXPECT_EQ(loaded.Errors, 0);
    // The size comes back the right way round although the header holds it swapped.
    EXPECT_EQ(loaded.Document->Document()->Width(), 2);
    EXPECT_EQ(loaded.Document->Document()->Height(), 1);
    EXPECT_EQ(ReadAll(Layer(*loaded.Document, 0)->Bitmap()), (Bytes{0x30, 0x20, 0x10, 0x30, 0x20, 0x10}));
}

// --- round trip -----------------------------------------------------------------

struct TRichDocument {
    // The layers end up at fixed indexes on which the tests rely: 0 Background, 1 Colour, 2
    // Hidden, 3 Text, 4 Group, 5 Overlay. The pointers below refer to layers of this document and
    // are of no use after it is gone.
    TCVDDocument Doc{40, 30, 150};
    TCVLayer* Background = nullptr;
    TCVLayer* Colour = nullptr;
    TCVLayer* Hidden = nullptr;
    TCVTextLayer* Text = nullptr;
    TCVGroupLayer* Group = nullptr;
    TCVLayer* Overlay = nullptr;

    // Each Add call makes the new layer the active one, which is how its pointer is fetched.
    // GetActiveLayer therefore has to come right after the call, before another layer is added or
    // made active.
    TRichDocument()
    {
        TCVDocumentContext* c = Doc.Context();
        Doc.SetPaperColor({10, 20, 30});
        AddBackgroundLayer(c, QStringLiteral("Hintergrund"), 0xAABBCC);
        Background = GetLayer(c, 0);
        Paint(Background->Bitmap(), 1);

        AddBitmapLayer(c, QStringLiteral("Farbe"), 20, 10, pfRGBA, 0, -1, 128, 0, bmScreen, false);
        Colour = GetActiveLayer(c);
        // Spans 20 x 10, the size of the bitmap. The locations of Hidden and Text match their
        // bitmaps in the same way.
        Colour->SetLocation({5.0f, 7.0f, 25.0f, 17.0f});
        Colour->SetLocks(kLayerLockPosition | kLayerLockTransparency);
        // Fills all four bytes, giving 0x03020101, so a label stored in fewer bytes would not
        // match.
        Colour->SetColorLabel(1 | (1u << 8) | (2u << 16) | (3u << 24));
        Paint(Colour->Bitmap(), 2);
        Colour->AllocateImpasto();
        Paint(Colour->ReliefBitmap(), 3);

        AddBitmapLayer(c, QStringLiteral("Kind 1"), 3, 2, pfGray, 0, -1, 255, 0, bmMultiply, false);
        Hidden = GetActiveLayer(c);
        Paint(Hidden->Bitmap(), 4);
        // From -3 to 0 the layer lies wholly to the left of the document, so the sign has to
        // survive the file.
        Hidden->SetLocation({-3.0f, 4.0f, 0.0f, 6.0f});

        AddTextLayer(c, QStringLiteral("Text"), -1, 200, 0, bmDifference, false);
        Text = static_cast<TCVTextLayer*>(GetActiveLayer(c));
        Text->SetFontName(QStringLiteral("Testfont"));
        Text->SetFontSize(24);
        Text->SetFontStyle(3);
        Text->SetAntiAliased(0);
        Text->SetTextColor({7, 8, 9});
        Text->SetLines({QStringLiteral("Hallo"), QString(), QStringLiteral("Welt \u00e4\u00df")});
        Text->Bitmap()->SetSize(6, 4, pfRGBA);
        Paint(Text->Bitmap(), 5);
        Text->SetLocation({11.0f, 12.0f, 17.0f, 16.0f});

        AddGroupLayer(c, QStringLiteral("Gruppe"), -1, 0, false);
        Group = static_cast<TCVGroupLayer*>(GetActiveLayer(c));
        // Added against the index order, text at 3 before Hidden at 2. The round trip has to keep
        // the order of the children, not sort them.
        Group->AddLayer(Text);
        Group->AddLayer(Hidden);
        Group->SetExpanded(false);
        Hidden->SetVisible(false);

        AddBitmapLayer(c, QStringLiteral("Oben"), 2, 2, pfRGBA, 0xFF112233, -1, 255, 0, bmOverlay, false);
        Overlay = GetActiveLayer(c);
        // Chooses a layer in the middle, because the one added last would otherwise be active and
        // a lost index could go unnoticed.
        SetActiveLayerIndex(c, 2);

        Doc.AddGuide(10, kGuideVertical);
        Doc.AddGuide(20, kGuideHorizontal);
        Doc.SetGuidesVisible(false);

        TCVSelectionHolder* holder = Doc.SelectionHolder();
        holder->AddEmpty(QStringLiteral("Auswahl 1"), {1, 2, 6, 5});
        Paint(holder->GetItem(0)->Mask.get(), 6);
        // Lies to the left of the document: a stored rectangle may have negative coordinates and
        // still has a mask of its own.
        holder->AddEmpty(QStringLiteral("Auswahl 2"), {-4, 0, 0, 3});
        Paint(holder->GetItem(1)->Mask.get(), 7);
        holder->SetActiveIndex(0);

        // The value 0x1FF is 511 and does not fit in one byte, so a field written too narrow shows
        // up.
        TCVPrintSettings* print = Doc.PrintSettings();
        *print = {1, 5, 6, 80, uint16_t(0x1FF), 40, 50, 60};

        // Real events, and a record of a kind no class has, kept as it is.
        TCVEventHolder* events = Doc.EventHolder();
        // The order of the records matters: the round trip looks for the brush at position 1 and
        // expects four in all.
        TCVMouseEvent mouse;
        mouse.Capture(4, 12, -7, 0.5f, 2, 5, 0);
        events->AddRecord(mouse.MakeRecord());
        TCVBrushDataExEvent brush;
        brush.Brush.Size = 321;
        brush.Foreground = {1, 2, 3};
        events->AddRecord(brush.MakeRecord());
        TCVPresetInfoEvent preset;
        preset.SetPresetName(1, QStringLiteral("Leinwand"));
        events->AddRecord(preset.MakeRecord());
        events->AddRecord({200, QByteArray(3000, 'x')});

        TFGEImpasto* impasto = Doc.Impasto();
        impasto->SetLight(0, 0.25f);
        impasto->SetLight(1, -0.75f);
        impasto->SetCoefficient(3, 2.5f);
        // 0.3 and 0.7 have no exact binary form. The test compares for equality, so the file has
        // to keep the float values without rounding.
        impasto->SetCoefficient(1, 0.3f);
        impasto->SetCoefficient(2, 0.7f);
        impasto->Enabled = false;
    }
};

// Compares layer a of the source document with its counterpart b from the loaded one. Blend modes
// are left to the caller, because not every mode has a code in the file. The null check leaves
// this helper only, so the calling test goes on with the next layer.
void ExpectSameLayer(TCVLayer* a, TCVLayer* b)
{
    SCOPED_TRACE(a->Name().toStdString());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Kind(), b->Kind());
    EXPECT_EQ(a->Name(), b->Name());
    EXPECT_EQ(a->Visible(), b->Visible());
    EXPECT_EQ(a->ColorLabel(), b->ColorLabel());
    // The two parents belong to different documents, so their indexes are compared and not their
    // pointers; -1 stands for no group.
    EXPECT_EQ(a->ParentGroup() ? a->ParentGroup()->GetIndex() : -1,
              b->ParentGroup() ? b->ParentGroup()->GetIndex() : -1);
    // For a group the comparison ends here, before the locks, the location and the bitmap.
    if (a->Kind() == kLayerKindGroup) {
        EXPECT_EQ(static_cast<TCVGroupLayer*>(a)->Expanded(), static_cast<TCVGroupLayer*>(b)->Expanded());
        return;
    }
    EXPECT_EQ(a->Locks(), b->Locks());
    EXPECT_EQ(a->Bitmap()->MasterAlpha(), b->Bitmap()->MasterAlpha());
    EXPECT_EQ(a->Location().Left, b->Location().Left);
    EXPECT_EQ(a->Location().Top, b->Location().Top);
    EXPECT_EQ(a->Location().Right, b->Location().Right);
    EXPECT_EQ(a->Location().Bottom, b->Location().Bottom);
    EXPECT_EQ(a->Bitmap()->Format(), b->Bitmap()->Format());
    EXPECT_EQ(ReadAll(a->Bitmap()), ReadAll(b->Bitmap()));
    EXPECT_EQ(a->HasImpasto(), b->HasImpasto());
    if (a->HasImpasto())
        EXPECT_EQ(ReadAll(a->ReliefBitmap()), ReadAll(b->ReliefBitmap()));
}

// Runs the same checks on both forms, since the compatibility file has to carry everything the
// version 5 file does. Its older blocks must not bring in errors or flags.
TEST_F(CVDFilesTest, LayeredDocumentComesBackAsItWasWritten)
{
    for (const bool compatibility : {false, true}) {
        SCOPED_TRACE(compatibility ? "compatibility form" : "version 5");
        // Each round gets a document of its own, so nothing done while writing one form can reach
        // the other.
        TRichDocument rich;
        std::unique_ptr<TCVDv5FileWriter> writer =
            compatibility ? std::make_unique<TCVDv4CompatibilityWriter>(QString(), &rich.Doc)
                          : std::make_unique<TCVDv5FileWriter>(QString(), &rich.Doc);
        const QByteArray file = SaveToBytes(*writer);
        ASSERT_FALSE(file.isEmpty());
        TLoadResult loaded = LoadBytes(file);
        ASSERT_TRUE(loaded.Success);
        EXPECT_EQ(loaded.Errors, 0);
        EXPECT_EQ(loaded.Flags, 0);
        TCVDDocument& back = *loaded.Document;

        EXPECT_EQ(back.Document()->Width(), 40);
        EXPECT_EQ(back.Document()->Height(), 30);
        EXPECT_EQ(back.Document()->Resolution(), 150);
        EXPECT_EQ(back.PaperColor(), (TCVPaperColor{10, 20, 30}));
        // Asserted before the loop, which uses one index for both documents.
        ASSERT_EQ(GetLayerCount(back.Context()), GetLayerCount(rich.Doc.Context()));
        for (int32_t i = 0; i < GetLayerCount(back.Context()); ++i)
            ExpectSameLayer(Layer(rich.Doc, i), Layer(back, i));
        EXPECT_EQ(GetActiveLayerIndex(back.Context()), 2);
        // Blend modes: version 5 knows screen, multiply and difference;
        // overlay has no code and comes back as normal.
        EXPECT_EQ(Layer(back, 1)->Bitmap()->BlendMode(), bmScreen);
        EXPECT_EQ(Layer(back, 2)->Bitmap()->BlendMode(), bmMultiply);
        EXPECT_EQ(Layer(back, 3)->Bitmap()->BlendMode(), bmDifference);
        EXPECT_EQ(Layer(back, 5)->Bitmap()->BlendMode(), bmBlend);

        auto* group = dynamic_cast<TCVGroupLayer*>(Layer(back, 4));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->ChildCount(), 2);
        // The text layer comes first although its index is the higher one, as it was added to the
        // group.
        EXPECT_EQ(group->Children()[0], Layer(back, 3));
        EXPECT_EQ(group->Children()[1], Layer(back, 2));

        auto* text = dynamic_cast<TCVTextLayer*>(Layer(back, 3));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->FontName(), QStringLiteral("Testfont"));
        EXPECT_EQ(text->FontSize(), 24);
        EXPECT_EQ(text->FontStyle(), 3);
        EXPECT_EQ(text->AntiAliased(), 0);
        EXPECT_EQ(text->TextColor(), (TCVTextColor{7, 8, 9}));
        EXPECT_EQ(text->Lines(), rich.Text->Lines());
        EXPECT_FALSE(text->WarningMark());

        EXPECT_EQ(back.Guides(), (std::vector<TCVDGuide>{{kGuideVertical, 10}, {kGuideHorizontal, 20}}));
        EXPECT_FALSE(back.AreGuidesVisible());

        TCVSelectionHolder* holder = back.SelectionHolder();
        ASSERT_EQ(holder->Count(), 2);
        EXPECT_EQ(holder->ActiveIndex(), 0);
        for (int32_t i = 0; i < 2; ++i) {
            const TCVSelectionHolderItem* a = rich.Doc.SelectionHolder()->GetItem(i);
            const TCVSelectionHolderItem* b = holder->GetItem(i);
            EXPECT_EQ(a->Name, b->Name);
            EXPECT_EQ(a->Rect, b->Rect);
            EXPECT_EQ(ReadAll(a->Mask.get()), ReadAll(b->Mask.get()));
            // Ids are not compared with those of the source; it is enough that loading has set
            // one.
            EXPECT_GE(b->Id, 0);
        }

        EXPECT_EQ(*back.PrintSettings(), *rich.Doc.PrintSettings());
        ASSERT_EQ(back.EventHolder()->Count(), 4);
        EXPECT_EQ(back.EventHolder()->CopyRecords(), rich.Doc.EventHolder()->CopyRecords());
        TCVBrushDataExEvent brushBack;
        const TCVEventRecordView brushRecord = back.EventHolder()->GetRecord(1);
        ASSERT_EQ(brushRecord.Kind, ekBrushDataEx);
        // Equal bytes were checked above. Reading the record through its class shows that it can
        // still be used as an event.
        brushBack.ReadData(reinterpret_cast<const uint8_t*>(brushRecord.Data.constData()), brushRecord.Size());
        EXPECT_EQ(brushBack.Brush.Size, 321);
        // The colour was set as 1, 2, 3, and red is the last of the three.
        EXPECT_EQ(brushBack.Foreground.Red, 3);

        const TFGEImpasto* impasto = back.Impasto();
        EXPECT_EQ(impasto->GetLight(0), 0.25f);
        EXPECT_EQ(impasto->GetLight(1), -0.75f);
        EXPECT_EQ(impasto->GetCoefficient(3), 2.5f);
        EXPECT_EQ(impasto->GetCoefficient(1), 0.3f);
        EXPECT_EQ(impasto->GetCoefficient(2), 0.7f);
        EXPECT_FALSE(impasto->Enabled);
        // The document is left inside the view's update bracket.
        EXPECT_EQ(back.Context()->UpdateCount(), 1);

        // What was read writes the same bytes each time (the first file
        // differs only by the overlay layer, which comes back as normal).
        TCVDv5FileWriter second(QString(), &back);
        // From here on the writer is the version 5 one in both rounds, so a document read from the
        // compatibility form is saved in the current form too.
        const QByteArray secondFile = SaveToBytes(second);
        TLoadResult third = LoadBytes(secondFile);
        ASSERT_TRUE(third.Success);
        TCVDv5FileWriter thirdWriter(QString(), third.Document.get());
        EXPECT_EQ(SaveToBytes(thirdWriter), secondFile);
    }
}

// The two text layers name the same font in different case. Both lose it on loading, but the list
// of missing fonts names it once, in the spelling of the first layer.
TEST_F(CVDFilesTest, MissingFontIsReplacedAndListedOnce)
{
    TRichDocument rich;
    AddTextLayer(rich.Doc.Context(), QStringLiteral("Zweiter"), -1, 255, 0, bmBlend, false);
    static_cast<TCVTextLayer*>(GetActiveLayer(rich.Doc.Context()))->SetFontName(QStringLiteral("testFONT"));
    TCVDv5FileWriter writer(QString(), &rich.Doc);
    const QByteArray file = SaveToBytes(writer);
    // Changed after saving and before loading, so the file holds a font that is no longer there.
    // TearDown puts the real list back.
    AppEnvironment.InstalledFonts = {QStringLiteral("Other")};
    TLoadResult loaded = LoadBytes(file);
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Flags, kResultFontReplaced);
    EXPECT_EQ(loaded.MissingFonts, QStringLiteral("Testfont"));
    auto* text = static_cast<TCVTextLayer*>(Layer(*loaded.Document, 3));
    EXPECT_EQ(text->FontName(), QStringLiteral("Times New Roman"));
    EXPECT_TRUE(text->WarningMark());
}

// 300 characters go over the limit, while 255 sit exactly on it and must come back whole. This
// holds for layer names and for the lines of a text layer. The fields in the file are 256 wide.
TEST_F(CVDFilesTest, LongNamesAreCutTo255Characters)
{
    TCVDDocument doc(4, 4, 72);
    AddBackgroundLayer(doc.Context(), QString(300, QLatin1Char('n')), 0);
    AddTextLayer(doc.Context(), QString(255, QLatin1Char('m')), -1, 255, 0, bmBlend, false);
    auto* text = static_cast<TCVTextLayer*>(GetActiveLayer(doc.Context()));
    text->SetLines({QString(300, QLatin1Char('x')), QString(255, QLatin1Char('y'))});
    TCVDv5FileWriter writer(QString(), &doc);
    TLoadResult loaded = LoadBytes(SaveToBytes(writer));
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(Layer(*loaded.Document, 0)->Name(), QString(255, QLatin1Char('n')));
    EXPECT_EQ(Layer(*loaded.Document, 1)->Name(), QString(255, QLatin1Char('m')));
    EXPECT_EQ(static_cast<TCVTextLayer*>(Layer(*loaded.Document, 1))->Lines(),
              (QStringList{QString(255, QLatin1Char('x')), QString(255, QLatin1Char('y'))}));
}

// --- saving to disk -------------------------------------------------------------

// Areas of a layer that were never painted stay without memory when the file
// is read back: only the tiles that hold paint become resident, as they were
// before saving (a large document reopened would otherwise fill the swap file).
TEST_F(CVDFilesTest, ReadingKeepsEmptyAreasEmpty)
{
    TCVDDocument doc(1000, 700, 72);
    TCVDocumentContext* c = doc.Context();
    AddBackgroundLayer(c, QStringLiteral("Hintergrund"), 0xFFFFFF);
    AddBitmapLayer(c, QStringLiteral("Fleck"), 1000, 700, pfRGBA, 0, -1, 255, 0, bmBlend, false);
    TCVLayer* spot = GetActiveLayer(c);
    FillMapRect(spot->Bitmap(), 300, 200, 340, 230, 0xFF336699);  // two tiles
    // Allocated but never painted: after reading, the relief has to exist and still hold no tiles.
    spot->AllocateImpasto();
    ASSERT_EQ(TilesHoldingData(spot->Bitmap()->TileManager()), 2);

    TCVDv5FileWriter writer(QString(), &doc);
    TLoadResult loaded = LoadBytes(SaveToBytes(writer));
    ASSERT_TRUE(loaded.Success);
    TCVLayer* back = Layer(*loaded.Document, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ReadAll(back->Bitmap()), ReadAll(spot->Bitmap()));
    // Counted after ReadAll has gone over the bitmap, so empty tiles filled by mere reading would
    // show up as well.
    EXPECT_EQ(TilesHoldingData(back->Bitmap()->TileManager()), 2);
    ASSERT_NE(back->ReliefBitmap(), nullptr);
    EXPECT_EQ(ReadAll(back->ReliefBitmap()), ReadAll(spot->ReliefBitmap()));
    EXPECT_EQ(TilesHoldingData(back->ReliefBitmap()->TileManager()), 0);
}

// A writer without a document reports failure, leaves the old contents as they were and adds no
// other file to the directory. A good save to the same path then replaces the file, with the same
// bytes that writing to memory gives.
TEST_F(CVDFilesTest, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bild.cvd"));
    {
        // The inner scope closes the file, so its contents are on disk before the writer runs.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    TCVDv5FileWriter noDocument(path, nullptr);
    EXPECT_FALSE(noDocument.Execute());
    EXPECT_EQ(noDocument.Errors(), kWriteErrorFailed);
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old contents"));
    // The same object is opened again below, and QFile refuses to open a file that is already
    // open.
    check.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bild.cvd")});

    TCVDDocument doc(3, 2, 72);
    AddBackgroundLayer(doc.Context(), QString(), 0x123456);
    TCVDv5FileWriter writer(path, &doc);
    EXPECT_TRUE(writer.Execute());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    TCVDv5FileWriter inMemory(QString(), &doc);
    EXPECT_EQ(check.readAll(), SaveToBytes(inMemory));
}

TEST_F(CVDFilesTest, SaveEntryAsksForTheFormAndReportsFailures)
{
    QTemporaryDir dir;
    TCVDDocument doc(3, 2, 72);
    AddBackgroundLayer(doc.Context(), QString(), 0x123456);
    // The hook below holds a reference to this name, so assigning a new one redirects the next
    // save.
    QString fileName = dir.filePath(QStringLiteral("a.cvd"));
    int asked = 0;
    bool answer = false;
    std::vector<std::pair<int32_t, QString>> errors;
    CVDSaveHooks.CurrentFileName = [&] { return fileName; };
    CVDSaveHooks.AskCompatibility = [&] {
        ++asked;
        return answer;
    };
    CVDSaveHooks.ShowFileError = [&](int32_t code, const QString& name) { errors.emplace_back(code, name); };
    ActiveCVDDocumentHook = [&]() -> TCVDDocumentAccess* { return &doc; };
    // The version is the last of the first four bytes. -1 stands for a file that is missing or too
    // short.
    const auto version = [&] {
        QFile f(fileName);
        f.open(QIODevice::ReadOnly);
        const QByteArray head = f.read(4);
        return head.size() == 4 ? int(head.at(3)) : -1;
    };

    EXPECT_EQ(SaveNativeDocument(), 0);
    EXPECT_EQ(version(), 5);
    answer = true;
    EXPECT_EQ(SaveNativeDocument(), 0);
    EXPECT_EQ(version(), 4);
    // The question comes up once for each save; the first answer is not kept for the second.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(errors.empty());

    // The directory does not exist, so the file cannot be created. The error has to carry the bare
    // file name, without its directory.
    fileName = dir.filePath(QStringLiteral("missing/b.cvd"));
    EXPECT_EQ(SaveNativeDocument(), -1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(int32_t(10001), QStringLiteral("b.cvd")));

    // The hooks refer to locals of this test, so they are cleared before those go out of scope.
    CVDSaveHooks = TCVDSaveHooks();
    ActiveCVDDocumentHook = nullptr;
}

// A document that is open can always be saved in the current form: its
// layers are written row by row from their tiles. Only the compatibility
// form, which adds a flattened image of the whole document, needs memory and
// is refused with the memory message when there is none.
TEST_F(CVDFilesTest, SavingNeedsMemoryOnlyForTheFlattenedImage)
{
    QTemporaryDir dir;
    TCVDDocument doc(300, 200, 72);
    AddBackgroundLayer(doc.Context(), QString(), 0x123456);
    const QString fileName = dir.filePath(QStringLiteral("voll.cvd"));
    bool compatible = false;
    QStringList messages;
    CVDSaveHooks.CurrentFileName = [&] { return fileName; };
    CVDSaveHooks.AskCompatibility = [&] { return compatible; };
    ActiveCVDDocumentHook = [&]() -> TCVDDocumentAccess* { return &doc; };
    ActiveDocumentContextHook = [&] { return doc.Context(); };
    // 1000 bytes are far too few for a flattened image of 300 x 200 = 60,000 pixels, yet the save
    // in the current form below must still succeed without a message.
    AvailableMemoryHook = [] { return int64_t(1000); };
    ShowErrorMessageHook = [&](const QString& text) { messages << text; };

    EXPECT_EQ(SaveNativeDocument(), 0);
    EXPECT_TRUE(QFileInfo::exists(fileName));
    EXPECT_TRUE(messages.isEmpty());
    // Removed so that the check after the refused save can tell that nothing was written.
    QFile::remove(fileName);

    compatible = true;
    EXPECT_EQ(SaveNativeDocument(), -1);
    EXPECT_FALSE(QFileInfo::exists(fileName));
    // The refusal shows one message and leaves no file, not even a partial one.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Arbeitsspeicher")));

    ActiveDocumentContextHook = nullptr;
    AvailableMemoryHook = nullptr;
    ShowErrorMessageHook = nullptr;
    CVDSaveHooks = TCVDSaveHooks();
    ActiveCVDDocumentHook = nullptr;
}

}  // namespace
