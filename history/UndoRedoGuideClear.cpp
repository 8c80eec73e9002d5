#include "history/UndoRedoGuideClear.h"

#include "history/DocumentWindowAccess.h"

void TCVUndoRedoGuideClear::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    StepBackGuides(this, window, latest, direction, [&] {
        window->ClearGuides();
        // Placeholders; the guide data applied after this gives them their places.
        for (int32_t i = 0; i < Count(); ++i)
            window->AddGuide(0, kGuideVertical);
    });
}
