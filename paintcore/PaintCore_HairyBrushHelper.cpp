/*
 * Holds a dab's rectangle of the layer in memory, paints bristles into it and writes it back on
 * destruction. DrawBristleLine clips a line to the rectangle and calls DrawBristle for the points
 * along it. DrawBristle works out the bristle's colour from its load and from the pixels under it,
 * then stamps its tip. Bristles drawn later therefore pick up paint laid by earlier ones in the
 * same buffer. The caller must set OpacityRow before drawing, as no tip is painted without it.
 */
#include "paintcore/PaintCore_HairyBrushHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/CVLayers.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_TileTypes.h"
#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_Settings.h"

uint8_t BristleBleedWeight(int32_t bleed)
{
    // The exponent below 1 lifts the middle of the range: a bleed of 50 gives b = 127 and a weight
    // of 157.
    const int32_t b = static_cast<int32_t>(std::nearbyint(bleed * 2.54L));
    if (b >= 255)
        return 255;
    if (b <= 0)
        return 0;
    return static_cast<uint8_t>(std::floor(std::pow(b / 255.0L, 0.7L) * 255.0L + 0.5L));
}

TCVPaintCoreHairyBuffer::TCVPaintCoreHairyBuffer(TCVLayer* layer, const TFGERect& rect, TFGESelection* selection,
                                                 int32_t originX, int32_t originY)
    : Layer(layer), Rect(rect)
{
    RectWidth = rect.Right - rect.Left;
    RectHeight = rect.Bottom - rect.Top;
    if (layer == nullptr || RectWidth <= 0 || RectHeight <= 0)
        return;
    TTileManager* tiles = layer->Bitmap()->TileManager();
    PixelBytes = tiles->BytesPerPixel;
    // PixelAt and the tile transfers step RectWidth * PixelBytes per row, so either store must
    // hold its rows without padding.
    if (PixelBytes >= 4 && SetSize(RectWidth, RectHeight, PixelBytes)) {
        Pixels = PixelAddress(0, 0);
    } else {
        OwnPixels.resize(static_cast<size_t>(RectWidth) * RectHeight * PixelBytes);
        Pixels = OwnPixels.data();
    }
    TileManagerReadRect(tiles, rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1, Pixels,
                        static_cast<std::ptrdiff_t>(RectWidth) * PixelBytes);
    // Set only once the pixels are read: a buffer for an empty rectangle draws nothing and writes
    // nothing back.
    Loaded = 1;
    if (selection != nullptr) {
        SelectionBytes.resize(static_cast<size_t>(RectWidth) * RectHeight);
        ReadDabSelection(selection,
                         {rect.Left + originX, rect.Top + originY, rect.Right + originX, rect.Bottom + originY},
                         SelectionBytes.data());
    }
}

TCVPaintCoreHairyBuffer::~TCVPaintCoreHairyBuffer()
{
    if (Loaded)
        TileManagerWriteRect(Layer->Bitmap()->TileManager(), Rect.Left, Rect.Top, Rect.Right - 1, Rect.Bottom - 1,
                             Pixels, static_cast<std::ptrdiff_t>(RectWidth) * PixelBytes);
}

void TCVPaintCoreHairyBuffer::DrawBristle(TCVPaintCoreBristleItem& bristle, int32_t x, int32_t y)
{
    if (!Loaded || (PixelBytes != 3 && PixelBytes != 4))
        return;
    // The paint state at this position.
    std::memcpy(bristle.CurColor, bristle.BaseColor, 3);
    // The mix starts from BaseColor at every position, so it doesn't build up. Where the picked
    // pixel is transparent there is no colour to mix, and g lowers the opacity instead: g = 51
    // with LoadMax 255 and strength 200 gives 160. Once the load is 0 or less, Opacity keeps its
    // last value.
    if (bristle.PaintLoad > 0) {
        const uint8_t g = Gamma != nullptr ? Gamma[std::min(bristle.PaintLoad, 255)] : 0;
        if (bristle.PickedColor[3] != 0)
            CompositePixel24(bristle.PickedColor, bristle.CurColor, g);
        else
            bristle.Opacity = static_cast<uint8_t>(
                std::nearbyint((1.0L - static_cast<long double>(g) / bristle.LoadMax) * bristle.Strength));
        bristle.PaintLoad -= bristle.DryRate;
    }
    if (Settings != nullptr && Settings->Bleed != 0 && x >= 0 && y >= 0 && x < RectWidth && y < RectHeight) {
        const uint8_t* at = PixelAt(x, y);
        // Copied before the tip is painted, since the stamp can overwrite this very pixel.
        const uint8_t q[4] = {at[0], at[1], at[2], PixelBytes == 4 ? at[3] : uint8_t(255)};
        // From the second sample on, the canvas colour is averaged about half and half with the
        // previous one, which softens sudden colour changes along the line.
        if (bristle.HasPrev) {
            uint8_t v[3];
            std::memcpy(v, bristle.PrevColor, 3);
            PaintColor24(q, v, 128);
            PaintColor24(v, bristle.CurColor, bristle.BleedWeight);
            std::memcpy(bristle.PrevColor, q, 3);
        } else {
            CompositePixel24(q, bristle.CurColor, bristle.BleedWeight);
            std::memcpy(bristle.PrevColor, bristle.CurColor, 3);
            bristle.HasPrev = 1;
        }
    }
    // The tip, centred and cut to the buffer.
    const TCVBrushTip& tip = bristle.Tip;
    if (!tip.HasPixels() || OpacityRow == nullptr)
        return;
    const int32_t left = x - tip.Width / 2, top = y - tip.Height / 2;
    const int32_t x1 = std::max(left, 0), y1 = std::max(top, 0);
    const int32_t x2 = std::min(left + tip.Width, RectWidth), y2 = std::min(top + tip.Height, RectHeight);
    const TCVBlendPixelProc paint = PixelBytes == 4 ? PaintColor32 : PaintColor24;
    const bool selected = !SelectionBytes.empty();
    const uint32_t opacity = bristle.Opacity;
    for (int32_t yy = y1; yy < y2; ++yy) {
        const uint8_t* m = tip.Pixels.data() + static_cast<std::ptrdiff_t>(yy - top) * tip.Width + (x1 - left);
        const uint8_t* s =
            selected ? SelectionBytes.data() + static_cast<std::ptrdiff_t>(yy) * RectWidth + x1 : nullptr;
        uint8_t* pixel = PixelAt(x1, yy);
        for (int32_t xx = x1; xx < x2; ++xx, ++m, pixel += PixelBytes) {
            // The shift divides by 256, so full opacity on a full mask byte gives 254, not 255.
            uint8_t a = static_cast<uint8_t>((opacity * *m) >> 8);
            if (s != nullptr) {
                // The selection cursor must move before the skip, because the loop header advances
                // only the mask and the pixel.
                const uint8_t sel = *s++;
                if (a == 0 || sel == 0)
                    continue;
                a = Div255Table[a * sel];
            }
            if (a != 0)
                paint(bristle.CurColor, pixel, OpacityRow[a]);
        }
    }
}

void TCVPaintCoreHairyBuffer::DrawBristleLine(TCVPaintCoreBristleItem& bristle, int32_t x1, int32_t y1, int32_t x2,
                                              int32_t y2)
{
    // A line wholly outside the buffer returns here without using up any paint.
    if (!ClipLineToRect(x1, y1, x2, y2, 0, 0, RectWidth - 1, RectHeight - 1))
        return;
    const int32_t dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0)
        return;
    const bool alongX = std::abs(dx) > std::abs(dy);
    const int32_t major = alongX ? std::abs(dx) : std::abs(dy);
    const int32_t minor = alongX ? std::abs(dy) : std::abs(dx);
    const int32_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    // Integer line stepping: the longer axis moves each time, the shorter one when decision is 0
    // or more. For dx = 5, dy = 2 it starts at -1 and visits (1,0), (2,1), (3,1), (4,2), (5,2).
    int32_t decision = 2 * minor - major;
    int32_t x = x1, y = y1;
    for (int32_t step = 0; step < major; ++step) {
        if (alongX)
            x += sx;
        else
            y += sy;
        if (decision >= 0) {
            if (alongX)
                y += sy;
            else
                x += sx;
            decision -= 2 * major;
        }
        decision += 2 * minor;
        // Drawn after the step, so the start point, where the previous dab's line ended, isn't
        // painted twice. Load is used per point, so longer lines dry a bristle faster.
        DrawBristle(bristle, x, y);
    }
}
