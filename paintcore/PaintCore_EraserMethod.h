#pragma once
// The eraser method: paints the document's paper colour or the background
// colour under the brush, takes alpha away on layers that have it, or paints
// the foreground colour moved toward the background by the paper grain.
// Every submethod uses the plain coverage; the tips stay soft.

#include "paintcore/PaintCore_GenericMethod.h"

class TCVPaintCoreEraserMethod : public TCVPaintCoreGenericMethod {
public:
    explicit TCVPaintCoreEraserMethod(TCVPaintCoreLink* core) : TCVPaintCoreGenericMethod(core) {}

    void RegisterCaption() override;
    void RegisterSubmethods() override;
    void SelectSubmethod(int32_t index) override;
    uint32_t GetCapabilities(uint32_t categoryCapabilities) override;
    // Takes the document's paper colour for the stroke.
    void BeginStroke(uint8_t& hardTip) override;

    void PaperDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void RemoveDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void BackgroundDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void GrainyDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);

    uint8_t PaperColor[3] = {255, 255, 255};
};
