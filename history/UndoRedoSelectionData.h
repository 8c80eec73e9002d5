#pragma once
// The masks of saved selections, one tile copy per saved-selection id.

#include "history/UndoRedoItem.h"
#include "history/UndoTileCopy.h"

#include <cstdint>
#include <vector>

struct TCVSelectionHolderItem;

struct TCVUndoSelectionData {
    int32_t Id = -1;
    TCVTileGridRef Tiles;  // one byte a pixel
};

class TCVUndoRedoSelectionData : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufSelectionData;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // Nothing for no saved selection, an empty mask or a held id.
    void AddSelection(TCVSelectionHolderItem* item);
    int32_t IndexOfId(int32_t id) const;
    const std::vector<TCVUndoSelectionData>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FEntries.empty(); }

private:
    std::vector<TCVUndoSelectionData> FEntries;
};
