/*
 * Checks copying, pasting, clearing and cropping by selection on small documents built in memory.
 * Each test adds layers to a Doc, usually sets a selection in document coordinates, calls the
 * operation on doc.Form and reads single pixels back. Copies report the document position of their
 * top left corner in left and top, and their pixels count from there. Fill colours are written as
 * 0xAARRGGBB or 0xRRGGBB, while the pixels read back are in the order blue, green, red and, where
 * there is one, alpha. The operations on one layer work on the active layer, so the order of
 * adding and activating layers matters.
 */
#include "operations/LayerClipboardLib.h"

#include "operations/DocumentGeometryLib.h"
#include "operations/SelectionLib.h"

#include "TestDocument.h"

namespace {

// Takes over the fixture's constructors, so a test writes Doc doc(width, height), and adds a short
// name for a layer of one colour.
struct Doc : TestDocument {
    using TestDocument::TestDocument;
    TCVLayer* Layer(int32_t w, int32_t h, float left, float top, TFGEColor colour)
    {
        return ColourLayer(w, h, left, top, colour);
    }
};

TEST(CopyLayerSelectionPixels, SoftSelectionGivesPartlyTransparentPixelsAndNeutralReliefOutside)
{
    Doc doc(40, 30);
    TCVLayer* layer = doc.Layer(20, 20, 10, 5, 0xFF102030);
    layer->AllocateImpasto();
    layer->ReliefBitmap()->FillRelief(0xFF0403);
    // Fully selected (12, 8) .. (16, 12), half selected (16, 8) .. (20, 12).
    SetSelectionRect(&doc.Form, {12, 8, 20, 12}, 255);
    // The mask counts from the selection's own corner and the end coordinates are inclusive:
    // columns 4 to 7 are document x 16 to 19.
    FillMapRectGray(doc.Selection.Mask(), 4, 0, 7, 3, 128);
    TFGEBitmap colour, relief;
    int32_t left = -1, top = -1;
    ASSERT_EQ(CopyLayerSelectionPixels(&doc.Form, &colour, &relief, left, top), TCVCopyResult::Copied);
    EXPECT_EQ(left, 12);
    EXPECT_EQ(top, 8);
    ASSERT_EQ(colour.Width(), 8);
    ASSERT_EQ(colour.Height(), 4);
    EXPECT_EQ(colour.Format(), pfRGBA);
    EXPECT_EQ(Pixel(&colour, 0, 0), (Bytes{0x30, 0x20, 0x10, 0xFF}));
    // The engine's blend at opacity 128.
    EXPECT_EQ(Pixel(&colour, 5, 2), (Bytes{0x30, 0x20, 0x10, 127}));
    ASSERT_EQ(relief.Width(), 8);
    EXPECT_EQ(Pixel(&relief, 0, 0), (Bytes{3, 4, 255}));

    // A selection outside the layer copies nothing.
    SetSelectionRect(&doc.Form, {0, 0, 5, 5}, 255);
    // The selection ends at x = 5 and the layer starts at x = 10.
    EXPECT_EQ(CopyLayerSelectionPixels(&doc.Form, &colour, &relief, left, top), TCVCopyResult::Empty);
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QStringLiteral("G"), -1, 0, false));
    // The same selection now gives Nothing instead of Empty: a group has no pixels of its own to
    // copy, which callers can tell apart from a selection that misses the layer.
    EXPECT_EQ(CopyLayerSelectionPixels(&doc.Form, &colour, &relief, left, top), TCVCopyResult::Nothing);
}

// A layer at half pixels (after Image Size) whose copied part reaches one
// row past the selection's mask: what the mask does not cover is
// transparent in the copy, never what its memory held.
TEST(CopyLayerSelectionPixels, WhatTheMaskDoesNotReachCopiesTransparent)
{
    // Each bitmap is released at the end of its turn, so the copy is likely to be given memory
    // full of these non-zero bytes. Without this, pixels that were never written could be zero by
    // chance and the test would pass.
    for (int i = 0; i < 8; ++i) {
        TFGEBitmap used;
        used.SetSize(200, 200, pfRGBA);
        used.FillRGBA(0xA5C3E1F0);
    }
    Doc doc(75, 49);
    TCVLayer* layer = doc.Layer(28, 16, 37.5f, 24.5f, 0xFF102030);
    layer->SetLocation({37.5f, 24.5f, 65.5f, 40.5f});
    // The overlap with the layer runs from 37.5 to 47 and from 24.5 to 31, which is 9.5 by 6.5
    // pixels. The copy has to use whole pixels, and the rounding takes it beyond the mask's 24
    // rows.
    SetSelectionRect(&doc.Form, {9, 7, 47, 31}, 255);
    TFGEBitmap colour, relief;
    int32_t left = 0, top = 0;
    ASSERT_EQ(CopyLayerSelectionPixels(&doc.Form, &colour, &relief, left, top), TCVCopyResult::Copied);
    for (int32_t y = 0; y < colour.Height(); ++y)
        for (int32_t x = 0; x < colour.Width(); ++x) {
            const Bytes p = Pixel(&colour, x, y);
            // The selection is hard-edged, so a pixel is either the full layer colour or entirely
            // zero; anything else is a leftover from earlier memory or a mixture with it.
            ASSERT_TRUE(p == (Bytes{0x30, 0x20, 0x10, 0xFF}) || p == (Bytes{0, 0, 0, 0}))
                << x << "," << y << " of " << colour.Width() << "x" << colour.Height() << ": " << int(p[0]) << " "
                << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
        }
}

TEST(CopyLayerSelectionPixels, ReliefOutsideAnEllipticSelectionStaysNeutral)
{
    Doc doc(16, 16);
    TCVLayer* layer = doc.Layer(16, 16, 0, 0, 0xFF000000);
    layer->AllocateImpasto();
    layer->ReliefBitmap()->FillRelief(0xFF0403);
    SetSelectionRect(&doc.Form, {2, 2, 10, 10}, 255);
    const uint8_t unselected = 0;  // a corner left out
    // Mask pixel (0, 0) is document pixel (2, 2) and pixel (0, 0) of the copy. The selection's
    // bounds stay at 8 by 8, so the corner is still part of the copy and needs defined contents.
    TileManagerWriteRect(doc.Selection.Mask()->TileManager(), 0, 0, 0, 0, &unselected, 1);
    TFGEBitmap colour, relief;
    int32_t left = 0, top = 0;
    ASSERT_EQ(CopyLayerSelectionPixels(&doc.Form, &colour, &relief, left, top), TCVCopyResult::Copied);
    // The neutral relief has a flat normal and weight 0, whereas the layer's own relief here has
    // weight 255.
    EXPECT_EQ(Pixel(&relief, 0, 0), (Bytes{128, 128, 0}));
    EXPECT_EQ(Pixel(&colour, 0, 0)[3], 0);
    // The neighbour is still selected, so the cleared corner must not spread.
    EXPECT_EQ(Pixel(&relief, 1, 0), (Bytes{3, 4, 255}));

    // Copy Merged: the same corner, from the merged relief.
    TFGEBitmap mergedColour, mergedRelief;
    ASSERT_TRUE(CopyMergedPixels(&doc.Form, &mergedColour, &mergedRelief, left, top));
    EXPECT_EQ(left, 2);
    EXPECT_EQ(top, 2);
    ASSERT_EQ(mergedRelief.Width(), 8);
    EXPECT_EQ(Pixel(&mergedRelief, 0, 0), (Bytes{128, 128, 0}));
    EXPECT_EQ(Pixel(&mergedColour, 0, 0)[3], 0);
    EXPECT_EQ(Pixel(&mergedColour, 1, 0), (Bytes{0, 0, 0, 0xFF}));
}

TEST(CopyMergedPixels, TakesTheVisibleComposite)
{
    Doc doc(20, 20);
    doc.Background(0x0000FF);
    doc.Layer(4, 4, 6, 6, 0xFF00FF00);
    // Opaque red over the whole canvas, on top: if visibility were ignored, both pixels checked
    // below would be red.
    TCVLayer* hidden = doc.Layer(20, 20, 0, 0, 0xFFFF0000);
    hidden->SetVisible(false);
    SetSelectionRect(&doc.Form, {5, 5, 9, 9}, 255);
    TFGEBitmap colour, relief;
    int32_t left = 0, top = 0;
    ASSERT_TRUE(CopyMergedPixels(&doc.Form, &colour, &relief, left, top));
    // No layer has relief, so the merged relief stays empty instead of being filled with neutral
    // pixels.
    EXPECT_TRUE(relief.IsEmpty());
    EXPECT_EQ(Pixel(&colour, 0, 0), (Bytes{0xFF, 0, 0, 0xFF}));
    // Copy pixel (1, 1) is document pixel (6, 6), the first one of the green layer; (0, 0) is (5,
    // 5), where only the background shows.
    EXPECT_EQ(Pixel(&colour, 1, 1), (Bytes{0, 0xFF, 0, 0xFF}));
}

// Where the layers leave the composite partly or wholly transparent, the
// copy is too: nothing of the memory the copy's pixels were made in shows.
TEST(CopyMergedPixels, PartlyTransparentCompositesCopyAsTheyAre)
{
    // One composite to copy; What names the case in failure messages.
    struct TCase {
        const char* What;
        bool Background;
        uint32_t Opacity;
        Bytes Expected;  // the copy's pixel at (2, 2)
    };
    const TCase cases[] = {
        {"a white background at half opacity", true, 128, {0xFF, 0xFF, 0xFF, 128}},
        {"no background", false, 255, {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        // Memory that held other pixels is about to be given out again.
        for (int i = 0; i < 8; ++i) {
            TFGEBitmap used;
            used.SetSize(200, 200, pfRGBA);
            used.FillRGBA(0xA5C3E1F0);
        }
        // No selection is set, so the copy covers the whole canvas and its coordinates equal the
        // document's.
        Doc doc(100, 80);
        if (c.Background)
            doc.Background()->Bitmap()->SetMasterAlpha(c.Opacity);
        doc.Layer(10, 10, 40, 30, 0xFF00FF00);
        TFGEBitmap colour, relief;
        int32_t left = -1, top = -1;
        ASSERT_TRUE(CopyMergedPixels(&doc.Form, &colour, &relief, left, top)) << c.What;
        // At half opacity the white stays 0xFF and only alpha drops to 128, so the copy holds
        // colours that are not multiplied by alpha.
        EXPECT_EQ(Pixel(&colour, 2, 2), c.Expected) << c.What;
        EXPECT_EQ(Pixel(&colour, 90, 70), c.Expected) << c.What;
        // The opaque layer covers (40, 30) to (50, 40) and must come out the same over either
        // background.
        EXPECT_EQ(Pixel(&colour, 45, 35), (Bytes{0, 0xFF, 0, 0xFF})) << c.What;
    }
}

// A selection that reaches past the canvas (the content of a layer that
// does) copies transparent pixels where there is no canvas.
TEST(CopyMergedPixels, ASelectionPastTheCanvasCopiesTransparencyThere)
{
    for (int i = 0; i < 8; ++i) {
        TFGEBitmap used;
        used.SetSize(200, 200, pfRGBA);
        used.FillRGBA(0xA5C3E1F0);
    }
    Doc doc(40, 30);
    doc.Background(0x0000FF);
    doc.Layer(20, 10, 30, 10, 0xFF00FF00);
    // The canvas ends at x = 40 but the selection runs to 50, as does the layer.
    SetSelectionRect(&doc.Form, {30, 10, 50, 20}, 255);
    TFGEBitmap colour, relief;
    int32_t left = -1, top = -1;
    ASSERT_TRUE(CopyMergedPixels(&doc.Form, &colour, &relief, left, top));
    EXPECT_EQ(left, 30);
    // The copy keeps the selection's full width, 50 - 30, and is not cut at the canvas edge.
    ASSERT_EQ(colour.Width(), 20);
    EXPECT_EQ(Pixel(&colour, 9, 5), (Bytes{0, 0xFF, 0, 0xFF}));
    // Column 9 is document x 39, the last on the canvas, and column 10 is x 40, the first beyond
    // it. The layer has green pixels there too, but they do not show.
    EXPECT_EQ(Pixel(&colour, 10, 5), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Pixel(&colour, 19, 9), (Bytes{0, 0, 0, 0}));
}

TEST(PasteBitmapsAsLayer, SameSizeLandsWhereItCameFromOtherSizesCentre)
{
    struct Case {
        int32_t sourceW, sourceH;
        float left, top;
    } cases[] = {{100, 80, 30, 20}, {99, 80, 50 - 5, 40 - 3}, {100, 81, 45, 37}};
    // The position (30, 20) is used only if the source document had exactly this canvas size. If
    // width or height differs, the 11 by 7 bitmap is centred with halves rounded down: 50 - 5 = 45
    // and 40 - 3 = 37.
    for (const Case& c : cases) {
        Doc doc(100, 80);
        doc.Background();
        doc.Layer(10, 10, 0, 0, 0xFF000000);
        doc.Layer(10, 10, 0, 0, 0xFF000000);
        // With layer 1 of 0 to 2 active, the pasted layer must go in directly above it, at index
        // 2, and become the active one, not land on top of the stack.
        SetActiveLayerIndex(&doc.Form, 1);
        // The counter supplies the number in the new layer's name, checked below as "Ebene 2".
        doc.Form.LayerCounter = 2;
        TFGEBitmap colour, relief;
        colour.SetSize(11, 7, pfRGBA);
        colour.FillRGBA(0x80112233);
        relief.SetSize(11, 7, pfRelief);
        relief.FillRelief(kNeutralReliefPixel);
        ASSERT_TRUE(PasteBitmapsAsLayer(&doc.Form, &colour, &relief, 30, 20, c.sourceW, c.sourceH));
        ASSERT_EQ(GetLayerCount(&doc.Form), 4);
        EXPECT_EQ(GetActiveLayerIndex(&doc.Form), 2);
        TCVLayer* layer = GetLayer(&doc.Form, 2);
        EXPECT_EQ(layer->Name(), QStringLiteral("Ebene 2"));
        EXPECT_EQ(layer->Location().Left, c.left) << c.sourceW << "x" << c.sourceH;
        EXPECT_EQ(layer->Location().Top, c.top) << c.sourceW << "x" << c.sourceH;
        EXPECT_EQ(layer->Location().Right, c.left + 11);
        EXPECT_EQ(Pixel(layer->Bitmap(), 10, 6), (Bytes{0x33, 0x22, 0x11, 0x80}));
        // A relief bitmap that was passed in is kept even though all its pixels are neutral.
        ASSERT_TRUE(layer->HasImpasto());
        EXPECT_EQ(Pixel(layer->ReliefBitmap(), 3, 3), (Bytes{128, 128, 0}));
    }
    Doc doc(10, 10);
    TFGEBitmap empty;
    // An empty bitmap is refused before any layer is added.
    EXPECT_FALSE(PasteBitmapsAsLayer(&doc.Form, &empty, nullptr, 0, 0, 10, 10));
    EXPECT_EQ(GetLayerCount(&doc.Form), 0);
}

TEST(PasteBitmapsAsLayer, AnRGBBitmapBecomesBGRA)
{
    Doc doc(10, 10);
    TFGEBitmap colour;
    colour.SetSize(2, 2, pfRGB);
    colour.FillRGB(0x010203);
    ASSERT_TRUE(PasteBitmapsAsLayer(&doc.Form, &colour, nullptr, 0, 0, 0, 0));
    TCVLayer* layer = GetActiveLayer(&doc.Form);
    EXPECT_EQ(layer->Bitmap()->Format(), pfRGBA);
    // The source has no alpha, so the converted pixels must be opaque; left at 0, the pasted layer
    // would be invisible.
    EXPECT_EQ(Pixel(layer->Bitmap(), 1, 1)[3], 255);
    EXPECT_FALSE(layer->HasImpasto());
}

TEST(ClearSelectedPixels, PaperOnTheBackgroundTransparencyElsewhere)
{
    Doc doc(10, 10);
    TCVLayer* background = doc.Background(0x000000);
    TCVLayer* layer = doc.Layer(10, 10, 0, 0, 0xFF00FF00);
    SetSelectionRect(&doc.Form, {2, 2, 5, 5}, 255);
    // The layer added last is active here. It has an alpha channel, so the paper colour goes
    // unused and the selected pixels become transparent.
    ClearSelectedPixels(&doc.Form, 0x102030);
    EXPECT_EQ(Pixel(layer->Bitmap(), 3, 3)[3], 0);
    EXPECT_EQ(Pixel(layer->Bitmap(), 6, 6), (Bytes{0, 0xFF, 0, 0xFF}));
    SetActiveLayerIndex(&doc.Form, 0);
    ClearSelectedPixels(&doc.Form, 0x102030);
    // The background has three bytes per pixel and cannot be transparent, so it takes the paper
    // colour instead.
    EXPECT_EQ(Pixel(background->Bitmap(), 3, 3), (Bytes{0x30, 0x20, 0x10}));
    EXPECT_EQ(Pixel(background->Bitmap(), 6, 6), (Bytes{0, 0, 0}));
}

TEST(CropToSelection, KeepsTheCanvasPartOfTheSelection)
{
    Doc doc(100, 80);
    TCVLayer* background = doc.Background(0x0000FF);
    // A marker at (50, 30): after a crop that starts at (40, 20) it must be found at (10, 10).
    FillMapRectRGB(background->Bitmap(), 50, 30, 51, 31, 0x00FF00);  // colour reference: green
    ASSERT_EQ(Pixel(background->Bitmap(), 50, 30), (Bytes{0, 0xFF, 0}));
    TCVLayer* inside = doc.Layer(10, 10, 45, 25, 0xFF112233);
    TCVLayer* outside = doc.Layer(5, 5, 0, 0, 0xFF445566);
    // Reaching beyond the right and bottom edges.
    SetSelectionRect(&doc.Form, {40, 20, 130, 90}, 255);
    EXPECT_EQ(CropMemory(&doc.Form) > 0, true);
    ASSERT_TRUE(CropToSelection(&doc.Form));
    // The selection is first cut to the canvas: 100 - 40 = 60 wide and 80 - 20 = 60 high.
    EXPECT_EQ(doc.Document.Width(), 60);
    EXPECT_EQ(doc.Document.Height(), 60);
    EXPECT_EQ(background->Bitmap()->Width(), 60);
    EXPECT_EQ(background->Location().Left, 0.0f);
    EXPECT_EQ(Pixel(background->Bitmap(), 10, 10), (Bytes{0, 0xFF, 0}));
    EXPECT_EQ(Pixel(background->Bitmap(), 0, 0), (Bytes{0xFF, 0, 0}));
    // Layers keep their pixels and move by the crop's origin: 45 - 40 = 5 and 25 - 20 = 5.
    EXPECT_EQ(inside->Location().Left, 5.0f);
    EXPECT_EQ(inside->Location().Top, 5.0f);
    EXPECT_EQ(inside->Bitmap()->Width(), 10);
    // A layer wholly outside the crop stays in the document but loses its pixels.
    EXPECT_TRUE(outside->Bitmap()->IsEmpty());
    // The selection moves with the content, so its corner is now the canvas origin.
    EXPECT_EQ(doc.Selection.Bounds().Left, 0.0f);
    EXPECT_EQ(doc.Selection.Bounds().Top, 0.0f);

    // Nothing of the selection on the canvas: nothing changes.
    SetSelectionRect(&doc.Form, {0, 0, 10, 10}, 255);
    // Moves the bounds off the 60 by 60 canvas, so the selection still exists but has no part left
    // to crop to.
    doc.Selection.SetFloatBounds({200, 200, 210, 210});
    EXPECT_FALSE(CropToSelection(&doc.Form));
    EXPECT_EQ(doc.Document.Width(), 60);
}

}  // namespace
