/*
 * Holds a window's whole guide list and puts it back when the newest state is restored; other
 * guide facets fill it once through SaveCurrentGuides.
 */
#include "history/UndoRedoGuideSnapshot.h"

#include "history/DocumentWindowAccess.h"

void TCVUndoRedoGuideSnapshot::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    if (!window)
        return;
    // Set even for an empty list, so restoring can also bring a window back to no guides.
    FHasData = true;
    FGuides = ReadGuideList(window);
}

void TCVUndoRedoGuideSnapshot::SaveCurrentGuides(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest)
{
    auto* snapshot = latest ? latest->Facet<TCVUndoRedoGuideSnapshot>() : nullptr;
    if (snapshot && !snapshot->HasData())
        snapshot->Capture(window);
}

void TCVUndoRedoGuideSnapshot::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    (void)latest;
    if (direction != udRestoreNewest)
        return;
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    if (!view)
        return;
    TCVViewUpdateBracket bracket(view);
    const auto count = static_cast<int32_t>(FGuides.size());
    // With 3 records and 1 guide shown, the list is cleared and three placeholders are added,
    // which WriteGuideRecords then overwrites.
    if (count != window->GetGuideCount()) {
        window->ClearGuides();
        for (int32_t i = 0; i < count; ++i)
            window->AddGuide(0, kGuideVertical);
    }
    WriteGuideRecords(window, FGuides, count);
    AddChangedRect(DocumentUndoRect(view), false);
}
