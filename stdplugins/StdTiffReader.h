#pragma once

// Reads the TIFF files whose colours a premultiplying reader would change:
// 8-bit RGB or RGBA with unassociated alpha, pixels interleaved, in strips.
// Qt's TIFF reader hands such files over premultiplied, which loses the
// colour of every partly transparent pixel (all of it at alpha 1).

#include <QImage>
#include <QString>

#include <cstdint>

namespace stdplugins {

enum class TTiffRead {
    Done,        // image holds the pixels (ARGB32, or RGB32 without alpha)
    NotHandled,  // another layout: let the general reader take it
    Failed       // a damaged file, or one over the limits
};

// maxSide: the largest width and height accepted; maxBytes: the most the
// 32-bit image may take. Nothing is allocated for a file over the limits.
TTiffRead ReadPlainTiff(const QString& fileName, int32_t maxSide, int64_t maxBytes, QImage& image);

} // namespace stdplugins
