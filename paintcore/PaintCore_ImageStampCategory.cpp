/*
 * Cuts a stamp sheet into cells, scales each to the brush size and keeps the result as a shared,
 * read-only set that dabs draw from. BuildBaseTip makes the set with BuildStampFrames and swaps it
 * in under FramesLock. PaintDab takes a reference through GetFrames, copies the frame that
 * ImageStampFrame selects, turns and scales the copy, and hands it to ApplyStampDab with
 * StampDabRoutine. That routine weighs each stamp pixel by selection and opacity before
 * compositing it onto the area.
 */
#include "paintcore/PaintCore_ImageStampCategory.h"

#include <algorithm>
#include <cstring>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "paintcore/PaintCore_TipRotation.h"

void TCVPaintCoreImageStampCategory::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Bildstempel"));
    Key = QStringLiteral("Imagestamp");
}

TCVStampFrames BuildStampFrames(const TCVPaintCoreStampSheet& sheet, int32_t size)
{
    TCVStampFrames frames;
    const int32_t cw = sheet.FrameWidth, ch = sheet.FrameHeight;
    // An unusable sheet or size gives an empty set, for which PaintDab draws nothing.
    if (!sheet.HasPixels() || cw <= 0 || ch <= 0 || size <= 0)
        return frames;
    int32_t x = 0, y = 0;
    for (int32_t i = 0; i < sheet.FrameCount; ++i) {
        if (i > 0) {
            x += cw;
            // A cell that starts on the sheet but runs past its right edge still counts. With
            // Width 100 and cw 40 the cells start at 0, 40 and 80, the last one filled for 20
            // columns only; 120 then wraps to the next row.
            if (x >= sheet.Width) {
                x = 0;
                y += ch;
            }
        }
        TBrushDataHolder32 cell;
        cell.Allocate(cw, ch);
        uint8_t* target = cell.Storage.data();
        // Only the part of the cell that lies on the sheet is read.
        const int32_t w = std::clamp(sheet.Width - x, 0, cw), h = std::clamp(sheet.Height - y, 0, ch);
        for (int32_t row = 0; row < h; ++row) {
            const uint8_t* s = sheet.Pixels + (static_cast<size_t>(y + row) * sheet.Width + x) * 4;
            uint8_t* d = target + static_cast<size_t>(row) * cw * 4;
            for (int32_t column = 0; column < w; ++column, s += 4, d += 4)
                if (s[3] != 0) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    d[3] = s[3];
                }
        }
        TBrushDataHolder32 frame;
        frame.Allocate(size, size);
        ScaleStampBilinear(cell, frame);
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool TCVPaintCoreImageStampCategory::BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort)
{
    BuildBrushMask(tip, tsRound, settings.Size, tpOnePixelEdge, 0, 100, 0, 1);
    // An abort skips the frames but still returns true, so the previous set stays in use.
    if (abort != 0)
        return true;
    // The new frames replace the old ones only once they are whole: a stroke
    // painting meanwhile keeps laying the frames it had.
    const TCVPaintCorePresets* presets = PaintCorePresets();
    const TCVPaintCoreStampSheet sheet = presets != nullptr ? presets->GetStampSheet(SessionEventPlayback())
                                                            : TCVPaintCoreStampSheet{};
    auto frames = std::make_shared<const TCVStampFrames>(BuildStampFrames(sheet, settings.Size));
    // The slow scaling is finished before the lock is taken, so a dab waits for no more than the
    // pointer swap.
    std::lock_guard lock(FramesLock);
    Frames = std::move(frames);
    return true;
}

std::shared_ptr<const TCVStampFrames> TCVPaintCoreImageStampCategory::GetFrames() const
{
    std::lock_guard lock(FramesLock);
    return Frames;
}

void TCVPaintCoreImageStampCategory::BeginStroke()
{
    TCVPaintCoreGenericBrushCategory::BeginStroke();
    Core->SetHardTip(false);
}

void TCVPaintCoreImageStampCategory::PaintDab()
{
    // This reference keeps the set alive for the whole dab, even if BuildBaseTip replaces Frames
    // meanwhile. It is not null, because Frames starts as an empty set.
    const std::shared_ptr<const TCVStampFrames> frames = GetFrames();
    const size_t index = WorkingSettings->ImageStampFrame;
    if (index >= frames->size())
        return;
    const TBrushDataHolder32& source = (*frames)[index];
    TBrushDataHolder32 frame;
    // The set is shared and const, so turning and scaling work on a copy.
    frame.Adopt(std::vector<uint8_t>(source.Pixels, source.Pixels + static_cast<size_t>(source.Width) * source.Height * 4),
                source.Width, source.Height);
    RotateStamp(frame, BaseSettings->Size, WorkingSettings->Size, WorkingSettings->Angle, Core->GetHardTip());
    ApplyStampDab(frame, *this, StampDabRoutine);
}

void StampDabRoutine(TCVPaintCoreGenericCategory& category, const TBrushDataHolder32& frame, TCVDabArea& area)
{
    const int32_t bpp = area.BytesPerPixel;
    if (area.Right <= area.Left || area.Bottom <= area.Top || frame.Pixels == nullptr || (bpp != 3 && bpp != 4))
        return;
    const TCVBlendPixelProc composite = bpp == 4 ? CompositePixel32 : CompositePixel24;
    const TCVBlendPixelProc tint = CompositePixel32;
    const uint8_t grain = category.WorkingSettings->Grain;
    const TCVPaintCoreColorSources* sources = PaintCoreColorSources();
    const TRGBTriple foreground = sources != nullptr ? sources->Foreground() : TRGBTriple{0, 0, 0};
    const uint8_t* opacity = area.OpacityRow;
    // Selection holds one byte per area pixel, without row padding. Without a selection, coverage
    // stays 255 and the last entry of the opacity row applies.
    const uint8_t* selection = category.SelectionActive ? area.Selection : nullptr;
    const int32_t width = area.Right - area.Left;
    uint8_t* pixel = area.Pixels;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* p =
            frame.Pixels + (static_cast<std::ptrdiff_t>(area.MaskY + y - area.Top) * frame.Width + area.MaskX) * 4;
        for (int32_t i = 0; i < width; ++i, pixel += bpp, p += 4) {
            uint8_t coverage = 255;
            if (selection != nullptr) {
                // The byte is consumed before any skip, otherwise the selection would fall out of
                // step with the pixels.
                const uint8_t s = *selection++;
                if (p[3] == 0 || s == 0)
                    continue;
                coverage = s;
            } else if (p[3] == 0) {
                continue;
            }
            const uint8_t a = opacity[coverage];
            if (grain == 255) {
                composite(p, pixel, a);
            } else {
                // Below full grain the pixel starts as the foreground colour with the stamp's own
                // alpha, and the stamp is laid over it with the grain as weight.
                uint8_t q[4] = {foreground.Blue, foreground.Green, foreground.Red, p[3]};
                tint(p, q, grain);
                composite(q, pixel, a);
            }
        }
    }
    EndBlend();
}
