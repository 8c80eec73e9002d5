/*
 * Holds the blend routines by source format, destination format and blend mode, and fills the
 * tables while the library loads.
 */
#include "engine/FGE_Composite.h"

#include "engine/FGE_CompositeBlendHelper.h"

TFGEPixelBlendTable PixelBlendTable;
TFGESpanBlendTable SpanBlendTable;
TFGESpanBlendTable ScalarSpanBlendTable;

void CompositeNothingPixel(const void*, void*, uint8_t) {}
void CompositeNothingSpan(const void*, void*, std::ptrdiff_t, uint8_t) {}

void InitCompositeTables()
{
    for (int s = 0; s < kPixelFormatCount; ++s)
        for (int d = 0; d < kPixelFormatCount; ++d)
            for (int m = 0; m < kBlendModeCount; ++m) {
                // The defaults go in before the Register calls, which would otherwise be
                // overwritten; a combination left unregistered then draws nothing instead of
                // calling a null pointer.
                PixelBlendTable[s][d][m] = CompositeNothingPixel;
                SpanBlendTable[s][d][m] = CompositeNothingSpan;
                ScalarSpanBlendTable[s][d][m] = CompositeNothingSpan;
            }
    RegisterGrayComposites();
    RegisterRGBComposites();
    RegisterRGBAComposites();
    RegisterImpastoComposites();
}

namespace {

// The tables are ready as soon as the engine library is loaded, like the
// engine's routine pointers.
[[maybe_unused]] const bool tablesReady = [] {
    // Static initialisers of other source files may run earlier, so they must not rely on the
    // tables.
    InitBlendLookupTables();
    InitCompositeTables();
    return true;
}();

}  // namespace
