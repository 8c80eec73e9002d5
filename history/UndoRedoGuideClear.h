#pragma once
// The guide-clearing facet: the step deleted every guide line. Stepping back
// brings back as many guides as there were; the guide data recorded with it
// gives them their kinds and positions.

#include "history/UndoRedoGuideData.h"

class TCVUndoRedoGuideClear : public TCVUndoRedoGuideCountData {
public:
    static constexpr TCVUndoFacetKind Kind = ufGuideClear;
    using TCVUndoRedoGuideCountData::TCVUndoRedoGuideCountData;

    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction) override;
};
