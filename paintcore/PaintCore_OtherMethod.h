#pragma once
// The effect method: one of eight pixel effects under the brush (darken,
// lighten, sharpen, blur, add grain, difference, reduce saturation, add
// contrast). Effects that must not compound within a stroke, and the two
// convolutions, work from the stroke-start pixels.

#include <array>
#include <cstdint>

#include "paintcore/PaintCore_CoverMethod.h"

// GrainShift[i] = max(0, i - 110).
extern const std::array<uint8_t, 256> GrainShift;

// The grey of a blue, green, red pixel: (26 blue + 154 green + 76 red) >> 8.
inline uint8_t ReducedSaturationGrey(const uint8_t* q)
{
    return static_cast<uint8_t>((26 * q[0] + 154 * q[1] + 76 * q[2]) >> 8);
}

class TCVPaintCoreOtherMethod : public TCVPaintCoreGenericMethod {
public:
    // Nine weights row by row from the top-left neighbour, then the divisor.
    using TKernel = std::array<int32_t, 10>;
    static constexpr TKernel KernelNone = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr TKernel KernelSharpen = {-1, -1, -1, -1, 16, -1, -1, -1, -1, 8};
    static constexpr TKernel KernelBlur = {2, 2, 2, 2, 0, 2, 2, 2, 2, 16};

    explicit TCVPaintCoreOtherMethod(TCVPaintCoreLink* core) : TCVPaintCoreGenericMethod(core) {}

    void RegisterCaption() override;
    void RegisterSubmethods() override;
    void SelectSubmethod(int32_t index) override;
    uint32_t GetCapabilities(uint32_t categoryCapabilities) override;

    void DarkenDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void LightenDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    // Sharpen and blur: the kernel over the stroke-start pixels.
    void ConvolveDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void AddGrainDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void DifferenceDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void ReduceSaturationDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                    TCVDabArea& area);
    void AddContrastDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);

    TKernel Kernel = KernelNone;
};
