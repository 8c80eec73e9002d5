/*
 * Paints pixels fetched from the clone source instead of a brush colour. IsReady stops a stroke
 * whose source is the document being painted and notes it in SourceError, which EndStroke turns
 * into one message. CoverageDab asks the core's clone object for the source of each covered pixel,
 * so the clone's BeginStroke must have run. It works by whole rows when span painting is available
 * and pixel by pixel otherwise.
 */
#include "paintcore/PaintCore_CloneMethod.h"

#include <cstring>
#include <vector>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_ProgramLink.h"

namespace {
constexpr uint32_t kCapabilityGrain = 1u << 3;
constexpr uint32_t kCapabilityMethods = 1u << 17;
constexpr uint32_t kCapabilityCloneSettings = 1u << 19;
constexpr uint32_t kCapabilityColorVariation = 1u << 21;
}  // namespace

TCVPaintCoreCloneMethod::TCVPaintCoreCloneMethod(TCVPaintCoreLink* core) : TCVPaintCoreCoverMethod(core)
{
    // CoverageDab is a member template and so cannot be virtual; the routine table has to be built
    // for this class to reach its version.
    Routines = MakeCoverageRoutines<TCVPaintCoreCloneMethod>();
    SubmethodCount = 4;
}

void TCVPaintCoreCloneMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Klonen"));
    Key = QStringLiteral("Clone");
}

uint32_t TCVPaintCoreCloneMethod::GetCapabilities(uint32_t categoryCapabilities)
{
    // The circular brush's 0x02A7EF7F with submethod 0 becomes 0x028FEF77: bit 21 is cleared, bit
    // 19 set and bit 3 cleared.
    uint32_t result = (categoryCapabilities & ~kCapabilityColorVariation) | kCapabilityCloneSettings;
    if (Submethod == 0 || Submethod == 1)
        result &= ~kCapabilityGrain;
    return result;
}

bool TCVPaintCoreCloneMethod::IsReady()
{
    const bool ready = TCVPaintCoreGenericMethod::IsReady();
    if (Core->GetCloneCheck() && ready) {
        TCVPaintCoreGenericCategory* category = Core->GetCategory();
        TCVPaintCoreClone* clone = Core->GetClone();
        const TCVPaintCoreDocuments* documents = PaintCoreDocuments();
        // The stroke paints in the active document window.
        if (category != nullptr && (category->GetCapabilities() & kCapabilityMethods) != 0 && clone != nullptr &&
            documents != nullptr && clone->GetSourceForm() == documents->ActiveDocumentId()) {
            if (TCVPaintCorePointsHolder* holder = Core->GetPointsHolder())
                holder->Abort.store(1);
            // Only noted here; the message waits for EndStroke. A later call that gets past the
            // check clears the note again.
            SourceError = 1;
            return false;
        }
    }
    SourceError = 0;
    return ready;
}

void TCVPaintCoreCloneMethod::EndStroke()
{
    TCVPaintCoreGenericMethod::EndStroke();
    if (SourceError != 0) {
        Core->ShowPaintCoreMessage(1);
        SourceError = 0;
    }
}

template <TCVCoverageRule Rule>
void TCVPaintCoreCloneMethod::CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                          TCVDabArea& area)
{
    const TCVPaintCoreClone* clone = Core->GetClone();
    // Also keeps a zero or negative width from being cast to a buffer size below.
    if (clone == nullptr || area.Right <= area.Left)
        return;
    const uint8_t* opacity = area.OpacityRow;
    const int32_t left = area.Left, top = area.Top;
    const int32_t bpp = area.BytesPerPixel;
    if (bpp == 4 ? SpansComposite32() : SpansPaintColor24()) {
        // The source pixels of a row are fetched first (on this thread), then
        // painted in one span; a pixel without a source is left alone.
        const int32_t width = area.Right - area.Left;
        // Sources of pixels left alone are never painted; they start at 0.
        TCVSpanRow<uint8_t, 2048> sources(static_cast<size_t>(width) * 4);
        std::memset(sources.data(), 0, static_cast<size_t>(width) * 4);
        TCVSpanRow<uint32_t> colours(static_cast<size_t>(width));
        std::memset(colours.data(), 0, static_cast<size_t>(width) * sizeof(uint32_t));
        const bool keep = SpansKeepAlpha();
        const TCVWeightTable& weightTable = CoverageWeightTable<crPlain>(*this, opacity, 0);
        CoverageRowWalk<Rule>(*this, mask, category, area, false, &weightTable,
                              [&](uint8_t* pixels, int32_t* weights, int32_t y) {
            for (int32_t x = 0; x < width; ++x) {
                // The walk has already ruled this pixel out, so the source lookup is spared.
                if (weights[x] == kSpanSkip)
                    continue;
                bool found;
                if (bpp == 4) {
                    found = clone->CallPixelRoutine(left + x, top + y, &sources[static_cast<size_t>(x) * 4]);
                } else {
                    // A transparent source pixel shows the target's own colour.
                    uint8_t* source = &sources[static_cast<size_t>(x) * 4];
                    // The target's colour goes in first because CloneColor composites sources with
                    // alpha over whatever the buffer holds.
                    std::memcpy(source, pixels + 3 * x, 3);
                    found = clone->CallColorRoutine(left + x, top + y, source);
                    // Packed with the first byte lowest: bytes 0x10, 0x20, 0x30 become 0x302010.
                    colours[static_cast<size_t>(x)] =
                        source[0] | (uint32_t(source[1]) << 8) | (uint32_t(source[2]) << 16);
                }
                // Dropping the weight is what protects the pixel: the buffers are not cleared
                // between rows and may still hold colours of the row before.
                if (!found)
                    weights[x] = kSpanSkip;
            }
            if (bpp == 4)
                CompositeSpan32(sources.data(), pixels, weights, width, keep);
            else
                PaintColorsSpan24(colours.data(), pixels, weights, width);
        });
        return;
    }
    if (area.BytesPerPixel == 3) {
        CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t, int32_t x, int32_t y) {
            // A transparent source pixel shows the target's own colour.
            uint8_t source[3] = {pixel[0], pixel[1], pixel[2]};
            if (clone->CallColorRoutine(left + x, top + y, source))
                CurPaintColor24(source, pixel, opacity[c]);
        });
    } else {
        CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t, int32_t x, int32_t y) {
            // Can stay uninitialised, since ClonePixel fills all four bytes whenever it returns
            // true.
            uint8_t source[4];
            if (clone->CallPixelRoutine(left + x, top + y, source))
                CurCompositePixel32(source, pixel, opacity[c]);
        });
    }
}
