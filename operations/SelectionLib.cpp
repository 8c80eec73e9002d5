/*
 * Reads and edits the selection mask that hangs off a document context. Queries fetch the
 * selection through SelectionOf and hand back zero or empty results when there is none, or the
 * layer's whole bitmap when clipping to a layer. Filters go through ChangeSelected, which opens
 * the update bracket, lets the caller re-frame and filter the mask, and trims the result before
 * the bracket closes. The mask covers only its bounds, so any edit that can reach outside them has
 * to enlarge the bounds first. Copying a layer's opacity is the one path where worker threads
 * write the mask, under a lock.
 */
#include "operations/SelectionLib.h"

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionMaskLib.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// A null context and a context without a selection both come out as null, so callers need a single
// test for the two.
TFGESelection* SelectionOf(const TCVDocumentContext* form) { return form ? form->Selection : nullptr; }

bool Selected(const TFGESelection* selection) { return selection && selection->HasSelection(); }

// The selection's update bracket: its outline is rebuilt once at the end.
class SelectionChange {
public:
    // Dereferences the pointer at once, so callers test the selection for null before they open
    // the bracket.
    explicit SelectionChange(TFGESelection* selection) : FSelection(selection) { FSelection->BeginUpdate(); }
    ~SelectionChange()
    {
        FSelection->EndUpdate();
        FSelection->Update();
    }
    // A copy would run the destructor a second time and end the same bracket twice.
    SelectionChange(const SelectionChange&) = delete;
    SelectionChange& operator=(const SelectionChange&) = delete;

private:
    TFGESelection* FSelection;
};

// The view's update bracket of the context.
class ViewUpdate {
public:
    explicit ViewUpdate(TCVDocumentContext* form) : FForm(form) { FForm->BeginUpdate(); }
    ~ViewUpdate() { FForm->EndUpdate(); }
    ViewUpdate(const ViewUpdate&) = delete;
    ViewUpdate& operator=(const ViewUpdate&) = delete;

private:
    TCVDocumentContext* FForm;
};

void Trim(TFGESelection* selection)
{
    // A mask with no non-zero byte has no content rectangle to trim to, so it becomes no selection
    // at all.
    if (MaskMaxValue(selection->Mask()) == 0)
        selection->Clear();
    else
        selection->TrimToContent();
}

// The floating bounds widened by d on every side; the mask is re-framed to
// them, the new margins 0.
void Widen(TFGESelection* selection, float d)
{
    const TFGEFloatRect& b = selection->Bounds();
    selection->SetBounds({b.Left - d, b.Top - d, b.Right + d, b.Bottom + d});
}

// With a selection: the change inside the selection's update bracket, then
// the bounds trimmed.
template <typename Change>
void ChangeSelected(TCVDocumentContext* form, Change&& change)
{
    TFGESelection* selection = SelectionOf(form);
    if (!Selected(selection))
        return;
    // Declared before the change runs, so it is destroyed after Trim and the outline is rebuilt
    // from the trimmed mask.
    SelectionChange bracket(selection);
    change(selection);
    Trim(selection);
}

// Shared by all blocks of one opacity copy; Lock lets one thread at a time write into Mask.
struct OpacityBlocks {
    TTileManager* Mask = nullptr;
    std::mutex Lock;
};

// One block of the layer: its alpha bytes go to the same place of the mask.
void CopyAlphaBlock(const TFGERect& block, uint8_t* buffer, uint32_t, void* userData)
{
    // The block coordinates fit the mask unshifted, because SelectLayerOpacity gives the mask the
    // size of the layer's bitmap. Alpha is gathered on the thread's own stack, so the lock is held
    // for the write alone.
    auto* run = static_cast<OpacityBlocks*>(userData);
    const int32_t w = block.Right - block.Left, h = block.Bottom - block.Top;
    if (w <= 0 || h <= 0)
        return;
    uint8_t alpha[kAreaBlockPixels];
    const int32_t count = std::min(w * h, kAreaBlockPixels);
    for (int32_t i = 0; i < count; ++i)
        alpha[i] = buffer[4 * i + 3];
    std::lock_guard<std::mutex> hold(run->Lock);
    // The write takes inclusive corners, hence the minus 1, and w as the stride because the alpha
    // rows are packed without gaps.
    TileManagerWriteRect(run->Mask, block.Left, block.Top, block.Right - 1, block.Bottom - 1, alpha, w);
}

}  // namespace

// --- queries -----------------------------------------------------------------

bool HasSelection(const TCVDocumentContext* Form) { return Selected(SelectionOf(Form)); }

int32_t GetSelectionCoverage(const TCVDocumentContext* Form)
{
    const TFGESelection* selection = SelectionOf(Form);
    if (!selection)
        return 0;
    const uint8_t m = SelectionMaxMaskValue(selection);
    return m == 0 ? 0 : (m < 128 ? 1 : 2);
}

void GetSelectionBounds(const TCVDocumentContext* Form, TFGERect& Rect)
{
    const TFGESelection* selection = SelectionOf(Form);
    Rect = Selected(selection) ? RoundedSelectionBounds(selection) : TFGERect{};
}

void ClipSelectionToLayer(const TCVDocumentContext* Viewer, const TCVLayer* Layer, TFGERect& Rect)
{
    // Emptied first, so that each early return leaves an empty rectangle.
    Rect = {};
    if (!Viewer || !Layer || Layer->Kind() == kLayerKindGroup)
        return;
    const TFGESelection* selection = SelectionOf(Viewer);
    // The two-argument call picks the overload that takes a selection; it is not a recursion.
    Rect = Selected(selection) ? ClipSelectionToLayer(selection, Layer) : Layer->Bitmap()->GetBoundsRect();
}

void GetLayerSelectionBounds(const TCVDocumentContext* Form, TFGERect& Rect)
{
    ClipSelectionToLayer(Form, GetActiveLayer(Form), Rect);
}

void GetLayerSelectionBoundsOf(const TCVDocumentContext* Form, const TCVLayer* Layer, TFGERect& Rect)
{
    ClipSelectionToLayer(Form, Layer, Rect);
}

std::vector<uint8_t> CopySelectedLayerPixels(const TCVDocumentContext* Form, int32_t& Width, int32_t& Height,
                                             int32_t& BytesPerPixel)
{
    Width = Height = BytesPerPixel = 0;
    const TFGESelection* selection = SelectionOf(Form);
    const TCVLayer* layer = GetActiveLayer(Form);
    if (!layer || !Selected(selection))
        return {};
    const TFGERect bounds = RoundedSelectionBounds(selection);
    const int32_t w = bounds.Right - bounds.Left, h = bounds.Bottom - bounds.Top;
    TFGEBitmap* bitmap = layer->Bitmap();
    const int32_t bpp = std::max<int32_t>(bitmap->BytesPerPixel(), 1);
    if (w <= 0 || h <= 0)
        return {};
    // Widened to size_t before multiplying, so large bounds do not overflow 32-bit arithmetic.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(bpp), 0);
    // The part of the bounds the layer covers, in the layer's pixels.
    const int32_t lx = static_cast<int32_t>(std::lrint(layer->Location().Left));
    const int32_t ly = static_cast<int32_t>(std::lrint(layer->Location().Top));
    // Example across: bounds 10 to 50 and a 100 pixel wide layer at 30 give part 0 to 20. Those
    // pixels start at column 0 + 30 - 10 = 20 of the buffer, and columns 0 to 19 stay zero.
    const TFGERect part{std::max(bounds.Left - lx, 0), std::max(bounds.Top - ly, 0),
                        std::min(bounds.Right - lx, bitmap->Width()), std::min(bounds.Bottom - ly, bitmap->Height())};
    // Without overlap part is empty or inverted; the read is skipped and the zero-filled buffer is
    // still returned with its full size.
    if (!bitmap->IsEmpty() && part.Right > part.Left && part.Bottom > part.Top) {
        const std::ptrdiff_t stride = std::ptrdiff_t(w) * bpp;
        uint8_t* first = pixels.data() + (part.Top + ly - bounds.Top) * stride + (part.Left + lx - bounds.Left) * bpp;
        TileManagerReadRect(bitmap->TileManager(), part.Left, part.Top, part.Right - 1, part.Bottom - 1, first,
                            stride);
    }
    Width = w;
    Height = h;
    BytesPerPixel = bpp;
    return pixels;
}

// --- changes -------------------------------------------------------------------

void SetSelectionOutlineVisible(TCVDocumentContext* Form, bool Visible)
{
    if (TFGESelection* selection = SelectionOf(Form))
        selection->SetAntsEnabled(Visible);
}

void SelectAll(TCVDocumentContext* Form)
{
    TFGESelection* selection = SelectionOf(Form);
    if (!selection || !Form->Document)
        return;
    SetSelectionRect(Form, {0, 0, Form->Document->Width(), Form->Document->Height()}, 255);
}

void SetSelectionRect(TCVDocumentContext* Form, const TFGERect& Rect, uint8_t Coverage)
{
    TFGESelection* selection = SelectionOf(Form);
    if (!selection)
        return;
    // Opened before Clear, so that clearing and building the new mask share one outline rebuild.
    // An empty or inverted rectangle returns after Clear and so acts as a deselect.
    SelectionChange change(selection);
    selection->Clear();
    const int32_t w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    if (w <= 0 || h <= 0)
        return;
    selection->SetMaskSize(w, h, Rect.Left, Rect.Top);
    selection->Mask()->FillGray(Coverage);
}

void Deselect(TCVDocumentContext* Form)
{
    TFGESelection* selection = SelectionOf(Form);
    if (Selected(selection))
        selection->Clear();
}

void InvertSelection(TCVDocumentContext* Form)
{
    TFGESelection* selection = SelectionOf(Form);
    if (!Selected(selection) || !Form->Document)
        return;
    SelectionChange change(selection);
    // The bounds must reach the canvas edges before inverting, or only pixels inside the old
    // bounds would flip. With columns 0 to 49 of a 100 pixel wide canvas fully selected, the added
    // columns 50 to 99 turn from 0 to 255 and Trim moves the left bound to 50.
    selection->SetBounds({0.0f, 0.0f, float(Form->Document->Width()), float(Form->Document->Height())});
    selection->Invert();
    Trim(selection);
}

void SelectLayerOpacity(TCVDocumentContext* Form, TCVLayer* Layer)
{
    TFGESelection* selection = SelectionOf(Form);
    // The format test guards CopyAlphaBlock, which takes byte 3 of every 4 as alpha.
    if (!selection || !Layer || Layer->Kind() == kLayerKindGroup || Layer->Bitmap()->Format() != pfRGBA)
        return;
    // Destroyed in reverse order: the selection's bracket closes and updates the outline while the
    // view's bracket is still open.
    ViewUpdate view(Form);
    SelectionChange change(selection);
    selection->Clear();
    TFGEBitmap* bitmap = Layer->Bitmap();
    // The old selection is already cleared here, so an empty layer leaves nothing selected.
    if (bitmap->IsEmpty())
        return;
    selection->SetMaskSize(bitmap->Width(), bitmap->Height(), static_cast<int32_t>(std::lrint(Layer->Location().Left)),
                           static_cast<int32_t>(std::lrint(Layer->Location().Top)));
    // Lives in this stack frame and is passed to the blocks by pointer, so the iteration must be
    // done with it before this routine returns.
    OpacityBlocks run;
    run.Mask = selection->Mask()->TileManager();
    TCVAreaIteratorForm form;
    form.HasViewer = true;
    std::unique_ptr<TCVCustomAreaIterator> iterator = CreateAreaIteratorForForm(form, true);
    iterator->SetAccess(kAreaAccessRead);
    iterator->IterateLayerWhole(Layer, &CopyAlphaBlock, kAreaLayerBitmap, &run);
    // A fully transparent layer yields a mask of zeros, which Trim turns into no selection.
    Trim(selection);
}

void FeatherSelection(TCVDocumentContext* Form, int32_t Radius)
{
    ChangeSelected(Form, [&](TFGESelection* selection) {
        // The halving is an integer division: Radius 3 gives ceil(10.5) = 11, so margin 5 and a
        // blur radius of 6.
        const int32_t margin = static_cast<int32_t>(std::ceil(double(Radius) * 3.5)) / 2;
        // Must come before the blur, which works in place and repeats the edge values outward.
        // Without the zero margin a solid rectangle would see only 255 around it and stay
        // unchanged.
        Widen(selection, float(margin));
        BlurMask(selection->Mask(), true, float(2 * Radius));
    });
}

void ExpandSelection(TCVDocumentContext* Form, int32_t Pixels)
{
    ChangeSelected(Form, [&](TFGESelection* selection) {
        // Halved with the remainder dropped, but at least 1: Pixels 7 gives 3, and 1 or 0 gives 1.
        const int32_t r = std::max(1, Pixels / 2);
        // The disc reaches exactly r pixels each way, and dilation cannot write outside the
        // bitmap, so this much room is made first.
        Widen(selection, float(r));
        DilateMask(selection->Mask(), r, true);
    });
}

void ContractSelection(TCVDocumentContext* Form, int32_t Pixels)
{
    ChangeSelected(Form, [&](TFGESelection* selection) {
        // No widening, as erosion never grows the mask. Passing false makes everything outside
        // count as 0, so a solid selection that fills its bounds shrinks from its edges. With
        // Pixels 6 the radius is 3, and a band 5 pixels wide vanishes and ends up deselected.
        ErodeMask(selection->Mask(), std::max(1, Pixels / 2), false, true);
    });
}

void TrimSelection(TCVDocumentContext* Form)
{
    // The change is empty on purpose: the bracket and the trim in ChangeSelected do all the work.
    ChangeSelected(Form, [](TFGESelection*) {});
}
