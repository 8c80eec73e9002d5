#include "operations/ImageRenderLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Core.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Pagging.h"
#include "operations/PaintFormHelper.h"

#include <memory>

namespace {

// Makes the view's lighting current while the composite is rendered (its
// tiles are rendered on demand, while they are drawn).
class TLightingScope {
public:
    explicit TLightingScope(TFGEImpasto* impasto) : FPrevious(CurrentImpasto.load()), FSet(impasto != nullptr)
    {
        if (FSet)
            CurrentImpasto = impasto;
    }
    ~TLightingScope()
    {
        if (FSet)
            CurrentImpasto = FPrevious;
    }
    TLightingScope(const TLightingScope&) = delete;
    TLightingScope& operator=(const TLightingScope&) = delete;

private:
    TFGEImpasto* FPrevious;
    bool FSet;
};

// The composite of one mode: the view's projection or a new one owned here.
struct TComposite {
    std::unique_ptr<TFGEImageProjection> Owned;
    TFGEImageProjection* Projection = nullptr;
};

TComposite MakeComposite(TCVDocumentContext* viewer, uint8_t mode, bool intoBitmap)
{
    TComposite composite;
    TFGEDocument* document = viewer->Document;
    if (mode == kRenderFreshComposite && !document->HasImpastoLayer())
        mode = kRenderViewComposite;
    const auto fresh = [&](uint8_t format, uint8_t renderMode) {
        composite.Owned = std::make_unique<TFGEImageProjection>(document, format);
        composite.Owned->SetUseLevels(false);
        composite.Owned->EnsurePyramid();
        composite.Owned->SetRenderMode(renderMode);
        composite.Projection = composite.Owned.get();
    };
    switch (mode) {
    case kRenderViewComposite:
        if (viewer->Projection) {
            composite.Projection = viewer->Projection;
        } else {
            // No view attached: the composite the view would show.
            fresh(pfRGBA, 0);
        }
        break;
    case kRenderFreshComposite:
        if (intoBitmap)
            fresh(pfRGBA, 1);
        else
            fresh(pfRGBA, 0);  // the back buffer's 32-bit pixels, shaded
        break;
    case kRenderRelief: fresh(pfRelief, 2); break;
    case kRenderAlwaysFresh: fresh(pfRGBA, intoBitmap ? 1 : 0); break;
    default: break;
    }
    return composite;
}

template <typename Target, typename Draw>
void RenderInto(TCVDocumentContext* viewer, Target* target, uint8_t targetFormat, uint8_t mode, bool intoBitmap,
                Draw draw)
{
    if (!viewer || !viewer->Document || !target || target->IsEmpty())
        return;
    TLightingScope lighting(viewer->Impasto);
    TComposite composite = MakeComposite(viewer, mode, intoBitmap);
    if (!composite.Projection)
        return;
    TTileManager* tiles = composite.Projection->GetFullTiles();
    if (!tiles)
        return;
    // The composite's tiles are made on the tile workers before they are
    // drawn, rather than one after another as the drawing reaches them, when
    // they all stay in memory until then; otherwise the drawing makes them.
    const uint64_t limit = PagingGetLimit();
    const uint64_t bytes = uint64_t(tiles->Width) * uint64_t(tiles->Height) * uint64_t(tiles->BytesPerPixel);
    if (limit == 0 || bytes <= limit / 4)
        TFGEImageProjection::PrepareTiles(tiles, {0, 0, tiles->Width, tiles->Height});
    std::unique_ptr<TFGEBitmap> source(TFGEBitmap::CreateOnTiles(tiles));
    TFGEDrawRecord record;
    record.SourceRect = {0, 0, tiles->Width, tiles->Height};
    record.DestRect = target->GetBoundsRect();
    record.ClipRect = record.DestRect;
    record.RowRoutine = SpanBlendTable[composite.Projection->Format() % kPixelFormatCount][targetFormat][bmBlend];
    draw(target, source.get(), record);
}

}  // namespace

void RenderImageToBackBuffer(TCVDocumentContext* Viewer, TFGEBackBuffer* BackBuffer, uint8_t Mode)
{
    // A back buffer always holds 32-bit BGRA pixels.
    RenderInto(Viewer, BackBuffer, pfRGBA, Mode, false,
               [](TFGEBackBuffer* target, TFGEBitmap* source, const TFGEDrawRecord& record) {
                   DrawBitmapRect(target, source, record);
               });
}

void RenderImageToBitmap(TCVDocumentContext* Viewer, TFGEBitmap* Bitmap, uint8_t Mode)
{
    if (!Bitmap)
        return;
    RenderInto(Viewer, Bitmap, Bitmap->Format() % kPixelFormatCount, Mode, true,
               [](TFGEBitmap* target, TFGEBitmap* source, const TFGEDrawRecord& record) {
                   DrawMapRect(target, source, record);
               });
}
