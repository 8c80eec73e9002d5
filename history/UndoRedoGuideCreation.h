#pragma once
// The guide-creation facet: the step added a guide line. Recorded before the
// guide is added; stepping back deletes the last guide.

#include "history/UndoRedoGuideData.h"

class TCVUndoRedoGuideCreation : public TCVUndoRedoGuideCountData {
public:
    static constexpr TCVUndoFacetKind Kind = ufGuideCreation;
    using TCVUndoRedoGuideCountData::TCVUndoRedoGuideCountData;

    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
};
