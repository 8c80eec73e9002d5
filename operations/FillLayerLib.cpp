/*
 * Fills or erases one bitmap layer block by block: an area iterator hands pixel buffers to a block
 * routine, which composites onto them in place and steps the progress. The fill entry points
 * gather layer, colour or gradient, and opacity in a TCVFillJob, then choose its compositing
 * routine and pass the job to the iterator as an untyped pointer. The layer has to be in the job
 * before the routine is chosen, because the choice reads its format and locks. While blocks run,
 * the job is shared and read through a const reference. Bitmap update and progress display bracket
 * the whole iteration.
 */
#include "operations/FillLayerLib.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "foundation/ProgressBarManager.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"

#include <cstring>
#include <memory>

namespace {

// Nothing checks the pointer's type, so whoever starts an iteration with these block routines must
// pass a TCVFillJob. The const reference keeps blocks from changing what they share.
const TCVFillJob& JobOf(void* job)
{
    return *static_cast<const TCVFillJob*>(job);
}

void StepProgress()
{
    if (ProgressBarManager != nullptr)
        ProgressBarManager->Step();
}

// Any format other than pfRGBA counts as 3 bytes, so callers rule out unsupported formats first.
int32_t BytesOf(uint32_t format)
{
    return format == pfRGBA ? 4 : 3;
}

// Overwrites the relief pixels whatever the job's colour and opacity are. The buffer is packed,
// with no gap between rows, so one running pointer covers the block.
void FlattenRelief(const TFGERect& block, uint8_t* buffer)
{
    // Widening the first factor makes the product 64-bit.
    const int64_t pixels = int64_t(block.Right - block.Left) * (block.Bottom - block.Top);
    for (int64_t i = 0; i < pixels; ++i, buffer += 3) {
        buffer[0] = 128;
        buffer[1] = 128;
        buffer[2] = 255;
    }
}

// Composites count pixels of a source row (advancing by its own bytes) onto
// the row: one span call, or one routine call a pixel where there is no span.
inline void CompositeRun(const TCVFillJob& job, const uint8_t* source, int32_t sourceBytes, uint8_t* row,
                         int32_t bytes, int32_t count, uint8_t opacity)
{
    // The span gets no byte steps, so it has to match the pixel layouts of source and row.
    // SelectFillRoutineForSource ensures this by taking Span and Routine from the same table
    // position.
    if (job.Span != nullptr) {
        job.Span(source, row, count, opacity);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        job.Routine(source + static_cast<std::ptrdiff_t>(i) * sourceBytes, row + static_cast<std::ptrdiff_t>(i) * bytes,
                    opacity);
}

// Composites only the runs of pixels whose alpha is not 0 (BGRA rows).
inline void CompositeNonEmptyRuns(const TCVFillJob& job, const uint8_t* source, int32_t sourceBytes, uint8_t* row,
                                  int32_t count, uint8_t opacity)
{
    // Alphas 0, 9, 9, 0, 5 give two runs: x = 1 to end = 3, then x = 4 to end = 5. The source
    // advances with x, so a gradient keeps its place across the gaps.
    int32_t x = 0;
    while (x < count) {
        while (x < count && row[x * 4 + 3] == 0)
            ++x;
        int32_t end = x;
        while (end < count && row[end * 4 + 3] != 0)
            ++end;
        // Empty pixels at the row's end leave end equal to x, and no zero-length run is
        // composited.
        if (end > x)
            CompositeRun(job, source + static_cast<std::ptrdiff_t>(x) * sourceBytes, sourceBytes, row + x * 4, 4,
                         end - x, opacity);
        x = end;
    }
}

// A source row of one colour: 3 bytes a pixel for RGB layers, 4 with the
// given alpha for BGRA layers.
void ColorRow(const TCVFillJob& job, uint32_t format, uint8_t alpha, uint8_t* row, int32_t count)
{
    const int32_t bytes = BytesOf(format);
    for (int32_t i = 0; i < count; ++i, row += bytes) {
        row[0] = job.Color[0];
        row[1] = job.Color[1];
        row[2] = job.Color[2];
        if (bytes == 4)
            row[3] = alpha;
    }
}

void FillColor(const TFGERect& block, uint8_t* buffer, uint32_t format, const TCVFillJob& job, bool keepEmpty)
{
    // Handled before the routine is tested, so relief is flattened even when the job has no
    // routine.
    if (format == pfRelief) {
        FlattenRelief(block, buffer);
        return;
    }
    if ((format != pfRGB && format != pfRGBA) || job.Routine == nullptr)
        return;
    const int32_t width = block.Right - block.Left;
    const int32_t bytes = BytesOf(format);
    // Without an alpha byte there are no empty pixels to keep, so RGB layers take the plain path.
    const bool skipEmpty = keepEmpty && format == pfRGBA;
    // Keeping empty pixels: the colour carries the opacity as its alpha and
    // is composited at full strength.
    const uint8_t alpha = skipEmpty ? job.Opacity : 255;
    const uint8_t strength = skipEmpty ? 255 : job.Opacity;
    // Holds one row of at most kAreaBlockSize pixels; a wider block would overrun it.
    uint8_t source[kAreaBlockSize * 4];
    // The colour doesn't depend on position, so one source row serves the whole block.
    ColorRow(job, format, alpha, source, width);
    for (int32_t y = block.Top; y < block.Bottom; ++y, buffer += static_cast<std::ptrdiff_t>(width) * bytes) {
        if (skipEmpty)
            CompositeNonEmptyRuns(job, source, bytes, buffer, width, strength);
        else
            CompositeRun(job, source, bytes, buffer, bytes, width, strength);
    }
}

void FillGradient(const TFGERect& block, uint8_t* buffer, uint32_t format, const TCVFillJob& job, bool keepEmpty)
{
    if (format == pfRelief) {
        FlattenRelief(block, buffer);
        return;
    }
    if ((format != pfRGB && format != pfRGBA) || job.Routine == nullptr || job.Geometry.Item == nullptr)
        return;
    const int32_t width = block.Right - block.Left;
    const int32_t bytes = BytesOf(format);
    const bool skipEmpty = keepEmpty && format == pfRGBA;
    // Each block walks the segments with its own cache.
    TCVGradientSegment* cache = nullptr;
    TCVGradientColor colours[kAreaBlockSize];
    uint8_t source[kAreaBlockSize * 4];
    for (int32_t y = block.Top; y < block.Bottom; ++y, buffer += static_cast<std::ptrdiff_t>(width) * bytes) {
        // Evaluated at the block's own Left and y rather than from 0, so that the gradient
        // continues across block borders.
        GradientColorRow(job.Geometry, block.Left, y, width, colours, cache);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = GradientColorToColor(colours[x]);
            // Unpacks the lowest byte first: 0x80112233 becomes 0x33, 0x22, 0x11 and alpha 0x80.
            source[x * 4 + 0] = static_cast<uint8_t>(c);
            source[x * 4 + 1] = static_cast<uint8_t>(c >> 8);
            source[x * 4 + 2] = static_cast<uint8_t>(c >> 16);
            source[x * 4 + 3] = static_cast<uint8_t>(c >> 24);
        }
        // The source row has 4 bytes a pixel even for an RGB layer, which is why gradients need a
        // routine chosen for a pfRGBA source. Its alpha comes from the gradient, so the opacity is
        // passed as strength in both branches.
        if (skipEmpty)
            CompositeNonEmptyRuns(job, source, 4, buffer, width, job.Opacity);
        else
            CompositeRun(job, source, 4, buffer, bytes, width, job.Opacity);
    }
}

// The block's part of the job's mask, row after row (right and bottom
// exclusive); outside the mask it reads 0. Each call makes its own accessor,
// so blocks on different workers share nothing that changes.
void ReadMaskBlock(const TCVFillJob& job, const TFGERect& block, uint8_t* values)
{
    const int32_t width = block.Right - block.Left;
    // Cleared first, so without a mask the block reads as 0 and FillMasked paints nothing.
    std::memset(values, 0, static_cast<size_t>(width) * (block.Bottom - block.Top));
    if (job.Mask == nullptr)
        return;
    TFGEBitmapDataAccess access(job.Mask, 0);
    // The block's exclusive right and bottom become inclusive here: a block from 64 to 128 reads
    // columns 64 to 127. The width is the row step of the packed values.
    access.ReadRect(block.Left, block.Top, block.Right - 1, block.Bottom - 1, width, values);
}

inline uint8_t MaskedStrength(uint8_t opacity, uint8_t m)
{
    // The product is shifted down by 8 bits: opacity 200 with mask 128 gives 25600 >> 8 = 100, and
    // 255 with 255 gives 254.
    return static_cast<uint8_t>((uint32_t(opacity) * m) >> 8);
}

// Composites pixel by pixel, since the strength can change from one pixel to the next and a span
// takes a single one. Relief is left untouched here, unlike in FillColor and FillGradient.
void FillMasked(const TFGERect& block, uint8_t* buffer, uint32_t format, const TCVFillJob& job, bool gradient)
{
    if ((format != pfRGB && format != pfRGBA) || job.Routine == nullptr)
        return;
    if (gradient && job.Geometry.Item == nullptr)
        return;
    const int32_t width = block.Right - block.Left;
    const int32_t bytes = BytesOf(format);
    uint8_t mask[kAreaBlockPixels];
    ReadMaskBlock(job, block, mask);
    // The fourth byte serves as opaque alpha when the routine expects a 4-byte source.
    const uint8_t colour[4] = {job.Color[0], job.Color[1], job.Color[2], 255};
    // Each block walks the segments with its own cache.
    TCVGradientSegment* cache = nullptr;
    TCVGradientColor colours[kAreaBlockSize];
    const uint8_t* m = mask;
    for (int32_t y = block.Top; y < block.Bottom; ++y, m += width) {
        if (gradient)
            GradientColorRow(job.Geometry, block.Left, y, width, colours, cache);
        for (int32_t x = 0; x < width; ++x, buffer += bytes) {
            // The loop header still advances the buffer, so skipped pixels don't shift the ones
            // after them.
            if (m[x] == 0)
                continue;
            if (gradient) {
                const uint32_t c = GradientColorToColor(colours[x]);
                const uint8_t source[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                           static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 24)};
                job.Routine(source, buffer, MaskedStrength(job.Opacity, m[x]));
            } else {
                job.Routine(colour, buffer, MaskedStrength(job.Opacity, m[x]));
            }
        }
    }
}

// The bitmap's update bracket and the progress display around a run.
class TFillRun {
public:
    // The bitmap must not be null. It is not owned and has to outlive this object.
    explicit TFillRun(TFGEBitmap* bitmap) : FBitmap(bitmap)
    {
        FBitmap->BeginUpdate();
        if (ProgressBarManager != nullptr)
            ProgressBarManager->BeginProgress(-1);
    }
    ~TFillRun()
    {
        // Closes in the reverse order of the constructor: progress first, then the bitmap's
        // update.
        if (ProgressBarManager != nullptr)
            ProgressBarManager->EndProgress();
        FBitmap->EndUpdate();
    }
    // A copy would close both brackets a second time.
    TFillRun(const TFillRun&) = delete;
    TFillRun& operator=(const TFillRun&) = delete;

private:
    TFGEBitmap* FBitmap;
};

// Returns null for a missing form, a missing layer or another layer kind; the callers then do
// nothing.
TCVLayer* BitmapLayerAt(TCVDocumentContext* Form, int32_t Index)
{
    if (Form == nullptr)
        return nullptr;
    TCVLayer* layer = GetLayer(Form, Index);
    return layer != nullptr && layer->Kind() == kLayerKindBitmap ? layer : nullptr;
}

void IterateFill(TCVDocumentContext* Form, TCVLayer* layer, TCVAreaBlockRoutine routine, uint32_t layerFlags,
                 void* job, bool erase)
{
    // Declared before the iterator, so it is destroyed after it and the brackets span the whole
    // iteration, including an early exit by exception.
    const TFillRun run(layer->Bitmap());
    std::unique_ptr<TCVCustomAreaIterator> iterator = CreateAreaIteratorForForm(AreaIteratorFormOf(Form), true);
    // Set before blocks are counted or visited, so both happen in clear mode.
    if (erase)
        iterator->SetSelectionMode(asmClear);
    // Counted with the same layer and flags as the iteration below, to match the one step a block
    // routine makes per block.
    if (ProgressBarManager != nullptr)
        ProgressBarManager->SetStepCount(iterator->CountBlocks(layer, layerFlags));
    iterator->IterateLayer(layer, routine, layerFlags, job);
}

}  // namespace

// Progress steps even when FillColor returns early, so the display still reaches its count. The
// other block routines do the same.
void FillColorBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job)
{
    FillColor(block, buffer, format, JobOf(job), false);
    StepProgress();
}

void FillColorBlockKeepEmpty(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job)
{
    FillColor(block, buffer, format, JobOf(job), true);
    StepProgress();
}

void FillGradientBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job)
{
    FillGradient(block, buffer, format, JobOf(job), false);
    StepProgress();
}

void FillGradientBlockKeepEmpty(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job)
{
    FillGradient(block, buffer, format, JobOf(job), true);
    StepProgress();
}

void FillMaskedColorBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job)
{
    FillMasked(block, buffer, format, JobOf(job), false);
    StepProgress();
}

void FillMaskedGradientBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job)
{
    FillMasked(block, buffer, format, JobOf(job), true);
    StepProgress();
}

// Leaves the buffer alone: when erasing, the iterator's clear mode does the work and this just
// reports progress.
void StepProgressBlock(const TFGERect&, uint8_t*, uint32_t, void*)
{
    StepProgress();
}

void SelectFillRoutine(TCVFillJob& job, bool gradient)
{
    // A colour row is built in the layer's own format, a gradient row in pfRGBA. The null test
    // avoids reading a missing layer; the callee then leaves the job without a routine.
    SelectFillRoutineForSource(job, gradient || job.Layer == nullptr ? uint8_t(pfRGBA) : job.Layer->Bitmap()->Format());
}

void SelectFillRoutineForSource(TCVFillJob& job, uint8_t sourceFormat)
{
    // Reset first, so an early return leaves no routine from an earlier choice; the fill functions
    // treat a null Routine as nothing to do.
    job.Routine = nullptr;
    job.Span = nullptr;
    if (job.Layer == nullptr)
        return;
    const uint8_t format = job.Layer->Bitmap()->Format();
    if (format >= kPixelFormatCount)
        return;
    // With transparency locked, the 32-bit routine replaces the table entry. It is read after
    // SelectBlendRoutines(true), and Span stays null, so CompositeRun goes pixel by pixel.
    if (format == pfRGBA && (job.Layer->Locks() & (kLayerLockTransparency | kLayerLockAll)) != 0) {
        SelectBlendRoutines(true);
        job.Routine = CurCompositePixel32;
        return;
    }
    // An out-of-range source format falls back to the layer's own, which keeps the table index
    // valid.
    const uint8_t source = sourceFormat < kPixelFormatCount ? sourceFormat : format;
    job.Routine = PixelBlendTable[source][format][bmBlend];
    job.Span = SpanBlendTable[source][format][bmBlend];
}

TCVAreaIteratorForm AreaIteratorFormOf(TCVDocumentContext* Form)
{
    TCVAreaIteratorForm form;
    if (Form == nullptr)
        return form;
    form.Selection = Form->Selection;
    form.HasViewer = Form->Document != nullptr;
    // Both callbacks hold the raw Form pointer, so Form must outlive the returned object.
    form.BeginViewUpdate = [Form] { Form->BeginUpdate(); };
    form.EndViewUpdate = [Form] { Form->EndUpdate(); };
    return form;
}

// For callers that bring their own job and block routine. The job is passed on as it is, so its
// compositing routine must already be selected.
void IterateLayerFill(TCVDocumentContext* Form, TCVLayer* layer, TCVAreaBlockRoutine routine, uint32_t layerFlags,
                      void* job)
{
    if (layer == nullptr || layer->Kind() != kLayerKindBitmap)
        return;
    IterateFill(Form, layer, routine, layerFlags, job, false);
}

void FillLayerArea(TCVDocumentContext* Form, int32_t Index, const TCVFillSource& Source, uint8_t Opacity,
                   bool KeepEmpty, uint32_t LayerFlags)
{
    TCVLayer* layer = BitmapLayerAt(Form, Index);
    if (layer == nullptr)
        return;
    // Owned here until IterateFill returns; the iterator gets just the raw pointer.
    auto job = std::make_unique<TCVFillJob>();
    job->Layer = layer;
    job->Opacity = Opacity;
    const bool gradient = Source.Gradient != nullptr;
    if (gradient) {
        // Sized to the whole bitmap, not to the selection, so a selection shows its part of a
        // layer-wide gradient.
        GradientGeometryForSize(Source.Gradient, layer->Bitmap()->Width(), layer->Bitmap()->Height(), job->Geometry);
    } else {
        // Stored lowest byte first: 0x00112233 becomes 0x33, 0x22, 0x11.
        job->Color[0] = static_cast<uint8_t>(Source.Color);
        job->Color[1] = static_cast<uint8_t>(Source.Color >> 8);
        job->Color[2] = static_cast<uint8_t>(Source.Color >> 16);
    }
    SelectFillRoutine(*job, gradient);
    TCVAreaBlockRoutine routine = gradient ? (KeepEmpty ? FillGradientBlockKeepEmpty : FillGradientBlock)
                                           : (KeepEmpty ? FillColorBlockKeepEmpty : FillColorBlock);
    IterateFill(Form, layer, routine, LayerFlags, job.get(), false);
}

void FillLayerWithColor(TCVDocumentContext* Form, int32_t Index, uint8_t Opacity, bool KeepEmpty, uint32_t Color)
{
    TCVFillSource source;
    // Drops the top byte: 0xFF112233 becomes 0x112233. Opacity comes from its own parameter.
    source.Color = Color & 0xFFFFFF;
    FillLayerArea(Form, Index, source, Opacity, KeepEmpty, kAreaLayerBitmap | kAreaLayerRelief);
}

void EraseLayerArea(TCVDocumentContext* Form, int32_t Index)
{
    TCVLayer* layer = BitmapLayerAt(Form, Index);
    if (layer == nullptr)
        return;
    // Colour and opacity are not set, because StepProgressBlock reads nothing from the job.
    TCVFillJob job;
    job.Layer = layer;
    SelectFillRoutine(job, false);
    IterateFill(Form, layer, StepProgressBlock, kAreaLayerBitmap | kAreaLayerRelief, &job, true);
}
