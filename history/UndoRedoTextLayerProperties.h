#pragma once
// The place, opacity, blend mode and text of text layers, one record per
// layer id, and whether writing a record back renders the text again.

#include "engine/CVLayers.h"
#include "engine/FGE_Transformation.h"
#include "engine/FGE_Types.h"
#include "history/UndoRedoItem.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TCVUndoTextLayerProperties {
    int32_t Id = -1;
    TFGEFloatRect Location;
    uint8_t Opacity = 255;
    uint8_t BlendMode = bmBlend;
    QString FontName;
    int32_t FontSize = 0;
    uint8_t FontStyle = 0;
    uint8_t AntiAliased = 1;
    TCVTextColor Color;
    QStringList Lines;
};

class TCVUndoRedoTextLayerProperties : public TCVUndoRedoModalData {
public:
    static constexpr TCVUndoFacetKind Kind = ufTextLayerProperties;
    using TCVUndoRedoModalData::TCVUndoRedoModalData;

    // Text layers only (kind 1), once per id; a call that records sets the
    // facet's render flag (one flag for the whole facet).
    void AddLayer(TCVLayer* layer, uint8_t renderFlag);
    // Writes record `index` back into the layer with its id.
    void RestoreEntry(TCVDocumentWindowAccess* window, int32_t index);
    int32_t IndexOfId(int32_t id) const;
    uint8_t RenderFlag() const { return FRenderFlag; }
    const std::vector<TCVUndoTextLayerProperties>& Entries() const { return FEntries; }

    void Clear() override { FEntries.clear(); }
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FEntries.empty(); }

private:
    std::vector<TCVUndoTextLayerProperties> FEntries;
    uint8_t FRenderFlag = 1;
};
