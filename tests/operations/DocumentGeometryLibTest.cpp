/*
 * Tests operations that change the geometry of a whole document: quarter turns, flips, free
 * rotation, canvas and image resizing, and copying its layers to another document. Bitmap routines
 * are checked on tiny hand-written pixel grids, then the document routines on layers filled with
 * seeded random bytes. A typical test records pixels and locations, runs an operation and compares
 * both, since a layer's location is kept apart from its bitmap and has to follow it. Operations
 * that undo themselves are run until the start state must return.
 */
#include "operations/DocumentGeometryLib.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "paintcore/PaintCore_LowLevel.h"

#include "TestDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A document with a context and layers added by the tests.
struct Doc : TestDocument {
    using TestDocument::TestDocument;
    // Adds a layer and returns it through GetActiveLayer, so it relies on the new layer becoming
    // the active one. The location spans exactly the bitmap's size, and the seed makes the pixels
    // repeatable while differing between layers.
    TCVLayer* Layer(int32_t w, int32_t h, float left, float top, unsigned seed, uint8_t format = pfRGBA)
    {
        EXPECT_TRUE(AddBitmapLayer(&Form, QStringLiteral("L"), w, h, format, 0, -1, 255, 0, bmBlend, false));
        TCVLayer* layer = GetActiveLayer(&Form);
        layer->SetLocation({left, top, left + float(w), top + float(h)});
        WritePixels(layer->Bitmap(), RandomBytes(size_t(w) * h * layer->Bitmap()->BytesPerPixel(), seed));
        return layer;
    }
};

// Edges in the order left, top, right, bottom; right and bottom are positions, not a width and
// height.
TFGEFloatRect R(float l, float t, float r, float b)
{
    return {l, t, r, b};
}

// --- quarter turns, flips, mirrors ------------------------------------------

TEST(RotateBitmap90, EachKindMovesPixelsAsTurnedAndCarriesTheOrigin)
{
    // The start grid is 1 2 3 over 4 5 6. Turned clockwise, the left column read from the bottom
    // becomes the top row, so the result begins 4, 1.
    TFGEBitmap bitmap;
    bitmap.SetSize(3, 2, pfGray);
    const struct {
        uint8_t kind;
        int32_t w, h;
        Bytes pixels;
    } cases[] = {
        {0, 2, 3, {4, 1, 5, 2, 6, 3}},  // clockwise
        {1, 3, 2, {6, 5, 4, 3, 2, 1}},
        {2, 2, 3, {3, 6, 2, 5, 1, 4}},  // counter-clockwise
    };
    for (const auto& c : cases) {
        // The size is set again in each round because a quarter turn leaves the bitmap 2 by 3.
        bitmap.SetSize(3, 2, pfGray);
        WritePixels(&bitmap, {1, 2, 3, 4, 5, 6});
        RotateBitmap90(&bitmap, c.kind);
        EXPECT_EQ(bitmap.Width(), c.w);
        EXPECT_EQ(bitmap.Height(), c.h);
        EXPECT_EQ(ReadPixels(&bitmap), c.pixels) << int(c.kind);
    }
    // A 3 x 2 bitmap at origin (0, 0) turned clockwise: (round(0.5),
    // round(-0.5)), halves to even.
    bitmap.SetSize(3, 2, pfGray);
    TileManagerSetOrigin(bitmap.TileManager(), 0, 0);
    RotateBitmap90(&bitmap, 0);
    // The start values of -9 differ from the expected 0, so an origin that is never written fails
    // the test.
    int32_t ox = -9, oy = -9;
    TileManagerGetOrigin(bitmap.TileManager(), ox, oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
    // The origin (5, 3) of a 100 x 50 bitmap, c = 50, d = 25.
    const struct {
        // With the old origin (ox, oy) = (5, 3), kind 0 gives x = c - d - oy = 50 - 25 - 3 = 22
        // and y = d - c + ox = 25 - 50 + 5 = -20. Kind 2 flips the signs of the origin terms: 25 +
        // 3 = 28 and -25 - 5 = -30. Kind 1 just negates the origin.
        uint8_t kind;
        int32_t x, y;
    } origins[] = {{0, 22, -20}, {1, -5, -3}, {2, 28, -30}};
    for (const auto& o : origins) {
        bitmap.SetSize(100, 50, pfGray);
        TileManagerSetOrigin(bitmap.TileManager(), 5, 3);
        RotateBitmap90(&bitmap, o.kind);
        int32_t x = 0, y = 0;
        TileManagerGetOrigin(bitmap.TileManager(), x, y);
        EXPECT_EQ(x, o.x) << int(o.kind);
        EXPECT_EQ(y, o.y) << int(o.kind);
    }
}

TEST(RotateBitmap90, RoundTripsOverManyTilesInEveryFormat)
{
    // The four formats differ in bytes per pixel or meaning, and the format value doubles as the
    // random seed. The uneven size 150 by 70 makes width and height trade places on a quarter
    // turn.
    for (uint8_t format : {pfGray, pfRGB, pfRGBA, pfRelief}) {
        TFGEBitmap bitmap;
        bitmap.SetSize(150, 70, format);
        const Bytes pixels = RandomBytes(size_t(150) * 70 * bitmap.BytesPerPixel(), format);
        WritePixels(&bitmap, pixels);
        for (int i = 0; i < 4; ++i)
            RotateBitmap90(&bitmap, 0);
        EXPECT_EQ(ReadPixels(&bitmap), pixels) << int(format);
        // Kinds 0 and 2 are inverse turns, so the pair must cancel.
        RotateBitmap90(&bitmap, 0);
        RotateBitmap90(&bitmap, 2);
        EXPECT_EQ(ReadPixels(&bitmap), pixels) << int(format);
        // A single half turn has to change the pixels; without this check a routine that does
        // nothing would pass the round trips.
        RotateBitmap90(&bitmap, 1);
        EXPECT_NE(ReadPixels(&bitmap), pixels);
        RotateBitmap90(&bitmap, 1);
        EXPECT_EQ(ReadPixels(&bitmap), pixels) << int(format);
    }
}

TEST(MirrorBitmap, ReversesColumnsOrRowsAndTwiceRestores)
{
    TFGEBitmap bitmap;
    bitmap.SetSize(3, 2, pfGray);
    WritePixels(&bitmap, {1, 2, 3, 4, 5, 6});
    // Mode 0 reverses the order of the rows and mode 1 the order of the columns. The second call
    // works on the result of the first, so 4 5 6 over 1 2 3 becomes 6 5 4 over 3 2 1.
    MirrorBitmap(&bitmap, 0);
    EXPECT_EQ(ReadPixels(&bitmap), (Bytes{4, 5, 6, 1, 2, 3}));
    MirrorBitmap(&bitmap, 1);
    EXPECT_EQ(ReadPixels(&bitmap), (Bytes{6, 5, 4, 3, 2, 1}));
    bitmap.SetSize(130, 140, pfRGBA);
    const Bytes pixels = RandomBytes(size_t(130) * 140 * 4, 3);
    WritePixels(&bitmap, pixels);
    for (uint8_t mode : {0, 1}) {
        MirrorBitmap(&bitmap, mode);
        EXPECT_NE(ReadPixels(&bitmap), pixels);
        MirrorBitmap(&bitmap, mode);
        EXPECT_EQ(ReadPixels(&bitmap), pixels) << int(mode);
    }
}

TEST(RotateLayers, LocationsFollowEachKindAndTheDocumentTurns)
{
    Doc doc(300, 200);
    TCVLayer* background = doc.Background();
    TCVLayer* layer = doc.Layer(50, 40, 10, 20, 1);
    RotateLayers(&doc.Form, 0);
    EXPECT_EQ(doc.Document.Width(), 200);
    EXPECT_EQ(doc.Document.Height(), 300);
    // The layer spans (10, 20) to (60, 60) in a document 200 high. Clockwise, the new left is 200
    // - 60 = 140 and the new right 200 - 20 = 180, while the old left and right, 10 and 60, become
    // top and bottom.
    EXPECT_EQ(layer->Location(), R(140, 10, 180, 60));
    EXPECT_EQ(background->Location(), R(0, 0, 200, 300));
    RotateLayers(&doc.Form, 2);
    EXPECT_EQ(layer->Location(), R(10, 20, 60, 60));
    RotateLayers(&doc.Form, 1);
    // The background stays; the layer goes to the opposite corner.
    EXPECT_EQ(background->Location(), R(0, 0, 300, 200));
    // In the 300 by 200 document the half turn gives left 300 - 60 = 240 and top 200 - 60 = 140.
    EXPECT_EQ(layer->Location(), R(240, 140, 290, 180));
}

TEST(RotateLayers, FourQuarterTurnsAndTwoFlipsRestoreEveryPixelAndLocation)
{
    Doc doc(150, 90);
    TCVLayer* background = doc.Background(0x102030);
    WritePixels(background->Bitmap(), RandomBytes(size_t(150) * 90 * 3, 9));
    // The layer starts at x = -5, partly outside the document, so the turns must also carry
    // locations beyond the edge.
    TCVLayer* layer = doc.Layer(70, 33, -5, 12, 2);
    layer->AllocateImpasto();
    WritePixels(layer->ReliefBitmap(), RandomBytes(size_t(70) * 33 * 3, 4));
    // The snapshots are taken after the background, layer and relief have been written, as they
    // are what the full cycle has to reproduce.
    const Bytes b = ReadPixels(background->Bitmap()), l = ReadPixels(layer->Bitmap()), r = ReadPixels(layer->ReliefBitmap());
    const TFGEFloatRect where = layer->Location();
    for (int i = 0; i < 4; ++i)
        RotateLayers(&doc.Form, 0);
    for (uint8_t mode : {0, 1}) {
        FlipLayers(&doc.Form, mode);
        EXPECT_NE(ReadPixels(layer->Bitmap()), l);
        FlipLayers(&doc.Form, mode);
    }
    EXPECT_EQ(doc.Document.Width(), 150);
    EXPECT_EQ(ReadPixels(background->Bitmap()), b);
    EXPECT_EQ(ReadPixels(layer->Bitmap()), l);
    EXPECT_EQ(ReadPixels(layer->ReliefBitmap()), r);
    EXPECT_EQ(layer->Location(), where);
}

TEST(FlipLayers, MirrorsLocationsButNotTheBackgrounds)
{
    Doc doc(100, 80);
    TCVLayer* background = doc.Background();
    TCVLayer* layer = doc.Layer(30, 20, 10, 5, 1);
    FlipLayers(&doc.Form, 0);
    // Mode 0 in a document 80 high: top = 80 - 25 = 55 and bottom = 80 - 5 = 75. Mode 1 below does
    // the same across the width of 100: left = 100 - 40 = 60 and right = 100 - 10 = 90.
    EXPECT_EQ(layer->Location(), R(10, 55, 40, 75));
    FlipLayers(&doc.Form, 1);
    EXPECT_EQ(layer->Location(), R(60, 55, 90, 75));
    EXPECT_EQ(background->Location(), R(0, 0, 100, 80));
}

TEST(MirrorLayer, MirrorsThePixelsInPlaceAndLeavesGroupsAlone)
{
    Doc doc(100, 80);
    TCVLayer* layer = doc.Layer(3, 1, 7, 9, 1, pfGray);
    WritePixels(layer->Bitmap(), {1, 2, 3});
    MirrorLayer(&doc.Form, layer, 1);
    EXPECT_EQ(ReadPixels(layer->Bitmap()), (Bytes{3, 2, 1}));
    // Unlike FlipLayers, this leaves the location as it was; the pixels turn over within it.
    EXPECT_EQ(layer->Location(), R(7, 9, 10, 10));
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QStringLiteral("G"), -1, 0, false));
    // Nothing is compared afterwards: the step passes when the call returns for a group layer.
    MirrorLayer(&doc.Form, GetActiveLayer(&doc.Form), 1);
}

// --- arbitrary angles -----------------------------------------------------------

TEST(RotateImageByAngle, GrowsTheDocumentAndFillsTheNewCorners)
{
    Doc doc(100, 60);
    TCVLayer* background = doc.Background(0x808080);
    TCVLayer* layer = doc.Layer(100, 60, 0, 0, 3);
    // On this layer the value is stored low byte first as FF 00 00 FF, an opaque blue that covers
    // it completely.
    FillMapRect(layer->Bitmap(), 0, 0, 100, 60, 0xFF0000FFu);
    int32_t w = 0, h = 0;
    // The size is asked for before the rotation, because it is worked out from the document's
    // present size. At 45 degrees both sides come to about (100 + 60) * 0.707 = 113, so width and
    // height both exceed 100.
    RotatedDocumentSize(&doc.Form, 45, w, h);
    EXPECT_GT(w, 100);
    EXPECT_GT(h, 100);
    RotateImageByAngle(&doc.Form, 45, CountArbitraryRotationBlocks(&doc.Form, 45), 0x112233, 1);
    EXPECT_EQ(doc.Document.Width(), w);
    EXPECT_EQ(doc.Document.Height(), h);
    EXPECT_EQ(background->Bitmap()->Width(), w);
    EXPECT_EQ(background->Location(), R(0, 0, float(w), float(h)));
    // The corners of the background take the paper colour, those of the
    // transparent layer stay transparent; the centres keep the pictures.
    EXPECT_EQ(Pixel(background->Bitmap(), 0, 0), (Bytes{0x33, 0x22, 0x11}));
    EXPECT_EQ(Pixel(background->Bitmap(), w / 2, h / 2), (Bytes{0x80, 0x80, 0x80}));
    TFGEBitmap* rotated = layer->Bitmap();
    EXPECT_EQ(Pixel(rotated, 0, 0)[3], 0);
    // The centre lies far from the turned edges, so resampling there mixes equal pixels and the
    // colour must come out exact.
    EXPECT_EQ(Pixel(rotated, rotated->Width() / 2, rotated->Height() / 2), (Bytes{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(layer->Location(), R(0, 0, float(rotated->Width()), float(rotated->Height())));
}

// --- canvas size ------------------------------------------------------------------

TEST(CanvasAnchorOffset, TheAnchorTableDividesTowardZero)
{
    // dW = 10, dH = -7.
    const int32_t expected[10][2] = {{0, 0},  {5, 0},  {10, 0},  {0, -3}, {5, -3},
                                     {10, -3}, {0, -7}, {5, -7}, {10, -7}, {4, 9}};
    // Anchors 0 to 8 run row by row through a 3 by 3 grid: the column picks 0, half or all of dW
    // and the row does so for dH. Entry 9 ignores both and returns the explicit pair (4, 9).
    for (uint8_t anchor = 0; anchor < 10; ++anchor) {
        // -1 does not occur in the table, so an output left unset is noticed.
        int32_t dx = -1, dy = -1;
        CanvasAnchorOffset(anchor, 10, -7, 4, 9, dx, dy);
        EXPECT_EQ(dx, expected[anchor][0]) << int(anchor);
        EXPECT_EQ(dy, expected[anchor][1]) << int(anchor);
    }
    int32_t dx, dy;
    CanvasAnchorOffset(4, 1, 1, 0, 0, dx, dy);
    EXPECT_EQ(dx, 0);
    // -3 / 2 gives -1 here; rounding down would give -2. Shrinking canvases depend on this.
    CanvasAnchorOffset(4, -2, -3, 0, 0, dx, dy);
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, -1);
    CanvasAnchorOffset(4, -7, -5, 0, 0, dx, dy);
    EXPECT_EQ(dx, -3);
    EXPECT_EQ(dy, -2);
}

TEST(ResizeCanvasLayers, RebuildsTheBackgroundAndShiftsTheOtherLayers)
{
    Doc doc(4, 3);
    TCVLayer* background = doc.Background(0xFFFFFF);
    WritePixels(background->Bitmap(), RandomBytes(size_t(4) * 3 * 3, 1));
    const Bytes old = ReadPixels(background->Bitmap());
    TCVLayer* layer = doc.Layer(2, 2, 1, 1, 2);
    const Bytes layerPixels = ReadPixels(layer->Bitmap());
    // Anchor 8 (bottom right), 6 x 2: shift (2, -1); the new area is red.
    ResizeCanvasLayers(&doc.Form, 6, 2, 8, 0xFF0000, 0, 0);
    EXPECT_EQ(doc.Document.Width(), 6);
    EXPECT_EQ(doc.Document.Height(), 2);
    EXPECT_EQ(background->Location(), R(0, 0, 6, 2));
    EXPECT_EQ(layer->Location(), R(3, 0, 5, 2));
    EXPECT_EQ(ReadPixels(layer->Bitmap()), layerPixels);
    const Bytes now = ReadPixels(background->Bitmap());
    // With a shift of (2, -1), new pixel (x, y) comes from old pixel (x - 2, y + 1). The old top
    // row falls away and new columns 0 and 1 have no source, so they show the fill, red stored as
    // 0, 0, 255. New (2, 0), for example, is old (0, 1), at byte (1 * 4 + 0) * 3 = 12.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const Bytes p(now.begin() + (y * 6 + x) * 3, now.begin() + (y * 6 + x) * 3 + 3);
            if (x < 2)
                EXPECT_EQ(p, (Bytes{0, 0, 255})) << x << "," << y;
            else
                EXPECT_EQ(p, Bytes(old.begin() + ((y + 1) * 4 + x - 2) * 3, old.begin() + ((y + 1) * 4 + x - 2) * 3 + 3))
                    << x << "," << y;
        }
}

TEST(ResizeCanvasLayers, WithoutBackgroundOnlyLocationsChange)
{
    Doc doc(100, 100);
    TCVLayer* layer = doc.Layer(10, 10, 20.4f, 30.6f, 3);
    const Bytes pixels = ReadPixels(layer->Bitmap());
    // Shrinking by 2 about the centre shifts by -1 and the result is whole: 20.4 - 1 = 19.4
    // becomes 19, and 30.6 - 1 = 29.6 becomes 30.
    ResizeCanvasLayers(&doc.Form, 98, 98, 4, 0, 0, 0);
    EXPECT_EQ(layer->Location(), R(19, 30, 29, 40));
    EXPECT_EQ(ReadPixels(layer->Bitmap()), pixels);
    // With the explicit anchor the offsets are used as given, whatever the size change: 19 - 4 =
    // 15 and 30 + 6 = 36.
    ResizeCanvasLayers(&doc.Form, 99, 99, kAnchorExplicit, 0, -4, 6);
    EXPECT_EQ(layer->Location(), R(15, 36, 25, 46));
}

// --- image size -------------------------------------------------------------------

TEST(ResizeImage, HalvingScalesLocationsAndBitmaps)
{
    Doc doc(1000, 600);
    TCVLayer* background = doc.Background(0x204060);
    TCVLayer* layer = doc.Layer(200, 100, 100, 50, 1);
    // A layer without pixels still has a location. It must be scaled like the others while its
    // bitmap stays empty.
    ASSERT_TRUE(AddBitmapLayer(&doc.Form, QStringLiteral("E"), 0, 0, pfRGBA, 0, -1, 255, 0, bmBlend, false));
    TCVLayer* empty = GetActiveLayer(&doc.Form);
    empty->SetLocation({10, 20, 30, 40});
    ResizeImage(&doc.Form, 500, 300, 150, true, 1);
    EXPECT_EQ(doc.Document.Width(), 500);
    EXPECT_EQ(doc.Document.Height(), 300);
    EXPECT_EQ(doc.Document.Resolution(), 150);
    EXPECT_EQ(background->Bitmap()->Width(), 500);
    // A plain colour survives resampling unchanged, so exact bytes can be expected.
    EXPECT_EQ(Pixel(background->Bitmap(), 250, 150), (Bytes{0x60, 0x40, 0x20}));
    EXPECT_EQ(layer->Bitmap()->Width(), 100);
    EXPECT_EQ(layer->Bitmap()->Height(), 50);
    EXPECT_EQ(layer->Location(), R(50, 25, 150, 75));
    EXPECT_TRUE(empty->Bitmap()->IsEmpty());
    EXPECT_EQ(empty->Location(), R(5, 10, 15, 20));
}

TEST(ResizeImage, ResolutionOnlyChangesAreCappedAndKeepThePixels)
{
    Doc doc(40, 30);
    TCVLayer* layer = doc.Layer(40, 30, 0, 0, 1);
    const Bytes pixels = ReadPixels(layer->Bitmap());
    // With the flag false the requested 80 by 60 is ignored and the resolution alone changes, cut
    // from 2400 to 1000.
    ResizeImage(&doc.Form, 80, 60, 2400, false, 1);
    EXPECT_EQ(doc.Document.Width(), 40);
    EXPECT_EQ(doc.Document.Resolution(), 1000);
    // The flag is now true but the size equals the present one, so the pixels must stay identical
    // byte for byte instead of passing through a resampler.
    ResizeImage(&doc.Form, 40, 30, 300, true, 1);
    EXPECT_EQ(doc.Document.Resolution(), 300);
    EXPECT_EQ(ReadPixels(layer->Bitmap()), pixels);
}

TEST(ResizeImage, MemoryAndProgressCountsOfTheResize)
{
    Doc doc(100, 100);
    doc.Layer(100, 100, 0, 0, 1);
    TCVLayer* relief = doc.Layer(50, 20, 0, 0, 2);
    // The relief counts as a second bitmap of the layer's size at three bytes per pixel, which is
    // why this layer adds two terms and two blocks below.
    relief->AllocateImpasto();
    // Halving: 50 x 50 x 4 + 25 x 10 x 4 + 25 x 10 x 3.
    EXPECT_EQ(ResizeImageMemory(&doc.Form, 50, 50), 50 * 50 * 4 + 25 * 10 * 4 + 25 * 10 * 3);
    // Blocks of 64 x 64: 1 for the first, 1 twice for the second.
    EXPECT_EQ(CountResizeImageBlocks(&doc.Form, 50, 50), 3);
    SetSelectionRect(&doc.Form, {0, 0, 10, 5}, 255);
    // The document still has its full size, as the calls above merely estimate. The last 50 is the
    // 10 by 5 selection mask at one byte per pixel.
    EXPECT_EQ(OrientationMemory(&doc.Form), 100 * 100 * 4 + 50 * 20 * 4 + 50 * 20 * 3 + 50);
}

// --- duplicate ----------------------------------------------------------------------

TEST(CopyDocumentLayers, TextLayersStayEditableText)
{
    Doc source(60, 40);
    ASSERT_TRUE(AddTextLayer(&source.Form, QStringLiteral("T"), -1, 180, 0, bmMultiply, false));
    auto* text = dynamic_cast<TCVTextLayer*>(GetActiveLayer(&source.Form));
    // Each property is set to a value chosen by the test, so the comparisons below show that it
    // was carried over.
    text->SetLines({QStringLiteral("Hallo"), QStringLiteral("Welt")});
    text->SetFontSize(31);
    text->SetTextColor({1, 2, 3});
    text->SetVisible(false);
    text->SetLocation({3, 4, 33, 24});
    Doc target(60, 40);
    CopyDocumentLayers(&source.Form, &target.Form);
    // The cast gives null if the copy arrived as a plain bitmap layer, and the ASSERT stops the
    // test before the pointer is used.
    auto* copy = dynamic_cast<TCVTextLayer*>(GetLayer(&target.Form, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Kind(), kLayerKindText);
    EXPECT_TRUE(copy->HasTextData());
    EXPECT_EQ(copy->Lines(), text->Lines());
    EXPECT_EQ(copy->FontSize(), 31);
    EXPECT_EQ(copy->TextColor(), (TCVTextColor{1, 2, 3}));
    EXPECT_FALSE(copy->Visible());
    EXPECT_EQ(copy->Bitmap()->MasterAlpha(), 180u);
    EXPECT_EQ(copy->Bitmap()->BlendMode(), bmMultiply);
}

TEST(CopyDocumentLayers, KeepsOrderGroupsVisibilityAndSharesButDoesNotTiePixels)
{
    Doc source(60, 40);
    source.Background();
    TCVLayer* inside = source.Layer(20, 10, 5, 6, 1);
    ASSERT_TRUE(AddGroupLayer(&source.Form, QStringLiteral("G"), -1, 0x010203, false));
    auto* group = dynamic_cast<TCVGroupLayer*>(GetActiveLayer(&source.Form));
    // The layers now stand in the order background 0, inside 1, group 2, hidden 3; the indices
    // used below rely on it.
    group->AddLayer(inside);
    group->SyncChildOrder(inside);
    group->SetExpanded(false);
    TCVLayer* hidden = source.Layer(8, 8, 1, 2, 2);
    hidden->SetVisible(false);
    hidden->SetLocks(kLayerLockPosition);
    hidden->Bitmap()->SetMasterAlpha(77);
    // Layer 1 is made active because it is not the last one added, so the copy has to carry the
    // active index over.
    SetActiveLayerIndex(&source.Form, 1);
    Doc target(60, 40);
    CopyDocumentLayers(&source.Form, &target.Form);
    ASSERT_EQ(GetLayerCount(&target.Form), 4);
    for (int32_t i = 0; i < 4; ++i) {
        TCVLayer* from = GetLayer(&source.Form, i);
        TCVLayer* to = GetLayer(&target.Form, i);
        EXPECT_EQ(to->Kind(), from->Kind()) << i;
        EXPECT_EQ(to->Name(), from->Name()) << i;
        EXPECT_EQ(to->Visible(), from->Visible()) << i;
        EXPECT_EQ(to->Locks(), from->Locks()) << i;
        EXPECT_EQ(to->GroupFlags(), from->GroupFlags()) << i;
        EXPECT_EQ(to->Location(), from->Location()) << i;
        if (from->Kind() != kLayerKindGroup) {
            EXPECT_EQ(ReadPixels(to->Bitmap()), ReadPixels(from->Bitmap())) << i;
            EXPECT_EQ(to->Bitmap()->MasterAlpha(), from->Bitmap()->MasterAlpha()) << i;
        }
    }
    auto* copiedGroup = dynamic_cast<TCVGroupLayer*>(GetLayer(&target.Form, 2));
    ASSERT_NE(copiedGroup, nullptr);
    EXPECT_FALSE(copiedGroup->Expanded());
    ASSERT_EQ(copiedGroup->ChildCount(), 1);
    // The copied group must point at the target's own layer 1, not at the child in the source
    // document.
    EXPECT_EQ(copiedGroup->Children()[0], GetLayer(&target.Form, 1));
    EXPECT_EQ(GetLayer(&target.Form, 3)->ParentGroup(), nullptr);
    EXPECT_EQ(GetActiveLayerIndex(&target.Form), 1);
    // Painting the copy leaves the source as it was.
    const Bytes before = ReadPixels(inside->Bitmap());
    // The pixels may be shared after the copy, so this write has to separate them first.
    FillMapRect(GetLayer(&target.Form, 1)->Bitmap(), 0, 0, 20, 10, 0xFFFFFFFFu);
    EXPECT_EQ(ReadPixels(inside->Bitmap()), before);
}

} // namespace
