#pragma once
// The names and rectangles of saved selections, one record per id.

#include "engine/FGE_Types.h"
#include "history/UndoRedoItem.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TCVSelectionHolderItem;

struct TCVUndoSelectionProperties {
    QString Name;
    TFGERect Rect;
    int32_t Id = -1;
};

class TCVUndoRedoSelectionProperties : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufSelectionProperties;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // Nothing for no saved selection or a held id.
    void AddSelection(TCVSelectionHolderItem* item);
    int32_t IndexOfId(int32_t id) const;
    const std::vector<TCVUndoSelectionProperties>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FEntries.empty(); }

private:
    std::vector<TCVUndoSelectionProperties> FEntries;
};
