/*
 * Assembles document files in memory and runs them through the writer and reader. The TFileBytes
 * methods append to Data and return the object, so calls chain and one record can become the
 * payload of a block. Numbers are stored low byte first. LoadBytes collects the reader's results,
 * including ownership of the document, in a TLoadResult that outlives the reader.
 */
#pragma once
// Byte builders and helpers shared by the document-file tests.

#include "files/CVDReaders.h"
#include "files/CVDWriters.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// A chain started on a temporary returns a reference to it, so keep the result by value; a
// reference held past the statement would dangle.
struct TFileBytes {
    QByteArray Data;
    TFileBytes& U8(uint8_t v)
    {
        Data.append(char(v));
        return *this;
    }
    TFileBytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    TFileBytes& I32(int32_t v)
    {
        const uint32_t u = uint32_t(v);
        return U8(uint8_t(u)).U8(uint8_t(u >> 8)).U8(uint8_t(u >> 16)).U8(uint8_t(u >> 24));
    }
    TFileBytes& Raw(const QByteArray& b)
    {
        Data.append(b);
        return *this;
    }
    TFileBytes& Fill(int n, uint8_t v)
    {
        Data.append(n, char(v));
        return *this;
    }
    // Writes no length: short text is filled up with zeros and text beyond units is cut off.
    TFileBytes& Wide(const QString& text, int units)
    {
        for (int i = 0; i < units; ++i)
            U16(i < text.size() ? text.at(i).unicode() : 0);
        return *this;
    }
    // Length byte, text, then zeros, so the field takes capacity + 1 bytes. The text must fit, as
    // it is not cut here.
    TFileBytes& Short(const QByteArray& text, int capacity)
    {
        U8(uint8_t(text.size()));
        Data.append(text);
        return Fill(capacity - int(text.size()), 0);
    }
    TFileBytes& Block(uint32_t id, const TFileBytes& payload)
    {
        I32(int32_t(id)).I32(int32_t(payload.Data.size()));
        return Raw(payload.Data);
    }
    TFileBytes& Header(uint8_t version, int32_t first, int32_t second, int32_t resolution, int32_t f16 = 0,
                       uint32_t f20 = 0)
    {
        Data.append("CVD", 3);
        return U8(version).I32(first).I32(second).I32(resolution).I32(f16).I32(int32_t(f20));
    }
};

// Returns an empty array when the writer reports failure.
inline QByteArray SaveToBytes(TCVDGenericFileWriter& writer)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!writer.ExecuteOn(&buffer))
        return QByteArray();
    return buffer.data();
}

struct TLoadResult {
    bool Success = false;
    uint8_t Kind = 0;
    uint8_t Errors = 0;
    uint8_t Flags = 0;
    QString MissingFonts;
    std::unique_ptr<TCVDDocument> Document;
};

inline TLoadResult LoadBytes(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TCVDFileReader reader{QString()};
    TLoadResult result;
    result.Success = reader.LoadFrom(&buffer);
    result.Kind = reader.ReaderKind();
    result.Errors = reader.Errors();
    result.Flags = reader.Flags();
    result.MissingFonts = reader.GetMissingFonts();
    result.Document = reader.TakeDocument();
    return result;
}
