#include "history/UndoRedoLayerPosition.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"

#include <algorithm>
#include <vector>

void TCVUndoRedoLayerPosition::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    const int32_t count = GetLayerCount(window);
    for (int32_t i = 0; i < count; ++i)
        if (const TCVLayer* layer = GetLayer(window, i))
            FEntries.push_back({layer->Id(), i});
}

void TCVUndoRedoLayerPosition::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoLayerPosition>() : nullptr;
    if (saved && !saved->HasData())
        saved->Capture(window);
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    if (!view || direction == udSaveLatest)
        return;
    TCVViewUpdateBracket bracket(view);
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
        if (TCVLayer* layer = FindLayerById(window, it->Id))
            layer->SetIndex(it->Index);
    // Moving layers leaves the groups' child lists as they were: each list
    // follows the stack again, so that what reads a group's children
    // (duplicating it, for one) sees them in their order.
    SyncGroupChildOrder(window);
    AddChangedRect(DocumentUndoRect(view), true);
}
