#include "operations/ColorFormatConversionLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Types.h"
#include "foundation/CVExceptions.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// BGRA onto a grey destination byte: the pixel's grey laid over the byte by
// the pixel's alpha, the scale slightly above 1 as the stored formula has it.
void BGRAToGrayOverDest(const void* source, void* dest, std::ptrdiff_t count, uint8_t)
{
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    for (std::ptrdiff_t i = 0; i < count; ++i, s += 4, ++d) {
        const int32_t g = (int32_t(s[0]) + s[1] + s[2]) / 3;
        const int32_t a = s[3];
        if (a == 255) {
            *d = uint8_t(g);
        } else {
            const int32_t v = (int32_t(*d) * 256 + (g - int32_t(*d)) * a) / 255;
            *d = uint8_t(std::min(v, 255));
        }
    }
}

// The slot's tile, or nullptr while the grid has none there.
pTile SlotTileIfAny(const TTileManager* manager, int32_t index)
{
    if (manager->Tiles.empty())
        return nullptr;
    return manager->Tiles[static_cast<size_t>(index)];
}

bool HoldsData(const TTile* tile) { return tile && TileHoldsData(tile); }

// Whether the routine turns zero bytes into zero bytes over a zero target:
// then a source tile that was never written leaves the target tile empty.
bool ZeroStaysZero(TFGESpanBlendProc routine)
{
    const uint8_t zeros[4] = {};
    uint8_t out[4] = {};
    routine(zeros, out, 1, 255);
    return out[0] == 0 && out[1] == 0 && out[2] == 0 && out[3] == 0;
}

// Converts every tile of `from` into the tile of the same index of the
// target bitmap (same size, so the tiles have the same shape).
void ConvertTiles(TTileManager* from, TFGEBitmap* target, TFGESpanBlendProc routine, uint8_t opacity)
{
    TTileManager* to = target->TileManager();
    if (!from || !to || !routine || from->Rows != to->Rows || from->Columns != to->Columns)
        return;
    static const uint8_t kZeroTile[kTileSize * kTileSize * 4] = {};
    const bool skipEmpty = ZeroStaysZero(routine);
    const int32_t count = from->Rows * from->Columns;
    for (int32_t i = 0; i < count; ++i) {
        const bool sourceFilled = HoldsData(SlotTileIfAny(from, i));
        if (!sourceFilled && skipEmpty)
            continue;
        const bool fresh = !HoldsData(SlotTileIfAny(to, i));
        pTile out = TileManagerGetTile(to, i, true, true);
        // A bitmap without an initialiser gets undefined memory in new tiles;
        // the conversion reads the destination bytes, so they must be zero.
        if (fresh && !target->OnInitTile)
            std::memset(out->Data, 0, out->Size);
        const std::ptrdiff_t pixels = std::ptrdiff_t(out->Width) * out->Height;
        if (sourceFilled) {
            pTile in = TileManagerGetTile(from, i, true, false);
            routine(in->Data, out->Data, pixels, opacity);
            TileUnlock(in, false);
        } else {
            routine(kZeroTile, out->Data, pixels, opacity);
        }
        TileUnlock(out, true);
    }
}

uint8_t OpacityOf(const TFGEBitmap* bitmap) { return uint8_t(std::min<uint32_t>(bitmap->MasterAlpha(), 255)); }

void SwapFirstAndThird(uint8_t* data, int64_t count)
{
    for (int64_t i = 0; i < count; ++i, data += 4)
        std::swap(data[0], data[2]);
}

}  // namespace

TFGESpanBlendProc ColorConversionRoutine(uint8_t fromType, uint8_t toType)
{
    if (fromType == pfGray && toType == pfRGB)
        return SpanBlendTable[pfGray][pfRGB][bmRaw];
    if (fromType == pfRGB && toType == pfGray)
        return SpanBlendTable[pfRGB][pfGray][bmRaw];
    if (fromType == pfRGB && toType == pfRGBA)
        return SpanBlendTable[pfRGB][pfRGBA][bmRaw];
    if (fromType == pfRGBA && toType == pfGray)
        return BGRAToGrayOverDest;
    if (fromType == pfRGBA && toType == pfRGB)
        return SpanBlendTable[pfRGBA][pfRGB][bmBlend];
    return nullptr;
}

void ConvertBitmapColorType(TFGEBitmap* Bitmap, uint8_t ColorType)
{
    if (!Bitmap || Bitmap->Format() == ColorType)
        return;
    ConvertBitmapColorTypeWith(Bitmap, ColorType, ColorConversionRoutine(Bitmap->Format(), ColorType));
}

void ConvertBitmapColorTypeWith(TFGEBitmap* Bitmap, uint8_t ColorType, TFGESpanBlendProc routine)
{
    if (!Bitmap || Bitmap->Format() == ColorType)
        return;
    // The old tiles stay alive through our reference while the bitmap gets
    // its new, empty grid.
    TTileManager* old = TileManagerAddRef(Bitmap->TileManager());
    Bitmap->SetSize(Bitmap->Width(), Bitmap->Height(), ColorType);
    if (old && routine) {
        try {
            ConvertTiles(old, Bitmap, routine, OpacityOf(Bitmap));
        } catch (...) {
            TileManagerRelease(old);
            throw;
        }
        Bitmap->Changed();
    }
    TileManagerRelease(old);
}

void CopyBitmapConvertingColorType(TFGEBitmap* Source, TFGEBitmap* Target)
{
    if (!Source || !Target || Source == Target || Source->Format() == Target->Format())
        return;
    Target->SetSize(Source->Width(), Source->Height(), Target->Format());
    TFGESpanBlendProc routine = ColorConversionRoutine(Source->Format(), Target->Format());
    if (!routine || !Source->TileManager())
        return;
    ConvertTiles(Source->TileManager(), Target, routine, OpacityOf(Source));
    Target->Changed();
}

std::vector<uint8_t> ConvertPixelBuffer(std::vector<uint8_t> Data, int64_t Count, uint8_t FromType,
                                        uint8_t ToType, bool Invert)
{
    if (FromType == ToType || Count < 1)
        return Data;
    const int64_t fromBytes = FormatBytesPerPixel(FromType);
    if (Count > int64_t(Data.size()) / std::max<int64_t>(fromBytes, 1))
        throw ECVException(std::string("Pixel buffer holds fewer pixels than asked to convert"));
    std::vector<uint8_t> result(size_t(Count) * size_t(FormatBytesPerPixel(ToType)), 0);
    TFGESpanBlendProc routine = ColorConversionRoutine(FromType, ToType);
    if (!routine)
        return result;
    routine(Data.data(), result.data(), std::ptrdiff_t(Count), 255);
    if (Invert)
        InvertBytes(result.data(), int64_t(result.size()));
    return result;
}

void SwapBitmapRedBlue(TFGEBitmap* Bitmap, uint8_t Order)
{
    if (!Bitmap)
        return;
    const uint8_t present = Bitmap->Format() == pfRGBA ? kChannelOrderBGRA : kChannelOrderThreeBytes;
    if (Order == present || present != kChannelOrderBGRA || Order != kChannelOrderRGBA)
        return;
    TTileManager* manager = Bitmap->TileManager();
    if (!manager)
        return;
    const int32_t count = manager->Rows * manager->Columns;
    for (int32_t i = 0; i < count; ++i) {
        if (!HoldsData(SlotTileIfAny(manager, i)))
            continue;
        // A write lock: a tile shared with another bitmap is cloned first.
        pTile tile = TileManagerGetTile(manager, i, true, true);
        SwapFirstAndThird(tile->Data, int64_t(tile->Width) * tile->Height);
        TileUnlock(tile, true);
    }
    Bitmap->Changed();
}

void SwapBufferRedBlue(uint8_t* Data, int64_t Count, uint8_t FromOrder, uint8_t ToOrder)
{
    if (!Data || Count < 1 || FromOrder != kChannelOrderBGRA || ToOrder != kChannelOrderRGBA)
        return;
    SwapFirstAndThird(Data, Count);
}

void InvertBytes(uint8_t* Data, int64_t Count)
{
    if (!Data)
        return;
    for (int64_t i = 0; i < Count; ++i)
        Data[i] = uint8_t(255 - Data[i]);
}
