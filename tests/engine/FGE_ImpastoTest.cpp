#include "engine/FGE_Impasto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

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
// colour pixels of alpha 0 keep their bytes.
TEST(FGEImpasto, ShadedSpansFollowEachPixelsNormal)
{
    std::vector<uint8_t> relief(3 * 3000), colour3(3 * 3000), colour4(4 * 3000);
    uint32_t seed = 5;
    auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    for (auto& b : relief)
        b = next();
    for (auto& b : colour3)
        b = next();
    for (size_t i = 0; i < colour4.size(); ++i)
        colour4[i] = i % 4 == 3 && next() % 3 == 0 ? 0 : next();
    const auto check = [&](const TFGEImpasto& model) {
        for (const int bpp : {3, 4}) {
            SCOPED_TRACE(testing::Message() << "bytes " << bpp);
            std::vector<uint8_t> got = bpp == 3 ? colour3 : colour4, expect = got;
            ShadePixelsByRelief(got.data(), bpp, relief.data(), 3000, model);
            for (int i = 0; i < 3000; ++i) {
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
    TFGEImpasto model;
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
