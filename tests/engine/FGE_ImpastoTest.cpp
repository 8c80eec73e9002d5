#include "engine/FGE_Impasto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

TEST(FGEImpasto, DefaultTables)
{
    TFGEImpasto model;
    const auto& t = model.ShadingTable();
    EXPECT_EQ(t[100][255], 255);  // 1.005, clamped
    EXPECT_EQ(t[100][0], 1);      // 0.0025 * 255 = 0.64
    EXPECT_EQ(t[0][255], 129);    // 0.505 * 255 = 128.8
    EXPECT_EQ(t[0][0], 0);
    EXPECT_EQ(t[200][128], 255);
    EXPECT_FLOAT_EQ(model.NormalTable()[0], -1.0f);
    EXPECT_FLOAT_EQ(model.NormalTable()[255], 1.0f);
    EXPECT_FLOAT_EQ(model.NormalTable()[128], 0.5f / 127.5f);
    EXPECT_TRUE(model.Enabled);
}

TEST(FGEImpasto, ShadingRowIsRoundedAndKeptInTheTable)
{
    TFGEImpasto model;
    // Flat normal: row 100 for the default light (up to rounding of 0.0039).
    EXPECT_EQ(model.ShadingRow(128, 128), 100);
    // Facing the light: (1 * 0.5 * 2 + 1) * 100 = 200; facing away: 0.
    EXPECT_EQ(model.ShadingRow(0, 0), 200);
    EXPECT_EQ(model.ShadingRow(255, 255), 0);
    // A long light vector would leave the table on both sides.
    model.SetLight(0, -3.0f);
    model.SetLight(1, -3.0f);
    EXPECT_EQ(model.ShadingRow(0, 0), 200);
    EXPECT_EQ(model.ShadingRow(255, 255), 0);
    model.SetLight(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(model.ShadingRow(0, 0), 0);
    // Exact halves go to the even row: (1 * 0.125 + 1) * 100 = 112.5 and
    // (1 * -0.125 + 1) * 100 = 87.5.
    model.SetLight(0, -0.125f);
    model.SetLight(1, 0.0f);
    EXPECT_EQ(model.ShadingRow(0, 128), 112);
    model.SetLight(0, 0.125f);
    EXPECT_EQ(model.ShadingRow(0, 128), 88);
}

TEST(FGEImpasto, UpdateBracketAndCoefficients)
{
    TFGEImpasto model;
    uint8_t before[TFGEImpasto::kShadingRows][256];
    std::memcpy(before, model.ShadingTable(), sizeof before);

    model.BeginUpdate();
    model.SetLight(0, 0.5f);
    model.SetLight(1, 0.5f);
    model.SetLight(2, 0.0f);
    model.SetCoefficient(0, 0.5f);
    EXPECT_EQ(std::memcmp(before, model.ShadingTable(), sizeof before), 0);
    model.EndUpdate();
    model.EndUpdate();  // never below 0
    EXPECT_EQ(model.UpdateCount(), 0);
    EXPECT_EQ(std::memcmp(before, model.ShadingTable(), sizeof before), 0);
    model.RebuildTables();
    EXPECT_NE(std::memcmp(before, model.ShadingTable(), sizeof before), 0);
    EXPECT_FLOAT_EQ(model.GetLight(0), 0.5f);
    EXPECT_FLOAT_EQ(model.GetLight(2), 0.0f);

    // An unknown index stores nothing, but the tables are rebuilt.
    model.BeginUpdate();
    model.SetCoefficient(0, 0.01f);
    model.EndUpdate();
    model.SetCoefficient(7, 1.0f);
    TFGEImpasto fresh;
    EXPECT_EQ(std::memcmp(fresh.ShadingTable(), model.ShadingTable(), sizeof before), 0);
    EXPECT_FLOAT_EQ(model.GetCoefficient(3), 5.0f);
}

namespace {

float DoubledDot(const TFGEFloatPair& a, const TFGEFloatPair& b) { return 2.0f * (a.x * b.x + a.y * b.y); }

}  // namespace

// Shading a span gives each pixel the shading row of its own normal under the
// light of the moment: with the rows made for the light, after the light
// changed inside an update bracket, and under another light-dot routine;
// colour pixels of alpha 0 keep their bytes. The relief is random per pixel,
// one normal throughout (never-painted relief), or runs of a few normals with
// lone pixels of another inside, under coefficients whose rows brighten,
// darken or step too often to be worked as runs.
TEST(FGEImpasto, ShadedSpansFollowEachPixelsNormal)
{
    constexpr int kCount = 3000;  // not a whole number of runs
    uint32_t seed = 5;
    auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    std::vector<uint8_t> colour3(3 * kCount), colour4(4 * kCount);
    for (auto& b : colour3)
        b = next();
    for (size_t i = 0; i < colour4.size(); ++i)
        colour4[i] = i % 4 == 3 && next() % 3 == 0 ? 0 : next();
    for (int i = 0; i < 256; ++i)  // every colour value, at full alpha
        for (int k = 0; k < 4; ++k)
            colour4[size_t(i) * 4 + k] = k == 3 ? 255 : uint8_t(i);

    const uint8_t normals[][2] = {{128, 128}, {0, 0}, {255, 255}, {100, 150}, {140, 120}, {30, 220}, {127, 129}};
    struct Layout {
        const char* name;
        std::vector<uint8_t> relief;
    };
    std::vector<Layout> layouts{{"random", {}}, {"flat", {}}, {"runs", {}}};
    for (int i = 0; i < kCount; ++i) {
        const uint8_t* runNormal = normals[(i / 150) % std::size(normals)];
        const bool lone = i % 211 == 0;
        const uint8_t r0 = next(), r1 = next(), w = next();
        layouts[0].relief.insert(layouts[0].relief.end(), {r0, r1, w});
        layouts[1].relief.insert(layouts[1].relief.end(), {128, 128, w});
        layouts[2].relief.insert(layouts[2].relief.end(),
                                 {lone ? r0 : runNormal[0], lone ? r1 : runNormal[1], w});
    }

    const auto check = [&](const TFGEImpasto& model) {
        for (const Layout& layout : layouts)
            for (const int bpp : {3, 4}) {
                SCOPED_TRACE(testing::Message() << layout.name << ", bytes " << bpp);
                const std::vector<uint8_t>& relief = layout.relief;
                std::vector<uint8_t> got = bpp == 3 ? colour3 : colour4, expect = got;
                ShadePixelsByRelief(got.data(), bpp, relief.data(), kCount, model);
                for (int i = 0; i < kCount; ++i) {
                    uint8_t* c = expect.data() + size_t(i) * bpp;
                    if (bpp == 4 && c[3] == 0)
                        continue;
                    const int32_t row = model.ShadingRow(relief[size_t(i) * 3], relief[size_t(i) * 3 + 1]);
                    for (int k = 0; k < 3; ++k)
                        c[k] = model.Shade(row, c[k]);
                }
                ASSERT_EQ(got, expect);
            }
    };
    const float coefficientSets[][4] = {{0.01f, 0.5f, 0.5f, 5.0f}, {-0.6f, 0.3f, 0.1f, 2.0f}, {0.0f, 4.0f, 3.0f, 1.0f}};
    for (const auto& coefficients : coefficientSets) {
        SCOPED_TRACE(testing::Message() << "coefficient 0: " << coefficients[0]);
        TFGEImpasto model;
        model.BeginUpdate();
        for (int k = 0; k < 4; ++k)
            model.SetCoefficient(k, coefficients[k]);
        model.EndUpdate();
        model.RebuildTables();
        check(model);
        model.SetLight(0, 0.7f);
        model.SetLight(1, -0.2f);
        check(model);
        model.BeginUpdate();
        model.SetLight(0, -0.9f);
        check(model);
        model.EndUpdate();
        const TEngineLightDotProc saved = EngineLightDot;
        EngineLightDot = DoubledDot;
        check(model);
        EngineLightDot = saved;
    }
}

// The step form of a shading row gives every entry of the row wherever it is
// made; a row of the flat normal under the default light has one.
TEST(FGEImpasto, ShadingStepsGiveTheirRow)
{
    const float coefficientSets[][4] = {
        {0.01f, 0.5f, 0.5f, 5.0f}, {-0.6f, 0.3f, 0.1f, 2.0f}, {0.0f, 4.0f, 3.0f, 1.0f}, {1.5f, 0.0f, 0.0f, 1.0f}};
    int described = 0, brighten = 0, darken = 0;
    for (const auto& coefficients : coefficientSets) {
        TFGEImpasto model;
        for (int k = 0; k < 4; ++k)
            model.SetCoefficient(k, coefficients[k]);
        for (int r = 0; r < TFGEImpasto::kShadingRows; ++r) {
            const auto& steps = model.ShadingSteps(r);
            if (steps.Kind == 0)
                continue;
            ++described;
            (steps.Kind == 1 ? brighten : darken)++;
            ASSERT_LE(steps.Count, TFGEImpasto::kMaxShadingSteps);
            for (int v = 0; v < 256; ++v) {
                int m = steps.Base;
                for (int k = 0; k < steps.Count; ++k)
                    m += v >= steps.Thresholds[k];
                const int entry = steps.Kind == 1 ? std::min(255, v + m) : std::max(0, v - m);
                ASSERT_EQ(entry, model.ShadingTable()[r][v]) << "row " << r << ", value " << v;
            }
        }
    }
    EXPECT_GT(brighten, 0);
    EXPECT_GT(darken, 0);
    EXPECT_LT(described, 4 * TFGEImpasto::kShadingRows);  // some rows step too often
    TFGEImpasto model;
    EXPECT_NE(model.ShadingSteps(model.ShadingRow(128, 128)).Kind, 0);
}
