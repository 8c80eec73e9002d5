/*
 * Erases by painting a colour or by lowering alpha, through four dab routines that all use the
 * plain coverage. RegisterSubmethods installs the first routine and SelectSubmethod swaps it.
 * BeginStroke has to run before the paper routine, so that PaperColor holds the document's colour.
 * The paper and background routines hand one colour to PaintColourDab, the remove routine scales
 * the alpha of 4-byte pixels, and the grainy routine picks each pixel's colour from a table
 * indexed by paper grain.
 */
#include "paintcore/PaintCore_EraserMethod.h"

#include <cstring>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_ProgramLink.h"

namespace {

struct TEraserSubmethod {
    const char* Caption;
    const char* Key;
    TCVPaintCoreGenericMethod::TDabRoutine Routine;
};

using R = TCVPaintCoreGenericMethod::TDabRoutine;
// The position in this table is the submethod index, so moving the grainy entry means changing the
// 3 tested in GetCapabilities too. The casts turn pointers to members of this class into the
// base's pointer type, which is valid as long as they are called on an object of this class.
const TEraserSubmethod kSubmethods[4] = {
    {"Papierfarbe Weich", "Paper Soft Eraser", static_cast<R>(&TCVPaintCoreEraserMethod::PaperDabRoutine)},
    {"Entfernen Weich", "Remove Soft Eraser", static_cast<R>(&TCVPaintCoreEraserMethod::RemoveDabRoutine)},
    {"Hintergrund Weich", "Background Soft Eraser", static_cast<R>(&TCVPaintCoreEraserMethod::BackgroundDabRoutine)},
    {"Struktur Weich", "Grainy Soft Eraser", static_cast<R>(&TCVPaintCoreEraserMethod::GrainyDabRoutine)},
};

void SetTriple(uint8_t* target, const TRGBTriple& c)
{
    target[0] = c.Blue;
    target[1] = c.Green;
    target[2] = c.Red;
}

// Paints color at OpacityRow[coverage] into every touched pixel.
void PaintPlain(TCVPaintCoreGenericMethod& method, const TCVTipBuffer& mask, TCVDabArea& area, const uint8_t* color)
{
    if (area.BytesPerPixel == 3 || area.BytesPerPixel == 4)
        method.PaintColourDab(mask, area, color);
}

}  // namespace

void TCVPaintCoreEraserMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Radierer"));
    Key = QStringLiteral("Eraser");
}

void TCVPaintCoreEraserMethod::RegisterSubmethods()
{
    TCVPaintCoreGenericMethod::RegisterSubmethods();
    for (const TEraserSubmethod& entry : kSubmethods)
        AddSubmethod(TranslateText(QString::fromUtf8(entry.Caption)), QString::fromLatin1(entry.Key), 0);
    // SelectSubmethod returns early for the index already held, so the first routine is installed
    // here instead of through it.
    DabRoutine = kSubmethods[0].Routine;
}

void TCVPaintCoreEraserMethod::SelectSubmethod(int32_t index)
{
    if (index == Submethod)
        return;
    // An index outside 0..3 is stored, but DabRoutine keeps the routine it had, so nothing beyond
    // the table is read.
    Submethod = index;
    if (index >= 0 && index < 4)
        DabRoutine = kSubmethods[index].Routine;
}

uint32_t TCVPaintCoreEraserMethod::GetCapabilities(uint32_t categoryCapabilities)
{
    if (Submethod == 3)
        return categoryCapabilities;
    // Clears bits 3, 4, 5 and 21 and keeps the rest: 0x39 becomes 0x01.
    return categoryCapabilities & ~((1u << 3) | (1u << 4) | (1u << 5) | (1u << 21));
}

void TCVPaintCoreEraserMethod::BeginStroke(uint8_t& hardTip)
{
    TCVPaintCoreGenericMethod::BeginStroke(hardTip);
    SetTriple(PaperColor, Core->GetPaperColor());
}

void TCVPaintCoreEraserMethod::PaperDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory&,
                                               TCVDabArea& area)
{
    PaintPlain(*this, mask, area, PaperColor);
}

void TCVPaintCoreEraserMethod::RemoveDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                TCVDabArea& area)
{
    const uint8_t* opacity = area.OpacityRow;
    // 3-byte pixels have no alpha to take away, so they are painted white instead.
    if (area.BytesPerPixel == 3) {
        static const uint8_t white[3] = {255, 255, 255};
        PaintPlain(*this, mask, area, white);
        return;
    }
    const int32_t width = area.Right - area.Left;
    const TCVWeightTable& weightTable = CoverageWeightTable<crPlain>(*this, opacity, 0);
    CoverageRowWalk<crPlain>(*this, mask, category, area, true, &weightTable,
                             [&](uint8_t* pixels, int32_t* weights, int32_t) {
        EraseAlphaSpan32(pixels, weights, width);
    });
}

void TCVPaintCoreEraserMethod::BackgroundDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory&,
                                                    TCVDabArea& area)
{
    const TCVPaintCoreColorSources* sources = PaintCoreColorSources();
    uint8_t color[3];
    SetTriple(color, sources != nullptr ? sources->Background() : TRGBTriple{255, 255, 255});
    PaintPlain(*this, mask, area, color);
}

void TCVPaintCoreEraserMethod::GrainyDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                TCVDabArea& area)
{
    const TCVPaintCoreColorSources* sources = PaintCoreColorSources();
    uint8_t foreground[3], background[3];
    SetTriple(foreground, sources != nullptr ? sources->Foreground() : TRGBTriple{0, 0, 0});
    SetTriple(background, sources != nullptr ? sources->Background() : TRGBTriple{255, 255, 255});
    // The colour of each grain value, made once per dab.
    uint8_t colors[256][3];
    // Each entry starts as the foreground and gets the background painted over it at the ramp's
    // weight, so this blend runs 256 times per dab however many pixels the dab covers.
    for (int p = 0; p < 256; ++p) {
        std::memcpy(colors[p], foreground, 3);
        PaintColor24(background, colors[p], ContrastRamp[p]);
    }
    // Leaves before width is cast to size_t, where a negative width would become a huge row to
    // allocate.
    if (area.Right <= area.Left || mask.Pixels == nullptr)
        return;
    const int32_t width = area.Right - area.Left;
    TCVSpanRow<uint8_t> grain(static_cast<size_t>(width));
    const TCVBlendPixelProc paint = area.BytesPerPixel == 4 ? CurPaintColor32 : CurPaintColor24;
    const uint8_t* opacity = area.OpacityRow;
    if (area.BytesPerPixel == 4 ? SpansPaintColor32() : SpansPaintColor24()) {
        uint32_t packed[256];
        // Packs in the byte order PaintColorsSpan32 and PaintColorsSpan24 read: blue 0x10, green
        // 0x20, red 0x30 give 0x00302010.
        for (int p = 0; p < 256; ++p)
            packed[p] = colors[p][0] | (uint32_t(colors[p][1]) << 8) | (uint32_t(colors[p][2]) << 16);
        TCVSpanRow<uint32_t> rowColours(static_cast<size_t>(width));
        const bool keep = SpansKeepAlpha();
        const bool four = area.BytesPerPixel == 4;
        const TCVWeightTable& weightTable = CoverageWeightTable<crPlain>(*this, opacity, 0);
        // The grain is read on this thread, row by row.
        CoverageRowWalk<crPlain>(*this, mask, category, area, false, &weightTable,
                                 [&](uint8_t* pixels, int32_t* weights, int32_t y) {
            PaintCoreGrainRow(area.Left + category.LayerRect.Left, area.Top + y + category.LayerRect.Top, width,
                              grain.data());
            for (int32_t x = 0; x < width; ++x)
                rowColours[static_cast<size_t>(x)] = packed[grain[static_cast<size_t>(x)]];
            if (four)
                PaintColorsSpan32(rowColours.data(), pixels, weights, width, keep);
            else
                PaintColorsSpan24(rowColours.data(), pixels, weights, width);
        });
        return;
    }
    // The walk calls back per pixel, so the grain row is fetched again when y changes and reused
    // along the row. The -1 means that no row has been fetched yet.
    int32_t grainRow = -1;
    CoverageWalk<crPlain>(*this, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t, int32_t x, int32_t y) {
        if (y != grainRow) {
            PaintCoreGrainRow(area.Left + category.LayerRect.Left, area.Top + y + category.LayerRect.Top, width,
                              grain.data());
            grainRow = y;
        }
        paint(colors[grain[static_cast<size_t>(x)]], pixel, opacity[c]);
    });
}
