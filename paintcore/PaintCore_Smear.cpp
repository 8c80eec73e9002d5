/*
 * Copies the layer pixels around the current brush point into buffers for smearing. Capture reads
 * colour, and relief when the brush draws depth, from the layer's tiles; the overload taking a dab
 * area then lays that area's pixels over the copy. Both buffers share one origin, Left and Top, in
 * layer coordinates. Begin and End drop the contents.
 */
#include "paintcore/PaintCore_Smear.h"

#include <algorithm>
#include <cstring>

#include "engine/CVLayers.h"
#include "engine/FGE_TileTypes.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_Types.h"

namespace {

void ReadInto(TCVSmearBuffer& buffer, TTileManager* tiles, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    buffer.Width = right - left;
    buffer.Height = bottom - top;
    buffer.BytesPerPixel = tiles->BytesPerPixel;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(buffer.Width) * buffer.BytesPerPixel;
    buffer.Pixels.resize(static_cast<size_t>(stride) * buffer.Height);
    // The rectangle is half-open here, but the tile reader takes its last column and row
    // inclusively, hence the - 1.
    TileManagerReadRect(tiles, left, top, right - 1, bottom - 1, buffer.Pixels.data(), stride);
}

}  // namespace

void TCVPaintCoreSmear::Begin()
{
    ColorBuffer.Clear();
    ReliefBuffer.Clear();
}

void TCVPaintCoreSmear::End() { Begin(); }

void TCVPaintCoreSmear::Capture()
{
    // Clearing first means that each early return below leaves empty buffers; Left, Top and the
    // margins then keep old values and must not be relied on.
    ColorBuffer.Clear();
    ReliefBuffer.Clear();
    const TCVBrushSettings* base = Core->GetBaseSettings();
    const TCVBrushSettings* working = Core->GetWorkingSettings();
    const TCVPaintCoreGenericCategory* category = Core->GetCategory();
    const TCVBrushTip* tip = Core->GetTip();
    TCVLayer* layer = Core->GetLayer();
    if (base == nullptr || category == nullptr || tip == nullptr || layer == nullptr || layer->Bitmap()->IsEmpty())
        return;
    const int32_t j = base->JitterRate;
    const TFGERect layerRect = Core->GetLayerRect();
    // Converts from canvas to layer coordinates. With a point at 100, jitter 5, tip width 20 and
    // layer left 10, left is 100 - 5 - 10 - 10 = 75.
    int32_t left = FixedToInt(category->CurrentPoint.X) - j - tip->Width / 2 - layerRect.Left;
    int32_t top = FixedToInt(category->CurrentPoint.Y) - j - tip->Height / 2 - layerRect.Top;
    int32_t right = left + tip->Width;
    int32_t bottom = top + tip->Height;
    TFGEBitmap* bitmap = layer->Bitmap();
    // A span of -3 to 17 is cut to 0 to 17, so the buffer may be smaller than the tip.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, bitmap->Width());
    bottom = std::min(bottom, bitmap->Height());
    if (right - left < 1 || bottom - top < 1)
        return;
    ReadInto(ColorBuffer, bitmap->TileManager(), left, top, right, bottom);
    TFGEBitmap* relief = layer->ReliefBitmap();
    if (working != nullptr && working->ImpastoDrawTo != 0 && !relief->IsEmpty())
        ReadInto(ReliefBuffer, relief->TileManager(), left, top, right, bottom);
    MarginX = MarginY = j;
    Left = left;
    Top = top;
}

void TCVPaintCoreSmear::Capture(const TCVDabArea& area)
{
    Capture();
    const auto overlay = [&](TCVSmearBuffer& buffer, const uint8_t* pixels, int32_t bpp) {
        // An empty buffer covers a capture that returned early, and the pixel size must match
        // because rows are copied as raw bytes.
        if (buffer.Pixels.empty() || pixels == nullptr || bpp != buffer.BytesPerPixel)
            return;
        // Only the overlap is copied. A buffer spanning 10 to 30 and an area spanning 25 to 40
        // share 25 to 30: five pixels go from the area's column 0 to the buffer's column 15.
        const int32_t x1 = std::max(area.Left, Left), x2 = std::min(area.Right, Left + buffer.Width);
        const int32_t y1 = std::max(area.Top, Top), y2 = std::min(area.Bottom, Top + buffer.Height);
        if (x2 <= x1 || y2 <= y1)
            return;
        const std::ptrdiff_t areaStride = static_cast<std::ptrdiff_t>(area.Right - area.Left) * bpp;
        const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(buffer.Width) * bpp;
        for (int32_t y = y1; y < y2; ++y)
            std::memcpy(buffer.Pixels.data() + (y - Top) * stride + static_cast<std::ptrdiff_t>(x1 - Left) * bpp,
                        pixels + (y - area.Top) * areaStride + static_cast<std::ptrdiff_t>(x1 - area.Left) * bpp,
                        static_cast<size_t>(x2 - x1) * bpp);
    };
    overlay(ColorBuffer, area.Pixels, area.BytesPerPixel);
    overlay(ReliefBuffer, area.Relief, area.ReliefBytesPerPixel);
}
