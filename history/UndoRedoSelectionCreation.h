#pragma once
// The saved selections a step created: stepping back deletes them,
// restoring the newest state appends empty ones under their id at their
// position (name, rectangle and mask come from the facets applied after).

#include "history/UndoRedoItem.h"

#include <cstdint>
#include <vector>

struct TCVSelectionHolderItem;

struct TCVUndoSelectionCreation {
    int32_t Id = -1;
    int32_t Position = -1;  // in the holder's list
};

// The list both the creation and the deletion facet keep.
class TCVUndoRedoSelectionList : public TCVUndoRedoGenericData {
public:
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    // The id and current position; nothing for no saved selection, a held
    // id or a window without a holder.
    void AddSelection(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item);
    void AddRecord(const TCVUndoSelectionCreation& record);
    int32_t IndexOfId(int32_t id) const;
    const std::vector<TCVUndoSelectionCreation>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    bool HasData() const override { return !FEntries.empty(); }

protected:
    void Recreate(TCVDocumentWindowAccess* window, const TCVUndoSelectionCreation& record);
    void Remove(TCVDocumentWindowAccess* window, const TCVUndoSelectionCreation& record);

    std::vector<TCVUndoSelectionCreation> FEntries;
};

class TCVUndoRedoSelectionCreation : public TCVUndoRedoSelectionList {
public:
    static constexpr TCVUndoFacetKind Kind = ufSelectionCreation;
    using TCVUndoRedoSelectionList::TCVUndoRedoSelectionList;

    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
};
