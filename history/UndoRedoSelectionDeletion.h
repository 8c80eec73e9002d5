#pragma once
// The saved selections a step deleted: stepping back appends empty ones
// under their id at their position, restoring the newest state deletes them
// again.

#include "history/UndoRedoSelectionCreation.h"

using TCVUndoSelectionDeletion = TCVUndoSelectionCreation;

class TCVUndoRedoSelectionDeletion : public TCVUndoRedoSelectionList {
public:
    static constexpr TCVUndoFacetKind Kind = ufSelectionDeletion;
    using TCVUndoRedoSelectionList::TCVUndoRedoSelectionList;

    // Saves its own records unchanged into the latest-state item.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
};
