/*
 * Moves fields between event objects and byte blocks of fixed size. Each operation checks its
 * whole length first, then copies and advances pointer and position together, so the two stay in
 * step. A text fills a field of fixed width whatever its length, which keeps the offsets of later
 * fields constant.
 */
#include "history/EventDataAccess.h"

#include "platform/Win1252Codec.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace {

// position + count against the limit in 64 bits: no wrap-around lets a huge
// count pass.
bool Fits(uint32_t position, uint32_t count, uint32_t limit)
{
    // A 32-bit sum of 10 and 4294967290 would wrap to 4 and pass.
    return uint64_t(position) + count <= limit;
}

} // namespace

void TCVEventDataWriter::Check(uint32_t count) const
{
    if (!Fits(FPosition, count, FLimit))
        throw ECVEventStreamError(std::string("Stream write error"));
}

void TCVEventDataWriter::Write(const void* source, uint32_t count)
{
    Check(count);
    if (count > 0)
        std::memcpy(FCurrent, source, count);
    FCurrent += count;
    FPosition += count;
}

void TCVEventDataWriter::Skip(uint32_t count)
{
    Check(count);
    FCurrent += count;
    FPosition += count;
}

void TCVEventDataWriter::WriteWideText(const QString& text, uint32_t n)
{
    // The byte count n * 2 must fit 32 bits, or the product below would wrap and too small a
    // length would be checked.
    if (uint64_t(n) * 2 > UINT32_MAX)
        throw ECVEventStreamError(std::string("Stream write error"));
    Check(n * 2);
    std::vector<uint8_t> buffer(size_t(n) * 2, 0);
    // One unit is held back for the closing zero: n = 255 takes at most 254 units. n = 0 is
    // handled apart because n - 1 would give -1.
    const qsizetype units = n == 0 ? 0 : std::min<qsizetype>(text.size(), qsizetype(n) - 1);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = text.at(i).unicode();
        buffer[size_t(i) * 2] = uint8_t(unit & 0xFF);
        buffer[size_t(i) * 2 + 1] = uint8_t(unit >> 8);
    }
    Write(buffer.data(), uint32_t(buffer.size()));
}

void TCVEventDataWriter::WriteAnsiText(const QString& text, uint32_t n)
{
    Check(n);
    std::vector<uint8_t> buffer(n, 0);
    const QByteArray bytes = Win1252Codec::Encode(text);
    const qsizetype count = n == 0 ? 0 : std::min<qsizetype>(bytes.size(), qsizetype(n) - 1);
    if (count > 0)
        std::memcpy(buffer.data(), bytes.constData(), size_t(count));
    Write(buffer.data(), n);
}

void TCVEventDataReader::Check(uint32_t count) const
{
    if (!Fits(FPosition, count, FLimit))
        throw ECVEventStreamError(std::string("Stream read error"));
}

void TCVEventDataReader::Read(void* destination, uint32_t count)
{
    Check(count);
    if (count > 0)
        std::memcpy(destination, FCurrent, count);
    FCurrent += count;
    FPosition += count;
}

QString TCVEventDataReader::ReadWideText(uint32_t n)
{
    if (uint64_t(n) * 2 > UINT32_MAX)
        throw ECVEventStreamError(std::string("Stream read error"));
    Check(n * 2);
    QString text;
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t unit = char16_t(FCurrent[size_t(i) * 2] | (FCurrent[size_t(i) * 2 + 1] << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    // The whole field is passed over even when the text ended early, so the next read starts at
    // the next field.
    FCurrent += size_t(n) * 2;
    FPosition += n * 2;
    return text;
}

QString TCVEventDataReader::ReadAnsiText(uint32_t n)
{
    Check(n);
    // The search is bounded by n, so a field without a zero byte gives all n bytes as text.
    uint32_t length = 0;
    while (length < n && FCurrent[length] != 0)
        ++length;
    const QString text =
        Win1252Codec::Decode(QByteArray(reinterpret_cast<const char*>(FCurrent), qsizetype(length)));
    FCurrent += n;
    FPosition += n;
    return text;
}
