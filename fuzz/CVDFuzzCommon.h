#pragma once
// Shared set-up of the document-file fuzz targets: the input becomes the
// blocks behind a fixed small header, so the fuzzer spends its time inside
// the block readers rather than on header checks (RunCVDReader); or the input
// is the whole file, header and reader choice included (RunCVDFile).

#include "files/CVDReaders.h"
#include "operations/PaintFormHelper.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

inline void RunCVDFile(QByteArray file)
{
    static const bool once = [] {
        // Documents and layers are refused above 64 MiB, as a machine with
        // that much free memory would.
        AvailableMemoryHook = [] { return int64_t(64) << 20; };
        return true;
    }();
    (void)once;
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TCVDFileReader reader{QString()};
    reader.LoadFrom(&buffer);
}

// mark: the header's last field (the compatibility mark picks the version-5
// body behind a version-4 header).
inline void RunCVDReader(const uint8_t* data, size_t size, uint8_t version, uint32_t mark = 0)
{
    QByteArray file("CVD", 3);
    file.append(char(version));
    const int32_t first = 64, second = 48, resolution = 72, sixteen = version == 4 && mark != 0 ? 2 : 0;
    for (int32_t value : {first, second, resolution, sixteen, int32_t(mark)})
        for (int shift = 0; shift < 32; shift += 8)
            file.append(char((uint32_t(value) >> shift) & 0xFF));
    file.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RunCVDFile(file);
}
