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

void TCVUndoRedoGuideData::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    if (direction != udStepBack || !window)
        return;
    TCVUndoRedoGuideSnapshot::SaveCurrentGuides(window, latest);
    TCVDocumentViewAccess* view = window->DocumentViewer();
    if (!view)
        return;
    TCVViewUpdateBracket bracket(view);
    const int32_t count = std::min(static_cast<int32_t>(FGuides.size()), window->GetGuideCount());
    for (int32_t i = 0; i < count; ++i) {
        window->SetGuideKind(i, FGuides[i].Kind);
        window->SetGuidePosition(i, FGuides[i].Position);
    }
    AddChangedRect(DocumentUndoRect(view), false);
}

void TCVUndoRedoGuideCountData::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    if (!window)
        return;
    FCount = window->GetGuideCount();
    FHasData = true;
}
