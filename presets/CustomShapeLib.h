#pragma once
// The custom-shape library ("Eigene Formen"): closed polygons kept in "CVH"
// library files with every shape's points in memory. New shapes enter the
// user folder only by importing a file.
//
// An item is: the name field, int32 point count, then the points as x, y
// float32 pairs, normalised to -1..1 around the shape's centre (y grows
// downward).

#include "presets/GenericPresetLib.h"

#include <QPointF>

#include <memory>
#include <vector>

struct TCVShapePoint {
    float X = 0.0f;
    float Y = 0.0f;
};

struct TCVCustomShapeItem : TCVPresetItem {
    int32_t PointCount = 0;
    std::vector<TCVShapePoint> Points;
};

// Draws the closed polygon black on white, -1..1 filling the bitmap with a
// 2-pixel margin.
void DrawCustomShapePreview(QImage& bitmap, const std::vector<TCVShapePoint>& points);

class TCVCustomShapeLibrary : public TCVGenericPresetLibrary
{
public:
    static const TCVPresetKind CustomShapeKind;

    TCVCustomShapeLibrary();
    ~TCVCustomShapeLibrary() override;

    TCVCustomShapeItem* GetActiveItem() const { return static_cast<TCVCustomShapeItem*>(GetActiveItemRecord()); }
    TCVCustomShapeItem* GetShapeItem(int32_t index) const { return static_cast<TCVCustomShapeItem*>(GetItem(index)); }

protected:
    std::unique_ptr<TCVPresetItem> ReadItemHead(TCVPresetStream& stream) override;
    int64_t ItemDataSize(const TCVPresetItem& item) const override;
    QImage CreateWorkBitmap() const override;
    void DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap) override;
    void SkipItemData(TCVPresetItem& item, TCVPresetStream& stream) override;

private:
    static void ReadPoints(TCVCustomShapeItem& item, TCVPresetStream& stream);
};

// The one instance; created with the global managers.
extern TCVCustomShapeLibrary* CustomShapeLibrary;
