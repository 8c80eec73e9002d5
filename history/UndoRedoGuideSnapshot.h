#pragma once
// The guide-snapshot facet: the whole guide list, kept in the latest-state
// item and written back when the newest state is restored.

#include "history/UndoRedoGuideData.h"

class TCVUndoRedoGuideSnapshot : public TCVUndoRedoGenericData {
public:
    static constexpr TCVUndoFacetKind Kind = ufGuideSnapshot;
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    // With a window: holds data (also for an empty list) and one record per guide.
    void Capture(TCVDocumentWindowAccess* window);
    const TCVUndoGuideList& Guides() const { return FGuides; }

    // Before a guide facet writes back: the latest-state item's snapshot
    // takes the window's current guides when it holds nothing yet.
    static void SaveCurrentGuides(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest);

    void Clear() override
    {
        FGuides.clear();
        FHasData = false;
    }
    // Restoring the newest state only: the guide list is rebuilt to the
    // stored length when that differs, then every guide gets its record.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return FHasData; }

private:
    TCVUndoGuideList FGuides;
    bool FHasData = false;
};
