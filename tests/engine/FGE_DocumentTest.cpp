/*
 * Checks how a stack of layers is painted into 64 x 64 tile buffers, and how a document reports
 * its size, validity and relief. The painting tests build a document, add layers bottom first, run
 * each visible one over a tile rectangle, then read single pixels back and compare them with
 * values computed in the test. Tile rectangles are in document coordinates while buffer pixels
 * count from the tile's corner, so expectations shift by the tile origin. The remaining tests
 * query a layer or document directly, without painting.
 */
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kHalfBlue = 0x800000FFu;

// The bitmap takes its size from the location, so the layer is drawn unscaled: {11.5, 0.5, 21.5,
// 10.5} gives 10 x 10. The size must be set before the fill, which needs pixels to write to.
TFGEBitmapLayer* AddLayer(TFGEDocument& doc, TFGEFloatRect location, uint32_t colour)
{
    auto* layer = doc.Layers()->Add<TFGEBitmapLayer>();
    const int w = int(location.Right - location.Left), h = int(location.Bottom - location.Top);
    layer->Bitmap()->SetSize(w, h, pfRGBA);
    layer->Bitmap()->FillRGBA(colour);
    layer->SetLocation(location);
    return layer;
}

// What the display projection does for one tile: every visible layer,
// bottom first, paints into the tile's buffers.
void PaintTile(TFGEDocument& doc, TFGEBuffer* colour, TFGEBuffer* relief, const TFGERect& tile)
{
    // Visibility is tested here, before Paint is called, so a hidden layer never reaches its own
    // painting code.
    for (TFGECustomLayer* layer : doc.Layers()->Items())
        if (layer->Visible())
            layer->Paint(colour, relief, tile);
}

uint32_t Colour(const TFGEBuffer& b, int x, int y)
{
    uint32_t v;
    std::memcpy(&v, b.PixelAddress(x, y), 4);
    return v;
}

// Packs the first byte lowest, so normal bytes 128, 128 with weight 0 read as 0x008080. Pixels are
// three bytes wide; a four-byte read would take in the next pixel, or run past the buffer at the
// last one.
uint32_t Relief(const TFGEBuffer& b, int x, int y)
{
    const uint8_t* p = b.PixelAddress(x, y);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

struct TileBuffers {
    TFGEBuffer colour, relief;
    // Colour starts as zero, relief as bytes 1, 2, 3. No layer here produces that relief, so
    // finding 0x030201 afterwards shows that nothing wrote to it.
    TileBuffers()
    {
        colour.SetSize(64, 64, 4);
        colour.Clear();
        relief.SetSize(64, 64, 3);
        relief.FillRGB(0x030201);
    }
};

}  // namespace

TEST(EngineDocument, LayersCompositeIntoTileBuffers)
{
    TFGEDocument doc(128, 64, 72);
    auto* bottom = AddLayer(doc, {0, 0, 128, 64}, kRed);
    bottom->AllocateImpasto();
    // Rounded half to even: columns 12 to 21 (not 11 to 20 rounded down),
    // rows 0 to 9 (not 1 to 10 rounded half away from zero).
    AddLayer(doc, {11.5f, 0.5f, 21.5f, 10.5f}, kHalfBlue);
    // Opaque green over the whole first tile: if either this layer or the next one were painted,
    // every pixel would differ from the expected red or mixed colour.
    auto* hidden = AddLayer(doc, {0, 0, 64, 64}, 0xFF00FF00u);
    hidden->SetVisible(false);
    auto* clear = AddLayer(doc, {0, 0, 64, 64}, 0xFF00FF00u);
    clear->Bitmap()->SetMasterAlpha(0);
    clear->AllocateImpasto();                            // no relief either at opacity 0
    auto* right = AddLayer(doc, {100, 30, 110, 40}, 0xFF00FF00u);  // only in the second tile
    right->Bitmap()->SetMasterAlpha(128);

    TileBuffers first;
    first.relief.Clear();  // empty relief pixels take the layer's relief whole
    PaintTile(doc, &first.colour, &first.relief, {0, 0, 64, 64});
    // Half blue over opaque red: each channel lerp8(d, s, 128): 255 -> 127, 0 -> 127.
    const uint32_t mixed = 0xFF7F007Fu;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool blue = x >= 12 && x < 22 && y < 10;
            ASSERT_EQ(Colour(first.colour, x, y), blue ? mixed : kRed) << x << "," << y;
            // The bottom layer's fresh relief: flat (128, 128, weight 0).
            ASSERT_EQ(Relief(first.relief, x, y), 0x008080u) << x << "," << y;
        }

    TileBuffers second;
    PaintTile(doc, &second.colour, &second.relief, {64, 0, 128, 64});
    // Green at opacity 128 over red: e = (255 * 128) >> 8 = 127.
    const uint32_t greenish = PackARGB(uint8_t(((0 - 255) * 127 + 255 * 256) >> 8), uint8_t((255 * 127) >> 8), 0, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Adding 64 turns a buffer column into a document column, so the layer covers buffer
            // columns 36 to 45. The expected colour works out as red 32895 >> 8 = 128 and green
            // 32385 >> 8 = 126.
            const bool green = x + 64 >= 100 && x + 64 < 110 && y >= 30 && y < 40;
            ASSERT_EQ(Colour(second.colour, x, y), green ? greenish : kRed) << x << "," << y;
        }
}

// Two separate reasons to draw nothing: one layer lies wholly beyond the tile, the other overlaps
// it at opacity 0. Both have relief allocated, so the relief buffer is checked as well as the
// colour.
TEST(EngineDocument, LayerOutsideTheTileOrAtZeroOpacityLeavesBuffersAlone)
{
    TFGEDocument doc(256, 256, 72);
    auto* far = AddLayer(doc, {100, 100, 120, 120}, kRed);
    far->AllocateImpasto();
    auto* faded = AddLayer(doc, {0, 0, 30, 30}, kRed);
    faded->AllocateImpasto();
    faded->Bitmap()->SetMasterAlpha(0);
    TileBuffers tile;
    PaintTile(doc, &tile.colour, &tile.relief, {0, 0, 64, 64});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(Colour(tile.colour, x, y), 0u);
            ASSERT_EQ(Relief(tile.relief, x, y), 0x030201u);
        }
}

TEST(EngineDocument, TransformedLayerPaintsThroughItsMatrix)
{
    TFGEDocument doc(64, 64, 72);
    auto* layer = doc.Layers()->Add<TFGEBitmapLayer>();
    layer->Bitmap()->SetSize(4, 3, pfRGBA);
    // Raw mode copies pixels unblended, so the distinct values 1 to 12 below identify which source
    // pixel landed where.
    layer->Bitmap()->SetBlendMode(bmRaw);
    std::vector<uint32_t> pixels(12);
    for (int i = 0; i < 12; ++i)
        pixels[size_t(i)] = 0xFF000000u | uint32_t(i + 1);
    // The rectangle's right and bottom are inclusive (3, 2 for a 4 x 3 bitmap), and 16 is the row
    // length in bytes.
    TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, 3, 2, pixels.data(), 16);
    layer->SetLocation({8, 8, 12, 11});
    layer->SetPivot({2, 2});
    layer->SetRotation(90);
    layer->SetTransformed(true);

    // Source (x, y) - pivot, turned to (y, -x), + translation + pivot: (8 + y, 12 - x).
    TileBuffers tile;
    PaintTile(doc, &tile.colour, nullptr, {0, 0, 64, 64});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Inverse of the mapping above: x = 8 + sy and y = 12 - sx. The 4 x 3 bitmap therefore
            // covers 3 columns (8 to 10) and 4 rows (9 to 12).
            const int sx = 12 - y, sy = x - 8;
            const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
            ASSERT_EQ(Colour(tile.colour, x, y), inside ? pixels[size_t(sy * 4 + sx)] : 0u) << x << "," << y;
        }

    // The same layer seen from the tile to its right-bottom: origin follows the tile.
    TileBuffers shifted;
    PaintTile(doc, &shifted.colour, nullptr, {8, 9, 72, 73});
    EXPECT_EQ(Colour(shifted.colour, 0, 3), pixels[0]);  // document (8, 12) = source (0, 0)
    EXPECT_EQ(Colour(shifted.colour, 2, 0), pixels[11]); // document (10, 9) = source (3, 2)

    // Cleared: the plain path at the location again.
    layer->SetTransformed(false);
    TileBuffers plain;
    PaintTile(doc, &plain.colour, nullptr, {0, 0, 64, 64});
    EXPECT_EQ(Colour(plain.colour, 8, 8), pixels[0]);
    EXPECT_EQ(Colour(plain.colour, 11, 10), pixels[11]);
}

TEST(BitmapLayer, TilesSourceRectAndReset)
{
    TFGELayerCollection layers;
    auto* layer = layers.Add<TFGEBitmapLayer>();
    EXPECT_TRUE(layer->Bitmap()->IsEmpty());
    EXPECT_FALSE(layer->HasImpasto());
    layer->Bitmap()->SetSize(70, 5, pfRGBA);
    // The source rectangle ends on the last pixel's index, 69 and 4, whereas GetSourceSize gives
    // the full 70 and 5.
    EXPECT_EQ(layer->Transformation()->SrcRect(), (TFGEFloatRect{0, 0, 69, 4}));
    int32_t w, h;
    layer->GetSourceSize(w, h);
    EXPECT_EQ(w, 70);
    EXPECT_EQ(h, 5);

    // Fresh tiles: transparent black colour, flat relief.
    uint32_t c = 0xDEADBEEF;
    TileManagerReadRect(layer->Bitmap()->TileManager(), 69, 4, 69, 4, &c, 4);
    EXPECT_EQ(c, 0u);
    // The relief bitmap gets the colour bitmap's width, so the colour bitmap is sized first.
    layer->AllocateImpasto();
    EXPECT_TRUE(layer->HasImpasto());
    EXPECT_EQ(layer->ReliefBitmap()->Width(), 70);
    EXPECT_EQ(layer->ReliefBitmap()->Format(), pfRelief);
    uint8_t r[3] = {1, 1, 1};
    TileManagerReadRect(layer->ReliefBitmap()->TileManager(), 68, 3, 68, 3, r, 3);
    EXPECT_EQ(r[0], 128);
    EXPECT_EQ(r[1], 128);
    EXPECT_EQ(r[2], 0);

    layer->SetLocation({5, 6, 75, 11});
    layer->SetTranslation({40, 40});
    layer->SetScale({3, 3});
    // Reset returns the translation to the location's left-top corner (5, 6), not to zero, and the
    // scale to 1.
    layer->ResetTransformation();
    EXPECT_FLOAT_EQ(layer->Translation().x, 5);
    EXPECT_FLOAT_EQ(layer->Translation().y, 6);
    EXPECT_FLOAT_EQ(layer->Scale().x, 1);
}

TEST(EngineDocument, SizeValidityAndImpasto)
{
    TFGEDocument doc(0, 0, 0);
    int changes = 0;
    doc.OnChange = [&](TFGEDocument* sender) {
        EXPECT_EQ(sender, &doc);
        ++changes;
    };
    EXPECT_FALSE(doc.IsValid());
    EXPECT_TRUE(doc.IsEmpty());
    doc.SetSize(100, 100, 0);
    EXPECT_EQ(changes, 1);
    // Setting identical values must not notify again.
    doc.SetSize(100, 100, 0);
    EXPECT_EQ(changes, 1);
    doc.Layers()->Add<TFGEBitmapLayer>();
    EXPECT_FALSE(doc.IsValid());  // resolution 0
    EXPECT_TRUE(doc.IsEmpty());
    doc.SetSize(100, 100, 300);
    // The count rises by just one across adding the layer and changing the resolution.
    EXPECT_EQ(changes, 2);
    // The layer's bitmap was never given a size, so validity and emptiness here do not depend on
    // it holding pixels.
    EXPECT_TRUE(doc.IsValid());
    EXPECT_FALSE(doc.IsEmpty());
    EXPECT_EQ(doc.Resolution(), 300);

    EXPECT_FALSE(doc.HasImpastoLayer());
    // A layer of another type sits between the bitmap layers, so the search for relief has to pass
    // over it to reach the top one.
    doc.Layers()->Add<TFGEPositionedLayer>();
    auto* top = doc.Layers()->Add<TFGEBitmapLayer>();
    top->Bitmap()->SetSize(10, 10, pfRGBA);
    EXPECT_FALSE(doc.HasImpastoLayer());
    top->AllocateImpasto();
    EXPECT_TRUE(doc.HasImpastoLayer());
}
