/*
 * Fills undo steps with the state that selection, guide, layer and whole-image commands change.
 * Nearly every routine hands a lambda to RecordStep, which opens a step on the window's undo
 * manager, lets the lambda add facets to the step's item and closes it; the helpers above the
 * routines pick the facets and set their modes. Flattening and merging visible layers or a group
 * come in two halves: the first leaves the step open and EndMerge adds the result to the same
 * item. A text edit waits outside the history in PendingTextEdit until EndTextEditUndo turns it
 * into a step or writes it back.
 */
#include "history/UndoRecording.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoActiveLayer.h"
#include "history/UndoRedoActiveSelection.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoBitmapLayerProperties.h"
#include "history/UndoRedoFGESelectionCreation.h"
#include "history/UndoRedoFGESelectionData.h"
#include "history/UndoRedoFGESelectionDeletion.h"
#include "history/UndoRedoGroupLayerProperties.h"
#include "history/UndoRedoGuideClear.h"
#include "history/UndoRedoGuideCreation.h"
#include "history/UndoRedoGuideData.h"
#include "history/UndoRedoImageSnapshot.h"
#include "history/UndoRedoLayerCreation.h"
#include "history/UndoRedoLayerDeletion.h"
#include "history/UndoRedoLayerPosition.h"
#include "history/UndoRedoLayerProperties.h"
#include "history/UndoRedoManager.h"
#include "history/UndoRedoSelectionCreation.h"
#include "history/UndoRedoSelectionData.h"
#include "history/UndoRedoSelectionDeletion.h"
#include "history/UndoRedoSelectionProperties.h"
#include "history/UndoRedoTextLayerProperties.h"

#include <vector>

namespace {

// One slot serves all windows, so while an edit is pending a second BeginTextEditUndo changes
// nothing, even when it is called for another window.
std::unique_ptr<TCVPluginUndoItem> PendingTextEdit;

// LeaveOpen is for the first half of a merge, whose result can only be recorded once the command
// has run. The other routines close their step at once.
enum class TStepEnd { Close, LeaveOpen };

// The frame of every routine: the window's step is opened, filled when it
// has an item, and closed unless the routine leaves it open.
template <typename Record>
void RecordStep(TCVDocumentWindowAccess* window, const QString& caption, uint8_t icon, TStepEnd end,
                Record&& record)
{
    // A null window is treated like one without a history, so callers need not check before
    // recording.
    TCVUndoRedoManager* manager = window ? window->UndoManager() : nullptr;
    if (!manager)
        return;
    manager->BeginStep(caption, icon);
    // The lambda runs right here, before RecordStep returns, which is why the routines can capture
    // their parameters by reference. When the step has no item the lambda is skipped, but EndStep
    // still balances BeginStep.
    if (TCVUndoRedoItem* item = manager->CurrentItem())
        record(*item);
    if (end == TStepEnd::Close)
        manager->EndStep();
}

// The common case: general icon, step closed at once. A routine that needs its own icon or an open
// step calls the longer form.
template <typename Record>
void RecordStep(TCVDocumentWindowAccess* window, const QString& caption, Record&& record)
{
    RecordStep(window, caption, hiGeneral, TStepEnd::Close, std::forward<Record>(record));
}

// The mode is set on the facet, not on a single entry. A routine must therefore use one mode for
// all the layers it adds to the same facet type within a step.
template <typename Facet>
Facet* WithMode(TCVUndoRedoItem& item, uint8_t mode)
{
    Facet* facet = item.Facet<Facet>();
    facet->SetMode(mode);
    return facet;
}

// Takes the active layer as it is at this moment, so it fits routines that run before their
// command. Those that run after an insertion pass the earlier index to Capture instead.
void ActiveLayer(TCVUndoRedoItem& item, TCVDocumentWindowAccess* window)
{
    item.Facet<TCVUndoRedoActiveLayer>()->CaptureActiveLayer(window);
}

void Order(TCVUndoRedoItem& item, TCVDocumentWindowAccess* window)
{
    item.Facet<TCVUndoRedoLayerPosition>()->Capture(window);
}

// Covers only what does not depend on the layer's kind; KindProperties adds the rest. Some
// routines need just this part, for example for the members of a group that is dissolved.
void GeneralProperties(TCVUndoRedoItem& item, TCVLayer* layer, uint8_t mode)
{
    WithMode<TCVUndoRedoLayerProperties>(item, mode)->AddLayer(layer);
}

// By the layer's kind: bitmap, text (rendered again when written back) or
// group properties; the facet used gets the mode.
void KindProperties(TCVUndoRedoItem& item, TCVLayer* layer, uint8_t mode)
{
    // A null layer, like an unknown kind below, records nothing, so a looked-up layer can be
    // passed on without a check.
    if (!layer)
        return;
    switch (layer->Kind()) {
    case kLayerKindBitmap: WithMode<TCVUndoRedoBitmapLayerProperties>(item, mode)->AddLayer(layer); break;
    // The 1 is what asks for the text to be rendered again on write-back. Routines whose command
    // leaves the pixels alone bypass this function for text layers and pass 0.
    case kLayerKindText: WithMode<TCVUndoRedoTextLayerProperties>(item, mode)->AddLayer(layer, 1); break;
    case kLayerKindGroup: WithMode<TCVUndoRedoGroupLayerProperties>(item, mode)->AddLayer(layer); break;
    default: break;
    }
}

// The colour bitmap and the relief bitmap. An empty relief is recorded as
// empty: a command that gives the layer relief (a merge with a layer that
// has some, into a bitmap or a text layer) has it taken away again on undo.
void Pixels(TCVUndoRedoItem& item, TCVLayer* layer)
{
    // Nothing is recorded for a group itself; its members' pixels are added by separate calls for
    // each member.
    if (!layer || layer->Kind() == kLayerKindGroup)
        return;
    auto* data = item.Facet<TCVUndoRedoBitmapLayerData>();
    data->AddLayer(layer, kUndoColorBitmap);
    data->AddLayer(layer, kUndoReliefBitmap);
}

// The check is repeated before the mode is set, so that a null layer or a group leaves the pixel
// facet and its mode untouched.
void Pixels(TCVUndoRedoItem& item, TCVLayer* layer, uint8_t mode)
{
    if (!layer || layer->Kind() == kLayerKindGroup)
        return;
    item.Facet<TCVUndoRedoBitmapLayerData>()->SetMode(mode);
    Pixels(item, layer);
}

// Everything needed to fill a layer that undo or redo makes anew: RecreateUndoLayer gives it only
// an id, a place and a kind. Created and Deleted are therefore paired with this, or with the same
// parts called one by one.
void FullRecord(TCVUndoRedoItem& item, TCVLayer* layer, uint8_t mode)
{
    if (!layer)
        return;
    GeneralProperties(item, layer, mode);
    KindProperties(item, layer, mode);
    Pixels(item, layer, mode);
}

void Created(TCVUndoRedoItem& item, TCVLayer* layer) { item.Facet<TCVUndoRedoLayerCreation>()->AddLayer(layer); }
void Deleted(TCVUndoRedoItem& item, TCVLayer* layer) { item.Facet<TCVUndoRedoLayerDeletion>()->AddLayer(layer); }

// The mode follows what happens to the selection: kUndoModeStepBack when it goes,
// kUndoModeRestoreNewest when it has just been made, kUndoModeBoth when it is changed in place.
void SelectionMask(TCVUndoRedoItem& item, TCVDocumentWindowAccess* window, uint8_t mode)
{
    auto* data = item.Facet<TCVUndoRedoFGESelectionData>();
    data->Capture(window);
    data->SetMode(mode);
}

// The document's selection goes with the command: it comes back on undo.
void SelectionRemoved(TCVUndoRedoItem& item, TCVDocumentWindowAccess* window)
{
    // Two facets share the work: this one notes that the selection goes, the next holds the mask
    // it had. Both read the window now, so the selection must still be there when this is called.
    item.Facet<TCVUndoRedoFGESelectionDeletion>()->Capture(window);
    SelectionMask(item, window, kUndoModeStepBack);
}

void ImageSnapshot(TCVUndoRedoItem& item, TCVDocumentWindowAccess* window)
{
    WithMode<TCVUndoRedoImageSnapshot>(item, kUndoModeStepBack)->Capture(window);
}

// Index 0 is the bottom layer. Empty places are skipped, so callers can use each pointer
// unchecked; the vector only borrows the layers and must not outlive a change to the stack.
std::vector<TCVLayer*> LayersBottomFirst(TCVDocumentWindowAccess* window)
{
    std::vector<TCVLayer*> layers;
    const int32_t count = GetLayerCount(window);
    for (int32_t i = 0; i < count; ++i)
        if (TCVLayer* layer = GetLayer(window, i))
            layers.push_back(layer);
    return layers;
}

// A bitmap layer's place, opacity, blend mode and pixels.
void BitmapLayerWhole(TCVUndoRedoItem& item, TCVLayer* layer)
{
    // Sets no mode, so both facets keep the one they already have. Callers check for a bitmap
    // layer first, since these properties are for that kind alone.
    item.Facet<TCVUndoRedoBitmapLayerProperties>()->AddLayer(layer);
    Pixels(item, layer);
}

// Flattening and merging the visible layers: every layer (every visible
// one), bottom first, is recorded whole and as deleted; the step stays open.
void BeginMergeLayersUndo(TCVDocumentWindowAccess* window, const QString& caption, bool visibleOnly)
{
    RecordStep(window, caption, hiGeneral, TStepEnd::LeaveOpen, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        Order(step, window);
        for (TCVLayer* layer : LayersBottomFirst(window)) {
            // A hidden layer outlives a merge of the visible ones, so it is neither recorded nor
            // marked as deleted. Flattening passes false and takes hidden layers along.
            if (visibleOnly && !layer->Visible())
                continue;
            // The mode is kUndoModeBoth, not kUndoModeStepBack as in a plain deletion, because
            // EndMerge adds the result layer to these same facets and its content is needed for
            // redo.
            FullRecord(step, layer, kUndoModeBoth);
            Deleted(step, layer);
        }
    });
}

// Must run after the command has made the merged layer the active one, because the result is found
// through the active index. It also relies on the step opened by the first half still being the
// current one.
void EndMerge(TCVDocumentWindowAccess* window)
{
    TCVUndoRedoManager* manager = window ? window->UndoManager() : nullptr;
    if (!manager)
        return;
    if (TCVUndoRedoItem* item = manager->CurrentItem()) {
        TCVLayer* result = GetLayer(window, GetActiveLayerIndex(window));
        FullRecord(*item, result, kUndoModeBoth);
        Created(*item, result);
    }
    manager->EndStep();
}

}  // namespace

// --- saved and document selections -----------------------------------------

void RecordStoredSelectionCreateUndo(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item,
                                     const QString& caption, int32_t activeIndexBefore)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        // The saved selection is already in the list, so the window's own index may point at it by
        // now. The caller's earlier index is what undo has to make active again.
        step.Facet<TCVUndoRedoActiveSelection>()->CaptureIndex(window, activeIndexBefore);
        // Name and mask are needed only for redo, as undo takes the whole saved selection away.
        WithMode<TCVUndoRedoSelectionProperties>(step, kUndoModeRestoreNewest)->AddSelection(item);
        WithMode<TCVUndoRedoSelectionData>(step, kUndoModeRestoreNewest)->AddSelection(item);
        step.Facet<TCVUndoRedoSelectionCreation>()->AddSelection(window, item);
    });
}

void RecordSelectionCreateUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        step.Facet<TCVUndoRedoFGESelectionCreation>()->Capture(window);
        // The mask is read after the selection was made, so this is the state that redo puts back.
        // Before the command there was no mask to keep.
        SelectionMask(step, window, kUndoModeRestoreNewest);
    });
}

void RecordSelectionDeleteUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) { SelectionRemoved(step, window); });
}

void RecordStoredSelectionDeleteUndo(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item,
                                     const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        // Nothing has been deleted yet, so the window's own index is still the right one and no
        // earlier index has to be passed in.
        step.Facet<TCVUndoRedoActiveSelection>()->Capture(window);
        WithMode<TCVUndoRedoSelectionProperties>(step, kUndoModeStepBack)->AddSelection(item);
        WithMode<TCVUndoRedoSelectionData>(step, kUndoModeStepBack)->AddSelection(item);
        step.Facet<TCVUndoRedoSelectionDeletion>()->AddSelection(window, item);
    });
}

void RecordSelectionChangeUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    // The selection exists before and after the command, so its mask alone is enough and no
    // creation or deletion facet is added.
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) { SelectionMask(step, window, kUndoModeBoth); });
}

void RecordStoredSelectionPropertiesUndo(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item,
                                         const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        step.Facet<TCVUndoRedoActiveSelection>()->Capture(window);
        // The mask is left out because a new name does not touch it;
        // RecordStoredSelectionChangeUndo adds it for commands that do.
        WithMode<TCVUndoRedoSelectionProperties>(step, kUndoModeBoth)->AddSelection(item);
    });
}

void RecordStoredSelectionChangeUndo(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item,
                                     const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        step.Facet<TCVUndoRedoActiveSelection>()->Capture(window);
        WithMode<TCVUndoRedoSelectionProperties>(step, kUndoModeBoth)->AddSelection(item);
        WithMode<TCVUndoRedoSelectionData>(step, kUndoModeBoth)->AddSelection(item);
    });
}

// --- layers -------------------------------------------------------------------

void RecordClearGuidesUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        // Both captures have to see the guides as they stand before clearing, so the call must
        // come ahead of the command.
        step.Facet<TCVUndoRedoGuideData>()->Capture(window);
        step.Facet<TCVUndoRedoGuideClear>()->Capture(window);
    });
}

void RecordNewGuideUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        // The guide data is taken just as for clearing; the second facet is what tells a new guide
        // from a clearing.
        step.Facet<TCVUndoRedoGuideData>()->Capture(window);
        step.Facet<TCVUndoRedoGuideCreation>()->Capture(window);
    });
}

void RecordLayerOrderUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        Order(step, window);
        // Only the active layer's own properties go in; for the other layers the step holds
        // nothing but their order. A command that changes the properties of another layer needs a
        // different routine.
        GeneralProperties(step, GetLayer(window, GetActiveLayerIndex(window)), kUndoModeBoth);
    });
}

void RecordLayerPropertiesUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        GeneralProperties(step, layer, kUndoModeBoth);
        // A group's new colour label goes to its members: their own labels
        // are recorded with it and come back on undo.
        if (TCVGroupLayer* group = AsGroupLayer(layer))
            for (TCVLayer* member : group->Children())
                GeneralProperties(step, member, kUndoModeBoth);
    });
}

void RecordLayerKindPropertiesUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        // Opacity and blend mode leave a text layer's pixels as they are:
        // its text is not drawn again over them (a layer merged into it).
        if (layer && layer->Kind() == kLayerKindText)
            WithMode<TCVUndoRedoTextLayerProperties>(step, kUndoModeBoth)->AddLayer(layer, 0);
        else
            KindProperties(step, layer, kUndoModeBoth);
    });
}

void RecordLayerPixelsUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption,
                           uint8_t bitmaps, const TFGERect& rect, bool selectionRemoved)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        if (selectionRemoved)
            SelectionRemoved(step, window);
        ActiveLayer(step, window);
        auto* data = step.Facet<TCVUndoRedoBitmapLayerData>();
        // The two bits are tested separately: 1 records colour only, 2 relief only and 3 both,
        // each limited to the same rectangle.
        if (bitmaps & kUndoColorPixels)
            data->AddLayerRect(layer, rect, kUndoColorBitmap);
        // Unlike Pixels, this adds no entry for a layer without relief: with bitmaps 3 such a
        // layer gets the colour entry alone.
        if ((bitmaps & kUndoReliefPixels) && layer && layer->HasImpasto())
            data->AddLayerRect(layer, rect, kUndoReliefBitmap);
    });
}

void RecordLayerContentUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption,
                            uint8_t bitmaps, bool selectionRemoved)
{
    RecordLayerPixelsUndo(window, layer, caption, bitmaps, {}, selectionRemoved);
}

void RecordNewLayerUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption, uint8_t icon,
                        bool withSelection, int32_t activeIndexBefore)
{
    RecordStep(window, caption, icon, TStepEnd::Close, [&](TCVUndoRedoItem& step) {
        // The layer is already inserted at this point, but the selection must not be gone yet,
        // since its mask is captured from the window here.
        if (withSelection)
            SelectionRemoved(step, window);
        // The new layer may already be the active one, so the index from before the insertion
        // comes from the caller.
        step.Facet<TCVUndoRedoActiveLayer>()->Capture(window, activeIndexBefore);
        // Undo removes the layer, so its content matters only for redo, which makes it again.
        FullRecord(step, layer, kUndoModeRestoreNewest);
        Created(step, layer);
    });
}

void RecordLayerDeletionUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        // The reverse of a new layer: the content is needed for undo only, as redo simply deletes
        // the layer again. It has to be read while the layer still exists.
        FullRecord(step, layer, kUndoModeStepBack);
        Deleted(step, layer);
    });
}

void RecordGroupDeletionUndo(TCVDocumentWindowAccess* window, TCVLayer* group, const QString& caption,
                             bool withContents)
{
    // Checked before RecordStep, so that a layer of another kind leaves no empty step in the
    // history.
    TCVGroupLayer* asGroup = AsGroupLayer(group);
    if (!asGroup)
        return;
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        Order(step, window);
        GeneralProperties(step, asGroup, kUndoModeStepBack);
        KindProperties(step, asGroup, kUndoModeStepBack);
        Deleted(step, asGroup);
        for (TCVLayer* member : asGroup->Children()) {
            // Recorded for members that stay as well, since losing their group changes them too.
            // Example: for a group of three, withContents false gives four general entries and one
            // deletion, the group's; true gives four of each.
            GeneralProperties(step, member, kUndoModeStepBack);
            if (!withContents)
                continue;
            KindProperties(step, member, kUndoModeStepBack);
            Pixels(step, member, kUndoModeStepBack);
            Deleted(step, member);
        }
    });
}

void RecordGroupDuplicateUndo(TCVDocumentWindowAccess* window, TCVLayer* group, const QString& caption,
                              int32_t activeIndexBefore)
{
    TCVGroupLayer* asGroup = AsGroupLayer(group);
    if (!asGroup)
        return;
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        // The group passed in is the finished copy, not its source: it and its members are all
        // recorded as created, with their content kept for redo.
        step.Facet<TCVUndoRedoActiveLayer>()->Capture(window, activeIndexBefore);
        Order(step, window);
        GeneralProperties(step, asGroup, kUndoModeRestoreNewest);
        KindProperties(step, asGroup, kUndoModeRestoreNewest);
        Created(step, asGroup);
        for (TCVLayer* member : asGroup->Children()) {
            FullRecord(step, member, kUndoModeRestoreNewest);
            Created(step, member);
        }
    });
}

// Takes the members' general properties and nothing else. The group's own properties, the active
// layer and the stack order are not in the step, so a command that changes those needs another
// routine.
void RecordGroupMembersUndo(TCVDocumentWindowAccess* window, TCVLayer* group, const QString& caption)
{
    TCVGroupLayer* asGroup = AsGroupLayer(group);
    if (!asGroup)
        return;
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        for (TCVLayer* member : asGroup->Children())
            GeneralProperties(step, member, kUndoModeBoth);
    });
}

void BeginFlattenUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    BeginMergeLayersUndo(window, caption, false);
}

void BeginMergeVisibleUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    BeginMergeLayersUndo(window, caption, true);
}

// For a layer that is no group no step is opened. EndMergeGroupUndo works on whatever item is
// current, so it belongs only after a call that did open one.
void BeginMergeGroupUndo(TCVDocumentWindowAccess* window, TCVLayer* group, const QString& caption)
{
    TCVGroupLayer* asGroup = AsGroupLayer(group);
    if (!asGroup)
        return;
    RecordStep(window, caption, hiGeneral, TStepEnd::LeaveOpen, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        Order(step, window);
        GeneralProperties(step, asGroup, kUndoModeBoth);
        KindProperties(step, asGroup, kUndoModeBoth);
        Deleted(step, asGroup);
        // Hidden members are taken too, unlike in BeginMergeVisibleUndo: the whole group goes into
        // the result.
        for (TCVLayer* member : asGroup->Children()) {
            FullRecord(step, member, kUndoModeBoth);
            Deleted(step, member);
        }
    });
}

void EndFlattenUndo(TCVDocumentWindowAccess* window) { EndMerge(window); }
void EndMergeVisibleUndo(TCVDocumentWindowAccess* window) { EndMerge(window); }
void EndMergeGroupUndo(TCVDocumentWindowAccess* window) { EndMerge(window); }

// Needs no second half, because no new layer appears: the lower layer stays and takes the merged
// pixels, so its state from before is enough for undo.
void BeginMergeDownUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        Order(step, window);
        const int32_t active = GetActiveLayerIndex(window);
        TCVLayer* layer = GetLayer(window, active);
        FullRecord(step, layer, kUndoModeBoth);
        // Example: with index 3 active, layers 3 and 2 are recorded whole, but only layer 3 is
        // marked as deleted.
        FullRecord(step, GetLayer(window, active - 1), kUndoModeBoth);
        Deleted(step, layer);
    });
}

void RecordRasterizeTextUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        GeneralProperties(step, layer, kUndoModeBoth);
        // Rasterising leaves the pixels as they are: undoing it makes the
        // text editable again without drawing it over them (a layer merged
        // into the text layer, for one).
        if (layer && layer->Kind() == kLayerKindText)
            WithMode<TCVUndoRedoTextLayerProperties>(step, kUndoModeBoth)->AddLayer(layer, 0);
        else
            KindProperties(step, layer, kUndoModeBoth);
    });
}

void RecordCharacterFormatUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption)
{
    RecordStep(window, caption, hiText, TStepEnd::Close, [&](TCVUndoRedoItem& step) {
        ActiveLayer(step, window);
        // No pixels are recorded for a text layer: the text is rendered again on write-back, which
        // draws them from the restored format.
        KindProperties(step, layer, kUndoModeBoth);
    });
}

void BeginTextEditUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption)
{
    (void)window;
    // Keeping the first record means that cancelling goes back to the state before the whole edit,
    // not to some point within it.
    if (PendingTextEdit)
        return;
    PendingTextEdit = std::make_unique<TCVPluginUndoItem>();
    PendingTextEdit->Caption = caption;
    PendingTextEdit->Item = std::make_unique<TCVUndoRedoItem>();
    // For a null layer or another kind the item stays without an entry, yet the edit still counts
    // as pending.
    if (layer && layer->Kind() == kLayerKindText)
        PendingTextEdit->Item->Facet<TCVUndoRedoTextLayerProperties>()->AddLayer(layer, 1);
}

void EndTextEditUndo(TCVDocumentWindowAccess* window, bool cancelled)
{
    // Whatever happens below, nothing is pending afterwards.
    const std::unique_ptr<TCVPluginUndoItem> record = std::move(PendingTextEdit);
    TCVUndoRedoManager* manager = window ? window->UndoManager() : nullptr;
    if (!record || !manager)
        return;
    if (cancelled) {
        // Entry 0 is the one BeginTextEditUndo added; it never adds a second. It was recorded with
        // 1, so the text is drawn again with its old properties.
        record->Item->Facet<TCVUndoRedoTextLayerProperties>()->RestoreEntry(window, 0);
        return;
    }
    // While another step is open the item comes back and is dropped here.
    const std::unique_ptr<TCVUndoRedoItem> refused =
        manager->BeginStepWithItem(record->Caption, hiText, std::move(record->Item));
    manager->EndStep();
}

// The record still belongs to this module. The pointer is valid only until EndTextEditUndo, so
// callers should look at it and not keep it.
const TCVPluginUndoItem* PendingTextEditUndo() { return PendingTextEdit.get(); }

// --- whole image ------------------------------------------------------------

void RecordCanvasSizeUndo(TCVDocumentWindowAccess* window, const QString& caption, uint8_t icon)
{
    RecordStep(window, caption, icon, TStepEnd::Close, [&](TCVUndoRedoItem& step) {
        ImageSnapshot(step, window);
        Order(step, window);
        // Here the selection always goes with the command, while RecordImageSizeUndo lets its
        // caller decide.
        SelectionRemoved(step, window);
        for (TCVLayer* layer : LayersBottomFirst(window)) {
            // Only bitmap and text layers get entries of their own; a group is covered by the
            // stack order alone.
            if (layer->Kind() == kLayerKindBitmap) {
                step.Facet<TCVUndoRedoBitmapLayerProperties>()->AddLayer(layer);
                // Only a background's pixels change with the canvas: every
                // layer without alpha, wherever the palette has moved it.
                if (layer->Bitmap()->Format() == pfRGB)
                    Pixels(step, layer);
            } else if (layer->Kind() == kLayerKindText) {
                // The canvas moves a text layer and leaves its pixels: its
                // text is not drawn again, which would undo a crop's cut.
                step.Facet<TCVUndoRedoTextLayerProperties>()->AddLayer(layer, 0);
            }
        }
    });
}

void RecordImageSizeUndo(TCVDocumentWindowAccess* window, const QString& caption, bool selectionKept)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ImageSnapshot(step, window);
        Order(step, window);
        ActiveLayer(step, window);
        if (!selectionKept)
            SelectionRemoved(step, window);
        for (TCVLayer* layer : LayersBottomFirst(window)) {
            if (layer->Kind() == kLayerKindText) {
                step.Facet<TCVUndoRedoLayerProperties>()->AddLayer(layer);
                step.Facet<TCVUndoRedoTextLayerProperties>()->AddLayer(layer, 1);
                Pixels(step, layer);
            } else if (layer->Kind() == kLayerKindBitmap) {
                // Resampling, rotating and flipping rewrite all pixels, so each bitmap layer is
                // taken whole, not just those without alpha as for a canvas change.
                BitmapLayerWhole(step, layer);
            }
        }
    });
}

void RecordImageOrientationUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    // Needs the same state as a new image size. The default for selectionKept applies, so the
    // selection is recorded as removed and comes back on undo.
    RecordImageSizeUndo(window, caption);
}

void RecordCropUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        ImageSnapshot(step, window);
        Order(step, window);
        ActiveLayer(step, window);
        // The selection counts as changed in place, not as removed, so its mask is recorded for
        // both directions and no deletion facet is added.
        SelectionMask(step, window, kUndoModeBoth);
        // Cropping moves and cuts text layers as well as bitmap layers.
        for (TCVLayer* layer : LayersBottomFirst(window)) {
            if (layer->Kind() == kLayerKindBitmap) {
                BitmapLayerWhole(step, layer);
            } else if (layer->Kind() == kLayerKindText) {
                step.Facet<TCVUndoRedoTextLayerProperties>()->AddLayer(layer, 1);
                Pixels(step, layer);
            }
        }
    });
}

void RecordActiveLayerPixelsUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    RecordStep(window, caption, [&](TCVUndoRedoItem& step) {
        TCVLayer* layer = GetLayer(window, GetActiveLayerIndex(window));
        // The return leaves only the lambda: RecordStep still closes the step, with nothing
        // recorded in it.
        if (!layer || layer->Kind() != kLayerKindBitmap)
            return;
        Order(step, window);
        ActiveLayer(step, window);
        // The whole layer is recorded, not just its selected part. The selection itself is not in
        // the step, so this does not fit a command that also removes it.
        BitmapLayerWhole(step, layer);
    });
}
