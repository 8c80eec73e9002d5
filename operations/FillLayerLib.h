#pragma once
// Filling a layer with a colour or a gradient, and erasing a layer's
// selected area, block by block through the area iterator (limited to the
// selection as the iterator does). The Fill command, the Delete command and
// the Fill dialog's playback use these; none of them opens an undo step,
// records an event or repaints.
//
// The compositing routine is chosen once per fill: a BGRA layer whose
// transparency or all lock is set takes the brush engine's routine that
// keeps the destination alpha; every other layer the engine's bmBlend
// routine, the colour in the layer's own format, a gradient as BGRA.
// The block routines run on the iterator's worker threads; they read the job
// and write only their block.

#include "engine/AreaIteratorLib.h"
#include "engine/FGE_Composite.h"
#include "operations/GradientRenderLib.h"

#include <cstdint>

class TCVDocumentContext;
class TCVLayer;

// One fill, handed to the block routines as their user data.
struct TCVFillJob {
    TCVLayer* Layer = nullptr;
    // Colour fills: blue, green, red.
    uint8_t Color[3] = {0, 0, 0};
    // Gradient fills: the geometry built for the layer's bitmap.
    TCVGradientGeometry Geometry;
    uint8_t Opacity = 255;
    // The single-pixel compositing routine chosen for the layer, and the same
    // compositing as a span routine where the engine's table has it (absent
    // for the alpha-keeping routine of locked layers).
    TFGEPixelBlendProc Routine = nullptr;
    TFGESpanBlendProc Span = nullptr;
};

// The block routines (block, buffer, format, job); each counts one progress
// step at its end. Format 2: every pixel composited with the colour at the
// opacity; format 3 the same with the colour's alpha 255, or, keeping empty
// pixels, every pixel with alpha above 0 composited with the colour whose
// alpha is the opacity at full strength; format 4 (relief) becomes flat
// (128, 128, 255). A gradient gives the colour of each pixel; keeping empty
// pixels skips those with alpha 0.
void FillColorBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job);
void FillColorBlockKeepEmpty(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job);
void FillGradientBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job);
void FillGradientBlockKeepEmpty(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job);
// Only counts the progress step (the erase mode of the iterator does the work).
void StepProgressBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job);

// Sets the job's routines for its layer (see above). Calls
// SelectBlendRoutines(true) for a locked BGRA layer.
void SelectFillRoutine(TCVFillJob& job, bool gradient);

// What to fill with.
struct TCVFillSource {
    // A gradient item; nullptr for a colour fill.
    TCVGradientRecord* Gradient = nullptr;
    // The colour of a colour fill as 0x00RRGGBB.
    uint32_t Color = 0;
};

// The area iterator set-up of a document window: its selection and the
// view's update bracket; without a document the iterations do nothing.
TCVAreaIteratorForm AreaIteratorFormOf(TCVDocumentContext* Form);

// Fills the bitmaps chosen by layerFlags (kAreaLayerBitmap, kAreaLayerRelief)
// of the layer at Index with the source, keeping BGRA pixels of alpha 0 empty
// when asked; inside the bitmap's update bracket and a progress display.
// Nothing happens without a window, for an index naming no layer or for a
// layer that is not a bitmap layer.
void FillLayerArea(TCVDocumentContext* Form, int32_t Index, const TCVFillSource& Source, uint8_t Opacity,
                   bool KeepEmpty, uint32_t LayerFlags);
// Fills the layer's colour bitmap and relief bitmap with the colour
// (0x00RRGGBB).
void FillLayerWithColor(TCVDocumentContext* Form, int32_t Index, uint8_t Opacity, bool KeepEmpty, uint32_t Color);
// Erases the selected area of the layer's colour bitmap and relief bitmap
// through the iterator's erase mode.
void EraseLayerArea(TCVDocumentContext* Form, int32_t Index);
