#include "operations/ImageRenderLib.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Utils.h"
#include "operations/PaintFormHelper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct RenderDocument {
    RenderDocument(int32_t w, int32_t h) : Document(w, h, 72) { Form.Document = &Document; }

    // A bitmap layer of the given size at (x, 0), on top.
    TCVLayer* AddLayer(int32_t x, int32_t w, int32_t h, TFGEColor fill, TFGEBlendMode mode = bmBlend)
    {
        EXPECT_TRUE(AddBitmapLayer(&Form, QString(), w, h, pfRGBA, fill, -1, 255, 0, mode, false));
        TCVLayer* layer = GetLayer(&Form, GetLayerCount(&Form) - 1);
        layer->SetLocation({float(x), 0.0f, float(x + w), float(h)});
        return layer;
    }

    TFGEDocument Document;
    TCVDocumentContext Form;
};

std::unique_ptr<TFGEBitmap> MakeTarget(int w, int h, uint8_t format)
{
    auto bitmap = std::make_unique<TFGEBitmap>();
    bitmap->OnInitTile = [](TTile* t, TFGEBitmap*) { std::memset(t->Data, 0, t->Size); };
    bitmap->SetSize(w, h, format);
    return bitmap;
}

Bytes PixelAt(TFGEBitmap* bitmap, int x, int y)
{
    Bytes pixel(bitmap->BytesPerPixel());
    ReadBitmapPixel(x, y, bitmap, pixel.data());
    return pixel;
}

Bytes PixelAt(const TFGEBackBuffer& buffer, int x, int y)
{
    Bytes pixel(4);
    std::memcpy(pixel.data(), buffer.PixelAddress(x, y), 4);
    return pixel;
}

}  // namespace

// The composite of a background, a grey layer across a tile edge and
// two layers that show nothing, by hand.
TEST(ImageRender, CompositeMatchesHandComputedPixels)
{
    RenderDocument doc(70, 10);
    ASSERT_TRUE(AddBackgroundLayer(&doc.Form, QStringLiteral("Hintergrund"), 0xFFFFFF));
    doc.AddLayer(60, 10, 10, 0xFF808080);
    doc.AddLayer(0, 70, 10, 0xFF000000)->SetVisible(false);
    doc.AddLayer(0, 70, 10, 0xFF000000)->Bitmap()->SetMasterAlpha(0);
    doc.AddLayer(2, 1, 1, 0xFF102030);

    auto target = MakeTarget(70, 10, pfRGBA);
    RenderImageToBitmap(&doc.Form, target.get(), kRenderFreshComposite);
    EXPECT_EQ(PixelAt(target.get(), 5, 5), (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(target.get(), 63, 9), (Bytes{128, 128, 128, 255}));
    EXPECT_EQ(PixelAt(target.get(), 64, 0), (Bytes{128, 128, 128, 255}));
    EXPECT_EQ(PixelAt(target.get(), 2, 0), (Bytes{0x30, 0x20, 0x10, 255}));

    // Transparent parts of the composite leave the target as it was.
    RenderDocument clear(70, 10);
    clear.AddLayer(0, 10, 10, 0xFF00FF00);
    auto blue = MakeTarget(70, 10, pfRGB);
    blue->FillRGB(0x0000FF);
    RenderImageToBitmap(&clear.Form, blue.get(), kRenderFreshComposite);
    EXPECT_EQ(PixelAt(blue.get(), 5, 5), (Bytes{0, 255, 0}));
    EXPECT_EQ(PixelAt(blue.get(), 50, 5), (Bytes{255, 0, 0}));
}

// Mode 0 shows the view's composite as it stands; mode 1 is mode 0 unless a
// layer has relief, and then a fresh composite.
TEST(ImageRender, ViewCompositeAndFreshComposite)
{
    RenderDocument doc(70, 10);
    TCVLayer* layer = doc.AddLayer(0, 70, 10, 0xFFFF0000);
    TFGEImageProjection view(&doc.Document, pfRGBA);
    doc.Form.Projection = &view;
    // The view has drawn the red layer; then the layer turns blue without
    // the view hearing of it.
    std::vector<uint8_t> shown(70 * 10 * 4);
    TileManagerReadRect(view.GetFullTiles(), 0, 0, 69, 9, shown.data(), 70 * 4);
    layer->Bitmap()->FillRGBA(0xFF0000FF);

    const Bytes red{0, 0, 255, 255}, blue{255, 0, 0, 255};
    struct Case {
        bool relief;
        uint8_t mode;
        Bytes expected;
    };
    for (const Case& c : {Case{false, 0, red}, Case{false, 1, red}, Case{true, 0, red}, Case{true, 1, blue}}) {
        if (c.relief)
            layer->AllocateImpasto();
        auto target = MakeTarget(70, 10, pfRGBA);
        RenderImageToBitmap(&doc.Form, target.get(), c.mode);
        EXPECT_EQ(PixelAt(target.get(), 69, 9), c.expected) << c.relief << " mode " << int(c.mode);
    }
}

TEST(ImageRender, MergedReliefAndShading)
{
    RenderDocument doc(70, 10);
    TCVLayer* layer = doc.AddLayer(0, 10, 10, 0xFF808080);
    layer->AllocateImpasto();
    layer->ReliefBitmap()->FillRelief(0xFF140A);  // normal (10, 20), full weight

    auto relief = MakeTarget(70, 10, pfRelief);
    RenderImageToBitmap(&doc.Form, relief.get(), kRenderRelief);
    EXPECT_EQ(PixelAt(relief.get(), 5, 5), (Bytes{10, 20, 255}));
    EXPECT_EQ(PixelAt(relief.get(), 50, 5), (Bytes{128, 128, 0}));  // no layer: the neutral relief

    // Into a back buffer mode 1 shades by the view's lighting; into a bitmap
    // it does not.
    TFGEImpasto lighting;
    doc.Form.Impasto = &lighting;
    auto plain = MakeTarget(70, 10, pfRGBA);
    RenderImageToBitmap(&doc.Form, plain.get(), kRenderFreshComposite);
    EXPECT_EQ(PixelAt(plain.get(), 5, 5), (Bytes{128, 128, 128, 255}));
    for (bool enabled : {true, false}) {
        lighting.Enabled = enabled;
        TFGEBackBuffer buffer(true);
        buffer.SetSize(70, 10, pfRGBA);
        buffer.Clear(0);
        RenderImageToBackBuffer(&doc.Form, &buffer, kRenderFreshComposite);
        EXPECT_EQ(PixelAt(buffer, 5, 5) != PixelAt(plain.get(), 5, 5), enabled);
    }
}

TEST(ImageRender, SmallBackBufferGetsAThumbnailOfTheWholeDocument)
{
    RenderDocument doc(128, 64);
    doc.AddLayer(0, 64, 64, 0xFFFF0000);
    doc.AddLayer(64, 64, 64, 0xFF0000FF);
    TFGEBackBuffer buffer(true);
    buffer.SetSize(4, 2, pfRGBA);
    buffer.Clear(0);
    RenderImageToBackBuffer(&doc.Form, &buffer, kRenderViewComposite);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(buffer, x, y), x < 2 ? (Bytes{0, 0, 255, 255}) : (Bytes{255, 0, 0, 255})) << x;

    // Nothing without a document.
    TCVDocumentContext none;
    buffer.Clear(0x01020304);
    RenderImageToBackBuffer(&none, &buffer, 0);
    RenderImageToBackBuffer(nullptr, &buffer, 0);
    EXPECT_EQ(PixelAt(buffer, 0, 0), (Bytes{4, 3, 2, 1}));
}
