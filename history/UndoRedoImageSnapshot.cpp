/*
 * Stores the document's size and resolution and, when the mode allows the direction, resizes the
 * document and lays out the view again.
 */
#include "history/UndoRedoImageSnapshot.h"

#include "engine/FGE_Document.h"
#include "history/DocumentWindowAccess.h"

void TCVUndoRedoImageSnapshot::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    TFGEDocument* document = view ? view->Document() : nullptr;
    if (!document)
        return;
    FHasData = true;
    FWidth = document->Width();
    FHeight = document->Height();
    FResolution = document->Resolution();
}

void TCVUndoRedoImageSnapshot::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    (void)latest;
    // udSaveLatest is -1 and in no mode, so the saving pass ends here.
    if (!WritesBack(direction))
        return;
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    TFGEDocument* document = view ? view->Document() : nullptr;
    if (!document)
        return;
    TCVViewUpdateBracket bracket(view);
    // Resizing comes first, so the reported rectangle has the restored width and height.
    document->SetSize(FWidth, FHeight, FResolution);
    view->DocumentResized();
    AddChangedRect(DocumentUndoRect(view), true);
}
