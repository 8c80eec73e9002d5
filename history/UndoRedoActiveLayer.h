#pragma once
// The active layer: its id and stack index, written back in both directions.

#include "history/UndoRedoItem.h"

#include <cstdint>

class TCVUndoRedoActiveLayer : public TCVUndoRedoGenericData {
public:
    static constexpr TCVUndoFacetKind Kind = ufActiveLayer;
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    // The layer at the index, when there is one.
    void Capture(TCVDocumentWindowAccess* window, int32_t index);
    void CaptureActiveLayer(TCVDocumentWindowAccess* window);
    int32_t LayerId() const { return FLayerId; }
    int32_t Index() const { return FIndex; }

    void Clear() override
    {
        FLayerId = -1;
        FIndex = -1;
    }
    // The layer with the stored id is made active (the stored index when it
    // no longer exists); a layer inside a collapsed group makes its group
    // active instead.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    // Saves the active index of now, before the item moves anything.
    void SaveBeforeApply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest);
    bool HasData() const override { return FLayerId != -1; }

private:
    int32_t FLayerId = -1;
    int32_t FIndex = -1;
};
