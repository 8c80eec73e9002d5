#include "presets/PresetPaintCoreLink.h"

#include <algorithm>
#include <cstring>

#include "presets/CapturedLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"

void TCVPresetPaintCoreLink::GetGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain) const
{
    if (count <= 0)
        return;
    if (PaperLibrary != nullptr)
        PaperLibrary->GetGrainRow(x, y, count, grain);
    else
        std::memset(grain, TCVPaperLibrary::NeutralGrain, static_cast<size_t>(count));
}

void TCVPresetPaintCoreLink::GetCapturedTip(uint32_t id, bool playback, TCVTipBuffer& tip) const
{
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
        if (index >= 0) {
            library->LoadTip(index, tip);
            return;
        }
    }
    const TCVTipBuffer& current = library->GetTipBuffer();
    if (current.Pixels == nullptr || current.Width <= 0 || current.Height <= 0)
        return;
    tip.Adopt(std::vector<uint8_t>(current.Pixels, current.Pixels + static_cast<size_t>(current.Width) * current.Height),
              current.Width, current.Height);
}

TCVPaintCoreStampSheet TCVPresetPaintCoreLink::GetStampSheet(bool playback) const
{
    if (playback)
        return PlaybackStampSheet ? PlaybackStampSheet() : TCVPaintCoreStampSheet{};
    TCVPaintCoreStampSheet view;
    if (ImageStampLibrary == nullptr)
        return view;
    const TCVStampSheet& sheet = ImageStampLibrary->GetSheetBuffer();
    if (sheet.Pixels.size() < static_cast<size_t>(sheet.Width) * sheet.Height * 4 || sheet.Width <= 0 ||
        sheet.Height <= 0)
        return view;
    const int32_t grid = StampGridFrameCount(sheet.Width, sheet.Height, sheet.FrameWidth, sheet.FrameHeight);
    view.Pixels = sheet.Pixels.data();
    view.Width = sheet.Width;
    view.Height = sheet.Height;
    view.FrameWidth = sheet.FrameWidth;
    view.FrameHeight = sheet.FrameHeight;
    // A stored count of 0 means the whole grid.
    view.FrameCount = sheet.FrameCount > 0 ? std::min(sheet.FrameCount, grid) : grid;
    return view;
}

TCVPresetPaintCoreLink& PresetPaintCoreLink()
{
    static TCVPresetPaintCoreLink link;
    return link;
}
