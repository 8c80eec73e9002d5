/*
 * Cuts a bitmap rectangle into blocks, runs a caller's routine on each block's pixels and stores
 * the result, optionally mixed through a selection mask. The layer and map entry points choose the
 * bitmaps and convert the selection into map pixels, then hand over to the virtual rectangle
 * methods. These walk the block grid and call the shared block steps, which read, compute and
 * write using buffers that are reused throughout a run. Selection mode and access bits live in the
 * iterator, so they must be set before an iteration starts. The creation functions at the end pick
 * the threading variant.
 */
#include "engine/AreaIteratorLib.h"

#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_Selection.h"
#include "engine/ThreadedAreaIterator.h"
#include "foundation/PreferencesManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::function<TCVAreaIteratorForm()> ActiveAreaIteratorFormHook;
std::function<void()> AreaIteratorProcessMessagesHook;

namespace {

int32_t RoundToInt(float value)
{
    // lrint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4. Selection bounds and layer locations all pass through here, so they round alike.
    return static_cast<int32_t>(std::lrint(value));
}

TFGERect Intersect(const TFGERect& a, const TFGERect& b)
{
    TFGERect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
    // Rectangles that merely touch count as disjoint, because right and bottom are exclusive.
    // Returning the default rectangle keeps callers from computing with a negative width or
    // height.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return {};
    return r;
}

bool IsEmptyRect(const TFGERect& r)
{
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

int32_t BlocksAcross(int32_t size)
{
    // Rounds up, so a partial block counts: 64 gives 1, while 65 gives (65 + 63) / 64 = 2.
    return size <= 0 ? 0 : (size + kAreaBlockSize - 1) / kAreaBlockSize;
}

// Runs the bracket's end also when the routine raised.
struct TUpdateBracket {
    explicit TUpdateBracket(TThreadPersistent* object) : Object(object) { Object->BeginUpdate(); }
    ~TUpdateBracket() { Object->EndUpdate(); }
    TThreadPersistent* Object;
};

// Brackets a run with the form's optional view callbacks, the end also being called when a routine
// throws. It keeps a reference, so the form must outlive it.
struct TViewBracket {
    explicit TViewBracket(const TCVAreaIteratorForm& form) : Form(form)
    {
        if (Form.BeginViewUpdate)
            Form.BeginViewUpdate();
    }
    ~TViewBracket()
    {
        if (Form.EndViewUpdate)
            Form.EndViewUpdate();
    }
    const TCVAreaIteratorForm& Form;
};

// Runs the access under the lock when there is one. A null lock means that a single thread does
// all the tile accesses.
template <typename Access>
void Locked(std::mutex* lock, Access access)
{
    if (lock != nullptr) {
        std::lock_guard<std::mutex> guard(*lock);
        access();
    } else {
        access();
    }
}

}  // namespace

std::vector<TFGERect> AreaBlocksOf(const TFGERect& rect)
{
    std::vector<TFGERect> blocks;
    if (IsEmptyRect(rect))
        return blocks;
    blocks.reserve(static_cast<size_t>(BlocksAcross(rect.Right - rect.Left)) *
                   BlocksAcross(rect.Bottom - rect.Top));
    // The grid starts at the rectangle's own corner, not at multiples of 64 in the map. For {10,
    // 0, 100, 70} the columns are 10..74 and 74..100 and the rows 0..64 and 64..70, which makes
    // four blocks.
    for (int32_t y = rect.Top; y < rect.Bottom; y += kAreaBlockSize)
        for (int32_t x = rect.Left; x < rect.Right; x += kAreaBlockSize)
            blocks.push_back({x, y, std::min(x + kAreaBlockSize, rect.Right), std::min(y + kAreaBlockSize, rect.Bottom)});
    return blocks;
}

int32_t CountMapBlocks(const TCustomMap* map)
{
    if (map == nullptr || map->IsEmpty())
        return 1;
    return BlocksAcross(map->Width()) * BlocksAcross(map->Height());
}

TFGERect RoundedSelectionBounds(const TFGESelection* selection)
{
    // The selection is used without a null check; callers inside the iterator get here only when
    // FUseSelection is set.
    const TFGEFloatRect& b = selection->Bounds();
    return {RoundToInt(b.Left), RoundToInt(b.Top), RoundToInt(b.Right), RoundToInt(b.Bottom)};
}

TFGERect ClipSelectionToLayer(const TFGESelection* selection, const TFGEBitmapLayer* layer)
{
    TFGERect r = RoundedSelectionBounds(selection);
    const int32_t dx = RoundToInt(layer->Location().Left);
    const int32_t dy = RoundToInt(layer->Location().Top);
    // Image coordinates become layer coordinates by subtracting the layer's position. A selection
    // from 100 to 300 on a layer at 250 becomes -150 to 50, and a bitmap 100 pixels wide clips
    // that to 0 to 50.
    r = {r.Left - dx, r.Top - dy, r.Right - dx, r.Bottom - dy};
    return Intersect(r, layer->Bitmap()->GetBoundsRect());
}

void TCVAreaBlockBuffers::Prepare(int32_t bytesPerPixel, bool withSelection)
{
    // Sized for a full 64 x 64 block, so the narrower blocks at the right and bottom edges fit
    // without another allocation.
    const size_t size = static_cast<size_t>(kAreaBlockPixels) * std::max(1, bytesPerPixel);
    Read.assign(size, 0);
    if (withSelection) {
        Work.assign(size, 0);
        Mask.assign(kAreaBlockPixels, 0);
    }
}

// ---- TCVCustomAreaIterator

TCVCustomAreaIterator::TCVCustomAreaIterator(const TCVAreaIteratorForm& form, bool multiThreaded)
    : FForm(form), FMultiThreaded(multiThreaded),
      FUseSelection(form.Selection != nullptr && form.Selection->HasSelection())
{
}

TCVCustomAreaIterator::~TCVCustomAreaIterator() = default;

// The base versions do nothing; the iteration itself comes from the derived iterators.
void TCVCustomAreaIterator::IterateRect(TFGEBitmap*, const TFGERect&, TCVAreaBlockRoutine, void*) {}

void TCVCustomAreaIterator::IterateRectInSelection(TFGEBitmap*, TFGEBitmap*, const TFGERect&, const TFGERect&,
                                                   const TFGERect&, TCVAreaBlockRoutine, void*)
{
}

std::vector<TFGEBitmap*> TCVCustomAreaIterator::ChosenBitmaps(const TFGEBitmapLayer* layer,
                                                               uint32_t layerFlags) const
{
    std::vector<TFGEBitmap*> maps;
    if ((layerFlags & kAreaLayerBitmap) != 0)
        maps.push_back(layer->Bitmap());
    // The relief map joins only when it has pixels, so asking for relief on a layer without one is
    // harmless. The bitmap, if chosen, comes first.
    if ((layerFlags & kAreaLayerRelief) != 0 && !layer->ReliefBitmap()->IsEmpty())
        maps.push_back(layer->ReliefBitmap());
    return maps;
}

void TCVCustomAreaIterator::IterateLayer(TFGEBitmapLayer* layer, TCVAreaBlockRoutine routine, uint32_t layerFlags,
                                         void* userData)
{
    if (layer == nullptr || layer->Bitmap()->IsEmpty() || !FForm.HasViewer)
        return;
    // Spans the bitmap and the relief map together, so the view gets one begin and one end for the
    // whole layer.
    TViewBracket view(FForm);
    for (TFGEBitmap* map : ChosenBitmaps(layer, layerFlags)) {
        if (FUseSelection) {
            const TFGEFloatRect& location = layer->Location();
            const TFGERect placement{RoundToInt(location.Left), RoundToInt(location.Top),
                                     RoundToInt(location.Right), RoundToInt(location.Bottom)};
            // The clipped rectangle is in layer pixels, while the placement and the selection
            // bounds stay in image pixels; the block step needs both to find the mask byte
            // belonging to a layer pixel.
            IterateRectInSelection(map, FForm.Selection->Mask(), ClipSelectionToLayer(FForm.Selection, layer),
                                   placement, RoundedSelectionBounds(FForm.Selection), routine, userData);
        } else {
            IterateRect(map, map->GetBoundsRect(), routine, userData);
        }
    }
}

// Ignores the selection and needs no viewer. The view bracket is not opened here either, so any
// view update around the run is up to the caller.
void TCVCustomAreaIterator::IterateLayerWhole(TFGEBitmapLayer* layer, TCVAreaBlockRoutine routine,
                                              uint32_t layerFlags, void* userData)
{
    if (layer == nullptr || layer->Bitmap()->IsEmpty())
        return;
    for (TFGEBitmap* map : ChosenBitmaps(layer, layerFlags))
        IterateRect(map, map->GetBoundsRect(), routine, userData);
}

void TCVCustomAreaIterator::IterateBitmap(TFGEBitmap* bitmap, TCVAreaBlockRoutine routine, void* userData)
{
    if (bitmap == nullptr || bitmap->IsEmpty())
        return;
    IterateRect(bitmap, bitmap->GetBoundsRect(), routine, userData);
}

void TCVCustomAreaIterator::IterateMap(TFGEBitmap* map, TCVAreaBlockRoutine routine, void* userData)
{
    if (map == nullptr || map->IsEmpty() || !FForm.HasViewer)
        return;
    if (FUseSelection) {
        // The map stands at the image origin: the selection's bounds on it.
        const TFGERect bounds = RoundedSelectionBounds(FForm.Selection);
        IterateRectInSelection(map, FForm.Selection->Mask(), Intersect(bounds, map->GetBoundsRect()),
                               map->GetBoundsRect(), bounds, routine, userData);
    } else {
        IterateRect(map, map->GetBoundsRect(), routine, userData);
    }
}

int32_t TCVCustomAreaIterator::CountBlocksWhole(const TFGEBitmapLayer* layer, uint32_t layerFlags) const
{
    int32_t count = CountMapBlocks(layer->Bitmap());
    if ((layerFlags & kAreaLayerRelief) != 0 && !layer->ReliefBitmap()->IsEmpty())
        count *= 2;
    return count;
}

int32_t TCVCustomAreaIterator::CountBlocks(const TFGEBitmapLayer* layer, uint32_t layerFlags) const
{
    if (layer->Bitmap()->IsEmpty())
        return 1;
    int32_t count = 0;
    if (FUseSelection) {
        const TFGERect r = ClipSelectionToLayer(FForm.Selection, layer);
        count = BlocksAcross(r.Right - r.Left) * BlocksAcross(r.Bottom - r.Top);
    } else {
        count = BlocksAcross(layer->Bitmap()->Width()) * BlocksAcross(layer->Bitmap()->Height());
    }
    if ((layerFlags & kAreaLayerRelief) != 0 && !layer->ReliefBitmap()->IsEmpty())
        count *= 2;
    // The result is at least 1, even when the selection misses the layer. A 200 x 100 bitmap
    // without a selection gives 4 x 2 = 8, and 16 with a relief map.
    return std::max(1, count);
}

// Reads, computes and writes one block without a mask. Without read access the buffer still holds
// what an earlier block left there, so the routine must then fill every pixel itself.
void TCVCustomAreaIterator::ProcessPlainBlock(TFGEBitmap* map, const TFGERect& block, TCVAreaBlockRoutine routine,
                                              void* userData, TCVAreaBlockBuffers& buffers,
                                              std::mutex* tileLock) const
{
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(block.Right - block.Left) * map->BytesPerPixel();
    uint8_t* buffer = buffers.Read.data();
    if ((FAccess & kAreaAccessRead) != 0)
        Locked(tileLock, [&] {
            // The tile functions take an inclusive right and bottom, hence the - 1 on the
            // exclusive block edges.
            TileManagerReadRect(map->TileManager(), block.Left, block.Top, block.Right - 1, block.Bottom - 1, buffer,
                                stride);
        });
    // Called outside the lock, so that workers sharing a tile lock can compute different blocks at
    // the same time.
    routine(block, buffer, map->Format(), userData);
    if ((FAccess & kAreaAccessWrite) != 0)
        Locked(tileLock, [&] {
            TileManagerWriteRect(map->TileManager(), block.Left, block.Top, block.Right - 1, block.Bottom - 1, buffer,
                                 stride);
        });
}

// Works in three coordinate systems: the block in map pixels, the same block on the image, and the
// mask, whose origin is the selection's top left corner. The routine's result reaches the map only
// through MixSelection.
void TCVCustomAreaIterator::ProcessSelectionBlock(TFGEBitmap* map, const TCVAreaSelectionRun& run,
                                                  const TFGERect& block, TCVAreaBlockRoutine routine,
                                                  void* userData, TCVAreaBlockBuffers& buffers,
                                                  std::mutex* tileLock) const
{
    const int32_t width = block.Right - block.Left;
    const int32_t height = block.Bottom - block.Top;
    const int32_t bpp = map->BytesPerPixel();
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * bpp;
    const size_t bytes = static_cast<size_t>(stride) * height;

    // 1-2. The mask bytes of the block, 0 outside the selection.
    uint8_t* mask = buffers.Mask.data();
    // The mask buffer is reused, so values from the previous block would otherwise remain wherever
    // this block lies outside the selection.
    std::memset(mask, 0, static_cast<size_t>(width) * height);
    const TFGERect onImage{block.Left + run.Placement.Left, block.Top + run.Placement.Top,
                           block.Right + run.Placement.Left, block.Bottom + run.Placement.Top};
    TFGERect covered = Intersect(onImage, run.SelectionBounds);
    if (run.Mask != nullptr && !run.Mask->IsEmpty()) {
        const TFGERect maskOnImage{run.SelectionBounds.Left, run.SelectionBounds.Top,
                                   run.SelectionBounds.Left + run.Mask->Width(),
                                   run.SelectionBounds.Top + run.Mask->Height()};
        // The mask bitmap can be smaller than the selection bounds; clipping to its real size
        // keeps the read inside it.
        covered = Intersect(covered, maskOnImage);
    } else {
        // With no mask the bytes stay 0: inside and clear modes then change nothing, while outside
        // mode takes the routine's full result.
        covered = {};
    }
    if (!IsEmptyRect(covered)) {
        // Points at the first covered pixel in the block's mask. With the map at 20 and the
        // selection at 50, block columns 0..64 lie at 20..84 on the image; coverage starts at 50,
        // so writing begins in column 30 while reading starts at mask column 0.
        uint8_t* into = mask + static_cast<std::ptrdiff_t>(covered.Top - onImage.Top) * width +
                        (covered.Left - onImage.Left);
        Locked(tileLock, [&] {
            TileManagerReadRect(run.Mask->TileManager(), covered.Left - run.SelectionBounds.Left,
                                covered.Top - run.SelectionBounds.Top, covered.Right - 1 - run.SelectionBounds.Left,
                                covered.Bottom - 1 - run.SelectionBounds.Top, into, width);
        });
    }
    // 3. The block as it is.
    uint8_t* read = buffers.Read.data();
    if ((FAccess & kAreaAccessRead) != 0)
        Locked(tileLock, [&] {
            TileManagerReadRect(map->TileManager(), block.Left, block.Top, block.Right - 1, block.Bottom - 1, read,
                                stride);
        });
    // 4. The routine works on a copy.
    uint8_t* work = buffers.Work.data();
    // The original pixels must survive in the read buffer, because they are the target that the
    // result is blended into.
    std::memcpy(work, read, bytes);
    routine(block, work, map->Format(), userData);
    // 5. Mixed into the block as it was, then written back.
    if ((FAccess & kAreaAccessWrite) != 0) {
        MixSelection(map->Format(), bpp, static_cast<int64_t>(width) * height, mask, work, read);
        Locked(tileLock, [&] {
            TileManagerWriteRect(map->TileManager(), block.Left, block.Top, block.Right - 1, block.Bottom - 1, read,
                                 stride);
        });
    }
}

void TCVCustomAreaIterator::MixSelection(uint8_t format, int32_t bytesPerPixel, int64_t pixels,
                                         const uint8_t* mask, const uint8_t* work, uint8_t* read) const
{
    // The top bit of the format code is masked off before indexing. Source and target share one
    // format, since both buffers come from the same map.
    const TFGEPixelBlendProc blend = PixelBlendTable[format & 0x7F][format & 0x7F][bmBlend];
    switch (FSelectionMode) {
    case asmInside:
    case asmOutside: {
        const bool inverted = FSelectionMode == asmOutside;
        // Without a blend routine for this format the original pixels stay as they are.
        if (blend == nullptr)
            return;
        for (int64_t i = 0; i < pixels; ++i) {
            // Outside mode turns the weight round: a mask value of 200 becomes 55, and an
            // unselected 0 becomes the full 255.
            const uint8_t m = inverted ? static_cast<uint8_t>(255 - mask[i]) : mask[i];
            if (m != 0)
                blend(work + i * bytesPerPixel, read + i * bytesPerPixel, m);
        }
        break;
    }
    // For RGBA and relief the routine's result is ignored and the pixels are cleared directly. RGB
    // has no alpha to lower, so there the routine's result is blended in and must supply the
    // cleared colour.
    case asmClear:
        for (int64_t i = 0; i < pixels; ++i) {
            const uint8_t m = mask[i];
            if (m == 0)
                continue;
            uint8_t* p = read + i * bytesPerPixel;
            switch (format & 0x7F) {
            case pfRGB:
                if (blend != nullptr)
                    blend(work + i * bytesPerPixel, p, m);
                break;
            case pfRGBA:
                // Alpha shrinks to the unselected share 255 - m. Once it reaches 0 the colour
                // bytes are zeroed too, so a fully cleared pixel carries no leftover colour.
                p[3] = Div255Table[(255 - m) * p[3]];
                if (p[3] == 0)
                    std::memset(p, 0, 4);
                break;
            case pfRelief:
                // Not weighted: even a mask value of 1 sets the relief pixel completely to these
                // fixed values.
                p[0] = 128;
                p[1] = 128;
                p[2] = 255;
                break;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
}

// ---- TCVMainThreadAreaIterator

void TCVMainThreadAreaIterator::IterateRect(TFGEBitmap* map, const TFGERect& rect, TCVAreaBlockRoutine routine,
                                            void* userData)
{
    if (map == nullptr || map->IsEmpty() || routine == nullptr)
        return;
    TUpdateBracket bracket(map);
    TCVAreaBlockBuffers buffers;
    // One buffer set serves all blocks, which works because they run one after another. For the
    // same reason the null passed below as lock is enough.
    buffers.Prepare(map->BytesPerPixel(), false);
    for (const TFGERect& block : AreaBlocksOf(Intersect(rect, map->GetBoundsRect())))
        ProcessPlainBlock(map, block, routine, userData, buffers, nullptr);
}

void TCVMainThreadAreaIterator::IterateRectInSelection(TFGEBitmap* map, TFGEBitmap* mask, const TFGERect& rect,
                                                       const TFGERect& placement, const TFGERect& selectionBounds,
                                                       TCVAreaBlockRoutine routine, void* userData)
{
    if (map == nullptr || map->IsEmpty() || routine == nullptr)
        return;
    TUpdateBracket bracket(map);
    TCVAreaBlockBuffers buffers;
    buffers.Prepare(map->BytesPerPixel(), true);
    const TCVAreaSelectionRun run{mask, placement, selectionBounds};
    // The rectangle is clipped again to this map's own bounds, since it was cut to the layer
    // bitmap and the map may be the relief.
    for (const TFGERect& block : AreaBlocksOf(Intersect(rect, map->GetBoundsRect())))
        ProcessSelectionBlock(map, run, block, routine, userData, buffers, nullptr);
}

// ---- creation

std::unique_ptr<TCVCustomAreaIterator> CreateAreaIteratorForForm(const TCVAreaIteratorForm& form,
                                                                 bool multiThreaded)
{
    // Without a preferences manager the option counts as off, which selects the multi-threaded
    // iterator.
    const bool bindToFirstCore =
        PreferencesManager != nullptr && PreferencesManager->GetPreferences()->BindToFirstCore;
    if (bindToFirstCore)
        return std::make_unique<TCVMainThreadAreaIterator>(form, multiThreaded);
    return std::make_unique<TCVMultiThreadedAreaIterator>(form, multiThreaded);
}

std::unique_ptr<TCVCustomAreaIterator> CreateAreaIterator(bool multiThreaded)
{
    // The form is fetched once, at creation, so a later change of active window does not reach the
    // iterator. Without a hook the default form has no viewer: IterateLayer and IterateMap return
    // at once, while IterateBitmap and IterateLayerWhole still work.
    return CreateAreaIteratorForForm(ActiveAreaIteratorFormHook ? ActiveAreaIteratorFormHook() : TCVAreaIteratorForm{},
                                     multiThreaded);
}
