// A pixel under a dab is touched when its mask byte (and, with a selection,
// its selection byte) is not 0; its coverage is their product scaled back to
// a byte, which can be 0. A touched pixel of coverage 0 still gets the
// method's colour operation at OpacityRow[0]; only the grainy edge and grainy
// hard rules leave it alone.

#include <gtest/gtest.h>

#include "PaintCoreDabRig.h"
#include "PaintCoreStrokeFakes.h"
#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_EraserMethod.h"
#include "paintcore/PaintCore_OtherMethod.h"
#include "paintcore/PaintCore_ProgramLink.h"

namespace {

struct TouchedPixelsTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        SetPaintCoreColorSources(&colors);
        cover.Register();
        eraser.Register();
        other.Register();
        core.DabColor[0] = 200;
        core.DabColor[1] = 100;
        core.DabColor[2] = 50;
    }
    void TearDown() override
    {
        SetPaintCoreColorSources(nullptr);
        PaintCoreDabRig::TearDown();
    }
    FakeStrokeColors colors;
    TCVPaintCoreCoverMethod cover{&core};
    TCVPaintCoreEraserMethod eraser{&core};
    TCVPaintCoreOtherMethod other{&core};
};

TEST_F(TouchedPixelsTest, CoverageZeroUnderASelectionStillTouchesThePixel)
{
    // 3 x 3 transparent 32-bit pixels whose colour bytes are not 0, the centre
    // opaque; the dab's mask and the selection are 1 at the centre only, so
    // the centre's coverage is t[1 x 1] = 0.
    std::vector<uint8_t> start;
    for (int i = 0; i < 9; ++i)
        start.insert(start.end(), {10, 20, 30, uint8_t(i == 4 ? 255 : 0)});
    std::vector<uint8_t> mask(9, 0);
    mask[4] = 1;
    const std::vector<uint8_t> transparent = {10, 20, 30, 0};
    const std::vector<uint8_t> none = {0, 0, 0, 0};
    const struct {
        const char* What;
        TCVPaintCoreGenericMethod& Method;
        int32_t Submethod;
        bool CentreTransparent;        // the centre starts transparent too
        std::vector<uint8_t> Centre;  // the centre afterwards
    } rows[] = {
        // Remove: the alpha stays 0, so the pixel becomes all zeros.
        {"remove eraser", eraser, 1, true, none},
        // Blur: the convolved alpha of a lone pixel is 0, so it is cleared
        // whatever the coverage.
        {"blur", other, 3, false, none},
        // Grainy hard: a coverage of 0 leaves the pixel alone.
        {"grainy hard cover", cover, 5, true, transparent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        std::vector<uint8_t> pixels = start;
        if (row.CentreTransparent)
            pixels[19] = 0;
        Start(3, 3, pfRGBA, pixels);
        row.Method.SelectSubmethod(row.Submethod);
        std::vector<uint8_t> selection(9, 0);
        selection[4] = 1;
        Dab(row.Method, mask, &selection);
        EXPECT_EQ(row.Centre, PixelOf(4));
        // Untouched pixels (mask 0) stay as they were.
        for (int32_t i : {0, 1, 3, 5, 8})
            EXPECT_EQ(transparent, PixelOf(i)) << i;
        // Without the selection byte the centre is not touched at all.
        Start(3, 3, pfRGBA, pixels);
        std::vector<uint8_t> outside(9, 0);
        Dab(row.Method, mask, &outside);
        EXPECT_EQ(pixels, Work);
    }
    // Cover at coverage 0 paints the colour at weight OpacityRow[0] into the
    // transparent pixel, as the blend routine does at weight 0.
    Start(3, 3, pfRGBA, std::vector<uint8_t>(36, 0));
    std::vector<uint8_t> selection(9, 0);
    selection[4] = 1;
    cover.SelectSubmethod(1);
    Dab(cover, mask, &selection);
    std::vector<uint8_t> expected(4, 0);
    CurPaintColor32(core.DabColor, expected.data(), GetProductRow(core.Working.Opacity)[0]);
    EXPECT_EQ(expected, PixelOf(4));
}

}  // namespace
