#pragma once
// Whether a step removed the document selection (captured before the
// command): restoring the newest state removes it again; stepping back
// leaves the mask to the step's mask facet.

#include "history/UndoRedoFGESelectionCreation.h"

class TCVUndoRedoFGESelectionDeletion : public TCVUndoRedoFGESelectionPresence {
public:
    static constexpr TCVUndoFacetKind Kind = ufFGESelectionDeletion;
    using TCVUndoRedoFGESelectionPresence::TCVUndoRedoFGESelectionPresence;

    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
};
