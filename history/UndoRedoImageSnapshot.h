#pragma once
// The image-snapshot facet: the document's width, height and resolution.

#include "history/UndoRedoItem.h"

#include <cstdint>

class TCVUndoRedoImageSnapshot : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufImageSnapshot;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // With a window that shows a document: its size and resolution.
    void Capture(TCVDocumentWindowAccess* window);
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t Resolution() const { return FResolution; }

    void Clear() override
    {
        FWidth = -1;
        FHeight = -1;
        FResolution = -1;
        FHasData = false;
    }
    // When the direction is in the mode: the document gets the stored size
    // and the view is laid out again. Saves nothing into the latest-state
    // item (the manager fills its snapshot before moving back).
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return FHasData; }

private:
    int32_t FWidth = -1;
    int32_t FHeight = -1;
    int32_t FResolution = -1;
    bool FHasData = false;
};
