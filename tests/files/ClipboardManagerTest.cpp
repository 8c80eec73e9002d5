/*
 * Tests how a picture travels between the program, its own clipboard content and the system
 * clipboard. SetContent stores colour, relief and placement, and also exports a flattened image
 * when the preferences and the size limit allow it. Images from other programs come in through the
 * running viewer and replace the content. The fixture starts its tests with default preferences
 * and the text "before" on the system clipboard, so that a test can tell whether an export took
 * place. The last test covers memory requests for large bitmaps and needs no fixture.
 */
#include "files/ClipboardManager.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileTypes.h"
#include "files/VCLBitmap.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "history/DocumentWindowAccess.h"

#include "support/BitmapPixels.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Gives a null image when the clipboard holds none, so a missing export shows up as a size
// mismatch.
QImage SystemImage()
{
    return qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
}

// Another program offering a PNG.
void ForeignPng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(mime);
}

class ClipboardManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defaults, whatever an earlier test left in the stored options.
        *Preferences.GetPreferences() = TCVPreferences {};
        // The global points into the fixture, so TearDown has to reset it before Preferences is
        // destroyed.
        PreferencesManager = &Preferences;
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        PreferencesManager = nullptr;
        QGuiApplication::clipboard()->clear();
    }
    static std::unique_ptr<TFGEBitmap> Colour(int32_t w, int32_t h, TFGEColor colour)
    {
        auto bitmap = std::make_unique<TFGEBitmap>();
        bitmap->SetSize(w, h, pfRGBA);
        bitmap->FillRGBA(colour);
        return bitmap;
    }
    TCVPreferencesManager Preferences;
    TCVClipboardManager Manager;
};

TEST_F(ClipboardManagerTest, CopyAndPasteInsideTheProgramKeepAlphaReliefAndPlacement)
{
    auto colour = Colour(3, 2, 0x80102030);
    // Random bytes in all channels, alpha included, would reveal compositing or swapped channels
    // on the way through.
    WritePixels(colour.get(), RandomBytes(3 * 2 * 4, 1));
    TFGEBitmap relief;
    relief.SetSize(3, 2, pfRelief);
    WritePixels(&relief, RandomBytes(3 * 2 * 3, 2));
    Manager.SetContent(MakeClipboardPlacement(5, 6, 70, 80), colour.get(), &relief);
    ASSERT_TRUE(Manager.HasContent());

    TCVClipboardPlacement placement;
    TFGEBitmap outColour, outRelief;
    ASSERT_TRUE(Manager.GetContent(placement, &outColour, &outRelief));
    EXPECT_EQ(placement, (TCVClipboardPlacement{5, 6, 70, 80}));
    EXPECT_EQ(outColour.Format(), pfRGBA);
    EXPECT_EQ(ReadPixels(&outColour), ReadPixels(colour.get()));
    EXPECT_EQ(ReadPixels(&outRelief), ReadPixels(&relief));

    // An empty colour bitmap leaves the content; without relief the target
    // relief is not touched.
    TFGEBitmap empty;
    Manager.SetContent(MakeClipboardPlacement(1, 1, 1, 1), &empty, nullptr);
    EXPECT_EQ(Manager.Placement(), (TCVClipboardPlacement{5, 6, 70, 80}));
    Manager.SetContent(MakeClipboardPlacement(0, 0, 9, 9), colour.get(), nullptr);
    TFGEBitmap untouched;
    untouched.SetSize(1, 1, pfRelief);
    ASSERT_TRUE(Manager.GetContent(placement, nullptr, &untouched));
    EXPECT_EQ(untouched.Width(), 1);

    Manager.Clear();
    EXPECT_FALSE(Manager.HasContent());
    EXPECT_EQ(Manager.Placement(), TCVClipboardPlacement{});
    EXPECT_TRUE(Manager.ColorBitmap()->IsEmpty());
    // Recognisable values, to show that a failed GetContent leaves the caller's placement alone.
    placement = {1, 2, 3, 4};
    EXPECT_FALSE(Manager.GetContent(placement, &outColour, nullptr));
    EXPECT_EQ(placement, (TCVClipboardPlacement{1, 2, 3, 4}));
}

TEST_F(ClipboardManagerTest, ExportCompositesOverThePaperColour)
{
    // The arguments are colour, background and alpha. For 200 over 255 at alpha 128, 255 - 55 *
    // 128 / 255 is about 227.4, giving 227. Full alpha returns the colour, zero alpha the
    // background.
    EXPECT_EQ(CompositeOverBackground(200, 255, 128), 227);
    EXPECT_EQ(CompositeOverBackground(100, 255, 128), 177);
    EXPECT_EQ(CompositeOverBackground(50, 255, 128), 152);
    EXPECT_EQ(CompositeOverBackground(50, 255, 255), 50);
    EXPECT_EQ(CompositeOverBackground(50, 17, 0), 17);

    // Engine colour 0xAARRGGBB: red 200, green 100, blue 50 at alpha 128.
    auto colour = Colour(2, 2, 0x80C86432);
    Manager.SetContent(MakeClipboardPlacement(0, 0, 2, 2), colour.get(), nullptr);
    const QImage image = SystemImage();
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(1, 1), qRgb(227, 177, 152));
    // The own export does not come back as an import.
    Manager.ClipboardChanged();
    EXPECT_EQ(Manager.ColorBitmap()->Format(), pfRGBA);
    // An import would have set this alpha to 255, as the test with another program's image shows.
    EXPECT_EQ(ReadPixels(Manager.ColorBitmap())[3], 0x80);
}

TEST_F(ClipboardManagerTest, ExportIsShadedByTheReliefUnderTheLightingModel)
{
    auto colour = Colour(4, 1, 0xFF808080);
    TFGEBitmap relief;
    relief.SetSize(4, 1, pfRelief);
    // Three bytes per pixel, of which the first two select the shading row. The colour is fully
    // opaque, so compositing changes nothing and a difference can come from the relief alone.
    const Bytes normals{0, 0, 0, 255, 255, 0, 40, 200, 0, 128, 128, 0};
    WritePixels(&relief, normals);
    TFGEImpasto model;
    TCVVCLBitmap bitmap;
    ASSERT_TRUE(bitmap.FromEngineBitmap(colour.get(), TCVPaperColor{}));
    bitmap.ApplyRelief(&relief, &model);
    for (int x = 0; x < 4; ++x) {
        const uint8_t expected = model.Shade(model.ShadingRow(normals[x * 3], normals[x * 3 + 1]), 0x80);
        EXPECT_EQ(qRed(bitmap.Image().pixel(x, 0)), expected) << x;
    }
    // With the shading off the pixels stay.
    TCVVCLBitmap plain;
    ASSERT_TRUE(plain.FromEngineBitmap(colour.get(), TCVPaperColor{}));
    model.Enabled = false;
    plain.ApplyRelief(&relief, &model);
    EXPECT_EQ(plain.Image().pixel(0, 0), qRgb(0x80, 0x80, 0x80));
}

TEST_F(ClipboardManagerTest, OnlyContentWithinTheSizeLimitReachesTheSystemClipboard)
{
    // A limit of 30 x 20 pixels at 3 bytes each.
    Preferences.GetPreferences()->MaxExportClipboardSize = 30 * 20 * 3;
    // The limit is 1,800 bytes and applies to the product, not to the sides: 20 x 30 passes just
    // as 30 x 20 does, while 31 x 20 needs 1,860 bytes and 1800 x 1 needs 5,400.
    const struct {
        int32_t width, height;
        bool exported;
    } cases[] = {
        {30, 20, true}, {20, 30, true}, {30, 21, false}, {31, 20, false}, {1, 1, true}, {1800, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Set again for each case, since an export in an earlier case would have replaced the
        // marker text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        auto colour = Colour(c.width, c.height, 0xFF000000);
        Manager.SetContent(MakeClipboardPlacement(0, 0, c.width, c.height), colour.get(), nullptr);
        EXPECT_TRUE(Manager.HasContent());
        if (c.exported) {
            EXPECT_EQ(SystemImage().size(), QSize(c.width, c.height));
        } else {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        }
    }
    // The size of a picture whose bytes pass 2^32 does not wrap around to a
    // small one (65536 x 21846 x 3 would wrap to 131,072).
    EXPECT_EQ(ClipboardExportBytes(65536, 21846), int64_t(65536) * 21846 * 3);
    EXPECT_EQ(ClipboardExportBytes(24999, 24999), int64_t(24999) * 24999 * 3);
}

TEST_F(ClipboardManagerTest, AnotherProgramsImageReplacesTheContent)
{
    // The viewer has to run for foreign images to be picked up; after StopViewer below, the same
    // PNG has no effect.
    Manager.StartViewer();
    ASSERT_TRUE(Manager.ViewerJoined());
    auto colour = Colour(2, 2, 0x40FFFFFF);
    TFGEBitmap relief;
    relief.SetSize(2, 2, pfRelief);
    Manager.SetContent(MakeClipboardPlacement(1, 2, 3, 4), colour.get(), &relief);

    QImage image(3, 2, QImage::Format_ARGB32);
    // Alpha is 0 in all pixels but one. The import has to ignore it and store 255 throughout, or
    // the pasted picture would be invisible.
    image.fill(qRgba(10, 20, 30, 0));
    image.setPixel(2, 1, qRgba(1, 2, 3, 255));
    ForeignPng(image);
    ASSERT_TRUE(Manager.HasContent());
    EXPECT_EQ(Manager.Placement(), TCVClipboardPlacement{});
    EXPECT_TRUE(Manager.ReliefBitmap()->IsEmpty());
    const Bytes pixels = ReadPixels(Manager.ColorBitmap());
    ASSERT_EQ(pixels.size(), size_t(3 * 2 * 4));
    // Pixel (2, 1) is number 1 * 3 + 2 = 5, so its bytes start at 5 * 4 = 20. They lie in the
    // order blue, green, red, alpha.
    EXPECT_EQ((Bytes{pixels[20], pixels[21], pixels[22], pixels[23]}), (Bytes{3, 2, 1, 255}));
    for (size_t i = 3; i < pixels.size(); i += 4)
        EXPECT_EQ(pixels[i], 255) << i;

    // An image handed over already decoded is taken too.
    QImage decoded(5, 1, QImage::Format_RGB32);
    decoded.fill(qRgb(9, 8, 7));
    QGuiApplication::clipboard()->setImage(decoded);
    EXPECT_EQ(Manager.ColorBitmap()->Width(), 5);

    // Text is no image: the content stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_EQ(Manager.ColorBitmap()->Width(), 5);
    Manager.StopViewer();
    EXPECT_FALSE(Manager.ViewerJoined());
    ForeignPng(image);
    EXPECT_EQ(Manager.ColorBitmap()->Width(), 5);
}

TEST_F(ClipboardManagerTest, WithExportSwitchedOffNeitherDirectionRuns)
{
    Preferences.GetPreferences()->ExportClipboard = false;
    Manager.StartViewer();
    auto colour = Colour(2, 2, 0xFF000000);
    Manager.SetContent(MakeClipboardPlacement(0, 0, 2, 2), colour.get(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    ForeignPng(QImage(7, 7, QImage::Format_RGB32));
    // The viewer was started, yet the 7 x 7 image is not taken: the one preference governs both
    // directions.
    EXPECT_EQ(Manager.ColorBitmap()->Width(), 2);
    TCVClipboardPlacement placement;
    TFGEBitmap out;
    // Copy and paste inside the program does not depend on the preference.
    EXPECT_TRUE(Manager.GetContent(placement, &out, nullptr));
    EXPECT_EQ(out.Width(), 2);
}

TEST_F(ClipboardManagerTest, ForeignImagesAreSizeCheckedBeforeDecoding)
{
    // A PNG claiming 30000 x 30000 with the pixel data of one pixel.
    QImage small(1, 1, QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // The first 33 bytes of a PNG are the 8-byte signature and the IHDR chunk: length at 8, type
    // at 12, width at 16, height at 20, checksum at 29.
    QByteArray header = png.left(33);
    // PNG stores numbers high byte first, so 30000 becomes 00 00 75 30.
    const auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, 30000);
    put32(20, 30000);
    // The checksum covers chunk type and data, 4 + 13 = 17 bytes from offset 12, so it has to be
    // computed after both size edits. With a stale checksum the image could be refused as damaged,
    // and the size check would go untested.
    put32(29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(header.constData()) + 12, 17)));
    header += png.mid(33);
    TCVVCLBitmap bitmap;
    EXPECT_EQ(DecodeClipboardImage(header, "png", bitmap), TCVClipboardImageResult::TooLarge);
    EXPECT_EQ(DecodeClipboardImage(QByteArray("not an image"), "png", bitmap), TCVClipboardImageResult::Unreadable);
    // Ends 7 bytes after the header chunk: the size is acceptable, but the pixel data is missing.
    EXPECT_EQ(DecodeClipboardImage(png.left(40), "png", bitmap), TCVClipboardImageResult::Unreadable);
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(DecodeClipboardImage(png, "png", bitmap), TCVClipboardImageResult::Ok);
    EXPECT_EQ(bitmap.Width(), 1);

    // Through the clipboard: a refused image leaves the content as it was.
    Manager.StartViewer();
    auto colour = Colour(2, 2, 0xFF000000);
    Manager.SetContent(MakeClipboardPlacement(0, 0, 2, 2), colour.get(), nullptr);
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), header);
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_EQ(Manager.ColorBitmap()->Width(), 2);
}

TEST(VCLBitmap, LargeBitmapsMakeRoomInTheImageMemoryFirst)
{
    std::vector<uint64_t> asked;
    // The hook captures a local by reference, so it has to be cleared before the test ends. The
    // checks are EXPECT and not ASSERT, which lets the clearing line run even after a failure.
    ClipboardMakeRoomHook = [&](uint64_t bytes) { asked.push_back(bytes); };
    EXPECT_EQ(TCVVCLBitmap::StorageBytes(10, 10, QImage::Format_RGB555), 200);
    // Counted without row padding: 10 * 3 = 30 bytes a row, where a QImage row would by default be
    // rounded up to 32.
    EXPECT_EQ(TCVVCLBitmap::StorageBytes(10, 10, QImage::Format_BGR888), 300);
    EXPECT_EQ(TCVVCLBitmap::StorageBytes(10, 10, QImage::Format_ARGB32), 400);
    EXPECT_EQ(TCVVCLBitmap::StorageBytes(10, 10, QImage::Format_Indexed8), 100);
    TCVVCLBitmap bitmap;
    bitmap.SetSize(1024, 1024, QImage::Format_RGB32);  // exactly 4 MiB: no paging
    // 1183 * 1182 * 3 = 4,194,918 bytes is just over 4 MiB (4,194,304), so this is the first size
    // here that reaches the hook.
    bitmap.SetSize(1183, 1182, QImage::Format_BGR888);
    bitmap.SetSize(2000, 2000, QImage::Format_BGR888);
    EXPECT_EQ(asked, (std::vector<uint64_t>{uint64_t(1183) * 1182 * 3, 12000000}));
    EXPECT_EQ(bitmap.Width(), 2000);
    ClipboardMakeRoomHook = nullptr;
}

}  // namespace
