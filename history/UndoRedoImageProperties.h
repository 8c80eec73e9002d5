#pragma once
// The image-properties facet: the document window's own properties (change
// flags, paper colour, document id, default-name counters).

#include "history/DocumentWindowAccess.h"
#include "history/UndoRedoItem.h"

#include <cstdint>
#include <optional>

struct TCVUndoImageProperties {
    uint8_t Flags = 0;  // bits 0 and 1 of the window's change flags
    TCVPaperColor PaperColor;
    int32_t DocumentId = 0;
    int32_t LayerNameCounter = 0;
    int32_t GroupNameCounter = 0;
    friend bool operator==(const TCVUndoImageProperties&, const TCVUndoImageProperties&) = default;
};

class TCVUndoRedoImageProperties : public TCVUndoRedoGenericData {
public:
    static constexpr TCVUndoFacetKind Kind = ufImageProperties;
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    void Capture(TCVDocumentWindowAccess* window);
    const std::optional<TCVUndoImageProperties>& Properties() const { return FProperties; }

    void Clear() override { FProperties.reset(); }
    // Both directions, without the view: the change flags become exactly the
    // stored bits 0 and 1, the other fields the stored values.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return FProperties.has_value(); }

private:
    std::optional<TCVUndoImageProperties> FProperties;
};
