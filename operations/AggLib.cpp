/*
 * Binds AGG's rasteriser to a block of pixels and draws a path into it as fill, stroke or both.
 * Attaching picks a pixel format, wraps the memory in a target for that format and sets the clip
 * boxes; Draw then sends the path through the rasteriser to that target. An engine bitmap is drawn
 * in a private buffer and its tiles change only on Flush or Detach, while an image's scan lines
 * change at once. Attaching again drops whatever was not written back.
 */
#include "operations/AggLib.h"

#include "operations/AggLibPrivate.h"

#include <algorithm>

namespace {

// Puts one AGG pixel format behind the virtual interface, so the format is chosen once per
// attachment and not per pixel.
template <class PixFmt>
class TCVAggTargetOf final : public TCVAggTarget {
public:
    using TColor = typename PixFmt::color_type;

    // `lowest` is the buffer's lowest address; a negative stride puts row 0
    // at the end of the buffer.
    TCVAggTargetOf(uint8_t* lowest, int width, int height, int stride)
        : FRows(lowest, unsigned(width), unsigned(height), stride), FPixels(FRows), FBase(FPixels),
          FSolidAA(FBase), FSolidBin(FBase)
    {
    }

    // AGG's clip box includes its last column and row and is cut to the buffer, so passing the
    // full width and height covers exactly all pixels.
    void SetClipBox(int width, int height) override { FBase.clip_box(0, 0, width, height); }
    void Clear(const agg::rgba8& colour) override { FBase.clear(TColor(colour)); }
    void Render(TCVAggRasterizer& rasterizer, agg::scanline_u8& scanline, const agg::rgba8& colour,
                bool antiAliased) override
    {
        if (antiAliased) {
            FSolidAA.color(TColor(colour));
            agg::render_scanlines(rasterizer, scanline, FSolidAA);
        } else {
            FSolidBin.color(TColor(colour));
            agg::render_scanlines(rasterizer, scanline, FSolidBin);
        }
    }
    void RenderGray8Glyph(TCVAggFontManager::gray8_adaptor_type& adaptor,
                          TCVAggFontManager::gray8_scanline_type& scanline, const agg::rgba8& colour) override
    {
        FSolidAA.color(TColor(colour));
        agg::render_scanlines(adaptor, scanline, FSolidAA);
    }
    void RenderMonoGlyph(TCVAggFontManager::mono_adaptor_type& adaptor,
                         TCVAggFontManager::mono_scanline_type& scanline, const agg::rgba8& colour) override
    {
        FSolidBin.color(TColor(colour));
        agg::render_scanlines(adaptor, scanline, FSolidBin);
    }

private:
    // Each member refers to ones declared above it, so this order is also the order they must be
    // built in.
    agg::rendering_buffer FRows;
    PixFmt FPixels;
    agg::renderer_base<PixFmt> FBase;
    agg::renderer_scanline_aa_solid<agg::renderer_base<PixFmt>> FSolidAA;
    agg::renderer_scanline_bin_solid<agg::renderer_base<PixFmt>> FSolidBin;
};

enum class TPixelKind { None, Gray8, Bgr24, Bgra32, Bgra32Pre };

// Engine pixels and plain 32-bit images are not premultiplied: they take the
// blender for straight alpha. A premultiplied image takes AGG's blender of
// straight colours into a premultiplied buffer.
std::unique_ptr<TCVAggTarget> MakeTarget(TPixelKind kind, uint8_t* top, int width, int height, int step)
{
    // AGG works out row 0 itself from the lowest address and a negative stride. With height 3 and
    // step -40, lowest is top - 80, and AGG arrives back at top.
    uint8_t* lowest = step >= 0 ? top : top + std::ptrdiff_t(height - 1) * step;
    switch (kind) {
    case TPixelKind::Gray8: return std::make_unique<TCVAggTargetOf<agg::pixfmt_gray8>>(lowest, width, height, step);
    case TPixelKind::Bgr24: return std::make_unique<TCVAggTargetOf<agg::pixfmt_bgr24>>(lowest, width, height, step);
    case TPixelKind::Bgra32:
        return std::make_unique<TCVAggTargetOf<agg::pixfmt_bgra32_plain>>(lowest, width, height, step);
    case TPixelKind::Bgra32Pre:
        return std::make_unique<TCVAggTargetOf<agg::pixfmt_bgra32>>(lowest, width, height, step);
    case TPixelKind::None: break;
    }
    return nullptr;
}

TPixelKind KindOfFormat(uint8_t format)
{
    switch (format) {
    case pfGray: return TPixelKind::Gray8;
    case pfRGB: return TPixelKind::Bgr24;
    case pfRGBA: return TPixelKind::Bgra32;
    default: return TPixelKind::None;
    }
}

TPixelKind KindOfImage(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale8: return TPixelKind::Gray8;
    case QImage::Format_BGR888: return TPixelKind::Bgr24;
    // On a little-endian machine these 32-bit words lie in memory as blue, green, red, alpha.
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32: return TPixelKind::Bgra32;
    case QImage::Format_ARGB32_Premultiplied: return TPixelKind::Bgra32Pre;
    default: return TPixelKind::None;
    }
}

}  // namespace

// --- TCVAggBuffer -----------------------------------------------------------

TCVAggBuffer::TCVAggBuffer() = default;

TCVAggBuffer::~TCVAggBuffer() { Release(); }

void TCVAggBuffer::AttachBitmapRect(TFGEBitmap* bitmap, const TFGERect& rect, bool clear, int32_t flip)
{
    // Done before the checks, so a refused attachment leaves the buffer detached rather than on
    // the former bitmap.
    Release();
    if (!bitmap || bitmap->IsEmpty())
        return;
    const TPixelKind kind = KindOfFormat(bitmap->Format());
    if (kind == TPixelKind::None)
        return;
    // Only the part on the bitmap can be copied out and written back.
    const TFGERect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, bitmap->Width()),
                     std::min(rect.Bottom, bitmap->Height())};
    // Columns -5 to 20 were cut to 0 to 20, which makes OriginX 0 and not -5. A rectangle wholly
    // off the bitmap ends up with crossed sides and is refused here.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    FRect = r;
    FBitmap = bitmap;
    // Needs FRect and FBitmap for its sizes, and has to run before MakeTarget, which keeps a
    // pointer into FBuffer.
    PrepareBuffer(clear);
    const int32_t w = BufferWidth(), h = BufferHeight();
    const int stride = w * bitmap->BytesPerPixel();
    // With 4 rows of 12 bytes, flip puts row 0 at byte 36 and steps by -12. Memory still runs from
    // the top down, so writing back needs no flip.
    uint8_t* top = flip == 1 ? FBuffer.data() + std::ptrdiff_t(h - 1) * stride : FBuffer.data();
    FTarget = MakeTarget(kind, top, w, h, flip == 1 ? -stride : stride);
}

void TCVAggBuffer::AttachTBitmap(QImage* bitmap, int32_t flip)
{
    Release();
    if (!bitmap || bitmap->isNull())
        return;
    const TPixelKind kind = KindOfImage(bitmap->format());
    if (kind == TPixelKind::None)
        return;
    const int w = bitmap->width(), h = bitmap->height();
    // The non-const scanLine gives a shared image its own pixels first, so the pointers taken
    // after it lie in the same block. The image must outlive the attachment.
    uint8_t* first = bitmap->scanLine(0);
    uint8_t* last = bitmap->scanLine(h - 1);
    // Row 0 is the top row whichever way the image lies in memory; flip
    // turns it into the bottom row.
    int step = h > 1 ? int(bitmap->scanLine(1) - first) : int(bitmap->bytesPerLine());
    uint8_t* top = first;
    if (flip == 1) {
        top = last;
        step = -step;
    }
    // FBitmap stays null for an image: WriteBack then does nothing, and IsDetached is true
    // although a target exists.
    FRect = {0, 0, w, h};
    FTarget = MakeTarget(kind, top, w, h, step);
}

void TCVAggBuffer::PrepareBuffer(bool clear)
{
    const std::size_t rowBytes = std::size_t(BufferWidth()) * FBitmap->BytesPerPixel();
    FBuffer.assign(rowBytes * std::size_t(BufferHeight()), 0);
    // The tile reader takes inclusive corners, hence the - 1 on right and bottom.
    if (!clear)
        TileManagerReadRect(FBitmap->TileManager(), FRect.Left, FRect.Top, FRect.Right - 1, FRect.Bottom - 1,
                            FBuffer.data(), std::ptrdiff_t(rowBytes));
}

void TCVAggBuffer::WriteBack()
{
    if (!FBitmap || FBuffer.empty())
        return;
    const int bpp = FormatBytesPerPixel(FBitmap->Format());
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(BufferWidth()) * bpp;
    // A 10 by 10 buffer taken at 3 bytes per pixel holds 300 bytes; at 4 bytes the bitmap would
    // need 400, so nothing is written.
    if (FBitmap->IsEmpty() || std::size_t(rowBytes) * BufferHeight() != FBuffer.size())
        return;  // the bitmap changed its format meanwhile
    // A bitmap that shrank meanwhile takes the part that still fits.
    const int32_t right = std::min(FRect.Right, FBitmap->Width());
    const int32_t bottom = std::min(FRect.Bottom, FBitmap->Height());
    if (right <= FRect.Left || bottom <= FRect.Top)
        return;
    // The stride remains that of the full attached width, so a narrower write skips the row ends
    // that no longer fit.
    TileManagerWriteRect(FBitmap->TileManager(), FRect.Left, FRect.Top, right - 1, bottom - 1, FBuffer.data(),
                         rowBytes);
}

void TCVAggBuffer::Detach()
{
    // Has to come first, as Release frees the buffer it reads.
    WriteBack();
    Release();
}

void TCVAggBuffer::Flush() { WriteBack(); }

void TCVAggBuffer::Release()
{
    // The target points into FBuffer, so it goes before the memory does.
    FTarget.reset();
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FBitmap = nullptr;
    FRect = {};
}

bool TCVAggBuffer::IsDetached() const { return !(FBitmap && !FBuffer.empty()); }

// --- TCVAggBaseRenderer -----------------------------------------------------

TCVAggBaseRenderer::TCVAggBaseRenderer() : FPath(std::make_unique<TCVAggPathState>())
{
    // AGG starts with a stroke width of 1; this matches FStrokeWidth, which starts at 0.
    FPath->Stroke.width(0.0);
}

TCVAggBaseRenderer::~TCVAggBaseRenderer() = default;

void TCVAggBaseRenderer::AttachBitmapRect(TFGEBitmap* bitmap, const TFGERect& rect, bool clear, int32_t flip)
{
    TCVAggBuffer::AttachBitmapRect(bitmap, rect, clear, flip);
    // Each attachment makes a new target, so its clip box has to be set anew, once the size is
    // known.
    SetClipBoxes();
}

void TCVAggBaseRenderer::AttachTBitmap(QImage* bitmap, int32_t flip)
{
    TCVAggBuffer::AttachTBitmap(bitmap, flip);
    SetClipBoxes();
}

void TCVAggBaseRenderer::SetClipBoxes()
{
    if (!Target())
        return;
    Target()->SetClipBox(BufferWidth(), BufferHeight());
    // Cuts the path itself to the buffer, before any coverage is computed for it.
    FPath->Rasterizer.clip_box(0.0, 0.0, double(BufferWidth()), double(BufferHeight()));
}

void TCVAggBaseRenderer::SetLineWidth(double width)
{
    FLineWidth = width;
    SetStrokeWidth(width);
}

// FStrokeWidth mirrors the converter's width for the test in Draw; FLineWidth is untouched, so a
// passing change can be undone from it.
void TCVAggBaseRenderer::SetStrokeWidth(double width)
{
    FStrokeWidth = width;
    FPath->Stroke.width(width);
}

// Leaves the path as it is, so a second call draws it again. A mode above 2 draws nothing.
void TCVAggBaseRenderer::Draw(uint8_t mode)
{
    TCVAggTarget* target = Target();
    if (!target)
        return;
    TCVAggRasterizer& ras = FPath->Rasterizer;
    const bool aa = FAntiAliased != 0;
    ras.reset();
    if ((mode == 0 || mode == 2) && FFillColor.Alpha != 0) {
        ras.reset();
        ras.add_path(FPath->Curve);
        target->Render(ras, FPath->Scanline, ToAgg(FFillColor), aa);
    }
    if ((mode == 1 || mode == 2) && FLineColor.Alpha != 0 && FStrokeWidth > 0.0) {
        // The rasteriser gathers outlines until it is reset; without this the fill's outline would
        // be drawn again in the line colour.
        ras.reset();
        // Stroke reads from Curve, so curves are flattened before they are widened.
        ras.add_path(FPath->Stroke);
        target->Render(ras, FPath->Scanline, ToAgg(FLineColor), aa);
    }
}

void TCVAggBaseRenderer::Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (Target())
        Target()->Clear(agg::rgba8(red, green, blue, alpha));
}

void TCVAggBaseRenderer::ClearColor(TFGEColor colour)
{
    // The casts keep the low byte of each shift: 0x80FF0000 gives red 255, green 0, blue 0 and
    // alpha 128.
    Clear(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), uint8_t(colour >> 24));
}
