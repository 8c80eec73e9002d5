/*
 * Decodes one narrow TIFF layout into a QImage without altering the stored colours or alpha. The
 * tags are examined before pixel memory is reserved, and the stage reached decides the answer: an
 * unsuitable layout gives NotHandled, while a size over the limits or a later error gives Failed.
 * Rows are then converted one by one into a local image, which replaces the caller's image just
 * before Done is returned, so the other answers leave that image as it was.
 */
#include "stdplugins/StdTiffReader.h"

#include <QFile>

#include <tiffio.h>

#include <cstring>
#include <memory>
#include <vector>

namespace stdplugins {

namespace {

struct TTiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// libtiff reports to stderr unless told otherwise; the loader reports failures itself.
void Quiet(const char*, const char*, va_list) {}

} // namespace

TTiffRead ReadPlainTiff(const QString& fileName, int32_t maxSide, int64_t maxBytes, QImage& image)
{
    // libtiff keeps these handlers process-wide, so they stay in force after the return.
    TIFFSetErrorHandler(&Quiet);
    TIFFSetWarningHandler(&Quiet);
    std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFOpen(QFile::encodeName(fileName).constData(), "r"));
    if (!tiff)
        return TTiffRead::NotHandled;
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    // Absent SamplesPerPixel or BitsPerSample tags read as the TIFF default of 1, which the layout
    // test below turns away.
    if (TIFFIsTiled(tiff.get()) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)
        || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples)
        || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits)
        || !TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric)
        || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar))
        return TTiffRead::NotHandled;
    if (bits != 8 || photometric != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG || (samples != 3 && samples != 4))
        return TTiffRead::NotHandled;
    bool alpha = false;
    if (samples == 4) {
        uint16_t extraCount = 0;
        uint16_t* extra = nullptr;
        // Four samples alone do not make the fourth one alpha; it must be declared as
        // unassociated. The array behind extra belongs to libtiff and must not be freed here.
        if (!TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || extraCount != 1 || extra == nullptr
            || extra[0] != EXTRASAMPLE_UNASSALPHA)
            return TTiffRead::NotHandled;
        alpha = true;
    }
    if (width < 1 || height < 1 || width > uint32_t(maxSide) || height > uint32_t(maxSide)
        || int64_t(width) * int64_t(height) * 4 > maxBytes)
        return TTiffRead::Failed;
    // A scanline as libtiff reports it must hold exactly the pixels.
    const tmsize_t lineSize = TIFFScanlineSize(tiff.get());
    // The pixel loop consumes width * samples bytes of the line buffer, so a shorter line would be
    // overrun. A width of 100 with 4 samples needs 400.
    if (lineSize != tmsize_t(width) * samples)
        return TTiffRead::Failed;
    QImage result(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull())
        return TTiffRead::Failed;
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff.get(), line.data(), y, 0) < 0)
            return TTiffRead::Failed;
        // Red, green, blue (, alpha) into Qt's blue, green, red, alpha in memory.
        uint8_t* target = result.scanLine(int(y));
        const uint8_t* source = line.data();
        for (uint32_t x = 0; x < width; ++x, source += samples, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = alpha ? source[3] : 255;
        }
    }
    float resolution = 0;
    uint16_t unit = RESUNIT_INCH;
    // Without a usable resolution the image keeps Qt's default. The upper bound also keeps the
    // conversion to int in range.
    if (TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &resolution) && resolution > 0 && resolution < 1e6f) {
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
        // 300 per inch becomes 300 / 0.0254 = 11811.02, stored as 11811; 118 per centimetre
        // becomes 11800.
        const double perMeter = unit == RESUNIT_CENTIMETER ? resolution * 100.0 : resolution / 0.0254;
        result.setDotsPerMeterX(int(perMeter + 0.5));
        result.setDotsPerMeterY(int(perMeter + 0.5));
    }
    image = std::move(result);
    return TTiffRead::Done;
}

} // namespace stdplugins
