/*
 * Feeds generated ABR files to ImportAbrFile and checks the brush folder, the tip library, the
 * returned list and the recorded errors. The bytes come from the builders in AbrTestSupport.h, and
 * WriteAbr stores them under a name that matters, because the category and the listed names derive
 * from it. A sampled brush turns into a tip in Tips and a variant file whose Captured field holds
 * the id of that tip. UnpackBits, the decoder for packed rows, is also tested directly on short
 * inputs.
 */
#include "presets/ABRImportLib.h"

#include "AbrTestSupport.h"
#include "BrushImportTestSupport.h"

#include <QDirIterator>

namespace {

class AbrImportTest : public BrushImportFixture
{
protected:
    QString WriteAbr(const QString& fileName, const QByteArray& bytes)
    {
        const QString path = m_Dir.path() + "/in/" + fileName;
        WriteBytes(path, bytes);
        return path;
    }

    // Every file below the user brush folder, relative to it.
    QStringList BrushFiles() const
    {
        // The iterator gives no fixed order, so the list is sorted to be comparable. Hidden files
        // are included so that stray output shows up too.
        QStringList files;
        QDirIterator it(Root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(Root()).relativeFilePath(it.next()));
        files.sort();
        return files;
    }
};

TEST_F(AbrImportTest, VersionOneImportsOnlyTheSampledBrushWithItsSettings)
{
    // Two computed brushes come first, so the reader has to step over their records by length to
    // reach the sampled one.
    TTestAbrBrush computed;
    computed.Computed = true;
    TTestAbrBrush sampled;
    sampled.Width = 30;
    sampled.Height = 11;
    sampled.Spacing = 300;  // only the low byte is kept: 44
    const QString path = WriteAbr("Set.abr", AbrFileV12(1, {computed, computed, sampled}));
    QStringList list;
    ASSERT_TRUE(ImportAbrFile(path, list));
    EXPECT_EQ(list, QStringList {"ABR-Pinsel (Set)"});
    // Set.jpg is the icon of the new category and lies beside its folder, not inside it.
    EXPECT_EQ(BrushFiles(), (QStringList {"Set.jpg", "Set/ABR-Pinsel.xml"}));
    QString name;
    const TCVBrushSettings s = ReadVariant("Set/ABR-Pinsel.xml", &name);
    EXPECT_EQ(name, "ABR-Pinsel");
    EXPECT_EQ(s.Size, 20);  // (30 + 11) div 2
    EXPECT_EQ(s.Spacing, 44);
    const TCVBrushKeys keys = TCVBrushKeys::FromPaintCore();
    EXPECT_EQ(s.BrushType, keys.IndexOfCategory("CAPTURED"));
    EXPECT_EQ(s.Method, keys.IndexOfMethod("MILD-COVER"));
    EXPECT_EQ(s.Submethod, 0);
    ASSERT_EQ(Tips.GetCount(), 1);
    // Captured holds the id of the tip, not its index in the library.
    EXPECT_EQ(uint32_t(s.Captured), Tips.GetItemId(0));
    // The tip holds the pixels as decoded.
    TCVTipBuffer tip;
    Tips.LoadTip(0, tip);
    ASSERT_EQ(tip.Width, 30);
    ASSERT_EQ(tip.Height, 11);
    const std::vector<uint8_t> expected = AbrPixels(sampled);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), tip.Pixels));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(AbrImportTest, TipsLargerThan1000AreSkippedAnd1000IsTakenWithSize500)
{
    // The brush that is taken sits between two that are skipped, one too wide and one too tall by
    // a single pixel. A skipped tip does not count as a failure: the import still returns true.
    TTestAbrBrush wide;
    wide.Width = 1001;
    wide.Height = 20;
    TTestAbrBrush big;
    big.Width = 1000;
    big.Height = 1000;
    big.PackBits = true;
    TTestAbrBrush tall;
    tall.Width = 2;
    tall.Height = 1001;
    tall.PackBits = true;
    QStringList list;
    ASSERT_TRUE(ImportAbrFile(WriteAbr("big.abr", AbrFileV12(2, {wide, big, tall})), list));
    EXPECT_EQ(list, QStringList {"ABR-Pinsel (big)"});
    // (1000 + 1000) div 2.
    EXPECT_EQ(ReadVariant("big/ABR-Pinsel.xml").Size, 500);
    ASSERT_EQ(Tips.GetCount(), 1);
    TCVTipBuffer tip;
    Tips.LoadTip(0, tip);
    const std::vector<uint8_t> expected = AbrPixels(big);
    ASSERT_EQ(tip.Width * tip.Height, 1000 * 1000);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), tip.Pixels));
}

TEST_F(AbrImportTest, NamesAreMadeFreeAndDotsOfTheFileNameBecomeUnderscores)
{
    TTestAbrBrush a;
    TTestAbrBrush b;
    // The same pixels as the first brush, stored packed. Neither has a name, so both start from
    // the default name and the second one has to get a suffix.
    b.PackBits = true;
    TTestAbrBrush named;
    named.Name = "Kohle";
    const QString path = WriteAbr("my.set.ABR", AbrFileV12(2, {a, b, named}));
    QStringList list;
    ASSERT_TRUE(ImportAbrFile(path, list));
    // The listed names keep the dot of the file name, while the category on disk is my_set. The
    // upper-case extension is accepted.
    EXPECT_EQ(list, (QStringList {"ABR-Pinsel (my.set)", "ABR-Pinsel (Kopie-1) (my.set)", "Kohle (my.set)"}));
    EXPECT_EQ(BrushFiles(), (QStringList {"my_set.jpg", "my_set/ABR-Pinsel (Kopie-1).xml", "my_set/ABR-Pinsel.xml",
                                          "my_set/Kohle.xml"}));

    // A second import, with the library read again, goes into the same
    // category with every name made free.
    Brushes.Reload(false);
    ASSERT_EQ(Brushes.IndexOfCategory("my_set", false), 0);
    list.clear();
    ASSERT_TRUE(ImportAbrFile(path, list));
    // ABR-Pinsel and its Kopie-1 are taken by the first import, so counting goes on at 2 and 3.
    // Kohle was there once and gets Kopie-1.
    EXPECT_EQ(list, (QStringList {"ABR-Pinsel (Kopie-2) (my.set)", "ABR-Pinsel (Kopie-3) (my.set)",
                                  "Kohle (Kopie-1) (my.set)"}));
    QString name;
    ReadVariant("my_set/Kohle (Kopie-1).xml", &name);
    EXPECT_EQ(name, "Kohle (Kopie-1)");
    // Three tips from each import: equal pixels are not merged into one tip.
    EXPECT_EQ(Tips.GetCount(), 6);
}

TEST_F(AbrImportTest, NamesFromTheFileStayInsideTheBrushFolder)
{
    TTestAbrBrush hostile;
    hostile.Name = "../../../escape";
    TTestAbrBrush control;
    control.Name = QString("a") + QChar(1) + "/b";
    QStringList list;
    ASSERT_TRUE(ImportAbrFile(WriteAbr("x.abr", AbrFileV12(2, {hostile, control})), list));
    // Slashes are dropped and dots stay, so the three ../ leave six dots in front of the name. The
    // control character in the second name is dropped as well, which gives ab.
    EXPECT_EQ(BrushFiles(), (QStringList {"x.jpg", "x/......escape.xml", "x/ab.xml"}));
    EXPECT_FALSE(QFileInfo::exists(m_Dir.path() + "/profile/escape.xml"));
}

TEST_F(AbrImportTest, OnlyVariantsWhoseFilesWereWrittenAreListed)
{
    // 254 characters of three bytes each make a file name far beyond the
    // file system's 255 bytes.
    TTestAbrBrush tooLong;
    tooLong.Name = QString(254, QChar(0x20AC));
    TTestAbrBrush fits;
    fits.Name = "Kohle";
    TTestAbrBrush fitsToo;
    // 80 characters of three bytes are 240, and with .xml 244, which still fits into 255.
    fitsToo.Name = QString(80, QChar(0x20AC));
    QStringList list;
    ASSERT_TRUE(ImportAbrFile(WriteAbr("long.abr", AbrFileV12(2, {fits, tooLong, fitsToo})), list));
    EXPECT_EQ(list, (QStringList {"Kohle (long)", QString(80, QChar(0x20AC)) + " (long)"}));
    QStringList written {"long.jpg", "long/Kohle.xml", "long/" + QString(80, QChar(0x20AC)) + ".xml"};
    // BrushFiles returns a sorted list, so the expected one is sorted the same way instead of
    // relying on where the euro sign falls.
    written.sort();
    EXPECT_EQ(BrushFiles(), written);
    // The failed variant gives one message; the import goes on to the third brush and still
    // returns true.
    EXPECT_EQ(Errors, QStringList {"Die Variante kann nicht erstellt werden."});
}

TEST_F(AbrImportTest, VersionSixRecordsArePaddedToFourBytes)
{
    TTestAbrBrush first;
    first.Width = 5;
    first.Height = 3;
    TTestAbrBrush second;
    second.Width = 7;
    second.Height = 2;
    second.PackBits = true;
    for (int32_t subVersion : {1, 2}) {
        // The first record's length is one above a multiple of 4: the reader
        // must skip the three bytes of padding to find the second.
        const int32_t plain = qFromBigEndian<int32_t>(AbrRecordV6(subVersion, first, 0).constData());
        // The remainder of a negative number is negative or zero in C++, so 4 is added before the
        // second modulo. For sub-version 1 the plain length is 82: (1 - 82) % 4 is -1, extra
        // becomes 3 and the length 85. For sub-version 2 it is 336, extra is 1 and the length 337.
        const int32_t extra = ((1 - plain) % 4 + 4) % 4;
        const QByteArray odd = AbrRecordV6(subVersion, first, extra);
        const int32_t length = qFromBigEndian<int32_t>(odd.constData());
        ASSERT_EQ(length % 4, 1);
        const QString path = WriteAbr(QString("six%1.abr").arg(subVersion),
                                      AbrFileV6(subVersion, {odd, AbrRecordV6(subVersion, second)}));
        QStringList list;
        ASSERT_TRUE(ImportAbrFile(path, list)) << subVersion;
        EXPECT_EQ(list.size(), 2);
        // The first pass has used ABR-Pinsel and its Kopie-1. The second pass therefore starts at
        // Kopie-2, although its category is new.
        const QString category = QString("six%1").arg(subVersion);
        // Spacing 100 and the default name for version 6.
        EXPECT_EQ(ReadVariant(category + "/ABR-Pinsel" + (subVersion == 1 ? "" : " (Kopie-2)") + ".xml").Spacing, 100);
    }
    ASSERT_EQ(Tips.GetCount(), 4);
    TCVTipBuffer tip;
    // Tip 1 is the second brush of the first file, the one behind the padding. Its pixels match
    // only if the reader resumed at the right byte.
    Tips.LoadTip(1, tip);
    const std::vector<uint8_t> expected = AbrPixels(second);
    ASSERT_EQ(tip.Width, 7);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), tip.Pixels));
}

TEST_F(AbrImportTest, UnsupportedVersionsAreFileError10006)
{
    for (const QByteArray& bytes : {TAbrBytes().Word(3).Word(0).Bytes, TAbrBytes().Word(-1).Bytes,
                                    AbrFileV6(3, {AbrRecordV6(1, TTestAbrBrush())})}) {
        // The three inputs are version 3, version -1, and version 6 with the unsupported
        // sub-version 3 around an otherwise regular record. FileErrors is emptied for each of
        // them, while FileErrorNames keeps growing, hence last() below.
        FileErrors.clear();
        QStringList list;
        EXPECT_FALSE(ImportAbrFile(WriteAbr("old.abr", bytes), list));
        EXPECT_EQ(FileErrors, std::vector<int32_t> {10006});
        EXPECT_EQ(FileErrorNames.last(), "old.abr");
        EXPECT_TRUE(list.isEmpty());
    }
    EXPECT_EQ(Tips.GetCount(), 0);
}

// Damage after one good brush: the import ends with false, the first brush
// stays, nothing loops or reads beyond the file.
TEST_F(AbrImportTest, DamagedRecordsEndTheImportKeepingWhatCameBefore)
{
    const TTestAbrBrush good;
    const QByteArray one = AbrFileV12(2, {good});
    auto withSecond = [&](const QByteArray& record, int16_t type = 2) {
        QByteArray f = one;
        // The brush count is the big-endian word at bytes 2 and 3, so patching its low byte is
        // enough.
        f[3] = 2;  // two brushes
        return f + TAbrBytes().Word(type).Int(int32_t(record.size())).Raw(record).Bytes;
    };
    // The body of a version 2 sampled record with a name length of 0. Bounds, compression and data
    // are free, so a case can contradict itself in one place and stay regular elsewhere.
    auto sampled = [](int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t compression,
                      const QByteArray& data) {
        return TAbrBytes().Int(0).Word(25).Int(0).Byte(1).Raw(QByteArray(8, 0)).Int(top).Int(left).Int(bottom)
            .Int(right).Word(8).Byte(compression).Raw(data).Bytes;
    };
    QByteArray zeroLength = one;
    zeroLength[3] = 2;
    // This copy has to be taken before the next line extends zeroLength. Its own record announces
    // 14 bytes, the full size of a computed brush, and delivers 3.
    QByteArray computedCut = zeroLength;
    zeroLength += TAbrBytes().Word(1).Int(0).Bytes;
    computedCut += TAbrBytes().Word(1).Int(14).Raw(QByteArray(3, 0)).Bytes;
    // In the overflow case bottom minus top is twice 0x7FFFFFFF, which no longer fits into 32
    // bits. The packed case announces two rows of 200 bytes and supplies a single byte.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"record length 0", zeroLength},
        {"empty bounds", withSecond(sampled(5, 5, 5, 9, 0, QByteArray(16, 0)))},
        {"inverted bounds", withSecond(sampled(9, 5, 5, 9, 0, QByteArray(16, 0)))},
        {"oversized bounds", withSecond(sampled(0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, QByteArray()))},
        {"negative bounds overflow", withSecond(sampled(-0x7FFFFFFF, 0, 0x7FFFFFFF, 4, 0, QByteArray()))},
        {"negative PackBits row", withSecond(sampled(0, 0, 2, 2, 1, TAbrBytes().Word(2).Word(-3).Bytes))},
        {"raw data cut short", withSecond(sampled(0, 0, 4, 4, 0, QByteArray(5, 0)))},
        {"packed data cut short", withSecond(sampled(0, 0, 2, 2, 1, TAbrBytes().Word(200).Word(200).Byte(3).Bytes))},
        {"name longer than the file", withSecond(TAbrBytes().Int(0).Word(25).Int(0x7FFFFFFF).Bytes)},
        {"negative name length", withSecond(TAbrBytes().Int(0).Word(25).Int(-1).Bytes)},
        {"computed record cut short", computedCut},
    };
    for (const auto& c : cases) {
        QStringList list;
        EXPECT_FALSE(ImportAbrFile(WriteAbr("d.abr", c.bytes), list)) << c.what;
        // The good brush is listed although the call returns false, so callers cannot take false
        // to mean that nothing was imported.
        EXPECT_EQ(list.size(), 1) << c.what;
    }

    // Version 6: a zero record length, an identifier length beyond the file
    // and a file that ends before its section does.
    const QByteArray record = AbrRecordV6(1, good);
    QByteArray zero = AbrFileV6(1, {record});
    zero += TAbrBytes().Int(0).Bytes;
    // Bytes 12 to 15 hold the section length. The record is 84 bytes long, so the length becomes
    // 92, which fits into the low byte. It covers the appended zero length and reaches past it.
    zero[15] = char(record.size() + 8);
    // The record has 8 bytes by its own length, but its first byte announces an identifier of 255.
    const QByteArray longId = AbrFileV6(1, {record, TAbrBytes().Int(8).Byte(0xFF).Byte(0xFF).Byte(0x7F).Byte(0).Bytes});
    QByteArray shortFile = AbrFileV6(1, {record, record});
    // The section length still counts both records in full, while the second one has lost its last
    // 20 bytes.
    shortFile.chop(20);
    for (const QByteArray& bytes : {zero, longId, shortFile}) {
        QStringList list;
        EXPECT_FALSE(ImportAbrFile(WriteAbr("d6.abr", bytes), list));
        EXPECT_EQ(list.size(), 1);
    }
}

TEST(UnpackBitsTest, RunsAreDecodedClippedAndStoppedAtTheInputsEnd)
{
    // A PackBits header n from 0 to 127 is followed by n + 1 literal bytes; from -1 to -127 it
    // repeats the next byte 1 - n times, so -3 gives 4 and -127 gives 128. A literal run that the
    // input cannot fill is dropped whole: header 5 with two bytes left writes nothing. A run too
    // long for the output is clipped, as with -9, where 3 of 10 copies fit.
    const struct
    {
        const char* what;
        std::vector<uint8_t> input;
        int64_t outputSize;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"literal", {2, 'a', 'b', 'c'}, 3, {'a', 'b', 'c'}},
        {"repeat", {uint8_t(-3), 'x'}, 4, {'x', 'x', 'x', 'x'}},
        {"repeat of -127 gives 128", {uint8_t(-127), 7}, 128, std::vector<uint8_t>(128, 7)},
        {"-128 is skipped", {0x80, 0, 'q'}, 1, {'q'}},
        {"mixed", {1, 'a', 'b', uint8_t(-1), 'c', 0, 'd'}, 5, {'a', 'b', 'c', 'c', 'd'}},
        {"output clipped", {uint8_t(-9), 'z', 0, 'y'}, 3, {'z', 'z', 'z'}},
        {"literal past the input ends", {0, 'a', 5, 'b', 'c'}, 6, {'a', 0, 0, 0, 0, 0}},
        {"repeat without its byte ends", {0, 'a', uint8_t(-2)}, 3, {'a', 0, 0}},
    };
    for (const auto& c : cases) {
        // Starting from zeros makes the part that was not decoded visible as 0 in the comparison.
        std::vector<uint8_t> output(size_t(c.outputSize), 0);
        const int64_t written = UnpackBits(c.input.data(), int64_t(c.input.size()), output.data(), c.outputSize);
        EXPECT_EQ(output, c.expected) << c.what;
        EXPECT_LE(written, c.outputSize) << c.what;
    }
}

} // namespace
