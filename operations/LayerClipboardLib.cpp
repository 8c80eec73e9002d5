/*
 * Gathers selected pixels of one layer or of the rendered composite into bitmaps, turns such
 * bitmaps back into a layer, and clears the selected area. Both copy routines work out a source
 * rectangle and the matching rectangle in the selection mask, then send colour and relief
 * separately through CopyThroughSelection, which picks masked or plain copying. The Left and Top
 * they report are document coordinates, and PasteBitmapsAsLayer takes them back together with the
 * size of the document they came from.
 */
#include "operations/LayerClipboardLib.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/ColorFormatConversionLib.h"
#include "operations/FillLayerLib.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"

#include <cmath>

namespace {

int32_t RoundEven(float value)
{
    // With the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(value));
}

bool Selected(const TCVDocumentContext* form)
{
    return form->Selection != nullptr && HasSelection(form);
}

// Copies the source rectangle into a new bitmap of its size (the target's
// colour type given): through the selection mask at maskRect, or whole
// without a selection. With clear the target starts transparent.
void CopyThroughSelection(const TCVDocumentContext* form, TFGEBitmap* source, const TFGERect& rect,
                          TFGEBitmap* target, const TFGERect& maskRect, bool clear)
{
    const TFGERect whole{0, 0, rect.Right - rect.Left, rect.Bottom - rect.Top};
    // Parts the copy does not reach (past the mask or the source) stay
    // transparent too.
    if (clear)
        target->SetFillPixel(0);
    // The mask rectangle must have the same size as rect, since both describe the same pixels in
    // different coordinates. Without a selection it is ignored.
    if (Selected(form))
        MaskedCopy(source, rect, target, whole, form->Selection->Mask(), maskRect, clear);
    else
        CopyMapRect(source, rect, target, clear ? bmRaw : bmBlend, whole);
}

void NewRelief(TFGEBitmap* relief, int32_t width, int32_t height)
{
    relief->SetSize(width, height, pfRelief);
    // The relief copy is blended rather than written raw, so the pixels beneath it show through
    // partly selected places and must be neutral beforehand.
    relief->FillRelief(kNeutralReliefPixel);
}

}  // namespace

TCVCopyResult CopyLayerSelectionPixels(TCVDocumentContext* Form, TFGEBitmap* Colour, TFGEBitmap* Relief,
                                       int32_t& Left, int32_t& Top)
{
    TCVLayer* layer = GetActiveLayer(Form);
    if (layer == nullptr || layer->Kind() == kLayerKindGroup || Colour == nullptr)
        return TCVCopyResult::Nothing;
    TCVContextUpdateScope scope(Form);
    TFGERect r;
    // The rectangle comes back in the layer's own coordinates, not the document's.
    ClipSelectionToLayer(Form, layer, r);
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return TCVCopyResult::Empty;
    const int32_t width = r.Right - r.Left, height = r.Bottom - r.Top;
    const TFGEFloatRect& location = layer->Location();
    TFGERect maskRect{};
    if (Selected(Form)) {
        const TFGEFloatRect& bounds = Form->Selection->Bounds();
        // Shifts layer coordinates to mask coordinates by way of the document. For a layer at Left
        // 100 and selection bounds at Left 120, r.Left is 20 and dx is -20, so the mask is read
        // from column 0.
        const int32_t dx = RoundEven(location.Left - bounds.Left), dy = RoundEven(location.Top - bounds.Top);
        maskRect = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    }
    Colour->SetSize(width, height, pfRGBA);
    CopyThroughSelection(Form, layer->Bitmap(), r, Colour, maskRect, true);
    if (layer->HasImpasto() && Relief != nullptr) {
        NewRelief(Relief, width, height);
        CopyThroughSelection(Form, layer->ReliefBitmap(), r, Relief, maskRect, false);
    }
    Left = RoundEven(float(r.Left) + location.Left);
    Top = RoundEven(float(r.Top) + location.Top);
    return TCVCopyResult::Copied;
}

bool CopyMergedPixels(TCVDocumentContext* Form, TFGEBitmap* Colour, TFGEBitmap* Relief, int32_t& Left,
                      int32_t& Top)
{
    if (Form == nullptr || Form->Document == nullptr || Colour == nullptr)
        return false;
    TCVContextUpdateScope scope(Form);
    const int32_t width = Form->Document->Width(), height = Form->Document->Height();
    // Decided once, so that the merged relief is rendered exactly when it is copied further down.
    const bool withRelief = Form->Document->HasImpastoLayer() && Relief != nullptr;
    TFGEBitmap composite, merged;
    composite.SetSize(width, height, pfRGBA);
    // The composite is blended onto it: it starts transparent, not with
    // whatever its memory held.
    composite.SetFillPixel(0);
    RenderImageToBitmap(Form, &composite, kRenderFreshComposite);
    if (withRelief) {
        NewRelief(&merged, width, height);
        RenderImageToBitmap(Form, &merged, kRenderRelief);
    }
    // Without a selection the whole canvas is copied.
    TFGERect s{0, 0, width, height};
    if (Selected(Form))
        GetSelectionBounds(Form, s);
    if (s.Right <= s.Left || s.Bottom <= s.Top)
        return false;
    // The source rectangle is the selection's own bounds here, so the mask is read from its origin
    // and needs no offset.
    const TFGERect maskRect{0, 0, s.Right - s.Left, s.Bottom - s.Top};
    Colour->SetSize(maskRect.Right, maskRect.Bottom, pfRGBA);
    // A selection reaching past the canvas copies transparent pixels there.
    CopyThroughSelection(Form, &composite, s, Colour, maskRect, true);
    if (withRelief) {
        NewRelief(Relief, maskRect.Right, maskRect.Bottom);
        CopyThroughSelection(Form, &merged, s, Relief, maskRect, false);
    }
    Left = s.Left;
    Top = s.Top;
    return true;
}

bool PasteBitmapsAsLayer(TCVDocumentContext* Form, TFGEBitmap* Colour, TFGEBitmap* Relief, int32_t Left,
                         int32_t Top, int32_t SourceWidth, int32_t SourceHeight)
{
    if (Form == nullptr || Form->Document == nullptr || Colour == nullptr || Colour->IsEmpty())
        return false;
    TCVContextUpdateScope scope(Form);
    // The new layer becomes the active one, which is how it is fetched afterwards. An active group
    // that is expanded takes it as a child instead of having it placed above.
    if (!AddBitmapLayer(Form, GetDefaultLayerName(Form), Colour->Width(), Colour->Height(), Colour->Format(), 0,
                        GetActiveLayerIndex(Form) + 1, 255, 0, bmBlend, true))
        return false;
    TCVLayer* layer = GetActiveLayer(Form);
    if (layer == nullptr)
        return false;
    if (Relief != nullptr && !Relief->IsEmpty()) {
        layer->AllocateImpasto();
        layer->ReliefBitmap()->Assign(Relief);
    }
    layer->Bitmap()->Assign(Colour);
    // The conversion has to follow Assign, because the layer holds the pixels in Colour's format
    // until then.
    if (layer->Bitmap()->Format() != pfRGBA)
        ConvertBitmapColorType(layer->Bitmap(), pfRGBA);
    const int32_t width = layer->Bitmap()->Width(), height = layer->Bitmap()->Height();
    const int32_t docWidth = Form->Document->Width(), docHeight = Form->Document->Height();
    int32_t left = Left, top = Top;
    if (SourceWidth != docWidth || SourceHeight != docHeight) {
        // Each half is truncated separately. A 100 pixel wide document and a 300 pixel wide bitmap
        // give 50 - 150 = -100, so an oversized bitmap hangs over both edges equally.
        left = docWidth / 2 - width / 2;
        top = docHeight / 2 - height / 2;
    }
    layer->SetLocation({float(left), float(top), float(left + width), float(top + height)});
    return true;
}

void ClearSelectedPixels(TCVDocumentContext* Form, uint32_t PaperColor)
{
    TCVLayer* layer = GetActiveLayer(Form);
    if (layer == nullptr || layer->Kind() == kLayerKindGroup)
        return;
    const int32_t index = GetActiveLayerIndex(Form);
    // An RGB bitmap has no alpha channel to clear, so its selected area is painted with the paper
    // colour.
    if (layer->Bitmap()->Format() == pfRGB)
        FillLayerWithColor(Form, index, 255, false, PaperColor & 0xFFFFFFu);
    else
        EraseLayerArea(Form, index);
}
