#pragma once
// The expansion, visibility and members of layer groups, one record per
// group id.

#include "history/UndoRedoItem.h"

#include <cstdint>
#include <vector>

class TCVLayer;

struct TCVUndoGroupLayerProperties {
    int32_t Id = -1;
    uint8_t Expanded = 0;
    uint8_t Visible = 0;
    // In the order of the group's child list.
    std::vector<int32_t> MemberIds;
};

class TCVUndoRedoGroupLayerProperties : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufGroupLayerProperties;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // Groups only (kind 2), once per id.
    void AddLayer(TCVLayer* layer);
    int32_t IndexOfId(int32_t id) const;
    const std::vector<TCVUndoGroupLayerProperties>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    // A stored member list that is not empty replaces the group's children
    // (members that no longer exist are passed over); an empty one leaves
    // them. Then the expansion and the visibility.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FEntries.empty(); }

private:
    std::vector<TCVUndoGroupLayerProperties> FEntries;
};
