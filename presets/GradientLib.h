#pragma once
// The gradient library: gradient presets kept in "GRD" library files, the
// gradient made from a row of selected pixels and the gradient map that
// recolours a layer through a gradient.
//
// An item is: type byte, int16 angle, kind byte, int32 segment count, the
// name field, a 24 x 24 preview of blue, green, red bytes (1728 bytes), then
// the segments of 45 bytes each (blend byte, start, middle, end, left and
// right colour as float32). Segments read from a file are checked: finite,
// start <= middle <= end within 0..1, each starting where the one before
// ends, the first at 0 and the last at 1.

#include "operations/GradientRenderLib.h"
#include "presets/GenericPresetLib.h"

#include <memory>

class TFGEBitmapLayer;

struct TCVGradientItem : TCVPresetItem, TCVGradientRecord {
    // The segment count field of the file (segments follow the preview).
    int32_t StoredSegmentCount = 0;
};

inline constexpr int32_t GradientPreviewSide = 24;
inline constexpr int32_t GradientPreviewBytes = GradientPreviewSide * GradientPreviewSide * 3;
inline constexpr int32_t GradientSegmentSize = 45;

// The stored bytes mapped as the files want them: a type outside 1..7, a kind
// outside 0..2 and a blend outside 1..4 become 0.
uint8_t GradientTypeFromByte(uint8_t value);
uint8_t GradientKindFromByte(uint8_t value);
uint8_t GradientBlendFromByte(uint8_t value);

class TCVGradientLibrary : public TCVGenericPresetLibrary
{
public:
    static const TCVPresetKind GradientKind;

    TCVGradientLibrary();
    ~TCVGradientLibrary() override;

    // Reports a failure of the whole reload with the kind's load code.
    void Reload() override;

    TCVGradientItem* GetActiveItem() const { return static_cast<TCVGradientItem*>(GetActiveItemRecord()); }
    TCVGradientItem* GetGradientItem(int32_t index) const { return static_cast<TCVGradientItem*>(GetItem(index)); }

    // The segment routines of the gradient record.
    static void InitSegments(TCVGradientRecord& item, uint8_t kind) { GradientInitSegments(item, kind); }
    static void AddSegment(TCVGradientRecord& item, const TCVGradientColor& left, float start, float middle,
                           float end, const TCVGradientColor& right, uint8_t blend)
    {
        GradientAddSegment(item, left, start, middle, end, right, blend);
    }
    static void ReleaseSegments(TCVGradientRecord& item) { GradientReleaseSegments(item); }
    static int32_t GetSegmentCount(const TCVGradientRecord& item) { return GradientSegmentCount(item); }
    static TCVGradientSegment* FindSegment(TCVGradientRecord& item, float position)
    {
        return GradientFindSegment(item, position);
    }
    static void SplitSegment(TCVGradientRecord& item, const TCVGradientColor& colour, float position, uint8_t blend)
    {
        GradientSplitSegment(item, colour, position, blend);
    }

    // A new item without a file with the record's type, angle, kind and a
    // copy of its segments; nil for no record.
    static std::unique_ptr<TCVGradientItem> CreateItem(const QString& name, const TCVGradientRecord* record);
    // Appends the gradient to "Custom Gradients.grd" (with a rendered preview).
    bool AddItem(std::unique_ptr<TCVGradientItem> item);
    // A gradient from the first row of the selected pixels of the window's
    // active layer: every run of one colour becomes a segment of that colour.
    bool AddFromSelection(const QString& name, void* documentWindow);
    // Recolours the layer through the gradient by each pixel's luminance,
    // limited to the active window's selection.
    static void ApplyGradientMap(TFGEBitmapLayer* layer, TCVGradientRecord* item);

    // The item in the file's layout.
    static QByteArray ItemBytes(const QString& name, TCVGradientRecord& item);

protected:
    std::unique_ptr<TCVPresetItem> ReadItemHead(TCVPresetStream& stream) override;
    int64_t ItemDataSize(const TCVPresetItem& item) const override;
    QImage CreateWorkBitmap() const override;
    void DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap) override;
    void SkipItemData(TCVPresetItem& item, TCVPresetStream& stream) override;

private:
    static void ReadSegments(TCVGradientItem& item, TCVPresetStream& stream);
};

// The one instance; created with the global managers.
extern TCVGradientLibrary* GradientLibrary;
