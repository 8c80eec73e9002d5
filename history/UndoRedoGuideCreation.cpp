#include "history/UndoRedoGuideCreation.h"

#include "history/DocumentWindowAccess.h"
#include "history/UndoRedoGuideSnapshot.h"

void TCVUndoRedoGuideCreation::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    if (direction != udStepBack || !window)
        return;
    TCVUndoRedoGuideSnapshot::SaveCurrentGuides(window, latest);
    TCVDocumentViewAccess* view = window->DocumentViewer();
    if (!view)
        return;
    TCVViewUpdateBracket bracket(view);
    window->DeleteLastGuide();
    AddChangedRect(DocumentUndoRect(view), false);
}
