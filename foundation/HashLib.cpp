/*
 * Computes 32-bit hashes of bytes and texts and derives lookup keys from them. SuperFastHash does
 * the arithmetic; the text functions decide which bytes it sees, feeding UTF-16 low byte first so
 * that results agree between hosts. Nothing is kept between calls. Keys stored in files depend on
 * each shift and cast here, so a changed step makes them stop matching.
 */
#include "foundation/HashLib.h"

#include <algorithm>
#include <array>
#include <bit>

#include "foundation/FileHelpers.h"

namespace {

inline uint32_t Get16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Widens the byte with its sign: 0x80 becomes 0xFFFFFF80. A plain unsigned widening would change
// the hash of data whose odd tail byte is 0x80 or above.
inline uint32_t SignedByte(uint8_t b)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
}

// The date part of the file key. The format only has to be stable for one DOS date/time value,
// so it is fixed rather than locale-dependent (a locale change would otherwise throw away every
// cache entry). A file without a date (missing, a folder) contributes no text.
QString DosDateTimeText(int32_t dosDateTime)
{
    if (dosDateTime == -1)
        return {};
    const auto v = static_cast<uint32_t>(dosDateTime);
    const uint32_t date = v >> 16, time = v & 0xFFFF;
    // Seconds are stored in units of two. The date word 0x5A21 gives 1980 + 45, month 1 and day 1,
    // so the text starts with "2025-01-01".
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                             date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
}

} // namespace

uint32_t SuperFastHash(const void* data, int64_t length)
{
    if (data == nullptr || length <= 0)
        return 0;
    auto p = static_cast<const uint8_t*>(data);
    uint32_t hash = static_cast<uint32_t>(length);
    // Bytes left after the four-byte rounds: a length of 7 gives one round and 3 tail bytes.
    const int rem = static_cast<int>(length & 3);

    for (int64_t rounds = length >> 2; rounds > 0; --rounds) {
        hash += Get16(p);
        const uint32_t tmp = (Get16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        p += 4;
        hash += hash >> 11;
    }

    switch (rem) {
    case 3:
        hash += Get16(p);
        hash ^= hash << 16;
        hash ^= SignedByte(p[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += Get16(p);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += SignedByte(p[0]);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }

    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

void HashBuffer(const void* data, int64_t length, uint32_t& hash)
{
    hash = 0;
    hash = SuperFastHash(data, length);
}

uint32_t HashWideString(const QString& text)
{
    // The code units are hashed as little-endian bytes on every host.
    if constexpr (std::endian::native == std::endian::little)
        return SuperFastHash(text.utf16(), int64_t(text.size()) * 2);
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 * i] = static_cast<char>(u & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(u >> 8);
    }
    return SuperFastHash(bytes.constData(), bytes.size());
}

uint32_t HashAnsiString(const QByteArray& text)
{
    return SuperFastHash(text.constData(), text.size());
}

int32_t HashFileNameAndDate(const QString& fileName)
{
    constexpr qsizetype kChars = 512;
    const QString text = fileName + DosDateTimeText(GetFileDosDateTime(fileName));
    std::array<uint8_t, kChars * 2> buffer{};
    // Text beyond 511 units is cut, which leaves at least one zero unit. The full 1024 bytes are
    // hashed whatever the text length, so the seed is constant and no tail bytes occur.
    const qsizetype n = std::min(text.size(), kChars - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        buffer[2 * i] = static_cast<uint8_t>(u & 0xFF);
        buffer[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    return static_cast<int32_t>(~SuperFastHash(buffer.data(), static_cast<int64_t>(buffer.size())));
}

QString UpperCaseUnits(const QString& text)
{
    QString result(text);
    for (QChar& c : result)
        c = c.toUpper();
    return result;
}

uint32_t PresetId(const QString& name)
{
    // Names that differ only in case get the same id, since the units are upper-cased before
    // hashing.
    return HashWideString(UpperCaseUnits(name));
}
