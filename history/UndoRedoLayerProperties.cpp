#include "history/UndoRedoLayerProperties.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoGroupLayerProperties.h"
#include "history/UndoRedoLayerDeletion.h"

void TCVUndoRedoLayerProperties::AddLayer(TCVLayer* layer)
{
    if (!layer || IndexOfId(layer->Id()) >= 0)
        return;
    const TCVGroupLayer* parent = layer->ParentGroup();
    FEntries.push_back({layer->Id(), layer->Name(), layer->Locks(), layer->GroupFlags(), layer->NeedsRender(),
                        layer->ColorLabel(), uint8_t(layer->Visible() ? 1 : 0), parent ? parent->Id() : -1,
                        layer->Kind()});
}

int32_t TCVUndoRedoLayerProperties::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVUndoRedoLayerProperties::RestoreEntry(TCVDocumentWindowAccess* window, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(FEntries.size()))
        return;
    const TCVUndoLayerProperties& entry = FEntries[static_cast<size_t>(index)];
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    TCVLayer* layer = FindLayerById(window, entry.Id);
    if (!view || !layer)
        return;
    TCVViewUpdateBracket bracket(view);
    layer->SetName(entry.Name);
    layer->SetLocks(entry.LockFlags);
    layer->SetGroupFlags(entry.GroupFlags);
    layer->SetNeedsRender(entry.NeedsRender);
    layer->SetVisible(entry.Visible != 0);
    TCVGroupLayer* parent = entry.ParentId >= 0 ? FindGroupById(window, entry.ParentId) : nullptr;
    if (parent && parent != layer) {
        // A layer already in the group keeps its place in the child list;
        // one that joins takes the place its stack position gives it.
        if (layer->ParentGroup() != parent) {
            parent->AddLayer(layer);
            parent->SyncChildOrder(layer);
        }
    } else if (TCVGroupLayer* own = layer->ParentGroup()) {
        own->RemoveLayer(layer);
    }
    // A group's label goes to its members when it is set: a group whose
    // label stays leaves its members' own labels alone.
    if (layer->ColorLabel() != entry.ColorLabel)
        layer->SetColorLabel(entry.ColorLabel);
    if (layer->Kind() == kLayerKindText || layer->CreatedKind() == kLayerKindText)
        if (auto* text = dynamic_cast<TCVTextLayer*>(layer))
            text->SetTextState(entry.Kind);
    AddChangedRect(RoundUndoRect(layer->Location()), true);
}

void TCVUndoRedoLayerProperties::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoLayerProperties>() : nullptr;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        if (!saved)
            break;
        // Writing the membership back changes the child lists of the group
        // the layer joins and of the one it leaves: they are saved first.
        // A group the newest state no longer has is left alone.
        auto* groups = latest->Facet<TCVUndoRedoGroupLayerProperties>();
        const auto saveGroup = [&](TCVGroupLayer* group) {
            if (group && !LayerDeletedByItem(latest, group->Id()))
                groups->AddLayer(group);
        };
        if (FEntries[i].ParentId >= 0)
            saveGroup(FindGroupById(window, FEntries[i].ParentId));
        TCVLayer* layer = FindLayerById(window, FEntries[i].Id);
        // Even when the layer's own newest state is saved already: a newer
        // step may have moved it into the group it now leaves.
        if (layer)
            saveGroup(layer->ParentGroup());
        if (saved->IndexOfId(FEntries[i].Id) >= 0 || LayerDeletedByItem(Owner(), FEntries[i].Id))
            continue;
        saved->AddLayer(layer);
        // A group's colour label goes to its members when it is written
        // back: their own labels are saved with it.
        if (TCVGroupLayer* group = AsGroupLayer(layer))
            for (TCVLayer* member : group->Children())
                saved->AddLayer(member);
    }
    if (!WritesBack(direction))
        return;
    // Groups first: a group's colour label goes to its members, and a
    // member written back afterwards keeps the label it had.
    for (const bool groups : {true, false})
        for (size_t i = 0; i < FEntries.size(); ++i)
            if ((FEntries[i].Kind == kLayerKindGroup) == groups)
                RestoreEntry(window, static_cast<int32_t>(i));
}
