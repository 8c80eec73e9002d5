#include "history/UndoRedoGuideClear.h"

#include "history/DocumentWindowAccess.h"
#include "history/UndoRedoGuideSnapshot.h"

void TCVUndoRedoGuideClear::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    if (direction != udStepBack || !window)
        return;
    TCVUndoRedoGuideSnapshot::SaveCurrentGuides(window, latest);
    TCVDocumentViewAccess* view = window->DocumentViewer();
    if (!view)
        return;
    TCVViewUpdateBracket bracket(view);
    window->ClearGuides();
    // Placeholders; the guide data applied after this gives them their places.
    for (int32_t i = 0; i < Count(); ++i)
        window->AddGuide(0, kGuideVertical);
    AddChangedRect(DocumentUndoRect(view), false);
}
