#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

// SuperFastHash (Paul Hsieh) and the keys built on it: translation tables, tool and plug-in ids,
// event-file checks and cache keys all rely on these values staying bit-exact.

// Seed is the length; 16-bit little-endian words, four bytes per round; the 1 to 3 tail bytes
// are mixed in with the last (or only) odd byte taken as a signed 8-bit value, as the
// published code does. A null buffer or a length of 0 or less gives 0.
uint32_t SuperFastHash(const void* data, int64_t length);

// hash is set to 0 first, then to the hash of the buffer.
void HashBuffer(const void* data, int64_t length, uint32_t& hash);

// Hash of the text's UTF-16 code units (two bytes each, little-endian, no terminator).
uint32_t HashWideString(const QString& text);

// Hash of the bytes of an 8-bit text (no terminator).
uint32_t HashAnsiString(const QByteArray& text);

// A key of a file version: the file name followed by the text of its last-write date, hashed in
// a zero-filled 512-character buffer and bit-inverted. It changes when the file's date changes.
int32_t HashFileNameAndDate(const QString& fileName);

// Upper-cased one UTF-16 unit at a time (QChar::toUpper), so that the length
// never changes ("ß" stays one unit): names compare and hash this way.
QString UpperCaseUnits(const QString& text);
// The id of a preset: the hash of its upper-cased name. The preset libraries
// look presets up by it and the recorded preset events carry it.
uint32_t PresetId(const QString& name);
