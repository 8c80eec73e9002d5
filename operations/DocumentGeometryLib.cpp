/*
 * Changes the geometry of a whole document: image and canvas size, quarter turns, free rotation,
 * flips and crop, plus copying or flattening its layers into another document. Most operations
 * open a context update scope, drop the selection, then give each non-group layer a new location
 * and rebuilt colour and relief bitmaps; cropping keeps the selection, because it is its input.
 * Where the document size changes, offsets and factors come from the old size, so it has to be
 * read before SetSize. Bitmaps are rebuilt from a temporary copy that shares the old tiles, while
 * mirroring works in place. The memory and block counting functions only estimate, and change
 * nothing.
 */
#include "operations/DocumentGeometryLib.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Transformation.h"
#include "engine/FGE_Utils.h"
#include "foundation/ProgressBarManager.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Edge of the pixel blocks and strips that the turns and mirrors work in. It bounds their buffers:
// a quarter turn holds at most kStrip x kStrip pixels of input and as many of output at a time.
constexpr int32_t kStrip = kTileSize;
// The neutral relief pixel.
constexpr uint8_t kNeutralRelief[4] = {128, 128, 0, 0};

// Progress for the active document for one scope; nothing when begun with
// active false.
class TProgressScope {
public:
    // FActive records whether this scope really began a progress, so that the destructor ends
    // exactly what was begun even if the caller had nothing to report or no manager exists.
    TProgressScope(bool active, int32_t steps) : FActive(active && ProgressBarManager != nullptr)
    {
        if (!FActive)
            return;
        ProgressBarManager->BeginProgress(-1);
        // An empty job still gets one step, so the manager is not given a step count of zero or
        // less.
        ProgressBarManager->SetStepCount(std::max(1, steps));
    }
    // Ending in the destructor closes the progress on an early return or an exception as well.
    ~TProgressScope()
    {
        if (FActive)
            ProgressBarManager->EndProgress();
    }
    // A copied scope would end the same progress twice.
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    bool FActive;
};

// Steps go straight to the global manager, not through a TProgressScope. The number of steps made
// by the bitmap functions therefore has to agree with the count the enclosing scope announced.
void StepProgress(int32_t count = 1)
{
    if (ProgressBarManager == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        ProgressBarManager->Step();
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// Sizes and tile origins both use it, so changing it shifts results by a pixel.
int32_t RoundEven(double value)
{
    return int32_t(std::nearbyint(value));
}

// Widened before multiplying: 50000 x 50000 is 2.5 billion, more than 32 bits hold.
int64_t Area(const TFGEBitmap* bitmap)
{
    return int64_t(bitmap->Width()) * int64_t(bitmap->Height());
}

// A null layer counts as a group, so one test lets callers skip both before they touch Bitmap().
bool IsGroupLayer(const TCVLayer* layer)
{
    return layer == nullptr || layer->Kind() == kLayerKindGroup;
}

// The layers a geometry change works on: every layer but the groups, bottom first.
std::vector<TCVLayer*> ContentLayers(TCVDocumentContext* form)
{
    std::vector<TCVLayer*> layers;
    const int32_t count = GetLayerCount(form);
    for (int32_t i = 0; i < count; ++i)
        if (TCVLayer* layer = GetLayer(form, i); !IsGroupLayer(layer))
            layers.push_back(layer);
    return layers;
}

// Callers add this to byte totals, so the selection is counted as one byte per pixel of its
// bounds. Inverted bounds count as zero.
int64_t SelectionArea(TCVDocumentContext* form)
{
    if (!HasSelection(form))
        return 0;
    TFGERect r;
    GetSelectionBounds(form, r);
    return int64_t(std::max(0, r.Right - r.Left)) * int64_t(std::max(0, r.Bottom - r.Top));
}

// Rounds up in both directions, so a partial block counts as a whole one: 250 x 90 in blocks of
// 100 x 100 gives 3 x 1 = 3. Block sizes must be above zero, as they are divisors.
int32_t BlocksOf(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t n = int64_t((width + blockWidth - 1) / blockWidth) * int64_t((height + blockHeight - 1) / blockHeight);
    return int32_t(std::min<int64_t>(n, INT32_MAX));
}

// A bitmap's new size after a resize by (sx, sy).
void ScaledSize(const TFGEBitmap* bitmap, float sx, float sy, int32_t& width, int32_t& height)
{
    // At least one pixel remains per side: a width of 3 scaled by 0.1 rounds to 0 and is raised to
    // 1, so a small layer does not turn into an empty bitmap.
    width = std::max(1, RoundEven(double(float(bitmap->Width()) * sx)));
    height = std::max(1, RoundEven(double(float(bitmap->Height()) * sy)));
}

// A copy sharing the bitmap's tiles; parts never written read as the
// bitmap's own fresh pixel.
void ShareInto(TFGEBitmap* bitmap, TFGEBitmap& copy)
{
    // The fill pixel is carried over only if the bitmap has one; without it, unwritten parts of
    // the copy would not read as they did in the original.
    if (bitmap->HasFillPixel())
        copy.SetFillPixel(bitmap->FillPixel());
    copy.Assign(bitmap);
    copy.SetMasterAlpha(bitmap->MasterAlpha());
}

// Gives a bitmap a new size (keeping its colour type), lets prepare fill the
// fresh pixels and draws the source rectangle of its old pixels (a copy
// sharing their tiles) raw into the target rectangle.
template <typename Prepare>
void RebuildBitmap(TFGEBitmap* bitmap, int32_t width, int32_t height, const TFGERect& source, const TFGERect& target,
                   Prepare&& prepare)
{
    // The copy must exist before the bitmap is resized, since from then on it is the only holder
    // of the old pixels.
    TFGEBitmap copy;
    ShareInto(bitmap, copy);
    const uint8_t format = bitmap->Format();
    bitmap->BeginUpdate();
    // Passing through 0 x 0 discards the old grid even if the new size equals the old one, so no
    // former pixels remain around the drawn rectangle.
    bitmap->SetSize(0, 0, format);
    bitmap->SetSize(width, height, format);
    // Prepare has to run before the copy is drawn; a fill made afterwards would cover the old
    // pixels.
    prepare(bitmap);
    CopyMapRect(&copy, source, bitmap, bmRaw, target);
    bitmap->EndUpdate();
    bitmap->Changed();
}

// Resamples a bitmap to (width, height) from a copy sharing its tiles.
void StretchInPlace(TFGEBitmap* bitmap, int32_t width, int32_t height, int32_t filter)
{
    // StretchBitmap needs separate source and target, and the bitmap is emptied below, so the old
    // pixels are read from this copy.
    TFGEBitmap copy;
    ShareInto(bitmap, copy);
    bitmap->BeginUpdate();
    const uint8_t format = bitmap->Format();
    bitmap->SetSize(0, 0, format);
    bitmap->SetSize(width, height, format);
    StretchBitmap(&copy, bitmap, filter);
    bitmap->EndUpdate();
    bitmap->Changed();
}

// --- quarter turns ----------------------------------------------------------

// The old pixel that lands at new (x, y) for a rotation kind.
inline void OldPixelOf(uint8_t kind, int32_t W, int32_t H, int32_t x, int32_t y, int32_t& ox, int32_t& oy)
{
    // Kind 0 is a clockwise quarter turn, 1 a half turn, anything else a counterclockwise quarter
    // turn. With W = 4 and H = 3, new (0, 0) comes from old (0, 2), the bottom left corner, for
    // kind 0, and from old (3, 0), the top right corner, for kind 2.
    switch (kind) {
    case 0: ox = y, oy = H - 1 - x; break;
    case 1: ox = W - 1 - x, oy = H - 1 - y; break;
    default: ox = W - 1 - y, oy = x; break;
    }
}

// Copies one block by walking the new pixels in row order and following the old position with a
// fixed byte step. Both rectangles include their right and bottom edges, both buffers are packed
// without row padding, and ob must be exactly the area that nb maps back to, or the reads leave
// the input buffer.
template <int Bpp>
void RotateBlock(uint8_t kind, int32_t W, int32_t H, const TFGERect& nb, const TFGERect& ob, const uint8_t* in,
                 uint8_t* out)
{
    const std::ptrdiff_t inStride = std::ptrdiff_t(ob.Right - ob.Left + 1) * Bpp;
    const int32_t nw = nb.Right - nb.Left + 1;
    for (int32_t y = nb.Top; y <= nb.Bottom; ++y) {
        uint8_t* d = out + std::ptrdiff_t(y - nb.Top) * nw * Bpp;
        int32_t ox, oy;
        // Only the first pixel of a row goes through the full mapping; the rest of the row is
        // reached by stepping.
        OldPixelOf(kind, W, H, nb.Left, y, ox, oy);
        // Along a new row the old position moves by one pixel in one direction.
        int32_t stepX = 0, stepY = 0;
        switch (kind) {
        case 0: stepY = -1; break;
        case 1: stepX = -1; break;
        default: stepY = 1; break;
        }
        const uint8_t* s = in + std::ptrdiff_t(oy - ob.Top) * inStride + std::ptrdiff_t(ox - ob.Left) * Bpp;
        // The step may be negative. For kind 0 the source moves up one row per new pixel, so with
        // an old block 10 pixels wide at 4 bytes it is -40.
        const std::ptrdiff_t step = std::ptrdiff_t(stepY) * inStride + std::ptrdiff_t(stepX) * Bpp;
        for (int32_t i = 0; i < nw; ++i, d += Bpp, s += step)
            std::memcpy(d, s, Bpp);
    }
}

// Turns the runtime pixel size into a compile-time one, so the inner loop copies a constant number
// of bytes. Sizes other than 1 and 3 are treated as 4.
void RotateBlockAny(int bpp, uint8_t kind, int32_t W, int32_t H, const TFGERect& nb, const TFGERect& ob,
                    const uint8_t* in, uint8_t* out)
{
    switch (bpp) {
    case 1: RotateBlock<1>(kind, W, H, nb, ob, in, out); break;
    case 3: RotateBlock<3>(kind, W, H, nb, ob, in, out); break;
    default: RotateBlock<4>(kind, W, H, nb, ob, in, out); break;
    }
}

// Swaps whole pixels from both ends inwards, which keeps the byte order inside each pixel. The
// middle pixel of an odd count stays, and a count of 0 or 1 changes nothing.
template <int Bpp>
void ReverseRow(uint8_t* row, int32_t count)
{
    for (int32_t a = 0, b = count - 1; a < b; ++a, --b) {
        uint8_t t[Bpp];
        std::memcpy(t, row + std::ptrdiff_t(a) * Bpp, Bpp);
        std::memcpy(row + std::ptrdiff_t(a) * Bpp, row + std::ptrdiff_t(b) * Bpp, Bpp);
        std::memcpy(row + std::ptrdiff_t(b) * Bpp, t, Bpp);
    }
}

void ReverseRowAny(int bpp, uint8_t* row, int32_t count)
{
    switch (bpp) {
    case 1: ReverseRow<1>(row, count); break;
    case 3: ReverseRow<3>(row, count); break;
    default: ReverseRow<4>(row, count); break;
    }
}

// The progress lines of a quarter turn or mirror of every layer: columns
// (byWidth) or rows of each colour bitmap, twice with relief data.
int32_t CountLines(const std::vector<TCVLayer*>& layers, bool byWidth)
{
    // Must match what RotateBitmap90 and MirrorBitmap report. A clockwise or half turn steps once
    // per old row, a counterclockwise turn once per old column, a top-to-bottom mirror once per
    // column and a left-to-right mirror once per row.
    int64_t steps = 0;
    for (const TCVLayer* layer : layers) {
        const TFGEBitmap* b = layer->Bitmap();
        steps += int64_t(byWidth ? b->Width() : b->Height()) * (layer->HasImpasto() ? 2 : 1);
    }
    return int32_t(std::min<int64_t>(steps, INT32_MAX));
}

// The background is recognised by its colour type alone: a three-byte bitmap has no alpha and is
// treated as covering the canvas. Groups must be filtered out first, as Bitmap() is used untested.
bool IsBackgroundBitmap(const TCVLayer* layer)
{
    return layer->Bitmap()->Format() == pfRGB;
}

// The bounds of a bitmap rotated about its top-left, as a size.
void RotatedBitmapSize(int32_t width, int32_t height, int32_t angle, int32_t& w, int32_t& h)
{
    // Uses the same transformation setup as the real rotation, so the estimates and the result
    // agree on the size.
    TFGEAffineTransformation t;
    SetupBitmapRotation(t, width, height, angle);
    const TFGERect b = t.GetTransformedBounds();
    w = b.Right - b.Left;
    h = b.Bottom - b.Top;
}

} // namespace

// --- Image Size ---------------------------------------------------------------

int32_t CountResizeImageBlocks(TCVDocumentContext* Form, int32_t Width, int32_t Height)
{
    // The document size is a divisor below, so an empty document is answered with 0 here.
    if (Form == nullptr || Form->Document == nullptr || Form->Document->Width() <= 0 || Form->Document->Height() <= 0)
        return 0;
    const float sx = float(Width) / float(Form->Document->Width());
    const float sy = float(Height) / float(Form->Document->Height());
    int64_t total = 0;
    for (TCVLayer* layer : ContentLayers(Form)) {
        TFGEBitmap* bitmap = layer->Bitmap();
        if (bitmap->IsEmpty())
            continue;
        int32_t w, h, bw, bh;
        ScaledSize(bitmap, sx, sy, w, h);
        StretchBlockSize(bitmap->GetBoundsRect(), {0, 0, w, h}, bw, bh);
        // The relief bitmap is counted with the colour bitmap's blocks, which presumes that both
        // have the same size.
        total += int64_t(BlocksOf(w, h, bw, bh)) * (layer->HasImpasto() ? 2 : 1);
    }
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

// Estimates the bytes of the scaled bitmaps plus the selection. A 1000 x 1000 layer of 4 bytes per
// pixel in a document halved in both directions counts 500 x 500 x 4 = 1,000,000 bytes. Unlike
// ScaledSize there is no minimum of one pixel, so a side that rounds to 0 adds nothing.
int64_t ResizeImageMemory(TCVDocumentContext* Form, int32_t Width, int32_t Height)
{
    if (Form == nullptr || Form->Document == nullptr || Form->Document->Width() <= 0 || Form->Document->Height() <= 0)
        return 0;
    const float fx = float(Width) / float(Form->Document->Width());
    const float fy = float(Height) / float(Form->Document->Height());
    int64_t bytes = 0;
    for (TCVLayer* layer : ContentLayers(Form))
        for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->ReliefBitmap()})
            if (!bitmap->IsEmpty())
                bytes += int64_t(RoundEven(double(fx * float(bitmap->Width())))) *
                         int64_t(RoundEven(double(fy * float(bitmap->Height())))) * bitmap->BytesPerPixel();
    return bytes + SelectionArea(Form);
}

// True if no pixel needs resampling: either rescaling is off, in which case Width and Height are
// ignored, or the size is already the wanted one. Without a document the answer is false.
bool ResizeChangesResolutionOnly(const TCVDocumentContext* Form, int32_t Width, int32_t Height, bool Rescale)
{
    const TFGEDocument* document = Form != nullptr ? Form->Document : nullptr;
    return document != nullptr && (!Rescale || (Width == document->Width() && Height == document->Height()));
}

void ResizeImage(TCVDocumentContext* Form, int32_t Width, int32_t Height, int32_t Resolution, bool Rescale,
                 int32_t Filter)
{
    if (Form == nullptr || Form->Document == nullptr)
        return;
    TFGEDocument* document = Form->Document;
    TCVContextUpdateScope scope(Form);
    // Capped at 1000 from above only; a lower bound is left to the caller.
    const int32_t resolution = std::min(Resolution, 1000);
    if (ResizeChangesResolutionOnly(Form, Width, Height, Rescale)) {
        // This path returns before Deselect, so a change of resolution alone keeps the selection.
        document->SetSize(document->Width(), document->Height(), resolution);
        return;
    }
    if (Width < 1 || Height < 1 || document->Width() < 1 || document->Height() < 1)
        return;
    Deselect(Form);
    // Both factors come from the old document size, which is why the document itself is resized
    // last.
    const float sx = float(Width) / float(document->Width());
    const float sy = float(Height) / float(document->Height());
    {
        // The inner block ends the progress before the document takes its new size.
        const std::vector<TCVLayer*> layers = ContentLayers(Form);
        TProgressScope progress(GetLayerCount(Form) > 0, CountResizeImageBlocks(Form, Width, Height));
        for (TCVLayer* layer : layers) {
            const TFGEFloatRect& l = layer->Location();
            // Locations are scaled without rounding while bitmap sizes are rounded. A layer 101
            // wide at half scale spans 50.5 in its location and has a bitmap 50 wide.
            layer->SetLocation({l.Left * sx, l.Top * sy, l.Right * sx, l.Bottom * sy});
            for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->ReliefBitmap()}) {
                // The relief bitmap is used without a null test, so a layer without relief has to
                // offer an empty bitmap here, not a null pointer.
                if (bitmap->IsEmpty())
                    continue;
                int32_t w, h;
                ScaledSize(bitmap, sx, sy, w, h);
                StretchInPlace(bitmap, w, h, Filter);
            }
        }
    }
    document->SetSize(Width, Height, resolution);
}

// --- Canvas Size ----------------------------------------------------------------

void CanvasAnchorOffset(uint8_t Anchor, int32_t dW, int32_t dH, int32_t OffsetX, int32_t OffsetY, int32_t& Dx,
                        int32_t& Dy)
{
    // From kAnchorExplicit upwards the caller's offsets are used as given; lower values are read
    // as cells of a 3 x 3 grid, row by row.
    if (Anchor >= kAnchorExplicit) {
        Dx = OffsetX;
        Dy = OffsetY;
        return;
    }
    // Columns: left, centre, right; rows: top, middle, bottom. Integer
    // division truncates toward zero, as the anchors want.
    const int32_t column = Anchor % 3, row = Anchor / 3;
    // Anchor 5 is column 2, row 1. Growing from 100 x 100 to 151 x 80 gives dW = 51 and dH = -20,
    // so Dx = 51 and Dy = -10; anchor 4 would give Dx = 25.
    Dx = column == 0 ? 0 : column == 1 ? dW / 2 : dW;
    Dy = row == 0 ? 0 : row == 1 ? dH / 2 : dH;
}

// Only a background layer has its pixels rebuilt by a canvas change; the others merely move. So
// the estimate is three bytes per pixel of the present document, doubled if there is relief data,
// plus the selection.
int64_t CanvasSizeMemory(TCVDocumentContext* Form)
{
    if (Form == nullptr || Form->Document == nullptr)
        return 0;
    int64_t bytes = 0;
    if (HasBackgroundLayer(Form)) {
        bytes = int64_t(Form->Document->Width()) * int64_t(Form->Document->Height()) * 3;
        if (Form->Document->HasImpastoLayer())
            bytes *= 2;
    }
    return bytes + SelectionArea(Form);
}

void ResizeCanvasLayers(TCVDocumentContext* Form, int32_t NewWidth, int32_t NewHeight, uint8_t Anchor,
                        uint32_t Color, int32_t OffsetX, int32_t OffsetY)
{
    if (Form == nullptr || Form->Document == nullptr || NewWidth < 1 || NewHeight < 1)
        return;
    TFGEDocument* document = Form->Document;
    TCVContextUpdateScope scope(Form);
    Deselect(Form);
    // Read before SetSize below, because the anchor offset needs the difference between the new
    // and old size.
    const int32_t W = document->Width(), H = document->Height();
    document->SetSize(NewWidth, NewHeight, document->Resolution());
    const int32_t count = GetLayerCount(Form);
    TProgressScope progress(count > 0, count);
    int32_t dx, dy;
    CanvasAnchorOffset(Anchor, NewWidth - W, NewHeight - H, OffsetX, OffsetY, dx, dy);
    for (int32_t i = 0; i < count; ++i) {
        TCVLayer* layer = GetLayer(Form, i);
        if (IsGroupLayer(layer)) {
            // Groups are stepped too, as the step count was the number of all layers.
            StepProgress();
            continue;
        }
        // Adding whole-pixel offsets to the rounded location leaves the moved layers on the pixel
        // grid.
        const TFGERect r = RoundedLayerLocation(layer);
        const TFGERect shifted{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        // The background has to cover the canvas, so it is rebuilt at the new size and loses what
        // falls outside. Other layers keep all their pixels, including those now beyond the edge.
        if (layer->Kind() == kLayerKindBitmap && IsBackgroundBitmap(layer)) {
            for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->ReliefBitmap()}) {
                if (bitmap->IsEmpty())
                    continue;
                // The target takes its size from the bitmap and not from the layer's location, so
                // the old pixels are drawn one to one without scaling.
                const TFGERect target{shifted.Left, shifted.Top, shifted.Left + bitmap->Width(),
                                      shifted.Top + bitmap->Height()};
                RebuildBitmap(bitmap, NewWidth, NewHeight, bitmap->GetBoundsRect(), target,
                              [Color](TFGEBitmap* b) {
                                  // The paper colour is meant for the colour bitmap only. The
                                  // relief bitmap passes through the same function and keeps its
                                  // fresh pixels.
                                  if (b->Format() == pfRGB)
                                      b->FillRGB(Color & 0xFFFFFFu);
                              });
            }
            // The old pixels were shifted inside the bitmap, so the layer itself starts at the
            // canvas corner.
            layer->SetLocation({0.0f, 0.0f, float(NewWidth), float(NewHeight)});
        } else {
            layer->SetLocation({float(shifted.Left), float(shifted.Top), float(shifted.Right), float(shifted.Bottom)});
        }
        StepProgress();
    }
}

// --- Rotate, flip, mirror -------------------------------------------------------

int64_t OrientationMemory(TCVDocumentContext* Form)
{
    // Turns and mirrors keep the pixel count, so the present size of each bitmap is also the size
    // of its result.
    int64_t bytes = 0;
    for (TCVLayer* layer : ContentLayers(Form))
        for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->ReliefBitmap()})
            if (!bitmap->IsEmpty())
                bytes += Area(bitmap) * bitmap->BytesPerPixel();
    return bytes + SelectionArea(Form);
}

int64_t MirrorLayerMemory(TCVDocumentContext* Form, TCVLayer* Layer)
{
    int64_t bytes = 0;
    // For a group or a null layer only the selection is counted.
    if (!IsGroupLayer(Layer))
        for (TFGEBitmap* bitmap : {Layer->Bitmap(), Layer->ReliefBitmap()})
            if (!bitmap->IsEmpty())
                bytes += Area(bitmap) * bitmap->BytesPerPixel();
    return bytes + SelectionArea(Form);
}

int64_t ArbitraryRotationMemory(TCVDocumentContext* Form, int32_t Angle)
{
    int64_t bytes = 0;
    for (TCVLayer* layer : ContentLayers(Form))
        for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->ReliefBitmap()})
            if (!bitmap->IsEmpty()) {
                int32_t w, h;
                RotatedBitmapSize(bitmap->Width(), bitmap->Height(), Angle, w, h);
                // Each bitmap is counted at its own rotated bounds; negative extents are taken as
                // zero.
                bytes += int64_t(std::max(0, w)) * int64_t(std::max(0, h)) * bitmap->BytesPerPixel();
            }
    return bytes + SelectionArea(Form);
}

// Counts blocks over the rotated bounds of each colour and relief bitmap. RotateImageByAngle does
// not call this itself but takes its number of steps from the caller.
int32_t CountArbitraryRotationBlocks(TCVDocumentContext* Form, int32_t Angle)
{
    int64_t total = 0;
    for (TCVLayer* layer : ContentLayers(Form))
        for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->ReliefBitmap()})
            if (!bitmap->IsEmpty()) {
                int32_t w, h, bw, bh;
                RotatedBitmapSize(bitmap->Width(), bitmap->Height(), Angle, w, h);
                StretchBlockSize(bitmap->GetBoundsRect(), {0, 0, w, h}, bw, bh);
                total += BlocksOf(w, h, bw, bh);
            }
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

void RotatedDocumentSize(TCVDocumentContext* Form, int32_t Angle, int32_t& Width, int32_t& Height)
{
    // Both results are cleared first, so without a document the caller gets 0 x 0.
    Width = Height = 0;
    if (Form == nullptr || Form->Document == nullptr)
        return;
    const int32_t DW = Form->Document->Width(), DH = Form->Document->Height();
    TFGEAffineTransformation t;
    t.SetSourceRect(0.0f, 0.0f, float(DW - 1), float(DH - 1));
    // The angle is negated just as in SetupBitmapRotation, so that the canvas and the layers turn
    // the same way. Turning about the centre instead of a corner matters little, as only the
    // extent of the bounds is used.
    t.Rotate(float(DW) / 2.0f, float(DH) / 2.0f, -float(Angle));
    const TFGERect b = t.GetTransformedBounds();
    Width = b.Right - b.Left;
    Height = b.Bottom - b.Top;
}

// Prepares a rotation whose result starts at (0, 0). The bounds have to be taken after the
// rotation and before the shift, since they supply the shift: bounds starting at (-30, 0) are
// moved by (30, 0). Clear removes whatever the object held before.
void SetupBitmapRotation(TFGEAffineTransformation& Transformation, int32_t Width, int32_t Height, int32_t Angle)
{
    Transformation.Clear();
    Transformation.SetSourceRect(0.0f, 0.0f, float(Width - 1), float(Height - 1));
    Transformation.Rotate(0.0f, 0.0f, -float(Angle));
    const TFGERect b = Transformation.GetTransformedBounds();
    Transformation.Translate(-float(b.Left), -float(b.Top));
}

void RotateLayers(TCVDocumentContext* Form, uint8_t Kind)
{
    if (Form == nullptr || Form->Document == nullptr || Kind > 2)
        return;
    TFGEDocument* document = Form->Document;
    TCVContextUpdateScope scope(Form);
    Deselect(Form);
    // The list is used twice, for the step count and for the work, so both see the same layers.
    const std::vector<TCVLayer*> layers = ContentLayers(Form);
    {
        TProgressScope progress(GetLayerCount(Form) > 0, CountLines(layers, Kind == 2));
        // The old document size; it must stay valid for all layers, so the document is resized
        // only after the loop.
        const float DW = float(document->Width()), DH = float(document->Height());
        for (TCVLayer* layer : layers) {
            const float W = float(layer->Bitmap()->Width()), H = float(layer->Bitmap()->Height());
            // A copy, so the old values remain available whatever SetLocation does to the layer's
            // own rectangle.
            const TFGEFloatRect o = layer->Location();
            switch (Kind) {
            // In a document 100 high, a layer 30 x 40 at left 10, top 20 goes to left 100 - 20 -
            // 40 = 40, top 10, right 80, bottom 40: its width and height have changed places.
            case 0: layer->SetLocation({DH - o.Top - H, o.Left, DH - o.Top, o.Right}); break;
            case 1:
                // A background fills the canvas, and a half turn leaves the canvas size as it is,
                // so its location stays.
                if (!IsBackgroundBitmap(layer)) {
                    const float left = DW - o.Left - W, top = DH - o.Top - H;
                    layer->SetLocation({left, top, left + W, top + H});
                }
                break;
            // With a document 200 wide, the same 30 x 40 layer at (10, 20) goes to left 20, top
            // 200 - 10 - 30 = 160, right 60, bottom 190.
            default: layer->SetLocation({o.Top, DW - o.Left - W, o.Bottom, DW - o.Left}); break;
            }
            // The bitmaps turn after the location is set, because the formulas above need the
            // width and height from before the turn.
            RotateBitmap90(layer->Bitmap(), Kind);
            RotateBitmap90(layer->ReliefBitmap(), Kind);
        }
    }
    // Only quarter turns exchange the document's width and height.
    if (Kind != 1)
        document->SetSize(document->Height(), document->Width(), document->Resolution());
}

// Turns a bitmap block by block: each block of the new bitmap is mapped back to its old area, read
// from the sharing copy, rearranged in memory and written. Null and empty bitmaps are ignored, so
// a layer's relief bitmap can be passed without a check.
void RotateBitmap90(TFGEBitmap* Bitmap, uint8_t Kind)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty() || Kind > 2)
        return;
    TFGEBitmap copy;
    ShareInto(Bitmap, copy);
    const int32_t W = copy.Width(), H = copy.Height();
    const uint8_t format = Bitmap->Format();
    const int bpp = Bitmap->BytesPerPixel();
    int32_t ox, oy;
    // The origin belongs to the old grid, so it must be read before the bitmap is resized.
    TileManagerGetOrigin(Bitmap->TileManager(), ox, oy);
    const double c = double(W) / 2.0, d = double(H) / 2.0;
    int32_t nx, ny;
    // The bitmap's rectangle, placed at the tile origin, is turned about the point (W / 2, H / 2),
    // and its new top left corner becomes the new origin. For kind 0 with W = 301, H = 200 and
    // origin (0, 0), nx is 100 + 150.5 - 200 = 50.5, rounded to 50, and ny is 100 - 150.5 = -50.5,
    // rounded to -50.
    switch (Kind) {
    case 0: nx = RoundEven(d + c - (H + oy)), ny = RoundEven(d + ox - c); break;
    case 1: nx = RoundEven(c - (W + ox - c)), ny = RoundEven(d - (H + oy - d)); break;
    default: nx = RoundEven(c + oy - d), ny = RoundEven(c + d - (W + ox)); break;
    }
    const int32_t NW = Kind == 1 ? W : H, NH = Kind == 1 ? H : W;
    Bitmap->BeginUpdate();
    // Fresh tiles even at the same size: the copy keeps the old ones.
    Bitmap->SetSize(0, 0, format);
    Bitmap->SetSize(NW, NH, format);
    // Set after SetSize and on a freshly fetched tile manager, so that it applies to the new grid.
    TileManagerSetOrigin(Bitmap->TileManager(), nx, ny);
    std::vector<uint8_t> in, out;
    // Lines of progress: new columns for a clockwise turn, new rows otherwise.
    const bool columnLines = Kind == 0;
    const int32_t lines = columnLines ? NW : NH, across = columnLines ? NH : NW;
    for (int32_t l1 = 0; l1 < lines; l1 += kStrip) {
        const int32_t l2 = std::min(lines, l1 + kStrip) - 1;
        for (int32_t a1 = 0; a1 < across; a1 += kStrip) {
            const int32_t a2 = std::min(across, a1 + kStrip) - 1;
            // Corners are inclusive here, hence the - 1 above and the + 1 in the sizes below. The
            // last block in each direction may be smaller.
            const TFGERect nb = columnLines ? TFGERect{l1, a1, l2, a2} : TFGERect{a1, l1, a2, l2};
            // The old block: the images of two opposite corners.
            int32_t x1, y1, x2, y2;
            // A turn can exchange left with right or top with bottom, so the two mapped corners
            // are sorted into a rectangle. For kind 0 with H = 200, the new block (0, 0) to (9, 9)
            // maps to (0, 199) and (9, 190), giving the old block (0, 190) to (9, 199).
            OldPixelOf(Kind, W, H, nb.Left, nb.Top, x1, y1);
            OldPixelOf(Kind, W, H, nb.Right, nb.Bottom, x2, y2);
            const TFGERect ob{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            // The buffers are only resized between blocks, so their memory is mostly reused.
            in.resize(size_t(ob.Right - ob.Left + 1) * size_t(ob.Bottom - ob.Top + 1) * size_t(bpp));
            TileManagerReadRect(copy.TileManager(), ob.Left, ob.Top, ob.Right, ob.Bottom, in.data(),
                                std::ptrdiff_t(ob.Right - ob.Left + 1) * bpp);
            out.resize(size_t(nb.Right - nb.Left + 1) * size_t(nb.Bottom - nb.Top + 1) * size_t(bpp));
            RotateBlockAny(bpp, Kind, W, H, nb, ob, in.data(), out.data());
            TileManagerWriteRect(Bitmap->TileManager(), nb.Left, nb.Top, nb.Right, nb.Bottom, out.data(),
                                 std::ptrdiff_t(nb.Right - nb.Left + 1) * bpp);
        }
        // Summed over the strips this gives the number of lines, which is what CountLines
        // announced for the bitmap.
        StepProgress(l2 - l1 + 1);
    }
    Bitmap->EndUpdate();
    Bitmap->Changed();
}

// Replaces the bitmap by its transformed self at the given size. Bitmap must not be null, and
// FillPixel has to point to a pixel in the bitmap's own colour type, since the type does not
// change.
void TransformBitmapInPlace(TFGEBitmap* Bitmap, TFGEAffineTransformation* Transformation, int32_t Width,
                            int32_t Height, int32_t Smooth, const void* FillPixel)
{
    TFGEBitmap copy;
    ShareInto(Bitmap, copy);
    const uint8_t format = Bitmap->Format();
    Bitmap->BeginUpdate();
    Bitmap->SetSize(0, 0, format);
    Bitmap->SetSize(Width, Height, format);
    TransformBitmapAffine(&copy, Bitmap, Transformation, Smooth, FillPixel);
    Bitmap->EndUpdate();
    Bitmap->Changed();
}

void RotateImageByAngle(TCVDocumentContext* Form, int32_t Angle, int32_t StepCount, uint32_t PaperColor,
                        int32_t Smooth)
{
    if (Form == nullptr || Form->Document == nullptr)
        return;
    TFGEDocument* document = Form->Document;
    TCVContextUpdateScope scope(Form);
    Deselect(Form);
    int32_t newWidth, newHeight;
    // Taken from the old document size; the document gets the new one only after all layers are
    // done.
    RotatedDocumentSize(Form, Angle, newWidth, newHeight);
    {
        TProgressScope progress(GetLayerCount(Form) > 0, StepCount);
        for (TCVLayer* layer : ContentLayers(Form)) {
            TFGEBitmap* bitmap = layer->Bitmap();
            // An empty layer keeps its location too; its size would give the rotation a source
            // rectangle ending at -1.
            if (bitmap->IsEmpty())
                continue;
            TFGEAffineTransformation t;
            // One transformation serves both the colour and the relief bitmap, which relies on the
            // two having the same size.
            SetupBitmapRotation(t, bitmap->Width(), bitmap->Height(), Angle);
            const TFGERect b = t.GetTransformedBounds();
            const bool background = bitmap->Format() == pfRGB;
            // The background takes the new canvas size so that it still covers everything; other
            // layers take just the bounds of their rotated pixels.
            const int32_t w = background ? newWidth : b.Right - b.Left;
            const int32_t h = background ? newHeight : b.Bottom - b.Top;
            uint8_t fill[4] = {0, 0, 0, 0};
            if (background) {
                // The lowest byte of PaperColor goes first: 0x112233 is stored as 0x33, 0x22,
                // 0x11. For other layers the fill stays all zero, including the alpha byte.
                fill[0] = uint8_t(PaperColor);
                fill[1] = uint8_t(PaperColor >> 8);
                fill[2] = uint8_t(PaperColor >> 16);
            }
            for (TFGEBitmap* target : {bitmap, layer->ReliefBitmap()}) {
                if (target->IsEmpty())
                    continue;
                // Zero bytes are not neutral for relief data, so corners uncovered by the rotation
                // get the neutral relief pixel there.
                TransformBitmapInPlace(target, &t, w, h, Smooth, target->Format() == pfRelief ? kNeutralRelief : fill);
            }
            const TFGEFloatRect& l = layer->Location();
            // The layer keeps its left and top position; only right and bottom follow the new
            // bitmap size.
            layer->SetLocation({l.Left, l.Top, l.Left + float(w), l.Top + float(h)});
        }
    }
    document->SetSize(newWidth, newHeight, document->Resolution());
}

// Mode 0 turns the image upside down, mode 1 exchanges left and right; other modes do nothing. The
// canvas size stays, so each layer needs only a mirrored position and mirrored pixels.
void FlipLayers(TCVDocumentContext* Form, uint8_t Mode)
{
    if (Form == nullptr || Form->Document == nullptr || Mode > 1)
        return;
    TFGEDocument* document = Form->Document;
    TCVContextUpdateScope scope(Form);
    Deselect(Form);
    const std::vector<TCVLayer*> layers = ContentLayers(Form);
    TProgressScope progress(GetLayerCount(Form) > 0, CountLines(layers, Mode == 0));
    const float DW = float(document->Width()), DH = float(document->Height());
    for (TCVLayer* layer : layers) {
        if (!IsBackgroundBitmap(layer)) {
            const float W = float(layer->Bitmap()->Width()), H = float(layer->Bitmap()->Height());
            const TFGEFloatRect o = layer->Location();
            if (Mode == 0) {
                // The distance to the opposite edge becomes the new offset: in a document 100
                // high, a layer 30 high at top 10 has 60 free rows below it and moves to top 60.
                const float top = DH - o.Top - H;
                layer->SetLocation({o.Left, top, o.Left + W, top + H});
            } else {
                const float left = DW - o.Left - W;
                layer->SetLocation({left, o.Top, left + W, o.Top + H});
            }
        }
        MirrorBitmap(layer->Bitmap(), Mode);
        MirrorBitmap(layer->ReliefBitmap(), Mode);
    }
}

// Mirrors one layer within its own rectangle: its location is left alone, unlike in FlipLayers.
// Groups, null layers and unknown modes are ignored.
void MirrorLayer(TCVDocumentContext* Form, TCVLayer* Layer, uint8_t Mode)
{
    if (Form == nullptr || IsGroupLayer(Layer) || Mode > 1)
        return;
    TCVContextUpdateScope scope(Form);
    Deselect(Form);
    TProgressScope progress(true, CountLines({Layer}, Mode == 0));
    MirrorBitmap(Layer->Bitmap(), Mode);
    MirrorBitmap(Layer->ReliefBitmap(), Mode);
}

// Mirrors the pixels in place. No copy is needed, because each strip spans the full length of the
// mirrored direction and is written back to the very rectangle it was read from.
void MirrorBitmap(TFGEBitmap* Bitmap, uint8_t Mode)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty() || Mode > 1)
        return;
    const int32_t W = Bitmap->Width(), H = Bitmap->Height();
    const int bpp = Bitmap->BytesPerPixel();
    TTileManager* tiles = Bitmap->TileManager();
    std::vector<uint8_t> strip;
    Bitmap->BeginUpdate();
    if (Mode == 0) {
        // Strips of columns: each column of the strip reversed top to bottom.
        for (int32_t x1 = 0; x1 < W; x1 += kStrip) {
            const int32_t x2 = std::min(W, x1 + kStrip) - 1;
            const std::ptrdiff_t stride = std::ptrdiff_t(x2 - x1 + 1) * bpp;
            strip.resize(size_t(stride) * size_t(H));
            TileManagerReadRect(tiles, x1, 0, x2, H - 1, strip.data(), stride);
            // Exchanges whole rows of the strip from the outside in; with an odd height the middle
            // row stays where it is.
            for (int32_t a = 0, b = H - 1; a < b; ++a, --b)
                std::swap_ranges(strip.data() + a * stride, strip.data() + (a + 1) * stride, strip.data() + b * stride);
            TileManagerWriteRect(tiles, x1, 0, x2, H - 1, strip.data(), stride);
            StepProgress(x2 - x1 + 1);
        }
    } else {
        // Rows are mirrored independently here, so the strips run over the full width and are at
        // most kStrip rows high.
        const std::ptrdiff_t stride = std::ptrdiff_t(W) * bpp;
        for (int32_t y1 = 0; y1 < H; y1 += kStrip) {
            const int32_t y2 = std::min(H, y1 + kStrip) - 1;
            strip.resize(size_t(stride) * size_t(y2 - y1 + 1));
            TileManagerReadRect(tiles, 0, y1, W - 1, y2, strip.data(), stride);
            for (int32_t y = y1; y <= y2; ++y)
                ReverseRowAny(bpp, strip.data() + (y - y1) * stride, W);
            TileManagerWriteRect(tiles, 0, y1, W - 1, y2, strip.data(), stride);
            StepProgress(y2 - y1 + 1);
        }
    }
    Bitmap->EndUpdate();
    Bitmap->Changed();
}

// --- Duplicate Image ----------------------------------------------------------

void CopyDocumentLayers(TCVDocumentContext* Source, TCVDocumentContext* Target)
{
    // Rebuilds the source's layers in the target, sharing pixel tiles where it can. Layers that
    // cannot be added are skipped, and the copying goes on with the next one.
    if (Source == nullptr || Target == nullptr || Source->Document == nullptr || Target->Document == nullptr)
        return;
    TCVContextUpdateScope scope(Target);
    TCVGroupLayer* currentGroup = nullptr;
    // Going from the highest index down, with each new layer picked up at index 0, gives the
    // copies the same order as the source.
    for (int32_t i = GetLayerCount(Source) - 1; i >= 0; --i) {
        TCVLayer* source = GetLayer(Source, i);
        if (source == nullptr)
            continue;
        TCVLayer* copy = nullptr;
        switch (source->Kind()) {
        case kLayerKindBitmap: {
            TFGEBitmap* bitmap = source->Bitmap();
            // On failure the break leaves copy null, and the test after the switch then skips the
            // layer.
            if (!AddBitmapLayer(Target, source->Name(), bitmap->Width(), bitmap->Height(), bitmap->Format(), 0, 0,
                                uint8_t(std::min<uint32_t>(bitmap->MasterAlpha(), 255)), source->ColorLabel(),
                                bitmap->BlendMode(), false))
                break;
            copy = GetLayer(Target, 0);
            copy->SetLocation(source->Location());
            ShareAllTiles(bitmap, copy->Bitmap());
            if (source->HasImpasto()) {
                // The relief bitmap has to be allocated before it can take over the source's
                // tiles.
                copy->AllocateImpasto();
                ShareAllTiles(source->ReliefBitmap(), copy->ReliefBitmap());
            }
            copy->SetLocks(source->Locks());
            copy->SetWarningMark(source->WarningMark());
            break;
        }
        case kLayerKindText: {
            const TFGEBitmap* bitmap = source->Bitmap();
            if (!AddTextLayer(Target, source->Name(), 0, uint8_t(std::min<uint32_t>(bitmap->MasterAlpha(), 255)),
                              source->ColorLabel(), bitmap->BlendMode(), false))
                break;
            auto* text = dynamic_cast<TCVTextLayer*>(GetLayer(Target, 0));
            const auto* sourceText = dynamic_cast<const TCVTextLayer*>(source);
            copy = text;
            if (text == nullptr)
                break;
            text->SetLocation(source->Location());
            // Text that still has its data is copied as text and rendered anew instead of sharing
            // pixels.
            if (sourceText != nullptr && sourceText->HasTextData()) {
                text->SetFontName(sourceText->FontName());
                text->SetFontSize(sourceText->FontSize());
                text->SetFontStyle(sourceText->FontStyle());
                text->SetAntiAliased(sourceText->AntiAliased());
                text->SetTextColor(sourceText->TextColor());
                text->SetLines(sourceText->Lines());
                // Rendering comes last, once the font, colour and lines are all set.
                text->RenderText();
            } else {
                // A rasterised text layer: its pixels are what it shows.
                ShareAllTiles(source->Bitmap(), text->Bitmap());
                text->SetTextState(0);
            }
            text->SetLocks(source->Locks());
            text->SetWarningMark(source->WarningMark());
            break;
        }
        case kLayerKindGroup: {
            const auto* sourceGroup = dynamic_cast<const TCVGroupLayer*>(source);
            if (!AddGroupLayer(Target, source->Name(), 0, source->ColorLabel(), false))
                break;
            auto* group = dynamic_cast<TCVGroupLayer*>(GetLayer(Target, 0));
            copy = group;
            if (group == nullptr)
                break;
            group->SetWarningMark(source->WarningMark());
            if (sourceGroup != nullptr)
                group->SetExpanded(sourceGroup->Expanded());
            // The layers visited next may belong to this group, so it is remembered for them. This
            // relies on a group having a higher index than its members.
            currentGroup = group;
            break;
        }
        default: break;
        }
        if (copy == nullptr)
            continue;
        // Common to all kinds. Visibility is set here because the layer was created without it
        // being passed on from the source.
        copy->SetVisible(source->Visible());
        if (source->Kind() == kLayerKindGroup)
            continue;
        // A member whose group could not be copied, with no other group current, stays in the
        // target as an ungrouped layer.
        if (source->ParentGroup() != nullptr && currentGroup != nullptr) {
            currentGroup->AddLayer(copy);
            currentGroup->SyncChildOrder(copy);
            // Flags and colour label are written after joining the group, so the source's values
            // are the last ones set.
            copy->SetGroupFlags(source->GroupFlags());
            copy->SetColorLabel(source->ColorLabel());
        } else if (source->ParentGroup() == nullptr) {
            // A layer outside any group ends the current one, so that later members cannot join it
            // by mistake.
            currentGroup = nullptr;
        }
    }
    // The source's index can be used directly because the order is the same, provided that no
    // layer was skipped.
    SetActiveLayerIndex(Target, GetActiveLayerIndex(Source));
    Target->Document->SetActiveLayerIndex(GetActiveLayerIndex(Source));
}

void FlattenDocumentInto(TCVDocumentContext* Source, TCVDocumentContext* Target, const QString& BackgroundName,
                         uint32_t PaperColor)
{
    if (Source == nullptr || Target == nullptr || Source->Document == nullptr || Target->Document == nullptr)
        return;
    TCVContextUpdateScope scope(Target);
    const int32_t width = Target->Document->Width(), height = Target->Document->Height();
    bool added;
    // With a background in the source the result is an opaque background layer on the paper
    // colour; otherwise it is a four-byte layer that can stay transparent. Either way the layer is
    // expected at index 0 afterwards.
    if (HasBackgroundLayer(Source))
        added = AddBackgroundLayer(Target, BackgroundName, PaperColor & 0xFFFFFFu);
    else
        added = AddBitmapLayer(Target, GetDefaultLayerName(Target), width, height, pfRGBA, 0, 0, 255, 0, bmBlend, true);
    TCVLayer* layer = GetLayer(Target, 0);
    if (!added || layer == nullptr)
        return;
    RenderImageToBitmap(Source, layer->Bitmap(), kRenderFreshComposite);
    // Relief is rendered in a pass of its own, into a bitmap that exists only after
    // AllocateImpasto.
    if (Source->Document->HasImpastoLayer()) {
        layer->AllocateImpasto();
        RenderImageToBitmap(Source, layer->ReliefBitmap(), kRenderRelief);
    }
}

// --- Crop ---------------------------------------------------------------------

int64_t CropMemory(TCVDocumentContext* Form)
{
    int64_t bytes = 0;
    for (TCVLayer* layer : ContentLayers(Form)) {
        TFGERect part;
        GetLayerSelectionBoundsOf(Form, layer, part);
        // The part of the layer inside the selection bounds; a layer outside them adds nothing.
        const int64_t area = int64_t(std::max(0, part.Right - part.Left)) * int64_t(std::max(0, part.Bottom - part.Top));
        for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->ReliefBitmap()})
            if (!bitmap->IsEmpty())
                bytes += area * bitmap->BytesPerPixel();
    }
    return bytes + SelectionArea(Form);
}

void CropRectangle(TCVDocumentContext* Form, TFGERect& Rect)
{
    // Cleared first, so an empty rectangle is the one sign of failure that callers have to test.
    Rect = {};
    if (Form == nullptr || Form->Document == nullptr || !HasSelection(Form))
        return;
    TFGERect r;
    GetSelectionBounds(Form, r);
    // A selection from (-20, 10) to (150, 90) on a 100 x 80 canvas becomes (0, 10) to (100, 80).
    r = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, Form->Document->Width()),
         std::min(r.Bottom, Form->Document->Height())};
    if (r.Right > r.Left && r.Bottom > r.Top)
        Rect = r;
}

// Crops to the bounds of the selection, not to its shape. Returns false, with the document
// untouched, if there is nothing to keep. The selection has to survive the loop, since each layer
// asks for its own part of it.
bool CropToSelection(TCVDocumentContext* Form)
{
    TFGERect crop;
    CropRectangle(Form, crop);
    // A selection wholly outside the canvas leaves nothing to keep: the
    // document stays as it is rather than shrinking to nothing.
    if (crop.Right <= crop.Left || crop.Bottom <= crop.Top)
        return false;
    TCVContextUpdateScope scope(Form);
    const int32_t count = GetLayerCount(Form);
    TProgressScope progress(count > 0, count);
    for (int32_t i = 0; i < count; ++i) {
        TCVLayer* layer = GetLayer(Form, i);
        if (IsGroupLayer(layer)) {
            StepProgress();
            continue;
        }
        // The part of the layer's own pixels under the selection.
        TFGERect part;
        GetLayerSelectionBoundsOf(Form, layer, part);
        // A layer that lies outside the selection ends with a 0 x 0 bitmap but stays in the
        // document.
        const int32_t width = std::max(0, part.Right - part.Left), height = std::max(0, part.Bottom - part.Top);
        for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->ReliefBitmap()}) {
            if (bitmap->IsEmpty())
                continue;
            // No preparation is needed, as the old pixels fill the whole new bitmap.
            RebuildBitmap(bitmap, width, height, part, {0, 0, width, height}, [](TFGEBitmap*) {});
        }
        const TFGERect old = RoundedLayerLocation(layer);
        // Part is measured in the layer's own pixels, so adding the old location gives document
        // coordinates and subtracting the crop corner gives the new ones: 10 + 50 - 60 = 0 for a
        // layer at 50, a part starting at 10 and a crop starting at 60.
        const float left = float(part.Left + old.Left - crop.Left), top = float(part.Top + old.Top - crop.Top);
        layer->SetLocation({left, top, left + float(width), top + float(height)});
        StepProgress();
    }
    TFGEDocument* document = Form->Document;
    // The document shrinks only after the loop, while the selection still has its old coordinates.
    document->SetSize(crop.Right - crop.Left, crop.Bottom - crop.Top, document->Resolution());
    // The selection is moved by the crop corner, so it still lies over the same pixels. Its size
    // is unchanged, even where it reached beyond the canvas.
    if (Form->Selection != nullptr) {
        const TFGEFloatRect b = Form->Selection->Bounds();
        Form->Selection->SetFloatBounds({b.Left - float(crop.Left), b.Top - float(crop.Top),
                                         b.Right - float(crop.Left), b.Bottom - float(crop.Top)});
    }
    return true;
}
