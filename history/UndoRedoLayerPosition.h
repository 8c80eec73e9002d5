#pragma once
// The layer order: the stack index of every layer, written back in both
// directions.

#include "history/UndoRedoItem.h"

#include <cstdint>
#include <vector>

struct TCVUndoLayerPosition {
    int32_t Id = -1;
    int32_t Index = -1;
};

class TCVUndoRedoLayerPosition : public TCVUndoRedoGenericData {
public:
    static constexpr TCVUndoFacetKind Kind = ufLayerPosition;
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    // One record per layer, bottom first.
    void Capture(TCVDocumentWindowAccess* window);
    const std::vector<TCVUndoLayerPosition>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    // From the last record to the first, every layer that still exists is
    // moved to its stored index.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FEntries.empty(); }

private:
    std::vector<TCVUndoLayerPosition> FEntries;
};
