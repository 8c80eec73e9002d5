/*
 * Records the member ids and the expanded and visible states of layer groups, and rebuilds the
 * groups from them. Apply saves each group's present state into the latest-state item before
 * touching it, then replaces the members, syncs the child order and sets the two states.
 */
#include "history/UndoRedoGroupLayerProperties.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoLayerDeletion.h"

void TCVUndoRedoGroupLayerProperties::AddLayer(TCVLayer* layer)
{
    TCVGroupLayer* group = AsGroupLayer(layer);
    if (!group || IndexOfId(group->Id()) >= 0)
        return;
    TCVUndoGroupLayerProperties entry{group->Id(), uint8_t(group->Expanded() ? 1 : 0),
                                      uint8_t(group->Visible() ? 1 : 0), {}};
    for (const TCVLayer* member : group->Children())
        entry.MemberIds.push_back(member->Id());
    FEntries.push_back(std::move(entry));
}

int32_t TCVUndoRedoGroupLayerProperties::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVUndoRedoGroupLayerProperties::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                            int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoGroupLayerProperties>() : nullptr;
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    for (const TCVUndoGroupLayerProperties& entry : FEntries) {
        TCVGroupLayer* group = FindGroupById(window, entry.Id);
        if (saved && saved->IndexOfId(entry.Id) < 0 && !LayerDeletedByItem(Owner(), entry.Id))
            saved->AddLayer(group);
        if (!WritesBack(direction) || !view || !group)
            continue;
        TCVViewUpdateBracket bracket(view);
        if (!entry.MemberIds.empty()) {
            // A copy, because RemoveLayer takes children out of the group while the loop runs.
            const std::vector<TCVLayer*> children = group->Children();
            for (TCVLayer* child : children)
                group->RemoveLayer(child);
            // A member keeps the colour label it has: the general
            // properties written back before decide it, not the group.
            for (int32_t id : entry.MemberIds)
                if (TCVLayer* member = FindLayerById(window, id)) {
                    // Read before AddLayer, which may change the label.
                    const uint32_t label = member->ColorLabel();
                    group->AddLayer(member);
                    member->SetColorLabel(label);
                }
            SyncGroupChildOrder(window);
        }
        group->SetExpanded(entry.Expanded != 0);
        group->SetVisible(entry.Visible != 0);
        // Measured after the members are back, so the report covers the rebuilt group.
        AddChangedRect(RoundUndoRect(group->GetChildrenBounds()), true);
    }
}
