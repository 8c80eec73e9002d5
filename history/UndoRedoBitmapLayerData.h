#pragma once
// The pixel copies of an undo step: the colour or relief bitmap of a layer,
// whole or a rectangle of it, or the tiles a brush stroke touched, each kept
// as a tile grid that shares the bitmap's tiles copy-on-write.
//
// A copy is keyed by the pair (layer id, which bitmap). Layer ids grow for
// the whole run, so no id range is set aside for keys.

#include "history/UndoRedoItem.h"
#include "history/UndoTileCopy.h"

#include <cstdint>
#include <vector>

class TCVLayer;

// Which bitmap of a layer a copy holds.
inline constexpr uint8_t kUndoColorBitmap = 0;
inline constexpr uint8_t kUndoReliefBitmap = 1;

struct TCVBitmapLayerDataKey {
    int32_t LayerId = -1;
    uint8_t Which = kUndoColorBitmap;
    friend bool operator==(const TCVBitmapLayerDataKey&, const TCVBitmapLayerDataKey&) = default;
};

constexpr TCVBitmapLayerDataKey BitmapLayerDataKey(int32_t layerId, uint8_t which) { return {layerId, which}; }

// States of a copy.
enum TCVBitmapLayerDataState : uint8_t {
    bdsTiles = 0,     // the tiles of the rectangle were copied
    bdsTileGrid = 1,  // a stroke's tile grid: only its filled tiles count
    bdsEmpty = 2      // the bitmap was empty; nothing was copied
};

struct TCVUndoBitmapLayerData {
    TCVBitmapLayerDataKey Key;
    // In the bitmap's own pixels: the area whose tiles the copy holds.
    TFGERect Rect;
    // The bitmap's size and format when recorded.
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Format = 0;
    TCVTileGridRef Tiles;
    uint8_t State = bdsTiles;
};

class TCVUndoRedoBitmapLayerData : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufBitmapLayerData;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // The whole bitmap.
    void AddLayer(TCVLayer* layer, uint8_t which);
    // Nothing for no layer, a group or a key already held. An empty
    // rectangle stands for the whole bitmap.
    void AddLayerRect(TCVLayer* layer, const TFGERect& rect, uint8_t which);
    // A brush stroke's backup grid, holding the touched tiles as they were
    // before the stroke; the copy takes its own reference. An empty rectangle
    // stands for the whole grid. Nothing without a grid or for a held key.
    void AddTileCopy(int32_t layerId, const TFGERect& rect, uint8_t which, uint8_t format, TTileManager* grid);
    // -1 when no copy has the key.
    int32_t IndexOfKey(const TCVBitmapLayerDataKey& key) const;
    // Null outside the list.
    const TCVUndoBitmapLayerData* GetEntry(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }

    void Clear() override { FEntries.clear(); }
    // In list order: the newest whole bitmap is saved into the latest-state
    // item, then, when the direction is in the mode, the copy is shared back
    // into the layer.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FEntries.empty(); }

private:
    void WriteBack(TCVDocumentWindowAccess* window, const TCVUndoBitmapLayerData& entry);

    std::vector<TCVUndoBitmapLayerData> FEntries;
};
