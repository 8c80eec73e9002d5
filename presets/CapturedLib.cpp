/*
 * Fills the generic preset library with grey coverage masks and keeps the active one in memory.
 * New tips come from a layer selection or a JPEG picture; both paths are reduced to one coverage
 * byte per pixel and end in AddItem. Stored tips come back through the stream overrides: the head
 * is read first and gives the dimensions, from which the size of the pixel data follows. A change
 * of the active index reloads the shared tip buffer, which clearing the library empties.
 */
#include "presets/CapturedLib.h"

#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "operations/ColorFormatConversionLib.h"
#include "paintcore/PaintCore_TipRotation.h"
#include "presets/PresetJpegLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

TCVCapturedLibrary* CapturedLibrary = nullptr;

// The closing sum equals the size of a 1 x 1 item: 8 bytes for the two int32 dimensions, the name
// field and a single coverage byte. It has to follow any change to the item layout.
const TCVPresetKind TCVCapturedLibrary::CapturedKind = {
    "CBR",
    30,
    QStringLiteral(".cbr"),
    QStringLiteral("Captured"),
    QStringLiteral("Default Captured.cbr"),
    QStringLiteral("Custom Captured.cbr"),
    QStringLiteral("Custom Captured.cbr"),
    pckCapturedTips,
    14,
    15,
    "Bildteile werden geladen: %s",
    "Ein Bildteil mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diesen Bildteil.",
    PresetNameFieldSize,
    8 + PresetNameFieldSize + 1,
};

TCVCapturedLibrary::TCVCapturedLibrary() : TCVGenericPresetLibrary(CapturedKind) {}

TCVCapturedLibrary::~TCVCapturedLibrary()
{
    TCVCapturedLibrary::Clear();
}

void TCVCapturedLibrary::Clear()
{
    TCVGenericPresetLibrary::Clear();
    m_Tip = TCVTipBuffer();
}

void TCVCapturedLibrary::ActiveIndexChanged()
{
    // While the update counter is above 0 LoadTip returns early, so the previous tip stays in
    // m_Tip.
    LoadTip(GetActiveIndex(), m_Tip);
}

void TCVCapturedLibrary::LoadTip(int32_t index, TCVTipBuffer& buffer) const
{
    // This test comes before the reset, so a call during an update leaves the caller's buffer as
    // it was instead of emptying it.
    if (UpdateCount() > 0)
        return;
    buffer = TCVTipBuffer();
    const TCVCapturedItem* item = GetCapturedItem(index);
    // A file changed since it was listed leaves the buffer empty.
    ReadPresetItemData(item, [&](TCVPresetStream& stream) {
        // Widened before multiplying, because the product of two int32 dimensions can exceed the
        // int32 range.
        const int64_t size = static_cast<int64_t>(item->Width) * item->Height;
        // The size comes from the item's head, so it is put to the stream before memory of that
        // size is allocated.
        stream.Require(size, "tip coverage");
        std::vector<uint8_t> pixels(static_cast<size_t>(size));
        stream.Read(pixels.data(), size);
        buffer.Adopt(std::move(pixels), item->Width, item->Height);
    });
}

uint32_t TCVCapturedLibrary::GetItemId(int32_t index) const
{
    if (index < 0 || GetCount() == 0)
        return 0;
    // An index past the end is clamped to the last tip: with 3 tips, index 7 gives the id of tip
    // 2. The id is computed from the name, so it does not depend on the position in the list.
    return PresetId(GetItem(std::min(index, GetCount() - 1))->Name);
}

std::unique_ptr<TCVCapturedItem> TCVCapturedLibrary::CreateItem(const QString& name, int32_t width, int32_t height)
{
    return CreateGreyItem<TCVCapturedItem>(name, width, height);
}

bool TCVCapturedLibrary::AddItem(std::unique_ptr<TCVCapturedItem> item, const uint8_t* pixels)
{
    return AddGreyItemToUserFile(std::move(item), pixels);
}

bool TCVCapturedLibrary::AddFromSelection(const QString& name, void* documentWindow)
{
    // A name already in use is refused here, whereas a picture import looks for a free one.
    if (IndexOfName(name) != -1 || !PresetServices.CopySelectedLayerPixels)
        return false;
    TCVSelectedPixels selected;
    if (!PresetServices.CopySelectedLayerPixels(documentWindow, selected))
        return false;
    const int64_t count = static_cast<int64_t>(selected.Width) * selected.Height;
    // The buffer must match its stated dimensions exactly: a 10 x 10 selection at 3 bytes per
    // pixel has to hold 300 bytes.
    if (selected.Width < 1 || selected.Height < 1
        || static_cast<int64_t>(selected.Pixels.size()) != count * selected.BytesPerPixel)
        return false;
    std::vector<uint8_t> coverage;
    // Single-byte pixels are taken over as coverage without inversion; 3- and 4-byte pixels are
    // converted to inverted grey. Other pixel sizes leave coverage empty, which the size test
    // below turns into a refusal.
    if (selected.BytesPerPixel == 1)
        coverage = std::move(selected.Pixels);
    else if (selected.BytesPerPixel == 3 || selected.BytesPerPixel == 4)
        coverage = ConvertPixelBuffer(std::move(selected.Pixels), count, selected.BytesPerPixel == 3 ? 2 : 3, 1, true);
    if (static_cast<int64_t>(coverage.size()) != count)
        return false;
    return AddItem(CreateItem(name, selected.Width, selected.Height), coverage.data());
}

bool TCVCapturedLibrary::ImportPicture(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return false;
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    if (extension != QLatin1String("JPG") && extension != QLatin1String("JPEG"))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // completeBaseName drops only the last suffix, so "leaf.old.jpg" becomes the tip "leaf.old".
    return ImportPictureData(QFileInfo(fileName).completeBaseName(), file.readAll());
}

bool TCVCapturedLibrary::ImportPictureData(const QString& baseName, const QByteArray& jpeg)
{
    const QString base = baseName;
    QString name = base;
    // Each attempt is built from the base name, not from the previous attempt, so the suffixes do
    // not pile up: "Leaf", then "Leaf (Kopie-1)", then "Leaf (Kopie-2)".
    for (int32_t copy = 1; IndexOfName(name) != -1; ++copy)
        name = FormatMessageText(TranslateText(QStringLiteral("%s (Kopie-%d)")), {base, QString::number(copy)});
    TCVJpegPicture picture;
    QString error;
    // A decoding failure leaves the list unchanged and its text is kept as the library's last
    // error.
    if (!DecodeJpeg(jpeg, true, MaxImportPixels, picture, error)) {
        SetLastError(error);
        return false;
    }
    return AddItem(CreateItem(name, picture.Width, picture.Height), picture.Pixels.data());
}

std::unique_ptr<TCVPresetItem> TCVCapturedLibrary::ReadItemHead(TCVPresetStream& stream)
{
    auto item = std::make_unique<TCVCapturedItem>();
    ReadGreyItemHead(stream, *item, "tip");
    return item;
}

int64_t TCVCapturedLibrary::ItemDataSize(const TCVPresetItem& item) const
{
    // The downcast relies on ReadItemHead and CreateItem making TCVCapturedItem records.
    const auto& tip = static_cast<const TCVCapturedItem&>(item);
    return static_cast<int64_t>(tip.Width) * tip.Height;
}

QImage TCVCapturedLibrary::CreateWorkBitmap() const
{
    return CreateGreyWorkBitmap(PreviewImages().ImageSize);
}

void TCVCapturedLibrary::DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap)
{
    const auto& tip = static_cast<const TCVCapturedItem&>(item);
    const QByteArray coverage = stream.ReadBytes(ItemDataSize(item));
    TCVTipBuffer source;
    // The view is given a pointer into coverage, so that array has to live until the scaling is
    // done.
    source.View(reinterpret_cast<const uint8_t*>(coverage.constData()), tip.Width, tip.Height);
    TCVTipBuffer scaled;
    // The target size must be set before the call, since it tells the scaler how large a mask to
    // produce.
    scaled.Width = bitmap.width();
    scaled.Height = bitmap.height();
    ScaleMaskBilinear(source, scaled);
    // Paint shows dark on white.
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        // Rows are fetched through scanLine because QImage pads them to 4-byte boundaries, while
        // the mask rows lie Width bytes apart. Writing one byte per pixel requires the 8-bit work
        // bitmap.
        uchar* row = bitmap.scanLine(y);
        const uint8_t* from = scaled.Pixels + static_cast<std::ptrdiff_t>(y) * scaled.Width;
        for (int32_t x = 0; x < bitmap.width(); ++x)
            row[x] = static_cast<uchar>(255 - from[x]);
    }
}
