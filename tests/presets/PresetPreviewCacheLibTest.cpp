/*
 * Saves preview pictures to a cache file, reads them back, also from files damaged by hand, and
 * checks the functions that draw previews. A cache is filled between Open and Save by BeginEntry
 * and the AddBitmap calls that follow it. Save closes the cache, so the tests open it again before
 * they search. Find picks an entry by key and kind, and ReadBitmap then takes its pictures one
 * after another. A picture that can't be read isn't reported: the bitmap passed in gets a white
 * hatch over its old content.
 */
#include "presets/PresetPreviewCacheLib.h"

#include "PresetTestSupport.h"

namespace {

QImage Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class PreviewCacheTest : public PresetFolders
{
protected:
    QString CacheFile() const { return m_Dir.path() + "/Preset Preview Cache"; }
};

TEST_F(PreviewCacheTest, ClosingWithoutEntriesWritesTheHeaderAlone)
{
    TCVPresetImgCache cache;
    cache.Open(CacheFile());
    ASSERT_TRUE(cache.Save(CacheFile()));
    // The length is given because the header contains zero bytes, at the first of which a plain C
    // string would end.
    EXPECT_EQ(ReadBytes(CacheFile()), QByteArray("CCP\x01\x00\x00\x00\x00", 8));
    EXPECT_FALSE(cache.IsOpen());
}

TEST_F(PreviewCacheTest, EntriesAreFoundByKindAndKeyAndReadInOrder)
{
    TCVPresetImgCache cache;
    cache.Open(CacheFile());
    // Both entries have the key 77 and differ in their kind, so a search by key alone would find
    // the wrong one.
    cache.BeginEntry(77, pckPapers);
    cache.AddBitmap(Solid(8, 8, qRgb(255, 0, 0)));
    cache.AddBitmap(Solid(8, 8, qRgb(0, 255, 0)));
    cache.BeginEntry(77, pckGradients);
    cache.AddBitmap(Solid(8, 8, qRgb(0, 0, 255)));
    ASSERT_TRUE(cache.Save(CacheFile()));

    cache.Open(CacheFile());
    EXPECT_FALSE(cache.Find(78, pckPapers));
    EXPECT_FALSE(cache.Find(77, pckImageStamps));
    // The later entry is looked up first and the earlier one after it, so Find must not depend on
    // where the last search ended.
    ASSERT_TRUE(cache.Find(77, pckGradients));
    QImage bitmap = Solid(8, 8, qRgb(0, 0, 0));
    cache.ReadBitmap(bitmap);
    EXPECT_EQ(bitmap.pixel(3, 3), qRgb(0, 0, 255));
    ASSERT_TRUE(cache.Find(77, pckPapers));
    cache.ReadBitmap(bitmap);
    EXPECT_EQ(bitmap.pixel(3, 3), qRgb(255, 0, 0));
    cache.ReadBitmap(bitmap);
    EXPECT_EQ(bitmap.pixel(3, 3), qRgb(0, 255, 0));
    // Past the entry's end: the hatch over what the bitmap held.
    cache.ReadBitmap(bitmap);
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255));
    // The green is left from the read before: the hatch covers some pixels and leaves the others
    // alone.
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(0, 255, 0));
}

TEST_F(PreviewCacheTest, ADamagedBitmapGivesTheHatchAndTheNextIsStillRead)
{
    TCVPresetImgCache cache;
    cache.Open(CacheFile());
    cache.BeginEntry(5, pckPapers);
    cache.AddBitmap(Solid(8, 8, qRgb(255, 0, 0)));
    cache.AddBitmap(Solid(8, 8, qRgb(0, 255, 0)));
    cache.AddBitmap(Solid(8, 8, qRgb(0, 0, 255)));
    // The bytes are taken while the cache is still open. The file that Save writes is replaced
    // below by the damaged copy.
    QByteArray data = cache.NewCache();
    cache.Save(CacheFile());
    // The first bitmap follows the 8 bytes of the file header and the 13 of the entry's record, so
    // it starts at 21.
    const qsizetype first = 8 + 13;
    // A BMP file has its total size at offset 2 and its width at offset 18. The size is left
    // intact, and it shows where the second bitmap begins.
    const uint32_t size = qFromLittleEndian<uint32_t>(data.constData() + first + 2);
    // The first bitmap claims another width; the second is no BMP at all.
    qToLittleEndian<int32_t>(4000, data.data() + first + 18);
    data[first + size] = 'X';
    WriteBytes(CacheFile(), data);

    cache.Open(CacheFile());
    ASSERT_TRUE(cache.Find(5, pckPapers));
    QImage bitmap = Solid(8, 8, qRgb(10, 10, 10));
    cache.ReadBitmap(bitmap);
    // Of the points tested, those where x + y is 0 or 7 are white, while (2, 0) keeps its colour:
    // a diagonal hatch.
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.pixel(7, 0), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.pixel(2, 0), qRgb(10, 10, 10));
    EXPECT_EQ(bitmap.pixel(3, 4), qRgb(255, 255, 255));
    // A bitmap whose header is gone ends the entry: the rest are hatched too.
    QImage second = Solid(8, 8, qRgb(10, 10, 10));
    cache.ReadBitmap(second);
    EXPECT_EQ(second.pixel(1, 0), qRgb(10, 10, 10));
    EXPECT_EQ(second.pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(PreviewCacheTest, TheWalkStopsAtRecordsThatDoNotAdvanceOrRunPastTheEnd)
{
    // A record of 13 bytes: kind, key, the offset of the next record from the start of the file,
    // and a last number that is 0 here.
    auto record = [](uint8_t kind, int32_t key, int32_t next) {
        QByteArray r(1, static_cast<char>(kind));
        r += Int32Bytes(key) + Int32Bytes(next) + Int32Bytes(0);
        return r;
    };
    const QByteArray header("CCP\x01\x00\x00\x00\x00", 8);
    struct Case {
        const char* what;
        QByteArray data;
        bool found;
    };
    // The first record fills bytes 8 to 20, so 21 is the lowest offset that moves on. An offset of
    // 8 would read the same record for ever, and 20 still lies inside it. The last case has the
    // right key but 12 of its 13 bytes, and doesn't count as found.
    const Case cases[] = {
        {"next points back", header + record(1, 1, 8) + record(1, 9, 34), false},
        {"next points into itself", header + record(1, 1, 20) + record(1, 9, 34), false},
        {"empty entry then the match", header + record(1, 1, 21) + record(1, 9, 34), true},
        {"record cut short", header + record(1, 9, 21).left(12), false},
    };
    for (const Case& c : cases) {
        WriteBytes(CacheFile(), c.data);
        TCVPresetImgCache cache;
        cache.Open(CacheFile());
        EXPECT_EQ(cache.Find(9, 1), c.found) << c.what;
    }
}

TEST(PreviewPictures, LetterSizeFollowsTheScreenResolution)
{
    // The size is 16 * 96 / ppi, rounded: 120 gives 12.8 and so 13, 144 gives 10.67 and so 11.
    // Zero and negative resolutions are treated as 96.
    const std::pair<int32_t, int32_t> cases[] = {{96, 16}, {0, 16}, {-5, 16}, {120, 13}, {144, 11}, {72, 21}};
    for (const auto& [ppi, points] : cases)
        EXPECT_EQ(PreviewLetterPointSize(ppi), points) << ppi;
    QImage bitmap = Solid(32, 32, qRgb(0, 0, 255));
    DrawPreviewLetter(bitmap, QLatin1Char('T'), 96);
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgb(255, 255, 255));
    // Fonts differ between systems, so the test asks for some dark pixels inside the frame and not
    // for an exact shape.
    int dark = 0;
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 31; ++x)
            dark += qGray(bitmap.pixel(x, y)) < 128;
    EXPECT_GT(dark, 5);
}

TEST(PreviewPictures, LetterOnAHighDensityBitmapKeepsItsLogicalPlace)
{
    // Leaves out a border of two pixels, as the frame is two device pixels wide on the dense
    // bitmap and must not count as part of the letter. Ideally the dense letter has four times the
    // dark pixels; asking for more than three times leaves room for smoothed edges.
    const auto darkPixels = [](const QImage& image) {
        int dark = 0;
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    QImage single = Solid(32, 32, qRgb(0, 0, 255));
    DrawPreviewLetter(single, QLatin1Char('T'), 96);
    // 32 logical pixels at a device pixel ratio of 2.
    QImage dense = Solid(64, 64, qRgb(0, 0, 255));
    dense.setDevicePixelRatio(2.0);
    DrawPreviewLetter(dense, QLatin1Char('T'), 96);
    EXPECT_EQ(dense.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(dense.pixel(62, 62), qRgb(0, 0, 0)) << "the frame along the bitmap's edge";
    EXPECT_EQ(dense.pixel(2, 2), qRgb(255, 255, 255));
    // The same letter, drawn with four device pixels for each logical one.
    EXPECT_GT(darkPixels(dense), 3 * darkPixels(single));
}

TEST(PreviewPictures, BlendedDrawingIsClippedAndOnlyFor24And32BitTargets)
{
    QImage source(2, 2, QImage::Format_ARGB32);
    source.fill(qRgba(255, 0, 0, 255));
    QImage target32(3, 3, QImage::Format_ARGB32);
    target32.fill(qRgba(0, 0, 0, 255));
    // At (-1, -1) only the source's lower right pixel falls on the target, at (0, 0). Its
    // neighbours must stay black.
    DrawBitmapBlended(-1, -1, source, target32, 255);
    EXPECT_EQ(target32.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(target32.pixel(1, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(target32.pixel(0, 1), qRgba(0, 0, 0, 255));

    QImage target24(3, 3, QImage::Format_BGR888);
    target24.fill(qRgb(0, 0, 0));
    // The same at the other corner: only the source's upper left pixel fits.
    DrawBitmapBlended(2, 2, source, target24, 255);
    EXPECT_EQ(target24.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(target24.pixel(1, 2), qRgb(0, 0, 0));

    QImage grey(3, 3, QImage::Format_Grayscale8);
    grey.fill(7);
    // A target of 8 bits is left as it was, without an error.
    DrawBitmapBlended(0, 0, source, grey, 255);
    EXPECT_EQ(grey.pixelColor(0, 0).red(), 7);
}

} // namespace
