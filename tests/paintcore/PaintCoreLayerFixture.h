/*
 * Gives each test a filled RGBA layer wired into a fake paint core, with a category and a method
 * built on that core. A derived fixture that overrides SetUp must call this one first, because the
 * layer pointer is null until MakeLayer has run.
 */
#pragma once
// A real layer with a fake paint core around it, for the dab, undo, clone
// and colour tests.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PaintCoreFakeCore.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_UpdateImageView.h"

struct PaintCoreLayerFixture : ::testing::Test {
    TFGELayerCollection layers;
    TFGESelection selection;
    TCVLayer* layer = nullptr;
    // Declared before category and method, which take its address, so it is built first and
    // destroyed last of the three.
    FakePaintCore core;
    TCVPaintCoreGenericCategory category{&core};
    TCVPaintCoreGenericMethod method{&core};

    static constexpr TFGEColor kBackground = PackARGB(30, 20, 10, 255);  // b 10, g 20, r 30

    void SetUp() override
    {
        InitOpacityTables();
        InitViewUpdate(nullptr);
        method.Register();
        MakeLayer(130, 70, 0, 0);
        core.Selection = &selection;
        core.Category = &category;
    }
    void TearDown() override
    {
        InitBlendRoutines({});
        DoneViewUpdate();
        ViewUpdateHook = nullptr;
    }

    void MakeLayer(int32_t w, int32_t h, int32_t x, int32_t y)
    {
        // A second call resizes and refills the same layer. The core's tile pointer and the
        // rectangles are copies, so they are set again below: 20 x 10 at (5, 3) gives {5, 3, 25,
        // 13}.
        if (layer == nullptr)
            layer = layers.Add<TCVLayer>();
        layer->Bitmap()->SetSize(w, h, pfRGBA);
        layer->Bitmap()->FillRGBA(kBackground);
        layer->SetLocation({float(x), float(y), float(x + w), float(y + h)});
        core.Layer = layer;
        core.LayerTiles = layer->Bitmap()->TileManager();
        core.LayerRect = {x, y, x + w, y + h};
        category.LayerRect = core.LayerRect;
    }

    // The layer's pixels, 4 bytes each, row by row.
    std::vector<uint8_t> Pixels(TFGEBitmap* bitmap = nullptr) const
    {
        TFGEBitmap* b = bitmap != nullptr ? bitmap : layer->Bitmap();
        const int32_t bpp = b->TileManager()->BytesPerPixel;
        std::vector<uint8_t> out(size_t(b->Width()) * b->Height() * bpp);
        TileManagerReadRect(b->TileManager(), 0, 0, b->Width() - 1, b->Height() - 1, out.data(),
                            std::ptrdiff_t(b->Width()) * bpp);
        return out;
    }
    const uint8_t* At(const std::vector<uint8_t>& pixels, int32_t x, int32_t y) const
    {
        // Assumes four bytes per pixel and the layer's current width: at width 130, (2, 1) starts
        // at byte (130 + 2) * 4 = 528.
        return &pixels[(size_t(y) * layer->Bitmap()->Width() + x) * 4];
    }
    void PlaceDab(double x, double y)
    {
        // Positions are fixed-point with 16 fraction bits: 1.5 becomes 98304.
        category.CurrentPoint.X = TFixed(x * 65536.0);
        category.CurrentPoint.Y = TFixed(y * 65536.0);
    }
};
