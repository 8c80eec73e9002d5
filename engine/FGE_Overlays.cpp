/*
 * Keeps a view's overlays in a list and passes each drawing pass to them in list order, so later
 * ones paint over earlier ones. The collection's list and the overlay's back pointer change
 * together in SetCollection, which goes through InsertOverlay and RemoveOverlay. Creation, moving
 * between collections and destruction all take that path, so deleting an overlay also unlists it.
 */
#include "engine/FGE_Overlays.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Collection.h"

#include <algorithm>
#include <string>

// --- TFGEOverlayCollection ---------------------------------------------------

TFGEOverlayCollection::TFGEOverlayCollection(TFGECustomImage* owner) : FOwner(owner) {}

TFGEOverlayCollection::~TFGEOverlayCollection()
{
    // Clear and each removal nest their brackets inside this one, so the count runs 1, 2, 3 and
    // back to 1, without reaching 0 during teardown.
    FUpdateCount = 1;
    Clear();
}

TFGECustomOverlay* TFGEOverlayCollection::Add(TFGEOverlayClass overlayClass) { return overlayClass(this); }

void TFGEOverlayCollection::Clear()
{
    BeginUpdate();
    // Each overlay's destructor calls RemoveOverlay on this collection, so FItems shrinks while
    // the deletion runs.
    fge_collection::DeleteAll(FItems);
    EndUpdate();
}

void TFGEOverlayCollection::Assign(const TFGEOverlayCollection* source)
{
    if (!source)
        fge_collection::CannotAssign("nil", "TFGEOverlayCollection");
    // Clear would otherwise free the very overlays about to be copied.
    if (source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (const TFGECustomOverlay* from : source->FItems) {
            // The new overlay is already listed here before its Assign runs, so if that throws,
            // the collection still owns it.
            TFGECustomOverlay* overlay = Add(from->OverlayClass());
            overlay->Assign(from);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TFGEOverlayCollection::DrawOnBuffer(TFGECustomImage* Viewer, const TFGERect& Rect)
{
    // By index: an overlay may remove itself or others while drawing.
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->DrawOnBuffer(Viewer, Rect);
}

void TFGEOverlayCollection::DrawOnScreen(TFGECustomImage* Viewer, QPainter& Canvas, const TFGERect& Rect)
{
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->DrawOnScreen(Viewer, Canvas, Rect);
}

void TFGEOverlayCollection::InsertOverlay(TFGECustomOverlay* overlay)
{
    BeginUpdate();
    FItems.push_back(overlay);
    EndUpdate();
}

void TFGEOverlayCollection::RemoveOverlay(TFGECustomOverlay* overlay)
{
    BeginUpdate();
    fge_collection::Remove(FItems, overlay);
    EndUpdate();
}

// --- TFGECustomOverlay -------------------------------------------------------

TFGECustomOverlay* TFGECustomOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TFGECustomOverlay>(collection);
}

TFGECustomOverlay::~TFGECustomOverlay() { BeginDestruction(); }

void TFGECustomOverlay::BeginDestruction()
{
    if (FDestroying)
        return;
    // Set before the handler runs, so a nested call, or the base destructor after a derived one,
    // returns at once.
    FDestroying = true;
    if (OnDestroy)
        OnDestroy(this);
    SetCollection(nullptr);
}

void TFGECustomOverlay::Assign(const TFGECustomOverlay* source)
{
    fge_collection::CannotAssign(source ? source->ClassName() : "nil", ClassName());
}

void TFGECustomOverlay::DrawOnBuffer(TFGECustomImage*, const TFGERect&) {}

void TFGECustomOverlay::DrawOnScreen(TFGECustomImage*, QPainter&, const TFGERect&) {}

void TFGECustomOverlay::SetCollection(TFGEOverlayCollection* collection)
{
    // Rejoining the same collection keeps the overlay's position instead of moving it to the end.
    if (collection == FCollection)
        return;
    if (FCollection) {
        TFGEOverlayCollection* old = FCollection;
        old->RemoveOverlay(this);
        FCollection = nullptr;
    }
    if (collection) {
        FCollection = collection;
        collection->InsertOverlay(this);
    }
}

int32_t TFGECustomOverlay::GetIndex() const
{
    if (!FCollection)
        return -1;
    return fge_collection::IndexOf(FCollection->FItems, static_cast<const TFGECustomOverlay*>(this));
}

void TFGECustomOverlay::SetIndex(int32_t NewIndex)
{
    if (!FCollection)
        return;
    const int32_t cur = GetIndex();
    NewIndex = fge_collection::MoveTarget(FCollection->FItems, cur, NewIndex);
    // A negative target means there is nothing to move.
    if (NewIndex < 0)
        return;
    TFGEOverlayCollection* collection = FCollection;
    if (FVisible)
        collection->BeginUpdate();
    fge_collection::Move(collection->FItems, cur, NewIndex);
    if (FVisible)
        collection->EndUpdate();
}
