/*
 * Keeps a document's undo history in a fixed number of slots, plus one extra item for the newest
 * state, and moves the document between steps. BeginStep or BeginStepWithItem opens a step, the
 * Add methods record into its item through FCurrentItem, and EndStep closes it. Undo and Redo pick
 * a neighbouring index, and GoToStep makes the move. Step items are applied only backwards, so a
 * move forward restores the newest state first and steps back from there. The saved state is tied
 * to a step's serial, not to its slot index.
 */
#include "history/UndoRedoManager.h"

#include "history/DocumentWindowAccess.h"

#include "foundation/PreferencesManager.h"
#include "history/UndoRedoActiveLayer.h"
#include "history/UndoRedoActiveSelection.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoBitmapLayerProperties.h"
#include "history/UndoRedoFGESelectionSnapshot.h"
#include "history/UndoRedoImageSnapshot.h"
#include "history/UndoRedoLayerPosition.h"
#include "history/UndoRedoSelectionCreation.h"
#include "history/SelectionHolder.h"
#include "history/DocumentWindowAccess.h"

#include <algorithm>

int32_t UndoHistoryCountOption()
{
    const int32_t count = PreferencesManager ? PreferencesManager->GetPreferences()->UndoHistoryCount : 20;
    return std::clamp(count, kMinUndoHistoryCount, kMaxUndoHistoryCount);
}

TCVUndoRedoManager::TCVUndoRedoManager(TCVDocumentWindowAccess* owner)
    : TCVUndoRedoManager(owner, UndoHistoryCountOption())
{
}

TCVUndoRedoManager::TCVUndoRedoManager(TCVDocumentWindowAccess* owner, int32_t capacity) : FOwner(owner)
{
    // The lower bound gives AddStep at least slot 0 to write to: a capacity of 0 becomes 1, and
    // 250 becomes 100.
    SetCapacity(std::clamp(capacity, kMinUndoHistoryCount, kMaxUndoHistoryCount));
    // AddStep clears this item without a null test, so it must exist before the first step is
    // added.
    FLatestState = std::make_unique<TCVUndoRedoItem>();
}

TCVUndoRedoManager::~TCVUndoRedoManager()
{
    FLatestState.reset();
    DropAllSteps();
}

void TCVUndoRedoManager::SetCapacity(int32_t capacity)
{
    // Emptying the vector first destroys the old steps; resize alone would keep those that still
    // fit.
    FSlots.clear();
    FSlots.resize(static_cast<size_t>(capacity));
    FCapacity = capacity;
    FCurrentItem = nullptr;
    FStepCount = 0;
    FCurrentIndex = -1;
    FOpenSteps = 0;
    FChangedRect = {};
}

void TCVUndoRedoManager::DropAllSteps()
{
    // Captions and serials stay behind in the slots. With a step count of 0, GetStep no longer
    // hands them out, and AddStep overwrites them when a slot is used again.
    for (TCVHistoryItem& slot : FSlots)
        slot.Item.reset();
    FCurrentItem = nullptr;
    FStepCount = 0;
    FCurrentIndex = -1;
    FOpenSteps = 0;
}

void TCVUndoRedoManager::Reset(const QString& caption)
{
    DropAllSteps();
    AddStep(caption, hiGeneral, nullptr, false);
}

void TCVUndoRedoManager::AddStep(const QString& caption, uint8_t icon, std::unique_ptr<TCVUndoRedoItem> readyItem,
                                 bool create)
{
    if (FOpenSteps != 0)
        return;
    // The newest state is about to change: what the latest-state item held is stale.
    FLatestState->Clear();
    // A new step after moving back discards the steps ahead. With 5 steps and the current index 2,
    // slots 3 onward are emptied and the count drops to 3; the new step then takes index 3 and the
    // count becomes 4.
    if (FCurrentIndex < FStepCount - 1) {
        for (int32_t k = FCurrentIndex + 1; k < FCapacity; ++k) {
            FSlots[k].Item.reset();
            FSlots[k].Caption.clear();
            FSlots[k].Icon = hiGeneral;
        }
        FStepCount = FCurrentIndex + 1;
    }
    FStepCount = std::min(FStepCount + 1, FCapacity);
    ++FCurrentIndex;
    if (FCurrentIndex > FCapacity - 1) {
        // Full: the oldest step goes, the former step 1 becomes the base.
        FCurrentIndex = FCapacity - 1;
        FSlots[0].Item.reset();
        // With capacity 20, the index went from 19 to 20 and is back at 19; slots 1 to 19 move to
        // 0 to 18, and the new step fills slot 19. The item now in slot 0 is never applied,
        // because stepping back stops above the target.
        std::move(FSlots.begin() + 1, FSlots.end(), FSlots.begin());
    }
    TCVHistoryItem& slot = FSlots[FCurrentIndex];
    slot.Caption = caption;
    slot.Icon = icon;
    slot.Item.reset();
    // Serials start at 1 and each new step takes a fresh one, which leaves 0 free to mean that no
    // step is the saved one.
    slot.Serial = FNextSerial++;
    // A change marked at the saved step is this step's.
    FPendingChange = false;
    // A step without an item is only a list entry: FCurrentItem stays null, so the Add methods
    // record nothing for it.
    if (!readyItem && !create) {
        FCurrentItem = nullptr;
        return;
    }
    slot.Item = readyItem ? std::move(readyItem) : std::make_unique<TCVUndoRedoItem>();
    // The slot owns the item; FCurrentItem only points to it until EndStep.
    FCurrentItem = slot.Item.get();
}

void TCVUndoRedoManager::BeginStep(const QString& caption, uint8_t icon)
{
    if (FOpenSteps != 0)
        return;
    AddStep(caption, icon, nullptr, true);
    // Set after AddStep, which returns at once while a step is open.
    FOpenSteps = 1;
}

std::unique_ptr<TCVUndoRedoItem> TCVUndoRedoManager::BeginStepWithItem(const QString& caption, uint8_t icon,
                                                                       std::unique_ptr<TCVUndoRedoItem> item)
{
    if (FOpenSteps != 0)
        return item;
    // A null item gives a step without data here, because create is false.
    AddStep(caption, icon, std::move(item), false);
    FOpenSteps = 1;
    return nullptr;
}

void TCVUndoRedoManager::EndStep()
{
    FOpenSteps = std::max(FOpenSteps - 1, 0);
    FCurrentItem = nullptr;
}

void TCVUndoRedoManager::AddLayerProperties(TCVLayer* layer)
{
    if (FCurrentItem)
        FCurrentItem->Facet<TCVUndoRedoBitmapLayerProperties>()->AddLayer(layer);
}

void TCVUndoRedoManager::AddLayerBitmap(TCVLayer* layer, uint8_t which)
{
    if (FCurrentItem)
        FCurrentItem->Facet<TCVUndoRedoBitmapLayerData>()->AddLayer(layer, which);
}

void TCVUndoRedoManager::AddTileCopy(int32_t layerId, const TFGERect& rect, uint8_t which, uint8_t format,
                                     TTileManager* grid)
{
    if (FCurrentItem)
        FCurrentItem->Facet<TCVUndoRedoBitmapLayerData>()->AddTileCopy(layerId, rect, which, format, grid);
}

bool TCVUndoRedoManager::Undo(TCVChangedArea& area)
{
    // Index 0 is the base state, with nothing before it. The area is emptied here because
    // GoToStep, which otherwise does it, is not reached.
    if (FCurrentIndex <= 0) {
        area = {};
        return false;
    }
    return GoToStep(FCurrentIndex - 1, area);
}

bool TCVUndoRedoManager::Redo(TCVChangedArea& area)
{
    if (FCurrentIndex + 1 >= FStepCount) {
        area = {};
        return false;
    }
    return GoToStep(FCurrentIndex + 1, area);
}

// Runs before every move back. The HasData tests keep what the first move back captured: after it
// the document shows an older state, which must not be recorded as the newest. AddStep clears the
// item, so the next move back captures afresh.
void TCVUndoRedoManager::PrepareLatestState()
{
    auto* image = FLatestState->Facet<TCVUndoRedoImageSnapshot>();
    if (!image->HasData()) {
        // The first move back since the newest state last changed.
        image->SetMode(kUndoModeRestoreNewest);
        image->Capture(FOwner);
        // Moves back add to this rectangle and a move forward reports it, so it starts empty for
        // each new newest state.
        FChangedRect = {};
        // Every saved selection with its place in the newest list: restoring
        // the newest state puts them back in this order, however the steps
        // undone meanwhile made and deleted them.
        auto* saved = FLatestState->Facet<TCVUndoRedoSelectionCreation>();
        if (TCVSelectionHolder* holder = FOwner ? FOwner->SelectionHolder() : nullptr)
            for (int32_t i = 0; i < holder->Count(); ++i)
                saved->AddSelection(FOwner, holder->GetItem(i));
    }
    auto* selection = FLatestState->Facet<TCVUndoRedoFGESelectionSnapshot>();
    if (!selection->HasData()) {
        selection->SetMode(kUndoModeRestoreNewest);
        selection->Capture(FOwner);
    }
    // The whole layer order and the active layer and saved selection of the
    // newest state, before a step that is undone first takes a layer away
    // or makes one again: captured later, they would miss those layers and
    // redo would stack them wrongly.
    if (auto* order = FLatestState->Facet<TCVUndoRedoLayerPosition>(); !order->HasData())
        order->Capture(FOwner);
    if (auto* active = FLatestState->Facet<TCVUndoRedoActiveLayer>(); !active->HasData())
        active->CaptureActiveLayer(FOwner);
    if (auto* saved = FLatestState->Facet<TCVUndoRedoActiveSelection>(); !saved->HasData())
        saved->Capture(FOwner);
}

// With steps 0 to 5, going from 5 to 2 applies items 5, 4 and 3. Going from 2 to 4 restores the
// newest state and then applies item 5 alone.
bool TCVUndoRedoManager::GoToStep(int32_t target, TCVChangedArea& area)
{
    area = {};
    const int32_t old = FCurrentIndex;
    if (target == old || FStepCount == 0)
        return false;
    target = std::clamp(target, 0, FStepCount - 1);
    FCurrentIndex = target;
    // Clamping can lead back to the current step: target 9 in a list of 4 becomes 3, which is no
    // move when the document is already at 3.
    if (target == old)
        return false;

    auto unite = [&area](const TCVUndoRedoItem& item) {
        area.Rect = UnionUndoRect(area.Rect, item.ChangedRect());
        if (item.PixelsChanged())
            area.PixelsChanged = 1;
    };
    auto stepBack = [&](int32_t from, int32_t to) {
        // The target's own item is not applied, since it would undo the target step as well. Each
        // item also gets the latest-state item, where its facets save current values before they
        // overwrite them.
        for (int32_t k = from; k > to; --k) {
            TCVUndoRedoItem* item = FSlots[k].Item.get();
            if (!item)
                continue;
            item->Apply(FOwner, FLatestState.get(), udStepBack);
            unite(*item);
        }
    };

    if (FPendingChange) {
        FPendingChange = false;
        ForgetSaved();
    }
    // While this is set, NoteModified and NoteChangeWithoutStep do nothing, so what the facets
    // write does not count as an edit.
    FMoving = true;
    if (target < old) {
        PrepareLatestState();
        stepBack(old, target);
        FChangedRect = UnionUndoRect(FChangedRect, area.Rect);
    } else {
        // No latest item is passed, which keeps the facets from saving into the very item being
        // applied.
        FLatestState->Apply(FOwner, nullptr, udRestoreNewest);
        unite(*FLatestState);
        // Everything touched by the moves back may change now, so the collected rectangle replaces
        // the one just united; the pixel flag from unite stays. The steps undone again then add
        // their own areas.
        area.Rect = FChangedRect;
        stepBack(FStepCount - 1, target);
    }
    FMoving = false;
    // The facets may have written back the change flags a step recorded;
    // whether the document counts as modified is where it now stands
    // relative to the saved step.
    if (FOwner) {
        // FCurrentIndex is already the target here, so this tests the step just reached.
        if (IsAtSavedStep())
            FOwner->SetChangeFlags(0);
        else if (FOwner->ChangeFlags() == 0)
            FOwner->SetChangeFlags(3);
    }
    return true;
}

void TCVUndoRedoManager::ClearHistory()
{
    if (FStepCount == 0 || FCurrentIndex < 0)
        return;
    const QString caption = FSlots[FCurrentIndex].Caption;
    const uint8_t icon = FSlots[FCurrentIndex].Icon;
    // AddStep will give slot 0 a new serial and drop the pending change. Both are kept and put
    // back, so a document at its saved step still counts as saved there.
    const uint64_t serial = FSlots[FCurrentIndex].Serial;
    const bool pending = FPendingChange;
    DropAllSteps();
    AddStep(caption, icon, nullptr, false);
    // The document is untouched: the one step left is the one it shows.
    FSlots[0].Serial = serial;
    FPendingChange = pending;
}

const TCVHistoryItem* TCVUndoRedoManager::GetStep(int32_t index) const
{
    if (index < 0 || index >= FStepCount)
        return nullptr;
    // This points into the slots, so a later AddStep can change what it shows, as when a full
    // history shifts down.
    return &FSlots[index];
}

void TCVUndoRedoManager::MarkSaved()
{
    FSavedSerial = FCurrentIndex >= 0 ? FSlots[FCurrentIndex].Serial : 0;
    FPendingChange = false;
}

void TCVUndoRedoManager::ForgetSaved()
{
    FSavedSerial = 0;
}

bool TCVUndoRedoManager::IsAtSavedStep() const
{
    // Once the saved step has dropped out, no later step gets its serial, and this stays false
    // until the next MarkSaved.
    return FSavedSerial != 0 && FCurrentIndex >= 0 && FSlots[FCurrentIndex].Serial == FSavedSerial;
}

void TCVUndoRedoManager::NoteModified()
{
    if (!FMoving && FOpenSteps == 0 && IsAtSavedStep())
        FPendingChange = true;
}

void TCVUndoRedoManager::NoteChangeWithoutStep()
{
    if (!FMoving && FOpenSteps == 0 && IsAtSavedStep())
        ForgetSaved();
}
