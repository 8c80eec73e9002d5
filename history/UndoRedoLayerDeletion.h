#pragma once
// The layers a step deleted: stepping back makes them again under their id
// and at their index, restoring the newest state deletes them again.

#include "history/UndoRedoLayerCreation.h"

using TCVUndoLayerDeletion = TCVUndoLayerCreation;

// Whether the item's deletion facet holds the layer id. Stepping back makes
// such a layer again, blank, before the other facets run; it did not exist
// in the newer state, so the facets save nothing of it into the latest-state
// item (restoring the newest state deletes it again anyway).
bool LayerDeletedByItem(const TCVUndoRedoItem* item, int32_t id);

class TCVUndoRedoLayerDeletion : public TCVUndoRedoLayerList {
public:
    static constexpr TCVUndoFacetKind Kind = ufLayerDeletion;
    using TCVUndoRedoLayerList::TCVUndoRedoLayerList;

    // Saves its own records unchanged into the latest-state item.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
};
