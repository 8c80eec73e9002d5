#pragma once
// The image-stamp brush: lays the frames of the active image-stamp sheet,
// each scaled to the brush size when the tip is built, turned and scaled per
// dab, with the foreground colour showing through as far as the grain says.

#include <memory>
#include <mutex>
#include <vector>

#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_PresetLink.h"

inline constexpr uint32_t kImageStampCapabilities = 0x0260C84F;

using TCVStampFrames = std::vector<TBrushDataHolder32>;

class TCVPaintCoreImageStampCategory : public TCVPaintCoreGenericBrushCategory {
public:
    explicit TCVPaintCoreImageStampCategory(TCVPaintCoreLink* core) : TCVPaintCoreGenericBrushCategory(core) {}

    void RegisterCaption() override;
    void PaintDab() override;
    // The round spacing tip, then (unless aborted) the frames anew.
    bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;
    uint32_t GetCapabilities() override { return kImageStampCapabilities; }
    void PrepareStroke() override {}
    // Stamps are always resampled bilinearly: the hard-tip flag is cleared.
    void BeginStroke() override;

    // The frames of the last build (the tip generator's thread replaces them
    // while a dab may hold the previous set).
    std::shared_ptr<const TCVStampFrames> GetFrames() const;

private:
    mutable std::mutex FramesLock;
    std::shared_ptr<const TCVStampFrames> Frames = std::make_shared<const TCVStampFrames>();
};

// The frames of a sheet scaled to size x size, blue and red exchanged (the
// engine's order); cells are taken left to right, then row by row.
TCVStampFrames BuildStampFrames(const TCVPaintCoreStampSheet& sheet, int32_t size);

void StampDabRoutine(TCVPaintCoreGenericCategory& category, const TBrushDataHolder32& frame, TCVDabArea& area);
