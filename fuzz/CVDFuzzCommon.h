#pragma once
// Shared set-up of the document-file fuzz targets: the input becomes the
// blocks behind a fixed small header, so the fuzzer spends its time inside
// the block readers rather than on header checks.

#include "files/CVDReaders.h"
#include "operations/PaintFormHelper.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

inline void RunCVDReader(const uint8_t* data, size_t size, uint8_t version)
{
    static const bool once = [] {
        // Documents are refused above 64 MiB, as a machine with that much
        // free memory would.
        AvailableMemoryHook = [] { return int64_t(64) << 20; };
        return true;
    }();
    (void)once;
    QByteArray file("CVD", 3);
    file.append(char(version));
    const int32_t first = 64, second = 48, resolution = 72;
    for (int32_t value : {first, second, resolution, 0, 0})
        for (int shift = 0; shift < 32; shift += 8)
            file.append(char((uint32_t(value) >> shift) & 0xFF));
    file.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TCVDFileReader reader{QString()};
    reader.LoadFrom(&buffer);
}
