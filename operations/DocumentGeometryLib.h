#pragma once
// The whole-document geometry changes behind the Image menu: resampling
// every layer to a new image size, a new canvas size with an anchor, the
// fixed and arbitrary rotations, flips of the whole image, mirrors of one
// layer, and copying a document's layers into another document (Duplicate
// Image). Each routine works inside the view's update bracket and shows
// progress for the active document; none opens an undo step, records an
// event or repaints, and none lays the view out again after the document
// changed size: the command does.
//
// Layer kinds: groups are skipped; text layers are expected to be rasterised
// by the command first (a text layer still present is treated as a bitmap
// layer for its location). Main thread only.

#include "engine/FGE_Types.h"

#include <QString>

#include <cstdint>

class TCVDocumentContext;
class TCVLayer;
class TFGEAffineTransformation;
class TFGEBitmap;

// --- Image Size -----------------------------------------------------------

// The progress steps of a resize: for each bitmap layer the blocks of its
// new size for StretchBlockSize, twice when it has relief data.
int32_t CountResizeImageBlocks(TCVDocumentContext* Form, int32_t Width, int32_t Height);
// The bytes the resampled bitmaps need (the memory check of the command):
// round(fx x width) x round(fy x height) x bytes per pixel of every non-empty
// bitmap and relief bitmap, plus the selection's bounds area. 64-bit.
int64_t ResizeImageMemory(TCVDocumentContext* Form, int32_t Width, int32_t Height);
// Whether ResizeImage changes only the resolution (and keeps the selection).
bool ResizeChangesResolutionOnly(const TCVDocumentContext* Form, int32_t Width, int32_t Height, bool Rescale);
// Without Rescale, or at the document's own pixel size, only the resolution
// changes (to at most 1000). Otherwise the selection is removed and every
// bitmap layer is scaled by Width / document width and Height / document
// height (location and bitmaps, resampled with StretchBitmap and Filter).
void ResizeImage(TCVDocumentContext* Form, int32_t Width, int32_t Height, int32_t Resolution, bool Rescale,
                 int32_t Filter);

// --- Canvas Size ----------------------------------------------------------

// Anchors 0 .. 8: top left, top centre, top right, middle left, centre,
// middle right, bottom left, bottom centre, bottom right; 9 the explicit
// offset.
inline constexpr uint8_t kAnchorExplicit = 9;
// The shift of every layer for an anchor (dW, dH the size changes; halves
// divide toward zero).
void CanvasAnchorOffset(uint8_t Anchor, int32_t dW, int32_t dH, int32_t OffsetX, int32_t OffsetY, int32_t& Dx,
                        int32_t& Dy);
// The bytes of the background copy (width x height x 3 with a background,
// twice that when a layer has relief data) plus the selection's bounds area.
int64_t CanvasSizeMemory(TCVDocumentContext* Form);
// Gives the document the new size (resolution kept) and shifts every layer
// by the anchor's offset; the background is rebuilt at the new size, filled
// with Color (0x00RRGGBB) and its old pixels drawn at the shifted place.
// Other layers keep their pixels, also those now outside the canvas.
void ResizeCanvasLayers(TCVDocumentContext* Form, int32_t NewWidth, int32_t NewHeight, uint8_t Anchor,
                        uint32_t Color, int32_t OffsetX, int32_t OffsetY);

// --- Rotate, flip, mirror -------------------------------------------------

// Rotation kinds: 0 90 degrees clockwise, 1 180 degrees, 2 90 degrees
// counter-clockwise. Mirror modes: 0 top and bottom exchanged, 1 left and
// right exchanged.
// width x height x bytes per pixel of every non-empty bitmap and relief
// bitmap, plus the selection's bounds area.
int64_t OrientationMemory(TCVDocumentContext* Form);
// The bytes of the layer's non-empty bitmap and relief bitmap plus the
// selection's bounds area.
int64_t MirrorLayerMemory(TCVDocumentContext* Form, TCVLayer* Layer);
// The same with the size of each bitmap's bounds rotated by Angle.
int64_t ArbitraryRotationMemory(TCVDocumentContext* Form, int32_t Angle);
// The block count of every non-empty bitmap's and relief bitmap's rotated
// bounds (the progress steps of RotateImageByAngle).
int32_t CountArbitraryRotationBlocks(TCVDocumentContext* Form, int32_t Angle);
// The document's size after a rotation by Angle degrees (positive clockwise).
void RotatedDocumentSize(TCVDocumentContext* Form, int32_t Angle, int32_t& Width, int32_t& Height);
// Renders the bitmap again through the prepared transformation at the new
// size (Width x Height, its own colour type), from a copy sharing its old
// tiles; FillPixel as for TransformBitmapAffine.
void TransformBitmapInPlace(TFGEBitmap* Bitmap, TFGEAffineTransformation* Transformation, int32_t Width,
                            int32_t Height, int32_t Smooth, const void* FillPixel);
// The transformation of a bitmap of that size rotated by Angle (positive
// clockwise) about its top-left and moved so that the rotated picture starts
// at (0, 0).
void SetupBitmapRotation(TFGEAffineTransformation& Transformation, int32_t Width, int32_t Height, int32_t Angle);

void RotateLayers(TCVDocumentContext* Form, uint8_t Kind);
// Rotates a bitmap by a quarter or half turn in 64 x 64 blocks; the tile
// grid's origin is carried over. Nothing for an empty bitmap.
void RotateBitmap90(TFGEBitmap* Bitmap, uint8_t Kind);
// Rotates every bitmap layer by Angle (whole degrees, positive clockwise);
// the document grows to the rotated bounds. The new corners take PaperColor
// (0x00RRGGBB) in an RGB background, transparency in BGRA layers, the neutral
// relief pixel in relief data and 0 in any other type. Smooth: 0 nearest
// neighbour, else bilinear.
void RotateImageByAngle(TCVDocumentContext* Form, int32_t Angle, int32_t StepCount, uint32_t PaperColor,
                        int32_t Smooth);
void FlipLayers(TCVDocumentContext* Form, uint8_t Mode);
// The layer's bitmaps mirrored; its location stays.
void MirrorLayer(TCVDocumentContext* Form, TCVLayer* Layer, uint8_t Mode);
// Mirrors every column (mode 0) or row (mode 1) in strips of 64 lines.
// Nothing for an empty bitmap.
void MirrorBitmap(TFGEBitmap* Bitmap, uint8_t Mode);

// --- Crop -----------------------------------------------------------------

// For every non-group layer, the selection's part of it times the bytes a
// pixel of its non-empty bitmap and relief bitmap, plus the selection's
// bounds area.
int64_t CropMemory(TCVDocumentContext* Form);
// The selection's integer bounds clamped to the canvas; empty without a
// selection or when nothing of it lies on the canvas.
void CropRectangle(TCVDocumentContext* Form, TFGERect& Rect);
// Cuts the document down to the crop rectangle: every bitmap and text layer
// keeps the part of its pixels (and relief) under the selection, placed
// where it was relative to the rectangle's corner (groups stay); the
// document takes the rectangle's size, the selection moves with it. False,
// changing nothing, when the crop rectangle is empty.
bool CropToSelection(TCVDocumentContext* Form);

// --- Duplicate Image ------------------------------------------------------

// Copies every layer of Source into the empty Target from the top of the
// stack down: bitmap layers share their tiles, text layers stay editable,
// groups stay groups with their children; names, opacity, colour labels,
// blend modes, locks, warning marks, visibility and group state are kept,
// and the active layer index is taken over.
void CopyDocumentLayers(TCVDocumentContext* Source, TCVDocumentContext* Target);
// One layer holding Source's composite: a background of BackgroundName in
// PaperColor (0x00RRGGBB) when Source has a background, else a transparent
// layer; with relief data in Source the merged relief as well.
void FlattenDocumentInto(TCVDocumentContext* Source, TCVDocumentContext* Target, const QString& BackgroundName,
                         uint32_t PaperColor);
