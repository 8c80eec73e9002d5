/*
 * Keeps the id, index and kind of layers so they can be made again or removed by id. The list
 * class does the recording and the document changes; the creation facet chooses between them by
 * direction. When saving, it records each layer as it stands now, before stepping back deletes it.
 */
#include "history/UndoRedoLayerCreation.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoGroupLayerProperties.h"
#include "history/UndoRedoLayerDeletion.h"

void TCVUndoRedoLayerList::AddLayer(TCVLayer* layer)
{
    // The kind the layer was made as: a rasterised text layer is made again
    // as a text layer, which its general properties then rasterise, so that
    // an older step can make its text editable again.
    if (layer)
        AddRecord({layer->Id(), layer->GetIndex(), layer->CreatedKind()});
}

void TCVUndoRedoLayerList::AddRecord(const TCVUndoLayerCreation& record)
{
    // The first record of an id wins, so a repeated save cannot replace the newest index or kind.
    if (IndexOfId(record.Id) < 0)
        FEntries.push_back(record);
}

int32_t TCVUndoRedoLayerList::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVUndoRedoLayerList::Recreate(TCVDocumentWindowAccess* window, const TCVUndoLayerCreation& record)
{
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    // A layer already holding the id is left alone, which makes recreating twice harmless.
    if (!view || FindLayerById(window, record.Id))
        return;
    TCVViewUpdateBracket bracket(view);
    RecreateUndoLayer(window, record.Id, record.Index, record.Kind);
}

void TCVUndoRedoLayerList::Remove(TCVDocumentWindowAccess* window, const TCVUndoLayerCreation& record, bool report)
{
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    TCVLayer* layer = view ? FindLayerById(window, record.Id) : nullptr;
    if (!layer)
        return;
    TCVViewUpdateBracket bracket(view);
    // The location has to be read while the layer still exists.
    if (report)
        AddChangedRect(RoundUndoRect(layer->Location()), true);
    DeleteUndoLayer(window, layer);
}

void TCVUndoRedoLayerCreation::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoLayerCreation>() : nullptr;
    // Records A, B, C are saved as C, B, A; restoring walks that list backwards too and so makes
    // A, B, C in their first order.
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
        if (saved && saved->IndexOfId(it->Id) < 0) {
            TCVLayer* layer = FindLayerById(window, it->Id);
            saved->AddLayer(layer);
            // Taking the layer away changes its group's child list.
            if (TCVGroupLayer* group = layer ? layer->ParentGroup() : nullptr; group && !LayerDeletedByItem(latest, group->Id()))
                latest->Facet<TCVUndoRedoGroupLayerProperties>()->AddLayer(group);
        }
        // Under udSaveLatest neither branch runs, and the document stays as it is.
        if (direction == udStepBack)
            Remove(window, *it, true);
        else if (direction == udRestoreNewest)
            Recreate(window, *it);
    }
}
