#include "engine/FGE_Impasto.h"

#include <cmath>
#include <cstring>

TFGEImpasto::TFGEImpasto() { RebuildTables(); }

void TFGEImpasto::RebuildTables()
{
    for (int r = 0; r < kShadingRows; ++r) {
        const float d = static_cast<float>(r) / 100.0f;
        const float p = PowerSingle(d, FCoefficients[3]);
        const float s = ((FCoefficients[2] * p + (FCoefficients[1] * d + FCoefficients[0])) - 1.0f) * 0.5f;
        for (int v = 0; v < 256; ++v) {
            const float c = static_cast<float>(v) * (1.0f / 255.0f);
            const float t = c + ((c + 1.0f) / 2.0f) * s;
            // Clamped to a byte; lrint rounds halves to even in the default
            // rounding mode. Extreme coefficients (infinite or unordered
            // terms) end at 255 or 0 without a float-to-integer overflow.
            const float scaled = t * 255.0f;
            uint8_t entry = 0;
            if (scaled >= 255.0f)
                entry = 255;
            else if (scaled > 0.0f)
                entry = static_cast<uint8_t>(std::lrint(scaled));
            FShading[r][v] = entry;
        }
    }
    for (int b = 0; b < 256; ++b)
        FNormal[b] = (static_cast<float>(b) - 127.5f) * (1.0f / 127.5f);
    for (int n = 0; n < 65536; ++n)
        FRows[n] = static_cast<uint8_t>(ShadingRow(uint8_t(n), uint8_t(n >> 8)));
    FRowsLight[0] = FLight[0];
    FRowsLight[1] = FLight[1];
    FRowsDot = EngineLightDot;
}

const uint8_t* TFGEImpasto::ShadingRows() const
{
    // Compared bit for bit, so that a NaN light matches itself.
    if (FRowsDot != EngineLightDot || std::memcmp(FRowsLight, FLight, sizeof FRowsLight) != 0)
        return nullptr;
    return FRows;
}

float TFGEImpasto::GetLight(int index) const { return index >= 0 && index < 3 ? FLight[index] : 0.0f; }

void TFGEImpasto::SetLight(int index, float value)
{
    if (index >= 0 && index < 3)
        FLight[index] = value;
    if (FUpdateCount == 0)
        RebuildTables();
}

float TFGEImpasto::GetCoefficient(int index) const
{
    return index >= 0 && index < 4 ? FCoefficients[index] : 0.0f;
}

void TFGEImpasto::SetCoefficient(int index, float value)
{
    if (index >= 0 && index < 4)
        FCoefficients[index] = value;
    if (FUpdateCount == 0)
        RebuildTables();
}

int32_t TFGEImpasto::ShadingRow(uint8_t normalX, uint8_t normalY) const
{
    const TFGEFloatPair n{FNormal[normalX], FNormal[normalY]};
    const float dot = EngineLightDot(n, TFGEFloatPair{FLight[0], FLight[1]});
    // A light of any length can push the term outside the table; an
    // unordered value (a light set to NaN) takes row 0.
    if (!(dot > 0.0f))
        return 0;
    if (dot >= 200.0f)
        return 200;
    return static_cast<int32_t>(std::lrint(dot));
}

void ShadePixelsByRelief(uint8_t* Colour, int32_t BytesPerPixel, const uint8_t* Relief, int64_t Count,
                         const TFGEImpasto& Model)
{
    const bool withAlpha = BytesPerPixel == 4;
    if (const uint8_t* rows = Model.ShadingRows()) {
        const auto& table = Model.ShadingTable();
        uint8_t* c = Colour;
        const uint8_t* n = Relief;
        if (withAlpha) {
            for (int64_t i = 0; i < Count; ++i, c += 4, n += 3) {
                // Pixels of alpha 0 keep their colour: row lookups without a
                // branch, the old bytes chosen back.
                const uint8_t* t = table[rows[n[0] | (n[1] << 8)]];
                const bool keep = c[3] == 0;
                const uint8_t c0 = t[c[0]], c1 = t[c[1]], c2 = t[c[2]];
                c[0] = keep ? c[0] : c0;
                c[1] = keep ? c[1] : c1;
                c[2] = keep ? c[2] : c2;
            }
        } else {
            for (int64_t i = 0; i < Count; ++i, c += BytesPerPixel, n += 3) {
                const uint8_t* t = table[rows[n[0] | (n[1] << 8)]];
                c[0] = t[c[0]];
                c[1] = t[c[1]];
                c[2] = t[c[2]];
            }
        }
        return;
    }
    // Neighbouring pixels mostly share their normal (flat or untouched
    // relief), so the row of the last normal is kept.
    int32_t lastNormal = -1;
    int32_t row = 0;
    uint8_t* c = Colour;
    const uint8_t* n = Relief;
    for (int64_t i = 0; i < Count; ++i, c += BytesPerPixel, n += 3) {
        if (withAlpha && c[3] == 0)
            continue;
        const int32_t normal = n[0] | (n[1] << 8);
        if (normal != lastNormal) {
            row = Model.ShadingRow(n[0], n[1]);
            lastNormal = normal;
        }
        c[0] = Model.Shade(row, c[0]);
        c[1] = Model.Shade(row, c[1]);
        c[2] = Model.Shade(row, c[2]);
    }
}
