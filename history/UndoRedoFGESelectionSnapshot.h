#pragma once
// The document-selection snapshot: whether the document had no selection.
// Only the latest-state item holds it: restoring the newest state then
// removes a selection that stepping back brought back.

#include "history/UndoRedoItem.h"

class TCVUndoRedoFGESelectionSnapshot : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufFGESelectionSnapshot;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // With a view: holds data, and no selection when the selection is empty.
    void Capture(TCVDocumentWindowAccess* window);
    bool NoSelection() const { return FNoSelection; }

    void Clear() override
    {
        FHasData = false;
        FNoSelection = false;
    }
    // When the direction is in the mode and there was no selection: the
    // current selection is reported and cleared. Saves nothing.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return FHasData; }

private:
    bool FHasData = false;
    bool FNoSelection = false;
};
