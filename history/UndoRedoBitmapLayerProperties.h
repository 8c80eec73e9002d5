#pragma once
// The place, opacity and blend mode of bitmap layers, one record per layer id.

#include "engine/FGE_Transformation.h"
#include "engine/FGE_Types.h"
#include "history/UndoRedoItem.h"

#include <cstdint>
#include <vector>

class TCVLayer;

struct TCVUndoBitmapLayerProperties {
    int32_t Id = -1;
    TFGEFloatRect Location;
    uint8_t Opacity = 255;  // the bitmap's MasterAlpha
    uint8_t BlendMode = bmBlend;
};

class TCVUndoRedoBitmapLayerProperties : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufBitmapLayerProperties;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // Bitmap layers only (kind 0), once per id.
    void AddLayer(TCVLayer* layer);
    int32_t IndexOfId(int32_t id) const;
    const std::vector<TCVUndoBitmapLayerProperties>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FEntries.empty(); }

private:
    std::vector<TCVUndoBitmapLayerProperties> FEntries;
};
