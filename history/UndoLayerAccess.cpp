/*
 * Leads the undo code from a window to the document, selection, layers and saved selections behind
 * it. The layer functions that take a window build a fresh context from its view for each call and
 * hand it to the engine function of the same name, so no context is kept that could go stale.
 * Layers and saved selections are also found by id, since their index shifts when others are
 * added, moved or deleted.
 */
#include "history/UndoLayerAccess.h"

#include <algorithm>
#include <vector>

#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "history/DocumentWindowAccess.h"
#include "history/SelectionHolder.h"

TFGEDocument* UndoDocumentOf(TCVDocumentWindowAccess* window)
{
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    return view ? view->Document() : nullptr;
}

TFGESelection* UndoSelectionOf(TCVDocumentWindowAccess* window)
{
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    return view ? view->Selection() : nullptr;
}

TCVDocumentContext UndoLayerContext(TCVDocumentWindowAccess* window)
{
    TCVDocumentContext context;
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    if (!view)
        return context;
    context.Document = view->Document();
    context.Selection = view->Selection();
    // Both callbacks hold the bare view pointer, so the context must not be used after the view is
    // gone.
    context.OnBeginViewUpdate = [view] { view->BeginUpdate(); };
    context.OnEndViewUpdate = [view] { view->EndUpdate(); };
    return context;
}

TCVLayer* FindLayerById(TCVDocumentWindowAccess* window, int32_t id)
{
    TFGEDocument* document = UndoDocumentOf(window);
    if (!document)
        return nullptr;
    for (TFGECustomLayer* item : document->Layers()->Items())
        if (auto* layer = dynamic_cast<TCVLayer*>(item); layer && layer->Id() == id)
            return layer;
    return nullptr;
}

TCVGroupLayer* AsGroupLayer(TCVLayer* layer)
{
    return layer && layer->Kind() == kLayerKindGroup ? dynamic_cast<TCVGroupLayer*>(layer) : nullptr;
}

TCVGroupLayer* FindGroupById(TCVDocumentWindowAccess* window, int32_t id)
{
    return AsGroupLayer(FindLayerById(window, id));
}

TCVLayer* GetLayer(TCVDocumentWindowAccess* window, int32_t index)
{
    const TCVDocumentContext context = UndoLayerContext(window);
    // The context pointer selects the engine's overload, so this is no recursion.
    return GetLayer(&context, index);
}

int32_t GetActiveLayerIndex(TCVDocumentWindowAccess* window)
{
    const TCVDocumentContext context = UndoLayerContext(window);
    return GetActiveLayerIndex(&context);
}

void SetActiveLayerIndex(TCVDocumentWindowAccess* window, int32_t index)
{
    TCVDocumentContext context = UndoLayerContext(window);
    SetActiveLayerIndex(&context, index);
}

int32_t GetLayerCount(TCVDocumentWindowAccess* window)
{
    const TCVDocumentContext context = UndoLayerContext(window);
    return GetLayerCount(&context);
}

void SyncGroupChildOrder(TCVDocumentWindowAccess* window)
{
    for (int32_t i = 0; i < GetLayerCount(window); ++i) {
        TCVGroupLayer* group = AsGroupLayer(GetLayer(window, i));
        if (!group)
            continue;
        // Works on a copy, because MoveLayer reorders the group's own list during the loop below.
        std::vector<TCVLayer*> children = group->Children();
        // Puts the highest document index first: children at indices 2, 5 and 3 are wanted in the
        // order 5, 3, 2.
        std::stable_sort(children.begin(), children.end(),
                         [](const TCVLayer* a, const TCVLayer* b) { return a->GetIndex() > b->GetIndex(); });
        // Fills the group from the front. The current position is asked anew for each child,
        // because an earlier move may have shifted it.
        for (size_t p = 0; p < children.size(); ++p)
            if (group->IndexOfLayer(children[p]) != int32_t(p))
                group->MoveLayer(children[p], int32_t(p));
    }
}

void DeleteUndoLayer(TCVDocumentWindowAccess* window, TCVLayer* layer)
{
    TFGEDocument* document = UndoDocumentOf(window);
    if (!document || !layer)
        return;
    // The layer leaves its group while it still exists, so the group's child list does not keep a
    // pointer to a deleted layer.
    if (TCVGroupLayer* parent = layer->ParentGroup())
        parent->RemoveLayer(layer);
    const int32_t index = layer->GetIndex();
    if (index >= 0 && index < document->Layers()->GetCount())
        document->Layers()->Delete(index);
}

TCVLayer* RecreateUndoLayer(TCVDocumentWindowAccess* window, int32_t id, int32_t index, uint8_t kind)
{
    TFGEDocument* document = UndoDocumentOf(window);
    if (!document)
        return nullptr;
    TFGELayerCollection* layers = document->Layers();
    TCVLayer* layer = nullptr;
    switch (kind) {
    case kLayerKindBitmap: layer = layers->Add<TCVLayer>(); break;
    case kLayerKindText: layer = layers->Add<TCVTextLayer>(); break;
    case kLayerKindGroup: layer = layers->Add<TCVGroupLayer>(); break;
    // Returns before anything is added, so an unknown kind leaves the document unchanged.
    default: return nullptr;
    }
    // The old id is put back so that FindLayerById finds the new object where the deleted one was
    // meant.
    layer->SetId(id);
    layer->SetIndex(index);
    layer->SetScaled(true);
    return layer;
}

TCVSelectionHolder* UndoHolderOf(TCVDocumentWindowAccess* window)
{
    return window ? window->SelectionHolder() : nullptr;
}

TCVSelectionHolderItem* FindStoredSelectionById(TCVDocumentWindowAccess* window, int32_t id)
{
    TCVSelectionHolder* holder = UndoHolderOf(window);
    if (!holder)
        return nullptr;
    // Gives the first match. Items fresh from NewItem share the id -1, so they cannot be told
    // apart here until they get their own.
    for (int32_t i = 0; i < holder->Count(); ++i)
        if (TCVSelectionHolderItem* item = holder->GetItem(i); item->Id == id)
            return item;
    return nullptr;
}

int32_t GetActiveStoredSelectionIndex(TCVDocumentWindowAccess* window)
{
    TCVSelectionHolder* holder = UndoHolderOf(window);
    return holder ? holder->ActiveIndex() : -1;
}

void SetActiveStoredSelection(TCVDocumentWindowAccess* window, int32_t index)
{
    TCVSelectionHolder* holder = UndoHolderOf(window);
    if (!holder)
        return;
    // A negative index means the last item: with 4 items, -1 activates 3. In an empty list it
    // stays -1, and an index past the end is clamped by the holder.
    holder->SetActiveIndex(index < 0 ? holder->Count() - 1 : index);
}
