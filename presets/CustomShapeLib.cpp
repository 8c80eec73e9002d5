/*
 * Reads polygon shapes from preset library files, keeps their points in memory and draws their
 * previews. The generic loader calls ReadItemHead, which makes sure the points fit into the file,
 * and then either DrawPreview or SkipItemData. Both fill the item's points and leave the stream at
 * the next item. Bad data goes to the stream's Fail, whose exception ends the loading of that
 * file.
 */
#include "presets/CustomShapeLib.h"

#include "operations/AggShapeLib.h"
#include "presets/PresetPreviewCacheLib.h"

#include <QPoint>
#include <QtEndian>

#include <algorithm>
#include <cmath>

TCVCustomShapeLibrary* CustomShapeLibrary = nullptr;

// The last two numbers both equal the item's head, the name field plus the 4-byte point count: a
// shape takes at least that much, and its name begins that far before its points.
const TCVPresetKind TCVCustomShapeLibrary::CustomShapeKind = {
    "CVH",
    1,
    QStringLiteral(".cvh"),
    QStringLiteral("Custom Shapes"),
    QStringLiteral("Default Custom Shapes.cvh"),
    QString(),  // no file of new shapes: import only
    QStringLiteral("Custom Custom Shapes.cvh"),
    pckCustomShapes,
    34,
    33,
    "Eigene Formen werden geladen: %s",
    "Eine Eigene Form mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diese Eigene "
    "Form.",
    PresetNameFieldSize + 4,
    PresetNameFieldSize + 4,
};

namespace {

// Far beyond any preview; keeps the rounding of a wild point defined.
constexpr double PreviewCoordinateLimit = 1.0e6;

// Half is the drawable half-width and 2 the margin. In a 64-pixel bitmap half is 30, so -1 maps to
// 2, 0 to 32 and 1 to 62.
int32_t PreviewCoordinate(float value, int32_t half)
{
    const double v = std::clamp(static_cast<double>(value) * half, -PreviewCoordinateLimit, PreviewCoordinateLimit);
    return static_cast<int32_t>(std::lrint(v)) + half + 2;
}

}  // namespace

void DrawCustomShapePreview(QImage& bitmap, const std::vector<TCVShapePoint>& points)
{
    TCVAggShapeRenderer renderer;
    renderer.AttachTBitmap(&bitmap, 0);
    renderer.SetMode(1);
    renderer.SetLineWidth(1.0);
    renderer.SetFillColor({0, 0, 0, 255});
    renderer.SetLineColor({0, 0, 0, 255});
    renderer.Clear(255, 255, 255, 255);
    const int32_t b = (bitmap.width() - 4) / 2;
    const int32_t c = (bitmap.height() - 4) / 2;
    std::vector<QPoint> mapped;
    mapped.reserve(points.size());
    for (const TCVShapePoint& p : points)
        mapped.emplace_back(PreviewCoordinate(p.X, b), PreviewCoordinate(p.Y, c));
    // Without points the bitmap stays plain white from the Clear above.
    if (!mapped.empty())
        renderer.DrawPolygon(mapped.data(), static_cast<int32_t>(mapped.size()));
    renderer.Detach();
}

TCVCustomShapeLibrary::TCVCustomShapeLibrary() : TCVGenericPresetLibrary(CustomShapeKind) {}

TCVCustomShapeLibrary::~TCVCustomShapeLibrary()
{
    Clear();
}

std::unique_ptr<TCVPresetItem> TCVCustomShapeLibrary::ReadItemHead(TCVPresetStream& stream)
{
    auto item = std::make_unique<TCVCustomShapeItem>();
    item->Name = stream.ReadName();
    item->PointCount = stream.ReadInt32();
    if (item->PointCount < 0)
        stream.Fail(QStringLiteral("shape \"%1\" has %2 points").arg(item->Name).arg(item->PointCount));
    // Checked before ReadPoints sizes its vector, so a false count fails here rather than asking
    // for a huge amount of memory.
    stream.Require(ItemDataSize(*item), "the shape's points");
    return item;
}

int64_t TCVCustomShapeLibrary::ItemDataSize(const TCVPresetItem& item) const
{
    // Two 4-byte floats per point, multiplied in 64 bits because a large count x 8 would overflow
    // an int32.
    return static_cast<int64_t>(static_cast<const TCVCustomShapeItem&>(item).PointCount) * 8;
}

QImage TCVCustomShapeLibrary::CreateWorkBitmap() const
{
    QImage bitmap(PreviewImages().ImageSize, QImage::Format_BGR888);
    bitmap.fill(Qt::white);
    return bitmap;
}

void TCVCustomShapeLibrary::ReadPoints(TCVCustomShapeItem& item, TCVPresetStream& stream)
{
    const QByteArray bytes = stream.ReadBytes(static_cast<int64_t>(item.PointCount) * 8);
    item.Points.resize(static_cast<size_t>(item.PointCount));
    for (int32_t i = 0; i < item.PointCount; ++i) {
        TCVShapePoint& p = item.Points[static_cast<size_t>(i)];
        p.X = qFromLittleEndian<float>(bytes.constData() + 8 * i);
        p.Y = qFromLittleEndian<float>(bytes.constData() + 8 * i + 4);
        // Needed by the preview: clamp lets NaN through, and rounding it to an integer has no
        // defined result.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            stream.Fail(QStringLiteral("point %1 of shape \"%2\" is no number").arg(i + 1).arg(item.Name));
    }
}

void TCVCustomShapeLibrary::DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap)
{
    auto& shape = static_cast<TCVCustomShapeItem&>(item);
    ReadPoints(shape, stream);
    DrawCustomShapePreview(bitmap, shape.Points);
}

void TCVCustomShapeLibrary::SkipItemData(TCVPresetItem& item, TCVPresetStream& stream)
{
    // The points are kept whether or not the preview came from the cache.
    ReadPoints(static_cast<TCVCustomShapeItem&>(item), stream);
}
