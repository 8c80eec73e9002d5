#pragma once
// The undo history of one document window: the captioned steps the history
// palette lists and Undo, Redo and a jump to a listed step move through.
// Moving back applies the items of the steps left, newest first; moving
// forward restores the newest state from the latest-state item and then
// moves back again to the target. Main thread only.

#include "engine/FGE_Types.h"
#include "history/UndoRedoItem.h"
#include "paintcore/PaintCore_UndoLink.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TCVDocumentWindowAccess;

// The icon byte of a step; the history palette shows image (icon & 0x7F)
// when that gives 1..13, otherwise image 0.
enum TCVHistoryIcon : uint8_t {
    hiGeneral = 0,
    hiBrush = 1,
    hiMove = 2,
    hiShapeSelection = 3,
    hiGradient = 4,
    hiShape = 5,
    hiText = 6,
    hiLasso = 7,
    hiBucketFill = 8,
    hiMagicWand = 9,
    hiCrop = 10,
    hiEraser = 11,
    hiStamp = 12,
    hiFreeTransform = 13
};

// One slot of the history.
struct TCVHistoryItem {
    QString Caption;
    uint8_t Icon = hiGeneral;
    // Null for a step without data (the base step, the step left by
    // ClearHistory).
    std::unique_ptr<TCVUndoRedoItem> Item;
    // Tells the steps apart for as long as the history lives (slots move
    // when the oldest step drops out).
    uint64_t Serial = 0;
};

// What a move changed: the document rectangle and whether pixels or layer
// geometry changed (the view's projection of the rectangle must then be
// rebuilt; otherwise a repaint is enough).
struct TCVChangedArea {
    TFGERect Rect;
    uint8_t PixelsChanged = 0;
};

inline constexpr int32_t kMinUndoHistoryCount = 1;
inline constexpr int32_t kMaxUndoHistoryCount = 100;

// The option UndoHistoryCount, clamped to 1..100 (20 without options).
int32_t UndoHistoryCountOption();

// It is also the paint core's way into the history: the stroke undo records
// through the TCVPaintCoreUndoLink part.
class TCVUndoRedoManager : public TCVPaintCoreUndoLink {
public:
    // The capacity comes from the option UndoHistoryCount as it is now.
    explicit TCVUndoRedoManager(TCVDocumentWindowAccess* owner);
    // With a given capacity, clamped to 1..100.
    TCVUndoRedoManager(TCVDocumentWindowAccess* owner, int32_t capacity);
    ~TCVUndoRedoManager() override;

    TCVUndoRedoManager(const TCVUndoRedoManager&) = delete;
    TCVUndoRedoManager& operator=(const TCVUndoRedoManager&) = delete;

    TCVDocumentWindowAccess* Owner() const { return FOwner; }
    // The item of the open step; null when none is open (or the open step
    // has no item).
    TCVUndoRedoItem* CurrentItem() const { return FCurrentItem; }
    // The step whose state the document shows; -1 while the history is empty.
    int32_t CurrentIndex() const { return FCurrentIndex; }
    int32_t StepCount() const { return FStepCount; }
    int32_t Capacity() const { return FCapacity; }
    // 0 or 1.
    int32_t OpenStepCount() const { return FOpenSteps; }
    TCVUndoRedoItem* LatestState() const { return FLatestState.get(); }
    // Everything changed since the document last left its newest state.
    const TFGERect& ChangedRect() const { return FChangedRect; }

    // Drops every step and adds one step without data: the base state.
    void Reset(const QString& caption);
    void DropAllSteps();
    // Opens a step with a new empty item unless one is open; whatever is
    // recorded then goes into the step already open.
    void BeginStep(const QString& caption, uint8_t icon) override;
    // As BeginStep, with a ready-made item the history takes over. While a
    // step is open nothing is added and the item stays the caller's (it is
    // handed back).
    std::unique_ptr<TCVUndoRedoItem> BeginStepWithItem(const QString& caption, uint8_t icon,
                                                       std::unique_ptr<TCVUndoRedoItem> item);
    // A surplus EndStep does nothing.
    void EndStep() override;

    // The paint core's records, into the open step's item.
    void AddLayerProperties(TCVLayer* layer) override;
    void AddLayerBitmap(TCVLayer* layer, uint8_t which) override;
    void AddTileCopy(int32_t layerId, const TFGERect& rect, uint8_t which, uint8_t format,
                     TTileManager* grid) override;

    bool Undo(TCVChangedArea& area);
    bool Redo(TCVChangedArea& area);
    // True when the document was moved to another step; a target outside
    // the list is clamped to it.
    bool GoToStep(int32_t target, TCVChangedArea& area);
    // Keeps the current step's caption and icon as the only step, without
    // data; the document is not touched.
    void ClearHistory();
    // Null outside 0 .. StepCount - 1.
    const TCVHistoryItem* GetStep(int32_t index) const;

    // The document's modified state follows the history: the step the
    // document was last saved at (or opened or created with) is the clean
    // one; moving to any other step leaves the window modified (bits 3 when
    // no flags are set), moving back to it clears the window's change flags.
    void MarkSaved();
    // The saved state can no longer be reached by moving through the
    // history (a change that made no step).
    void ForgetSaved();
    bool IsAtSavedStep() const;
    // The window was marked modified. At the saved step with no step open,
    // the change belongs to a step still to come (a tool marks before it
    // records); when the history moves before any step came, the change
    // had none and the saved state is out of reach.
    void NoteModified();
    // A change that never makes a step (the active layer, a layer's
    // visibility or lock, the view aids) at the saved step: the saved state
    // is out of reach.
    void NoteChangeWithoutStep();

private:
    void SetCapacity(int32_t capacity);
    // Adds a step after the current one; readyItem or, with create, a new
    // item becomes the open step's item.
    void AddStep(const QString& caption, uint8_t icon, std::unique_ptr<TCVUndoRedoItem> readyItem, bool create);
    void PrepareLatestState();

    TCVDocumentWindowAccess* FOwner;
    std::vector<TCVHistoryItem> FSlots;
    TCVUndoRedoItem* FCurrentItem = nullptr;
    int32_t FCurrentIndex = -1;
    int32_t FCapacity = 0;
    int32_t FOpenSteps = 0;
    int32_t FStepCount = 0;
    std::unique_ptr<TCVUndoRedoItem> FLatestState;
    TFGERect FChangedRect;
    uint64_t FNextSerial = 1;
    uint64_t FSavedSerial = 0;  // 0: no step holds the saved state
    bool FPendingChange = false;
    bool FMoving = false;  // the facets write back change flags while moving
};
