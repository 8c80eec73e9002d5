/*
 * Runs the selection operations on a small in-memory document and checks the resulting bounds,
 * mask bytes and copied pixels. Each test builds its own SelectionDocument, whose Form ties one
 * document to one selection and is handed to the operations. Calls made one after another
 * therefore share state, and several tests rely on the selection an earlier step left behind.
 * Results are read back through Bounds for the rectangle and Canvas for the mask laid out over the
 * whole canvas. Rectangles are half-open: Right and Bottom lie one past the last selected pixel.
 */
#include "operations/SelectionLib.h"

#include "MaskTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "operations/PaintFormHelper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace masktest;

// Form points at the sibling members Document and Selection, so an instance must stay where it was
// built; a copy would still point into the original.
struct SelectionDocument {
    explicit SelectionDocument(int32_t w = 200, int32_t h = 150) : Document(w, h, 72), Selection(nullptr)
    {
        Form.Document = &Document;
        Form.Selection = &Selection;
    }

    // The selection as an image of the whole canvas.
    Image Canvas() const
    {
        // Starts out as zeros, so whatever the mask does not cover reads as not selected.
        Image canvas(Document.Width(), Document.Height());
        if (!Selection.HasSelection())
            return canvas;
        const Image mask = FromBitmap(Selection.Mask());
        // Mask pixel (0, 0) belongs at the top left of the selection bounds, not of the canvas.
        // Parts of the mask that hang over the canvas edge are dropped by the test in the loop.
        TFGERect b;
        GetSelectionBounds(&Form, b);
        for (int32_t y = 0; y < mask.H; ++y)
            for (int32_t x = 0; x < mask.W; ++x)
                if (x + b.Left >= 0 && y + b.Top >= 0 && x + b.Left < canvas.W && y + b.Top < canvas.H)
                    canvas.at(x + b.Left, y + b.Top) = mask.at(x, y);
        return canvas;
    }

    TCVLayer* AddLayer(int32_t w, int32_t h, float left, float top)
    {
        // EXPECT is used because ASSERT needs a function that returns void, and this one returns
        // the layer.
        EXPECT_TRUE(AddBitmapLayer(&Form, QString(), w, h, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        // The pointer is fetched as the active layer, so this relies on the new layer having
        // become active.
        TCVLayer* layer = GetActiveLayer(&Form);
        // Sets the place directly so that tests can use fractional positions and see how the
        // operations round them.
        layer->SetLocationRaw({left, top, left + float(w), top + float(h)});
        return layer;
    }

    TFGEDocument Document;
    TFGESelection Selection;
    TCVDocumentContext Form;
};

TFGERect Bounds(const TCVDocumentContext& form)
{
    TFGERect r;
    GetSelectionBounds(&form, r);
    return r;
}

// Writes an RGBA layer whose pixel (x, y) is (x, y, x + y, alpha(x, y)).
template <typename Alpha>
void PaintLayer(TCVLayer* layer, Alpha alpha)
{
    TFGEBitmap* bitmap = layer->Bitmap();
    // Widening to size_t before multiplying keeps the byte count out of 32-bit arithmetic.
    std::vector<uint8_t> pixels(size_t(bitmap->Width()) * bitmap->Height() * 4);
    for (int32_t y = 0; y < bitmap->Height(); ++y)
        for (int32_t x = 0; x < bitmap->Width(); ++x) {
            uint8_t* p = &pixels[(size_t(y) * bitmap->Width() + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x + y);
            p[3] = alpha(x, y);
        }
    // The rectangle passed here is inclusive, hence the - 1 on both sides, unlike the half-open
    // TFGERect. The last argument is the row stride in bytes.
    TileManagerWriteRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1, pixels.data(),
                         std::ptrdiff_t(bitmap->Width()) * 4);
}

}  // namespace

TEST(SelectionLib, QueriesWithoutSelectionOrContext)
{
    SelectionDocument doc;
    // Filled with non-zero values so that the check below proves the call really clears the
    // output.
    TFGERect r{1, 2, 3, 4};
    EXPECT_FALSE(HasSelection(nullptr));
    EXPECT_FALSE(HasSelection(&doc.Form));
    EXPECT_EQ(GetSelectionCoverage(&doc.Form), 0);
    GetSelectionBounds(&doc.Form, r);
    EXPECT_EQ(r, TFGERect{});
    int32_t w = 1, h = 1, bpp = 1;
    EXPECT_TRUE(CopySelectedLayerPixels(&doc.Form, w, h, bpp).empty());
    EXPECT_EQ(w + h + bpp, 0);

    TCVLayer* layer = doc.AddLayer(30, 20, 5.0f, 5.0f);
    // With nothing selected the clip is the whole layer, in the layer's own coordinates: (0, 0,
    // 30, 20) although the layer sits at (5, 5).
    ClipSelectionToLayer(&doc.Form, layer, r);
    EXPECT_EQ(r, (TFGERect{0, 0, 30, 20}));
    ClipSelectionToLayer(nullptr, layer, r);
    EXPECT_EQ(r, TFGERect{});
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QString(), -1, 0, false));
    // A group layer has no pixel area to clip to, so the result is empty.
    ClipSelectionToLayer(&doc.Form, GetActiveLayer(&doc.Form), r);
    EXPECT_EQ(r, TFGERect{});
}

TEST(SelectionLib, CoverageFollowsTheLargestByte)
{
    SelectionDocument doc;
    struct Case {
        uint8_t Value;
        int32_t Coverage;
    };
    // The cases sit on both sides of the switch: 127 still gives 1, 128 already gives 2. The value
    // 0 for no selection is covered by the query test.
    for (const Case& c : {Case{1, 1}, Case{127, 1}, Case{128, 2}, Case{255, 2}}) {
        SetSelectionRect(&doc.Form, {10, 10, 20, 20}, c.Value);
        EXPECT_EQ(GetSelectionCoverage(&doc.Form), c.Coverage) << int(c.Value);
    }
}

TEST(SelectionLib, BoundsAreRoundedAndClippedToTheLayer)
{
    SelectionDocument doc;
    SetSelectionRect(&doc.Form, {10, 10, 40, 30}, 255);
    // Each edge is rounded to the nearest integer by itself: 10.4 -> 10, 9.6 -> 10, 40.4 -> 40,
    // 29.6 -> 30.
    doc.Selection.SetFloatBounds({10.4f, 9.6f, 40.4f, 29.6f});
    EXPECT_EQ(Bounds(doc.Form), (TFGERect{10, 10, 40, 30}));

    // A layer at (15.6, 3.2): the bounds move by (16, 3) and are clamped to
    // its 20 x 20 pixels.
    TCVLayer* layer = doc.AddLayer(20, 20, 15.6f, 3.2f);
    TFGERect r;
    // Works on the active layer, which is the one just added. Moving (10, 10, 40, 30) by (-16, -3)
    // gives (-6, 7, 24, 27), and clamping to 20 x 20 leaves (0, 7, 20, 20).
    GetLayerSelectionBounds(&doc.Form, r);
    EXPECT_EQ(r, (TFGERect{0, 7, 20, 20}));
    GetLayerSelectionBoundsOf(&doc.Form, layer, r);
    EXPECT_EQ(r, (TFGERect{0, 7, 20, 20}));
}

TEST(SelectionLib, CopySelectedLayerPixelsPlacesTheLayerOnTheCanvas)
{
    SelectionDocument doc;
    TCVLayer* layer = doc.AddLayer(10, 10, 2.0f, 3.0f);
    PaintLayer(layer, [](int32_t x, int32_t y) { return uint8_t(100 + x + y); });
    // Half transparent coverage: the mask is not applied.
    SetSelectionRect(&doc.Form, {0, 0, 6, 7}, 60);
    int32_t w = 0, h = 0, bpp = 0;
    // The result has the size of the selection, 6 x 7, not of the layer. Output pixel (2, 3) is
    // layer pixel (0, 0) with alpha 100, and the last one, (5, 6), is layer pixel (3, 3) with
    // alpha 106.
    const std::vector<uint8_t> pixels = CopySelectedLayerPixels(&doc.Form, w, h, bpp);
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 7);
    ASSERT_EQ(bpp, 4);
    ASSERT_EQ(pixels.size(), size_t(6 * 7 * 4));
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * 6 + x) * 4];
            // Selected canvas to the left of or above the layer has no source pixels and comes
            // back as zeros in all four channels.
            if (x < 2 || y < 3) {
                EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 0) << x << "," << y;
            } else {
                EXPECT_EQ(p[0], x - 2);
                EXPECT_EQ(p[1], y - 3);
                EXPECT_EQ(p[3], 100 + (x - 2) + (y - 3));
            }
        }
}

TEST(SelectionLib, SelectAllDeselectAndInvert)
{
    SelectionDocument doc(120, 80);
    SelectAll(&doc.Form);
    EXPECT_EQ(Bounds(doc.Form), (TFGERect{0, 0, 120, 80}));
    EXPECT_EQ(doc.Canvas().P, Image(120, 80, 255).P);

    // Everything fully selected: inverting leaves nothing selected.
    InvertSelection(&doc.Form);
    EXPECT_FALSE(HasSelection(&doc.Form));
    EXPECT_EQ(Bounds(doc.Form), TFGERect{});
    // Inverting an absent selection keeps it absent; it does not turn into select all.
    InvertSelection(&doc.Form);
    EXPECT_FALSE(HasSelection(&doc.Form));

    // A partial rectangle: the whole canvas less the rectangle, trimmed.
    SetSelectionRect(&doc.Form, {0, 0, 50, 80}, 200);
    InvertSelection(&doc.Form);
    // Inside the rectangle 255 - 200 = 55 remains, which is not zero, so trimming cannot cut that
    // part off and the bounds span the whole canvas.
    EXPECT_EQ(Bounds(doc.Form), (TFGERect{0, 0, 120, 80}));
    const Image canvas = doc.Canvas();
    EXPECT_EQ(canvas.at(10, 10), 55);
    EXPECT_EQ(canvas.at(60, 10), 255);

    Deselect(&doc.Form);
    EXPECT_FALSE(HasSelection(&doc.Form));

    SetSelectionOutlineVisible(&doc.Form, false);
    EXPECT_FALSE(doc.Selection.AntsEnabled());
    SetSelectionOutlineVisible(&doc.Form, true);
    EXPECT_TRUE(doc.Selection.AntsEnabled());
}

TEST(SelectionLib, SelectLayerOpacityCopiesAlphaAtTheLayersPlace)
{
    SelectionDocument doc(300, 200);
    // An unrelated selection is set first to show that SelectLayerOpacity replaces it rather than
    // adding to it.
    SetSelectionRect(&doc.Form, {0, 0, 5, 5}, 255);
    // 150 x 100 crosses tiles; only a band of it is opaque at all.
    TCVLayer* layer = doc.AddLayer(150, 100, 20.4f, 9.6f);
    PaintLayer(layer, [](int32_t x, int32_t y) {
        // The | 1 keeps alpha above zero within the band, for instance at (62, 78), where 512 %
        // 256 would be 0. Without it a zero on the rim could shrink the trimmed bounds checked
        // below.
        return uint8_t(x >= 30 && x < 140 && y >= 70 && y < 90 ? (x * 7 + y) % 256 | 1 : 0);
    });
    int32_t updates = 0;
    doc.Form.OnBeginViewUpdate = [&] { ++updates; };
    SelectLayerOpacity(&doc.Form, layer);
    // One view update is begun, and the count being back at 0 shows that it was also ended.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(doc.Form.UpdateCount(), 0);
    // The layer's place rounds to (20, 10), so the band lands at (50, 80, 160, 100); the
    // transparent rest of the layer is trimmed away.
    EXPECT_EQ(Bounds(doc.Form), (TFGERect{20 + 30, 10 + 70, 20 + 140, 10 + 90}));
    const Image canvas = doc.Canvas();
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            const int32_t lx = x - 20, ly = y - 10;
            const uint8_t expected =
                lx >= 30 && lx < 140 && ly >= 70 && ly < 90 ? uint8_t((lx * 7 + ly) % 256 | 1) : 0;
            ASSERT_EQ(canvas.at(x, y), expected) << x << "," << y;
        }

    // A fully transparent layer leaves nothing selected; a group is ignored.
    TCVLayer* clear = doc.AddLayer(40, 40, 0.0f, 0.0f);
    SelectLayerOpacity(&doc.Form, clear);
    EXPECT_FALSE(HasSelection(&doc.Form));
    // A fresh selection is needed here because the transparent layer has just cleared it;
    // otherwise an ignored group could not be told from a cleared selection.
    SetSelectionRect(&doc.Form, {1, 1, 4, 4}, 255);
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QString(), -1, 0, false));
    SelectLayerOpacity(&doc.Form, GetActiveLayer(&doc.Form));
    EXPECT_EQ(Bounds(doc.Form), (TFGERect{1, 1, 4, 4}));
}

TEST(SelectionLib, FeatherWidensByTheMarginAndBlursWithTwiceTheRadius)
{
    struct Case {
        int32_t Radius;
        int32_t Margin;
    };
    // ceil(3.5 r) div 2: 3 -> 5, 10 -> 17.
    for (const Case& c : {Case{3, 5}, Case{10, 17}}) {
        SCOPED_TRACE(c.Radius);
        SelectionDocument doc(300, 300);
        // Two levels, 255 on the left and 128 on the right, so that the blur is checked on partial
        // coverage too.
        Image square(40, 30);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                square.at(x, y) = uint8_t(x < 20 ? 255 : 128);
        doc.Selection.Combine(ToBitmap(square).get(), {100, 120, 140, 150}, 0);

        // The reference: the square with the margin, blurred by the formula.
        Image padded(40 + 2 * c.Margin, 30 + 2 * c.Margin);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                padded.at(x + c.Margin, y + c.Margin) = square.at(x, y);
        const Image blurred = ReferenceBlur(padded, float(2 * c.Radius));
        Image expected(300, 300);
        for (int32_t y = 0; y < padded.H; ++y)
            for (int32_t x = 0; x < padded.W; ++x)
                expected.at(100 - c.Margin + x, 120 - c.Margin + y) = blurred.at(x, y);

        FeatherSelection(&doc.Form, c.Radius);
        ASSERT_EQ(doc.Canvas().P, expected.P);
        // The rim of the margin keeps a trace of the fully selected half, so
        // the trimmed bounds show the margin itself there.
        if (c.Radius == 3) {
            const TFGERect b = Bounds(doc.Form);
            // 100 - 5 = 95, 120 - 5 = 115 and 150 + 5 = 155. The right edge borders the weaker 128
            // half and is left unchecked.
            EXPECT_EQ(b.Left, 95);
            EXPECT_EQ(b.Top, 115);
            EXPECT_EQ(b.Bottom, 155);
        }
    }
}

TEST(SelectionLib, ExpandAndContractUseHalfThePixels)
{
    struct Case {
        int32_t Pixels;
        int32_t Radius;
    };
    // The radius is half the pixel count rounded down, but at least 1: 7 -> 3, 12 -> 6, and 1 -> 1
    // rather than 0.
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{7, 3}, Case{12, 6}}) {
        SCOPED_TRACE(c.Pixels);
        SelectionDocument doc(200, 200);
        // A single selected pixel, so that expanding it draws the bare disc around (60, 50).
        SetSelectionRect(&doc.Form, {60, 50, 61, 51}, 255);
        ExpandSelection(&doc.Form, c.Pixels);
        EXPECT_EQ(Bounds(doc.Form), (TFGERect{60 - c.Radius, 50 - c.Radius, 61 + c.Radius, 51 + c.Radius}));
        const std::vector<int32_t> hd = DiscHalfHeights(c.Radius);
        const Image canvas = doc.Canvas();
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const int32_t dx = std::abs(x - 60), dy = std::abs(y - 50);
                // The test on dx must come first: hd has Radius + 1 entries, and a larger dx would
                // index past its end.
                ASSERT_EQ(canvas.at(x, y), dx <= c.Radius && dy <= hd[size_t(dx)] ? 255 : 0) << x << "," << y;
            }

        // Beyond the mask counts as not selected: the rectangle loses a rim
        // of the radius on every side, even where it touches the canvas edge.
        SetSelectionRect(&doc.Form, {0, 40, 30, 70}, 255);
        ContractSelection(&doc.Form, c.Pixels);
        // For 7 pixels the radius is 3, and (0, 40, 30, 70) shrinks to (3, 43, 27, 67).
        EXPECT_EQ(Bounds(doc.Form), (TFGERect{c.Radius, 40 + c.Radius, 30 - c.Radius, 70 - c.Radius}));
    }
    // Contracting away everything leaves nothing selected.
    SelectionDocument doc;
    SetSelectionRect(&doc.Form, {10, 10, 14, 14}, 255);
    // 4 pixels mean radius 2, which takes 2 from both sides of a 4 x 4 square, so nothing is left.
    ContractSelection(&doc.Form, 4);
    EXPECT_FALSE(HasSelection(&doc.Form));
    // With nothing selected, expanding and feathering have nothing to grow from and must not
    // create a selection.
    ExpandSelection(&doc.Form, 4);
    FeatherSelection(&doc.Form, 4);
    EXPECT_FALSE(HasSelection(&doc.Form));
}
