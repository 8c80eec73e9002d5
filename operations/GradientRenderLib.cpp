/*
 * Turns a gradient description into pixel colours and keeps the linked segment list behind it. A
 * geometry is set up first from type, angle and size; each pixel is then projected to a position,
 * and the position becomes a colour, either mixed from two end colours or looked up in the
 * segments. List changes clear the record's cached segment, because a lookup starts walking from
 * there. The previews at the end run the same path row by row and use the item's own cache and
 * angle field, so they must not share an item with another thread while they work.
 */
#include "operations/GradientRenderLib.h"

#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_Utils.h"
#include "foundation/PreferencesManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::function<void(uint32_t& foreground, uint32_t& background)> GradientColorSourceHook;

namespace {

constexpr float Pi = 3.14159265358979323846f;
constexpr float TwoPi = 2.0f * Pi;
// The curved blend's exponent is ln 0.5 / ln middle: infinite at 1.
constexpr float CurvedMiddleMin = 0.001f;
constexpr float CurvedMiddleMax = 0.999f;

// Rounds to the nearest integer; in the default rounding mode halves go to the even neighbour, so
// 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt(float value)
{
    return static_cast<int32_t>(std::lrint(value));
}

// The clamp comes after the scaling and before the narrowing, so a value outside 0..1 saturates
// instead of wrapping: 1.2 gives 306 and then 255.
uint8_t UnitToByte(float value)
{
    return static_cast<uint8_t>(std::clamp<long>(std::lrint(value * 255.0f), 0, 255));
}

// Angle of (x, y) shifted into 0..2 Pi. With x as the first argument it is measured from the y
// axis, which does no harm because callers only use the difference of two such angles.
float Theta(float x, float y)
{
    return std::atan2(x, y) + Pi;
}

TCVGradientColor Mix(const TCVGradientColor& a, const TCVGradientColor& b, float f)
{
    return {a.Red + (b.Red - a.Red) * f, a.Green + (b.Green - a.Green) * f, a.Blue + (b.Blue - a.Blue) * f,
            a.Alpha + (b.Alpha - a.Alpha) * f};
}

// The interpolation factor of a segment at t.
float SegmentFactor(const TCVGradientSegment& segment, float t)
{
    // p is how far t lies through the segment and mf where its middle lies, both as fractions of
    // its length. A segment of practically no length keeps 0.5 for both, which avoids the division
    // by zero.
    const float s = segment.Start, m = segment.Middle, e = segment.End;
    float mf = 0.5f, p = 0.5f;
    if (!(e - s < 1e-10f)) {
        mf = std::max((m - s) / (e - s), 0.001f);
        p = (t - s) / (e - s);
    }
    // Two straight pieces that meet at 0.5 on the middle. With start 0, middle 0.25, end 1 and t
    // 0.625, mf is 0.25 and p 0.625, giving 0.5 + 0.5 * 0.375 / 0.75 = 0.75. With the middle at
    // the end, mf is 1 and p never exceeds it for a t inside the segment, so the second piece and
    // its zero divisor are not reached.
    const float lin = p <= mf ? 0.5f * p / mf : 0.5f + 0.5f * (p - mf) / (1.0f - mf);
    switch (segment.Blend) {
    case gbLinear: return lin;
    // The exponent is chosen so that the power is 0.5 at the middle: for mf 0.25 it is ln 0.5 / ln
    // 0.25 = 0.5, and 0.25 to the power 0.5 is 0.5. This works on p directly, not on lin.
    case gbCurved: {
        const float middle = std::clamp(mf, CurvedMiddleMin, CurvedMiddleMax);
        return std::pow(std::max(p, 0.0f), std::log(0.5f) / std::log(middle));
    }
    // The remaining shapes bend lin and keep 0 at 0 and 1 at 1. At lin 0.5 the sine gives 0.5, the
    // increasing sphere about 0.866 and the decreasing sphere about 0.134.
    case gbSine: return (std::sin(Pi * lin - Pi / 2.0f) + 1.0f) / 2.0f;
    case gbSphereIncreasing: return std::sqrt(std::max(0.0f, 1.0f - (lin - 1.0f) * (lin - 1.0f)));
    case gbSphereDecreasing: return 1.0f - std::sqrt(std::max(0.0f, 1.0f - lin * lin));
    default: return 0.0f;
    }
}

// Shared set-up for fills and previews. It finds a start and an end point inside the width by
// height box, moves both by the origin and reduces them to length and unit direction. It also
// writes to the item by clearing its cached segment, so it has to run before block routines start
// reading that item.
void SetUpGeometry(TCVGradientRecord* item, uint8_t reverse, int32_t originX, int32_t originY, uint8_t type,
                   int32_t angle, int32_t width, int32_t height, bool resetSmall, TCVGradientGeometry& geometry)
{
    const int32_t hx = width / 2, hy = height / 2;
    const float a = static_cast<float>(angle) * Pi / 180.0f;
    // The end point lies on an ellipse inscribed in the box, one pixel inside the far edge. For
    // 100 by 100 at angle 0 it is (99, 50); at 90 degrees it is (50, 99).
    int32_t ex = RoundToInt(std::cos(a) * static_cast<float>(hx - 1) + static_cast<float>(hx));
    int32_t ey = RoundToInt(std::sin(a) * static_cast<float>(hy - 1) + static_cast<float>(hy));
    int32_t sx = 0, sy = 0;
    switch (type) {
    // The linear start is the end point mirrored through the box: (99, 50) in a 100 by 100 box
    // gives the start (1, 50) and a length of 98.
    case 0: sx = width - ex; sy = height - ey; break;
    case 1:
    case 5:
    case 7: sx = hx; sy = hy; break;
    // Radial and square gradients ignore the angle and end a quarter of the size beyond the box.
    // For 100 by 100 the radial length is about 106, so the corner, about 70.7 from the centre,
    // only reaches position 0.67.
    case 2: sx = hx; sy = hy; ex = width + width / 4; ey = height + height / 4; break;
    case 3: sx = hx; sy = hy; ex = width + width / 4; ey = hy; break;
    // Start and end coincide, so the length is 0 and every pixel gets position 0. Types of 8 and
    // above end up the same way, as no length is computed for them.
    case 4:
    case 6: sx = sy = ex = ey = 0; break;
    default: break;
    }
    // Must come before the origin is added, so that the start becomes the origin itself. A
    // negative width or height also counts as small here. Previews pass false and keep their
    // centred start at any size.
    if (resetSmall && (width < 20 || height < 20))
        sx = sy = 0;
    sx += originX;
    sy += originY;
    ex += originX;
    ey += originY;

    geometry = {};
    if (item != nullptr)
        item->CachedSegment = nullptr;
    geometry.Item = item;
    geometry.Reverse = reverse;
    geometry.StartX = static_cast<float>(sx);
    geometry.StartY = static_cast<float>(sy);
    geometry.Type = type;
    geometry.Clamp = ClampToUnit;
    GradientEndColors(item != nullptr ? item->Kind : gkForegroundToBackground, geometry.StartColor, geometry.EndColor);
    const float dx = static_cast<float>(ex - sx), dy = static_cast<float>(ey - sy);
    if (type == 2) {
        geometry.Length = std::sqrt(dx * dx + dy * dy);
    } else if (type == 3) {
        geometry.Length = std::max(std::fabs(dx), std::fabs(dy));
    } else if (type < 8) {
        // Dividing by the length gives a unit vector; a zero length leaves the direction at the
        // zeros set by the reset above, and the position lookup then skips the division.
        geometry.Length = std::sqrt(dx * dx + dy * dy);
        if (geometry.Length > 0.0f) {
            geometry.DirectionX = dx / geometry.Length;
            geometry.DirectionY = dy / geometry.Length;
        }
    }
}

// The item's angle is 0 for the call unless kept.
struct TAngleScope {
    TAngleScope(TCVGradientRecord* item, bool keep) : Item(keep ? nullptr : item)
    {
        if (Item != nullptr) {
            Saved = Item->Angle;
            Item->Angle = 0;
        }
    }
    ~TAngleScope()
    {
        if (Item != nullptr)
            Item->Angle = Saved;
    }
    TCVGradientRecord* Item;
    int32_t Saved = 0;
};

// Writes one row of blue, green, red bytes, mixed over the checkerboard
// where asked and the colour is not opaque.
void WriteRow(const TCVGradientColor* colours, int32_t count, int32_t y, bool checkerboard, const uint8_t checker1[3],
              const uint8_t checker2[3], uint8_t* row)
{
    for (int32_t x = 0; x < count; ++x, row += 3) {
        const TCVGradientColor& c = colours[x];
        const uint8_t bytes[3] = {UnitToByte(c.Blue), UnitToByte(c.Green), UnitToByte(c.Red)};
        if (checkerboard && c.Alpha < 1.0f) {
            // Squares are 4 pixels wide and high. Equal parity of column and row picks the second
            // colour, so the square at (0, 0) has checker2.
            const uint8_t* old = ((x >> 2) & 1) == ((y >> 2) & 1) ? checker2 : checker1;
            // The two weights add up to 256, so the table index reaches at most 255 * 256 = 65280.
            // Without the checkerboard the alpha is dropped and the plain colour written.
            const int32_t a = UnitToByte(c.Alpha);
            for (int i = 0; i < 3; ++i)
                row[i] = Div255Table[old[i] * (256 - a) + bytes[i] * a];
        } else {
            row[0] = bytes[0];
            row[1] = bytes[1];
            row[2] = bytes[2];
        }
    }
}

// Lowest byte first, which gives the blue, green, red order of the rows these bytes are mixed
// into.
void CheckerBytes(TFGEColor colour, uint8_t bytes[3])
{
    bytes[0] = static_cast<uint8_t>(colour & 0xFF);
    bytes[1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    bytes[2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
}

// Renders rows of blue, green, red into any row-addressed target.
template <typename RowAt>
void RenderRows(TCVGradientRecord* item, uint8_t type, bool keepAngle, bool checkerboard, int32_t width,
                int32_t height, RowAt rowAt)
{
    // Has to be created before the set-up below, which reads item->Angle and is meant to see the
    // 0. The item must not be null; both callers check that.
    TAngleScope angle(item, keepAngle);
    TCVGradientGeometry geometry;
    SetUpGeometry(item, 0, 0, 0, type, item->Angle, width, height, false, geometry);
    const int32_t style = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->TransparentSquareColor : 0;
    uint8_t checker1[3], checker2[3];
    CheckerBytes(GetCheckerColor1(style), checker1);
    CheckerBytes(GetCheckerColor2(style), checker2);
    std::vector<TCVGradientColor> colours(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        GradientColorRow(geometry, 0, y, width, colours.data(), item->CachedSegment);
        WriteRow(colours.data(), width, y, checkerboard, checker1, checker2, rowAt(y));
    }
}

}  // namespace

// ---- segments

TCVGradientRecord::~TCVGradientRecord()
{
    GradientReleaseSegments(*this);
}

void GradientInitSegments(TCVGradientRecord& record, uint8_t kind)
{
    GradientReleaseSegments(record);
    record.Kind = kind;
}

// Walks to the tail, so the segments must be added in ascending order for lookups to work. The
// record owns the new segment; the returned pointer is valid until the segments are released. Kind
// is not changed here.
TCVGradientSegment* GradientAddSegment(TCVGradientRecord& record, const TCVGradientColor& left, float start,
                                       float middle, float end, const TCVGradientColor& right, uint8_t blend)
{
    auto* segment = new TCVGradientSegment;
    segment->Start = start;
    segment->Middle = middle;
    segment->End = end;
    segment->LeftColor = left;
    segment->RightColor = right;
    segment->Blend = blend;
    TCVGradientSegment* last = record.FirstSegment;
    while (last != nullptr && last->Next != nullptr)
        last = last->Next;
    segment->Previous = last;
    if (last != nullptr)
        last->Next = segment;
    else
        record.FirstSegment = segment;
    record.CachedSegment = nullptr;
    return segment;
}

// The next pointer is read before the delete. Both list pointers are cleared afterwards, so a
// second call, or the destructor after an explicit release, finds nothing to free.
void GradientReleaseSegments(TCVGradientRecord& record)
{
    TCVGradientSegment* segment = record.FirstSegment;
    while (segment != nullptr) {
        TCVGradientSegment* next = segment->Next;
        delete segment;
        segment = next;
    }
    record.FirstSegment = nullptr;
    record.CachedSegment = nullptr;
}

int32_t GradientSegmentCount(const TCVGradientRecord& record)
{
    if (record.Kind != gkSegments)
        return 0;
    int32_t count = 0;
    for (const TCVGradientSegment* s = record.FirstSegment; s != nullptr; s = s->Next)
        ++count;
    return count;
}

// The target's own segments are freed first, so source and target must be different records. The
// copies are new segments, and the target's cache stays empty.
void GradientCopyRecord(const TCVGradientRecord& source, TCVGradientRecord& target)
{
    GradientInitSegments(target, source.Kind);
    target.GradientType = source.GradientType;
    target.Angle = source.Angle;
    for (const TCVGradientSegment* s = source.FirstSegment; s != nullptr; s = s->Next)
        GradientAddSegment(target, s->LeftColor, s->Start, s->Middle, s->End, s->RightColor, s->Blend);
}

// A given cache must point into this record's current list. Both segment ends are inclusive, so a
// position exactly on a shared stop yields whichever neighbour the walk meets first. On failure
// the cache keeps its old value.
TCVGradientSegment* GradientFindSegment(const TCVGradientRecord& record, float position, TCVGradientSegment*& cache)
{
    const float t = ClampToUnit(position);
    TCVGradientSegment* segment = cache != nullptr ? cache : record.FirstSegment;
    // A list whose segments do not follow each other could send the walk
    // back and forth for ever: it never takes more steps than the list has
    // segments in both directions.
    int32_t steps = 0;
    // Three segments allow 8 steps. A position in a gap between two segments would bounce between
    // them and ends here with null.
    const int32_t limit = 2 * std::max(1, GradientSegmentCount(record)) + 2;
    while (segment != nullptr && steps++ < limit) {
        if (t < segment->Start) {
            segment = segment->Previous;
        } else if (t > segment->End) {
            segment = segment->Next;
        } else {
            cache = segment;
            return segment;
        }
    }
    return nullptr;
}

TCVGradientSegment* GradientFindSegment(TCVGradientRecord& record, float position)
{
    return GradientFindSegment(record, position, record.CachedSegment);
}

// The split point is the segment's middle, not the position, which only selects the segment. A
// segment 0 / 0.25 / 1 becomes 0 / 0.125 / 0.25 and 0.25 / 0.625 / 1, and the left part keeps its
// blend. If no segment holds the position, nothing changes.
void GradientSplitSegment(TCVGradientRecord& record, const TCVGradientColor& colour, float position, uint8_t blend)
{
    TCVGradientSegment* s = GradientFindSegment(record, position);
    if (s == nullptr)
        return;
    auto* t = new TCVGradientSegment;
    t->Blend = blend;
    t->Previous = s;
    t->Next = s->Next;
    if (s->Next != nullptr)
        s->Next->Previous = t;
    s->Next = t;
    // Saved first because s->End and s->Middle are overwritten below while both halves still need
    // the old value. For the same reason the right colour moves to t before s receives the new
    // one.
    const float oldMiddle = s->Middle;
    t->Start = oldMiddle;
    t->End = s->End;
    t->Middle = (oldMiddle + s->End) / 2.0f;
    s->End = oldMiddle;
    s->Middle = (oldMiddle + s->Start) / 2.0f;
    t->RightColor = s->RightColor;
    s->RightColor = colour;
    t->LeftColor = colour;
    record.CachedSegment = nullptr;
}

// ---- colours

TCVGradientColor ColorToGradientColor(uint32_t colour)
{
    return {static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
            static_cast<float>(colour & 0xFF) / 255.0f, 1.0f};
}

TCVGradientColor PixelToGradientColor(uint32_t pixel)
{
    TCVGradientColor c = ColorToGradientColor(pixel);
    c.Alpha = static_cast<float>((pixel >> 24) & 0xFF) / 255.0f;
    return c;
}

// Inverse of the pixel conversion: channels outside 0..1 are clamped, and the alpha lands in bits
// 24-31.
uint32_t GradientColorToColor(const TCVGradientColor& colour)
{
    return static_cast<uint32_t>(UnitToByte(colour.Alpha)) << 24 | static_cast<uint32_t>(UnitToByte(colour.Red)) << 16 |
           static_cast<uint32_t>(UnitToByte(colour.Green)) << 8 | UnitToByte(colour.Blue);
}

TCVGradientColor MakeGradientColor(float red, float green, float blue, float alpha)
{
    return {red, green, blue, alpha};
}

// ---- geometry and evaluation

float ClampToUnit(float value)
{
    // Written as a negated comparison so that NaN also gives 0.
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

void GradientEndColors(uint8_t kind, TCVGradientColor& startColor, TCVGradientColor& endColor)
{
    uint32_t foreground = 0x000000, background = 0xFFFFFF;
    if (GradientColorSourceHook)
        GradientColorSourceHook(foreground, background);
    // Both ends carry the background colour and only the alpha differs, so the half-transparent
    // positions take on no other tint. Segmented gradients get end colours here too, but the
    // colour lookup ignores them.
    if (kind == gkTransparentToBackground) {
        startColor = ColorToGradientColor(background);
        startColor.Alpha = 0.0f;
        endColor = ColorToGradientColor(background);
    } else {
        startColor = ColorToGradientColor(foreground);
        endColor = ColorToGradientColor(background);
    }
}

void GradientGeometry(TCVGradientRecord* item, uint8_t reverse, int32_t originX, int32_t originY, uint8_t type,
                      int32_t angle, int32_t width, int32_t height, TCVGradientGeometry& geometry)
{
    SetUpGeometry(item, reverse, originX, originY, type, angle, width, height, true, geometry);
}

// Uses the item's own type and angle, so unlike the general set-up it needs an item that is not
// null.
void GradientGeometryForSize(TCVGradientRecord* item, int32_t width, int32_t height, TCVGradientGeometry& geometry)
{
    GradientGeometry(item, 0, 0, 0, item->GradientType, item->Angle, width, height, geometry);
}

// Distances are divided by the length, so the end point maps to 1. Whatever lies outside is cut to
// 0..1 at the end, which extends the end colours beyond the line. Zero length gives position 0.
float GradientPositionAt(const TCVGradientGeometry& g, float x, float y)
{
    const float px = x - g.StartX, py = y - g.StartY;
    float t = 0.0f;
    if (g.Type < 8 && g.Length != 0.0f) {
        const float L = g.Length;
        switch (g.Type) {
        case 0: t = (g.DirectionX * px + g.DirectionY * py) / L; break;
        // The absolute value mirrors the ramp on both sides of the start.
        case 1: t = std::fabs(g.DirectionX * px + g.DirectionY * py) / L; break;
        case 2: t = std::sqrt(px * px + py * py) / L; break;
        case 3: t = std::max(std::fabs(px), std::fabs(py)) / L; break;
        case 5:
            if (px == 0.0f && py == 0.0f) {
                t = 0.5f;
            } else {
                // The turn from the gradient's direction to the pixel, as a fraction of a full
                // circle. For direction (1, 0), the pixel offset (0, -1) gives 2 Pi - 1.5 Pi = 0.5
                // Pi and so 0.25; (0, 1) gives -0.5 Pi, is wrapped to 1.5 Pi and becomes 0.75.
                float d = Theta(px, py) - Theta(g.DirectionX, g.DirectionY);
                if (d < 0.0f)
                    d += TwoPi;
                t = d / TwoPi;
            }
            break;
        case 7:
            if (px == 0.0f && py == 0.0f) {
                t = 0.5f;
            } else {
                float d = Theta(g.DirectionX, g.DirectionY) - Theta(px, py);
                if (d < 0.0f)
                    d += TwoPi;
                // Turns the opposite way to the conical type and adds the distance; keeping only
                // the fraction starts the ramp anew at each further length from the centre.
                const float v = d / TwoPi + std::sqrt(px * px + py * py) / L;
                t = v - std::trunc(v);
            }
            break;
        default: break;
        }
    }
    return g.Clamp(t);
}

// For the two-colour kinds the position is used as given, so it must already be within 0..1; the
// mix would otherwise run past the end colours. Segmented gradients clamp it here, before the
// reversal.
TCVGradientColor GradientColorAt(const TCVGradientGeometry& g, float position, TCVGradientSegment*& cache)
{
    float t = position;
    if (g.Item == nullptr || g.Item->Kind != gkSegments) {
        if (g.Reverse != 0)
            t = 1.0f - t;
        return Mix(g.StartColor, g.EndColor, t);
    }
    t = ClampToUnit(t);
    if (g.Reverse != 0)
        t = 1.0f - t;
    const TCVGradientSegment* segment = GradientFindSegment(*g.Item, t, cache);
    if (segment == nullptr)
        return {};  // a position no segment holds stays transparent
    return Mix(segment->LeftColor, segment->RightColor, SegmentFactor(*segment, t));
}

TCVGradientColor GradientColorAt(const TCVGradientGeometry& geometry, float position)
{
    // Stands in as the cache when there is no item, since the call needs a pointer variable it can
    // refer to; the two-colour path never uses it.
    TCVGradientSegment* dummy = nullptr;
    return GradientColorAt(geometry, position, geometry.Item != nullptr ? geometry.Item->CachedSegment : dummy);
}

// The cache carries over from pixel to pixel, so neighbours in the same segment are found in one
// step. Threads may share the geometry if each passes its own cache variable.
void GradientColorRow(const TCVGradientGeometry& geometry, int32_t x, int32_t y, int32_t count,
                      TCVGradientColor* colours, TCVGradientSegment*& cache)
{
    const float fy = static_cast<float>(y);
    for (int32_t i = 0; i < count; ++i)
        colours[i] = GradientColorAt(geometry, GradientPositionAt(geometry, static_cast<float>(x + i), fy), cache);
}

// ---- previews

void RenderGradientToBitmap(QImage& bitmap, TCVGradientRecord* item, uint8_t type, bool keepAngle, bool checkerboard)
{
    if (item == nullptr || bitmap.isNull())
        return;
    // The rows are written as blue, green, red bytes, which is this format's layout. The
    // conversion replaces the caller's image, and scanLine below accounts for any padding at the
    // row ends.
    if (bitmap.format() != QImage::Format_BGR888)
        bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
    RenderRows(item, type, keepAngle, checkerboard, bitmap.width(), bitmap.height(),
               [&](int32_t y) { return bitmap.scanLine(y); });
}

void RenderGradientToBuffer(TCVGradientBuffer& buffer, TCVGradientRecord* item, uint8_t type, bool keepAngle,
                            bool checkerboard)
{
    if (item == nullptr || buffer.Data == nullptr || buffer.BytesPerPixel != 3 || buffer.Width <= 0 ||
        buffer.Height <= 0)
        return;
    // Widened before multiplying, so the byte offset of a row in a large buffer does not overflow
    // 32 bits where pointers are 64 bits wide.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(buffer.Width) * 3;
    RenderRows(item, type, keepAngle, checkerboard, buffer.Width, buffer.Height,
               [&](int32_t y) { return buffer.Data + stride * y; });
}
