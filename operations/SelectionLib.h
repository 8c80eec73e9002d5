#pragma once
// Operations on the selection of a document: asking whether anything is
// selected and where, selecting all, a rectangle or a layer's opacity,
// deselecting, inverting, feathering, growing and shrinking, and copying the
// selected pixels of a layer.
//
// The selection is the context's TFGESelection: an 8-bit mask covering only
// its floating bounds. Integer bounds are the four floats rounded to the
// nearest integer. Changes run inside the selection's update bracket. None of
// these routines opens an undo step, records an event or repaints: the
// caller does. Main thread only; SelectLayerOpacity hands its blocks to
// worker threads.
//
// The saved selections of a window and their commands live with the
// window's saved-selection holder (history/StoredSelectionLib.h).

#include "engine/FGE_Types.h"

#include <cstdint>
#include <vector>

class TCVDocumentContext;
class TCVLayer;

// --- queries -----------------------------------------------------------------

// True when the mask is not empty.
bool HasSelection(const TCVDocumentContext* Form);
// 0 when nothing is selected (largest mask byte 0), 1 when the largest byte
// is below 128, 2 when it is 128 or more.
int32_t GetSelectionCoverage(const TCVDocumentContext* Form);
// The integer bounds; an empty rectangle without a selection.
void GetSelectionBounds(const TCVDocumentContext* Form, TFGERect& Rect);
// The integer bounds moved into the layer's pixels (minus its location's
// rounded left and top) and clamped to its bitmap; the whole bitmap when
// nothing is selected; empty without a context or layer, or for a group.
void ClipSelectionToLayer(const TCVDocumentContext* Viewer, const TCVLayer* Layer, TFGERect& Rect);
// ClipSelectionToLayer for the active layer or a given one.
void GetLayerSelectionBounds(const TCVDocumentContext* Form, TFGERect& Rect);
void GetLayerSelectionBoundsOf(const TCVDocumentContext* Form, const TCVLayer* Layer, TFGERect& Rect);
// A zero-filled buffer of the selection's integer bounds (Width x Height x
// the active layer's bytes per pixel) holding the active layer's pixels at
// their canvas positions; the mask's coverage is not applied. Empty with zero
// sizes without a context, active layer or selection.
std::vector<uint8_t> CopySelectedLayerPixels(const TCVDocumentContext* Form, int32_t& Width, int32_t& Height,
                                             int32_t& BytesPerPixel);

// --- changes -------------------------------------------------------------------

// Stores the outline-visible flag; nothing else.
void SetSelectionOutlineVisible(TCVDocumentContext* Form, bool Visible);
// The whole document, fully selected.
void SelectAll(TCVDocumentContext* Form);
// The rectangle, every pixel with the Coverage byte.
void SetSelectionRect(TCVDocumentContext* Form, const TFGERect& Rect, uint8_t Coverage);
void Deselect(TCVDocumentContext* Form);
// With a selection: re-framed to the canvas, inverted, trimmed; a selection
// that covered everything fully leaves nothing selected.
void InvertSelection(TCVDocumentContext* Form);
// The alpha of an RGBA layer becomes the selection, at the layer's place;
// groups and other colour types are ignored.
void SelectLayerOpacity(TCVDocumentContext* Form, TCVLayer* Layer);
// Widens the bounds by ceil(3.5 Radius) div 2 and blurs with 2 x Radius.
void FeatherSelection(TCVDocumentContext* Form, int32_t Radius);
// Grows or shrinks by the disc of radius max(1, Pixels div 2).
void ExpandSelection(TCVDocumentContext* Form, int32_t Pixels);
void ContractSelection(TCVDocumentContext* Form, int32_t Pixels);

// Trims the selection's bounds to its non-zero bytes; a mask without any
// leaves nothing selected.
void TrimSelection(TCVDocumentContext* Form);
