#pragma once
// The pixel work of the Edit menu's clipboard commands: the selected pixels
// of the active layer or of the whole visible image gathered into new
// bitmaps (colour always BGRA, relief starting from the neutral relief
// pixel), a new layer made from such bitmaps at the place they came from or
// centred, and the selected pixels of the active layer cleared. The commands
// hand the bitmaps to and from the program's clipboard.
//
// None of these opens an undo step, records an event or repaints. Main
// thread only.

#include <cstdint>

class TCVDocumentContext;
class TFGEBitmap;

// The relief pixel of new relief data in copies: bytes 128, 128, 0.
inline constexpr uint32_t kNeutralReliefPixel = 0x008080;

// What a copy gathered.
enum class TCVCopyResult : uint8_t {
    Nothing,  // no document or active layer, or a group is active
    Empty,    // the selection does not touch the active layer
    Copied,
};

// The selected pixels of the active layer, each blended in with its
// selection byte as opacity over transparency; with relief data the relief
// likewise over the neutral relief pixel (Relief stays as it is without).
// Left and Top: where the area lies in the document.
TCVCopyResult CopyLayerSelectionPixels(TCVDocumentContext* Form, TFGEBitmap* Colour, TFGEBitmap* Relief,
                                       int32_t& Left, int32_t& Top);
// The same of the composite of the visible layers (and their merged relief)
// in the selection's integer bounds. False when those bounds are empty.
bool CopyMergedPixels(TCVDocumentContext* Form, TFGEBitmap* Colour, TFGEBitmap* Relief, int32_t& Left,
                      int32_t& Top);
// A new layer with the default name directly above the active layer (in its
// group), holding Colour (sharing its tiles, made BGRA) and a non-empty
// Relief. Placed at (Left, Top) when SourceWidth x SourceHeight is this
// document's size, otherwise centred. False for an empty Colour.
bool PasteBitmapsAsLayer(TCVDocumentContext* Form, TFGEBitmap* Colour, TFGEBitmap* Relief, int32_t Left,
                         int32_t Top, int32_t SourceWidth, int32_t SourceHeight);
// The selected area of the active layer: filled with the paper colour
// (0x00RRGGBB) on the background, made transparent elsewhere.
void ClearSelectedPixels(TCVDocumentContext* Form, uint32_t PaperColor);
