#pragma once
// Combining layers: flattening the whole image onto a new background,
// merging a layer into the one below, merging all visible layers into one,
// merging a group into one layer; and removing a layer's relief data,
// optionally baking its lighting into the colour pixels first.
//
// The routines that draw the composite into a new layer clear only that
// layer's engine visibility flag while they render (so the composite leaves
// it out), never its visibility as the layer palette shows it.
//
// None of these opens an undo step, records an event or repaints: the layer
// commands do. Each works inside the view's update bracket. Main thread only;
// the block routine of BakeImpastoShading runs on the area iterator's worker
// threads.

#include <cstdint>

class TCVDocumentContext;
class TCVLayer;
class TFGEImpasto;

// One background named "Hintergrund" (translated) in PaperColor (0x00RRGGBB)
// holding the composite of the visible layers (and their merged relief when
// any layer has relief data); every other layer is deleted.
void FlattenImage(TCVDocumentContext* Form, uint32_t PaperColor);
// Whether Merge Down has something to merge at Index: a group with members,
// or a layer over one that is no group and has the same group flags (so the
// background never merges down, nor the lowest member of a group into a
// layer outside it).
bool CanMergeDown(const TCVDocumentContext* Form, int32_t Index);
// Merges the layer at Index into the one below (both non-groups with equal
// group flags; nothing otherwise). The lower layer grows to take the upper
// one whole and keeps its own properties; the upper layer is deleted.
void MergeLayerDown(TCVDocumentContext* Form, int32_t Index);
// With a visible background: a new background in PaperColor; otherwise a new
// transparent layer at the active index named after the active layer. It
// receives the composite; every other visible layer is deleted.
void MergeVisibleLayers(TCVDocumentContext* Form, uint32_t PaperColor);
// Merges every child of the group at Index (visible or not) into one new
// layer reaching from the canvas origin to the children's far corner, and
// deletes the group with its children. Nothing for anything but a group.
void MergeGroup(TCVDocumentContext* Form, int32_t Index);
// Empties the layer's relief bitmap (0 x 0).
void RemoveLayerImpasto(TCVLayer* Layer);
// Shades the layer's colour pixels by its relief under Lighting, the
// document's lighting model (a copy is taken before the blocks run; light
// components that are not finite take their defaults). Without Lighting the
// engine's current model is used. Nothing when the model's shading is off.
void BakeImpastoShading(TCVLayer* Layer, const TFGEImpasto* Lighting);
