/*
 * Paints a layer's colour bitmap and its optional relief bitmap into the buffers of one display
 * tile. Paint drops a buffer of unsuitable depth, then FTransformed selects a 1:1 copy at the
 * rounded location or a drawing through the matrix. Both paths intersect the layer with the tile,
 * fill a record with tile-relative positions and a routine from the blend tables, and hand it over
 * once for each bitmap. PaintsNoColourIn repeats the geometry of the plain path, so the two must
 * change together. A resize of the colour bitmap reaches the transformation through a hook.
 */
#include "engine/FGE_BitmapLayer.h"

#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Core.h"
#include "engine/FGE_CoreInternal.h"
#include "engine/FGE_TileTypes.h"

#include <cmath>
#include <cstring>

namespace {

// The colour bitmap of a layer: reports its size changes to the layer
// without taking the public OnResize event.
class TFGELayerBitmap : public TFGEBitmap {
public:
    explicit TFGELayerBitmap(std::function<void()> hook) : FHook(std::move(hook)) {}
    void Resized() override
    {
        // The hook runs before the base class, so the transformation already has the new source
        // rectangle when the base handles the resize.
        if (FHook)
            FHook();
        TFGEBitmap::Resized();
    }

private:
    std::function<void()> FHook;
};

// New colour tiles are transparent black, new relief tiles hold the flat
// relief pixel (128, 128, 0).
constexpr uint32_t kFreshColor = 0;
constexpr uint32_t kFreshRelief = 0x008080;

// Rounds in the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4. The
// clamp comes before the cast because converting a double outside the int32_t range is undefined.
int32_t RoundCoord(float v)
{
    const double r = std::nearbyint(double(v));
    return r >= 2147483647.0 ? INT32_MAX : (r <= -2147483648.0 ? INT32_MIN : int32_t(r));
}

}  // namespace

TFGEBitmapLayer::TFGEBitmapLayer()
    : FBitmap(std::make_unique<TFGELayerBitmap>([this] { BitmapResized(); })),
      FReliefBitmap(std::make_unique<TFGEBitmap>())
{
    FBitmap->SetFillPixel(kFreshColor);
    FReliefBitmap->SetFillPixel(kFreshRelief);
}

// Called here because in a base destructor both bitmaps would be gone and virtual calls would no
// longer reach this class.
TFGEBitmapLayer::~TFGEBitmapLayer() { BeginDestruction(); }

TFGECustomLayer* TFGEBitmapLayer::Create(TFGELayerCollection* collection)
{
    return Construct<TFGEBitmapLayer>(collection);
}

void TFGEBitmapLayer::GetSourceSize(int32_t& Width, int32_t& Height) const
{
    Width = FBitmap->Width();
    Height = FBitmap->Height();
}

void TFGEBitmapLayer::ResetTransformation()
{
    FTransformation->Clear();
    FSkew = {0.0f, 0.0f};
    FScale = {1.0f, 1.0f};
    FRotation = 0.0f;
    FTranslation = {FLocation.Left, FLocation.Top};
    Changed();
    TransformationChanged();
}

void TFGEBitmapLayer::AllocateImpasto()
{
    // Existing relief is kept. BitmapResized does not resize it later, so the two bitmaps can
    // differ in size.
    if (FReliefBitmap->IsEmpty())
        FReliefBitmap->SetSize(FBitmap->Width(), FBitmap->Height(), pfRelief);
}

void TFGEBitmapLayer::BitmapResized()
{
    const int32_t w = FBitmap->Width(), h = FBitmap->Height();
    // The corners are inclusive: a 100 x 50 bitmap gives (0, 0, 99, 49). An empty bitmap leaves
    // the previous rectangle in place.
    if (w > 0 && h > 0)
        FTransformation->SetSourceRect(0.0f, 0.0f, float(w - 1), float(h - 1));
}

void TFGEBitmapLayer::Paint(TFGEBuffer* ColorBuffer, TFGEBuffer* ReliefBuffer, const TFGERect& TileRect)
{
    // The span routines write 4-byte colour and 3-byte relief pixels; a
    // buffer of another depth is not painted into.
    if (ColorBuffer && ColorBuffer->BytesPerPixel() != 4)
        ColorBuffer = nullptr;
    if (ReliefBuffer && ReliefBuffer->BytesPerPixel() != 3)
        ReliefBuffer = nullptr;
    if (FTransformed)
        PaintTransformed(ColorBuffer, ReliefBuffer, TileRect);
    else
        PaintPlain(ColorBuffer, ReliefBuffer, TileRect);
}

// True promises that the colour pass would change nothing; false only means that this is not
// known. Relief is not considered.
bool TFGEBitmapLayer::PaintsNoColourIn(const TFGERect& TileRect)
{
    // A turned or scaled layer is not looked into.
    if (FTransformed)
        return false;
    if (FBitmap->MasterAlpha() == 0)
        return true;
    const TFGERect L{RoundCoord(FLocation.Left), RoundCoord(FLocation.Top), RoundCoord(FLocation.Right),
                     RoundCoord(FLocation.Bottom)};
    const TFGERect I = fge_core::Intersect(L, TileRect);
    if (fge_core::IsEmptyRect(I))
        return true;
    return BitmapDrawsNothingToBuffer(
        FBitmap.get(), {I.Left - L.Left, I.Top - L.Top, I.Right - L.Left, I.Bottom - L.Top},
        SpanBlendTable[FBitmap->Format() % kPixelFormatCount][pfRGBA][FBitmap->BlendMode()]);
}

void TFGEBitmapLayer::PaintPlain(TFGEBuffer* ColorBuffer, TFGEBuffer* ReliefBuffer, const TFGERect& TileRect)
{
    if (FBitmap->MasterAlpha() == 0)
        return;
    const TFGERect L{RoundCoord(FLocation.Left), RoundCoord(FLocation.Top), RoundCoord(FLocation.Right),
                     RoundCoord(FLocation.Bottom)};
    const TFGERect I = fge_core::Intersect(L, TileRect);
    if (fge_core::IsEmptyRect(I))
        return;
    TFGEDrawToBufferRecord record;
    record.DestX = I.Left - TileRect.Left;
    record.DestY = I.Top - TileRect.Top;
    record.SourceRect = {I.Left - L.Left, I.Top - L.Top, I.Right - L.Left, I.Bottom - L.Top};
    if (ColorBuffer) {
        record.DestClipRect = ColorBuffer->GetBoundsRect();
        record.RowRoutine = SpanBlendTable[FBitmap->Format() % kPixelFormatCount][pfRGBA][FBitmap->BlendMode()];
        DrawBitmapToBuffer(ColorBuffer, FBitmap.get(), record);
    }
    // DestX, DestY and SourceRect carry over from the colour pass, which keeps relief pixels
    // aligned with their colour pixels.
    if (ReliefBuffer && !FReliefBitmap->IsEmpty()) {
        record.DestClipRect = ReliefBuffer->GetBoundsRect();
        record.RowRoutine =
            SpanBlendTable[FReliefBitmap->Format() % kPixelFormatCount][pfRelief][FReliefBitmap->BlendMode()];
        DrawBitmapToBuffer(ReliefBuffer, FReliefBitmap.get(), record);
    }
}

void TFGEBitmapLayer::PaintTransformed(TFGEBuffer* ColorBuffer, TFGEBuffer* ReliefBuffer, const TFGERect& TileRect)
{
    const int32_t w = FBitmap->Width(), h = FBitmap->Height();
    TFGEAffineTransformationEx t;
    {
        // The shared transformation is brought up to date and copied under the lock; drawing then
        // uses the copy, so a later change cannot alter it midway. The copy must follow
        // PrepareTransform.
        std::lock_guard guard(FMatrixLock);
        FTransformation->SetSourceRect(0.0f, 0.0f, float(w - 1), float(h - 1));
        RebuildMatrix();
        FTransformation->PrepareTransform();
        t = *FTransformation;
    }
    const TFGERect B = t.GetTransformedBounds();
    const TFGERect I = fge_core::Intersect(TileRect, B);
    if (fge_core::IsEmptyRect(I))
        return;
    TFGETransformToBufferRecord record;
    record.Transformation = &t;
    record.DestClip1 = B;
    record.DestClip2 = B;
    record.DestRect = I;
    record.DestOriginX = I.Left - TileRect.Left;
    record.DestOriginY = I.Top - TileRect.Top;
    if (ColorBuffer) {
        const int f = FBitmap->Format() % kPixelFormatCount;
        // Inclusive corners here, unlike the exclusive right and bottom of SourceRect in
        // PaintPlain.
        record.SourceClip = {0, 0, w - 1, h - 1};
        record.PixelRoutine = PixelBlendTable[f][pfRGBA][FBitmap->BlendMode()];
        record.SpanRoutine = SpanBlendTable[f][pfRGBA][FBitmap->BlendMode()];
        TransformBitmapToBuffer(ColorBuffer, FBitmap.get(), record);
    }
    if (ReliefBuffer && !FReliefBitmap->IsEmpty()) {
        const int f = FReliefBitmap->Format() % kPixelFormatCount;
        record.SourceClip = {0, 0, FReliefBitmap->Width() - 1, FReliefBitmap->Height() - 1};
        record.PixelRoutine = PixelBlendTable[f][pfRelief][FReliefBitmap->BlendMode()];
        record.SpanRoutine = SpanBlendTable[f][pfRelief][FReliefBitmap->BlendMode()];
        TransformBitmapToBuffer(ReliefBuffer, FReliefBitmap.get(), record);
    }
}
