#pragma once
// The undo recording routines of the layer, selection and whole-image
// commands. Each opens a step with the caller's caption (icon 0 unless
// stated), records the state the command touches into it and closes it, so
// a command handler needs one call: what a command creates is recorded right
// after it with mode 2 and a creation facet, what it deletes or replaces
// before with mode 1 and a deletion facet, what it changes in place before
// with mode 3. The Begin... routines marked "left open" keep their step open
// until the matching End... routine records the result layer.
//
// Every routine records the window it is given, never "the active window".
// Nothing happens for a window without an undo manager. Main thread only.

#include "history/UndoRedoItem.h"

#include <QString>

#include <cstdint>
#include <memory>

class TCVDocumentWindowAccess;
class TCVLayer;
struct TCVSelectionHolderItem;

// --- saved and document selections -----------------------------------------

// After a saved selection was added.
void RecordStoredSelectionCreateUndo(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item,
                                     const QString& caption, int32_t activeIndexBefore);
// After a selection was made where there was none.
void RecordSelectionCreateUndo(TCVDocumentWindowAccess* window, const QString& caption);
// Before the selection is removed.
void RecordSelectionDeleteUndo(TCVDocumentWindowAccess* window, const QString& caption);
// Before a saved selection is deleted.
void RecordStoredSelectionDeleteUndo(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item,
                                     const QString& caption);
// Before the selection's mask or bounds change.
void RecordSelectionChangeUndo(TCVDocumentWindowAccess* window, const QString& caption);
// Before a saved selection gets a new name.
void RecordStoredSelectionPropertiesUndo(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item,
                                         const QString& caption);
// Before a saved selection's mask is replaced.
void RecordStoredSelectionChangeUndo(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item,
                                     const QString& caption);

// --- guides -------------------------------------------------------------------

// Before the guides are cleared.
void RecordClearGuidesUndo(TCVDocumentWindowAccess* window, const QString& caption);
// Before a guide is added at the end of the list.
void RecordNewGuideUndo(TCVDocumentWindowAccess* window, const QString& caption);

// --- layers -------------------------------------------------------------------

// Bits of RecordLayerPixelsUndo and RecordLayerContentUndo.
inline constexpr uint8_t kUndoColorPixels = 1;
inline constexpr uint8_t kUndoReliefPixels = 2;

void RecordLayerOrderUndo(TCVDocumentWindowAccess* window, const QString& caption);
// Before the name or colour label change.
void RecordLayerPropertiesUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption);
// Before the opacity or blend mode change.
void RecordLayerKindPropertiesUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption);
// Before pixels of the rectangle (the layer's own pixels; empty for all)
// change; bitmaps is a set of kUndoColorPixels and kUndoReliefPixels.
// With selectionRemoved the command removes the document's selection too,
// and the step brings it back.
void RecordLayerPixelsUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption,
                           uint8_t bitmaps, const TFGERect& rect, bool selectionRemoved = false);
void RecordLayerContentUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption,
                            uint8_t bitmaps, bool selectionRemoved = false);
// After a layer or group was inserted, with the caller's icon.
void RecordNewLayerUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption, uint8_t icon,
                        bool withSelection, int32_t activeIndexBefore);
void RecordLayerDeletionUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption);
// The group routines add no step for a layer that is not a group.
void RecordGroupDeletionUndo(TCVDocumentWindowAccess* window, TCVLayer* group, const QString& caption,
                             bool withContents);
void RecordGroupDuplicateUndo(TCVDocumentWindowAccess* window, TCVLayer* group, const QString& caption,
                              int32_t activeIndexBefore);
void RecordGroupMembersUndo(TCVDocumentWindowAccess* window, TCVLayer* group, const QString& caption);
// Left open.
void BeginFlattenUndo(TCVDocumentWindowAccess* window, const QString& caption);
void BeginMergeVisibleUndo(TCVDocumentWindowAccess* window, const QString& caption);
void BeginMergeGroupUndo(TCVDocumentWindowAccess* window, TCVLayer* group, const QString& caption);
// Record the window's active layer, the result, as created and close the step.
void EndFlattenUndo(TCVDocumentWindowAccess* window);
void EndMergeVisibleUndo(TCVDocumentWindowAccess* window);
void EndMergeGroupUndo(TCVDocumentWindowAccess* window);
// Before the active layer is merged into the one below; closes its step.
void BeginMergeDownUndo(TCVDocumentWindowAccess* window, const QString& caption);
void RecordRasterizeTextUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption);
// Icon 6.
void RecordCharacterFormatUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption);

// The text edit pending outside the history: its caption and the item that
// holds the text layer's properties from before the edit.
struct TCVPluginUndoItem {
    QString Caption;
    std::unique_ptr<TCVUndoRedoItem> Item;
};

// Opens no step: starts the pending text edit, unless one is pending (the
// first one is kept).
void BeginTextEditUndo(TCVDocumentWindowAccess* window, TCVLayer* layer, const QString& caption);
// Cancelled: the layer gets its properties from before the edit back and no
// step is added; otherwise the pending item becomes a step with icon 6.
// Nothing is pending afterwards.
void EndTextEditUndo(TCVDocumentWindowAccess* window, bool cancelled);
// The pending text edit; null when none is.
const TCVPluginUndoItem* PendingTextEditUndo();

// --- whole image ------------------------------------------------------------

// Before the canvas size changes, with the caller's icon.
void RecordCanvasSizeUndo(TCVDocumentWindowAccess* window, const QString& caption, uint8_t icon);
// Before every layer is resampled, rotated or flipped. A command that keeps
// the selection (a new resolution alone) passes selectionKept, and the step
// then leaves the selection as it is in both directions.
void RecordImageSizeUndo(TCVDocumentWindowAccess* window, const QString& caption, bool selectionKept = false);
void RecordImageOrientationUndo(TCVDocumentWindowAccess* window, const QString& caption);
// Before the image is cropped to the selection.
void RecordCropUndo(TCVDocumentWindowAccess* window, const QString& caption);
// Before the selected pixels of the active layer are cut or cleared.
void RecordActiveLayerPixelsUndo(TCVDocumentWindowAccess* window, const QString& caption);
