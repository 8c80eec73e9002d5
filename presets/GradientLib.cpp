/*
 * Reads and writes gradient presets, turns a row of selected pixels into a new gradient and
 * recolours layers through a gradient. While loading, ReadItemHead takes the fixed fields first,
 * because the segment count among them gives the size of the data behind them; DrawPreview or
 * SkipItemData then consumes the preview and leaves the segments to ReadSegments. On the way out,
 * AddFromSelection builds segments for AddItem, and ItemBytes lays the fields out in the order the
 * readers expect. ApplyGradientMap stands apart: it renders a ramp once, and GradientMapBlock
 * looks pixels up in it.
 */
#include "presets/GradientLib.h"

#include "engine/AreaIteratorLib.h"
#include "engine/FGE_BitmapLayer.h"
#include "foundation/CVExceptions.h"
#include "presets/ColorManager.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <mutex>

TCVGradientLibrary* GradientLibrary = nullptr;

// The last value is the fixed size of an item: 1 + 2 + 1 + 4 = 8 bytes for type, angle, kind and
// segment count, then the name field and the preview. A change to the layout in ReadItemHead and
// ItemBytes has to be carried over here.
const TCVPresetKind TCVGradientLibrary::GradientKind = {
    "GRD",
    30,
    QStringLiteral(".grd"),
    QStringLiteral("Gradients"),
    QStringLiteral("Default Gradients.grd"),
    QStringLiteral("Custom Gradients.grd"),
    QStringLiteral("Custom Gradients.grd"),
    pckGradients,
    26,
    27,
    "Verläufe werden geladen: %s",
    "Ein Verlauf mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diesen Verlauf.",
    PresetNameFieldSize,
    8 + PresetNameFieldSize + GradientPreviewBytes,
};

namespace {

// Tolerance of the checks that segments follow each other and span 0..1.
constexpr float SegmentJoinTolerance = 1e-5f;

// Floats are stored in little-endian order whatever the machine uses; ReadFloat is the
// counterpart.
void AppendFloat(QByteArray& bytes, float value)
{
    char b[4];
    qToLittleEndian<float>(value, b);
    bytes.append(b, 4);
}

// Writes 16 bytes in the order ReadColour expects. A segment is thus 1 blend byte, 3 positions of
// 4 bytes and 2 colours of 16 bytes, which gives the 45 of GradientSegmentSize.
void AppendColour(QByteArray& bytes, const TCVGradientColor& c)
{
    AppendFloat(bytes, c.Red);
    AppendFloat(bytes, c.Green);
    AppendFloat(bytes, c.Blue);
    AppendFloat(bytes, c.Alpha);
}

float ReadFloat(TCVPresetStream& stream)
{
    char b[4];
    stream.Read(b, 4);
    return qFromLittleEndian<float>(b);
}

// The reads are separate statements because their order is the file order; as arguments of one
// call they could be evaluated in another order.
TCVGradientColor ReadColour(TCVPresetStream& stream)
{
    TCVGradientColor c;
    c.Red = ReadFloat(stream);
    c.Green = ReadFloat(stream);
    c.Blue = ReadFloat(stream);
    c.Alpha = ReadFloat(stream);
    return c;
}

bool Finite(const TCVGradientColor& c)
{
    return std::isfinite(c.Red) && std::isfinite(c.Green) && std::isfinite(c.Blue) && std::isfinite(c.Alpha);
}

// The 24-bit colour value (red in bits 16-23) of a pixel of 3 or 4 bytes.
TCVGradientColor PixelColour(const uint8_t* p, int32_t bytesPerPixel)
{
    const uint32_t value = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    // With four bytes the last one becomes bits 24-31, so the alpha of the pixel reaches the
    // gradient colour.
    if (bytesPerPixel == 4)
        return PixelToGradientColor(value | static_cast<uint32_t>(p[3]) << 24);
    return ColorToGradientColor(value);
}

// Shared by the blocks of one gradient map run. The ramp is filled before the iteration starts and
// just read afterwards, so it needs no lock; the mutex covers the progress callback.
struct TGradientMapData {
    uint8_t Ramp[256 * 3];
    std::mutex ProgressLock;
};

// Handles one block of the layer in place. The pixels are addressed as one packed run, so the
// buffer must have no padding between rows. Formats other than pfRGB and pfRGBA are left unchanged
// but still count as a progress step, which keeps the steps in line with CountBlocks.
void GradientMapBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* userData)
{
    auto* data = static_cast<TGradientMapData*>(userData);
    const int64_t pixels = static_cast<int64_t>(block.Right - block.Left) * (block.Bottom - block.Top);
    const uint32_t code = format & 0x7F;
    if (code == pfRGB || code == pfRGBA) {
        const int32_t bpp = code == pfRGB ? 3 : 4;
        for (int64_t i = 0; i < pixels; ++i) {
            uint8_t* p = buffer + i * bpp;
            // Fully transparent pixels keep their stored colour; for the others the alpha byte
            // stays as it is.
            if (bpp == 4 && p[3] == 0)
                continue;
            // The weights add up to 256, so the shifted sum stays within 0..255 and fits the ramp.
            // White gives 255 * 256 >> 8 = 255, the last entry; pure red gives 61 * 255 >> 8 = 60,
            // which starts at byte 180.
            const uint8_t* entry = data->Ramp + ((61 * p[2] + 174 * p[1] + 21 * p[0]) >> 8) * 3;
            p[0] = entry[0];
            p[1] = entry[1];
            p[2] = entry[2];
        }
    }
    std::lock_guard<std::mutex> guard(data->ProgressLock);
    if (PresetServices.StepProgress)
        PresetServices.StepProgress();
}

}  // namespace

// Used for reading and for writing, so both directions agree: 7 stays 7, while 8 becomes 0.
uint8_t GradientTypeFromByte(uint8_t value)
{
    return value >= 1 && value <= 7 ? value : 0;
}

// 0 is itself a valid kind, so an out-of-range byte cannot be told from it afterwards.
uint8_t GradientKindFromByte(uint8_t value)
{
    return value <= 2 ? value : 0;
}

uint8_t GradientBlendFromByte(uint8_t value)
{
    return value >= 1 && value <= 4 ? value : 0;
}

TCVGradientLibrary::TCVGradientLibrary() : TCVGenericPresetLibrary(GradientKind)
{
    SetPreviewSize(QSize(GradientPreviewSide, GradientPreviewSide));
    // The foreground-to-background kinds take the colour manager's colours.
    GradientColorSourceHook = [](uint32_t& foreground, uint32_t& background) {
        // The manager is looked up at each call, so it may be created after this library. Without
        // one the caller's two colours stay as they were.
        if (ColorManager == nullptr)
            return;
        const TRGBTriple& f = ColorManager->Foreground();
        const TRGBTriple& b = ColorManager->Background();
        foreground = static_cast<uint32_t>(f.Red) << 16 | static_cast<uint32_t>(f.Green) << 8 | f.Blue;
        background = static_cast<uint32_t>(b.Red) << 16 | static_cast<uint32_t>(b.Green) << 8 | b.Blue;
    };
}

TCVGradientLibrary::~TCVGradientLibrary()
{
    // Takes back what the constructor installed, so that later rendering no longer asks the colour
    // manager for colours.
    GradientColorSourceHook = nullptr;
    Clear();
}

void TCVGradientLibrary::Reload()
{
    try {
        TCVGenericPresetLibrary::Reload();
    } catch (const std::exception& e) {
        // The message is stored before the report, and the exception ends here: callers of Reload
        // see a standard exception just through the last error and the message shown.
        SetLastError(QString::fromUtf8(e.what()));
        PresetShowUnknownError(StartupFlag(), GradientKind.LoadErrorCode);
    }
}

std::unique_ptr<TCVPresetItem> TCVGradientLibrary::ReadItemHead(TCVPresetStream& stream)
{
    auto item = std::make_unique<TCVGradientItem>();
    item->GradientType = GradientTypeFromByte(stream.ReadByte());
    char angle[2];
    stream.Read(angle, 2);
    item->Angle = qFromLittleEndian<int16_t>(angle);
    item->Kind = GradientKindFromByte(stream.ReadByte());
    item->StoredSegmentCount = stream.ReadInt32();
    item->Name = stream.ReadName();
    // The name is read before this check so that the message can show it. A negative count would
    // also make ItemDataSize too small for the Require below.
    if (item->StoredSegmentCount < 0)
        stream.Fail(QStringLiteral("gradient \"%1\" has %2 segments").arg(item->Name).arg(item->StoredSegmentCount));
    stream.Require(ItemDataSize(*item), "the gradient's preview and segments");
    return item;
}

int64_t TCVGradientLibrary::ItemDataSize(const TCVPresetItem& item) const
{
    const auto& gradient = static_cast<const TCVGradientItem&>(item);
    // Widened to 64 bits before multiplying, since a large count from a file would overflow 32
    // bits. Two segments give 1728 + 2 * 45 = 1818 bytes.
    return GradientPreviewBytes + static_cast<int64_t>(gradient.StoredSegmentCount) * GradientSegmentSize;
}

QImage TCVGradientLibrary::CreateWorkBitmap() const
{
    // BGR888 has the byte order of the stored preview, which lets DrawPreview copy rows without
    // conversion. The white fill shows where the bitmap is larger than the preview.
    QImage bitmap(PreviewImages().ImageSize, QImage::Format_BGR888);
    bitmap.fill(Qt::white);
    return bitmap;
}

// Consumes the segment part of an item whether or not the kind uses it, so the stream ends up at
// the next item. The head must have been read before, as the count and kind come from it.
void TCVGradientLibrary::ReadSegments(TCVGradientItem& item, TCVPresetStream& stream)
{
    const int32_t count = item.StoredSegmentCount;
    if (item.Kind != gkSegments) {
        // Only segmented gradients have segments; others are passed over.
        stream.Skip(static_cast<int64_t>(count) * GradientSegmentSize);
        return;
    }
    float previousEnd = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t blend = GradientBlendFromByte(stream.ReadByte());
        const float start = ReadFloat(stream);
        const float middle = ReadFloat(stream);
        const float end = ReadFloat(stream);
        const TCVGradientColor left = ReadColour(stream);
        const TCVGradientColor right = ReadColour(stream);
        const bool ordered = std::isfinite(start) && std::isfinite(middle) && std::isfinite(end) && start >= 0.0f
                             && start <= middle && middle <= end && end <= 1.0f;
        // Each start is compared with the end before it, and the first with 0. Segments 0..0.4 and
        // 0.4..1 pass; a second one starting at 0.5 is off by 0.1 and fails, as does a last one
        // ending at 0.99.
        const bool joined = std::fabs(start - previousEnd) <= SegmentJoinTolerance
                            && (i + 1 < count || std::fabs(end - 1.0f) <= SegmentJoinTolerance);
        if (!ordered || !joined || !Finite(left) || !Finite(right))
            stream.Fail(QStringLiteral("segment %1 of gradient \"%2\" is out of order").arg(i + 1).arg(item.Name));
        GradientAddSegment(item, left, start, middle, end, right, blend);
        previousEnd = end;
    }
}

void TCVGradientLibrary::DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap)
{
    const QByteArray preview = stream.ReadBytes(GradientPreviewBytes);
    // Copying is limited to the smaller of bitmap and preview, and goes row by row because QImage
    // may pad its scan lines.
    const int32_t rows = std::min(bitmap.height(), GradientPreviewSide);
    const int32_t bytes = std::min(bitmap.width(), GradientPreviewSide) * 3;
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(bitmap.scanLine(r), preview.constData() + r * GradientPreviewSide * 3, static_cast<size_t>(bytes));
    ReadSegments(static_cast<TCVGradientItem&>(item), stream);
}

void TCVGradientLibrary::SkipItemData(TCVPresetItem& item, TCVPresetStream& stream)
{
    // Must move the stream exactly as far as DrawPreview does. The segments are still read, so an
    // item without a drawn preview is complete.
    stream.Skip(GradientPreviewBytes);
    ReadSegments(static_cast<TCVGradientItem&>(item), stream);
}

std::unique_ptr<TCVGradientItem> TCVGradientLibrary::CreateItem(const QString& name, const TCVGradientRecord* record)
{
    if (record == nullptr)
        return nullptr;
    auto item = std::make_unique<TCVGradientItem>();
    item->Name = name;
    // StoredSegmentCount stays 0 here; AddItem sets it from the copied segments.
    GradientCopyRecord(*record, *item);
    return item;
}

QByteArray TCVGradientLibrary::ItemBytes(const QString& name, TCVGradientRecord& item)
{
    QByteArray bytes;
    // The top bit is dropped before the range check, so 0x83 is stored as type 3 and not as 0.
    bytes.append(static_cast<char>(GradientTypeFromByte(item.GradientType & 0x7F)));
    char angle[2];
    qToLittleEndian<int16_t>(static_cast<int16_t>(item.Angle & 0xFFFF), angle);
    bytes.append(angle, 2);
    bytes.append(static_cast<char>(GradientKindFromByte(item.Kind)));
    char count[4];
    qToLittleEndian<int32_t>(GradientSegmentCount(item), count);
    bytes.append(count, 4);
    bytes.append(MakePresetNameField(name));
    QImage preview(GradientPreviewSide, GradientPreviewSide, QImage::Format_BGR888);
    FillPreviewBackground(preview);
    try {
        RenderGradientToBitmap(preview, &item, item.GradientType, true, false);
    } catch (const std::exception&) {
        // A gradient that cannot be rendered is still saved. The background is filled again
        // because rendering may have stopped halfway.
        FillPreviewBackground(preview);
    }
    for (int32_t r = 0; r < GradientPreviewSide; ++r)
        bytes.append(reinterpret_cast<const char*>(preview.constScanLine(r)), GradientPreviewSide * 3);
    if (item.Kind == gkSegments) {
        for (const TCVGradientSegment* s = item.FirstSegment; s != nullptr; s = s->Next) {
            bytes.append(static_cast<char>(GradientBlendFromByte(s->Blend & 0x7F)));
            AppendFloat(bytes, s->Start);
            AppendFloat(bytes, s->Middle);
            AppendFloat(bytes, s->End);
            AppendColour(bytes, s->LeftColor);
            AppendColour(bytes, s->RightColor);
        }
    }
    return bytes;
}

bool TCVGradientLibrary::AddItem(std::unique_ptr<TCVGradientItem> item)
{
    if (!item)
        return false;
    item->StoredSegmentCount = GradientSegmentCount(*item);
    // The bytes are made before the item is moved into the call below. The offset passed there is
    // the length of the head, where the preview begins.
    const QByteArray bytes = ItemBytes(item->Name, *item);
    return AddItemToUserFile(std::move(item), bytes, 8 + PresetNameFieldSize);
}

bool TCVGradientLibrary::AddFromSelection(const QString& name, void* documentWindow)
{
    // A name already in the library is refused before the pixels are copied.
    if (IndexOfName(name) != -1 || !PresetServices.CopySelectedLayerPixels)
        return false;
    TCVSelectedPixels selected;
    if (!PresetServices.CopySelectedLayerPixels(documentWindow, selected))
        return false;
    const int32_t w = selected.Width;
    const int32_t bpp = selected.BytesPerPixel;
    if (w < 1 || selected.Height < 1 || (bpp != 3 && bpp != 4)
        || static_cast<int64_t>(selected.Pixels.size()) < static_cast<int64_t>(w) * selected.Height * bpp)
        return false;
    const uint8_t* row = selected.Pixels.data();
    auto item = std::make_unique<TCVGradientItem>();
    item->Name = name;
    GradientInitSegments(*item, gkSegments);
    // Boundaries lie at multiples of 1 / (w + 1), and the last run is stretched to 1. For four
    // pixels A A B B the step is 0.2: the change at k = 2 closes A as 0..0.4, and B fills 0.4..1
    // with its middle at 0.7.
    const float step = 1.0f / static_cast<float>(w + 1);
    float p = 0.0f;
    const uint8_t* last = row;  // the colour of the current run
    int32_t changes = 0;
    for (int32_t k = 0; k < w; ++k) {
        const uint8_t* pixel = row + static_cast<std::ptrdiff_t>(k) * bpp;
        // For four-byte pixels alpha is compared too, so a change of opacity alone starts a new
        // run. Pixel 0 is compared with itself and never ends a run.
        if (std::memcmp(pixel, last, static_cast<size_t>(bpp)) == 0)
            continue;
        // The run that ends here keeps its own colour.
        const TCVGradientColor colour = PixelColour(last, bpp);
        const float end = static_cast<float>(k) * step;
        GradientAddSegment(*item, colour, p, (p + end) / 2.0f, end, colour, gbLinear);
        p = end;
        last = pixel;
        ++changes;
    }
    const TCVGradientColor lastColour = PixelColour(row + static_cast<std::ptrdiff_t>(w - 1) * bpp, bpp);
    if (changes == 0)
        GradientAddSegment(*item, PixelColour(row, bpp), 0.0f, 0.5f, 1.0f, lastColour, gbLinear);
    else
        GradientAddSegment(*item, lastColour, p, p + (1.0f - p) / 2.0f, 1.0f, lastColour, gbLinear);
    return AddItem(std::move(item));
}

void TCVGradientLibrary::ApplyGradientMap(TFGEBitmapLayer* layer, TCVGradientRecord* item)
{
    if (layer == nullptr || item == nullptr)
        return;
    TFGEBitmap* bitmap = layer->Bitmap();
    // Has to be paired with EndUpdate, which is why both the normal path and the catch block below
    // call it.
    bitmap->BeginUpdate();
    try {
        auto data = std::make_unique<TGradientMapData>();
        // The ramp is a picture 256 pixels wide and 1 high with 3 bytes per pixel, one pixel per
        // luminance value. It must be rendered before the iteration, and the data must outlive
        // IterateLayer because the blocks hold a plain pointer to it.
        TCVGradientBuffer ramp{data->Ramp, 256, 1, 3};
        RenderGradientToBuffer(ramp, item, 0, false, false);
        std::unique_ptr<TCVCustomAreaIterator> iterator = CreateAreaIterator(true);
        if (PresetServices.BeginProgress)
            PresetServices.BeginProgress(-1);
        if (PresetServices.SetProgressStepCount)
            PresetServices.SetProgressStepCount(iterator->CountBlocks(layer, kAreaLayerBitmap));
        iterator->IterateLayer(layer, GradientMapBlock, kAreaLayerBitmap, data.get());
    } catch (...) {
        if (PresetServices.EndProgress)
            PresetServices.EndProgress();
        bitmap->EndUpdate();
        throw;
    }
    if (PresetServices.EndProgress)
        PresetServices.EndProgress();
    bitmap->EndUpdate();
}
