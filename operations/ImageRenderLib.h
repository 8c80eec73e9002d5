#pragma once
// Draws the merged picture of a whole document into a display back buffer
// or an engine bitmap (thumbnails, previews, printing, flattening, merging,
// copying merged, duplicating flattened), reusing the view's own composite
// or computing a fresh one, and the merged relief of all layers.
//
// Modes:
//   0  the view's own full-size composite, as the view shows it;
//   1  a fresh composite: into a back buffer shaded by the relief lighting,
//      into a bitmap the plain colour composite; without relief data in the
//      document mode 1 is mode 0;
//   2  the relief data of all layers merged;
//   3  a fresh composite always, relief data or not (what the layers hold
//      now, whatever the view last showed).
// The composite's whole bounds are drawn over the target's whole bounds
// (scaled, nearest neighbour, when the sizes differ), blended over what the
// target holds.

#include <cstdint>

class TCVDocumentContext;
class TFGEBackBuffer;
class TFGEBitmap;

inline constexpr uint8_t kRenderViewComposite = 0;
inline constexpr uint8_t kRenderFreshComposite = 1;
inline constexpr uint8_t kRenderRelief = 2;
inline constexpr uint8_t kRenderAlwaysFresh = 3;

// Nothing without a document (the context of the window's view stands for
// the viewer).
void RenderImageToBackBuffer(TCVDocumentContext* Viewer, TFGEBackBuffer* BackBuffer, uint8_t Mode);
void RenderImageToBitmap(TCVDocumentContext* Viewer, TFGEBitmap* Bitmap, uint8_t Mode);
