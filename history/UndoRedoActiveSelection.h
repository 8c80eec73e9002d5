#pragma once
// The active saved selection, written back in both directions, last of all
// facets.

#include "history/UndoRedoItem.h"

#include <cstdint>

class TCVUndoRedoActiveSelection : public TCVUndoRedoGenericData {
public:
    static constexpr TCVUndoFacetKind Kind = ufActiveSelection;
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    // The holder's active index now.
    void Capture(TCVDocumentWindowAccess* window);
    // The given index (a creating command passes the one active before it).
    void CaptureIndex(TCVDocumentWindowAccess* window, int32_t index);
    int32_t Index() const { return FIndex; }

    void Clear() override
    {
        FIndex = -1;
        FHasData = false;
    }
    // A negative index makes the last saved selection active, another is
    // clamped to the list.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    // Saves the active index of now, before the item moves anything.
    void SaveBeforeApply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest);
    bool HasData() const override { return FHasData; }

private:
    int32_t FIndex = -1;
    bool FHasData = false;
};
