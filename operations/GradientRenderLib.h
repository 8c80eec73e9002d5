#pragma once
// Gradients and their rendering. A gradient is either one of two forms that
// take their colours from the current foreground and background colours, or
// a doubly linked list of segments with colour stops of its own. The renderer
// sets up a geometry (start point, length, direction, end colours) for a
// dragged line, a whole bitmap or a preview, maps each pixel to a position
// 0..1 by the gradient's type and the position to a colour of four floats.
// Rows are rendered in one call; the geometry is a plain value that block
// routines on several threads read at once, each keeping its own segment
// cache.

#include "engine/FGE_Types.h"

#include <QImage>

#include <cstdint>
#include <functional>

struct TCVGradientColor {
    float Red = 0.0f;
    float Green = 0.0f;
    float Blue = 0.0f;
    float Alpha = 0.0f;
    friend bool operator==(const TCVGradientColor&, const TCVGradientColor&) = default;
};

enum TCVGradientBlend : uint8_t { gbLinear = 0, gbCurved = 1, gbSine = 2, gbSphereIncreasing = 3, gbSphereDecreasing = 4 };

struct TCVGradientSegment {
    float Start = 0.0f;
    float Middle = 0.5f;
    float End = 1.0f;
    TCVGradientColor LeftColor;
    TCVGradientColor RightColor;
    uint8_t Blend = gbLinear;
    TCVGradientSegment* Previous = nullptr;
    TCVGradientSegment* Next = nullptr;
};

// The gradient kinds.
enum TCVGradientKind : uint8_t { gkForegroundToBackground = 0, gkTransparentToBackground = 1, gkSegments = 2 };

// What a gradient is; the library's items add a name and a file. Owns its
// segments.
struct TCVGradientRecord {
    TCVGradientRecord() = default;
    virtual ~TCVGradientRecord();
    TCVGradientRecord(const TCVGradientRecord&) = delete;
    TCVGradientRecord& operator=(const TCVGradientRecord&) = delete;

    uint8_t GradientType = 0;  // 0 linear, 1 bilinear, 2 radial, 3 square, 5 conical, 7 spiral; others flat
    int32_t Angle = 0;         // degrees
    uint8_t Kind = gkForegroundToBackground;
    TCVGradientSegment* FirstSegment = nullptr;
    // Where the last position lookup ended; nil after any change of the list.
    TCVGradientSegment* CachedSegment = nullptr;
};

// The segment list routines.
// No segments, no cached segment, the given kind.
void GradientInitSegments(TCVGradientRecord& record, uint8_t kind);
// Appends a segment at the end of the list.
TCVGradientSegment* GradientAddSegment(TCVGradientRecord& record, const TCVGradientColor& left, float start,
                                       float middle, float end, const TCVGradientColor& right, uint8_t blend);
void GradientReleaseSegments(TCVGradientRecord& record);
// The number of segments of a segmented gradient, 0 for the other kinds.
int32_t GradientSegmentCount(const TCVGradientRecord& record);
// Copies type, angle, kind and segments of the source.
void GradientCopyRecord(const TCVGradientRecord& source, TCVGradientRecord& target);
// The segment holding the position (clamped to 0..1), walking from the cache
// (or the first segment) and never more steps than there are segments; the
// cache is moved to the segment found. Nil when no segment holds it.
TCVGradientSegment* GradientFindSegment(const TCVGradientRecord& record, float position,
                                        TCVGradientSegment*& cache);
// The same with the record's own cache (main thread).
TCVGradientSegment* GradientFindSegment(TCVGradientRecord& record, float position);
// Splits the segment holding the position at its middle; the new stop takes
// the colour, the new right segment the blend.
void GradientSplitSegment(TCVGradientRecord& record, const TCVGradientColor& colour, float position, uint8_t blend);

// Colour conversions: 24-bit values with red in bits 16-23 (alpha in 24-31
// for the 32-bit form).
TCVGradientColor ColorToGradientColor(uint32_t colour);
TCVGradientColor PixelToGradientColor(uint32_t pixel);
uint32_t GradientColorToColor(const TCVGradientColor& colour);
TCVGradientColor MakeGradientColor(float red, float green, float blue, float alpha);

// The current foreground and background colours (24-bit, red in bits 16-23)
// for the kinds 0 and 1. The colour manager wires it; empty: black to white.
extern std::function<void(uint32_t& foreground, uint32_t& background)> GradientColorSourceHook;

using TCVGradientClampProc = float (*)(float value);
float ClampToUnit(float value);

struct TCVGradientGeometry {
    TCVGradientRecord* Item = nullptr;
    uint8_t Reverse = 0;
    float StartX = 0.0f;
    float StartY = 0.0f;
    float Length = 0.0f;
    float DirectionX = 0.0f;
    float DirectionY = 0.0f;
    TCVGradientColor StartColor;
    TCVGradientColor EndColor;
    TCVGradientClampProc Clamp = ClampToUnit;
    uint8_t Type = 0;
};

void GradientEndColors(uint8_t kind, TCVGradientColor& startColor, TCVGradientColor& endColor);
// The set-up for a drag or an area; width and height may be negative.
void GradientGeometry(TCVGradientRecord* item, uint8_t reverse, int32_t originX, int32_t originY, uint8_t type,
                      int32_t angle, int32_t width, int32_t height, TCVGradientGeometry& geometry);
void GradientGeometryForSize(TCVGradientRecord* item, int32_t width, int32_t height, TCVGradientGeometry& geometry);
float GradientPositionAt(const TCVGradientGeometry& geometry, float x, float y);
// The colour at a clamped position; segment lookups start at and move cache.
TCVGradientColor GradientColorAt(const TCVGradientGeometry& geometry, float position, TCVGradientSegment*& cache);
// The same with the item's own cache (main thread).
TCVGradientColor GradientColorAt(const TCVGradientGeometry& geometry, float position);
// The colours of count pixels from (x, y) to the right.
void GradientColorRow(const TCVGradientGeometry& geometry, int32_t x, int32_t y, int32_t count,
                      TCVGradientColor* colours, TCVGradientSegment*& cache);

// A raw pixel buffer: rows follow each other directly.
struct TCVGradientBuffer {
    uint8_t* Data = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 0;
};

// Paints the whole bitmap (made 24 bits per pixel first) with the type
// instead of the item's; the angle is taken as 0 unless kept; with the
// checkerboard, partly transparent colours are shown over it.
void RenderGradientToBitmap(QImage& bitmap, TCVGradientRecord* item, uint8_t type, bool keepAngle,
                            bool checkerboard);
// The same into a buffer of 3 bytes per pixel; anything else is left alone.
void RenderGradientToBuffer(TCVGradientBuffer& buffer, TCVGradientRecord* item, uint8_t type, bool keepAngle,
                            bool checkerboard);
