/*
 * Takes back an added guide by passing StepBackGuides a change that deletes the last one.
 */
#include "history/UndoRedoGuideCreation.h"

#include "history/DocumentWindowAccess.h"

void TCVUndoRedoGuideCreation::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    StepBackGuides(this, window, latest, direction, [window] { window->DeleteLastGuide(); });
}
