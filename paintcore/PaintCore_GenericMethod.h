#pragma once
// The base of every paint method: registration with the paint core, the
// submethod list, the plain per-dab colour routine, mask sampling with the
// selection and reading a layer's pixels as they were before the stroke.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/FGE_CompositeBlendHelper.h"
#include "paintcore/PaintCore_BrushGenerator.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_DabSpans.h"
#include "paintcore/PaintCore_Types.h"

class TCVPaintCoreGenericCategory;

// The per-dab work record: the clipped dab rectangle in layer pixels, the
// mask offset, copies of the area's layer, relief and selection bytes, and
// the opacity row.
struct TCVDabArea {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t MaskX = 0;
    int32_t MaskY = 0;
    uint8_t* Pixels = nullptr;  // rows of (Right - Left) * BytesPerPixel bytes
    uint8_t BytesPerPixel = 0;
    uint8_t* Relief = nullptr;
    uint8_t ReliefBytesPerPixel = 0;
    uint8_t* Selection = nullptr;  // one byte per area pixel, or null
    uint8_t Flags = 0;
    const uint8_t* OpacityRow = nullptr;
};

// The stroke layer's pixels as they were before the stroke (tiles of the
// stroke backup where present, else the layer's), for the inclusive
// rectangle left..right x top..bottom in layer pixels, into destination (the
// layer's bytes per pixel, rows stride bytes apart).
void ReadStrokeOriginalRect(const TCVPaintCoreLink* core, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            uint8_t* destination, std::ptrdiff_t stride);

// The touch test of one dab pixel with mask byte m. With a selection
// (selection not null; it moves on by one byte) the pixel is touched when m
// and the selection byte s are both non-zero, with the value t[m x s];
// without one it is touched when m is, with the value m.
inline bool TouchDabPixel(const uint8_t*& selection, uint8_t m, uint8_t& value)
{
    if (selection != nullptr) {
        const uint8_t s = *selection++;
        value = (m != 0 && s != 0) ? Div255Table[m * s] : 0;
        return m != 0 && s != 0;
    }
    value = m;
    return m != 0;
}

struct TCVPaintCoreSubMethod {
    QString Caption;  // translated German
    QString Key;      // English, stored in brush files
    uint8_t Code = 0;
};

class TCVPaintCoreGenericMethod : public TCVTipMethod {
public:
    using TDabRoutine = void (TCVPaintCoreGenericMethod::*)(const TCVTipBuffer& mask,
                                                             TCVPaintCoreGenericCategory& category,
                                                             TCVDabArea& area);

    // Sets the fields; Register then names the method and adds it to the core.
    explicit TCVPaintCoreGenericMethod(TCVPaintCoreLink* core);
    ~TCVPaintCoreGenericMethod() override = default;
    TCVPaintCoreGenericMethod(const TCVPaintCoreGenericMethod&) = delete;
    TCVPaintCoreGenericMethod& operator=(const TCVPaintCoreGenericMethod&) = delete;

    // The rest of construction, once the object is whole: caption and key,
    // the submethods, the dab colour, and registration with the core (which
    // sets Id and makes the method current).
    void Register();

    virtual void RegisterCaption();
    // Empties the list; a method then appends its own.
    virtual void RegisterSubmethods();
    virtual void SelectSubmethod(int32_t index);
    void PreProcessSettings(TCVBrushSettings& settings, uint8_t& abort) override;
    void PostProcessTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;
    // hardTip := 1 when the current submethod is not soft.
    virtual void BeginStroke(uint8_t& hardTip);
    virtual void EndStroke();
    virtual bool IsReady();
    virtual uint32_t GetCapabilities(uint32_t categoryCapabilities);

    void AddSubmethod(const QString& caption, const QString& key, uint8_t code);
    // Calls the current dab routine.
    void CallDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area)
    {
        (this->*DabRoutine)(mask, category, area);
    }

    // Paints PaintColor into the area wherever the mask (and the selection)
    // covers it, through the stroke's blend routine for the layer's format.
    void GenericDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    // The same with another colour (blue, green, red).
    void PaintColourDab(const TCVTipBuffer& mask, TCVDabArea& area, const uint8_t* colour);

    // Coverage of one pixel. With a selection the mask byte m and selection
    // byte s give m * s / 255 where both are non-zero, and the selection
    // cursor moves on; without one the coverage is m. True when the pixel is
    // touched (m and s non-zero), even when m * s / 255 rounds down to 0.
    // SampleMaskAdvance also moves the mask cursor.
    bool SampleMaskAdvance(const uint8_t*& selection, const uint8_t*& mask, uint8_t& coverage) const
    {
        const bool covered = SampleMask(selection, mask, coverage);
        ++mask;
        return covered;
    }
    bool SampleMask(const uint8_t*& selection, const uint8_t* mask, uint8_t& coverage) const
    {
        if (SelectionActive && selection != nullptr)
            return TouchDabPixel(selection, *mask, coverage);
        const uint8_t* none = nullptr;
        return TouchDabPixel(none, *mask, coverage);
    }

    // The layer pixels as they were before the stroke, for the inclusive
    // rectangle left..right x top..bottom in layer pixels, into destination
    // (the layer's bytes per pixel, rows stride bytes apart).
    void ReadOriginalRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t* destination,
                          std::ptrdiff_t stride) const
    {
        ReadStrokeOriginalRect(Core, left, top, right, bottom, destination, stride);
    }

    // The weight of each coverage: opacity[c] (t[opacity[c] scale] for a
    // scale below 255), or edgeWeight for every coverage when it is 0..255.
    // Kept from dab to dab while the row, the edge weight and the scale stay
    // the same (dabs of a stroke mostly share one row).
    const TCVWeightTable& CachedWeights(const uint8_t* opacity, int32_t edgeWeight = -1, int32_t scale = 255);

    int32_t Id = -1;
    TCVPaintCoreLink* Core;
    int32_t Submethod = -1;
    TDabRoutine DabRoutine = &TCVPaintCoreGenericMethod::GenericDabRoutine;
    uint8_t Soft = 1;
    std::vector<TCVPaintCoreSubMethod> Submethods;
    const uint8_t* PaintColor = nullptr;
    QString Caption;
    QString Key;
    uint8_t SelectionActive = 0;

private:
    // The opacity row and edge weight of Weights; WeightOf is the same with
    // coverage 0 untouched.
    uint8_t WeightOpacity[256] = {};
    int32_t WeightEdge = -1;
    int32_t WeightScale = 255;
    bool WeightsValid = false;
    TCVWeightTable Weights;
    int32_t WeightOf[256] = {};
};

// Clears list and adds the captions of the method's submethods in order.
void GetSubmethodCaptions(const TCVPaintCoreGenericMethod& method, QStringList& list);
