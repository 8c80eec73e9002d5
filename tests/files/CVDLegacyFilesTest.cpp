/*
 * Builds legacy document files byte by byte in memory, loads them and compares the resulting
 * document with literal values. Each test writes a header and then numbered blocks through
 * TFileBytes, and passes the bytes to LoadBytes. Block order matters: pixel, relief, name and text
 * blocks carry no layer number and apply to the layer block before them. The tests cover a packed
 * file with many block kinds, unpacked rows, and pixel or mask data that ends too early.
 */
#include "CVDTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "foundation/AppEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bitmap into one array without gaps between rows, top row first, so expected pixels
// can be written as plain lists.
Bytes Pixels(TFGEBitmap* bitmap)
{
    Bytes all(size_t(bitmap->Width()) * bitmap->Height() * bitmap->BytesPerPixel());
    TFGEBitmapDataAccess access(bitmap, 0);
    for (int32_t y = 0; y < bitmap->Height(); ++y)
        access.ReadRow(0, y, bitmap->Width(), all.data() + size_t(y) * bitmap->Width() * bitmap->BytesPerPixel());
    return all;
}

// Packs a layer record of fixed size: the kind, a name field of 51 bytes (length byte plus 50) and
// nine single bytes, 61 in all.
TFileBytes LegacyLayer(uint8_t kind, const QByteArray& name, uint8_t inGroup, uint8_t visible, uint8_t opacity,
                       uint8_t blend, uint8_t lock1, uint8_t lock2, uint8_t lock4)
{
    return TFileBytes()
        .U8(kind)
        .Short(name, 50)
        .U8(inGroup)
        .U8(0)
        .U8(visible)
        .U8(opacity)
        .U8(blend)
        .U8(lock1)
        .U8(lock2)
        .U8(lock4)
        .U8(0);
}

TEST(CVDLegacyFilesTest, OlderLayoutIsReadBlockByBlock)
{
    // The font list is global, so it is saved here and put back right after loading, ahead of the
    // first ASSERT, which would leave the test early on failure.
    const QStringList fonts = AppEnvironment.InstalledFonts;
    AppEnvironment.InstalledFonts = {QStringLiteral("Testfont")};
    TFileBytes file;
    // Height comes before width in the header: 3 and 4 give a document 4 wide and 3 high.
    file.Header(4, 3, 4, 72, 0, 0);
    // Four layers, with index 1 active. The byte 2 goes with the packed rows below, where the
    // unpacked tests write 0. The paper colour bytes 1, 2, 3 come back as {3, 2, 1}.
    file.Block(0, TFileBytes().I32(4).I32(1).U8(2).U8(1).U8(2).U8(3));
    // The first layer is the background whatever its kind says.
    file.Block(2, LegacyLayer(1, "Grund", 0, 255, 255, 0, 0, 0, 0));
    // Top, left, height and width, then each row as a packed size and its data. Control byte 0x83
    // repeats the next byte 4 times (0x83 - 0x80 + 1), so 8 bytes hold four planes of 4 pixels.
    // The fourth plane, 0x40, is absent from the expected pixels because the background is RGB.
    TFileBytes rows = TFileBytes().I32(0).I32(0).I32(3).I32(4);
    for (int y = 0; y < 3; ++y)
        rows.I32(8).U8(0x83).U8(0x10).U8(0x83).U8(0x20).U8(0x83).U8(0x30).U8(0x83).U8(0x40);
    file.Block(4, rows);
    file.Block(2, LegacyLayer(0, "Ebene", 1, 0, 128, 7, 255, 0, 255));
    // Control byte 0x07 copies the next 8 bytes as they are; the packed size of 9 includes it.
    // With 2 pixels a row the planes are (1, 2), (3, 4), (5, 6), (7, 8), which interleave to 1, 3,
    // 5, 7 and 2, 4, 6, 8.
    file.Block(4, TFileBytes().I32(1).I32(2).I32(1).I32(2).I32(9).U8(0x07).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7)
                      .U8(8));
    file.Block(11, TFileBytes().Wide(QStringLiteral("Ebene \u00c4"), 50));
    // Relief is not split into planes: 0x05 copies 6 bytes that are already in order, two pixels
    // of 3 bytes.
    file.Block(10, TFileBytes().I32(2).I32(1).I32(7).U8(0x05).U8(11).U8(12).U8(13).U8(14).U8(15).U8(16));
    // The group follows its member in the file: the layer written earlier with inGroup 1 gets this
    // group as its parent.
    file.Block(3, TFileBytes().I32(0).Short("Gruppe", 50).U8(1).U8(255).U8(0));
    file.Block(2, LegacyLayer(1, "", 0, 255, 255, 0, 0, 0, 0));
    // Position is stored as top 2, left 1. The stored size 10 is expected back as 14, and the
    // colour bytes 4, 5, 6 as {6, 5, 4}. The text Hallo gives way to the lines of block 14.
    file.Block(5, TFileBytes()
                      .I32(2)
                      .I32(1)
                      .Fill(8, 0)
                      .Short("Testfont", 50)
                      .U8(10)
                      .U8(1)
                      .U8(255)
                      .U8(4)
                      .U8(5)
                      .U8(6)
                      .Fill(27, 0)
                      .U8(1)
                      .Short("Hallo", 255));
    file.Block(13, TFileBytes().U8(9).U8(8).U8(7));
    file.Block(14, TFileBytes().U8(2).Wide("Zeile 1", 256).Wide("Zeile 2", 256));
    // Unlike block 4, a mask gives left, top, width and height, and its packed rows have no size
    // in front. Left 1 plus width 4 gives the right edge 5, which is exclusive.
    file.Block(8, TFileBytes()
                      .I32(1)
                      .I32(0)
                      .Short("Maske", 255)
                      .I32(1)
                      .I32(0)
                      .I32(4)
                      .I32(3)
                      .U8(0x83)
                      .U8(0)
                      .U8(0x83)
                      .U8(0)
                      .U8(0x83)
                      .U8(0));
    TFileBytes print;
    print.Fill(44, 0);
    print.Data[25] = char(255);
    print.Data[37] = char(0x33);
    print.Data[38] = char(0x22);
    print.Data[39] = char(0x11);
    file.Block(7, print);
    // Two guides are written, but the one of kind 9 is dropped on loading, which leaves the
    // horizontal guide at 5.
    file.Block(6, TFileBytes().I32(2).U8(255).U8(1).I32(5).U8(9).I32(6));
    file.Block(9, TFileBytes().Fill(20, 0).U8(255));

    TLoadResult loaded = LoadBytes(file.Data);
    AppEnvironment.InstalledFonts = fonts;
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Kind, kReaderLegacy);
    EXPECT_EQ(loaded.Errors, 0);
    EXPECT_EQ(loaded.Flags, kResultTextRendered);
    TCVDDocument& doc = *loaded.Document;
    TCVDocumentContext* c = doc.Context();
    EXPECT_EQ(doc.Document()->Width(), 4);
    EXPECT_EQ(doc.Document()->Height(), 3);
    EXPECT_EQ(doc.PaperColor(), (TCVPaperColor{3, 2, 1}));
    ASSERT_EQ(GetLayerCount(c), 4);
    EXPECT_EQ(GetActiveLayerIndex(c), 1);

    TCVLayer* background = GetLayer(c, 0);
    EXPECT_EQ(background->Name(), QStringLiteral("Grund"));
    EXPECT_EQ(background->Bitmap()->Format(), pfRGB);
    Bytes expected;
    for (int i = 0; i < 12; ++i)
        expected.insert(expected.end(), {0x10, 0x20, 0x30});
    EXPECT_EQ(Pixels(background->Bitmap()), expected);

    TCVLayer* layer = GetLayer(c, 1);
    EXPECT_EQ(layer->Name(), QStringLiteral("Ebene \u00c4"));
    EXPECT_FALSE(layer->Visible());
    EXPECT_EQ(layer->Locks(), kLayerLockPosition | kLayerLockAll);
    EXPECT_EQ(layer->Bitmap()->MasterAlpha(), 128u);
    EXPECT_EQ(layer->Bitmap()->BlendMode(), bmAverage);
    EXPECT_EQ(layer->Location().Left, 2.0f);
    EXPECT_EQ(layer->Location().Top, 1.0f);
    EXPECT_EQ(Pixels(layer->Bitmap()), (Bytes{1, 3, 5, 7, 2, 4, 6, 8}));
    ASSERT_TRUE(layer->HasImpasto());
    EXPECT_EQ(Pixels(layer->ReliefBitmap()), (Bytes{11, 12, 13, 14, 15, 16}));

    auto* group = dynamic_cast<TCVGroupLayer*>(GetLayer(c, 2));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Name(), QStringLiteral("Gruppe"));
    EXPECT_FALSE(group->Expanded());
    EXPECT_EQ(layer->ParentGroup(), group);

    auto* text = dynamic_cast<TCVTextLayer*>(GetLayer(c, 3));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->ParentGroup(), nullptr);
    EXPECT_EQ(text->FontName(), QStringLiteral("Testfont"));
    EXPECT_EQ(text->FontSize(), 14);
    EXPECT_EQ(text->FontStyle(), 2);
    EXPECT_EQ(text->AntiAliased(), 1);
    EXPECT_EQ(text->TextColor(), (TCVTextColor{6, 5, 4}));
    EXPECT_EQ(text->Lines(), (QStringList{QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")}));
    EXPECT_EQ(text->ColorLabel(), 1u | (9u << 8) | (8u << 16) | (7u << 24));
    EXPECT_EQ(text->Location().Left, 1.0f);
    EXPECT_EQ(text->Location().Top, 2.0f);

    TCVSelectionHolder* holder = doc.SelectionHolder();
    ASSERT_EQ(holder->Count(), 1);
    EXPECT_EQ(holder->GetItem(0)->Name, QStringLiteral("Maske"));
    EXPECT_EQ(holder->GetItem(0)->Rect, (TFGERect{1, 0, 5, 3}));
    EXPECT_EQ(Pixels(holder->GetItem(0)->Mask.get()), Bytes(12, 0));

    const TCVPrintSettings* settings = doc.PrintSettings();
    EXPECT_EQ(settings->Set, 1);
    EXPECT_EQ(settings->Flags, kPrintCentered | kPrintCustomScale);
    EXPECT_EQ(settings->BackgroundRed, 0x33);
    EXPECT_EQ(settings->BackgroundGreen, 0x22);
    EXPECT_EQ(settings->BackgroundBlue, 0x11);

    EXPECT_EQ(doc.Guides(), (std::vector<TCVDGuide>{{kGuideHorizontal, 5}}));
    EXPECT_TRUE(doc.AreGuidesVisible());
    EXPECT_TRUE(doc.Impasto()->Enabled);
}

TEST(CVDLegacyFilesTest, RawRowsAndMasksWithoutCompression)
{
    TFileBytes file;
    file.Header(4, 2, 2, 72, 0, 0);
    file.Block(0, TFileBytes().I32(2).I32(1).U8(0).U8(255).U8(255).U8(255));
    file.Block(2, LegacyLayer(0, "Grund", 0, 255, 255, 0, 0, 0, 0));
    // Blend number 99 is expected to load as bmBlend, with no error reported.
    file.Block(2, LegacyLayer(0, "Ebene", 0, 255, 255, 99, 0, 0, 0));
    TFileBytes rows = TFileBytes().I32(0).I32(0).I32(2).I32(2);
    // An unpacked row has no size in front but is still split into planes, 2 bytes for each of the
    // four.
    for (int y = 0; y < 2; ++y)
        rows.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8);
    file.Block(4, rows);
    // The 256 bytes between the size and the rows are not pixels; the mask has to begin with the 1
    // after them.
    file.Block(12, TFileBytes()
                       .I32(1)
                       .I32(0)
                       .Wide("Breit", 50)
                       .I32(0)
                       .I32(0)
                       .I32(2)
                       .I32(2)
                       .Fill(256, 0)
                       .U8(1)
                       .U8(2)
                       .U8(3)
                       .U8(4));
    TLoadResult loaded = LoadBytes(file.Data);
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Errors, 0);
    TCVLayer* layer = GetLayer(loaded.Document->Context(), 1);
    EXPECT_EQ(layer->Bitmap()->BlendMode(), bmBlend);
    EXPECT_EQ(Pixels(layer->Bitmap()), (Bytes{1, 3, 5, 7, 2, 4, 6, 8, 1, 3, 5, 7, 2, 4, 6, 8}));
    const TCVSelectionHolderItem* item = loaded.Document->SelectionHolder()->GetItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name, QStringLiteral("Breit"));
    EXPECT_EQ(Pixels(item->Mask.get()), (Bytes{1, 2, 3, 4}));
}

TEST(CVDLegacyFilesTest, RowsOrMasksCutShortRefuseTheFile)
{
    TFileBytes head;
    head.Header(4, 2, 2, 72, 0, 0);
    head.Block(0, TFileBytes().I32(2).I32(1).U8(0).U8(255).U8(255).U8(255));
    head.Block(2, LegacyLayer(0, "Grund", 0, 255, 255, 0, 0, 0, 0));
    head.Block(2, LegacyLayer(0, "Ebene", 0, 255, 255, 0, 0, 0, 0));
    TFileBytes rows = TFileBytes().I32(0).I32(0).I32(2).I32(2).Fill(16, 7);
    TFileBytes mask = TFileBytes().I32(1).I32(0).Wide("M", 50).I32(0).I32(0).I32(2).I32(2).Fill(256, 0).Fill(4, 1);
    // Block writes the length of the payload it is given, so a shortened payload still has a
    // matching block length. The shortage shows against the 2 x 2 size inside: 13 of 16 pixel
    // bytes, or 3 of 4 mask bytes.
    const struct {
        const char* name;
        TFileBytes rows;
        TFileBytes mask;
    } cases[] = {
        {"whole", rows, mask},
        {"pixel rows short", TFileBytes{rows.Data.left(rows.Data.size() - 3)}, mask},
        {"mask rows short", rows, TFileBytes{mask.Data.left(mask.Data.size() - 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFileBytes file = head;
        file.Block(4, c.rows).Block(12, c.mask);
        TLoadResult loaded = LoadBytes(file.Data);
        const bool whole = std::string(c.name) == "whole";
        EXPECT_EQ(loaded.Success, whole);
        EXPECT_EQ(loaded.Errors, whole ? 0 : kReadFailed);
        EXPECT_EQ(loaded.Document != nullptr, whole);
    }
}

}  // namespace
