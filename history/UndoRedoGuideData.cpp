/*
 * Reads guide lines into lists and writes them back by index. The guide facets share
 * StepBackGuides, which saves the present guides, runs the facet's own change inside a view update
 * and reports the document area.
 */
#include "history/UndoRedoGuideData.h"

#include "history/DocumentWindowAccess.h"
#include "history/UndoRedoGuideSnapshot.h"

#include <algorithm>

TCVUndoGuideList ReadGuideList(TCVDocumentWindowAccess* window)
{
    TCVUndoGuideList guides;
    if (!window)
        return guides;
    const int32_t count = window->GetGuideCount();
    guides.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        guides.push_back({window->GetGuideKind(i), window->GetGuidePosition(i)});
    return guides;
}

void TCVUndoRedoGuideData::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    FGuides = ReadGuideList(window);
}

void WriteGuideRecords(TCVDocumentWindowAccess* window, const TCVUndoGuideList& guides, int32_t count)
{
    // The shorter list sets the limit: 5 records and a count of 3 write guides 0 to 2. No guides
    // are added or deleted here.
    count = std::min(count, static_cast<int32_t>(guides.size()));
    for (int32_t i = 0; i < count; ++i) {
        window->SetGuideKind(i, guides[i].Kind);
        window->SetGuidePosition(i, guides[i].Position);
    }
}

void StepBackGuides(TCVUndoRedoGenericData* facet, TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                    int32_t direction, const std::function<void()>& change)
{
    if ((direction != udStepBack && direction != udSaveLatest) || !window)
        return;
    // Comes before the change, which would alter the guides being saved, and before the view
    // check, so saving works without a view.
    TCVUndoRedoGuideSnapshot::SaveCurrentGuides(window, latest);
    if (direction == udSaveLatest)
        return;
    TCVDocumentViewAccess* view = window->DocumentViewer();
    if (!view)
        return;
    TCVViewUpdateBracket bracket(view);
    change();
    facet->AddChangedRect(DocumentUndoRect(view), false);
}

void TCVUndoRedoGuideData::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    StepBackGuides(this, window, latest, direction,
                   [&] { WriteGuideRecords(window, FGuides, window->GetGuideCount()); });
}

void TCVUndoRedoGuideCountData::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    if (!window)
        return;
    // Zero guides is a valid count, so FHasData marks the capture separately.
    FCount = window->GetGuideCount();
    FHasData = true;
}
