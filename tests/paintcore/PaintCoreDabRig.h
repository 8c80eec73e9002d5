#pragma once
// One dab of a paint method over a small hand-made layer: the fake core's
// layer holds the stroke-start pixels, the dab works on a copy of them that
// persists from dab to dab, so repeated dabs see what the earlier ones left.

#include <gtest/gtest.h>

#include <vector>

#include "PaintCoreLayerFixture.h"
#include "engine/FGE_Composite.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_PresetLink.h"

// Preset libraries whose paper has one grain value everywhere.
class FlatGrainPresets : public TCVPaintCorePresets {
public:
    void GetGrainRow(int32_t, int32_t, int32_t count, uint8_t* grain) const override
    {
        for (int32_t i = 0; i < count; ++i)
            grain[i] = Grain;
    }
    void GetCapturedTip(uint32_t, bool, TCVTipBuffer& tip) const override { tip = TCVTipBuffer(); }
    TCVPaintCoreStampSheet GetStampSheet(bool) const override { return {}; }
    uint8_t Grain = 255;
};

struct PaintCoreDabRig : PaintCoreLayerFixture {
    void SetUp() override
    {
        PaintCoreLayerFixture::SetUp();
        InitCompositeTables();
        InitBlendRoutines();
        SelectBlendRoutines(false);
        SetPaintCorePresets(&presets);
        core.Working.Opacity = 255;
        core.Base.Opacity = 100;
        core.Working.Grain = 255;
    }
    void TearDown() override
    {
        SetPaintCorePresets(nullptr);
        PaintCoreLayerFixture::TearDown();
    }

    // A w x h layer of the format holding pixels (the stroke-start image);
    // Work becomes a copy of them.
    void Start(int32_t w, int32_t h, uint8_t format, const std::vector<uint8_t>& pixels)
    {
        layer->Bitmap()->SetSize(0, 0, format);
        layer->Bitmap()->SetSize(w, h, format);
        layer->SetLocation({0, 0, float(w), float(h)});
        const int32_t bpp = layer->Bitmap()->TileManager()->BytesPerPixel;
        TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, w - 1, h - 1, pixels.data(),
                             std::ptrdiff_t(w) * bpp);
        core.LayerTiles = layer->Bitmap()->TileManager();
        core.LayerRect = category.LayerRect = {0, 0, w, h};
        Width = w;
        Height = h;
        Bpp = bpp;
        Work = pixels;
    }
    // One dab of the method's current routine over the whole layer with the
    // mask (w x h bytes, owned by the dab) and, when given, the selection.
    void Dab(TCVPaintCoreGenericMethod& m, const std::vector<uint8_t>& maskBytes,
             std::vector<uint8_t>* selectionBytes = nullptr)
    {
        Mask.Adopt(std::vector<uint8_t>(maskBytes), Width, Height);
        TCVDabArea area;
        area.Right = Width;
        area.Bottom = Height;
        area.Pixels = Work.data();
        area.BytesPerPixel = uint8_t(Bpp);
        area.Selection = selectionBytes != nullptr ? selectionBytes->data() : nullptr;
        area.OpacityRow = GetProductRow(core.Working.Opacity);
        m.SelectionActive = selectionBytes != nullptr ? 1 : 0;
        m.CallDabRoutine(Mask, category, area);
    }
    std::vector<uint8_t> Full() const { return std::vector<uint8_t>(size_t(Width) * Height, 255); }
    std::vector<uint8_t> PixelOf(int32_t i) const
    {
        return std::vector<uint8_t>(Work.begin() + i * Bpp, Work.begin() + (i + 1) * Bpp);
    }

    FlatGrainPresets presets;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bpp = 4;
    std::vector<uint8_t> Work;
    TCVTipBuffer Mask;
};
