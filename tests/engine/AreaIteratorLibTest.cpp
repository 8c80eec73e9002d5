/*
 * Runs painting and throwing callbacks over bitmap blocks through the main-thread and the threaded
 * area iterators, then checks which blocks were visited and which pixels changed. The fixture
 * tests share one 130 by 70 layer and a form that points at the fixture's selection. A test
 * prepares the selection, builds an iterator from the form, sets its mode or access and then
 * iterates. A recorder passed as user data carries the paint value in and the visited blocks out.
 * The last tests look at how many workers are chosen and which iterator type is created.
 */
#include "engine/AreaIteratorLib.h"
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Layers.h"
#include "engine/FGE_Selection.h"
#include "engine/ThreadedAreaIterator.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Shared by all callbacks of one run. Lock guards Blocks, because workers can add to it at the
// same time. Value is read without the lock, so set it before iterating.
struct TRecorder {
    std::mutex Lock;
    std::vector<TFGERect> Blocks;
    uint8_t Value = 0;
};

// Records the block and paints every byte of it.
void PaintBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* userData)
{
    auto* recorder = static_cast<TRecorder*>(userData);
    // Right and Bottom are exclusive and the rows are packed without padding. The 2 by 6 corner
    // block of a four-byte format is 2 * 6 * 4 = 48 bytes.
    const size_t bytes = size_t(block.Right - block.Left) * (block.Bottom - block.Top) * FormatBytesPerPixel(format);
    std::fill(buffer, buffer + bytes, recorder->Value);
    // Only the list needs the lock. Blocks ends up in the order the threads finish, so tests must
    // count or sort it and not rely on positions.
    std::lock_guard<std::mutex> guard(recorder->Lock);
    recorder->Blocks.push_back(block);
}

void FailingBlock(const TFGERect& block, uint8_t*, uint32_t, void*)
{
    // On the fixture's layer without a selection, this hits the two blocks of the middle column,
    // and the other four return normally.
    if (block.Left == 64)
        throw std::runtime_error("block failed");
}

uint32_t PixelAt(TFGEBitmap* map, int x, int y)
{
    uint32_t v = 0;
    // The corners are inclusive, so repeating x and y reads a single pixel. The destination holds
    // four bytes, which limits this helper to four-byte formats.
    TileManagerReadRect(map->TileManager(), x, y, x, y, &v, 4);
    return v;
}

using TMaker = std::function<std::unique_ptr<TCVCustomAreaIterator>(const TCVAreaIteratorForm&)>;

const std::vector<std::pair<const char*, TMaker>>& Makers()
{
    // The makers build a new iterator on each call, so a test can change the selection first and
    // have it taken into account.
    static const std::vector<std::pair<const char*, TMaker>> makers = {
        {"main thread", [](const TCVAreaIteratorForm& f) { return std::make_unique<TCVMainThreadAreaIterator>(f, true); }},
        {"one worker", [](const TCVAreaIteratorForm& f) { return std::make_unique<TCVMultiThreadedAreaIterator>(f, false); }},
        {"workers", [](const TCVAreaIteratorForm& f) { return std::make_unique<TCVMultiThreadedAreaIterator>(f, true); }},
    };
    return makers;
}

struct AreaIteratorFixture : ::testing::Test {
    TFGELayerCollection layers;
    TFGESelection selection;
    TFGEBitmapLayer* layer = nullptr;
    TCVAreaIteratorForm form;

    void SetUp() override
    {
        layer = layers.Add<TFGEBitmapLayer>();
        // The size leaves partial blocks on both edges: with 64-pixel blocks the width splits into
        // 64, 64 and 2, and the height into 64 and 6.
        layer->Bitmap()->SetSize(130, 70, pfRGBA);
        layer->Bitmap()->FillRGBA(0x11223344u);
        layer->SetLocation({0, 0, 130, 70});
        form.Selection = &selection;
        form.HasViewer = true;
    }

    // A selection over the image rectangle with one mask value.
    void Select(int x, int y, int w, int h, uint8_t value)
    {
        // The size comes before the offset here. The mask has its own coordinates starting at 0,
        // so mask pixel (0, 0) lies at image position (x, y).
        selection.SetMaskSize(w, h, x, y);
        selection.Mask()->FillGray(value);
    }
};

TEST_F(AreaIteratorFixture, BlocksCoverTheLayerOnceOnEveryIterator)
{
    // Gives the layer relief data, so that asking for bitmap and relief together counts 6 + 6 = 12
    // blocks.
    layer->AllocateImpasto();
    for (const auto& [name, make] : Makers()) {
        SCOPED_TRACE(name);
        TRecorder recorder;
        recorder.Value = 0x5A;
        auto iterator = make(form);
        EXPECT_EQ(iterator->CountBlocks(layer, kAreaLayerBitmap), 6);
        EXPECT_EQ(iterator->CountBlocks(layer, kAreaLayerBitmap | kAreaLayerRelief), 12);
        iterator->IterateLayer(layer, PaintBlock, kAreaLayerBitmap, &recorder);
        ASSERT_EQ(recorder.Blocks.size(), 6u);
        std::vector<int> widths, heights;
        for (const TFGERect& b : recorder.Blocks) {
            widths.push_back(b.Right - b.Left);
            heights.push_back(b.Bottom - b.Top);
        }
        // The narrow right column has one block in each of the 2 rows, and the low bottom row has
        // one in each of the 3 columns.
        EXPECT_EQ(std::count(widths.begin(), widths.end(), 2), 2);
        EXPECT_EQ(std::count(heights.begin(), heights.end(), 6), 3);
        // The points sit on both sides of the horizontal seam at 64, on the starts of all three
        // columns and on the last row and column.
        for (int y : {0, 63, 64, 69})
            for (int x : {0, 64, 128, 129})
                EXPECT_EQ(PixelAt(layer->Bitmap(), x, y), 0x5A5A5A5Au) << x << "," << y;
    }
}

TEST_F(AreaIteratorFixture, WithoutAViewerNothingRuns)
{
    form.HasViewer = false;
    TRecorder recorder;
    TCVMainThreadAreaIterator iterator(form, true);
    iterator.IterateLayer(layer, PaintBlock, kAreaLayerBitmap, &recorder);
    EXPECT_TRUE(recorder.Blocks.empty());
}

TEST_F(AreaIteratorFixture, SelectionLimitsAndWeightsTheChange)
{
    // Selected: x 10..100 fully, except column 50 at half coverage.
    Select(10, 5, 90, 40, 255);
    // Mask coordinates: image column 50 is mask column 50 - 10 = 40, and the right edge 41 is
    // exclusive.
    FillMapRectGray(selection.Mask(), 40, 0, 41, 40, 128);
    for (const auto& [name, make] : Makers()) {
        SCOPED_TRACE(name);
        // Each iterator must start from opaque black again, since the run before left white in the
        // selected area.
        layer->Bitmap()->FillRGBA(0xFF000000u);
        TRecorder recorder;
        recorder.Value = 0xFF;  // opaque white
        auto iterator = make(form);
        ASSERT_TRUE(iterator->UseSelection());
        // Blocks start at the selection's corner, not at multiples of 64. The 90 columns split
        // into 64 and 26, giving left edges 10 and 74, and the 40 rows fit in one block.
        EXPECT_EQ(iterator->CountBlocks(layer, kAreaLayerBitmap), 2);
        iterator->IterateLayer(layer, PaintBlock, kAreaLayerBitmap, &recorder);
        std::vector<int> lefts;
        for (const TFGERect& b : recorder.Blocks)
            lefts.push_back(b.Left);
        std::sort(lefts.begin(), lefts.end());
        EXPECT_EQ(lefts, (std::vector<int>{10, 74}));
        // These three points lie just outside the selection: left of column 10, on the exclusive
        // right edge 10 + 90 = 100, and above row 5. The next two are its first and last pixels.
        EXPECT_EQ(PixelAt(layer->Bitmap(), 9, 10), 0xFF000000u);
        EXPECT_EQ(PixelAt(layer->Bitmap(), 100, 10), 0xFF000000u);
        EXPECT_EQ(PixelAt(layer->Bitmap(), 20, 4), 0xFF000000u);
        EXPECT_EQ(PixelAt(layer->Bitmap(), 10, 5), 0xFFFFFFFFu);
        EXPECT_EQ(PixelAt(layer->Bitmap(), 99, 44), 0xFFFFFFFFu);
        // White over black at mask value 128 gives about 255 * 128 / 255 = 128, or 0x80. The
        // limits leave room for rounding.
        const uint32_t half = PixelAt(layer->Bitmap(), 50, 20);
        EXPECT_GT(half & 0xFF, 0x70u);
        EXPECT_LT(half & 0xFF, 0x90u);
    }
}

TEST_F(AreaIteratorFixture, InvertedModeKeepsTheSelectedPixels)
{
    Select(0, 0, 20, 70, 255);
    TRecorder recorder;
    recorder.Value = 0xFF;
    TCVMultiThreadedAreaIterator iterator(form, true);
    // In this mode a mask value of 255 keeps the old pixel, even though the callback paints the
    // block with 0xFF.
    iterator.SetSelectionMode(asmOutside);
    // The iteration rectangle is the selection's: only pixels in it can change,
    // and those are fully selected.
    iterator.IterateLayer(layer, PaintBlock, kAreaLayerBitmap, &recorder);
    EXPECT_EQ(PixelAt(layer->Bitmap(), 5, 5), 0x11223344u);
}

TEST_F(AreaIteratorFixture, ClearingRemovesSelectedCoverage)
{
    Select(0, 0, 130, 70, 255);
    FillMapRectGray(selection.Mask(), 100, 0, 130, 70, 128);
    layer->Bitmap()->FillRGBA(0xFF102030u);
    TRecorder recorder;
    TCVMainThreadAreaIterator iterator(form, true);
    iterator.SetSelectionMode(asmClear);
    iterator.IterateLayer(layer, PaintBlock, kAreaLayerBitmap, &recorder);
    EXPECT_EQ(PixelAt(layer->Bitmap(), 50, 30), 0u);
    // Clearing lowers alpha by the coverage and keeps the colour: 255 - 128 = 127, or 0x7F. At
    // full coverage, as in the check before, the whole pixel becomes 0.
    EXPECT_EQ(PixelAt(layer->Bitmap(), 110, 30), 0x7F102030u);
}

TEST_F(AreaIteratorFixture, ReadOnlyAccessWritesNothingBack)
{
    TRecorder recorder;
    recorder.Value = 0x01;
    TCVMultiThreadedAreaIterator iterator(form, true);
    // The callback still receives every block and paints its buffer, but the result must not reach
    // the layer.
    iterator.SetAccess(kAreaAccessRead);
    iterator.IterateLayer(layer, PaintBlock, kAreaLayerBitmap, &recorder);
    EXPECT_EQ(recorder.Blocks.size(), 6u);
    EXPECT_EQ(PixelAt(layer->Bitmap(), 129, 69), 0x11223344u);
}

TEST_F(AreaIteratorFixture, ASelectionMadeLaterIsNotUsed)
{
    // Whether a selection is used is settled at construction. Had the 10 by 10 selection counted,
    // there would be one block and not six.
    TCVMultiThreadedAreaIterator iterator(form, true);
    Select(0, 0, 10, 10, 255);
    TRecorder recorder;
    iterator.IterateLayer(layer, PaintBlock, kAreaLayerBitmap, &recorder);
    EXPECT_EQ(recorder.Blocks.size(), 6u);
}

TEST_F(AreaIteratorFixture, AFailingBlockEndsTheRunAndIsReported)
{
    TCVMultiThreadedAreaIterator iterator(form, true);
    // The exception has to reach the calling thread with its type intact. The update count of 0
    // afterwards shows that no update is left open on the bitmap when a run fails.
    EXPECT_THROW(iterator.IterateLayer(layer, FailingBlock, kAreaLayerBitmap, nullptr), std::runtime_error);
    EXPECT_EQ(layer->Bitmap()->UpdateCount(), 0);
}

TEST(AreaIteratorWorkers, CountFollowsFlagProcessorsAndOption)
{
    struct Case {
        bool multi;
        int processors, maxCores, expected;
    };
    // Without the flag the count is 1; with it, the smaller of processors and maximum cores, so 16
    // processors with a limit of 4 give 4.
    for (const Case& c : {Case{false, 8, 8, 1}, Case{true, 2, 4, 2}, Case{true, 16, 4, 4}, Case{true, 1, 8, 1}})
        EXPECT_EQ(AreaIteratorWorkerCount(c.multi, c.processors, c.maxCores), c.expected)
            << c.multi << " " << c.processors << " " << c.maxCores;
}

TEST(AreaIteratorWorkers, BindToFirstCoreRunsOnTheCaller)
{
    TCVPreferencesManager preferences;
    PreferencesManager = &preferences;
    preferences.GetPreferences()->BindToFirstCore = true;
    auto bound = CreateAreaIteratorForForm({}, true);
    preferences.GetPreferences()->BindToFirstCore = false;
    // One core alone does not select the main-thread iterator. It gives the threaded type with a
    // single worker; only BindToFirstCore changes the type.
    preferences.GetPreferences()->MaxNumberOfCores = 1;
    auto threaded = CreateAreaIteratorForForm({}, true);
    // The global points at a local object, so it is cleared before the checks: a failing ASSERT
    // returns at once and would leave it dangling.
    PreferencesManager = nullptr;
    EXPECT_NE(dynamic_cast<TCVMainThreadAreaIterator*>(bound.get()), nullptr);
    auto* multi = dynamic_cast<TCVMultiThreadedAreaIterator*>(threaded.get());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->WorkerCount(), 1);
}

TEST(AreaIteratorWorkers, ThreadsNeverExceedTheWorkersOrTheBlocks)
{
    TFGEBitmap map;
    // 300 columns make four blocks of 64 and one of 44, all in one row. The thread count depends
    // on the machine, so the checks below only bound it: 8 workers could use at most 5 threads.
    map.SetSize(300, 64, pfGray);
    TRecorder recorder;
    TCVMultiThreadedAreaIterator iterator({}, true);
    iterator.IterateBitmap(&map, PaintBlock, &recorder);
    EXPECT_EQ(recorder.Blocks.size(), 5u);
    EXPECT_LE(iterator.LastRunThreads(), std::min(iterator.WorkerCount(), 5));
    EXPECT_GE(iterator.LastRunThreads(), 1);
}

}  // namespace
