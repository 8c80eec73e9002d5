#pragma once
// The general properties of layers (name, locks, group flags, the
// needs-render byte, colour label, visibility, parent group, kind), one
// record per layer id.

#include "history/UndoRedoItem.h"

#include <QString>

#include <cstdint>
#include <vector>

class TCVLayer;

struct TCVUndoLayerProperties {
    int32_t Id = -1;
    QString Name;
    uint8_t LockFlags = 0;
    uint8_t GroupFlags = 0;
    uint8_t NeedsRender = 0;
    uint32_t ColorLabel = 0;
    uint8_t Visible = 0;
    int32_t ParentId = -1;  // -1 outside any group
    uint8_t Kind = 0;
};

class TCVUndoRedoLayerProperties : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufLayerProperties;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // Nothing for no layer or a held id.
    void AddLayer(TCVLayer* layer);
    // Writes record `index` back into the layer with its id.
    void RestoreEntry(TCVDocumentWindowAccess* window, int32_t index);
    int32_t IndexOfId(int32_t id) const;
    const std::vector<TCVUndoLayerProperties>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FEntries.empty(); }

private:
    std::vector<TCVUndoLayerProperties> FEntries;
};
