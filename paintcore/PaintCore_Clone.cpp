/*
 * Finds the source pixel for each target pixel of a cloning stroke. BeginStroke settles the source
 * document, its layer, both layer origins and the reference point, and picks one pixel and one
 * colour routine by edge rule. Those routines then go through ReadSource and Map, which depend on
 * that state, so BeginStroke has to run before them. The offset between source and target outlives
 * the stroke until Reset clears it.
 */
#include "paintcore/PaintCore_Clone.h"

#include <algorithm>
#include <cmath>

#include "engine/CVLayers.h"
#include "engine/FGE_Utils.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_ProgramLink.h"

void TCVPaintCoreClone::Reset()
{
    SourcePoint[0] = SourcePoint[1] = 0;
    // kMaxInt marks the reference as not yet set; the next cloning stroke that finds a source
    // layer fills it in.
    TargetRef[0] = TargetRef[1] = kMaxInt;
    SourceLayer = nullptr;
}

void TCVPaintCoreClone::SetSourceId(int32_t id)
{
    if (id >= 0 && id != SourceId) {
        SourceId = id;
        Reset();
    }
}

// This can change state: when the source document is gone, SetSourceId adopts the active one and
// thereby resets the source point and reference. A negative active id is returned but not stored.
int32_t TCVPaintCoreClone::GetSourceForm()
{
    const TCVPaintCoreDocuments* documents = PaintCoreDocuments();
    if (documents == nullptr)
        return -1;
    if (SourceId >= 0 && documents->DocumentExists(SourceId))
        return SourceId;
    const int32_t active = documents->ActiveDocumentId();
    SetSourceId(active);
    return active;
}

void TCVPaintCoreClone::BeginStroke(const TCVPaintCorePoint& down)
{
    const TCVBrushSettings* base = Core->GetBaseSettings();
    const TCVPaintCoreGenericMethod* method = Core->GetMethod();
    // Cleared before the early returns, so a stroke that does not clone leaves Map without a
    // source and every lookup fails.
    SourceLayer = nullptr;
    if (!((base != nullptr && base->CloneColor != 0) || (method != nullptr && method->Key == QLatin1String("Clone"))))
        return;
    // Has to come before the layer and the reference are set, because a change of source document
    // resets both.
    SourceForm = GetSourceForm();
    const TCVPaintCoreDocuments* documents = PaintCoreDocuments();
    if (SourceForm < 0 || documents == nullptr)
        return;
    SourceLayer = documents->SourceLayer(SourceForm);
    if (SourceLayer == nullptr)
        return;
    SourceLayerX = static_cast<int32_t>(std::lrint(SourceLayer->Location().Left));
    SourceLayerY = static_cast<int32_t>(std::lrint(SourceLayer->Location().Top));
    const TFGERect layerRect = Core->GetLayerRect();
    TargetLayerX = layerRect.Left;
    TargetLayerY = layerRect.Top;
    // Only the first stroke after a reset sets the reference; later strokes keep the same offset.
    if (TargetRef[0] == kMaxInt || TargetRef[1] == kMaxInt) {
        int32_t width = 0, height = 0;
        Core->GetDocumentSize(width, height);
        // The press lands on source coordinate SourcePoint + size / 2. With a source value of 50,
        // a press at 700 and a size of 1000, the reference is 200 and the press maps to 700 + 50 -
        // 200 = 550. A source value of 0 gives a reference of 0, so that axis has no offset.
        const auto reference = [](int32_t source, int32_t at, int32_t size) {
            return source == 0 ? 0 : static_cast<int32_t>(std::nearbyint(at - size / 2.0L));
        };
        TargetRef[0] = reference(SourcePoint[0], FixedToInt(down.X), width);
        TargetRef[1] = reference(SourcePoint[1], FixedToInt(down.Y), height);
    }
    // Codes outside the three rules keep the routines of the last stroke
    // (the first stroke's are those of rule 0).
    const TCVBrushSettings* settings = base != nullptr ? base : Core->GetWorkingSettings();
    if (settings == nullptr)
        return;
    switch (settings->CloneColorMode) {
    case crSourceAreaOnly: ColorRoutine = &TCVPaintCoreClone::CloneColor<crSourceAreaOnly>; break;
    case crRepeatEdgePixels: ColorRoutine = &TCVPaintCoreClone::CloneColor<crRepeatEdgePixels>; break;
    case crRepeatSourcePixels: ColorRoutine = &TCVPaintCoreClone::CloneColor<crRepeatSourcePixels>; break;
    default: break;
    }
    switch (settings->CloneMode) {
    case crSourceAreaOnly: PixelRoutine = &TCVPaintCoreClone::ClonePixel<crSourceAreaOnly>; break;
    case crRepeatEdgePixels: PixelRoutine = &TCVPaintCoreClone::ClonePixel<crRepeatEdgePixels>; break;
    case crRepeatSourcePixels: PixelRoutine = &TCVPaintCoreClone::ClonePixel<crRepeatSourcePixels>; break;
    default: break;
    }
}

// x and y are overwritten only on success. With a source 100 pixels wide, a mapped x of -3 is
// rejected by rule 0, becomes 0 under rule 1 and 97 under rule 2.
bool TCVPaintCoreClone::Map(uint8_t rule, int32_t& x, int32_t& y) const
{
    if (SourceLayer == nullptr || SourceLayer->Bitmap()->IsEmpty())
        return false;
    const int64_t w = SourceLayer->Bitmap()->Width(), h = SourceLayer->Bitmap()->Height();
    // Goes from target layer to document, adds the clone offset, then goes into the source layer.
    // The sum is 64-bit so that large offsets cannot wrap round.
    int64_t sx = int64_t(x) + TargetLayerX + SourcePoint[0] - TargetRef[0] - SourceLayerX;
    int64_t sy = int64_t(y) + TargetLayerY + SourcePoint[1] - TargetRef[1] - SourceLayerY;
    switch (rule) {
    case crSourceAreaOnly:
        if (sx < 0 || sx > w - 1 || sy < 0 || sy > h - 1)
            return false;
        break;
    case crRepeatEdgePixels:
        sx = std::clamp<int64_t>(sx, 0, w - 1);
        sy = std::clamp<int64_t>(sy, 0, h - 1);
        break;
    case crRepeatSourcePixels:
        sx %= w;
        // The remainder takes the sign of the dividend (-3 % 100 is -3), so negative results are
        // moved up by one period.
        if (sx < 0)
            sx += w;
        sy %= h;
        if (sy < 0)
            sy += h;
        break;
    default:
        return false;
    }
    x = static_cast<int32_t>(sx);
    y = static_cast<int32_t>(sy);
    return true;
}

bool TCVPaintCoreClone::ReadSource(uint8_t rule, int32_t x, int32_t y, uint8_t* source, uint8_t& format) const
{
    if (!Map(rule, x, y))
        return false;
    TFGEBitmap* bitmap = SourceLayer->Bitmap();
    format = bitmap->Format();
    return ReadBitmapPixel(x, y, bitmap, source);
}

bool TCVPaintCoreClone::MapSourcePoint(int32_t& x, int32_t& y) const
{
    const TCVBrushSettings* base = Core->GetBaseSettings();
    // Reads the rule from the settings at each call instead of using the routine picked by
    // BeginStroke; a code outside the three rules gives false here.
    return base != nullptr && Map(base->CloneMode, x, y);
}

template <uint8_t Rule>
bool TCVPaintCoreClone::ClonePixel(int32_t x, int32_t y, uint8_t* pixel) const
{
    uint8_t source[4] = {0, 0, 0, 0};
    uint8_t format = 0;
    if (!ReadSource(Rule, x, y, source, format))
        return false;
    switch (format) {
    // Formats without alpha count as opaque, so callers get four valid bytes whenever the result
    // is true.
    case pfGray: pixel[0] = pixel[1] = pixel[2] = source[0]; pixel[3] = 255; break;
    case pfRGB: pixel[0] = source[0]; pixel[1] = source[1]; pixel[2] = source[2]; pixel[3] = 255; break;
    default: std::copy(source, source + 4, pixel); break;
    }
    return true;
}

template <uint8_t Rule>
bool TCVPaintCoreClone::CloneColor(int32_t x, int32_t y, uint8_t* color) const
{
    uint8_t source[4] = {0, 0, 0, 0};
    uint8_t format = 0;
    if (!ReadSource(Rule, x, y, source, format))
        return false;
    switch (format) {
    case pfGray: color[0] = color[1] = color[2] = source[0]; break;
    case pfRGB: color[0] = source[0]; color[1] = source[1]; color[2] = source[2]; break;
    // Transparent source pixels show the colour the caller put there.
    default: CompositePixel24(source, color, 255); break;
    }
    return true;
}

// The template bodies live in this file, while the header's member defaults and inline callers
// elsewhere need the symbols; a new edge rule needs its own pair of instantiations.
template bool TCVPaintCoreClone::ClonePixel<crSourceAreaOnly>(int32_t, int32_t, uint8_t*) const;
template bool TCVPaintCoreClone::ClonePixel<crRepeatEdgePixels>(int32_t, int32_t, uint8_t*) const;
template bool TCVPaintCoreClone::ClonePixel<crRepeatSourcePixels>(int32_t, int32_t, uint8_t*) const;
template bool TCVPaintCoreClone::CloneColor<crSourceAreaOnly>(int32_t, int32_t, uint8_t*) const;
template bool TCVPaintCoreClone::CloneColor<crRepeatEdgePixels>(int32_t, int32_t, uint8_t*) const;
template bool TCVPaintCoreClone::CloneColor<crRepeatSourcePixels>(int32_t, int32_t, uint8_t*) const;
