#pragma once
// Whether a step made the document selection where there was none
// (captured after the command): stepping back removes the selection.

#include "history/UndoRedoItem.h"

// The base of the creation and deletion facets: whether the window had a
// selection when captured.
class TCVUndoRedoFGESelectionPresence : public TCVUndoRedoGenericData {
public:
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    // Holds data when the window has a view and its selection is not empty.
    void Capture(TCVDocumentWindowAccess* window);

    void Clear() override { FHasData = false; }
    bool HasData() const override { return FHasData; }

protected:
    // The selection's bounds are reported (no pixels changed) and it is
    // cleared, when it is not empty.
    void RemoveSelection(TCVDocumentWindowAccess* window);

private:
    bool FHasData = false;
};

class TCVUndoRedoFGESelectionCreation : public TCVUndoRedoFGESelectionPresence {
public:
    static constexpr TCVUndoFacetKind Kind = ufFGESelectionCreation;
    using TCVUndoRedoFGESelectionPresence::TCVUndoRedoFGESelectionPresence;

    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
};
