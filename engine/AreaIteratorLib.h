#pragma once
// Area iterators: every operation that changes a whole layer is written as a
// block routine that changes one block of at most 64 x 64 pixels in place.
// An iterator cuts the area into blocks, reads each block out of the tiles,
// calls the routine and writes the block back. When the document window has a
// selection, the area is limited to the selection's bounds and the routine's
// result is mixed into the pixels as they were, weighted by the mask, so that
// no block routine needs to know about selections.
//
// TCVMainThreadAreaIterator runs everything on the calling thread; the
// multi-threaded iterator (ThreadedAreaIterator.h) deals the blocks to worker
// threads made for one run.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TFGEBitmapLayer;
class TFGESelection;

// The block routine: the block rectangle (right and bottom exclusive, in the
// map's pixels), the block's pixels as one linear buffer (rows without
// padding, stride = block width x bytes per pixel), the map's format code and
// the caller's data. It may run on a worker thread, at the same time as other
// calls on other blocks: it touches nothing but its buffer and data that do
// not change during the run.
using TCVAreaBlockRoutine = void (*)(const TFGERect& block, uint8_t* buffer, uint32_t format, void* userData);

// What an iterator needs of a document window: its selection and its view.
struct TCVAreaIteratorForm {
    TFGESelection* Selection = nullptr;
    // Without a view every layer and map iteration returns at once.
    bool HasViewer = false;
    // The view's update bracket around a layer run (may be empty).
    std::function<void()> BeginViewUpdate;
    std::function<void()> EndViewUpdate;
};

// The active document window for CreateAreaIterator. Empty until the shell
// wires it: iterators then see a window without a view and a selection.
extern std::function<TCVAreaIteratorForm()> ActiveAreaIteratorFormHook;
// Processes the application's pending messages while the calling thread
// waits for the workers; empty: Qt's event processing when called on the
// application's thread.
extern std::function<void()> AreaIteratorProcessMessagesHook;

// Selection mixing of the routine's result.
enum TCVAreaSelectionMode : uint8_t {
    asmInside = 0,   // weighted by the mask
    asmClear = 1,    // the selected area is cleared
    asmOutside = 2   // weighted by the inverted mask
};

// Access bits.
inline constexpr uint8_t kAreaAccessRead = 1;
inline constexpr uint8_t kAreaAccessWrite = 2;
// Layer flags of the layer iterations.
inline constexpr uint32_t kAreaLayerBitmap = 1;
inline constexpr uint32_t kAreaLayerRelief = 2;

inline constexpr int32_t kAreaBlockSize = 64;
inline constexpr int32_t kAreaBlockPixels = kAreaBlockSize * kAreaBlockSize;

// The block grid of a rectangle: from its left and top in steps of 64, x in
// the inner loop; the last column and row are narrower.
std::vector<TFGERect> AreaBlocksOf(const TFGERect& rect);
// 1 for an empty map, else ceil(width / 64) x ceil(height / 64).
int32_t CountMapBlocks(const TCustomMap* map);
// The selection's bounds rounded to whole pixels.
TFGERect RoundedSelectionBounds(const TFGESelection* selection);
// The selection's rounded bounds moved into the layer's pixels by its rounded
// location and clamped to the layer bitmap.
TFGERect ClipSelectionToLayer(const TFGESelection* selection, const TFGEBitmapLayer* layer);

// Per-run block buffers: never allocated per block.
struct TCVAreaBlockBuffers {
    std::vector<uint8_t> Read;
    std::vector<uint8_t> Work;
    std::vector<uint8_t> Mask;
    void Prepare(int32_t bytesPerPixel, bool withSelection);
};

// One selection run's fixed arguments.
struct TCVAreaSelectionRun {
    TFGEBitmap* Mask = nullptr;
    TFGERect Placement;        // its left and top: the map's position on the image
    TFGERect SelectionBounds;  // the mask's place on the image
};

class TCVCustomAreaIterator {
public:
    TCVCustomAreaIterator(const TCVAreaIteratorForm& form, bool multiThreaded);
    virtual ~TCVCustomAreaIterator();
    TCVCustomAreaIterator(const TCVCustomAreaIterator&) = delete;
    TCVCustomAreaIterator& operator=(const TCVCustomAreaIterator&) = delete;

    bool MultiThreaded() const { return FMultiThreaded; }
    const TCVAreaIteratorForm& Form() const { return FForm; }
    // Whether the window had a selection when the iterator was made.
    bool UseSelection() const { return FUseSelection; }
    uint8_t SelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(uint8_t value) { FSelectionMode = value; }
    uint8_t Access() const { return FAccess; }
    void SetAccess(uint8_t value) { FAccess = value; }

    // All blocks of a rectangle of the map, no selection.
    virtual void IterateRect(TFGEBitmap* map, const TFGERect& rect, TCVAreaBlockRoutine routine, void* userData);
    // All blocks of the iteration rectangle, mixed by the mask.
    virtual void IterateRectInSelection(TFGEBitmap* map, TFGEBitmap* mask, const TFGERect& rect,
                                        const TFGERect& placement, const TFGERect& selectionBounds,
                                        TCVAreaBlockRoutine routine, void* userData);

    void IterateLayer(TFGEBitmapLayer* layer, TCVAreaBlockRoutine routine, uint32_t layerFlags, void* userData);
    void IterateLayerWhole(TFGEBitmapLayer* layer, TCVAreaBlockRoutine routine, uint32_t layerFlags,
                           void* userData);
    void IterateBitmap(TFGEBitmap* bitmap, TCVAreaBlockRoutine routine, void* userData);
    // A map that stands at the image origin (the active layer's selection bounds).
    void IterateMap(TFGEBitmap* map, TCVAreaBlockRoutine routine, void* userData);

    int32_t CountBlocksWhole(const TFGEBitmapLayer* layer, uint32_t layerFlags) const;
    // The number of routine calls IterateLayer makes.
    int32_t CountBlocks(const TFGEBitmapLayer* layer, uint32_t layerFlags) const;

    // The shared block steps; with a lock every tile access holds it.
    void ProcessPlainBlock(TFGEBitmap* map, const TFGERect& block, TCVAreaBlockRoutine routine, void* userData,
                           TCVAreaBlockBuffers& buffers, std::mutex* tileLock) const;
    void ProcessSelectionBlock(TFGEBitmap* map, const TCVAreaSelectionRun& run, const TFGERect& block,
                               TCVAreaBlockRoutine routine, void* userData, TCVAreaBlockBuffers& buffers,
                               std::mutex* tileLock) const;

private:
    std::vector<TFGEBitmap*> ChosenBitmaps(const TFGEBitmapLayer* layer, uint32_t layerFlags) const;
    void MixSelection(uint8_t format, int32_t bytesPerPixel, int64_t pixels, const uint8_t* mask,
                      const uint8_t* work, uint8_t* read) const;

    TCVAreaIteratorForm FForm;
    bool FMultiThreaded = false;
    bool FUseSelection = false;
    uint8_t FSelectionMode = asmInside;
    uint8_t FAccess = kAreaAccessRead | kAreaAccessWrite;
};

class TCVMainThreadAreaIterator : public TCVCustomAreaIterator {
public:
    using TCVCustomAreaIterator::TCVCustomAreaIterator;

    void IterateRect(TFGEBitmap* map, const TFGERect& rect, TCVAreaBlockRoutine routine, void* userData) override;
    void IterateRectInSelection(TFGEBitmap* map, TFGEBitmap* mask, const TFGERect& rect, const TFGERect& placement,
                                const TFGERect& selectionBounds, TCVAreaBlockRoutine routine,
                                void* userData) override;
};

// The iterator for a window: the main-thread one with the option
// BindToFirstCore, else the multi-threaded one. The caller frees it.
std::unique_ptr<TCVCustomAreaIterator> CreateAreaIteratorForForm(const TCVAreaIteratorForm& form,
                                                                 bool multiThreaded);
// The same for the active document window (ActiveAreaIteratorFormHook).
std::unique_ptr<TCVCustomAreaIterator> CreateAreaIterator(bool multiThreaded);
