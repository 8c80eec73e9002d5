#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Windows-1252 <-> UTF-16, done with our own table (Qt has no codec for it).
// Bytes 0x80-0x9F map as Windows maps them; the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081.. and back, as the
// Windows conversion routines do. A character the code page cannot hold is
// written as "?", the code page's default character.
namespace Win1252Codec {

inline constexpr char DefaultChar = '?';

// The UTF-16 character of one byte (every byte has one).
char16_t ByteToUnicode(uint8_t byte);

// The byte of a Unicode code point, or -1 when the code page has none.
int UnicodeToByte(char32_t codePoint);

QString Decode(const QByteArray& bytes);

// One byte per code point: a surrogate pair (or a lone surrogate) gives one "?".
QByteArray Encode(const QString& text);

} // namespace Win1252Codec
