#pragma once
// The clone method: paints the pixels of the clone source (another place or
// another document, as the paint core's clone object maps them) under the
// brush, and stops strokes that would clone from the document they paint.

#include "paintcore/PaintCore_CoverMethod.h"

class TCVPaintCoreCloneMethod : public TCVPaintCoreCoverMethod {
public:
    explicit TCVPaintCoreCloneMethod(TCVPaintCoreLink* core);

    void RegisterCaption() override;
    uint32_t GetCapabilities(uint32_t categoryCapabilities) override;
    // False (and the stroke's queued points dropped) when the clone check
    // is on and the clone source is the document being painted.
    bool IsReady() override;
    // Reports a stroke stopped by IsReady once, at its end.
    void EndStroke() override;

    // Paints the clone source's pixel at OpacityRow[coverage] (composited on
    // 4-byte layers); pixels without a source pixel are left alone.
    template <TCVCoverageRule Rule>
    void CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);

    uint8_t SourceError = 0;
};
