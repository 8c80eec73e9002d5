/*
 * TAbrBytes is the writer, TTestAbrBrush the description of one brush, and the free functions turn
 * descriptions into records and files. A length stands before the data it counts, so inner records
 * are built in a writer of their own and measured before they are appended. AbrFileV12 takes
 * brushes, while AbrFileV6 takes finished records, which lets a test alter a record first.
 * AbrPixels serves both the writing and the comparison after an import.
 */
#pragma once

// ABR files built byte by byte (big-endian), for the import tests.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct TTestAbrBrush
{
    int32_t Width = 4;
    int32_t Height = 3;
    int16_t Spacing = 25;
    QString Name;              // version 2 only
    bool PackBits = false;
    // When set, it must hold Width * Height bytes row by row, because the packed form indexes it
    // with y * Width + x.
    std::vector<uint8_t> Pixels;  // empty: value (7x + 13y) & 255
    bool Computed = false;     // a computed brush (type 1) instead
};

// The methods return the writer so that calls can be chained in file order. Word keeps the low 16
// bits: 300 becomes 01 2C and -3 becomes FF FD.
class TAbrBytes
{
public:
    QByteArray Bytes;

    TAbrBytes& Word(int32_t v)
    {
        Bytes.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
        return *this;
    }
    TAbrBytes& Int(int32_t v)
    {
        // Shifting the unsigned value gives negative numbers their two's complement bytes: -1 is
        // written as four times FF.
        for (int shift = 24; shift >= 0; shift -= 8)
            Bytes.append(char((uint32_t(v) >> shift) & 0xFF));
        return *this;
    }
    TAbrBytes& Byte(int32_t v)
    {
        Bytes.append(char(v & 0xFF));
        return *this;
    }
    TAbrBytes& Raw(const QByteArray& b)
    {
        Bytes.append(b);
        return *this;
    }
};

inline std::vector<uint8_t> AbrPixels(const TTestAbrBrush& b)
{
    if (!b.Pixels.empty())
        return b.Pixels;
    std::vector<uint8_t> p;
    // Row by row from the top. The pixel at x = 1, y = 2 gets 7 + 26 = 33.
    for (int32_t y = 0; y < b.Height; ++y)
        for (int32_t x = 0; x < b.Width; ++x)
            p.push_back(uint8_t((7 * x + 13 * y) & 255));
    return p;
}

// Bounds, depth, compression and data of a sampled brush.
inline QByteArray AbrSampledData(const TTestAbrBrush& b)
{
    TAbrBytes r;
    // The bounds do not start at zero, so a reader must subtract to get the size. The default
    // brush of 4 x 3 is written as 10, 20, 13, 24.
    r.Int(10).Int(20).Int(10 + b.Height).Int(20 + b.Width);  // top, left, bottom, right
    r.Word(8).Byte(b.PackBits ? 1 : 0);
    const std::vector<uint8_t> pixels = AbrPixels(b);
    if (!b.PackBits) {
        r.Raw(QByteArray(reinterpret_cast<const char*>(pixels.data()), qsizetype(pixels.size())));
        return r.Bytes;
    }
    // Each row as literal runs of at most 128 bytes.
    std::vector<QByteArray> rows;
    // The rows are packed first and written afterwards, because the format puts the lengths of all
    // rows before the data of the first one.
    for (int32_t y = 0; y < b.Height; ++y) {
        QByteArray row;
        for (int32_t x = 0; x < b.Width; x += 128) {
            const int32_t n = std::min(128, b.Width - x);
            // The header of a literal run is its length minus one; the limit of 128 keeps it at
            // 127 or below, since higher byte values mean repeats. A row of 1000 bytes becomes
            // seven runs of 128 and one of 104, 1008 bytes in all.
            row.append(char(n - 1));
            row.append(reinterpret_cast<const char*>(pixels.data()) + size_t(y) * b.Width + x, n);
        }
        rows.push_back(row);
    }
    for (const QByteArray& row : rows)
        r.Word(int32_t(row.size()));
    for (const QByteArray& row : rows)
        r.Raw(row);
    return r.Bytes;
}

// A version 1 or 2 file.
inline QByteArray AbrFileV12(int32_t version, const std::vector<TTestAbrBrush>& brushes)
{
    TAbrBytes f;
    f.Word(version).Word(int32_t(brushes.size()));
    for (const TTestAbrBrush& b : brushes) {
        TAbrBytes r;
        if (b.Computed) {
            // misc, spacing, diameter, roundness, angle, hardness
            r.Int(0).Word(25).Word(19).Word(100).Word(0).Word(100);
            f.Word(1).Int(int32_t(r.Bytes.size())).Raw(r.Bytes);
            continue;
        }
        r.Int(0).Word(b.Spacing);
        if (version == 2) {
            // The length counts UTF-16 units including the closing zero: 6 for Kohle, and 1 for an
            // empty name, which is then just the zero.
            r.Int(int32_t(b.Name.size()) + 1);
            for (QChar c : b.Name)
                r.Word(c.unicode());
            r.Word(0);
        }
        r.Byte(1).Raw(QByteArray(8, 0)).Raw(AbrSampledData(b));
        f.Word(2).Int(int32_t(r.Bytes.size())).Raw(r.Bytes);
    }
    return f.Bytes;
}

// One version 6 record; extra bytes lengthen the record (its stored length
// then is no multiple of 4 unless padded).
inline QByteArray AbrRecordV6(int32_t subVersion, const TTestAbrBrush& b, int32_t extra = 0)
{
    TAbrBytes r;
    const QByteArray id = "$12345678-aaaa-bbbb-cccc-0123456789ab";
    r.Byte(int32_t(id.size())).Raw(id);
    // The gap between the identifier and the bounds depends on the sub-version, so reading with
    // the wrong one misses the bounds.
    r.Raw(QByteArray(subVersion == 1 ? 10 : 264, 0));
    r.Raw(AbrSampledData(b));
    r.Raw(QByteArray(extra, char(0x55)));
    TAbrBytes record;
    // The stored length excludes the zeros appended below. A reader has to round it up to a
    // multiple of 4 to find the next record.
    record.Int(int32_t(r.Bytes.size())).Raw(r.Bytes);
    while (record.Bytes.size() % 4 != 0)
        record.Byte(0);
    return record.Bytes;
}

inline QByteArray AbrFileV6(int32_t subVersion, const std::vector<QByteArray>& records)
{
    QByteArray body;
    for (const QByteArray& r : records)
        body += r;
    TAbrBytes f;
    // The section length covers the records together with their padding.
    f.Word(6).Word(subVersion).Raw("8BIMsamp").Int(int32_t(body.size())).Raw(body);
    return f.Bytes;
}
