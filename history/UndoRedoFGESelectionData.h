#pragma once
// The document selection's mask (a tile copy sharing the mask's tiles) and
// floating bounds.

#include "engine/FGE_Transformation.h"
#include "history/UndoRedoItem.h"
#include "history/UndoTileCopy.h"

#include <cstdint>

// Flags: what the facet keeps and writes back.
inline constexpr uint8_t kSelectionDataMask = 1;
inline constexpr uint8_t kSelectionDataBounds = 2;

class TCVUndoRedoFGESelectionData : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufFGESelectionData;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // Nothing more than clearing when the window has no view or its
    // selection is empty: an empty selection is never captured.
    void Capture(TCVDocumentWindowAccess* window);
    uint8_t Flags() const { return FFlags; }
    void SetFlags(uint8_t flags) { FFlags = flags; }
    const TFGEFloatRect& Bounds() const { return FBounds; }
    TTileManager* Tiles() const { return FTiles.get(); }

    void Clear() override
    {
        FTiles.reset();
        FBounds = {};
        FHasData = false;
    }
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return FHasData; }

private:
    TCVTileGridRef FTiles;
    TFGEFloatRect FBounds;
    uint8_t FFlags = kSelectionDataMask | kSelectionDataBounds;
    bool FHasData = false;
};
