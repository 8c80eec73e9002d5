/*
 * Checks the generic paint method on its own: registration and submethod captions, the sampling of
 * mask and selection, the painting of one dab, and the reading of pixels as they were before the
 * stroke. The dab test swaps the global blend routine for a recorder, so the bytes in the target
 * show the weight that reached each pixel. The last test builds real tile managers for layer and
 * backup and hands them to the fake core, through which the method finds them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "PaintCoreFakeCore.h"
#include "paintcore/PaintCore_LowLevel.h"

namespace {

// Lets unique_ptr give a manager back through TileManagerRelease instead of delete.
struct ManagerDeleter {
    void operator()(TTileManager* m) const { TileManagerRelease(m); }
};
using ManagerPtr = std::unique_ptr<TTileManager, ManagerDeleter>;

// Gives tiles that were never written a defined content of zero, so results do not depend on
// leftover memory.
void ZeroFill(TTileManager*, TTile* tile, void*) { std::memset(tile->Data, 0, tile->Size); }

ManagerPtr MakeManager(int w, int h, int bpp)
{
    ManagerPtr m(TileManagerCreate(w, h, bpp));
    TileManagerSetFillRoutine(m.get(), ZeroFill, nullptr);
    return m;
}

// Writes the weight into every byte of the pixel, so the test sees which
// coverage reached which pixel.
void RecordWeight(const void*, void* destination, uint8_t weight) { std::memset(destination, weight, 4); }

class GenericMethodTest : public ::testing::Test {
protected:
    // Registering also makes the method the current one of the core.
    void SetUp() override { method.Register(); }
    FakePaintCore core;
    TCVPaintCoreGenericMethod method{&core};
};

TEST_F(GenericMethodTest, RegistrationSetsTheDefaults)
{
    EXPECT_EQ(method.Id, 0);
    EXPECT_EQ(core.Method, &method);
    EXPECT_EQ(method.Submethod, -1);
    EXPECT_EQ(method.Soft, 1);
    EXPECT_EQ(method.Key, "Generic");
    EXPECT_EQ(method.PaintColor, core.DabColor);
    // The stale entry shows that the list is emptied before it is filled, even when the method has
    // no submethods.
    QStringList captions{"stale"};
    GetSubmethodCaptions(method, captions);
    EXPECT_TRUE(captions.isEmpty());
    method.AddSubmethod("Flach", "Flat", 0);
    method.AddSubmethod("Weich", "Soft", 0);
    GetSubmethodCaptions(method, captions);
    EXPECT_EQ(captions, (QStringList{"Flach", "Weich"}));

    uint8_t hard = 9;
    core.SelectionActive = true;
    // BeginStroke overwrites the flag with the opposite of Soft, whatever it held before, and
    // takes over the selection state from the core.
    method.BeginStroke(hard);
    EXPECT_EQ(hard, 0);
    EXPECT_EQ(method.SelectionActive, 1);
    method.Soft = 0;
    method.BeginStroke(hard);
    EXPECT_EQ(hard, 1);
}

// With a selection the coverage is mask x selection / 255: 128 x 128 / 255 is about 64, and a full
// mask leaves 128 unchanged. Zero in either one means not covered. Without a selection the mask
// value is used as it is.
TEST_F(GenericMethodTest, MaskSamplingWithAndWithoutASelection)
{
    struct Case {
        bool selection;
        uint8_t m, s;
        bool covered;
        uint8_t coverage;
        int selectionStep;
    };
    const Case cases[] = {
        {true, 255, 128, true, 128, 1}, {true, 255, 0, false, 0, 1}, {true, 0, 255, false, 0, 1},
        {true, 128, 128, true, 64, 1},  {false, 77, 0, true, 77, 0}, {false, 0, 255, false, 0, 0},
    };
    for (const Case& c : cases) {
        method.SelectionActive = c.selection;
        const uint8_t mask[1] = {c.m};
        const uint8_t selection[1] = {c.s};
        const uint8_t* sel = selection;
        const uint8_t* m = mask;
        uint8_t coverage = 0;
        EXPECT_EQ(method.SampleMaskAdvance(sel, m, coverage), c.covered) << int(c.m) << " " << int(c.s);
        if (c.covered)
            EXPECT_EQ(coverage, c.coverage);
        // The selection pointer moves just when a selection is active, while the mask pointer
        // moves in both cases, also for uncovered pixels. A caller's row loop would otherwise
        // drift out of step with the target.
        EXPECT_EQ(sel - selection, c.selectionStep);
        EXPECT_EQ(m - mask, 1);
    }
}

TEST_F(GenericMethodTest, DabRoutinePaintsCoveredPixelsWithTheOpacityRow)
{
    TCVBaseBlendRoutines base;
    base.PaintColor32 = RecordWeight;
    // The recorder takes the place of PaintColor32 in the global blend table.
    InitBlendRoutines(base);
    SelectBlendRoutines(false);

    // A 4 x 3 mask; the area covers its lower right 2 x 2 corner.
    const uint8_t maskPixels[12] = {0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 200, 30};
    TCVTipBuffer mask;
    mask.View(maskPixels, 4, 3);
    uint8_t opacity[256];
    for (int i = 0; i < 256; ++i)
        opacity[i] = static_cast<uint8_t>(i / 2);
    std::vector<uint8_t> pixels(2 * 2 * 4, 0xEE);
    TCVDabArea area;
    area.Left = 5;
    area.Top = 7;
    // Right and Bottom are exclusive, so the area is 7 - 5 = 2 pixels wide and 9 - 7 = 2 high.
    // MaskX and MaskY put its first pixel on mask index 1 x 4 + 2 = 6, which holds 10.
    area.Right = 7;
    area.Bottom = 9;
    area.MaskX = 2;
    area.MaskY = 1;
    area.Pixels = pixels.data();
    area.BytesPerPixel = 4;
    area.OpacityRow = opacity;
    FakePaintCore other;
    TCVPaintCoreGenericCategory category(&other);
    method.CallDabRoutine(mask, category, area);
    EXPECT_EQ(pixels[0], 5);     // mask 10
    EXPECT_EQ(pixels[4], 0xEE);  // mask 0: untouched
    EXPECT_EQ(pixels[8], 100);   // mask 200
    EXPECT_EQ(pixels[12], 15);   // mask 30
    // Takes the recorder out of the global table, so later tests do not paint with it.
    InitBlendRoutines({});
}

TEST_F(GenericMethodTest, OriginalPixelsComeFromTheBackupWhereTheStrokeAlreadyPainted)
{
    const int w = 150, h = 140;
    ManagerPtr layer = MakeManager(w, h, 4);
    ManagerPtr backup = MakeManager(w, h, 4);
    std::vector<uint8_t> original(static_cast<size_t>(w) * h * 4);
    // i / 600 is the row number, as a row has 150 x 4 bytes. Neighbouring rows and pixels differ,
    // so a read from the wrong place shows up.
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<uint8_t>(i * 7 + i / 600);
    TileManagerWriteRect(layer.get(), 0, 0, w - 1, h - 1, original.data(), w * 4);
    // The stroke backs up tile (1, 1) and then paints over it.
    std::vector<uint8_t> tile(64 * 64 * 4);
    // The tile must be copied to the backup before the paint goes over it, or the original pixels
    // would be lost.
    TileManagerReadRect(layer.get(), 64, 64, 127, 127, tile.data(), 64 * 4);
    TileManagerWriteRect(backup.get(), 64, 64, 127, 127, tile.data(), 64 * 4);
    std::vector<uint8_t> paint(64 * 64 * 4, 0x55);
    TileManagerWriteRect(layer.get(), 64, 64, 127, 127, paint.data(), 64 * 4);
    core.LayerTiles = layer.get();
    core.BackupTiles = backup.get();

    // A rectangle across four tiles, the painted one among them.
    const int left = 50, top = 60, right = 129, bottom = 70;
    // Both ends of the rectangle are inclusive, so it measures 80 x 11 pixels. The stride adds 8
    // bytes of padding per row, which the row comparison below leaves out.
    const int rw = right - left + 1, rh = bottom - top + 1;
    const std::ptrdiff_t stride = rw * 4 + 8;
    std::vector<uint8_t> out(static_cast<size_t>(stride) * rh, 0);
    method.ReadOriginalRect(left, top, right, bottom, out.data(), stride);
    for (int y = 0; y < rh; ++y)
        ASSERT_EQ(std::memcmp(out.data() + y * stride,
                              original.data() + ((static_cast<size_t>(top + y) * w) + left) * 4, rw * 4), 0)
            << "row " << top + y;

    // Without a backup the layer is read as it is.
    core.BackupTiles = nullptr;
    method.ReadOriginalRect(left, top, right, bottom, out.data(), stride);
    // Pixel (100, 66) lies in the painted tile (1, 1), so with no backup the paint value 0x55
    // comes through.
    EXPECT_EQ(out[static_cast<size_t>((66 - top) * stride + (100 - left) * 4)], 0x55);
}

}  // namespace
