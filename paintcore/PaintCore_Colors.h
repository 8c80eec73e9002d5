#pragma once
// The colour of every dab. At stroke begin the foreground colour is taken,
// an optional table of colour variations prepared, the canvas under the
// stroke's start sampled and the paint well (resaturation, bleed) and the
// dry-out set up; per dab the colour is picked (clone source, a random
// variation or the foreground), canvas colour mixed in as the well empties,
// colour picked up from under the dab (bleed) and the opacity thinned as the
// paint dries out.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "paintcore/PaintCore_PointsList.h"
#include "paintcore/RandomLib.h"

class TCVPaintCoreLink;
struct TCVBrushSettings;

inline constexpr uint16_t kDryoutNever = 3000;

class TCVPaintCoreColorManager {
public:
    explicit TCVPaintCoreColorManager(TCVPaintCoreLink* core);

    // Gamma[i] = Floor((i / 255)^exponent * 255 + 0.5); 0 and 255 map to themselves.
    void BuildGamma(double exponent);
    void BeginStroke(const TCVPaintCorePoint& down);
    void ComputeDabColor(const TCVPaintCorePoint& point);
    const uint8_t* GetDabColorAddress() const { return DabColor; }
    bool HasColorVariation() const;
    // Entry index mod (VariationCount - 1), entry 0 of a one-entry table, the
    // foreground colour without a table.
    void GetTableColor(int32_t index, uint8_t* color) const;

    TCVPaintCoreLink* Core;
    uint8_t DabColor[3] = {0, 0, 0};
    std::vector<uint8_t> VariationTable;  // VariationCount entries of 3 bytes
    int32_t VariationCount = 0;
    std::unique_ptr<TCVIntRandomGenerator> Random;
    uint8_t StartSample[4] = {0, 0, 0, 0};
    int32_t Well = 255;
    int32_t WellStep = 1;
    uint8_t Gamma[256] = {};
    int32_t OpacityDivisor = 255;
    uint8_t HasPrevious = 0;
    uint8_t PreviousColor[3] = {0, 0, 0};
    uint8_t BleedWeight = 0;
    TCVBrushSettings* Settings = nullptr;
    uint8_t Foreground[3] = {0, 0, 0};
    uint8_t PaperColor[3] = {255, 255, 255};
    float Load = 1.0f;
    float LoadStep = 0.0f;
    uint8_t DryoutActive = 0;

private:
    void BuildVariationTable();
    // The average of the layer block around the point (document pixels) with
    // the radius max(1, size >> 2), alpha last; zero without a counted pixel.
    void SampleLayer(const TCVPaintCorePoint& point, int32_t size, uint8_t* sample) const;
};

// The average of count pixels of 1, 3 or 4 bytes, into blue, green, red,
// alpha. Grey and 3-byte pixels count as opaque; 4-byte pixels count only
// with alpha above 0. Zero without a counted pixel.
void AverageLayerPixels(const uint8_t* pixels, int64_t count, int32_t bytesPerPixel, uint8_t* average);
