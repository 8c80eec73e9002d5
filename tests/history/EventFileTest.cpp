/*
 * Builds event files in memory, checks their bytes against a layout worked out by hand, then reads
 * files back whole, altered, cut short or extended. BuildEventFile and WriteEventFile turn a
 * TCVEventHolder into bytes; ParseEventFile and ReadEventFile fill a holder from bytes, and the
 * pair working on disk reports failures through the EventFileServices callbacks. The offsets
 * follow one scheme: 8 bytes of file header, 9 bytes of head, then blocks that start with a type
 * byte and a 32-bit size. The fixture seeds the file's random source before each test, so a build
 * can be repeated byte for byte.
 */
#include "EventTestSupport.h"

#include "foundation/HashLib.h"
#include "history/EventMouseEvent.h"
#include "history/EventPresetDataEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventStoreRestoreEvent.h"
#include "history/EventsLoadSaveLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

using namespace event_test;

namespace {

// Puts the value together from single unsigned bytes, lowest first, so it works at odd offsets and
// on a host of either byte order. There is no bounds check: at + 3 has to lie inside the array.
uint32_t LE32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The cast matters where char is signed: a stored 0xC8 would otherwise compare as -56 instead of
// 200.
uint8_t At(const QByteArray& b, qsizetype at)
{
    return uint8_t(b[at]);
}

TCVEventRecord Record(uint8_t kind, QByteArray data)
{
    return {kind, std::move(data)};
}

// A new-image record (the class itself is not needed to store or read it)
// and two pointer samples.
void FillStroke(TCVEventHolder& holder)
{
    // 526 is 0x020E, so the length needs its second byte; code that kept just the low byte would
    // fail on this record.
    holder.AddRecord(Record(ekNewImage, QByteArray(526, '\x07')));
    TCVMouseEvent press;
    press.Action = maPress;
    press.X = 12;
    press.Y = -3;
    press.Pressure = 0.5f;
    holder.AddRecord(press.MakeRecord());
    holder.AddRecord(Record(ekStoreRestore, QByteArray()));
}

// EventFileServices is a global table, so each test starts with a fresh one whose error callbacks
// write into this fixture. Errors keeps the codes in order of arrival, with -1 for the
// missing-entries message, which brings no code of its own.
class EventFileTest : public EventFixture
{
protected:
    void SetUp() override
    {
        EventFixture::SetUp();
        ASSERT_TRUE(m_Dir.isValid());
        EventFileServices = TCVEventFileServices {};
        EventFileServices.ShowFileError = [this](int32_t code, const QString& name) {
            Errors.push_back(code);
            ErrorName = name;
        };
        EventFileServices.ShowMissingEntries = [this](const QString&) { Errors.push_back(-1); };
        SeedEventFileRandom(12345);
    }
    void TearDown() override
    {
        // The callbacks hold this fixture's address, so they have to leave the global table before
        // the fixture goes away.
        EventFileServices = TCVEventFileServices {};
        EventFixture::TearDown();
    }
    QString Path(const char* name) const { return m_Dir.filePath(QString::fromLatin1(name)); }
    // With the default arguments there is no preview, so the protection block directly follows the
    // head. The fixed offsets in the tests below depend on that.
    QByteArray Build(uint8_t mode = epmNone, uint32_t hash = 0, const QImage* preview = nullptr)
    {
        TCVEventHolder holder;
        FillStroke(holder);
        TCVEventFileOptions options;
        options.ProtectionMode = mode;
        options.PasswordHash = hash;
        options.Preview = preview;
        return BuildEventFile(holder, options);
    }
    TCVEventFileResult Parse(const QByteArray& bytes, TCVEventHolder& holder) { return ParseEventFile(bytes, holder); }

    std::vector<int32_t> Errors;
    QString ErrorName;
    QTemporaryDir m_Dir;
};

TEST_F(EventFileTest, TheFileByteForByte)
{
    // Red carries x, green y and blue a constant, so a single pixel reveals swapped axes, flipped
    // rows or a wrong channel order.
    QImage preview(128, 128, QImage::Format_RGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            preview.setPixel(x, y, qRgb(x, y, 200));
    const QByteArray file = Build(epmPassword, 0xA1B2C3D4u, &preview);

    // Header: magic, version, block count (preview, protection, three events).
    EXPECT_EQ(file.left(4), QByteArray("CVE\x01", 4));
    EXPECT_EQ(LE32(file, 4), 5u);
    // Head: version 1, level 2, protected, 0, mask 1..254, hash over bytes 0..4.
    const qsizetype head = 8;
    EXPECT_EQ(At(file, head), 1);
    EXPECT_EQ(At(file, head + 1), 2);
    EXPECT_EQ(At(file, head + 2), 1);
    EXPECT_EQ(At(file, head + 3), 0);
    const uint8_t mask = At(file, head + 4);
    EXPECT_GE(mask, 1);
    EXPECT_LE(mask, 254);
    const uint32_t headHash = SuperFastHash(file.constData() + head, 5);
    EXPECT_EQ(LE32(file, head + 5), headHash);

    // Preview: 128 x 128, 3 bytes a pixel, rows from the top in blue, green, red.
    qsizetype at = head + 9;
    EXPECT_EQ(At(file, at), ebPreview);
    // 49165 is 13 bytes of fields (width 4, height 4, bytes a pixel 1, data size 4) plus 128 * 128
    // * 3 = 49152 bytes of pixels.
    EXPECT_EQ(LE32(file, at + 1), 49165u);
    EXPECT_EQ(LE32(file, at + 5), 128u);
    EXPECT_EQ(LE32(file, at + 9), 128u);
    EXPECT_EQ(At(file, at + 13), 3);
    EXPECT_EQ(LE32(file, at + 14), 49152u);
    const qsizetype pixels = at + 18;
    // (5 * 128 + 9) * 3 = 1947 bytes into the pixels. The colour set there is qRgb(9, 5, 200),
    // stored as 200, 5, 9.
    const qsizetype pixel = pixels + (5 * 128 + 9) * 3; // x 9, y 5
    EXPECT_EQ(At(file, pixel), 200);
    EXPECT_EQ(At(file, pixel + 1), 5);
    EXPECT_EQ(At(file, pixel + 2), 9);
    at += 5 + 49165;

    // Protection: A over 4..25, B over 0..21 with A = 0, the complemented
    // head hash, protected, mode 2 and the password hash.
    EXPECT_EQ(At(file, at), ebProtection);
    EXPECT_EQ(LE32(file, at + 1), 26u);
    const QByteArray block = file.mid(at + 5, 26);
    // A sits in bytes 0..3 and covers B in bytes 22..25, so B has to be computed first, while A is
    // still zero, and A last. In the other order A would be wrong as soon as B is stored.
    EXPECT_EQ(LE32(block, 0), SuperFastHash(block.constData() + 4, 22));
    QByteArray zeroA = block;
    std::memset(zeroA.data(), 0, 4);
    EXPECT_EQ(LE32(block, 22), SuperFastHash(zeroA.constData(), 22));
    // The complement ties this block to its head: a block taken from a file with another head hash
    // does not fit.
    EXPECT_EQ(LE32(block, 6), ~headHash);
    EXPECT_EQ(At(block, 14), 1);
    EXPECT_EQ(At(block, 16), 2);
    EXPECT_EQ(LE32(block, 18), 0xA1B2C3D4u);
    at += 5 + 26;

    // Events: unmasked block header {2, n + 5}, then kind, n and data masked.
    const uint8_t kinds[] = {ekNewImage, ekMouse, ekStoreRestore};
    // The block size counts 5 bytes more than the data, for the kind byte and the 32-bit n: 526
    // gives 531, 16 gives 21 and 0 gives 5.
    const uint32_t sizes[] = {526, 16, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At(file, at), ebEvent);
        EXPECT_EQ(LE32(file, at + 1), sizes[i] + 5);
        EXPECT_EQ(At(file, at + 5) ^ mask, kinds[i]);
        // For 526 the two low bytes of n unmask to 14 and 2. The data starts at at + 10, behind 5
        // bytes of block header and 5 of record head, and the x of a pointer record lies one byte
        // further in.
        EXPECT_EQ(At(file, at + 6) ^ mask, uint8_t(sizes[i]));
        EXPECT_EQ(At(file, at + 7) ^ mask, uint8_t(sizes[i] >> 8));
        if (i == 0)
            EXPECT_EQ(At(file, at + 10) ^ mask, 7);
        if (i == 1) // x of the press: 12
            EXPECT_EQ(At(file, at + 11) ^ mask, 12);
        at += 5 + 5 + sizes[i];
    }
    EXPECT_EQ(at, file.size());

    // The same seed writes the same file.
    SeedEventFileRandom(12345);
    EXPECT_EQ(Build(epmPassword, 0xA1B2C3D4u, &preview), file);
}

TEST_F(EventFileTest, ReadBackWithStoreAndRestoreAndTheProtectionOfEachMode)
{
    struct Case {
        uint8_t Mode;
        uint8_t Protection;
        uint32_t Hash;
    };
    const uint32_t password = HashWideString(QStringLiteral("geheim"));
    for (const Case& c : {Case {epmNone, epFree, 0}, Case {epmPlayOnly, epPlayOnly, 0},
                          Case {epmPassword, epPassword, password}}) {
        SCOPED_TRACE(int(c.Mode));
        TCVEventHolder written;
        FillStroke(written);
        TCVEventFileOptions options;
        options.ProtectionMode = c.Mode;
        // The hash is passed in all three modes, yet the table expects 0 for the first two: it is
        // kept just for a password-protected file.
        options.PasswordHash = password;
        ASSERT_TRUE(WriteEventFile(written, Path("a.cve"), options));
        TCVEventHolder read;
        ASSERT_TRUE(ReadEventFile(&read, Path("a.cve")));
        // Reading puts a store record in front and a restore record behind, so three written
        // records come back as five, and written record i is found at i + 1.
        ASSERT_EQ(read.Count(), 5);
        TCVConfStoreRestoreEvent store;
        store.ReadData(reinterpret_cast<const uint8_t*>(read.GetRecord(0).Data.constData()), 4);
        EXPECT_EQ(store.GetModeCode(), srStore);
        EXPECT_EQ(store.GetFlags(), srfBrush | srfColors | srfTool);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read.GetRecord(i + 1), written.GetRecord(i));
        store.ReadData(reinterpret_cast<const uint8_t*>(read.GetRecord(4).Data.constData()), 4);
        EXPECT_EQ(store.GetModeCode(), srRestore);
        EXPECT_EQ(read.Protection(), c.Protection);
        EXPECT_EQ(read.PasswordHash(), c.Hash);
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_F(EventFileTest, TamperedBytesLeaveTheFilePlayOnlyAtLeast)
{
    const qsizetype head = 8;
    const qsizetype protection = 8 + 9 + 5;
    struct Case {
        const char* Name;
        uint8_t Mode;
        qsizetype Offset;
        uint8_t Expected;
    };
    // In a free file, a changed protection block, or a stored head hash that the block's
    // complement no longer matches, leads to play-only. Changing head byte 2 or 3 there leaves the
    // block and the stored hash in agreement, so the block's answer stands. Clearing the head byte
    // of a protected file gains nothing for the same reason.
    const Case cases[] = {
        {"protected head byte cleared", epmPlayOnly, head + 2, epPlayOnly},
        {"password file, head byte cleared", epmPassword, head + 2, epPassword},
        {"free file, protection block byte", epmNone, protection + 10, epPlayOnly},
        {"free file, protection mode byte", epmNone, protection + 16, epPlayOnly},
        {"free file, stored head hash", epmNone, head + 6, epPlayOnly},
        {"free file, head byte 3", epmNone, head + 3, epFree},
        {"free file, head byte 2", epmNone, head + 2, epFree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray file = Build(c.Mode, 77);
        // Byte head + 2 is a 0 or 1 flag, so it is flipped. Other bytes go up by one, which
        // changes the value even when 255 wraps to 0.
        file[c.Offset] = char(c.Offset == head + 2 ? (At(file, c.Offset) ^ 1) : (At(file, c.Offset) + 1));
        TCVEventHolder read;
        ASSERT_EQ(Parse(file, read), TCVEventFileResult::Ok);
        EXPECT_EQ(read.Protection(), c.Expected);
        EXPECT_EQ(read.Count(), 5);
    }
}

TEST_F(EventFileTest, ADamagedFileIsRefusedWholeAndNeverPlaysAsFree)
{
    const QByteArray whole = Build(epmPassword, 99);
    // Cut inside the last record, inside a record head and inside the protection block.
    for (qsizetype cut : {whole.size() - 1, whole.size() - 3, qsizetype(8 + 9 + 5 + 10)}) {
        SCOPED_TRACE(int(cut));
        QFile out(Path("cut.cve"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(whole.left(cut));
        out.close();
        TCVEventHolder read;
        // The holder starts with a record so that a count of 0 afterwards proves it was emptied,
        // not merely left as it was.
        read.AddRecord(Record(ekMouse, QByteArray(16, '\0')));
        Errors.clear();
        EXPECT_FALSE(ReadEventFile(&read, Path("cut.cve")));
        EXPECT_EQ(read.Count(), 0);
        EXPECT_EQ(read.Protection(), epFree);
        EXPECT_EQ(Errors, std::vector<int32_t> {kEventFileReadError});
        EXPECT_EQ(ErrorName, QStringLiteral("cut.cve"));
    }
    // An event block whose record claims more than the block holds.
    QByteArray inconsistent = whole;
    const qsizetype firstEvent = 8 + 9 + 5 + 26;
    const uint8_t mask = At(whole, 8 + 4);
    // Unmasks the low length byte, inverts it and masks it again: 0x0E becomes 0xF1, so n reads
    // 0x02F1 = 753 while the block still holds 526 bytes of data. Masking again is needed because
    // the reader applies the same XOR.
    inconsistent[firstEvent + 6] = char(uint8_t(At(whole, firstEvent + 6) ^ mask ^ 0xFF) ^ mask);
    TCVEventHolder read;
    EXPECT_EQ(Parse(inconsistent, read), TCVEventFileResult::Damaged);
    EXPECT_EQ(read.Count(), 0);
}

TEST_F(EventFileTest, FilesWithoutAnImageOrHeadAreRefused)
{
    TCVEventHolder read;
    // The length is given because the literal contains zero bytes. This is a correct magic with a
    // block count of 0 and nothing behind it.
    EXPECT_EQ(Parse(QByteArray("CVE\x01\0\0\0\0", 8), read), TCVEventFileResult::MissingEntries);
    QByteArray wrongMagic = Build();
    wrongMagic[0] = 'X';
    EXPECT_EQ(Parse(wrongMagic, read), TCVEventFileResult::MissingEntries);
    QByteArray wrongHead = Build();
    wrongHead[8] = 2;
    EXPECT_EQ(Parse(wrongHead, read), TCVEventFileResult::HeadVersion);

    // Five pointer records before the new image: the image comes too late.
    TCVEventHolder late;
    for (int i = 0; i < 5; ++i)
        late.AddRecord(Record(ekMouse, QByteArray(16, '\0')));
    late.AddRecord(Record(ekNewImage, QByteArray(526, '\0')));
    EXPECT_EQ(Parse(BuildEventFile(late, {}), read), TCVEventFileResult::MissingEntries);
    EXPECT_EQ(read.Count(), 0);

    QFile out(Path("late.cve"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(BuildEventFile(late, {}));
    out.close();
    EXPECT_FALSE(ReadEventFile(&read, Path("late.cve")));
    // The Parse calls above added nothing to Errors. The single -1 comes from ReadEventFile,
    // through the missing-entries message and not the file error one.
    EXPECT_EQ(Errors, std::vector<int32_t> {-1});
}

TEST_F(EventFileTest, ANewerLevelAsksFirst)
{
    QByteArray file = Build();
    file[9] = 3;
    TCVEventHolder read;
    // With no AskPlayNewerVersion callback set, the answer counts as a no.
    EXPECT_EQ(Parse(file, read), TCVEventFileResult::Declined);
    bool asked = false;
    EventFileServices.AskPlayNewerVersion = [&] { return asked = true; };
    EXPECT_EQ(Parse(file, read), TCVEventFileResult::Ok);
    EXPECT_TRUE(asked);
    // The head hash no longer matches: the protection block decides (free).
    EXPECT_EQ(read.Protection(), epFree);
    EXPECT_TRUE(GetNewerVersionQuestion(2055).startsWith(QStringLiteral("Die Events")));
    EXPECT_TRUE(GetNewerVersionQuestion(1033).startsWith(QStringLiteral("These events")));
}

TEST_F(EventFileTest, OtherBlocksArePassedOverByTheirSize)
{
    const QByteArray file = Build();
    const qsizetype blocks = 8 + 9;
    // A block of type 9 with 3 bytes and one of type 7 with size 0 before the protection block.
    QByteArray extra;
    extra.append(char(9)).append("\x03\0\0\0", 4).append("abc");
    extra.append(char(7)).append("\0\0\0\0", 4);
    QByteArray edited = file.left(blocks) + extra + file.mid(blocks);
    // The header's block count has to grow with the two added blocks, here from 4 to 6, and is
    // written back lowest byte first.
    const uint32_t count = LE32(file, 4) + 2;
    for (int i = 0; i < 4; ++i)
        edited[4 + i] = char(uint8_t(count >> (8 * i)));
    TCVEventHolder read;
    ASSERT_EQ(Parse(edited, read), TCVEventFileResult::Ok);
    EXPECT_EQ(read.Count(), 5);
}

TEST_F(EventFileTest, WithoutAProtectionBlockTheHeadDecides)
{
    QByteArray file = Build();
    // Takes out the whole block, 5 bytes of header and 26 of payload; the block count then drops
    // from 4 to 3 to agree with what is left.
    file.remove(8 + 9, 5 + 26);
    file[4] = char(At(file, 4) - 1);
    TCVEventHolder read;
    ASSERT_EQ(Parse(file, read), TCVEventFileResult::Ok);
    EXPECT_EQ(read.Protection(), epFree);
    file[8 + 2] = 1; // protected, and the head hash no longer matches
    ASSERT_EQ(Parse(file, read), TCVEventFileResult::Ok);
    EXPECT_EQ(read.Protection(), epPlayOnly);
}

TEST_F(EventFileTest, APresetInfoRecordBecomesItsPresetOnceAndCountsAsNoBlockOtherwise)
{
    int lookups = 0;
    EventServices.LookUpPresetContent = [&](uint8_t kind, uint32_t, TCVPresetContent& content) {
        ++lookups;
        content.Kind = kind;
        content.Width = 2;
        content.Height = 1;
        content.Pixels = QByteArray("\x10\x20", 2);
        return true;
    };
    TCVPresetInfoEvent paper;
    paper.SetPresetName(pkPaper, QStringLiteral("Leinwand"));
    TCVEventHolder holder;
    holder.AddRecord(paper.MakeRecord());
    holder.AddRecord(Record(ekNewImage, QByteArray(526, '\0')));
    holder.AddRecord(paper.MakeRecord());
    const QByteArray file = BuildEventFile(holder, {});
    EXPECT_EQ(LE32(file, 4), 3u); // protection, the preset's data, the new image
    // The holder has two info records for the same preset. Two lookups are made, but a single data
    // block is written.
    EXPECT_EQ(lookups, 2);
    TCVEventHolder read;
    ASSERT_EQ(Parse(file, read), TCVEventFileResult::Ok);
    ASSERT_EQ(read.Count(), 4);
    EXPECT_EQ(read.GetRecord(1).Kind, ekPresetData);
    // Eleven bytes: 1 for the kind, 4 each for width 2 and height 1, lowest byte first, then the
    // two pixel bytes.
    EXPECT_EQ(read.GetRecord(1).Data, QByteArray("\x01\x02\0\0\0\x01\0\0\0\x10\x20", 11));
    EXPECT_EQ(read.GetRecord(2).Kind, ekNewImage);
    // The holder's own records are never changed.
    EXPECT_EQ(holder.GetRecord(0).Kind, ekPresetInfo);
}

TEST_F(EventFileTest, AFailedSaveKeepsTheOldFile)
{
    TCVEventHolder holder;
    FillStroke(holder);
    // The folder does not exist, so the target cannot be created. The message gets the bare file
    // name without its path.
    EXPECT_FALSE(WriteEventFile(holder, Path("missing/folder/x.cve"), {}));
    EXPECT_EQ(Errors, std::vector<int32_t> {kEventFileWriteError});
    EXPECT_EQ(ErrorName, QStringLiteral("x.cve"));

    // A save over a file that is in fact a folder fails and leaves it.
    QDir(m_Dir.path()).mkdir(QStringLiteral("taken.cve"));
    EXPECT_FALSE(WriteEventFile(holder, Path("taken.cve"), {}));
    EXPECT_TRUE(QFileInfo(Path("taken.cve")).isDir());
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files).size(), 0);
}

} // namespace
