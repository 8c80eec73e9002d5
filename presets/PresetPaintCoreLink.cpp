/*
 * Answers the brush engine's requests for grain, tips, stamp sheets and colours from the global
 * preset libraries, with a plain fallback where a global is null. For playback, the tip, the sheet
 * and the gradient come from callbacks instead, and an unset callback gives an empty result. A
 * current tip is copied for the caller, while a stamp sheet is only a view of the library's pixels
 * and must not outlive them.
 */
#include "presets/PresetPaintCoreLink.h"

#include <algorithm>
#include <cstring>

#include "operations/GradientRenderLib.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/ColorSetLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"

void TCVPresetPaintCoreLink::GetGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain) const
{
    if (count <= 0)
        return;
    // Without a library the row becomes 255, the same grain the library uses when it has no
    // working paper.
    if (PaperLibrary != nullptr)
        PaperLibrary->GetGrainRow(x, y, count, grain);
    else
        std::memset(grain, TCVPaperLibrary::NeutralGrain, static_cast<size_t>(count));
}

void TCVPresetPaintCoreLink::GetCapturedTip(uint32_t id, bool playback, TCVTipBuffer& tip) const
{
    // Emptied first, so that each early return below leaves no old tip behind.
    tip = TCVTipBuffer();
    if (playback) {
        if (PlaybackCapturedTip)
            PlaybackCapturedTip(tip);
        return;
    }
    const TCVCapturedLibrary* library = CapturedLibrary;
    if (library == nullptr)
        return;
    // Another tip than the library's current one is read from its file.
    if (library->GetItemId(library->GetActiveIndex()) != id) {
        const int32_t index = library->IndexOfId(id);
        // A negative index falls through, so the library's current tip stands in for an id that
        // was not found.
        if (index >= 0) {
            library->LoadTip(index, tip);
            return;
        }
    }
    const TCVTipBuffer& current = library->GetTipBuffer();
    if (current.Pixels == nullptr || current.Width <= 0 || current.Height <= 0)
        return;
    // One byte per pixel, copied into a new vector, so the caller's tip does not depend on the
    // library's buffer.
    tip.Adopt(std::vector<uint8_t>(current.Pixels, current.Pixels + static_cast<size_t>(current.Width) * current.Height),
              current.Width, current.Height);
}

TCVPaintCoreStampSheet TCVPresetPaintCoreLink::GetStampSheet(bool playback) const
{
    if (playback)
        return PlaybackStampSheet ? PlaybackStampSheet() : TCVPaintCoreStampSheet{};
    if (ImageStampLibrary == nullptr)
        return {};
    const TCVStampSheet& sheet = ImageStampLibrary->GetSheetBuffer();
    return StampSheetView(sheet.Pixels.data(), static_cast<int64_t>(sheet.Pixels.size()), sheet.Width, sheet.Height,
                          sheet.FrameWidth, sheet.FrameHeight, sheet.FrameCount);
}

TCVPaintCoreStampSheet StampSheetView(const uint8_t* pixels, int64_t byteCount, int32_t width, int32_t height,
                                      int32_t frameWidth, int32_t frameHeight, int32_t frameCount)
{
    TCVPaintCoreStampSheet view;
    // The byte count is compared in 64 bits, at 4 bytes per pixel: a 200 x 100 sheet needs 80000.
    // Any misfit returns the view as constructed, before a pointer is stored.
    if (pixels == nullptr || width <= 0 || height <= 0 || byteCount < static_cast<int64_t>(width) * height * 4 ||
        frameWidth <= 0 || frameHeight <= 0 || frameWidth > width || frameHeight > height)
        return view;
    // The grid caps the stored count: with room for 12 frames, a stored 20 becomes 12, a 5 stays
    // 5, and a negative count is treated like 0 and gives 12.
    const int32_t grid = StampGridFrameCount(width, height, frameWidth, frameHeight);
    view.Pixels = pixels;
    view.Width = width;
    view.Height = height;
    view.FrameWidth = frameWidth;
    view.FrameHeight = frameHeight;
    // A stored count of 0 means the whole grid.
    view.FrameCount = frameCount > 0 ? std::min(frameCount, grid) : grid;
    return view;
}

TCVPresetPaintCoreLink& PresetPaintCoreLink()
{
    // Built on the first call and kept until the program ends, so callbacks set on it stay in
    // place between calls.
    static TCVPresetPaintCoreLink link;
    return link;
}

TRGBTriple TCVPresetPaintCoreColors::Foreground() const
{
    // Black here and white for the background keep the two distinct before the colour manager
    // exists.
    return ColorManager != nullptr ? ColorManager->Foreground() : TRGBTriple{0, 0, 0};
}

TRGBTriple TCVPresetPaintCoreColors::Background() const
{
    return ColorManager != nullptr ? ColorManager->Background() : TRGBTriple{255, 255, 255};
}

void TCVPresetPaintCoreColors::ForegroundHSL(float& hue, float& saturation, float& lightness) const
{
    // Set before the null check, so the caller's variables hold black in any case.
    hue = saturation = lightness = 0.0f;
    if (ColorManager == nullptr)
        return;
    const TCVColorComponents& hsl = ColorManager->ForegroundHSL();
    hue = hsl.C[0];
    saturation = hsl.C[1];
    lightness = hsl.C[2];
}

int32_t TCVPresetPaintCoreColors::ColorSetCount() const
{
    return ColorSetLibrary != nullptr ? ColorSetLibrary->GetCount() : 0;
}

TRGBTriple TCVPresetPaintCoreColors::ColorSetColor(int32_t index) const
{
    return ColorSetLibrary != nullptr ? ColorSetLibrary->GetColor(index) : TRGBTriple{0, 0, 0};
}

bool TCVPresetPaintCoreColors::RenderGradient(uint8_t* pixels, int32_t width, bool playback)
{
    if (pixels == nullptr || width <= 0)
        return false;
    // Playback does not fall back to the active gradient: an unset callback tests false, and the
    // caller is told that nothing was rendered.
    if (playback)
        return PlaybackGradient && PlaybackGradient(pixels, width);
    return RenderGradientRow(GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr, pixels, width);
}

bool RenderGradientRow(TCVGradientRecord* item, uint8_t* pixels, int32_t width)
{
    if (item == nullptr || pixels == nullptr || width <= 0 || GradientSegmentCount(*item) == 0)
        return false;
    TCVGradientGeometry geometry;
    GradientGeometry(item, 0, 0, 0, 0, 0, width, 1, geometry);
    TCVGradientSegment* cache = nullptr;
    for (int32_t i = 0; i < width; ++i, pixels += 3) {
        // The first pixel gets 0 and the last exactly 1: a width of 5 gives 0, 0.25, 0.5, 0.75, 1.
        // A width of 1 takes 0 instead of dividing by zero.
        const float position = width > 1 ? static_cast<float>(i) / static_cast<float>(width - 1) : 0.0f;
        const uint32_t colour = GradientColorToColor(GradientColorAt(geometry, position, cache));
        // Bytes go out from the lowest up: 0x112233 is stored as 33, 22, 11.
        pixels[0] = static_cast<uint8_t>(colour);
        pixels[1] = static_cast<uint8_t>(colour >> 8);
        pixels[2] = static_cast<uint8_t>(colour >> 16);
    }
    return true;
}

TCVPresetPaintCoreColors& PresetPaintCoreColors()
{
    static TCVPresetPaintCoreColors colors;
    return colors;
}
