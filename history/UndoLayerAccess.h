#pragma once
// How the undo facets reach the layers and saved selections of a document
// window: layers are found by id (bottom first) or by stack index through the
// layer operations, saved selections by id (first to last) in the window's
// holder.

#include "operations/PaintFormHelper.h"

#include <cstdint>

class TCVDocumentWindowAccess;
class TCVGroupLayer;
class TCVLayer;
class TCVSelectionHolder;
struct TCVSelectionHolderItem;
class TFGEDocument;
class TFGESelection;

// The document of the window's view; null without a window or a view.
TFGEDocument* UndoDocumentOf(TCVDocumentWindowAccess* window);
// The window's document selection; null without a view.
TFGESelection* UndoSelectionOf(TCVDocumentWindowAccess* window);
// What the layer operations need of the window: its document and selection
// and the view's update bracket. Holds no document without a view.
TCVDocumentContext UndoLayerContext(TCVDocumentWindowAccess* window);

// The layer with the id, the bottom one first; null when none has it.
TCVLayer* FindLayerById(TCVDocumentWindowAccess* window, int32_t id);
// The group with the id; null when none has it or that layer is no group.
TCVGroupLayer* FindGroupById(TCVDocumentWindowAccess* window, int32_t id);
TCVGroupLayer* AsGroupLayer(TCVLayer* layer);
TCVLayer* GetLayer(TCVDocumentWindowAccess* window, int32_t index);
int32_t GetActiveLayerIndex(TCVDocumentWindowAccess* window);
void SetActiveLayerIndex(TCVDocumentWindowAccess* window, int32_t index);
int32_t GetLayerCount(TCVDocumentWindowAccess* window);

// Puts every group's child list in the order of the stack again, topmost
// child first, after write-backs that moved layers or re-added members.
void SyncGroupChildOrder(TCVDocumentWindowAccess* window);
// Takes the layer out of its group and out of the document.
void DeleteUndoLayer(TCVDocumentWindowAccess* window, TCVLayer* layer);
// Makes a layer of the kind (0 bitmap, 1 text, 2 group; nothing for another
// kind) with the id at the stack index, marked scaled; its properties and
// pixels come from the facets applied after it. Null without a document.
TCVLayer* RecreateUndoLayer(TCVDocumentWindowAccess* window, int32_t id, int32_t index, uint8_t kind);

// The window's saved-selection holder; null without a window.
TCVSelectionHolder* UndoHolderOf(TCVDocumentWindowAccess* window);
// The saved selection with the id, first to last; null when none has it.
TCVSelectionHolderItem* FindStoredSelectionById(TCVDocumentWindowAccess* window, int32_t id);
// The holder's active index; -1 without a holder.
int32_t GetActiveStoredSelectionIndex(TCVDocumentWindowAccess* window);
// A negative index makes the last saved selection active, any other is
// clamped to the list.
void SetActiveStoredSelection(TCVDocumentWindowAccess* window, int32_t index);
