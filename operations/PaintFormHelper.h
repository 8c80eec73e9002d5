#pragma once
// The one place where the layer stack of a document is read and changed
// outside the engine: creating background, bitmap, text and group layers
// with their default names, finding layers and the active layer, changing
// visibility, locks, blend mode, group expansion, order and group
// membership, duplicating and deleting layers, growing a layer to the
// canvas, rasterising text layers, and the memory and document-size guards
// every document-changing command runs before it starts.
//
// None of these routines opens an undo step, records an event or repaints;
// the caller does. Main thread only.
//
// The routines work on a TCVDocumentContext: what a document window holds
// for them (its document, the view's projection, lighting and selection,
// the name counters and the view's update bracket). The document window
// owns one and fills it when it attaches its view.

#include "engine/FGE_Types.h"

#include <QString>

#include <cstdint>
#include <functional>

class TCVGroupLayer;
class TCVLayer;
class TFGEBitmap;
class TFGEDocument;
class TFGEImageProjection;
class TFGEImpasto;
class TFGESelection;

class TCVDocumentContext {
public:
    // The document of the window's view; none while the window has no view.
    TFGEDocument* Document = nullptr;
    // The view's own projection (the composite it shows), its relief
    // lighting and its selection; each may be absent.
    TFGEImageProjection* Projection = nullptr;
    TFGEImpasto* Impasto = nullptr;
    TFGESelection* Selection = nullptr;

    // Feed only the default names; they only grow.
    int32_t LayerCounter = 0;
    int32_t GroupCounter = 0;

    // The view's update bracket (no repaint of its own). Empty until a view
    // is attached; the context counts the depth either way.
    std::function<void()> OnBeginViewUpdate;
    std::function<void()> OnEndViewUpdate;
    // The mask of saved selection number `index`, nullptr when there is
    // none. Empty until the window's saved-selection holder is wired in.
    std::function<TFGEBitmap*(int32_t index)> SavedSelectionMask;

    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return FUpdateCount; }

private:
    int32_t FUpdateCount = 0;
};

// The view's update bracket of a context for one scope.
class TCVContextUpdateScope {
public:
    explicit TCVContextUpdateScope(TCVDocumentContext* form) : FForm(form) { FForm->BeginUpdate(); }
    ~TCVContextUpdateScope() { FForm->EndUpdate(); }
    TCVContextUpdateScope(const TCVContextUpdateScope&) = delete;
    TCVContextUpdateScope& operator=(const TCVContextUpdateScope&) = delete;

private:
    TCVDocumentContext* FForm;
};

// --- seams to the application shell -----------------------------------------

// The active document window's context (GetActiveDocumentForm); nullptr
// when there is none. Empty until the shell wires it: the guards then see
// no document.
extern std::function<TCVDocumentContext*()> ActiveDocumentContextHook;
// The bytes still available for images (GetAvailableBytes of the main
// window's memory manager); empty until the shell wires it: the guards then
// find nothing to compare with and let commands run.
extern std::function<int64_t()> AvailableMemoryHook;
// Shows an error message with an OK button (MessageDlg with kind 1, button
// OK). Empty until the shell wires it: the guards then refuse silently.
extern std::function<void(const QString& text)> ShowErrorMessageHook;

// The next program-wide layer id (0 first).
int32_t NextLayerId();

// --- creation ----------------------------------------------------------------

// Each returns true on success, false without a document or when building the
// layer raised (the part built stays in the stack); the active index is set
// as described in both cases.

// A background at index 0 in colour type 2 filled with Color (0x00RRGGBB,
// alpha ignored), all locks set; the active index becomes 0.
bool AddBackgroundLayer(TCVDocumentContext* Form, const QString& Name, TFGEColor Color);
// A bitmap layer on top, moved to Index when Index >= 0. A FillColor of 0
// leaves the tiles empty; colour type 2 is filled with its low 24 bits,
// colour type 3 with the whole ARGB value, other types never. With
// IntoActiveGroup it may land in the active layer's group (see the .cpp).
// The active index becomes the (possibly changed) Index; -1 the top layer.
bool AddBitmapLayer(TCVDocumentContext* Form, const QString& Name, int32_t Width, int32_t Height,
                    uint8_t ColorType, TFGEColor FillColor, int32_t Index, uint8_t Opacity, uint32_t ColorLabel,
                    TFGEBlendMode BlendMode, bool IntoActiveGroup);
// As AddBitmapLayer; the text layer's bitmap is 0 x 0 in colour type 3 until
// its text is rendered.
bool AddTextLayer(TCVDocumentContext* Form, const QString& Name, int32_t Index, uint8_t Opacity,
                  uint32_t ColorLabel, TFGEBlendMode BlendMode, bool IntoActiveGroup);
// A group, expanded. With IntoActiveGroup and an active layer inside a group
// the new group goes directly above that group (groups never nest).
bool AddGroupLayer(TCVDocumentContext* Form, const QString& Name, int32_t Index, uint32_t ColorLabel,
                   bool IntoActiveGroup);

// "Ebene" and the layer counter + 1 (the counter itself while the bottom
// layer is an RGB background, which is not counted).
QString GetDefaultLayerName(const TCVDocumentContext* Form);
// "Gruppe" and the group counter + 1.
QString GetDefaultGroupName(const TCVDocumentContext* Form);

// --- lookup ------------------------------------------------------------------

int32_t GetLayerCount(const TCVDocumentContext* Form);
int32_t GetActiveLayerIndex(const TCVDocumentContext* Form);
// Below 0 the top layer, else clamped to the stack; no notification.
void SetActiveLayerIndex(TCVDocumentContext* Form, int32_t Index);
TCVLayer* GetActiveLayer(const TCVDocumentContext* Form);
TCVLayer* GetLayer(const TCVDocumentContext* Form, int32_t Index);
// 0 bitmap, 1 text, 2 group; -1 for no layer.
int32_t GetLayerKind(const TCVDocumentContext* Form, int32_t Index);
// The bottom layer is not a group and its bitmap has colour type 2.
bool HasBackgroundLayer(const TCVDocumentContext* Form);
// Whether the layer at Index may move down (to the back) or up (to the
// front): the background stays at the bottom and nothing goes below it; a
// group member may always leave its group downwards.
bool CanMoveLayerDown(const TCVDocumentContext* Form, int32_t Index);
bool CanMoveLayerUp(const TCVDocumentContext* Form, int32_t Index);
// What: 0 bitmap layers, 1 text layers, 2 groups, 3 non-group layers inside
// a group, 4 non-group layers outside any group.
int32_t CountLayersOfKind(const TCVDocumentContext* Form, int32_t What);
bool HasTextLayer(const TCVDocumentContext* Form);
// The layer's location rounded to whole pixels (halves to even).
TFGERect RoundedLayerLocation(const TCVLayer* Layer);

// --- changes (each inside the view's update bracket) -------------------------

void SetLayerVisible(TCVDocumentContext* Form, int32_t Index, bool Visible);
void SetGroupExpanded(TCVDocumentContext* Form, int32_t Index, bool Expanded);
void SetLayerFlags(TCVDocumentContext* Form, int32_t Index, uint8_t Flags);
void SetLayerBlendMode(TCVDocumentContext* Form, int32_t Index, TFGEBlendMode Mode);
// Whether DeleteLayer deletes the layer at Index: not the background, not
// the only layer, not the last group while it holds every layer there is.
bool CanDeleteLayer(const TCVDocumentContext* Form, int32_t Index);
void DeleteLayer(TCVDocumentContext* Form, int32_t Index, bool WithChildren);
// Moves a group with its children as one block, any other layer alone, by
// the group rules; Jump for drag and drop and top/bottom, not for the one-step
// buttons. Returns the moved layer's new index.
int32_t MoveLayer(TCVDocumentContext* Form, int32_t FromIndex, int32_t ToIndex, bool Jump);
int32_t MoveGroupLayer(TCVDocumentContext* Form, int32_t FromIndex, int32_t ToIndex);
int32_t MoveNonGroupLayer(TCVDocumentContext* Form, int32_t FromIndex, int32_t ToIndex, bool Jump);
// Returns the index of the copy (-1 without a document or layers).
int32_t DuplicateLayer(TCVDocumentContext* Form, int32_t Index, bool WithProperties);
void ExtendLayerToCanvas(TCVDocumentContext* Form, int32_t Index);
void GrowLayerBitmap(TCVDocumentContext* Form, int32_t Index, const TFGERect& Margins);
void RasterizeTextLayer(TCVDocumentContext* Form, int32_t Index);
void RasterizeAllTextLayers(TCVDocumentContext* Form);

// --- guards ------------------------------------------------------------------

// The bytes a command of kind What needs (see the .cpp), for the active
// document; 64-bit throughout.
int64_t EstimateMemoryForCommand(int32_t What, int64_t Amount);
// True when the estimate is below the available bytes; otherwise shows the
// memory message and returns false.
bool CheckMemoryForCommand(int32_t What, int64_t Amount);
// The same without a message.
bool HasMemoryForCommand(int32_t What, int64_t Amount);
// True when both sides lie in 1 .. 24999; otherwise shows the size message.
bool CheckDocumentSize(int32_t Width, int32_t Height);
inline constexpr int32_t kMaxDocumentSide = 24999;
