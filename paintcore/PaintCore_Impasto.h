#pragma once
// The relief of a stroke: per dab one height rule changes the paint heights
// under the dab (the third byte of each relief pixel) and fills a height
// buffer of the dab mask's size; the surface normals are then measured on
// that buffer with the Sobel kernels and blended into the relief's first two
// bytes, which the engine's impasto lighting shades.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "paintcore/PaintCore_Types.h"

class TCVPaintCoreLink;
struct TCVDabArea;

struct TCVPaintCoreImpastoKernelItem {
    int32_t Dx;
    int32_t Dy;
    float Weight;
};

// union(a, b) = t[(255 - a) b + 256 a]: b laid under a.
uint8_t ImpastoUnion(uint8_t a, uint8_t b);

class TCVPaintCoreImpasto {
public:
    // Walks the area with the working mask (a copy of the dab mask of the
    // height buffer's size), changing heights and the mask.
    using TRule = void (TCVPaintCoreImpasto::*)(uint8_t* mask, TCVDabArea& area);

    // smearMethodIndex: the index of the smear method among the core's methods.
    TCVPaintCoreImpasto(TCVPaintCoreLink* core, int32_t smearMethodIndex);

    // At every down point: frees the height buffer and, for a stroke that
    // paints relief, chooses the rule and takes the stroke's sign, layer
    // origin and selection state.
    void Begin();
    // At every up point: frees the height buffer.
    void End();
    // The relief step of a dab, after the method's dab routine.
    void ApplyToDab(const TCVTipBuffer& mask, TCVDabArea& area);

    void UniformRule(uint8_t* mask, TCVDabArea& area);
    void DeleteRule(uint8_t* mask, TCVDabArea& area);
    void PaperRule(uint8_t* mask, TCVDabArea& area);
    void SmearRule(uint8_t* mask, TCVDabArea& area);
    void CopyRule(uint8_t* mask, TCVDabArea& area);

    TCVPaintCoreLink* Core;
    std::array<TCVPaintCoreImpastoKernelItem, 6> KernelX;
    std::array<TCVPaintCoreImpastoKernelItem, 6> KernelY;
    std::vector<uint8_t> HeightBuffer;
    int32_t HeightWidth = 0;
    int32_t HeightHeight = 0;
    TRule Rule = nullptr;
    uint8_t Smoothing = 0;
    uint8_t Depth = 0;
    int32_t Sign = 1;
    int32_t LayerX = 0;
    int32_t LayerY = 0;
    uint8_t SelectionActive = 0;
    int32_t SmearMethodIndex = -1;

private:
    // The coverage step and the per-pixel rule over the area: rule(m, relief
    // pixel, height byte, column, row) with m after the step (written back).
    template <typename PixelRule>
    void Walk(uint8_t* mask, TCVDabArea& area, PixelRule&& rule);
    // Blends the normals of the height buffer into the relief wherever the
    // mask is not 0.
    void ApplyNormals(const uint8_t* mask, TCVDabArea& area);

    std::vector<uint8_t> WorkMask;
    const uint8_t* OpacityRow = nullptr;
};
