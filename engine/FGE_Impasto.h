#pragma once
// The relief lighting model of a view: each colour channel of a pixel is
// darkened or brightened by the angle between the pixel's relief normal and
// the light, through two precomputed tables.

#include "engine/FGE_Types.h"

#include <cstdint>

class TFGEImpasto {
public:
    static constexpr int kShadingRows = 201;

    TFGEImpasto();

    // Recomputes the normal and shading tables from the coefficients.
    void RebuildTables();

    // Light component 0 (x), 1 (y) or 2 (z); another index reads 0.
    float GetLight(int index) const;
    // Stores component 0..2 (another index stores nothing) and rebuilds the
    // tables unless an update is open.
    void SetLight(int index, float value);
    float GetCoefficient(int index) const;
    // Stores coefficient 0..3 (another index stores nothing) and rebuilds
    // the tables unless an update is open.
    void SetCoefficient(int index, float value);

    void BeginUpdate() { ++FUpdateCount; }
    // Does not rebuild: a caller that changed values inside the bracket calls
    // RebuildTables itself.
    void EndUpdate()
    {
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    int32_t UpdateCount() const { return FUpdateCount; }

    // Row r, colour value v: the shaded value.
    const uint8_t (&ShadingTable() const)[kShadingRows][256] { return FShading; }
    // (b - 127.5) / 127.5 for the relief byte b.
    const float (&NormalTable() const)[256] { return FNormal; }

    // The shading row of a relief pixel's two normal bytes under the current
    // light, rounded (halves to even) and kept to 0..200.
    int32_t ShadingRow(uint8_t normalX, uint8_t normalY) const;
    // A colour value shaded by a row from ShadingRow.
    uint8_t Shade(int32_t row, uint8_t value) const { return FShading[row][value]; }

    // The shading rows of all normals (index normalX | normalY << 8) as
    // ShadingRow gives them, or null while the light or the light-dot routine
    // differs from what they were made with (inside an update bracket).
    const uint8_t* ShadingRows() const;

    // A row of the shading table as a saturated sum: entry v is
    // min(255, v + m(v)) (Kind 1) or max(0, v - m(v)) (Kind 2), where m(v) is
    // Base plus the number of Thresholds at or below v. Kind 0 when the row
    // takes more steps than kMaxShadingSteps. Made with the table.
    static constexpr int kMaxShadingSteps = 6;
    struct TShadingSteps {
        uint8_t Kind = 0;
        uint8_t Base = 0;
        uint8_t Count = 0;
        uint8_t Thresholds[kMaxShadingSteps] = {};
    };
    const TShadingSteps& ShadingSteps(int32_t row) const { return FSteps[row]; }

    // Whether views apply the shading.
    bool Enabled = true;

private:
    float FCoefficients[4] = {0.01f, 0.5f, 0.5f, 5.0f};
    float FLight[3] = {-0.5f, -0.5f, 1.0f};
    int32_t FUpdateCount = 0;
    uint8_t FShading[kShadingRows][256];
    TShadingSteps FSteps[kShadingRows];
    float FNormal[256];
    // ShadingRow of every normal, and the light and routine it was made with.
    uint8_t FRows[65536];
    float FRowsLight[2] = {0.0f, 0.0f};
    TEngineLightDotProc FRowsDot = nullptr;
};

// Shades Count colour pixels of BytesPerPixel bytes (3, or 4 where pixels of
// alpha 0 stay as they are) by the relief pixels beside them (3 bytes each:
// the two normal bytes first) under Model: each colour byte becomes its
// shading-table entry in the pixel's shading row.
void ShadePixelsByRelief(uint8_t* Colour, int32_t BytesPerPixel, const uint8_t* Relief, int64_t Count,
                         const TFGEImpasto& Model);
