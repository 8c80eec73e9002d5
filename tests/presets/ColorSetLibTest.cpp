/*
 * Tests a colour set: its files, its built-in and user colours, sorting, access by index and the
 * capture of colours from a bitmap. The files are made of big-endian 16-bit words, a version, a
 * count and then five words for each colour, and the helpers build them by hand so that the reader
 * is checked against known bytes and not just against the writer. The capture is compared with a
 * plain linear search kept here as the reference.
 */
#include "presets/ColorSetLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"

#include "PresetTestSupport.h"

#include <random>

namespace {

QByteArray Word(uint16_t v)
{
    char b[2];
    qToBigEndian<uint16_t>(v, b);
    return QByteArray(b, 2);
}

// An entry takes 10 bytes: the colour space and four components. RGB, space 0, uses three of them,
// so the fourth defaults to 0.
QByteArray Entry(uint16_t space, uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4 = 0)
{
    return Word(space) + Word(w1) + Word(w2) + Word(w3) + Word(w4);
}

class ColorSetTest : public PresetFolders
{
protected:
    QString File(const char* name) const { return m_Dir.path() + "/" + name; }
};

TEST_F(ColorSetTest, ReadsBigEndianRgbAndSkipsOtherSpaces)
{
    // The count of 4 includes the two entries in other spaces, which are skipped. Components are
    // divided by 257 and not cut to their high byte: 65280 gives 254, where the high byte would be
    // 255, and 32896 gives 128.
    WriteBytes(File("a.aco"), Word(1) + Word(4) + Entry(0, 65280, 257, 0) + Entry(2, 1, 2, 3, 4)
                                  + Entry(7, 0, 0, 0) + Entry(0, 128, 65535, 32896));
    TCVColorSetLibrary set;
    int changes = 0;
    set.OnChange = [&](TCVColorSetLibrary*) { ++changes; };
    ASSERT_TRUE(set.LoadFromFile(File("a.aco"), false));
    EXPECT_EQ(set.Colors(), (std::vector<TCVColorSetEntry> {{254, 1, 0}, {0, 255, 128}}));
    // A load raises one change event, however many colours it brings.
    EXPECT_EQ(changes, 1);
    // Appending keeps the set, a plain load replaces it.
    ASSERT_TRUE(set.LoadFromFile(File("a.aco"), true));
    EXPECT_EQ(set.GetCount(), 4);
}

TEST_F(ColorSetTest, CountsRoundTripWithTheirHighAndLowByte)
{
    // The count word holds 65,535 at most: a larger set keeps its first
    // 65,535 colours rather than wrapping to a count of 0 and losing all.
    for (const int count : {1, 255, 256, 510, 65535, 65536, 70000}) {
        // Names the count in a failure message, as the checks are the same on every pass.
        SCOPED_TRACE(count);
        const int stored = std::min(count, 65535);
        TCVColorSetLibrary set;
        // The casts wrap, so the colours vary over the whole byte range. The first one is 0, 0,
        // 255, which the entry check below relies on.
        for (int i = 0; i < count; ++i)
            set.AppendColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i));
        ASSERT_TRUE(set.SaveToFile(File("r.aco")));
        const QByteArray data = ReadBytes(File("r.aco"));
        // 4 bytes of header and 10 for each stored colour, so both 65,535 and 70,000 colours give
        // 655,354 bytes.
        EXPECT_EQ(data.size(), 4 + 10 * stored);
        EXPECT_EQ(data.mid(2, 2), Word(static_cast<uint16_t>(stored)));
        EXPECT_EQ(data.mid(4, 10), Entry(0, 0, 0, 65535));  // v x 257 in both bytes
        TCVColorSetLibrary back;
        ASSERT_TRUE(back.LoadFromFile(File("r.aco"), false));
        EXPECT_EQ(back.Colors(), std::vector<TCVColorSetEntry>(set.Colors().begin(), set.Colors().begin() + stored));
    }
}

TEST_F(ColorSetTest, OtherVersionsEmptyFilesAndDamagedFiles)
{
    TCVColorSetLibrary set;
    set.LoadDefaultSet(false);
    // Has to hold before the list is indexed below, so it ends the test on failure.
    ASSERT_EQ(set.GetCount(), TCVColorSetLibrary::BuiltInColorCount);
    EXPECT_EQ(set.Colors().front(), (TCVColorSetEntry {255, 0, 0}));
    EXPECT_EQ(set.Colors().back(), (TCVColorSetEntry {91, 55, 20}));
    EXPECT_EQ(set.Colors()[7], (TCVColorSetEntry {230, 230, 230}));
    EXPECT_EQ(set.Colors()[31], (TCVColorSetEntry {0, 0, 0}));
    EXPECT_EQ(set.Colors()[64], (TCVColorSetEntry {223, 0, 41}));

    // A file ending before its count of entries is refused; the set stays.
    WriteBytes(File("short.aco"), Word(1) + Word(3) + Entry(0, 0, 0, 0) + Entry(0, 1, 1, 1));
    // The header promises three entries and two follow. Although a plain load replaces the set,
    // the old colours must survive until the file has proved complete.
    EXPECT_FALSE(set.LoadFromFile(File("short.aco"), false));
    WriteBytes(File("tiny.aco"), QByteArray(1, '\0'));
    EXPECT_FALSE(set.LoadFromFile(File("tiny.aco"), false));
    EXPECT_FALSE(set.LoadFromFile(File("missing.aco"), false));
    EXPECT_EQ(set.GetCount(), TCVColorSetLibrary::BuiltInColorCount);

    // Version 2 loads nothing and leaves the set cleared.
    WriteBytes(File("v2.aco"), Word(2) + Word(1) + Entry(0, 0, 0, 0));
    // An unsupported version counts as success, unlike a damaged file, so the result does not tell
    // whether colours were loaded.
    EXPECT_TRUE(set.LoadFromFile(File("v2.aco"), false));
    EXPECT_EQ(set.GetCount(), 0);

    // An empty set leaves the file as it was.
    WriteBytes(File("keep.aco"), Word(1) + Word(0));
    // Saving an empty set reports success without writing, so it cannot be used to clear a file.
    EXPECT_TRUE(set.SaveToFile(File("keep.aco")));
    EXPECT_EQ(ReadBytes(File("keep.aco")), Word(1) + Word(0));
}

TEST_F(ColorSetTest, TheUserSetComesFromTheFileOrTheBuiltInColours)
{
    TCVColorSetLibrary set;
    // No user file exists yet, so the built-in colours are loaded.
    set.LoadUserSet();
    EXPECT_EQ(set.GetCount(), TCVColorSetLibrary::BuiltInColorCount);
    QDir().mkpath(QFileInfo(TCVColorSetLibrary::UserFilePath()).path());
    {
        // The block ends the life of this set before the next load; the user file is written when
        // it is destroyed.
        TCVColorSetLibrary saved;
        saved.AddColor(1, 2, 3);
    }  // written at exit
    set.LoadUserSet();
    EXPECT_EQ(set.Colors(), (std::vector<TCVColorSetEntry> {{1, 2, 3}}));
}

TEST_F(ColorSetTest, SortingIsDescendingStableAndReversible)
{
    TCVColorSetLibrary set;
    set.AppendColor(0, 0, 0);
    set.AppendColor(255, 255, 255);
    set.AppendColor(255, 0, 0);    // lightness 0.5
    set.AppendColor(0, 0, 255);    // lightness 0.5, after red
    set.AppendColor(128, 128, 128);
    // Key 2 sorts by lightness. Grey 128 has 128 / 255 = 0.502 and so comes just before red and
    // blue at 0.5, which keep the order in which they were added.
    ASSERT_TRUE(set.SortColors(2, false));
    EXPECT_EQ(set.Colors(),
              (std::vector<TCVColorSetEntry> {{255, 255, 255}, {128, 128, 128}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}}));
    ASSERT_TRUE(set.SortColors(2, true));
    EXPECT_EQ(set.Colors().front(), (TCVColorSetEntry {0, 0, 0}));
    ASSERT_TRUE(set.SortColors(0, false));  // hue: blue 240 before red 0
    EXPECT_EQ(set.Colors().front(), (TCVColorSetEntry {0, 0, 255}));
}

TEST_F(ColorSetTest, GetSetAndDeleteClampTheirIndex)
{
    TCVColorSetLibrary set;
    // An empty set has no nearest index to clamp to, so reading gives black and deleting gives
    // false.
    const TRGBTriple none = set.GetColor(3);
    EXPECT_EQ(none.Red + none.Green + none.Blue, 0);
    EXPECT_FALSE(set.DeleteColor(0));
    set.AppendColor(1, 2, 3);
    set.AppendColor(4, 5, 6);
    // Index 99 is moved to the last colour, and -5 below to the first.
    const TRGBTriple last = set.GetColor(99);
    EXPECT_EQ(last.Red, 4);
    EXPECT_EQ(last.Blue, 6);
    set.SetColor(-5, TEngineColor(0x0A0B0C));
    EXPECT_EQ(set.Colors().front(), (TCVColorSetEntry {10, 11, 12}));
    // Index 7 is clamped as well, so this deletes the last of the two colours.
    EXPECT_TRUE(set.DeleteColor(7));
    EXPECT_EQ(set.Colors(), (std::vector<TCVColorSetEntry> {{10, 11, 12}}));
}

// The capture as first written: each pixel searched linearly over the colours found.
std::vector<TCVColorSetEntry> LinearCapture(const std::vector<uint8_t>& bgra, float tolerance)
{
    // The tolerance is halved, capped at 1 and scaled to 150 steps of a channel: 0.05 gives 3.75,
    // so channels up to 3 apart count as the same, and 3.0 reaches the cap of 150.
    const float threshold = std::min(tolerance / 2.0f, 1.0f) * 150.0f;
    std::vector<TCVColorSetEntry> found;
    for (size_t i = 0; i < bgra.size(); i += 4) {
        if (bgra[i + 3] == 0)
            continue;
        const uint8_t r = bgra[i + 2], g = bgra[i + 1], b = bgra[i];
        // A pixel is compared with the colours already kept, channel by channel. The first of
        // several similar colours stays, so the result depends on the order of the pixels.
        bool near = false;
        for (const auto& c : found)
            if (std::abs(c.Red - r) <= threshold && std::abs(c.Green - g) <= threshold
                && std::abs(c.Blue - b) <= threshold) {
                near = true;
                break;
            }
        if (!near)
            found.push_back({r, g, b});
    }
    // With no visible pixel the result is a single black, never an empty list.
    if (found.empty())
        found.push_back({0, 0, 0});
    return found;
}

class ColorCaptureTest : public ColorSetTest
{
protected:
    // A 4-byte bitmap of one 64-pixel-wide strip, so that block order equals row order.
    std::unique_ptr<TFGEBitmap> Bitmap(const std::vector<uint8_t>& bgra, int32_t width, int32_t height)
    {
        auto bitmap = std::make_unique<TFGEBitmap>();
        bitmap->SetSize(width, height, pfRGBA);
        // The corners are inclusive, hence the -1; the last argument is the length of a row in
        // bytes.
        TileManagerWriteRect(bitmap->TileManager(), 0, 0, width - 1, height - 1, bgra.data(), width * 4);
        return bitmap;
    }
};

TEST_F(ColorCaptureTest, FindsTheSameColoursAsTheLinearSearch)
{
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> bgra(64 * 40 * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        // The base is one of 0, 40, ... 200, and adding up to 29 stays below 256. Red and blue
        // thus form clusters that the tolerances merge to different degrees.
        const uint8_t base = static_cast<uint8_t>(random() % 6 * 40);
        bgra[i] = static_cast<uint8_t>(base + random() % 30);
        bgra[i + 1] = static_cast<uint8_t>(random() % 256);
        bgra[i + 2] = static_cast<uint8_t>(base);
        bgra[i + 3] = random() % 5 == 0 ? 0 : 255;
    }
    auto bitmap = Bitmap(bgra, 64, 40);
    for (const float tolerance : {0.0f, 0.05f, 0.3f, 1.0f, 3.0f}) {
        TCVColorSetLibrary set;
        ASSERT_TRUE(set.CaptureFromBitmap(bitmap.get(), {0, 0, 64, 40}, false, tolerance));
        EXPECT_EQ(set.Colors(), LinearCapture(bgra, tolerance)) << tolerance;
    }
}

TEST_F(ColorCaptureTest, TransparentAreasGiveBlackAndCancellingKeepsTheSet)
{
    auto clear = Bitmap(std::vector<uint8_t>(64 * 64 * 4, 0), 64, 64);
    TCVColorSetLibrary set;
    set.AppendColor(9, 9, 9);
    ASSERT_TRUE(set.CaptureFromBitmap(clear.get(), {0, 0, 64, 64}, false, 0.0f));
    EXPECT_EQ(set.Colors(), (std::vector<TCVColorSetEntry> {{0, 0, 0}}));

    // The value 200 fills the alpha channel too, so these pixels are visible.
    std::vector<uint8_t> grey(64 * 128 * 4, 200);
    auto bitmap = Bitmap(grey, 64, 128);
    int steps = 0;
    PresetServices.StepProgress = [&] { ++steps; };
    // The last argument is asked whether to cancel. Answering true makes the capture return false
    // and leaves the set untouched, even in append mode.
    EXPECT_FALSE(set.CaptureFromBitmap(bitmap.get(), {0, 0, 64, 128}, true, 0.0f, [] { return true; }));
    EXPECT_EQ(set.Colors(), (std::vector<TCVColorSetEntry> {{0, 0, 0}}));
    ASSERT_TRUE(set.CaptureFromBitmap(bitmap.get(), {0, 0, 64, 128}, true, 0.0f));
    EXPECT_EQ(set.Colors(), (std::vector<TCVColorSetEntry> {{0, 0, 0}, {200, 200, 200}}));
    // The cancelled run got as far as one step, the complete run took two. The first capture is
    // not counted, as the callback was set after it.
    EXPECT_EQ(steps, 1 + 2);
}

} // namespace
