#pragma once
// The clone source: which document the stroke clones from, which point of it
// corresponds to the first point of the next stroke, and how target pixels
// find their source pixels under the three edge rules.
//
// Main thread only.

#include <cstdint>

#include "paintcore/PaintCore_PointsList.h"
#include "paintcore/PaintCore_Undo.h"

class TCVPaintCoreLink;
class TCVLayer;

// Edge rules by the settings' CloneMode / CloneColorMode.
enum TCVCloneEdgeRule : uint8_t { crSourceAreaOnly = 0, crRepeatEdgePixels = 1, crRepeatSourcePixels = 2 };

class TCVPaintCoreClone {
public:
    // (target layer x, y, out 4 bytes blue, green, red, alpha).
    using TPixelRoutine = bool (TCVPaintCoreClone::*)(int32_t x, int32_t y, uint8_t* pixel) const;
    // (target layer x, y, in/out 3 bytes blue, green, red).
    using TColorRoutine = bool (TCVPaintCoreClone::*)(int32_t x, int32_t y, uint8_t* color) const;

    explicit TCVPaintCoreClone(TCVPaintCoreLink* core) : Core(core) {}

    // Forgets the source point, the target reference and the source layer.
    void Reset();
    // A new source document (id >= 0 and not the current one) resets.
    void SetSourceId(int32_t id);
    // The source document's id; when it is gone, the active document becomes
    // the source. -1 without any document.
    int32_t GetSourceForm();
    bool HasSourceOffset() const { return SourcePoint[0] != TargetRef[0] || SourcePoint[1] != TargetRef[1]; }

    void BeginStroke(const TCVPaintCorePoint& down);
    void EndStroke() {}

    // Maps a target layer pixel to a source layer pixel by the base settings'
    // CloneMode; false without a source or when the rule rejects the point.
    bool MapSourcePoint(int32_t& x, int32_t& y) const;

    bool CallPixelRoutine(int32_t x, int32_t y, uint8_t* pixel) const { return (this->*PixelRoutine)(x, y, pixel); }
    bool CallColorRoutine(int32_t x, int32_t y, uint8_t* color) const { return (this->*ColorRoutine)(x, y, color); }

    template <uint8_t Rule>
    bool ClonePixel(int32_t x, int32_t y, uint8_t* pixel) const;
    template <uint8_t Rule>
    bool CloneColor(int32_t x, int32_t y, uint8_t* color) const;

    TCVPaintCoreLink* Core;
    int32_t SourceId = -1;
    int32_t SourcePoint[2] = {0, 0};
    int32_t TargetRef[2] = {kMaxInt, kMaxInt};
    // The source document of the stroke (its id; -1 for none).
    int32_t SourceForm = -1;
    TCVLayer* SourceLayer = nullptr;
    int32_t SourceLayerX = 0;
    int32_t SourceLayerY = 0;
    int32_t TargetLayerX = 0;
    int32_t TargetLayerY = 0;
    TPixelRoutine PixelRoutine = &TCVPaintCoreClone::ClonePixel<crSourceAreaOnly>;
    TColorRoutine ColorRoutine = &TCVPaintCoreClone::CloneColor<crSourceAreaOnly>;

private:
    // The source pixel for the target pixel under the rule; false outside
    // under rule 0 (or without a source).
    bool Map(uint8_t rule, int32_t& x, int32_t& y) const;
    // The mapped source pixel's bytes and the source bitmap's format.
    bool ReadSource(uint8_t rule, int32_t x, int32_t y, uint8_t* source, uint8_t& format) const;
};
