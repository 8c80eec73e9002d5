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
    // Masked fills: the 8-bit coverage mask in the layer bitmap's pixels.
    TFGEBitmap* Mask = nullptr;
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
// Masked fills (the bucket fill, the shape tool): only pixels whose mask
// value m is not 0 change, composited at the strength (opacity x m) >> 8
// (255 and 255 give 254). The colour goes on as an opaque source (alpha 255)
// and its strength carries the opacity once; a gradient gives the colour of
// each pixel. Formats other than 2 and 3 stay unchanged. Each block reads its
// part of the mask through an accessor of its own.
void FillMaskedColorBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job);
void FillMaskedGradientBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job);
// Only counts the progress step (the erase mode of the iterator does the work).
void StepProgressBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* job);

// Sets the job's routines for its layer (see above). Calls
// SelectBlendRoutines(true) for a locked BGRA layer.
void SelectFillRoutine(TCVFillJob& job, bool gradient);
// The same with the source format given (pfRGB or pfRGBA); a locked BGRA
// layer takes the alpha-keeping routine for a 4-byte source either way.
void SelectFillRoutineForSource(TCVFillJob& job, uint8_t sourceFormat);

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

// Runs the block routine over the bitmaps chosen by layerFlags of the layer
// with the job as its data: the layer bitmap's update bracket, a progress
// display of one step a block and the window's area iterator (limited to
// its selection).
void IterateLayerFill(TCVDocumentContext* Form, TCVLayer* layer, TCVAreaBlockRoutine routine, uint32_t layerFlags,
                      void* job);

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
