/*
 * Tests filling and erasing a layer with colours, gradients and masks, under selections, layer
 * locks and the keep-empty option. A fixture builds a one-layer document with repeatable random
 * pixels and keeps a copy of them; each test runs the fill and compares the bitmap with that copy.
 * Most expected values are computed pixel by pixel from the engine's single-pixel blend routines,
 * so block-wise work is checked against a plain loop. Relief bitmaps are compared alongside the
 * colour where a fill or erase has to flatten them.
 */
#include "operations/FillLayerLib.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A document of one layer (wider and taller than two blocks) with random
// pixels, its context and a selection.
struct FillDocument {
    static constexpr int32_t W = 150, H = 70;

    // Form stores the addresses of Document and Selection, so a FillDocument must not be copied or
    // moved. The blend routines are initialised first because both the fills and the expected
    // values go through PixelBlendTable.
    explicit FillDocument(uint8_t format, uint8_t locks = 0) : Document(W, H, 72), Selection(nullptr)
    {
        InitBlendRoutines();
        Form.Document = &Document;
        Form.Selection = &Selection;
        EXPECT_TRUE(AddBitmapLayer(&Form, QStringLiteral("L"), W, H, format, 0, -1, 255, 0, bmBlend, false));
        Layer = GetActiveLayer(&Form);
        Layer->SetLocks(locks);
        // The seed depends just on format and locks, so two documents built with the same pair
        // hold identical pixels. The one-or-many-workers test compares results across two such
        // documents.
        std::mt19937 random(format * 31 + locks);
        Bytes pixels(size_t(W) * H * Layer->Bitmap()->BytesPerPixel());
        for (auto& b : pixels)
            b = uint8_t(random());
        if (format == pfRGBA)
            for (size_t i = 0; i < pixels.size(); i += 4) {
                // A third transparent, a third opaque, the rest partly.
                const uint32_t kind = random() % 3;
                // Kind 0 gives alpha 0, kind 1 gives 255, and kind 2 keeps the random byte, so the
                // special cases at both ends of the range occur often.
                pixels[i + 3] = kind == 0 ? 0 : kind == 1 ? 255 : pixels[i + 3];
                // Transparent pixels are cleared to zero bytes, which lets tests recognise an
                // untouched one by its zero colour.
                if (pixels[i + 3] == 0)
                    pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
            }
        Write(Layer->Bitmap(), pixels);
        // The bytes written at the start serve as the reference for what a fill must leave alone.
        Before = pixels;
    }

    // Replaces the whole bitmap; the bytes must be packed without row padding and match the
    // bitmap's size and format.
    static void Write(TFGEBitmap* map, const Bytes& pixels)
    {
        TileManagerWriteRect(map->TileManager(), 0, 0, map->Width() - 1, map->Height() - 1, pixels.data(),
                             std::ptrdiff_t(map->Width()) * map->BytesPerPixel());
    }
    static Bytes Read(TFGEBitmap* map)
    {
        Bytes pixels(size_t(map->Width()) * map->Height() * map->BytesPerPixel());
        TileManagerReadRect(map->TileManager(), 0, 0, map->Width() - 1, map->Height() - 1, pixels.data(),
                            std::ptrdiff_t(map->Width()) * map->BytesPerPixel());
        return pixels;
    }

    // Right and bottom are exclusive, so the mask measures right - left by bottom - top and is
    // placed at (left, top). The edges are also stored for Selected, which has to describe the
    // same area as the mask.
    void SelectRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        SelLeft = left, SelTop = top, SelRight = right, SelBottom = bottom;
        Selection.SetMaskSize(right - left, bottom - top, left, top);
        Selection.Mask()->FillGray(255);
    }
    // A relief bitmap of the layer with every byte 7.
    TFGEBitmap* AddRelief()
    {
        // The value 7 differs from the flattened bytes 128, 128, 255, so both changed and spared
        // pixels can be told apart.
        TFGEBitmap* relief = Layer->ReliefBitmap();
        relief->SetSize(W, H, pfRelief);
        Write(relief, Bytes(size_t(W) * H * 3, 7));
        return relief;
    }
    // Without a selection the whole layer counts as selected, matching a fill that is not limited.
    bool Selected(int32_t x, int32_t y) const
    {
        return !Selection.HasSelection() || (x >= SelLeft && x < SelRight && y >= SelTop && y < SelBottom);
    }

    TFGEDocument Document;
    TFGESelection Selection;
    TCVDocumentContext Form;
    TCVLayer* Layer = nullptr;
    Bytes Before;
    int32_t SelLeft = 0, SelTop = 0, SelRight = 0, SelBottom = 0;
};

// The expected pixel of a colour fill, pixel by pixel from the engine's
// single-pixel routines.
Bytes ExpectedColorPixel(const uint8_t* before, uint8_t format, uint8_t locks, uint32_t colour, uint8_t opacity,
                         bool keepEmpty)
{
    const int bpp = format == pfRGBA ? 4 : 3;
    Bytes pixel(before, before + bpp);
    // The colour is split low byte first: 0x3366CC gives CC, 66, 33, which is blue, green, red.
    // Alpha is set to 255.
    uint8_t source[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 255};
    if (format == pfRGB) {
        // The three-byte format has no alpha, so locks and keep-empty play no part and the plain
        // blend is the answer.
        PixelBlendTable[pfRGB][pfRGB][bmBlend](source, pixel.data(), opacity);
        return pixel;
    }
    // Either lock bit protects the alpha. A locked pixel that is fully transparent has no visible
    // colour to change and stays as it is.
    const bool locked = (locks & (kLayerLockTransparency | kLayerLockAll)) != 0;
    if (keepEmpty && pixel[3] == 0)
        return pixel;
    if (locked && pixel[3] == 0)
        return pixel;
    uint8_t strength = opacity;
    if (keepEmpty) {
        // Keep-empty moves the opacity into the source's alpha and blends at full strength. The
        // two ways can round differently, so the expected value has to take the same path as the
        // fill.
        source[3] = opacity;
        strength = 255;
    }
    // The blend may raise the alpha, so the old value is saved and put back. The colour is mixed
    // while the coverage stays.
    const uint8_t alpha = pixel[3];
    PixelBlendTable[pfRGBA][pfRGBA][bmBlend](source, pixel.data(), strength);
    if (locked)
        pixel[3] = alpha;
    return pixel;
}

TEST(FillLayerArea, ColorFillsByFormatLockAndKeepEmpty)
{
    struct Case {
        const char* Name;
        uint8_t Format;
        uint8_t Locks;
        uint8_t Opacity;
        bool KeepEmpty;
        bool WithSelection;
    };
    const Case cases[] = {
        {"rgb full", pfRGB, 0, 255, false, false},
        {"rgb half", pfRGB, 0, 128, false, false},
        {"rgb keep-empty is the plain fill", pfRGB, 0, 128, true, false},
        {"bgra plain", pfRGBA, 0, 200, false, false},
        {"bgra keep-empty", pfRGBA, 0, 128, true, false},
        {"bgra transparency lock", pfRGBA, kLayerLockTransparency, 200, false, false},
        {"bgra all lock with keep-empty", pfRGBA, kLayerLockAll, 77, true, false},
        {"rgb under a selection", pfRGB, 0, 255, false, true},
        {"bgra keep-empty under a selection", pfRGBA, 0, 128, true, true},
    };
    const uint32_t colour = 0x3366CC;
    for (const Case& c : cases) {
        FillDocument doc(c.Format, c.Locks);
        if (c.WithSelection) {
            // The rectangle is 70 by 61 pixels, 4270 in all, and its edges cut through blocks
            // instead of following them.
            doc.SelectRect(70, 5, 140, 66);
        }
        TCVFillSource source;
        source.Color = colour;
        // Index 0 is the document's single layer, and the last argument sends the fill to its
        // colour bitmap.
        FillLayerArea(&doc.Form, 0, source, c.Opacity, c.KeepEmpty, kAreaLayerBitmap);
        const Bytes after = FillDocument::Read(doc.Layer->Bitmap());
        const int bpp = c.Format == pfRGBA ? 4 : 3;
        int32_t mismatches = 0, changed = 0;
        for (int32_t y = 0; y < FillDocument::H; ++y)
            for (int32_t x = 0; x < FillDocument::W; ++x) {
                const size_t at = (size_t(y) * FillDocument::W + x) * bpp;
                // Starts from the old bytes, which remain the expectation for pixels outside the
                // selection.
                Bytes expected(&doc.Before[at], &doc.Before[at] + bpp);
                if (doc.Selected(x, y)) {
                    const Bytes filled =
                        ExpectedColorPixel(&doc.Before[at], c.Format, c.Locks, colour, c.Opacity, c.KeepEmpty);
                    // The iterator mixes the filled block into the selected
                    // pixels as they were (fully selected here).
                    if (c.WithSelection)
                        PixelBlendTable[c.Format][c.Format][bmBlend](filled.data(), expected.data(), 255);
                    else
                        expected = filled;
                }
                if (!std::equal(expected.begin(), expected.end(), after.begin() + std::ptrdiff_t(at)))
                    ++mismatches;
                // Counts pixels whose expected value differs from the old one. Demanding more than
                // 1000 keeps a case from passing because the fill had nothing to do.
                if (!std::equal(expected.begin(), expected.end(), doc.Before.begin() + std::ptrdiff_t(at)))
                    ++changed;
            }
        EXPECT_EQ(mismatches, 0) << c.Name;
        EXPECT_GT(changed, 1000) << c.Name;
    }
}

TEST(FillLayerArea, PinnedPixels)
{
    // Full opacity gives the colour itself; a transparency-locked BGRA layer
    // keeps every alpha; keep-empty leaves transparent pixels transparent.
    FillDocument rgb(pfRGB);
    TCVFillSource source;
    source.Color = 0x102030;
    FillLayerArea(&rgb.Form, 0, source, 255, false, kAreaLayerBitmap);
    const Bytes filled = FillDocument::Read(rgb.Layer->Bitmap());
    for (size_t i = 0; i < filled.size(); i += 3)
        ASSERT_EQ(Bytes(filled.begin() + std::ptrdiff_t(i), filled.begin() + std::ptrdiff_t(i) + 3),
                  (Bytes{0x30, 0x20, 0x10}));

    // Both keep-empty settings must respect the lock, and each round starts with a fresh document
    // since the fill alters the pixels.
    for (const bool keepEmpty : {false, true}) {
        FillDocument locked(pfRGBA, kLayerLockTransparency);
        FillLayerArea(&locked.Form, 0, source, 255, keepEmpty, kAreaLayerBitmap);
        const Bytes after = FillDocument::Read(locked.Layer->Bitmap());
        for (size_t i = 0; i < after.size(); i += 4) {
            ASSERT_EQ(after[i + 3], locked.Before[i + 3]) << "alpha kept, keep-empty " << keepEmpty;
            if (locked.Before[i + 3] == 0) {
                ASSERT_EQ(after[i], 0) << "transparent pixel untouched";
            }
        }
    }

    // No lock is set here, so it is keep-empty alone that must hold back the transparent pixels.
    FillDocument empty(pfRGBA);
    FillLayerArea(&empty.Form, 0, source, 255, true, kAreaLayerBitmap);
    const Bytes after = FillDocument::Read(empty.Layer->Bitmap());
    for (size_t i = 0; i < after.size(); i += 4) {
        if (empty.Before[i + 3] == 0) {
            ASSERT_EQ(after[i + 3], 0);
        }
    }
}

TEST(FillLayerArea, GradientFills)
{
    TCVGradientRecord gradient;
    // One segment from opaque red to half-transparent blue, with its midpoint at 0.5, so colour
    // and alpha both vary across the layer.
    GradientInitSegments(gradient, gkSegments);
    GradientAddSegment(gradient, MakeGradientColor(1.0f, 0.0f, 0.0f, 1.0f), 0.0f, 0.5f, 1.0f,
                       MakeGradientColor(0.0f, 0.0f, 1.0f, 0.5f), gbLinear);
    struct Case {
        const char* Name;
        uint8_t Format;
        uint8_t Type;
        uint8_t Opacity;
        bool KeepEmpty;
    };
    const Case cases[] = {
        {"linear onto rgb", pfRGB, 0, 255, false},
        {"radial onto bgra at half", pfRGBA, 2, 128, false},
        {"linear onto bgra keeping empty pixels", pfRGBA, 0, 255, true},
        {"type 4 is the start colour", pfRGB, 4, 255, false},
    };
    for (const Case& c : cases) {
        // The record is shared by the cases: type and angle are set before each fill, and the
        // segments stay the same.
        gradient.GradientType = c.Type;
        gradient.Angle = 30;
        FillDocument doc(c.Format);
        TCVFillSource source;
        // The source refers to the gradient by address, so the record has to outlive the fill
        // call.
        source.Gradient = &gradient;
        FillLayerArea(&doc.Form, 0, source, c.Opacity, c.KeepEmpty, kAreaLayerBitmap);
        const Bytes after = FillDocument::Read(doc.Layer->Bitmap());
        TCVGradientGeometry geometry;
        // The expected geometry is derived from the layer's full size, and positions are sampled
        // at the whole coordinates (x, y), not at pixel centres.
        GradientGeometryForSize(&gradient, FillDocument::W, FillDocument::H, geometry);
        const int bpp = c.Format == pfRGBA ? 4 : 3;
        int32_t mismatches = 0;
        for (int32_t y = 0; y < FillDocument::H; ++y)
            for (int32_t x = 0; x < FillDocument::W; ++x) {
                const size_t at = (size_t(y) * FillDocument::W + x) * bpp;
                Bytes expected(&doc.Before[at], &doc.Before[at] + bpp);
                const uint32_t colour = GradientColorToColor(
                    GradientColorAt(geometry, GradientPositionAt(geometry, float(x), float(y))));
                // The gradient colour carries its own alpha in the top byte, so the source is a
                // four-byte pixel even when the target has three.
                const uint8_t src[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                                        uint8_t(colour >> 24)};
                // expected[3] exists in the four-byte format alone. KeepEmpty is tested first and
                // is set just for a pfRGBA case; a new case must hold to that.
                if (!(c.KeepEmpty && expected[3] == 0))
                    PixelBlendTable[pfRGBA][c.Format][bmBlend](src, expected.data(), c.Opacity);
                if (!std::equal(expected.begin(), expected.end(), after.begin() + std::ptrdiff_t(at)))
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << c.Name;
        if (c.Type == 4) {
            // Opaque red at its start: every pixel red.
            EXPECT_EQ(Bytes(after.begin(), after.begin() + 3), (Bytes{0, 0, 255})) << c.Name;
            EXPECT_EQ(Bytes(after.end() - 3, after.end()), (Bytes{0, 0, 255})) << c.Name;
        }
    }
}

TEST(FillLayerWithColor, FlattensTheReliefWhereTheFillReaches)
{
    FillDocument doc(pfRGB);
    // The relief has to exist before the fill, as it is the second bitmap the call must change.
    TFGEBitmap* relief = doc.AddRelief();
    doc.SelectRect(10, 20, 100, 50);
    FillLayerWithColor(&doc.Form, 0, 255, false, 0xFFFFFF);
    const Bytes colour = FillDocument::Read(doc.Layer->Bitmap());
    const Bytes flat = FillDocument::Read(relief);
    for (int32_t y = 0; y < FillDocument::H; ++y)
        for (int32_t x = 0; x < FillDocument::W; ++x) {
            const size_t at = (size_t(y) * FillDocument::W + x) * 3;
            const Bytes r(flat.begin() + std::ptrdiff_t(at), flat.begin() + std::ptrdiff_t(at) + 3);
            const Bytes c(colour.begin() + std::ptrdiff_t(at), colour.begin() + std::ptrdiff_t(at) + 3);
            if (doc.Selected(x, y)) {
                // 128, 128, 255 is the flat relief value. It appears exactly where the colour was
                // filled, while pixels outside keep their 7s and their old colour.
                ASSERT_EQ(r, (Bytes{128, 128, 255})) << x << "," << y;
                ASSERT_EQ(c, (Bytes{255, 255, 255})) << x << "," << y;
            } else {
                ASSERT_EQ(r, (Bytes{7, 7, 7})) << x << "," << y;
                ASSERT_EQ(c, Bytes(doc.Before.begin() + std::ptrdiff_t(at), doc.Before.begin() + std::ptrdiff_t(at) + 3));
            }
        }
}

TEST(EraseLayerArea, ClearsTheSelectedAreaOfBgraAndRelief)
{
    FillDocument doc(pfRGBA);
    TFGEBitmap* relief = doc.AddRelief();
    // The selection starts at x = 64 and ends at 130, so it crosses a block border inside the
    // layer.
    doc.SelectRect(64, 0, 130, 40);
    EraseLayerArea(&doc.Form, 0);
    const Bytes after = FillDocument::Read(doc.Layer->Bitmap());
    const Bytes flat = FillDocument::Read(relief);
    for (int32_t y = 0; y < FillDocument::H; ++y)
        for (int32_t x = 0; x < FillDocument::W; ++x) {
            // Colour and relief need separate offsets, four and three bytes per pixel: pixel (64,
            // 0) is at 256 in one and 192 in the other.
            const size_t at = (size_t(y) * FillDocument::W + x) * 4;
            const size_t rat = (size_t(y) * FillDocument::W + x) * 3;
            if (doc.Selected(x, y)) {
                // An erased pixel is judged by its alpha, and the flattened relief by its third
                // byte, which goes from 7 to 255.
                ASSERT_EQ(after[at + 3], 0) << x << "," << y;
                ASSERT_EQ(flat[rat + 2], 255);
            } else {
                ASSERT_TRUE(std::equal(after.begin() + std::ptrdiff_t(at), after.begin() + std::ptrdiff_t(at) + 4,
                                       doc.Before.begin() + std::ptrdiff_t(at)));
                ASSERT_EQ(flat[rat + 2], 7);
            }
        }
}

TEST(FillLayerArea, NothingForMissingWindowIndexOrNonBitmapLayer)
{
    FillDocument doc(pfRGB);
    ASSERT_TRUE(AddTextLayer(&doc.Form, QStringLiteral("T"), -1, 255, 0, bmBlend, false));
    TCVFillSource source;
    source.Color = 0xFFFFFF;
    // Each call here must return without effect: no document, an index past the end, a negative
    // index, and then layer 1, which holds text instead of a bitmap.
    FillLayerArea(nullptr, 0, source, 255, false, kAreaLayerBitmap);
    FillLayerArea(&doc.Form, 7, source, 255, false, kAreaLayerBitmap);
    FillLayerArea(&doc.Form, -3, source, 255, false, kAreaLayerBitmap);
    FillLayerArea(&doc.Form, 1, source, 255, false, kAreaLayerBitmap);
    FillLayerWithColor(&doc.Form, 1, 255, false, 0xFFFFFF);
    EraseLayerArea(&doc.Form, 1);
    // Layer 0 is compared as a whole, so a call that fell back to another layer would be noticed.
    EXPECT_EQ(FillDocument::Read(doc.Layer->Bitmap()), doc.Before);
    EXPECT_TRUE(GetLayer(&doc.Form, 1)->Bitmap()->IsEmpty());
}

}  // namespace

namespace {

// A coverage mask of the layer's size: 0 on every fifth pixel, else a
// value that runs through 1..255.
std::unique_ptr<TFGEBitmap> PatternMask(int32_t w, int32_t h)
{
    // The zero fill pixel is set before the size, so the mask starts out as no coverage until the
    // pattern is written.
    auto mask = std::make_unique<TFGEBitmap>();
    mask->SetFillPixel(0);
    mask->SetSize(w, h, pfGray);
    Bytes values(size_t(w) * h);
    // Pixel (0, 0) gets 0 because 0 % 5 == 0, and pixel (1, 0) gets 1 + 7 = 8. The remainder runs
    // from 0 to 254, so adding 1 keeps covered pixels from becoming 0 and still fits a byte.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            values[size_t(y) * w + x] = (x + y) % 5 == 0 ? 0 : uint8_t(1 + (x * 7 + y * 3) % 255);
    FillDocument::Write(mask.get(), values);
    return mask;
}

} // namespace

TEST(FillLayerArea, MaskedColourFillAppliesTheOpacityOnceByCoverage)
{
    struct Case {
        uint8_t format, locks;
    };
    for (const Case& c : {Case {pfRGB, 0}, Case {pfRGBA, 0}, Case {pfRGBA, kLayerLockTransparency}}) {
        FillDocument d(c.format, c.locks);
        std::unique_ptr<TFGEBitmap> mask = PatternMask(d.W, d.H);
        const Bytes m = FillDocument::Read(mask.get());
        // The job is filled in by hand and passed to the iterator, which tests the block routine
        // without FillLayerArea around it. The colour bytes are in stored order, blue first.
        TCVFillJob job;
        job.Layer = d.Layer;
        job.Color[0] = 20, job.Color[1] = 140, job.Color[2] = 230;
        job.Opacity = 200;
        job.Mask = mask.get();
        // The routine is selected once layer, opacity and mask are in the job and before the
        // iteration starts.
        SelectFillRoutine(job, true);
        IterateLayerFill(&d.Form, d.Layer, FillMaskedColorBlock, kAreaLayerBitmap, &job);
        const Bytes after = FillDocument::Read(d.Layer->Bitmap());
        const int bpp = c.format == pfRGBA ? 4 : 3;
        int32_t wrong = 0;
        for (size_t i = 0; i < m.size(); ++i) {
            Bytes expected(d.Before.begin() + i * bpp, d.Before.begin() + (i + 1) * bpp);
            if (m[i] != 0) {
                // Opacity and coverage are multiplied into one strength and divided by 256. Full
                // coverage gives (200 * 255) >> 8 = 199, and coverage 8 gives 1600 >> 8 = 6.
                // Applying the opacity a second time would give lower values.
                const uint8_t strength = uint8_t((200 * m[i]) >> 8);
                if (c.locks != 0) {
                    // For the locked layer the expected pixel comes from CurCompositePixel32 after
                    // this selection, not from the blend table, which would also change the alpha.
                    SelectBlendRoutines(true);
                    const uint8_t source[4] = {20, 140, 230, 255};
                    CurCompositePixel32(source, expected.data(), strength);
                } else {
                    const uint8_t source[4] = {20, 140, 230, 255};
                    PixelBlendTable[pfRGBA][c.format][bmBlend](source, expected.data(), strength);
                }
            }
            wrong += !std::equal(expected.begin(), expected.end(), after.begin() + i * bpp);
        }
        EXPECT_EQ(wrong, 0) << int(c.format) << " locks " << int(c.locks);
    }
}

TEST(FillLayerArea, MaskedGradientFillIsTheSameOnOneOrManyWorkers)
{
    TCVGradientRecord item;
    GradientInitSegments(item, gkSegments);
    // The two segments meet at 0.5 with the same green at half alpha, so the gradient has no jump
    // there. They use different curve types to cover both.
    GradientAddSegment(item, MakeGradientColor(1, 0, 0, 1), 0, 0.3f, 0.5f, MakeGradientColor(0, 1, 0, 0.5f), gbCurved);
    GradientAddSegment(item, MakeGradientColor(0, 1, 0, 0.5f), 0.5f, 0.7f, 1, MakeGradientColor(0, 0, 1, 1), gbSine);
    Bytes results[2];
    for (int run = 0; run < 2; ++run) {
        // Both runs build the same document from the same seed; without that the two results could
        // not be compared.
        FillDocument d(pfRGBA);
        // The pattern's value at (0, 0) is 0, so the layer's first four bytes must survive the
        // fill, as checked at the end of the run.
        std::unique_ptr<TFGEBitmap> mask = PatternMask(d.W, d.H);
        TCVFillJob job;
        job.Layer = d.Layer;
        job.Opacity = 255;
        job.Mask = mask.get();
        // The geometry is given by explicit points and not derived from the layer's size, and it
        // is identical in both runs.
        GradientGeometry(&item, 0, 3, 5, 0, 30, 120, 60, job.Geometry);
        SelectFillRoutine(job, true);
        if (run == 0) {
            // Run 0 uses the main-thread iterator directly, while run 1 goes through
            // IterateLayerFill. Blocks may then finish in another order, so no block's result may
            // depend on another's.
            TCVMainThreadAreaIterator iterator(AreaIteratorFormOf(&d.Form), false);
            iterator.IterateLayer(d.Layer, FillMaskedGradientBlock, kAreaLayerBitmap, &job);
        } else {
            IterateLayerFill(&d.Form, d.Layer, FillMaskedGradientBlock, kAreaLayerBitmap, &job);
        }
        results[run] = FillDocument::Read(d.Layer->Bitmap());
        // Shows that the fill did something; two untouched layers would also compare equal below.
        EXPECT_NE(results[run], d.Before);
        // Uncovered pixels keep their bytes.
        EXPECT_TRUE(std::equal(d.Before.begin(), d.Before.begin() + 4, results[run].begin()));
    }
    EXPECT_EQ(results[0], results[1]);
}
