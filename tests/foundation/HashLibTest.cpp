/*
 * Checks the hash library against fixed values and against a second implementation in this file
 * that works on single bytes. The fixed values anchor both, and after that the second one can
 * supply expected results for random data, UTF-16 text and the file name buffer. The file key
 * tests set modification times explicitly, so their results do not depend on when they run.
 */
#include "foundation/HashLib.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A second, independent SuperFastHash written byte by byte, with the signedness of the odd tail
// byte as a switch, to cross-check the library and to prove the test data really depends on it.
uint32_t ReferenceHash(const std::vector<uint8_t>& bytes, bool signedTail = true)
{
    const size_t n = bytes.size();
    if (n == 0)
        return 0;
    // The length seeds the hash, so inputs that differ just in their number of zero bytes start
    // from different states.
    uint32_t h = static_cast<uint32_t>(n);
    // Builds a 16-bit word low byte first from single bytes, which makes the result independent of
    // the machine's byte order and of alignment.
    auto word = [&](size_t at) { return uint32_t(bytes[at]) + 256u * uint32_t(bytes[at + 1]); };
    // A byte of 128 or more is sign-extended to 32 bits: 0x80 becomes -128, which is 0xFFFFFF80
    // after the wrap to unsigned.
    auto tailByte = [&](size_t at) -> uint32_t {
        const int v = bytes[at];
        return signedTail && v >= 128 ? uint32_t(v - 256) : uint32_t(v);
    };
    size_t at = 0;
    while (n - at >= 4) {
        h = h + word(at);
        h = (h << 16) ^ ((word(at + 2) << 11) ^ h);
        h = h + (h >> 11);
        at += 4;
    }
    // One to three bytes can remain after the blocks of four. The odd last byte goes through
    // tailByte, whereas a pair is read as an unsigned word.
    if (n - at == 3) {
        h = h + word(at);
        h = h ^ (h << 16);
        h = h ^ (tailByte(at + 2) << 18);
        h = h + (h >> 11);
    } else if (n - at == 2) {
        h = h + word(at);
        h = h ^ (h << 11);
        h = h + (h >> 17);
    } else if (n - at == 1) {
        h = h + tailByte(at);
        h = h ^ (h << 10);
        h = h + (h >> 1);
    }
    // Final mixing spreads the last bytes over the whole word. Zero stays zero through these
    // steps, which is why "\xff" hashes to 0: seed 1 plus -1 is 0 before they start.
    h = h ^ (h << 3);
    h = h + (h >> 5);
    h = h ^ (h << 4);
    h = h + (h >> 17);
    h = h ^ (h << 25);
    h = h + (h >> 6);
    return h;
}

// Converting char to uint8_t maps "\x80" to 128 whether or not the platform's char is signed.
std::vector<uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

} // namespace

TEST(SuperFastHash, ReferenceVectors)
{
    struct Case {
        std::string data;
        uint32_t expected;
        // True when the unsigned variant of the reference gives a different hash, which takes an
        // odd length and a last byte of 128 or more.
        bool dependsOnSignedTail;
    };
    // Expected values computed with a separate script implementation of the published algorithm.
    const Case cases[] = {
        {"", 0x00000000u, false},
        {"a", 0x115ea782u, false},
        {"\x80", 0xf30533c4u, true},    // mixes -128, not 128
        {"\xff", 0x00000000u, true},    // -1 cancels the seed 1 exactly
        {"ab", 0x516b8b44u, false},
        {"\x80\xff", 0x34e99c25u, false}, // a two-byte tail is an unsigned word
        {"abc", 0xd2be198au, false},
        {"ab\x80", 0x81aa4bd5u, true},
        {"\x01\x02\xfe", 0x7c6ece30u, true},
        {"abcd", 0xdad8b8dbu, false},
        {"\xde\xad\xbe\xef\x80", 0xbb22e35bu, true},
        {"Hello, World!", 0x86956be9u, false},
        {"\xf0\x9f\x8e\xa8\xc3", 0x1694a015u, true},
        {"The quick brown fox jumps over the lazy dog", 0x05bf7ce3u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data));
        EXPECT_EQ(SuperFastHash(c.data.data(), int64_t(c.data.size())), c.expected);
        EXPECT_EQ(ReferenceHash(Bytes(c.data)), c.expected);
        // Confirms the flag in both directions, so a case meant to catch a wrong sign cannot
        // silently stop doing so.
        EXPECT_EQ(ReferenceHash(Bytes(c.data), false) != c.expected, c.dependsOnSignedTail);
    }
}

TEST(SuperFastHash, MatchesReferenceForEveryLengthAndAlignment)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<uint8_t> storage(200);
    for (auto& b : storage)
        b = static_cast<uint8_t>(random());
    // Four neighboring offsets cover the four possible alignments to a 4-byte boundary, and the
    // lengths cover every tail size from 0 to 3. At most 3 + 70 = 73 of the 200 bytes are used.
    for (size_t offset = 0; offset < 4; ++offset) {
        for (size_t length = 0; length <= 70; ++length) {
            const std::vector<uint8_t> slice(storage.begin() + offset, storage.begin() + offset + length);
            EXPECT_EQ(SuperFastHash(storage.data() + offset, int64_t(length)), ReferenceHash(slice))
                << "offset " << offset << " length " << length;
        }
    }
}

TEST(SuperFastHash, MissingBufferOrLengthGivesZero)
{
    const char data[] = "abcd";
    EXPECT_EQ(SuperFastHash(nullptr, 4), 0u);
    EXPECT_EQ(SuperFastHash(data, 0), 0u);
    EXPECT_EQ(SuperFastHash(data, -3), 0u);
}

TEST(HashWrappers, HashTheExpectedBytes)
{
    // Starts with a nonzero value so that the zero expected below has to be written by the call.
    uint32_t out = 0xDEADBEEF;
    HashBuffer("", 0, out);
    EXPECT_EQ(out, 0u);
    HashBuffer("ab\x80", 3, out);
    EXPECT_EQ(out, 0x81aa4bd5u);

    EXPECT_EQ(HashAnsiString(QByteArray("ab\x80")), 0x81aa4bd5u);
    EXPECT_EQ(HashAnsiString(QByteArray()), 0u);

    // UTF-16 code units, low byte first, no terminator.
    const QString text = QString::fromUtf16(u"A\u20AC\U0001F3A8");
    // The euro sign is 0x20AC and gives AC 20. The last character lies beyond 16 bits and becomes
    // the surrogates D83C and DFA8, so three characters make eight bytes.
    const std::vector<uint8_t> utf16 = {0x41, 0x00, 0xAC, 0x20, 0x3C, 0xD8, 0xA8, 0xDF};
    EXPECT_EQ(HashWideString(text), ReferenceHash(utf16));
    EXPECT_EQ(HashWideString(QString()), 0u);
}

TEST(HashFileNameAndDate, KeysTheNameAndTheFileDate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("brush.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const auto setDate = [&](const QDateTime& when) {
        QFile f(path);
        // Setting the time needs an open file, and ReadWrite opens it without truncating its
        // content.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // The seconds are even and the later date is two seconds on, so the two stay distinct even
    // where dates are kept in two-second steps.
    const QDateTime first(QDate(2021, 3, 4), QTime(5, 6, 8));
    setDate(first);
    const int32_t key = HashFileNameAndDate(path);
    EXPECT_EQ(HashFileNameAndDate(path), key);

    setDate(first.addSecs(2));
    const int32_t later = HashFileNameAndDate(path);
    EXPECT_NE(later, key);
    setDate(first);
    // Restoring the date restores the key, so it depends on the date itself and not on the number
    // of changes.
    EXPECT_EQ(HashFileNameAndDate(path), key);

    // Another name with the same date gives another key.
    ASSERT_TRUE(QFile::copy(path, dir.filePath("brush2.xml")));
    {
        // The copy gets its date set explicitly, which leaves the name as the one difference
        // between the keys.
        QFile f(dir.filePath("brush2.xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(first, QFileDevice::FileModificationTime));
    }
    EXPECT_NE(HashFileNameAndDate(dir.filePath("brush2.xml")), key);
}

TEST(HashFileNameAndDate, HashesAZeroFilledBufferOf512Characters)
{
    // A file that does not exist has no date, so the key is that of the bare name: the inverted
    // hash of all 1024 bytes of the zero-filled UTF-16 buffer.
    const QString name = QStringLiteral("/nonexistent-folder/\u00C4rger.pap");
    std::vector<uint8_t> buffer(1024, 0);
    for (qsizetype i = 0; i < name.size(); ++i) {
        buffer[2 * i] = static_cast<uint8_t>(name[i].unicode() & 0xFF);
        buffer[2 * i + 1] = static_cast<uint8_t>(name[i].unicode() >> 8);
    }
    EXPECT_EQ(HashFileNameAndDate(name), static_cast<int32_t>(~ReferenceHash(buffer)));

    // Only the first 511 characters count; the last one of the buffer always stays zero.
    const QString longName = QStringLiteral("/nonexistent/") + QString(600, QLatin1Char('x'));
    // The name has 13 + 600 = 613 characters, so its tail is cut. In the next check "y" would be
    // character 512 and is dropped. With 510 characters the last counted place holds zero instead
    // of "x", and the key changes.
    EXPECT_EQ(HashFileNameAndDate(longName.left(511)), HashFileNameAndDate(longName));
    EXPECT_EQ(HashFileNameAndDate(longName.left(511) + "y"), HashFileNameAndDate(longName));
    EXPECT_NE(HashFileNameAndDate(longName.left(510)), HashFileNameAndDate(longName));
}
