/*
 * Loads image stamps from IMS files and writes new ones, turning packed IMP files into the IMS
 * layout before the base class lists them. LoadFromFile checks the header, calls UnpackFile for a
 * packed file and hands the resulting path to the base loader. ReadStampHead is the shared gate
 * for sizes: ReadItemHead and UnpackFile both go through it before pixels are touched. The active
 * stamp's sheet sits in m_Sheet, refilled when the active index changes and released by Clear.
 * Files and sheets hold red first, while selections and the preview engine use blue first, so both
 * paths swap the channels.
 */
#include "presets/ImagestampLib.h"

#include "engine/FGE_Composite.h"
#include "foundation/LanguageManager.h"
#include "operations/ColorFormatConversionLib.h"
#include "paintcore/PaintCore_TipRotation.h"
#include "platform/CVSaveFile.h"
#include "presets/PresetJpegLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

TCVImageStampLibrary* ImageStampLibrary = nullptr;

const TCVPresetKind TCVImageStampLibrary::ImageStampKind = {
    "IMS",
    20,
    QStringLiteral(".ims"),
    QStringLiteral("Imagestamp"),
    QStringLiteral("Default Imagestamps.ims"),
    QStringLiteral("Custom Imagestamps.ims"),
    QStringLiteral("Custom Imagestamps.ims"),
    pckImageStamps,
    9,
    8,
    "Bildstempel werden geladen: %s",
    "Ein Bildstempel mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diesen "
    "Bildstempel.",
    PresetNameFieldSize + 20,
    PresetNameFieldSize + 20 + 4,
};

namespace {

// Distance from the start of an IMS item to its pixels: the name field and five int32 of 4 bytes.
// AddItem passes it on as the data offset, so it must follow any change to ItemBytes.
constexpr int32_t StampHeadSize = PresetNameFieldSize + 20;

// Reads the five int32 of a stamp's head and checks them.
void ReadStampHead(TCVPresetStream& stream, TCVImageStampItem& item)
{
    // Height comes before width for both the sheet and the frame. ItemBytes writes the same order;
    // changing only one side would transpose sheets that are not square.
    item.SheetHeight = stream.ReadInt32();
    item.SheetWidth = stream.ReadInt32();
    item.FrameHeight = stream.ReadInt32();
    item.FrameWidth = stream.ReadInt32();
    item.FrameCount = stream.ReadInt32();
    // The product is formed in 64 bits because two large int32 sides would overflow 32 bits before
    // the limit could catch them.
    if (item.SheetWidth < 1 || item.SheetHeight < 1
        || static_cast<int64_t>(item.SheetWidth) * item.SheetHeight > TCVImageStampLibrary::MaxSheetPixels)
        stream.Fail(QStringLiteral("stamp \"%1\" has the size %2 x %3")
                        .arg(item.Name)
                        .arg(item.SheetWidth)
                        .arg(item.SheetHeight));
    // With these bounds the grid holds at least one frame, and the division in StampGridFrameCount
    // never meets a zero side.
    if (item.FrameWidth < 1 || item.FrameHeight < 1 || item.FrameWidth > item.SheetWidth
        || item.FrameHeight > item.SheetHeight)
        stream.Fail(QStringLiteral("stamp \"%1\" has frames of %2 x %3")
                        .arg(item.Name)
                        .arg(item.FrameWidth)
                        .arg(item.FrameHeight));
    // Zero is legal and survives the clamp below as the mark for the whole grid; LoadSheet turns
    // it into a number. With a grid of 6 frames, a stored 10 becomes 6 and a stored 0 stays 0.
    if (item.FrameCount < 0)
        stream.Fail(QStringLiteral("stamp \"%1\" has %2 frames").arg(item.Name).arg(item.FrameCount));
    // A walk over more frames than the grid holds would leave the sheet.
    item.FrameCount = std::min(item.FrameCount,
                               StampGridFrameCount(item.SheetWidth, item.SheetHeight, item.FrameWidth, item.FrameHeight));
}

// Fixes the byte order to little endian whatever the host uses, matching how CheckFileKind reads
// the header's count.
QByteArray Int32Bytes(int32_t value)
{
    char b[4];
    qToLittleEndian<int32_t>(value, b);
    return QByteArray(b, 4);
}

}  // namespace

int32_t StampGridFrameCount(int32_t sheetWidth, int32_t sheetHeight, int32_t frameWidth, int32_t frameHeight)
{
    if (frameWidth < 1 || frameHeight < 1)
        return 0;
    // Integer division leaves out partial frames at the right and bottom edges. A sheet 100 wide
    // and 50 high with frames 30 wide and 20 high gives 2 rows x 3 columns = 6 frames.
    return (sheetHeight / frameHeight) * (sheetWidth / frameWidth);
}

TCVImageStampLibrary::TCVImageStampLibrary() : TCVGenericPresetLibrary(ImageStampKind) {}

TCVImageStampLibrary::~TCVImageStampLibrary()
{
    TCVImageStampLibrary::Clear();
}

void TCVImageStampLibrary::Clear()
{
    TCVGenericPresetLibrary::Clear();
    // The sheet belongs to the active stamp of the list just cleared, so it goes too;
    // GetSheetBuffer then returns an empty sheet with zero sizes.
    m_Sheet.Release();
}

// Refills m_Sheet in place: a reference from GetSheetBuffer stays valid, but pointers into its old
// pixels do not.
void TCVImageStampLibrary::ActiveIndexChanged()
{
    LoadActiveSheet();
}

bool TCVImageStampLibrary::CheckFileKind(const QString& fileName, bool& packed)
{
    packed = false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < PresetFileHeaderSize)
        return false;
    char header[PresetFileHeaderSize];
    if (file.read(header, PresetFileHeaderSize) != PresetFileHeaderSize)
        return false;
    const bool ims = std::memcmp(header, "IMS", 3) == 0;
    const bool imp = std::memcmp(header, "IMP", 3) == 0;
    // The cast keeps version bytes from 128 up from counting as negative where char is signed. A
    // count of zero is refused here, so a library without items does not load.
    if ((!ims && !imp) || static_cast<uint8_t>(header[3]) < 20 || qFromLittleEndian<int32_t>(header + 4) == 0)
        return false;
    packed = imp;
    return true;
}

QString TCVImageStampLibrary::UnpackCacheFolder() const
{
    return UserFolder() + QStringLiteral(" Cache");
}

// Converts the file item by item into a new IMS file. The result is true only after the whole
// output is committed; exceptions on the way are caught, their text is kept through SetLastError
// and the answer is false.
bool TCVImageStampLibrary::UnpackFile(const QString& fileName, QString& unpackedName)
{
    unpackedName = fileName;
    QFile source(fileName);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // Where the packed file's folder cannot be written, or is the factory
    // folder, which stays as installed, the unpacked form lives in the
    // per-user cache, made once per version of the packed file.
    const bool writable = QFileInfo(QFileInfo(fileName).path()).isWritable() && !IsFactoryFile(fileName);
    // In a writable folder the target is the packed file itself, which is still open as the
    // source. That works only because the output does not take its place before Commit.
    QString target = fileName;
    if (!writable) {
        target = QDir(UnpackCacheFolder()).filePath(QFileInfo(fileName).fileName());
        bool packed = true;
        // A cached copy is reused when it is no older than the packed file and its own header says
        // IMS. A missing or damaged copy fails CheckFileKind and is made again.
        if (QFileInfo(target).lastModified() >= QFileInfo(fileName).lastModified() && CheckFileKind(target, packed)
            && !packed) {
            unpackedName = target;
            return true;
        }
        if (!QDir().mkpath(UnpackCacheFolder()))
            return false;
    }
    try {
        TCVPresetStream stream(source, fileName);
        char tag[3];
        stream.Read(tag, 3);
        const uint8_t version = stream.ReadByte();
        const int32_t count = stream.ReadInt32();
        // Stricter than CheckFileKind, which lets later versions through: only version 20 of the
        // packed layout can be unpacked.
        if (std::memcmp(tag, "IMP", 3) != 0 || version != 20)
            return false;
        // Each packed item takes at least its head and the 4-byte alpha position, so a larger
        // count cannot be genuine. Testing it first bounds the loop before an output file is
        // opened.
        if (count < 0 || count > stream.Left() / (StampHeadSize + 4))
            stream.Fail(QStringLiteral("item count %1 does not fit into the file").arg(count));
        TCVSaveFile output(target);
        if (!output.open(QIODevice::WriteOnly)) {
            PresetShowFileError(10003, QFileInfo(target).fileName());
            return false;
        }
        // The count is written ahead of the items, so no stamp may be skipped later; one bad stamp
        // has to fail the whole file.
        const QByteArray header = MakePresetFileHeader("IMS", version, count);
        bool whole = output.write(header) == header.size();
        for (int32_t i = 0; i < count; ++i) {
            TCVImageStampItem item;
            // The name field is carried over as raw bytes and so stays exactly as stored. The
            // item's Name only receives its number, from 1 on, for error messages.
            const QByteArray nameField = stream.ReadBytes(PresetNameFieldSize);
            item.Name = QStringLiteral("%1").arg(i + 1);
            const int64_t headAt = stream.Position();
            ReadStampHead(stream, item);
            const int32_t alphaAt = stream.ReadInt32();
            const int64_t jpegAt = stream.Position();
            const int64_t pixels = static_cast<int64_t>(item.SheetWidth) * item.SheetHeight;
            // The JPEG fills the gap between its start and the alpha plane, so that gap must not
            // be empty. With the JPEG at 1000 and alpha at 5000 it has 4000 bytes, and a 10 x 10
            // sheet then needs a file of at least 5100 bytes. Comparing with the remaining size
            // avoids adding to a position taken from the file.
            if (alphaAt <= jpegAt || alphaAt > stream.Size() || pixels > stream.Size() - alphaAt)
                stream.Fail(QStringLiteral("stamp %1 has its alpha plane outside the file").arg(i + 1));
            const QByteArray jpeg = stream.ReadBytes(alphaAt - jpegAt);
            TCVJpegPicture picture;
            QString error;
            if (!DecodeJpeg(jpeg, false, MaxSheetPixels, picture, error))
                stream.Fail(error);
            // The copy loop below indexes both buffers by the sheet's pixel count without further
            // checks, so the decoded size and the three channels must match exactly.
            if (picture.Width != item.SheetWidth || picture.Height != item.SheetHeight || picture.Channels != 3)
                stream.Fail(QStringLiteral("the picture of stamp %1 is not the sheet's size").arg(i + 1));
            const QByteArray alpha = stream.ReadBytes(pixels);
            // The stored head as read (the frame count unclamped).
            stream.Seek(headAt);
            const QByteArray head = stream.ReadBytes(20);
            // Rereading the head moved the position back; the next item starts right behind this
            // alpha plane.
            stream.Seek(static_cast<int64_t>(alphaAt) + pixels);
            QByteArray rgba(static_cast<qsizetype>(pixels * 4), Qt::Uninitialized);
            for (int64_t p = 0; p < pixels; ++p) {
                // Joins three colour bytes and one alpha byte per pixel: pixel 2 takes colour
                // bytes 6 to 8 into 8 to 10 and its alpha into 11.
                std::memcpy(rgba.data() + 4 * p, picture.Pixels.data() + 3 * p, 3);
                rgba[static_cast<qsizetype>(4 * p + 3)] = alpha[static_cast<qsizetype>(p)];
            }
            const QByteArray itemHead = nameField + head;
            // Once a write falls short, the flag stays false and later writes are skipped, though
            // the remaining items are still read and checked.
            whole = whole && output.write(itemHead) == itemHead.size() && output.write(rgba) == rgba.size();
        }
        // Commit runs only when each write was complete, so a full disk does not replace the
        // target with a cut-off file.
        if (!whole || !output.Commit()) {
            PresetShowFileError(10003, QFileInfo(target).fileName());
            return false;
        }
        unpackedName = target;
        return true;
    } catch (const std::exception& e) {
        SetLastError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TCVImageStampLibrary::LoadFromFile(const QString& fileName)
{
    bool packed = false;
    if (!CheckFileKind(fileName, packed))
        return false;
    QString target = fileName;
    if (packed) {
        PresetSetSplashStatusText(TranslateText(QStringLiteral("Bildstempel wird entpackt")));
        if (!UnpackFile(fileName, target))
            return false;
    }
    // The target may be the cached copy, in which case the list is built from that path and not
    // from the name the caller gave.
    return TCVGenericPresetLibrary::LoadFromFile(target);
}

void TCVImageStampLibrary::LoadSheet(int32_t index, TCVStampSheet& sheet) const
{
    // Releasing first means a failed read cannot leave the previous stamp's pixels under the new
    // index.
    sheet.Release();
    const TCVImageStampItem* item = GetStampItem(index);
    // A file changed since it was listed leaves the sheet with what it has.
    ReadPresetItemData(item, [&](TCVPresetStream& stream) {
        sheet.Width = item->SheetWidth;
        sheet.Height = item->SheetHeight;
        sheet.FrameHeight = item->FrameHeight;
        sheet.FrameWidth = item->FrameWidth;
        const int32_t grid = StampGridFrameCount(item->SheetWidth, item->SheetHeight, item->FrameWidth, item->FrameHeight);
        // Resolves the stored zero to the full grid, so users of the sheet get a real frame count.
        // The clamp also covers items whose count did not come through ReadStampHead.
        sheet.FrameCount = item->FrameCount == 0 ? grid : std::min(item->FrameCount, grid);
        const int64_t size = ItemDataSize(*item);
        stream.Require(size, "stamp pixels");
        sheet.Pixels.resize(static_cast<size_t>(size));
        stream.Read(sheet.Pixels.data(), size);
    });
}

// The pixels must hold sheet width x height x 4 bytes; the length is taken from the item and
// cannot be checked here.
QByteArray TCVImageStampLibrary::ItemBytes(const TCVImageStampItem& item, const uint8_t* pixels)
{
    QByteArray bytes = MakePresetNameField(item.Name);
    for (int32_t v : {item.SheetHeight, item.SheetWidth, item.FrameHeight, item.FrameWidth, item.FrameCount})
        bytes += Int32Bytes(v);
    bytes.append(reinterpret_cast<const char*>(pixels), static_cast<qsizetype>(item.SheetWidth) * item.SheetHeight * 4);
    return bytes;
}

bool TCVImageStampLibrary::AddItem(std::unique_ptr<TCVImageStampItem> item, const uint8_t* pixels)
{
    if (!item || item->SheetWidth < 1 || item->SheetHeight < 1 || pixels == nullptr)
        return false;
    // The bytes are built before the item is moved away in the next call.
    const QByteArray bytes = ItemBytes(*item, pixels);
    return AddItemToUserFile(std::move(item), bytes, StampHeadSize);
}

bool TCVImageStampLibrary::AddFromSelection(const QString& name, void* documentWindow)
{
    if (IndexOfName(name) != -1 || !PresetServices.CopySelectedLayerPixels)
        return false;
    TCVSelectedPixels selected;
    if (!PresetServices.CopySelectedLayerPixels(documentWindow, selected) || selected.BytesPerPixel != 4)
        return false;
    // ItemBytes copies by the item's size alone, so a buffer of any other length is refused here.
    const int64_t count = static_cast<int64_t>(selected.Width) * selected.Height;
    if (selected.Width < 1 || selected.Height < 1 || static_cast<int64_t>(selected.Pixels.size()) != count * 4)
        return false;
    // The selection arrives blue first, and the swap in place brings it to the file's red-first
    // order.
    SwapBufferRedBlue(selected.Pixels.data(), count, 2, 3);
    auto item = std::make_unique<TCVImageStampItem>();
    item->Name = name;
    item->SheetHeight = item->FrameHeight = selected.Height;
    item->SheetWidth = item->FrameWidth = selected.Width;
    item->FrameCount = 1;
    return AddItem(std::move(item), selected.Pixels.data());
}

std::unique_ptr<TCVPresetItem> TCVImageStampLibrary::ReadItemHead(TCVPresetStream& stream)
{
    auto item = std::make_unique<TCVImageStampItem>();
    item->Name = stream.ReadName();
    ReadStampHead(stream, *item);
    // Confirms that the pixels are present before the item is returned, leaving the stream at
    // their start.
    stream.Require(ItemDataSize(*item), "the stamp's pixels");
    return item;
}

int64_t TCVImageStampLibrary::ItemDataSize(const TCVPresetItem& item) const
{
    const auto& stamp = static_cast<const TCVImageStampItem&>(item);
    return static_cast<int64_t>(stamp.SheetWidth) * stamp.SheetHeight * 4;
}

QImage TCVImageStampLibrary::CreateWorkBitmap() const
{
    // Three bytes per pixel, blue first, as DrawPreview's steps of 3 and the engine's blend
    // expect.
    QImage bitmap(PreviewImages().ImageSize, QImage::Format_BGR888);
    bitmap.fill(Qt::black);
    return bitmap;
}

// Shows the whole sheet with all its frames, stretched to the preview's size without keeping
// proportions.
void TCVImageStampLibrary::DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap)
{
    const auto& stamp = static_cast<const TCVImageStampItem&>(item);
    const int64_t pixels = static_cast<int64_t>(stamp.SheetWidth) * stamp.SheetHeight;
    std::vector<uint8_t> sheet(static_cast<size_t>(pixels * 4));
    stream.Read(sheet.data(), pixels * 4);
    // Red, green, blue, alpha to the engine's blue, green, red, alpha.
    SwapBufferRedBlue(sheet.data(), pixels, 2, 3);
    TBrushDataHolder32 source;
    source.View(sheet.data(), stamp.SheetWidth, stamp.SheetHeight);
    TBrushDataHolder32 scaled;
    scaled.Width = bitmap.width();
    scaled.Height = bitmap.height();
    ScaleStampBilinear(source, scaled);
    // Over black: transparent parts show black.
    const TFGEPixelBlendProc blend = PixelBlendTable[pfRGBA][pfRGB][bmBlend];
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        // QImage pads its rows to multiples of 4 bytes, so each row is fetched by scanLine, while
        // the scaled pixels follow each other without gaps.
        uchar* row = bitmap.scanLine(y);
        const uint8_t* from = scaled.Pixels + static_cast<std::ptrdiff_t>(y) * scaled.Width * 4;
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            uint8_t* to = row + 3 * x;
            // Resetting the pixel before blending keeps anything drawn earlier in this bitmap from
            // showing through.
            to[0] = to[1] = to[2] = 0;
            blend(from + 4 * x, to, 255);
        }
    }
}
