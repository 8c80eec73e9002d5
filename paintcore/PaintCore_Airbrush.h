#pragma once
// The steps every dab ends in: the dab mask moved by the fraction of a pixel
// at which the dab lies, cut to the layer and the selection, handed with a
// copy of the layer's pixels to the dab's pixel routine, and written back,
// recorded for undo and shown. Also the spray state of the two airbrush
// categories, whose masks are made of random droplets instead of the tip.
//
// Main thread only; the update brackets keep the view from compositing the
// layer while a dab is between reading and writing back.

#include <cstdint>
#include <vector>

#include "engine/FGE_Types.h"
#include "paintcore/PaintCore_Types.h"

class TCVPaintCoreLink;
class TCVPaintCoreGenericCategory;
struct TCVDabArea;
class TFGESelection;

inline constexpr int32_t kDropletCount = 21;

class TCVPaintCoreAirbrush {
public:
    explicit TCVPaintCoreAirbrush(TCVPaintCoreLink* core) : Core(core) {}

    // Pixel airbrush: single tip pixels at random places inside the circle.
    void ScatterMask(TCVTipBuffer& mask);
    // Airbrush: random droplets inside the circle, each pulling the mask
    // towards the tip's value under it.
    void SprayMask(TCVTipBuffer& mask);

    TCVPaintCoreLink* Core;
    // Droplet masks by size in pixels, built on first use.
    TCVBrushTip Droplets[kDropletCount];
};

// Moves the mask right and down by the fraction of a pixel at which the
// category's current point lies (only with anti-aliasing on); what leaves the
// right and bottom edges is dropped.
void ShiftDabMask(TCVTipBuffer& mask, const TCVPaintCoreGenericCategory& category);

// Mask bytes kept between dabs on the calling thread, so that a dab's masks
// cost no allocation: TakeMaskStorage hands out bytes bytes (their content
// is left to the caller to write), GiveBackMaskStorage keeps a buffer for a
// later dab.
std::vector<uint8_t> TakeMaskStorage(size_t bytes);
void GiveBackMaskStorage(std::vector<uint8_t>&& storage);

// The pixel routines of the categories that paint without a paint method.
// A routine that keeps the area's Pixels or Relief buffer sets Flags bit 1
// or 2 and frees the buffer itself with delete[].
using TCVAirbrushDabRoutine = void (*)(TCVPaintCoreGenericCategory& category, const TCVTipBuffer& mask,
                                       TCVDabArea& area);
using TCVStampDabRoutine = void (*)(TCVPaintCoreGenericCategory& category, const TBrushDataHolder32& frame,
                                    TCVDabArea& area);
using TCVPixelDabRoutine = void (*)(TCVPaintCoreGenericCategory& category, TCVDabArea& area);

// A dab of the current paint method, with the relief step.
void ApplyMaskDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category);

// Reads the selection mask under area (document pixels) into a zeroed
// buffer of one byte per area pixel.
void ReadDabSelection(TFGESelection* selection, const TFGERect& area, uint8_t* buffer);
// A dab of an airbrush category, with the relief step.
void ApplyAirbrushDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                      TCVAirbrushDabRoutine routine);
// A dab of an image-stamp frame, without relief.
void ApplyStampDab(const TBrushDataHolder32& frame, TCVPaintCoreGenericCategory& category,
                   TCVStampDabRoutine routine);
// A dab of the pixel category, without relief.
void ApplyPixelDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVPixelDabRoutine routine);
