/*
 * Converts text to and from a single-byte code page, where only 0x80-0x9F needs a table and other
 * bytes equal their code points. Decoding cannot fail, while encoding puts DefaultChar in place of
 * what has no byte.
 */
#include "platform/Win1252Codec.h"

#include <array>

namespace Win1252Codec {

namespace {

// 0x80-0x9F; the rest of the code page is identical to Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

char16_t ByteToUnicode(uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return char16_t(byte);
}

int UnicodeToByte(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return int(codePoint);
    if (codePoint > 0xFFFF)
        return -1;
    // The index is the byte's offset from 0x80: U+201C stands at 19 and gives 0x93. U+0081 maps to
    // itself, but U+0080 is absent and gives -1.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == codePoint)
            return int(0x80 + i);
    }
    return -1;
}

QString Decode(const QByteArray& bytes)
{
    // Left unfilled because the loop writes each element, one UTF-16 unit per byte.
    QString result(bytes.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(ByteToUnicode(uint8_t(bytes[i])));
    return result;
}

QByteArray Encode(const QString& text)
{
    QByteArray result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A pair yields one DefaultChar, so the result can be shorter than the text.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i; // outside the code page in any case
            result.append(DefaultChar);
            continue;
        }
        const int b = UnicodeToByte(c); // lone surrogates fall through to -1 below
        result.append(b < 0 || QChar::isSurrogate(c) ? DefaultChar : char(b));
    }
    return result;
}

} // namespace Win1252Codec
