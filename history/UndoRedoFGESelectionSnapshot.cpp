/*
 * Records that a document had no selection, and clears the present one when that state is written
 * back. A snapshot taken while a selection existed changes nothing on apply.
 */
#include "history/UndoRedoFGESelectionSnapshot.h"

#include "engine/FGE_Selection.h"
#include "history/DocumentWindowAccess.h"

void TCVUndoRedoFGESelectionSnapshot::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    if (!view)
        return;
    TFGESelection* selection = view->Selection();
    FHasData = true;
    // A view without a selection object counts as having no selection, whereas a missing view
    // leaves the facet without data.
    FNoSelection = !selection || !selection->HasSelection();
}

void TCVUndoRedoFGESelectionSnapshot::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                            int32_t direction)
{
    (void)latest;
    if (!WritesBack(direction) || !FNoSelection)
        return;
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    TFGESelection* selection = view ? view->Selection() : nullptr;
    if (!selection)
        return;
    AddChangedRect(RoundUndoRect(selection->Bounds()), false);
    selection->Clear();
}
