/*
 * Saves the window's own properties as one optional record and writes them back in both
 * directions, needing a window but no view.
 */
#include "history/UndoRedoImageProperties.h"

void TCVUndoRedoImageProperties::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    if (!window)
        return;
    // Bits above 1 are dropped: change flags of 6 are stored as 2.
    FProperties = TCVUndoImageProperties{static_cast<uint8_t>(window->ChangeFlags() & 3), window->PaperColor(),
                                         window->DocumentId(), window->LayerNameCounter(),
                                         window->GroupNameCounter()};
}

void TCVUndoRedoImageProperties::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    if (!window || !FProperties)
        return;
    auto* saved = latest ? latest->Facet<TCVUndoRedoImageProperties>() : nullptr;
    // Only an empty facet is filled, so later steps back keep the first, newest values.
    if (saved && !saved->HasData())
        saved->Capture(window);
    if (direction == udSaveLatest)
        return;
    window->SetChangeFlags(FProperties->Flags & 3);
    window->SetPaperColor(FProperties->PaperColor);
    window->SetDocumentId(FProperties->DocumentId);
    window->SetLayerNameCounter(FProperties->LayerNameCounter);
    window->SetGroupNameCounter(FProperties->GroupNameCounter);
}
