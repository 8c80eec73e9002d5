#pragma once
// The layers a step created: stepping back deletes them (after their newest
// state was saved), restoring the newest state makes them again.

#include "history/UndoRedoItem.h"

#include <cstdint>
#include <vector>

class TCVLayer;

struct TCVUndoLayerCreation {
    int32_t Id = -1;
    int32_t Index = -1;
    uint8_t Kind = 0;
};

// The list both the creation and the deletion facet keep.
class TCVUndoRedoLayerList : public TCVUndoRedoGenericData {
public:
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    // The layer's id, current stack index and the kind it was made as;
    // nothing for no layer or a held id.
    void AddLayer(TCVLayer* layer);
    void AddRecord(const TCVUndoLayerCreation& record);
    int32_t IndexOfId(int32_t id) const;
    const std::vector<TCVUndoLayerCreation>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    bool HasData() const override { return !FEntries.empty(); }

protected:
    // With a view: a layer of the record's kind, id and index, unless one has
    // the id already.
    void Recreate(TCVDocumentWindowAccess* window, const TCVUndoLayerCreation& record);
    // With a view: the layer with the record's id leaves its group and the
    // document; with report, its place is reported with pixels changed.
    void Remove(TCVDocumentWindowAccess* window, const TCVUndoLayerCreation& record, bool report);

    std::vector<TCVUndoLayerCreation> FEntries;
};

class TCVUndoRedoLayerCreation : public TCVUndoRedoLayerList {
public:
    static constexpr TCVUndoFacetKind Kind = ufLayerCreation;
    using TCVUndoRedoLayerList::TCVUndoRedoLayerList;

    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
};
