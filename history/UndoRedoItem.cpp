/*
 * Builds, owns and runs the facets of one undo step. The constructor makes each facet from a table
 * and stores it under its kind. Apply can go over them twice: given a latest-state item, the
 * facets with data first save the current state into it, then the facets write back in an order
 * set by the direction. While running, they report through AddChangedRect into the rectangle and
 * pixel flag they share in the item, which Apply resets at its start. The rectangle helpers keep
 * float sides within the int32 range.
 */
#include "history/UndoRedoItem.h"

#include "engine/FGE_Document.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRedoActiveLayer.h"
#include "history/UndoRedoActiveSelection.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoBitmapLayerProperties.h"
#include "history/UndoRedoFGESelectionCreation.h"
#include "history/UndoRedoFGESelectionData.h"
#include "history/UndoRedoFGESelectionDeletion.h"
#include "history/UndoRedoFGESelectionSnapshot.h"
#include "history/UndoRedoGuideClear.h"
#include "history/UndoRedoGuideCreation.h"
#include "history/UndoRedoGuideData.h"
#include "history/UndoRedoGuideSnapshot.h"
#include "history/UndoRedoImageProperties.h"
#include "history/UndoRedoImageSnapshot.h"
#include "history/UndoRedoGroupLayerProperties.h"
#include "history/UndoRedoLayerCreation.h"
#include "history/UndoRedoLayerDeletion.h"
#include "history/UndoRedoLayerPosition.h"
#include "history/UndoRedoLayerProperties.h"
#include "history/UndoRedoSelectionCreation.h"
#include "history/UndoRedoSelectionData.h"
#include "history/UndoRedoSelectionDeletion.h"
#include "history/UndoRedoSelectionProperties.h"
#include "history/UndoRedoTextLayerProperties.h"

#include <algorithm>
#include <iterator>
#include <climits>
#include <cmath>

namespace {

using TCVUndoFacetCreate = std::unique_ptr<TCVUndoRedoGenericData> (*)(TCVUndoRedoItem* owner);

struct TCVUndoFacetClass {
    TCVUndoFacetKind Kind;
    TCVUndoFacetCreate Create;
};

// Pairs a facet's kind with a lambda that captures nothing, so it converts to the plain function
// pointer the table holds and the table can be constexpr.
template <typename T>
constexpr TCVUndoFacetClass FacetClass()
{
    return {T::Kind, [](TCVUndoRedoItem* owner) -> std::unique_ptr<TCVUndoRedoGenericData> {
                return std::make_unique<T>(owner);
            }};
}

// The facet classes an item is made of, in the item's order.
constexpr TCVUndoFacetClass kFacetClasses[] = {
    FacetClass<TCVUndoRedoImageProperties>(),       FacetClass<TCVUndoRedoLayerPosition>(),
    FacetClass<TCVUndoRedoActiveLayer>(),           FacetClass<TCVUndoRedoLayerProperties>(),
    FacetClass<TCVUndoRedoBitmapLayerProperties>(), FacetClass<TCVUndoRedoLayerCreation>(),
    FacetClass<TCVUndoRedoBitmapLayerData>(),       FacetClass<TCVUndoRedoGroupLayerProperties>(),
    FacetClass<TCVUndoRedoLayerDeletion>(),         FacetClass<TCVUndoRedoActiveSelection>(),
    FacetClass<TCVUndoRedoSelectionProperties>(),   FacetClass<TCVUndoRedoSelectionData>(),
    FacetClass<TCVUndoRedoSelectionCreation>(),     FacetClass<TCVUndoRedoFGESelectionCreation>(),
    FacetClass<TCVUndoRedoFGESelectionDeletion>(),  FacetClass<TCVUndoRedoFGESelectionSnapshot>(),
    FacetClass<TCVUndoRedoSelectionDeletion>(),     FacetClass<TCVUndoRedoFGESelectionData>(),
    FacetClass<TCVUndoRedoGuideData>(),             FacetClass<TCVUndoRedoGuideCreation>(),
    FacetClass<TCVUndoRedoGuideClear>(),            FacetClass<TCVUndoRedoGuideSnapshot>(),
    FacetClass<TCVUndoRedoImageSnapshot>(),         FacetClass<TCVUndoRedoTextLayerProperties>(),
};
// Checks the number of entries, not their kinds. A kind listed twice would still pass and leave
// another kind's slot null, because the constructor stores by kind.
static_assert(std::size(kFacetClasses) == kUndoFacetCount);

// Things the step made come back first (restoring) or go away last (stepping back).
constexpr TCVUndoFacetKind kCreations[] = {ufLayerCreation, ufSelectionCreation, ufFGESelectionCreation,
                                           ufGuideCreation};
// Things the step removed come back first (stepping back) or go away again (restoring).
constexpr TCVUndoFacetKind kDeletions[] = {ufLayerDeletion, ufFGESelectionDeletion, ufSelectionDeletion,
                                           ufGuideClear};
// The four lists together name each kind once: 4 creations, 4 deletions, 14 states and 2 actives
// make 24. A kind left out of them would still save into the latest-state item but not be written
// back.
constexpr TCVUndoFacetKind kStates[] = {
    ufBitmapLayerData,     ufImageProperties,      ufLayerPosition,       ufLayerProperties,
    ufBitmapLayerProperties, ufTextLayerProperties, ufGroupLayerProperties, ufSelectionProperties,
    ufSelectionData,       ufFGESelectionData,     ufGuideData,           ufGuideSnapshot,
    ufImageSnapshot,       ufFGESelectionSnapshot};
constexpr TCVUndoFacetKind kActives[] = {ufActiveLayer, ufActiveSelection};

int32_t RoundSide(float v)
{
    const double r = std::nearbyint(double(v));
    // NaN fails the comparison too and becomes INT32_MIN; converting it or an out-of-range value
    // to int32_t would be undefined.
    if (!(r > double(INT32_MIN)))
        return INT32_MIN;
    return r >= double(INT32_MAX) ? INT32_MAX : int32_t(r);
}

}  // namespace

TFGERect UnionUndoRect(const TFGERect& a, const TFGERect& b)
{
    // An empty side must not take part in the minimum: (0, 0, 0, 0) united with (10, 10, 20, 20)
    // would otherwise grow to (0, 0, 20, 20).
    if (IsEmptyUndoRect(a))
        return b;
    if (IsEmptyUndoRect(b))
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

int32_t TruncUndoSide(float v)
{
    // 2.7 gives 2 and -2.7 gives -2. Limits and NaN are handled as in RoundSide.
    const double t = std::trunc(double(v));
    if (!(t > double(INT32_MIN)))
        return INT32_MIN;
    return t >= double(INT32_MAX) ? INT32_MAX : int32_t(t);
}

TFGERect RoundUndoRect(const TFGEFloatRect& r)
{
    return {RoundSide(r.Left), RoundSide(r.Top), RoundSide(r.Right), RoundSide(r.Bottom)};
}

TFGERect DocumentUndoRect(TCVDocumentViewAccess* view)
{
    TFGEDocument* document = view ? view->Document() : nullptr;
    if (!document)
        return {};
    return {0, 0, document->Width(), document->Height()};
}

void TCVUndoRedoGenericData::AddChangedRect(const TFGERect& rect, bool pixelsChanged)
{
    if (!IsEmptyUndoRect(rect))
        FOwner->FChangedRect = UnionUndoRect(FOwner->FChangedRect, rect);
    // Independent of the rectangle: an empty one still marks the pixels changed when the flag is
    // given.
    if (pixelsChanged)
        FOwner->FPixelsChanged = 1;
}

TCVUndoRedoItem::TCVUndoRedoItem()
{
    for (const TCVUndoFacetClass& facetClass : kFacetClasses)
        FFacets[facetClass.Kind] = facetClass.Create(this);
}

TCVUndoRedoItem::~TCVUndoRedoItem() { Clear(); }

void TCVUndoRedoItem::Clear()
{
    for (auto& facet : FFacets)
        if (facet)
            facet->Clear();
}

TCVUndoRedoGenericData* TCVUndoRedoItem::Facet(TCVUndoFacetKind kind) const
{
    // The range check makes kUndoFacetCount or a negative kind return null instead of reading
    // outside the array.
    return kind >= 0 && kind < kUndoFacetCount ? FFacets[kind].get() : nullptr;
}

void TCVUndoRedoItem::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    FChangedRect = {};
    FPixelsChanged = 0;
    auto runAll = [&](const auto& kinds) {
        for (TCVUndoFacetKind kind : kinds) {
            TCVUndoRedoGenericData* facet = FFacets[kind].get();
            if (facet && facet->HasData())
                facet->Apply(window, latest, direction);
        }
    };
    if (latest) {
        // All saving is finished before the first write, so no facet saves a value that another
        // facet of this item has already changed. Table order is enough here because nothing is
        // written back.
        for (const auto& facet : FFacets)
            if (facet && facet->HasData())
                facet->Apply(window, latest, udSaveLatest);
        // The facets below get no latest-state item, so they do not save a second time from a
        // half-restored document.
        latest = nullptr;
    }
    // Restoring runs creations, states, deletions; stepping back runs deletions, states,
    // creations. Either way, what has to exist again is made before the states are written to it,
    // and what has to go is removed after them.
    if (direction == udRestoreNewest)
        runAll(kCreations);
    if (direction == udStepBack)
        runAll(kDeletions);
    runAll(kStates);
    if (direction == udStepBack)
        runAll(kCreations);
    if (direction == udRestoreNewest)
        runAll(kDeletions);
    // Last in both directions, when the layers and selections have been made or removed.
    runAll(kActives);
}
