#pragma once
// Moving pixels between engine bitmaps of any size and colour type: a
// filtered resize of a whole bitmap with one of six kernels, the re-rendering
// of a bitmap through an affine transformation (nearest neighbour or
// bilinear), and rectangle copies through the engine's row routines.
//
// Everything works in blocks: a block of the target and the source area it
// needs are read from the tiles into linear buffers, processed and written
// back, so no operation ever holds a whole large image in linear memory.
// Main thread only; each routine counts one progress step per block.

#include "engine/FGE_Types.h"

#include <cstdint>
#include <vector>

class TFGEAffineTransformation;
class TFGEBackBuffer;
class TFGEBitmap;

// One contribution to a target column or row: a source position and its
// weight (the weights of a cluster sum to 256).
struct TCVPointRec {
    int32_t Position = 0;
    int32_t Weight = 0;
    friend bool operator==(const TCVPointRec&, const TCVPointRec&) = default;
};
static_assert(sizeof(TCVPointRec) == 8);

using TCVCluster = std::vector<TCVPointRec>;
// One cluster per target column (horizontal table) or row (vertical table).
using TCVMappingTable = std::vector<TCVCluster>;

// Filter indexes: 0 box, 1 triangle, 2 cosine, 3 cubic B-spline, 4 Lanczos 3,
// 5 Mitchell (B = C = 1/3).
inline constexpr int32_t kStretchFilterCount = 6;

// The kernel of a filter at x (computed in extended precision); 0 outside
// its range and for an unknown filter.
float StretchFilterKernel(int32_t Filter, float x);
// The kernel's radius in source pixels (1 for an unknown filter).
float StretchFilterRadius(int32_t Filter);

// The scale of one axis, (DstW - 1) / (SrcW - 1) as a 32-bit float, 0.0001
// in place of 0; 1 for a source of one pixel or less.
float StretchAxisScale(int32_t SrcW, int32_t DstW);

// The mapping table of one axis: source extent SrcLo .. SrcHi (SrcHi
// exclusive), DstW target pixels.
TCVMappingTable BuildMappingTable(int32_t SrcLo, int32_t SrcHi, int32_t DstW, int32_t Filter);

// The block size of a run: 128 x 128 when the target is at least as wide as
// the source, else both sides max(1, round(ratio x 128)).
void StretchBlockSize(const TFGERect& SourceRect, const TFGERect& TargetRect, int32_t& Width, int32_t& Height);

// Resamples the whole of Source onto the whole of Target at Target's present
// size. Target keeps its colour type; each finished row goes through the
// engine's raw row routine for the two colour types at Source's MasterAlpha.
void StretchBitmap(TFGEBitmap* Source, TFGEBitmap* Target, int32_t Filter);

// Renders Source into Target through the transformation (its source
// rectangle and matrix set). Smooth selects bilinear sampling, 0 nearest
// neighbour. FillPixel (one pixel of Target's colour type) goes to every
// target pixel inside the transformed bounds that maps outside the source;
// target pixels outside those bounds are not touched.
void TransformBitmapAffine(TFGEBitmap* Source, TFGEBitmap* Target, TFGEAffineTransformation* Transformation,
                           int32_t Smooth, const void* FillPixel);
// The same rendering mapped and sampled one pixel at a time: the plain
// reference the row-wise rendering above is held to.
void TransformBitmapAffineReference(TFGEBitmap* Source, TFGEBitmap* Target, TFGEAffineTransformation* Transformation,
                                    int32_t Smooth, const void* FillPixel);

// Blends the source rectangle into the target rectangle through the mask
// rectangle, each pixel with its mask byte as opacity (the engine's bmBlend
// routine for the two colour types), starting from a zeroed target with
// ClearTarget. Nothing happens unless the three rectangles have the same
// size and the mask has one byte a pixel; the parts of the rectangles
// outside any of the three bitmaps are left out.
void MaskedCopy(TFGEBitmap* Source, const TFGERect& SourceRect, TFGEBitmap* Target, const TFGERect& TargetRect,
                TFGEBitmap* Mask, const TFGERect& MaskRect, bool ClearTarget);

// Draws the source rectangle into the target rectangle (clipped to the
// target) through the engine's row routine for the two colour types and Mode.
void CopyMapRect(TFGEBitmap* Source, const TFGERect& SourceRect, TFGEBitmap* Target, TFGEBlendMode Mode,
                 const TFGERect& TargetRect);
// The same into a display back buffer.
void CopyRectToBackBuffer(TFGEBitmap* Bitmap, const TFGERect& SourceRect, TFGEBackBuffer* BackBuffer,
                          TFGEBlendMode Mode, const TFGERect& TargetRect);

// The filter a resample quality names (0 box, 1 triangle, 2 cubic B-spline),
// and back (other filters give -1).
int32_t FilterOfResampleQuality(int32_t Quality);
int32_t ResampleQualityOfFilter(int32_t Filter);
