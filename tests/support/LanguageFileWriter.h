/*
 * Builds a language file in memory and writes it to disk. An uncompressed header of 3097 bytes,
 * ending in the entry count, is followed by one zlib stream of 1032-byte records. Numbers are
 * little-endian and texts are UTF-16 of fixed width. The count and the stream's length can be
 * falsified to make damaged files.
 */
#pragma once

// Writes small language files for tests, in the layout the program reads.

#include "foundation/HashLib.h"
#include "platform/Win1252Codec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <vector>

struct TestLangEntry
{
    QString Source;   // the German text; hashed as Windows-1252
    int32_t Context;
    QString Text;
};

inline void AppendFixedText(QByteArray& out, const QString& text, int chars)
{
    // Counts UTF-16 units: "Autor" in 512 units is 5 characters and 507 zeros, 1024 bytes. Longer
    // text is cut and then has no closing zero.
    for (int i = 0; i < chars; ++i) {
        const char16_t c = i < text.size() ? text.at(i).unicode() : 0;
        out.append(char(c & 0xFF));
        out.append(char(c >> 8));
    }
}

inline void AppendInt32(QByteArray& out, int32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// count < 0 writes the real number of entries; truncateStream cuts the compressed data.
inline QByteArray MakeLanguageFile(uint8_t kind, int32_t id, const std::vector<TestLangEntry>& entries,
                                   int32_t count = -1, int truncateStream = 0)
{
    QByteArray out("CLF\x0A", 4);
    out.append(4, '\0');
    out.append(char(kind));
    AppendInt32(out, id);
    AppendFixedText(out, QStringLiteral("Autor"), 512);
    AppendFixedText(out, QStringLiteral("Test language %1").arg(id), 512);
    AppendFixedText(out, QStringLiteral("Kommentar"), 512);
    out.append(char(17));
    out.append(char(3));
    out.append(char(0xE9));
    out.append(char(0x07)); // 2025
    // The length is needed because the second byte is zero, where a plain string append would
    // stop.
    out.append("\x02\x00\x04\x01", 4);
    AppendInt32(out, count < 0 ? int32_t(entries.size()) : count);
    QByteArray raw;
    for (const TestLangEntry& e : entries) {
        // The source text itself is not stored, only its hash.
        AppendInt32(raw, int32_t(HashAnsiString(Win1252Codec::Encode(e.Source))));
        AppendInt32(raw, e.Context);
        AppendFixedText(raw, e.Text, 512);
    }
    // Goes in as the buffer's capacity and comes back from compress as the length really used.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
             uLong(raw.size()));
    packed.resize(qsizetype(size) - truncateStream);
    return out + packed;
}

inline bool WriteLanguageFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}
