// The standard plug-in library: loaded right after the dialog manager. It
// registers loaders and savers for the common image formats and moves the
// pixels through the host's document, layer and pixel-data blocks; the
// decoding and encoding are Qt's image readers and writers.

#include "platform/CVSaveFile.h"
#include "platform/FileVersionRecord.h"
#include "stdplugins/StdPluginSupport.h"
#include "stdplugins/StdTiffReader.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <cstring>
#include <vector>

// The version record the system report reads.
CORVENNA_DEFINE_FILE_VERSION_RECORD();

namespace {

// The largest side the host accepts for a document, and the most bytes a
// decoder may allocate (a small file that claims a huge image is refused
// before anything is allocated).
constexpr int32_t MaxSide = 24999;
// Counted in MiB, as Qt's reader expects. An image of 24999 by 24999 pixels at 4 bytes each needs
// about 2384 MiB, so this limit can refuse an image whose sides are both allowed.
constexpr int AllocationLimitMiB = 2048;

// One row ties the host's two ids to Qt's format name. Registration, the lookup by id, loading and
// saving all work from these rows.
struct TFormat
{
    const char* LoaderId;
    const char* SaverId;
    const char16_t* Name;
    const char16_t* Extensions;
    const char* QtFormat;    // Qt's image format name
    int32_t SaveCapabilities;
    // Decides which pixel layout saving asks the host for. Loading does not use it and goes by the
    // decoded image's own alpha channel.
    bool Alpha;              // the format keeps transparency
};

// Ids must differ between rows, as FormatOfId takes the first match. The strings are literals, so
// the pointers handed to the host stay valid while the library is loaded.
const TFormat Formats[] = {
    {"CORVENNA_PNG_LOADER", "CORVENNA_PNG_SAVER", u"PNG", u"PNG", "png", 0, true},
    {"CORVENNA_JPEG_LOADER", "CORVENNA_JPEG_SAVER", u"JPEG", u"JPG,JPEG,JPE", "jpeg", 0, false},
    {"CORVENNA_BMP_LOADER", "CORVENNA_BMP_SAVER", u"Windows Bitmap", u"BMP", "bmp", 0, false},
    {"CORVENNA_TIFF_LOADER", "CORVENNA_TIFF_SAVER", u"TIFF", u"TIF,TIFF", "tiff", 0, true},
};

// Changes the pointer's type without copying, so the text must live as long as the host reads it.
const CVChar16* Text16(const char16_t* text)
{
    return reinterpret_cast<const CVChar16*>(text);
}

// Copies the host's text into a QString, so the host's buffer is not needed afterwards. A null
// pointer gives an empty string.
QString FromHost(const CVChar16* text)
{
    if (text == nullptr)
        return QString();
    qsizetype length = 0;
    // Stops at the terminator or after 32767 units, which bounds the reading when no terminator
    // comes; longer text is cut there.
    while (length < 32767 && text[length] != 0)
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// F must be the function type that belongs to the slot: the cast is unchecked, and a wrong pair
// would still compile. Callers test the result for null before calling it.
template<class F>
F Op(const void* table, int32_t slot)
{
    return reinterpret_cast<F>(CVPluginBlockOperation(table, slot));
}

// The same for operations reached from a document or pixel-data handle instead of a host block.
template<class F>
F HandleOp(const void* handle, int32_t slot)
{
    return reinterpret_cast<F>(CVPluginHandleOperation(handle, slot));
}

bool QtSupports(const char* format, bool writing)
{
    const QList<QByteArray> formats =
        writing ? QImageWriter::supportedImageFormats() : QImageReader::supportedImageFormats();
    // The comparison is exact, and Qt lists its format names in lower case, so the table's names
    // must be lower case too.
    return formats.contains(QByteArray(format));
}

// Loader and saver ids lead to the same row; PLGMain tells the two apart afterwards. A null or
// unknown id gives null.
const TFormat* FormatOfId(const char* id)
{
    if (id == nullptr)
        return nullptr;
    for (const TFormat& format : Formats)
        if (std::strcmp(id, format.LoaderId) == 0 || std::strcmp(id, format.SaverId) == 0)
            return &format;
    return nullptr;
}

// Hands the host a message key, not finished text. Without the dialog function the error stays
// silent, and the caller still returns 1.
void ReportError(const CVPluginHostRecord* host, const char16_t* key)
{
    if (auto error = Op<CVDialogErrorFunc>(host->DialogBlock, CV_DIALOG_ERROR))
        error(Text16(key));
}

QString CurrentFileName(const CVPluginHostRecord* host)
{
    auto getName = Op<CVFileGetFileNameFunc>(host->HostGetBlock(CV_BLOCK_FILE), CV_FILE_GET_FILE_NAME);
    return getName != nullptr ? FromHost(getName()) : QString();
}

// Decodes the whole file first, then creates the document and copies the pixels row by row, so a
// file that cannot be read leaves no new document behind. Returns 0 when every row was taken,
// otherwise 1.
int32_t LoadImage(const CVPluginHostRecord* host, const TFormat& format)
{
    const QString fileName = CurrentFileName(host);
    QImage image;
    // TIFF with unassociated alpha is read as it is stored: Qt's reader
    // would premultiply it and lose the colours under partial alpha.
    stdplugins::TTiffRead tiff = stdplugins::TTiffRead::NotHandled;
    // Widened to 64 bits before the shift, because 2048 MiB is 2147483648 bytes, one more than a
    // 32-bit signed integer holds.
    if (std::strcmp(format.QtFormat, "tiff") == 0)
        tiff = stdplugins::ReadPlainTiff(fileName, MaxSide, int64_t(AllocationLimitMiB) << 20, image);
    if (tiff == stdplugins::TTiffRead::Failed) {
        ReportError(host, u"ERRORMESSAGE_READERROR");
        return 1;
    }
    // Reached for the other formats and for TIFF files the plain reader left to Qt; after a
    // successful plain read the image is already filled.
    if (tiff == stdplugins::TTiffRead::NotHandled) {
        QImageReader reader(fileName, format.QtFormat);
        reader.setAllocationLimit(AllocationLimitMiB);
        // Asked before the pixels are decoded, so too large a side is refused early. A file whose
        // size Qt cannot tell is refused as well.
        const QSize size = reader.size();
        if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > MaxSide
            || size.height() > MaxSide) {
            ReportError(host, u"ERRORMESSAGE_READERROR");
            return 1;
        }
        image = reader.read();
        // The decoded image must have the size that was checked above, otherwise the side limit
        // would not hold for it.
        if (image.isNull() || image.size() != size) {
            ReportError(host, u"ERRORMESSAGE_READERROR");
            return 1;
        }
    }
    const bool alpha = image.hasAlphaChannel();
    // Brings every source to 4 bytes a pixel, which the row loop below relies on. ARGB32 holds
    // colours that are not multiplied by alpha.
    image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    const void* documents = host->HostGetBlock(CV_BLOCK_DOCUMENT);
    const void* layers = host->HostGetBlock(CV_BLOCK_LAYER);
    const void* data = host->HostGetBlock(CV_BLOCK_DATA_ACCESS);
    auto createNew = Op<CVDocumentCreateNewFunc>(documents, CV_DOCUMENT_CREATE_NEW);
    auto getLayer = Op<CVLayerGetFunc>(layers, CV_LAYER_GET);
    auto getLayerData = Op<CVDataGetLayerDataFunc>(data, CV_DATA_GET_LAYER_DATA);
    // Checked before createNew is called, so a host lacking one of the three gets no empty
    // document.
    if (createNew == nullptr || getLayer == nullptr || getLayerData == nullptr)
        return 1;
    // An opaque image gets a background layer, one with alpha a transparent layer.
    void* document = createNew(Text16(reinterpret_cast<const char16_t*>(fileName.utf16())), image.width(),
                               image.height(), alpha ? 2 : 0);
    if (document == nullptr)
        return 1;  // the host refused (size or memory) and said why
    if (auto setDpi = HandleOp<CVDocumentSetIntFunc>(document, CV_DOCUMENT_HANDLE_SET_DPI)) {
        // Qt counts dots per metre and an inch is 0.0254 m: 11811 * 0.0254 is 299.9994, rounded to
        // 300. The horizontal value stands for both directions, and 0 leaves the host's own
        // setting.
        const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
        if (dpi > 0)
            setDpi(document, dpi);
    }
    void* access = getLayerData(getLayer(document, 0), 0);
    auto getFormat = HandleOp<CVDataGetIntFunc>(access, CV_DATA_HANDLE_GET_COLOR_FORMAT);
    auto getSize = HandleOp<CVDataGetSizeFunc>(access, CV_DATA_HANDLE_GET_SIZE);
    auto setRow = HandleOp<CVDataLineFunc>(access, CV_DATA_HANDLE_SET_ROW);
    if (access == nullptr || getFormat == nullptr || getSize == nullptr || setRow == nullptr)
        return 1;
    CVPluginSize mapSize {0, 0};
    getSize(&mapSize, access);
    const int32_t colorFormat = getFormat(access);
    // The rows are sized from the image, so the layer must match it exactly. Formats 1 and 2 are
    // the ones the copy can produce, with 3 and 4 bytes a pixel.
    if (mapSize.Width != image.width() || mapSize.Height != image.height() || (colorFormat != 1 && colorFormat != 2))
        return 1;
    const int bpp = colorFormat == 2 ? 4 : 3;
    // One buffer serves all rows: at a width of 100 it holds 300 or 400 bytes, without padding.
    std::vector<uint8_t> row(size_t(image.width()) * size_t(bpp));
    for (int y = 0; y < image.height(); ++y) {
        // Qt's 32-bit pixels lie in memory as blue, green, red, alpha: the
        // host's BGRA as it is, its RGB without the fourth byte.
        const uint8_t* source = image.constScanLine(y);
        if (bpp == 4) {
            std::memcpy(row.data(), source, row.size());
        } else {
            // Drops each fourth byte: pixel 2 is taken from source bytes 8 to 10 and goes to row
            // bytes 6 to 8.
            for (int x = 0; x < image.width(); ++x)
                std::memcpy(&row[size_t(x) * 3], source + size_t(x) * 4, 3);
        }
        if (setRow(access, y, row.data()) != 0)
            return 1;
    }
    return 0;
}

// Takes the active document's pixels from the host into a QImage, sets the resolution and writes
// the file. The target is opened after all pixels have arrived, so a failure in fetching them does
// not touch it.
int32_t SaveImage(const CVPluginHostRecord* host, const TFormat& format)
{
    const QString fileName = CurrentFileName(host);
    auto getActive = Op<CVDocumentGetActiveFunc>(host->HostGetBlock(CV_BLOCK_DOCUMENT), CV_DOCUMENT_GET_ACTIVE);
    auto getImageData = Op<CVDataGetImageDataFunc>(host->HostGetBlock(CV_BLOCK_DATA_ACCESS), CV_DATA_GET_IMAGE_DATA);
    if (fileName.isEmpty() || getActive == nullptr || getImageData == nullptr)
        return 1;
    void* document = getActive();
    // Formats that keep transparency ask with 2, the others with 0. What really arrives is read
    // from the handle as bytes a pixel below.
    void* access = document != nullptr ? getImageData(document, format.Alpha ? 2 : 0) : nullptr;
    auto getSize = HandleOp<CVDataGetSizeFunc>(access, CV_DATA_HANDLE_GET_SIZE);
    auto getBpp = HandleOp<CVDataGetIntFunc>(access, CV_DATA_HANDLE_GET_BPP);
    auto getRow = HandleOp<CVDataLineFunc>(access, CV_DATA_HANDLE_GET_ROW);
    if (access == nullptr || getSize == nullptr || getBpp == nullptr || getRow == nullptr)
        return 1;
    CVPluginSize size {0, 0};
    getSize(&size, access);
    const int32_t bpp = getBpp(access);
    // The size and depth are checked before they set the image and row buffer sizes; another depth
    // would not fit the two copy branches.
    if (size.Width < 1 || size.Height < 1 || size.Width > MaxSide || size.Height > MaxSide || (bpp != 3 && bpp != 4))
        return 1;
    QImage image(size.Width, size.Height, bpp == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Qt gives a null image when it cannot allocate the pixels.
    if (image.isNull())
        return 1;
    std::vector<uint8_t> row(size_t(size.Width) * size_t(bpp));
    for (int y = 0; y < size.Height; ++y) {
        if (getRow(access, y, row.data()) != 0)
            return 1;
        uint8_t* target = image.scanLine(y);
        if (bpp == 4) {
            std::memcpy(target, row.data(), row.size());
        } else {
            for (int x = 0; x < size.Width; ++x) {
                // Spreads 3 bytes to 4: pixel 1 moves from row bytes 3 to 5 to target bytes 4 to
                // 6, and byte 7 becomes 255, the value Qt expects there in RGB32.
                std::memcpy(target + size_t(x) * 4, &row[size_t(x) * 3], 3);
                target[size_t(x) * 4 + 3] = 255;
            }
        }
    }
    // A document without transparency is written without an alpha channel.
    if (image.hasAlphaChannel()) {
        bool opaque = true;
        // Both loops stop at the first pixel that is not fully opaque, so a full scan is needed
        // only when the alpha channel can be dropped.
        for (int y = 0; y < image.height() && opaque; ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width() && opaque; ++x)
                opaque = qAlpha(pixels[x]) == 255;
        }
        if (opaque)
            image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (auto getDpi = HandleOp<CVDocumentGetIntFunc>(document, CV_DOCUMENT_HANDLE_GET_DPI)) {
        const int dpi = getDpi(document);
        if (dpi > 0) {
            // The reverse of the conversion in LoadImage: 300 / 0.0254 is about 11811.02 and is
            // stored as 11811, which loads as 300 again.
            image.setDotsPerMeterX(qRound(dpi / 0.0254));
            image.setDotsPerMeterY(qRound(dpi / 0.0254));
        }
    }
    // Written beside the target and renamed over it only when whole.
    TCVSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        ReportError(host, u"ERRORMESSAGE_WRITEERROR");
        return 1;
    }
    // The writer gets an open device, so the format is named outright and does not depend on the
    // file name's extension.
    QImageWriter writer(&file, format.QtFormat);
    // Set for JPEG alone; the other formats keep the writer's default.
    if (std::strcmp(format.QtFormat, "jpeg") == 0)
        writer.setQuality(90);
    // Commit is not reached when the write fails, so a partly written image does not replace the
    // target.
    if (!writer.write(image) || !file.Commit()) {
        ReportError(host, u"ERRORMESSAGE_WRITEERROR");
        return 1;
    }
    return 0;
}

// False when the library's own entry cannot be registered. A missing loader or saver function, or
// a format Qt lacks, merely leaves out those entries and the result is still true.
bool Register(const CVPluginHostRecord* host)
{
    // The formats offered are the ones Qt's image plug-ins read and write at
    // this start, which a cached registration would not follow: the library
    // registers anew at every start.
    if (auto setFlags = Op<CVRegisterSetFlagsFunc>(host->RegistrationBlock, CV_REGISTER_SET_FLAGS))
        setFlags(CV_FLAG_NOT_CACHED);
    if (!stdplugins::RegisterDummy(host, "CORVENNA_STANDARD_LIBRARY"))
        return false;
    auto loader = Op<CVRegisterFileLoaderFunc>(host->RegistrationBlock, CV_REGISTER_FILE_LOADER);
    auto saver = Op<CVRegisterFileSaverFunc>(host->RegistrationBlock, CV_REGISTER_FILE_SAVER);
    for (const TFormat& format : Formats) {
        // Reading and writing are asked separately, so a format that Qt can read but not write is
        // offered for loading alone.
        if (loader != nullptr && QtSupports(format.QtFormat, false))
            loader(format.LoaderId, Text16(format.Name), Text16(format.Extensions));
        if (saver != nullptr && QtSupports(format.QtFormat, true))
            saver(format.SaverId, Text16(format.Name), Text16(format.Extensions), format.SaveCapabilities);
    }
    return true;
}

} // namespace

// The host's entry point for registering as well as for running a loader or saver. Answers 0 for
// success and 1 for every failure, an unknown command or id included.
CV_PLUGIN_EXPORT int32_t PLGMain(const char* id, int32_t command, const CVPluginHostRecord* host)
{
    // Comes first because everything after it reads fields of the host record.
    if (!stdplugins::HostFits(host))
        return 1;
    if (command == CV_COMMAND_REGISTER)
        return Register(host) ? 0 : 1;
    const TFormat* format = FormatOfId(id);
    if (command != CV_COMMAND_RUN || format == nullptr)
        return 1;
    // Turns an exception, such as a failed allocation of the row buffer, into the result 1 instead
    // of letting it pass into the host.
    try {
        // FormatOfId matched id against just these two names, so an id that is not the loader's is
        // the saver's.
        return std::strcmp(id, format->LoaderId) == 0 ? LoadImage(host, *format) : SaveImage(host, *format);
    } catch (...) {
        return 1;
    }
}
