/*
 * Records where bitmap layers lie, with their opacity and blend mode, and sets these again on
 * apply. For each entry, the latest-state item takes the layer's present values first, unless it
 * already has them, and the recorded ones are written afterwards. Layers are found by id each
 * time, so no layer pointer is kept between steps.
 */
#include "history/UndoRedoBitmapLayerProperties.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoLayerDeletion.h"
#include "history/UndoRedoTextLayerProperties.h"

#include <algorithm>

void TCVUndoRedoBitmapLayerProperties::AddLayer(TCVLayer* layer)
{
    if (!layer || layer->Kind() != kLayerKindBitmap || IndexOfId(layer->Id()) >= 0)
        return;
    const TFGEBitmap* bitmap = layer->Bitmap();
    FEntries.push_back({layer->Id(), layer->Location(), static_cast<uint8_t>(bitmap->MasterAlpha()),
                        static_cast<uint8_t>(bitmap->BlendMode())});
}

int32_t TCVUndoRedoBitmapLayerProperties::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVUndoRedoBitmapLayerProperties::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                             int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoBitmapLayerProperties>() : nullptr;
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    for (const TCVUndoBitmapLayerProperties& entry : FEntries) {
        TCVLayer* layer = FindLayerById(window, entry.Id);
        // A layer whose place the newest state keeps with the text-layer
        // properties is saved already.
        if (saved && saved->IndexOfId(entry.Id) < 0 && !LayerDeletedByItem(Owner(), entry.Id)
            && latest->Facet<TCVUndoRedoTextLayerProperties>()->IndexOfId(entry.Id) < 0)
            saved->AddLayer(layer);
        // This test follows the save, so a direction that writes nothing back still fills the
        // latest-state item. The kind is checked here as well as in AddLayer, since the layer is
        // looked up afresh.
        if (!WritesBack(direction) || !view || !layer || layer->Kind() != kLayerKindBitmap)
            continue;
        TCVViewUpdateBracket bracket(view);
        TFGEBitmap* bitmap = layer->Bitmap();
        bitmap->BeginUpdate();
        // Copied rather than referenced, because SetLocation changes the value and the old place
        // is needed below.
        const TFGEFloatRect before = layer->Location();
        layer->SetLocation(entry.Location);
        bitmap->SetMasterAlpha(entry.Opacity);
        bitmap->SetBlendMode(static_cast<TFGEBlendMode>(entry.BlendMode));
        bitmap->EndUpdate();
        const TFGEFloatRect& after = layer->Location();
        // The reported area spans the old and new places, so both get redrawn: a move from 10..50
        // to 30..70 across reports 10..70.
        AddChangedRect(RoundUndoRect({std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                                      std::max(before.Right, after.Right), std::max(before.Bottom, after.Bottom)}),
                       true);
    }
}
