#pragma once
// The guide facets' shared pieces and the guide-data facet: kind and
// position of every guide line, written back when stepping back.

#include "history/UndoRedoItem.h"

#include <cstdint>
#include <functional>
#include <vector>

class TCVDocumentWindowAccess;

struct TCVUndoGuideDataItem {
    uint8_t Kind = 0;  // 0 vertical, 1 horizontal
    int32_t Position = 0;  // image pixels
    friend bool operator==(const TCVUndoGuideDataItem&, const TCVUndoGuideDataItem&) = default;
};
using TCVUndoGuideList = std::vector<TCVUndoGuideDataItem>;

// The window's guides in list order.
TCVUndoGuideList ReadGuideList(TCVDocumentWindowAccess* window);
// The first count guides of the window get the kinds and positions of the
// first count records.
void WriteGuideRecords(TCVDocumentWindowAccess* window, const TCVUndoGuideList& guides, int32_t count);
// The frame of the guide write-backs made when stepping back: the
// latest-state item's guide snapshot is saved first; with a view the change
// runs inside its update bracket and the whole document is reported to the
// facet's item, without pixels changed.
void StepBackGuides(TCVUndoRedoGenericData* facet, TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                    int32_t direction, const std::function<void()>& change);

class TCVUndoRedoGuideData : public TCVUndoRedoGenericData {
public:
    static constexpr TCVUndoFacetKind Kind = ufGuideData;
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    // One record per guide; nothing without guides.
    void Capture(TCVDocumentWindowAccess* window);
    const TCVUndoGuideList& Guides() const { return FGuides; }

    void Clear() override { FGuides.clear(); }
    // Stepping back only: the first guides, as many as both lists hold, get
    // the stored kinds and positions.
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
    bool HasData() const override { return !FGuides.empty(); }

private:
    TCVUndoGuideList FGuides;
};

// The guide count of a window when captured: the base of the facets that
// undo adding a guide and clearing the guides.
class TCVUndoRedoGuideCountData : public TCVUndoRedoGenericData {
public:
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    void Capture(TCVDocumentWindowAccess* window);
    int32_t Count() const { return FCount; }

    void Clear() override
    {
        FCount = 0;
        FHasData = false;
    }
    bool HasData() const override { return FHasData; }

private:
    int32_t FCount = 0;
    bool FHasData = false;
};
