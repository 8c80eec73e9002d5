/*
 * Calls the host's plug-in blocks as a plug-in does, through function pointers looked up by block
 * and slot number, and checks the effect on engine documents behind fake windows. The fixture owns
 * those documents and points the PluginServices callbacks at its list, so a document erased from
 * the list can no longer be found through its handles. Some tests call the operations directly and
 * set an undo item by hand where recording matters; others load a test plug-in and run its filter
 * through TCVPlugInProcessor. Outcomes are read from return codes, layer pixels, the manager's
 * undo item and the window's history.
 */
#include "PluginHostTestSupport.h"

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Utils.h"
#include "files/plugins/PluginCollector.h"
#include "files/plugins/PluginPixelFetcherBlock.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "files/plugins/StringBufferManager.h"
#include "foundation/AppEnvironment.h"
#include "history/FakeDocumentWindow.h"
#include "history/StoredSelectionLib.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoFGESelectionCreation.h"
#include "history/UndoRedoFGESelectionData.h"
#include "foundation/LanguageManager.h"
#include "history/UndoRedoItem.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "operations/TextRendererLib.h"
#include "support/BitmapPixels.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <climits>
#include <mutex>

namespace {

const CVChar16* U(const char16_t* text)
{
    return reinterpret_cast<const CVChar16*>(text);
}

// A null answer becomes a visible marker, because as a plain QString it would compare equal to an
// empty text.
QString Text(const CVChar16* text)
{
    return text != nullptr ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QStringLiteral("<nil>");
}

// Context holds raw pointers into Window's document and selection, so the two must live and die
// together.
struct TTestDocument
{
    std::unique_ptr<TFakeDocumentWindow> Window;
    TCVDocumentContext Context;
};

// The vector is as long as the bitmap's pixel, so comparing it also checks the format: four bytes
// on "Ebene 1", three on the background.
std::vector<uint8_t> PixelOf(TFGEBitmap* bitmap, int32_t x, int32_t y)
{
    std::vector<uint8_t> pixel(size_t(bitmap->BytesPerPixel()));
    ReadBitmapPixel(x, y, bitmap, pixel.data());
    return pixel;
}

} // namespace

// The document, layer, pixel, selection, guide and iterator blocks over fake
// document windows with real engine documents.
class PluginDocumentBlocksTest : public PluginHostFixture
{
protected:
    void SetUp() override
    {
        PluginHostFixture::SetUp();
        CreateStringBufferManager();
        PluginServices.DocumentCount = [this] { return int32_t(m_Documents.size()); };
        // Answers null outside the list instead of clamping, so the clamping that get(-5) and
        // get(7) show further down has to come from the document block itself.
        PluginServices.DocumentAt = [this](int32_t i) -> TCVDocumentWindowAccess* {
            return i >= 0 && i < int32_t(m_Documents.size()) ? m_Documents[size_t(i)]->Window.get() : nullptr;
        };
        // The document added first is the active one, however many follow.
        PluginServices.ActiveDocument = [this]() -> TCVDocumentWindowAccess* {
            return m_Documents.empty() ? nullptr : m_Documents.front()->Window.get();
        };
        // Finds the context by comparing window pointers only, without looking into the window, so
        // a pointer to a window already closed gives null.
        PluginServices.DocumentContext = [this](TCVDocumentWindowAccess* w) -> TCVDocumentContext* {
            for (auto& d : m_Documents)
                if (d->Window.get() == w)
                    return &d->Context;
            return nullptr;
        };
        // Erasing the entry destroys the window, its document and the context at once; a
        // TTestDocument reference obtained earlier must not be used after this.
        PluginServices.CloseDocument = [this](TCVDocumentWindowAccess* w) {
            std::erase_if(m_Documents, [w](const auto& d) { return d->Window.get() == w; });
        };
        // The layer palette's list order for the first entries.
        PluginServices.BlendModeToListIndex = [](uint8_t mode) {
            // Only the indices 0 to 2 survive the way there and back. Any other mode becomes index
            // 0 and any other index becomes bmBlend, so tests have to stay within these three
            // modes.
            return mode == bmBlend ? 0 : mode == bmDarken ? 1 : mode == bmMultiply ? 2 : 0;
        };
        PluginServices.ListIndexToBlendMode = [](int32_t index) {
            return uint8_t(index == 1 ? bmDarken : index == 2 ? bmMultiply : bmBlend);
        };
    }
    void TearDown() override
    {
        // The collected handles go first, while the documents still exist: a fetcher among them
        // can still hold tiles of a layer's bitmap. The undo item follows, and only then are the
        // documents destroyed.
        m_Manager->ObjectCollector().Release();
        m_Manager->SetUndoItem(nullptr);
        m_Documents.clear();
        FreeStringBufferManager();
        SetTextRendererFactory(nullptr);
        PluginHostFixture::TearDown();
    }

    // A document with a white background and a layer "Ebene 1" of 100 x 70
    // filled with the colour, the active layer.
    TTestDocument& AddDocument(int32_t id, uint32_t fill = 0xFF204060)
    {
        auto document = std::make_unique<TTestDocument>();
        document->Window = std::make_unique<TFakeDocumentWindow>(20, 200, 100);
        document->Window->Id = id;
        // The context borrows both addresses from the window. They stay valid when the document is
        // moved into the list, since the window is a heap object of its own.
        document->Context.Document = &document->Window->Doc();
        document->Context.Selection = &document->Window->View->Sel;
        EXPECT_TRUE(AddBackgroundLayer(&document->Context, QStringLiteral("Hintergrund"), 0xFFFFFF));
        // The default fill 0xFF204060 lies in memory with its lowest byte first, as 60 40 20 FF,
        // which is why the tests expect {0x60, 0x40, 0x20, 255}.
        EXPECT_TRUE(AddBitmapLayer(&document->Context, QStringLiteral("Ebene 1"), 100, 70, pfRGBA, fill, -1, 255, 0,
                                   bmBlend, false));
        // The list stores pointers, so the reference returned here and the context addresses given
        // out stay valid when a later AddDocument makes the vector grow.
        m_Documents.push_back(std::move(document));
        return *m_Documents.back();
    }

    // Looks the block up by number on each call. The cast checks nothing, so F has to be the
    // function type that belongs to exactly this block and slot.
    template<class F>
    F Op(int32_t block, int32_t slot)
    {
        return reinterpret_cast<F>(CVPluginBlockOperation(HostGetBlock(block), slot));
    }
    // Takes the function out of the handle itself; the caller then passes the handle again as an
    // argument. Tests with foreign memory therefore fetch the function from a genuine handle and
    // use the foreign memory only as the argument.
    template<class F>
    static F HOp(const void* handle, int32_t slot)
    {
        return reinterpret_cast<F>(CVPluginHandleOperation(handle, slot));
    }

    void* Document(int32_t index) { return Op<CVDocumentGetFunc>(CV_BLOCK_DOCUMENT, CV_DOCUMENT_GET)(index); }
    void* Layer(void* document, int32_t index) { return Op<CVLayerGetFunc>(CV_BLOCK_LAYER, CV_LAYER_GET)(document, index); }
    // The tests use 0 for the layer's pixels, 1 for the run's snapshot and 2 for the relief. The
    // snapshot is null as long as the manager has no undo item, the relief is null on a layer
    // without one.
    void* LayerData(void* layer, int32_t which)
    {
        return Op<CVDataGetLayerDataFunc>(CV_BLOCK_DATA_ACCESS, CV_DATA_GET_LAYER_DATA)(layer, which);
    }
    // With readOnly set, the fetcher's SetPixel still answers 0 but stores nothing.
    void* Fetcher(void* data, int32_t readOnly)
    {
        return Op<CVFetcherCreateNewFunc>(CV_BLOCK_PIXEL_FETCHER, CV_FETCHER_CREATE_NEW)(data, readOnly);
    }
    // Follows the undo item without a check, so a test must have called SetUndoItem before using
    // this.
    TCVUndoRedoBitmapLayerData* UndoPixels() { return m_Manager->UndoItem()->UndoItem->Facet<TCVUndoRedoBitmapLayerData>(); }

    // Registers the test plug-in's filter items and runs one through the
    // processor as the Filter menu does.
    bool RunFilter(int32_t scenario, TTestDocument& document)
    {
        TCVPluginCollector collector;
        collector.SetManager(m_Manager.get());
        EXPECT_TRUE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/filter.PLG"))));
        m_Control.FilterScenario = scenario;
        // Emptied after the library was loaded, so that FilterResults and the checks on Calls see
        // only what the run itself adds.
        m_Control.Calls.clear();
        TCVPlugInProcessor processor(document.Window.get());
        return processor.Execute(m_Manager->Plugins().IndexOfId("TEST_PLUGIN_A"), CV_COMMAND_RUN, false,
                                 kProfileFilter);
    }
    // Picks the entries named "filter" in the order they were made; each value is the result of
    // one host operation the filter called, so both their number and their order count.
    std::vector<int32_t> FilterResults() const
    {
        std::vector<int32_t> results;
        for (const TPluginCall& call : m_Control.Calls)
            if (call.Id == QStringLiteral("filter"))
                results.push_back(call.Value);
        return results;
    }

    // The position in this list is the index the document block works with, and the front entry is
    // the active document.
    std::vector<std::unique_ptr<TTestDocument>> m_Documents;
};

TEST_F(PluginDocumentBlocksTest, AFilterWritingRowsAndPixelsChangesOnlyTheSelectionAndUndoesInOneStep)
{
    TTestDocument& document = AddDocument(3);
    TCVLayer* layer = GetActiveLayer(&document.Context);
    // The right and bottom edges are exclusive: x 20 to 59 and y 10 to 39 are selected, so the
    // pixels checked in rows 20 and 25 lie inside.
    SetSelectionRect(&document.Context, {20, 10, 60, 40}, 255);
    const std::vector<uint8_t> before = ReadPixels(layer->Bitmap());
    const int32_t steps = document.Window->Manager.StepCount();

    ASSERT_TRUE(RunFilter(1, document));
    // Get, set, set again (nothing more recorded), set back, fetch, store.
    EXPECT_EQ(FilterResults(), (std::vector<int32_t> {0, 0, 0, 0, 0, 0}));
    // Inverting turns the colour bytes 0x60, 0x40, 0x20 into 159, 191, 223, while alpha keeps its
    // 255.
    const std::vector<uint8_t> inverted = {255 - 0x60, 255 - 0x40, 255 - 0x20, 255};
    // Row 20 was inverted twice (back to the colour); the fetcher's pixel once.
    EXPECT_EQ(PixelOf(layer->Bitmap(), 30, 20), (std::vector<uint8_t> {0x60, 0x40, 0x20, 255}));
    EXPECT_EQ(PixelOf(layer->Bitmap(), 30, 25), inverted);
    // All the filter's writes, by row and by pixel, end up in a single history step, so one Undo
    // must bring back every byte.
    EXPECT_EQ(document.Window->Manager.StepCount(), steps + 1);

    TCVChangedArea area;
    ASSERT_TRUE(document.Window->Manager.Undo(area));
    EXPECT_EQ(ReadPixels(layer->Bitmap()), before);
}

TEST_F(PluginDocumentBlocksTest, AnIteratorFilterChangesOnlyTheSelectedAreaAndUndoesInOneStep)
{
    TTestDocument& document = AddDocument(3);
    TCVLayer* layer = GetActiveLayer(&document.Context);
    SetSelectionRect(&document.Context, {20, 10, 60, 40}, 255);
    const std::vector<uint8_t> before = ReadPixels(layer->Bitmap());

    ASSERT_TRUE(RunFilter(2, document));
    EXPECT_EQ(FilterResults(), (std::vector<int32_t> {0}));
    const std::vector<uint8_t> colour = {0x60, 0x40, 0x20, 255};
    const std::vector<uint8_t> inverted = {255 - 0x60, 255 - 0x40, 255 - 0x20, 255};
    // The first and the last selected pixel, (20, 10) and (59, 39), must change. Their neighbours
    // at x 19, x 60 and y 40 are the first ones outside and must not; an edge off by one would
    // show here.
    EXPECT_EQ(PixelOf(layer->Bitmap(), 20, 10), inverted);
    EXPECT_EQ(PixelOf(layer->Bitmap(), 59, 39), inverted);
    EXPECT_EQ(PixelOf(layer->Bitmap(), 19, 10), colour);
    EXPECT_EQ(PixelOf(layer->Bitmap(), 60, 39), colour);
    EXPECT_EQ(PixelOf(layer->Bitmap(), 59, 40), colour);

    TCVChangedArea area;
    ASSERT_TRUE(document.Window->Manager.Undo(area));
    EXPECT_EQ(ReadPixels(layer->Bitmap()), before);
}

namespace {

// Guards g_Blocks and the caller's counter, because the iterator may call NoteBlock from several
// threads at a time. The test body reads them without the lock, after the iterator call has
// returned.
std::mutex g_BlockLock;
std::vector<std::array<int32_t, 4>> g_Blocks;

// A block is left, top, right, bottom with exclusive ends. data is optional and points to an
// int32_t counter; it is raised under the same lock, so a plain integer is enough.
void NoteBlock(const int32_t* block, void*, int32_t, void* data)
{
    std::lock_guard guard(g_BlockLock);
    g_Blocks.push_back({block[0], block[1], block[2], block[3]});
    if (data != nullptr)
        ++*static_cast<int32_t*>(data);
}

} // namespace

TEST_F(PluginDocumentBlocksTest, TheIteratorCutsTheLayerIntoBlocksAndRecordsWhatTheFlagsAsk)
{
    TTestDocument& document = AddDocument(3);
    void* layer = Layer(Document(0), 1);
    auto noSel = Op<CVIteratorProcessFunc>(CV_BLOCK_AREA_ITERATOR, CV_ITERATOR_PROCESS_NO_SEL);
    auto withSel = Op<CVIteratorProcessFunc>(CV_BLOCK_AREA_ITERATOR, CV_ITERATOR_PROCESS_WITH_SEL);
    // No processor runs here, so the undo item that the snapshots go into has to be set by hand.
    m_Manager->SetUndoItem(std::make_unique<TCVPluginUndoItem>(QStringLiteral("Filter")));
    TCVLayer* engineLayer = GetLayer(&document.Context, 1);

    // 100 x 70 pixels: four blocks; several threads, the user data passed on.
    g_Blocks.clear();
    int32_t calls = 0;
    ASSERT_EQ(noSel(layer, 2 | 1, &NoteBlock, &calls), 0);
    // Threads report their blocks in no fixed order; sorting by top and then left makes the list
    // comparable.
    std::sort(g_Blocks.begin(), g_Blocks.end(), [](const auto& a, const auto& b) {
        return std::tie(a[1], a[0]) < std::tie(b[1], b[0]);
    });
    // Blocks are at most 64 pixels on a side. 100 columns split into 64 and 36, 70 rows into 64
    // and 6, which makes 2 x 2 blocks with smaller ones at the right and bottom.
    EXPECT_EQ(g_Blocks, (std::vector<std::array<int32_t, 4>> {{0, 0, 64, 64}, {64, 0, 100, 64}, {0, 64, 64, 70},
                                                               {64, 64, 100, 70}}));
    EXPECT_EQ(calls, 4);
    // An index of 0 or more means that a snapshot of this layer is stored in the undo item; a
    // negative one means there is none.
    EXPECT_GE(UndoPixels()->IndexOfKey(BitmapLayerDataKey(engineLayer->Id(), 0)), 0);
    EXPECT_EQ(m_Manager->ChangeFlags() & (pcIteratorRan | pcUndoRecorded), pcIteratorRan | pcUndoRecorded);

    // Relief only on a layer without relief: nothing, and 0.
    g_Blocks.clear();
    // Having nothing to iterate over counts as success, so only the empty block list tells that
    // the routine was not called.
    EXPECT_EQ(noSel(layer, 4, &NoteBlock, nullptr), 0);
    EXPECT_TRUE(g_Blocks.empty());

    // Bit 6: no snapshot for the undo step.
    m_Manager->SetUndoItem(std::make_unique<TCVPluginUndoItem>(QStringLiteral("Filter")));
    g_Blocks.clear();
    EXPECT_EQ(noSel(layer, 2 | 64, &NoteBlock, nullptr), 0);
    // The blocks are still delivered in full; the flag leaves out only the recording. The undo
    // item set just before is new, so the earlier snapshot cannot be found in it by accident.
    EXPECT_EQ(g_Blocks.size(), 4u);
    EXPECT_LT(UndoPixels()->IndexOfKey(BitmapLayerDataKey(engineLayer->Id(), 0)), 0);

    // With the selection, but none there: the whole layer.
    g_Blocks.clear();
    EXPECT_EQ(withSel(layer, 2, &NoteBlock, nullptr), 0);
    EXPECT_EQ(g_Blocks.size(), 4u);

    // Missing layer or routine.
    EXPECT_EQ(noSel(nullptr, 2, &NoteBlock, nullptr), -2);
    EXPECT_EQ(noSel(layer, 2, nullptr, nullptr), -2);
    // Zeroed memory that the host never issued as a handle is refused just like a null layer.
    int32_t foreign[8] = {};
    EXPECT_EQ(withSel(foreign, 2, &NoteBlock, nullptr), -2);
}

TEST_F(PluginDocumentBlocksTest, ThePixelFetcherFollowsItsEdgeModes)
{
    AddDocument(3);
    // The counter is global and need not start at 0, so the test compares with its value before
    // the first fetcher.
    const int32_t heldBefore = TileLockCount.load();
    void* data = LayerData(Layer(Document(0), 1), 0);
    void* fetcher = Fetcher(data, 1);
    ASSERT_NE(fetcher, nullptr);
    auto get = HOp<CVFetcherPixelFunc>(fetcher, CV_FETCHER_HANDLE_GET_PIXEL);
    auto set = HOp<CVFetcherPixelFunc>(fetcher, CV_FETCHER_HANDLE_SET_PIXEL);
    auto mode = HOp<CVFetcherSetIntFunc>(fetcher, CV_FETCHER_HANDLE_SET_EDGE_MODE);
    auto background = HOp<CVFetcherSetIntFunc>(fetcher, CV_FETCHER_HANDLE_SET_BG_COLOR);
    // A distinct pixel in the far corner.
    const uint8_t corner[4] = {1, 2, 3, 4};
    auto setRow = HOp<CVDataAreaFunc>(data, CV_DATA_HANDLE_SET_AREA);
    // Writes the one-pixel area from (99, 69) to (100, 70), the last pixel of the 100 x 70 layer,
    // so that wrapped and clamped reads can be told from the uniform fill.
    ASSERT_EQ(setRow(data, 99, 69, 100, 70, const_cast<uint8_t*>(corner)), 0);

    struct Case
    {
        int32_t Mode;
        int32_t X, Y;
        std::array<uint8_t, 4> Expected;
    };
    // Wrapping adds the size until the position is inside: -101 + 2 * 100 = 99 and -141 + 3 * 70 =
    // 69, the marked corner. Clamping 500, 500 gives the same corner. x 100 is the first column
    // outside, and the background 0x11223344 arrives lowest byte first as 44 33 22 11.
    const Case cases[] = {
        {1, -1, -1, {9, 9, 9, 9}},           // none: the buffer keeps its bytes
        {2, -1, -1, {1, 2, 3, 4}},           // wrap: the far corner
        {2, -101, -141, {1, 2, 3, 4}},       // wrap of several widths
        {3, 500, 500, {1, 2, 3, 4}},         // clamp
        {4, -1, 0, {0, 0, 0, 0}},            // zero
        {5, 100, 0, {0x44, 0x33, 0x22, 0x11}}, // background, in memory order
        {1, 99, 69, {1, 2, 3, 4}},           // inside: the pixel in any mode
    };
    ASSERT_EQ(background(fetcher, 0x11223344), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " at " << c.X << "," << c.Y);
        ASSERT_EQ(mode(fetcher, c.Mode), 0);
        // Filled with 9 beforehand, so that a buffer left alone (mode 1) differs from one that was
        // set to zero (mode 4).
        std::array<uint8_t, 4> pixel = {9, 9, 9, 9};
        // The answer is 0 inside and outside alike, so a caller cannot learn from it whether the
        // position was on the map.
        EXPECT_EQ(get(fetcher, c.X, c.Y, pixel.data()), 0);
        EXPECT_EQ(pixel, c.Expected);
    }
    // Other modes change nothing; a fetcher the host did not make is refused.
    EXPECT_EQ(mode(fetcher, 9), 0);
    int32_t foreign[8] = {};
    EXPECT_EQ(mode(foreign, 1), -2);
    EXPECT_EQ(background(nullptr, 1), -2);
    uint8_t pixel[4] = {};
    // Reading a pixel refuses a foreign handle with -1, whereas the two setters answer -2.
    EXPECT_EQ(get(foreign, 0, 0, pixel), -1);
    // A read-only fetcher stores nothing.
    const uint8_t white[4] = {255, 255, 255, 255};
    // The 0 does not say that anything was written; only the pixel in the layer shows that the
    // white was dropped.
    EXPECT_EQ(set(fetcher, 0, 0, const_cast<uint8_t*>(white)), 0);
    EXPECT_EQ(PixelOf(GetLayer(&m_Documents[0]->Context, 1)->Bitmap(), 0, 0),
              (std::vector<uint8_t> {0x60, 0x40, 0x20, 255}));
    // Tiles are let go with the fetchers.
    EXPECT_GT(TileLockCount.load(), heldBefore);
    // Frees the fetcher together with the other collected handles, so neither fetcher nor data may
    // be used after this.
    m_Manager->ObjectCollector().Release();
    EXPECT_EQ(TileLockCount.load(), heldBefore);
}

TEST_F(PluginDocumentBlocksTest, FetcherWritesRecordTheirOwnLayerOnceAndStayInsideTheMap)
{
    TTestDocument& document = AddDocument(3);
    m_Manager->SetUndoItem(std::make_unique<TCVPluginUndoItem>(QStringLiteral("Filter")));
    // The background is not the active layer: its snapshot is still taken.
    TCVLayer* background = GetLayer(&document.Context, 0);
    void* fetcher = Fetcher(LayerData(Layer(Document(0), 0), 0), 0);
    auto get = HOp<CVFetcherPixelFunc>(fetcher, CV_FETCHER_HANDLE_GET_PIXEL);
    auto set = HOp<CVFetcherPixelFunc>(fetcher, CV_FETCHER_HANDLE_SET_PIXEL);
    uint8_t pixel[3] = {};
    // A read first holds the tile; the write after it must not reach the snapshot.
    ASSERT_EQ(get(fetcher, 5, 5, pixel), 0);
    // The background has three bytes per pixel in the order blue, green, red, so this is pure red.
    const uint8_t red[3] = {0, 0, 255};
    EXPECT_EQ(set(fetcher, 5, 5, const_cast<uint8_t*>(red)), 0);
    // The background is 200 wide, which makes x 200 the first column outside. The write is dropped
    // but still answers 0.
    EXPECT_EQ(set(fetcher, 200, 5, const_cast<uint8_t*>(red)), 0);  // outside: nothing
    EXPECT_EQ(PixelOf(background->Bitmap(), 5, 5), (std::vector<uint8_t> {0, 0, 255}));
    const int32_t index = UndoPixels()->IndexOfKey(BitmapLayerDataKey(background->Id(), 0));
    ASSERT_GE(index, 0);
    // The snapshot belongs to the layer that was written, not to the active one, which nobody
    // touched and which must not be recorded.
    EXPECT_LT(UndoPixels()->IndexOfKey(BitmapLayerDataKey(GetActiveLayer(&document.Context)->Id(), 0)), 0);
    std::vector<uint8_t> snapshot(3);
    const TCVUndoBitmapLayerData* entry = UndoPixels()->GetEntry(index);
    // The corners are inclusive here, so 5, 5, 5, 5 is one pixel; the handles' area operations
    // have exclusive ends and write the same pixel as 5, 5, 6, 6. The snapshot must still hold the
    // white from before the write.
    TileManagerReadRect(entry->Tiles.get(), 5, 5, 5, 5, snapshot.data(), 3);
    EXPECT_EQ(snapshot, (std::vector<uint8_t> {255, 255, 255}));
    EXPECT_EQ(m_Manager->ChangeFlags() & pcUndoRecorded, pcUndoRecorded);
}

TEST_F(PluginDocumentBlocksTest, DataAccessChecksItsArgumentsAndTheRunsSnapshot)
{
    TTestDocument& document = AddDocument(3);
    void* layer = Layer(Document(0), 1);
    // Without an undo item there is no snapshot to read.
    EXPECT_EQ(LayerData(layer, 1), nullptr);
    EXPECT_EQ(LayerData(layer, 2), nullptr);  // no relief
    EXPECT_EQ(LayerData(layer, 4), nullptr);
    // From here on a snapshot can be had, though nothing has been written yet: it shows the
    // layer's present pixels.
    m_Manager->SetUndoItem(std::make_unique<TCVPluginUndoItem>(QStringLiteral("Filter")));
    void* snapshot = LayerData(layer, 1);
    ASSERT_NE(snapshot, nullptr);
    // One row of the layer: 100 pixels of 4 bytes.
    std::vector<uint8_t> row(400);
    EXPECT_EQ(HOp<CVDataLineFunc>(snapshot, CV_DATA_HANDLE_GET_ROW)(snapshot, 0, row.data()), 0);
    // A direct write to the read-only map is refused with -2, while the same attempt through a
    // fetcher answers 0 and is dropped. The read that follows proves that the colour is still
    // there.
    EXPECT_EQ(HOp<CVDataLineFunc>(snapshot, CV_DATA_HANDLE_SET_ROW)(snapshot, 0, row.data()), -2);
    // A fetcher over a read-only map is read-only as well: the run's
    // snapshot is never written.
    void* fetcher = Fetcher(snapshot, 0);
    const uint8_t white[4] = {255, 255, 255, 255};
    EXPECT_EQ(HOp<CVFetcherPixelFunc>(fetcher, CV_FETCHER_HANDLE_SET_PIXEL)(fetcher, 0, 0, const_cast<uint8_t*>(white)), 0);
    std::vector<uint8_t> first(4);
    EXPECT_EQ(HOp<CVDataAreaFunc>(snapshot, CV_DATA_HANDLE_GET_AREA)(snapshot, 0, 0, 1, 1, first.data()), 0);
    EXPECT_EQ(first, (std::vector<uint8_t> {0x60, 0x40, 0x20, 255}));

    void* data = LayerData(layer, 0);
    auto getArea = HOp<CVDataAreaFunc>(data, CV_DATA_HANDLE_GET_AREA);
    auto getRow = HOp<CVDataLineFunc>(data, CV_DATA_HANDLE_GET_ROW);
    auto getCol = HOp<CVDataLineFunc>(data, CV_DATA_HANDLE_GET_COL);
    struct Case
    {
        const char* Name;
        int32_t Result;
    };
    // The calls run while the table is being filled; the loop afterwards only compares their
    // results. Row 70 and column 100 are the first ones outside, and a right edge of 101 is one
    // past the largest allowed. Row 69, the last one, is the only call that may succeed.
    const Case cases[] = {
        {"row -1", getRow(data, -1, row.data())},
        {"row 70", getRow(data, 70, row.data())},
        {"column 100", getCol(data, 100, row.data())},
        {"no buffer", getRow(data, 0, nullptr)},
        {"inverted area", getArea(data, 10, 10, 5, 20, row.data())},
        {"area beyond", getArea(data, 90, 0, 101, 1, row.data())},
        {"foreign handle", getRow(row.data(), 0, row.data())},
        {"row 69", getRow(data, 69, row.data())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Result, std::string(c.Name) == "row 69" ? 0 : -2) << c.Name;
    // The layer reports format 2 with 4 bytes per pixel; the selection mask below reports format 0
    // and takes one byte per pixel.
    EXPECT_EQ(HOp<CVDataGetIntFunc>(data, CV_DATA_HANDLE_GET_COLOR_FORMAT)(data), 2);
    EXPECT_EQ(HOp<CVDataGetIntFunc>(data, CV_DATA_HANDLE_GET_BPP)(data), 4);

    // The selection mask only while there is a selection.
    auto selectionData = Op<CVDataGetSelectionDataFunc>(CV_BLOCK_DATA_ACCESS, CV_DATA_GET_SELECTION_DATA);
    EXPECT_EQ(selectionData(Document(0)), nullptr);
    SetSelectionRect(&document.Context, {0, 0, 10, 10}, 200);
    void* mask = selectionData(Document(0));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(HOp<CVDataGetIntFunc>(mask, CV_DATA_HANDLE_GET_COLOR_FORMAT)(mask), 0);
    uint8_t coverage = 0;
    EXPECT_EQ(HOp<CVDataAreaFunc>(mask, CV_DATA_HANDLE_GET_AREA)(mask, 0, 0, 1, 1, &coverage), 0);
    // The mask holds the strength the selection was made with, not merely 0 or 255.
    EXPECT_EQ(coverage, 200);
    // Writing the mask records the selection for the run's undo step first.
    m_Manager->SetUndoItem(std::make_unique<TCVPluginUndoItem>(QStringLiteral("Filter")));
    coverage = 10;
    EXPECT_EQ(HOp<CVDataAreaFunc>(mask, CV_DATA_HANDLE_SET_AREA)(mask, 0, 0, 1, 1, &coverage), 0);
    EXPECT_TRUE(m_Manager->UndoItem()->UndoItem->Facet<TCVUndoRedoFGESelectionData>()->HasData());
}

TEST_F(PluginDocumentBlocksTest, DocumentBlockFindsCreatesAndChangesWindows)
{
    auto get = Op<CVDocumentGetFunc>(CV_BLOCK_DOCUMENT, CV_DOCUMENT_GET);
    // With no document open there is nothing to clamp to, so any index gives null.
    EXPECT_EQ(get(0), nullptr);
    AddDocument(3);
    AddDocument(4);
    AddDocument(5);
    auto idOf = [](void* document) {
        return HOp<CVDocumentGetIntFunc>(document, CV_DOCUMENT_HANDLE_GET_IDENT_ID)(document);
    };
    // An index outside the list is clamped: -5 finds the first document, 7 the last of the three.
    EXPECT_EQ(idOf(get(-5)), 3);
    EXPECT_EQ(idOf(get(7)), 5);
    EXPECT_EQ(Op<CVDocumentGetCountFunc>(CV_BLOCK_DOCUMENT, CV_DOCUMENT_GET_COUNT)(), 3);

    void* document = get(1);
    auto setDpi = HOp<CVDocumentSetIntFunc>(document, CV_DOCUMENT_HANDLE_SET_DPI);
    auto getDpi = HOp<CVDocumentGetIntFunc>(document, CV_DOCUMENT_HANDLE_GET_DPI);
    // Zero and negative values become 72, values above 1000 become 1000, and those between are
    // kept. The call answers 0 even when it stored something other than what was asked for.
    for (const auto& [value, stored] : {std::pair {0, 72}, {5000, 1000}, {-3, 72}, {300, 300}}) {
        EXPECT_EQ(setDpi(document, value), 0);
        EXPECT_EQ(getDpi(document), stored) << value;
    }
    // A new resolution changes only how the image is measured, not its number of pixels.
    EXPECT_EQ(m_Documents[1]->Window->Doc().Width(), 200);
    // The argument 0 does not clear the mark: the document counts as modified afterwards whatever
    // was passed.
    EXPECT_EQ(HOp<CVDocumentSetIntFunc>(document, CV_DOCUMENT_HANDLE_SET_MODIFIED)(document, 0), 0);
    EXPECT_EQ(m_Documents[1]->Window->Flags & 3, 3);
    EXPECT_EQ(HOp<CVDocumentGetIntFunc>(document, CV_DOCUMENT_HANDLE_GET_MODIFIED)(document), CV_TRUE);
    EXPECT_EQ(HOp<CVDocumentSetIntFunc>(document, CV_DOCUMENT_HANDLE_SET_PAPER_COLOR)(document, 0x7F102030), 0);
    // The top byte 7F is dropped and the rest is stored lowest byte first, so 0x102030 becomes 30,
    // 20, 10.
    EXPECT_EQ(m_Documents[1]->Window->Paper, (TCVPaperColor {0x30, 0x20, 0x10}));

    // CreateNew: refused sizes make nothing; the caption follows the kind of
    // the running plug-in.
    QStringList made;
    // Notes what the block passes on and supplies a real fake window, so the block has a document
    // to make a handle for. An empty list shows that a refused size never got this far.
    PluginServices.CreateDocument = [&](const QString& name, int32_t w, int32_t h, int32_t kind,
                                        const QString& caption, int32_t) -> TCVDocumentWindowAccess* {
        made << QStringLiteral("%1 %2x%3 %4 %5").arg(name).arg(w).arg(h).arg(kind).arg(caption);
        return AddDocument(9).Window.get();
    };
    PluginServices.MakeUntitledName = [] { return QStringLiteral("Unbenannt-1"); };
    auto createNew = Op<CVDocumentCreateNewFunc>(CV_BLOCK_DOCUMENT, CV_DOCUMENT_CREATE_NEW);
    EXPECT_EQ(createNew(U(u"Gross"), 25000, 10, 0), nullptr);
    EXPECT_EQ(createNew(U(u"Leer"), 10, 0, 0), nullptr);
    EXPECT_TRUE(made.isEmpty());
    auto loader = TCVPluginDB::NewItem();
    loader->Kind = CV_KIND_FILE_LOADER;
    PluginLoaderStaticData.CurrentPlugin = loader.get();
    // Without a name the block asks MakeUntitledName. The last argument is translated on the way:
    // 2 reaches CreateDocument as 3, and the 0 of the second call as 2.
    EXPECT_NE(createNew(nullptr, 30, 20, 2), nullptr);
    auto filter = TCVPluginDB::NewItem();
    filter->Kind = CV_KIND_FILTER;
    PluginLoaderStaticData.CurrentPlugin = filter.get();
    EXPECT_NE(createNew(U(u"Bild"), 30, 20, 0), nullptr);
    // CurrentPlugin is a raw pointer to an item owned by this test, so it must be reset before the
    // item is destroyed.
    PluginLoaderStaticData.CurrentPlugin = nullptr;
    EXPECT_EQ(made, (QStringList {QStringLiteral("Unbenannt-1 30x20 3 ") + TranslateText(QStringLiteral("Öffnen")),
                                  QStringLiteral("Bild 30x20 2 ") + TranslateText(QStringLiteral("Neu"))}));
}

TEST_F(PluginDocumentBlocksTest, HandlesOfAClosedDocumentFindNothing)
{
    AddDocument(3);
    void* document = Document(0);
    void* layer = Layer(document, 1);
    void* data = LayerData(layer, 0);
    void* fetcher = Fetcher(data, 0);
    ASSERT_NE(fetcher, nullptr);
    // Destroys the window and the layers while four handles to them are still held. The calls
    // below may only find out that the document is gone; none may follow an old pointer.
    PluginServices.CloseDocument(m_Documents[0]->Window.get());

    // Starts at 5 so that the 0 has to come from the call.
    CVPluginSize size = {5, 5};
    HOp<CVDocumentGetSizeFunc>(document, CV_DOCUMENT_HANDLE_GET_SIZE)(&size, document);
    EXPECT_EQ(size.Width, 0);
    EXPECT_EQ(HOp<CVDocumentGetIntFunc>(document, CV_DOCUMENT_HANDLE_GET_IDENT_ID)(document), -1);
    EXPECT_EQ(HOp<CVLayerGetNameFunc>(layer, CV_LAYER_HANDLE_GET_NAME)(layer), nullptr);
    EXPECT_EQ(HOp<CVLayerGetStyleFunc>(layer, CV_LAYER_HANDLE_GET_STYLE)(layer), -2);
    std::vector<uint8_t> row(400);
    EXPECT_EQ(HOp<CVDataLineFunc>(data, CV_DATA_HANDLE_GET_ROW)(data, 0, row.data()), -2);
    uint8_t pixel[4] = {};
    // The refusals differ by operation: -1 for a pixel and for the document's id, -2 for rows,
    // styles and counts, null for names.
    EXPECT_EQ(HOp<CVFetcherPixelFunc>(fetcher, CV_FETCHER_HANDLE_GET_PIXEL)(fetcher, 0, 0, pixel), -1);
    EXPECT_EQ(Op<CVLayerGetCountFunc>(CV_BLOCK_LAYER, CV_LAYER_GET_COUNT)(document), -2);
    EXPECT_EQ(Op<CVGuidesGetCountFunc>(CV_BLOCK_GUIDES, CV_GUIDES_GET_COUNT)(document), -2);
}

TEST_F(PluginDocumentBlocksTest, LayerHandlesFollowTheLayerKinds)
{
    TTestDocument& document = AddDocument(3);
    void* doc = Document(0);
    void* background = Layer(doc, -5);  // clamped: the bottom layer
    void* bitmap = Layer(doc, 7);       // clamped: the top layer
    auto getInt = [](void* h, int32_t slot) { return HOp<CVLayerGetIntFunc>(h, slot)(h); };
    auto setInt = [](void* h, int32_t slot, int32_t v) { return HOp<CVLayerSetIntFunc>(h, slot)(h, v); };

    // Styles are 0 for the background, 1 for a bitmap, 2 for a group and 3 for text. For the last
    // three the same number is the type passed to CreateNew.
    EXPECT_EQ(getInt(background, CV_LAYER_HANDLE_GET_STYLE), 0);
    EXPECT_EQ(getInt(bitmap, CV_LAYER_HANDLE_GET_STYLE), 1);
    // The background: opacity 255 and not settable; hidden by properties 0
    // but its three locks stay.
    EXPECT_EQ(setInt(background, CV_LAYER_HANDLE_SET_OPACITY, 10), -2);
    EXPECT_EQ(getInt(background, CV_LAYER_HANDLE_GET_OPACITY), 255);
    EXPECT_EQ(getInt(background, CV_LAYER_HANDLE_GET_BLEND_MODE), 0);
    EXPECT_EQ(setInt(background, CV_LAYER_HANDLE_SET_BLEND_MODE, 2), -2);
    EXPECT_EQ(setInt(background, CV_LAYER_HANDLE_SET_PROPERTIES, 0), 0);
    EXPECT_EQ(getInt(background, CV_LAYER_HANDLE_GET_PROPERTIES), 2 | 4 | 8);
    // Filled with 1 so that a call that writes nothing would be noticed.
    CVPluginPoint point = {1, 1};
    HOp<CVLayerGetPositionFunc>(background, CV_LAYER_HANDLE_GET_POSITION)(&point, background);
    EXPECT_EQ(point.X, 0);
    EXPECT_EQ(setInt(bitmap, CV_LAYER_HANDLE_SET_OPACITY, 0x180), 0);
    // Only the low byte counts: 0x180 becomes 0x80. Values are cut off rather than clamped to 255.
    EXPECT_EQ(getInt(bitmap, CV_LAYER_HANDLE_GET_OPACITY), 0x80);
    EXPECT_EQ(setInt(bitmap, CV_LAYER_HANDLE_SET_BLEND_MODE, 2), 0);
    EXPECT_EQ(getInt(bitmap, CV_LAYER_HANDLE_GET_BLEND_MODE), 2);
    // 2 is the position in the blend mode list; the engine must hold the mode that
    // ListIndexToBlendMode gives for it.
    EXPECT_EQ(GetLayer(&document.Context, 1)->Bitmap()->BlendMode(), bmMultiply);
    // Bit 6 on a bitmap layer: only visibility and locks change.
    EXPECT_EQ(setInt(bitmap, CV_LAYER_HANDLE_SET_PROPERTIES, 1 | 2 | 64 | 128), 0);
    EXPECT_EQ(getInt(bitmap, CV_LAYER_HANDLE_GET_PROPERTIES), 1 | 2);
    EXPECT_EQ(HOp<CVLayerSetPositionFunc>(bitmap, CV_LAYER_HANDLE_SET_POSITION)(bitmap, 7, -3), 0);
    HOp<CVLayerGetPositionFunc>(bitmap, CV_LAYER_HANDLE_GET_POSITION)(&point, bitmap);
    EXPECT_EQ(std::make_pair(point.X, point.Y), std::make_pair(7, -3));
    // Colour label: white until set.
    CVPluginColor colour = {};
    HOp<CVLayerGetColorFunc>(bitmap, CV_LAYER_HANDLE_GET_COLOR)(&colour, bitmap);
    EXPECT_EQ(colour.Red + colour.Green + colour.Blue, 3 * 255);
    EXPECT_EQ(setInt(bitmap, CV_LAYER_HANDLE_SET_COLOR, 0x123456), 0);
    HOp<CVLayerGetColorFunc>(bitmap, CV_LAYER_HANDLE_GET_COLOR)(&colour, bitmap);
    EXPECT_EQ(std::make_tuple(colour.Red, colour.Green, colour.Blue), std::make_tuple(0x12, 0x34, 0x56));
    // Setting a colour label also raises bit 4 of the properties, which was still clear when they
    // were read above.
    EXPECT_EQ(getInt(bitmap, CV_LAYER_HANDLE_GET_PROPERTIES) & 16, 16);
    EXPECT_EQ(HOp<CVLayerSetTextFunc>(bitmap, CV_LAYER_HANDLE_SET_NAME)(bitmap, U(u"Tinte")), 0);
    EXPECT_EQ(Text(HOp<CVLayerGetNameFunc>(bitmap, CV_LAYER_HANDLE_GET_NAME)(bitmap)), QStringLiteral("Tinte"));
    EXPECT_EQ(HOp<CVLayerSetTextFunc>(bitmap, CV_LAYER_HANDLE_SET_NAME)(bitmap, nullptr), -2);

    // A group: position at the far corner, grouping, activation.
    auto createNew = Op<CVLayerCreateNewFunc>(CV_BLOCK_LAYER, CV_LAYER_CREATE_NEW);
    void* group = createNew(doc, U(u"Gruppe"), 0, 0, 2);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(getInt(group, CV_LAYER_HANDLE_GET_STYLE), 2);
    HOp<CVLayerGetPositionFunc>(group, CV_LAYER_HANDLE_GET_POSITION)(&point, group);
    // A group has no position of its own and reports the largest integer in both coordinates.
    EXPECT_EQ(std::make_pair(point.X, point.Y), std::make_pair(INT32_MAX, INT32_MAX));
    EXPECT_EQ(getInt(group, CV_LAYER_HANDLE_GET_OPACITY), 255);
    EXPECT_EQ(getInt(group, CV_LAYER_HANDLE_GET_BLEND_MODE), -2);
    // The background cannot go into a group, and a bitmap layer is not accepted as one.
    EXPECT_EQ(HOp<CVLayerSetGroupingFunc>(background, CV_LAYER_HANDLE_SET_GROUPING)(background, group), -2);
    EXPECT_EQ(HOp<CVLayerSetGroupingFunc>(bitmap, CV_LAYER_HANDLE_SET_GROUPING)(bitmap, bitmap), -2);
    EXPECT_EQ(setInt(group, CV_LAYER_HANDLE_SET_PROPERTIES, 0), 0);  // hidden, collapsed
    EXPECT_EQ(HOp<CVLayerSetGroupingFunc>(bitmap, CV_LAYER_HANDLE_SET_GROUPING)(bitmap, group), 0);
    // Inside the group the layer reports bit 5. Bit 0, set on the layer itself before, now reads
    // as clear because the group around it is hidden.
    EXPECT_EQ(getInt(bitmap, CV_LAYER_HANDLE_GET_PROPERTIES) & (1 | 32), 32);
    auto setActive = Op<CVLayerSetActiveFunc>(CV_BLOCK_LAYER, CV_LAYER_SET_ACTIVE);
    EXPECT_EQ(setActive(doc, bitmap), 0);
    EXPECT_EQ(GetActiveLayer(&document.Context)->Name(), QStringLiteral("Tinte"));
    EXPECT_EQ(getInt(group, CV_LAYER_HANDLE_GET_PROPERTIES) & 64, 64);  // expanded to show it
    EXPECT_EQ(setActive(nullptr, bitmap), -2);

    // Creation: type 4 and oversized bitmaps make nothing.
    const int32_t count = GetLayerCount(&document.Context);
    // An unknown type, a width above the limit and a width of 0 each give null, and the unchanged
    // count shows that no half-made layer stays behind.
    EXPECT_EQ(createNew(doc, nullptr, 10, 10, 4), nullptr);
    EXPECT_EQ(createNew(doc, nullptr, 25000, 10, 1), nullptr);
    EXPECT_EQ(createNew(doc, nullptr, 0, 10, 1), nullptr);
    EXPECT_EQ(GetLayerCount(&document.Context), count);
    void* fresh = createNew(doc, nullptr, 30, 20, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLayerCount(&document.Context), count + 1);
    EXPECT_EQ(getInt(fresh, CV_LAYER_HANDLE_GET_STYLE), 1);
    EXPECT_EQ(Op<CVLayerGetCountFunc>(CV_BLOCK_LAYER, CV_LAYER_GET_COUNT)(doc), count + 1);
}

TEST_F(PluginDocumentBlocksTest, TextLayerSettingsAndRendering)
{
    // Rendering goes through a factory registered for the whole process; TearDown takes it out
    // again.
    RegisterTextRenderer();
    AddDocument(3);
    void* doc = Document(0);
    void* bitmap = Layer(doc, 1);
    // Text layers are created without a size. The new layer becomes the active one, which the
    // casts of GetActiveLayer further down depend on.
    void* text = Op<CVLayerCreateNewFunc>(CV_BLOCK_LAYER, CV_LAYER_CREATE_NEW)(doc, nullptr, 0, 0, 3);
    ASSERT_NE(text, nullptr);
    auto getInt = [](void* h, int32_t slot) { return HOp<CVLayerGetIntFunc>(h, slot)(h); };
    auto setInt = [](void* h, int32_t slot, int32_t v) { return HOp<CVLayerSetIntFunc>(h, slot)(h, v); };
    EXPECT_EQ(getInt(text, CV_LAYER_HANDLE_GET_STYLE), 3);

    // Sizes: (value AND 255) clamped to 6 .. 200.
    const std::pair<int32_t, int32_t> sizes[] = {{300, 44}, {2, 6}, {250, 200}, {12, 12}, {256 + 7, 7}};
    for (const auto& [value, stored] : sizes) {
        EXPECT_EQ(setInt(text, CV_LAYER_HANDLE_SET_TEXT_FONT_SIZE, value), 0);
        EXPECT_EQ(getInt(text, CV_LAYER_HANDLE_GET_TEXT_FONT_SIZE), stored) << value;
    }
    // Styles keep the interface's numbering both ways; others change nothing.
    for (int32_t style : {1, 2, 3, 0}) {
        EXPECT_EQ(setInt(text, CV_LAYER_HANDLE_SET_TEXT_FONT_STYLE, style), 0);
        EXPECT_EQ(getInt(text, CV_LAYER_HANDLE_GET_TEXT_FONT_STYLE), style);
    }
    setInt(text, CV_LAYER_HANDLE_SET_TEXT_FONT_STYLE, 1);
    // The engine numbers its styles differently, since the interface's 1 is stored as 2. The loop
    // above passes only if the way back undoes this.
    EXPECT_EQ(static_cast<TCVTextLayer*>(GetActiveLayer(&m_Documents[0]->Context))->FontStyle(), 2);
    setInt(text, CV_LAYER_HANDLE_SET_TEXT_FONT_STYLE, 9);
    // 9 is no known style, so the 1 set before it must still be there.
    EXPECT_EQ(getInt(text, CV_LAYER_HANDLE_GET_TEXT_FONT_STYLE), 1);

    auto setFont = HOp<CVLayerSetTextByteFunc>(text, CV_LAYER_HANDLE_SET_TEXT_FONT_NAME);
    EXPECT_EQ(setFont(text, U(u"No Such Font Anywhere 42")), CV_BYTE_REFUSED);
    EXPECT_EQ(setFont(text, nullptr), CV_BYTE_REFUSED);
    // Swaps the list of installed fonts for one made-up name, so the result does not depend on the
    // machine, and puts the real list back right after the call.
    const QStringList installed = AppEnvironment.InstalledFonts;
    AppEnvironment.InstalledFonts = {QStringLiteral("Testschrift")};
    EXPECT_EQ(setFont(text, U(u"Testschrift")), CV_BYTE_DONE);
    AppEnvironment.InstalledFonts = installed;
    EXPECT_EQ(Text(HOp<CVLayerGetTextFunc>(text, CV_LAYER_HANDLE_GET_TEXT_FONT_NAME)(text)), QStringLiteral("Testschrift"));
    EXPECT_EQ(setInt(text, CV_LAYER_HANDLE_SET_TEXT_FONT_COLOR, 0xFF0000), 0);
    CVPluginColor colour = {};
    HOp<CVLayerGetColorFunc>(text, CV_LAYER_HANDLE_GET_TEXT_FONT_COLOR)(&colour, text);
    EXPECT_EQ(std::make_tuple(colour.Red, colour.Green, colour.Blue), std::make_tuple(255, 0, 0));
    EXPECT_EQ(setInt(text, CV_LAYER_HANDLE_SET_TEXT_ANTI_ALIAS, 0), 0);
    EXPECT_EQ(getInt(text, CV_LAYER_HANDLE_GET_TEXT_ANTI_ALIAS), 0);
    // Any value other than 0 switches smoothing on and reads back as CV_TRUE, not as the 5 that
    // was passed.
    EXPECT_EQ(setInt(text, CV_LAYER_HANDLE_SET_TEXT_ANTI_ALIAS, 5), 0);
    EXPECT_EQ(getInt(text, CV_LAYER_HANDLE_GET_TEXT_ANTI_ALIAS), CV_TRUE);

    auto setContent = HOp<CVLayerSetTextByteFunc>(text, CV_LAYER_HANDLE_SET_TEXT_CONTENT);
    // The line break must come back as the same two characters, even if the layer keeps its text
    // as separate lines.
    EXPECT_EQ(setContent(text, U(u"Erste\r\nZweite")), CV_BYTE_DONE);
    EXPECT_EQ(Text(HOp<CVLayerGetTextFunc>(text, CV_LAYER_HANDLE_GET_TEXT_CONTENT)(text)),
              QStringLiteral("Erste\r\nZweite"));
    EXPECT_EQ(setContent(text, nullptr), CV_BYTE_REFUSED);
    setInt(text, CV_LAYER_HANDLE_SET_TEXT_FONT_SIZE, 24);
    // The bitmap is checked only after this call, which draws the text with the settings made so
    // far and gives the layer its width.
    EXPECT_EQ(getInt(text, CV_LAYER_HANDLE_TEXT_RENDER_CONTENT), 0);
    EXPECT_GT(GetActiveLayer(&m_Documents[0]->Context)->Bitmap()->Width(), 0);

    // Text operations on a bitmap layer answer as for a missing layer.
    EXPECT_EQ(HOp<CVLayerGetTextFunc>(bitmap, CV_LAYER_HANDLE_GET_TEXT_CONTENT)(bitmap), nullptr);
    EXPECT_EQ(setInt(bitmap, CV_LAYER_HANDLE_SET_TEXT_FONT_SIZE, 12), -2);
    EXPECT_EQ(HOp<CVLayerSetTextByteFunc>(bitmap, CV_LAYER_HANDLE_SET_TEXT_CONTENT)(bitmap, U(u"x")),
              CV_BYTE_REFUSED);
    EXPECT_EQ(getInt(bitmap, CV_LAYER_HANDLE_GET_TEXT_ANTI_ALIAS), -1);
    // colour still holds the red read earlier, so a sum of 0 proves that the call writes black for
    // a layer without text.
    HOp<CVLayerGetColorFunc>(bitmap, CV_LAYER_HANDLE_GET_TEXT_FONT_COLOR)(&colour, bitmap);
    EXPECT_EQ(colour.Red + colour.Green + colour.Blue, 0);
}

TEST_F(PluginDocumentBlocksTest, SelectionBlockReplacesTheSelectionAndRecordsIt)
{
    TTestDocument& document = AddDocument(3);
    void* doc = Document(0);
    auto isPresent = Op<CVSelectionIsPresentFunc>(CV_BLOCK_SELECTION, CV_SELECTION_IS_PRESENT);
    auto createNew = Op<CVSelectionCreateNewFunc>(CV_BLOCK_SELECTION, CV_SELECTION_CREATE_NEW);
    auto getBounds = Op<CVSelectionGetBoundsFunc>(CV_BLOCK_SELECTION, CV_SELECTION_GET_BOUNDS);
    auto getSize = Op<CVSelectionGetSizeFunc>(CV_BLOCK_SELECTION, CV_SELECTION_GET_SIZE);
    EXPECT_EQ(isPresent(doc), 0);
    CVPluginRect bounds = {};
    // Takes a layer handle, unlike the other selection operations here, which take the document.
    // Without a selection it answers with the layer's own 100 x 70 area.
    getBounds(&bounds, Layer(doc, 1));
    EXPECT_EQ(std::make_tuple(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom), std::make_tuple(0, 0, 100, 70));

    m_Manager->SetUndoItem(std::make_unique<TCVPluginUndoItem>(QStringLiteral("Filter")));
    EXPECT_EQ(createNew(doc, 10, 5, 40, 25, 255), 0);
    EXPECT_EQ(isPresent(doc), CV_TRUE);
    CVPluginSize size = {};
    getSize(&size, doc);
    // The arguments are edges, not a size: 40 - 10 = 30 wide and 25 - 5 = 20 high.
    EXPECT_EQ(std::make_pair(size.Width, size.Height), std::make_pair(30, 20));
    EXPECT_EQ(m_Manager->ChangeFlags() & (pcSelectionChanged | pcUndoRecorded), pcSelectionChanged | pcUndoRecorded);
    EXPECT_TRUE(m_Manager->UndoItem()->UndoItem->Facet<TCVUndoRedoFGESelectionCreation>()->HasData());
    // Too wide, inverted, empty, missing document: -2 and the selection stays.
    const std::array<int32_t, 4> refused[] = {{0, 0, 25000, 10}, {40, 0, 10, 10}, {5, 5, 5, 9}, {INT32_MIN, 0, INT32_MAX, 1}, {INT32_MAX, 0, INT32_MIN, 1}};
    for (const auto& r : refused)
        EXPECT_EQ(createNew(doc, r[0], r[1], r[2], r[3], 255), -2);
    EXPECT_EQ(createNew(nullptr, 0, 0, 1, 1, 255), -2);
    getSize(&size, doc);
    EXPECT_EQ(std::make_pair(size.Width, size.Height), std::make_pair(30, 20));
    (void)document;
}

TEST_F(PluginDocumentBlocksTest, StoredSelectionsAndGuides)
{
    TTestDocument& document = AddDocument(3);
    AddDocument(4);
    void* doc = Document(0);
    void* other = Document(1);
    auto get = Op<CVChannelGetFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_GET);
    auto createNew = Op<CVChannelCreateNewFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_CREATE_NEW);
    auto setActive = Op<CVChannelSetActiveFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_SET_ACTIVE);
    auto count = Op<CVChannelGetCountFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_GET_COUNT);

    // None: a handle without a stored selection.
    void* none = get(doc, 0);
    // Asking for a stored selection where there is none still gives a handle, not null. Its name
    // is null and its position INT32_MAX, so a plug-in has to look at the count or at these
    // answers.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(HOp<CVChannelGetNameFunc>(none, CV_CHANNEL_HANDLE_GET_NAME)(none), nullptr);
    CVPluginPoint point = {};
    HOp<CVChannelGetPositionFunc>(none, CV_CHANNEL_HANDLE_GET_POSITION)(&point, none);
    EXPECT_EQ(point.X, INT32_MAX);

    ASSERT_NE(createNew(doc, U(u"Eins"), 40, 30), nullptr);
    ASSERT_NE(createNew(doc, nullptr, 40, 30), nullptr);
    void* third = createNew(doc, U(u"Drei"), 20, 10);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(createNew(doc, nullptr, 25000, 10), nullptr);
    EXPECT_EQ(count(doc), 3);
    EXPECT_EQ(Text(HOp<CVChannelGetNameFunc>(third, CV_CHANNEL_HANDLE_GET_NAME)(third)), QStringLiteral("Drei"));
    // Clamped to the first entry, as for documents and layers.
    void* first = get(doc, -1);
    EXPECT_EQ(Text(HOp<CVChannelGetNameFunc>(first, CV_CHANNEL_HANDLE_GET_NAME)(first)), QStringLiteral("Eins"));
    EXPECT_EQ(setActive(doc, first), 0);
    EXPECT_EQ(GetActiveStoredSelection(document.Window.get())->Name, QStringLiteral("Eins"));
    // A stored selection can only be activated in its own document: one of another document gives
    // -4, a null handle -2.
    EXPECT_EQ(setActive(other, first), -4);
    EXPECT_EQ(setActive(doc, nullptr), -2);
    EXPECT_EQ(HOp<CVChannelSetPositionFunc>(third, CV_CHANNEL_HANDLE_SET_POSITION)(third, 5, 6), 0);
    HOp<CVChannelGetPositionFunc>(third, CV_CHANNEL_HANDLE_GET_POSITION)(&point, third);
    EXPECT_EQ(std::make_pair(point.X, point.Y), std::make_pair(5, 6));
    // Setting the position moves the rectangle and keeps its size: 5 + 20 = 25 and 6 + 10 = 16.
    EXPECT_EQ(GetStoredSelection(document.Window.get(), 2)->Rect, (TFGERect {5, 6, 25, 16}));
    // Its mask through the data block.
    void* mask = Op<CVDataGetSelectionChannelDataFunc>(CV_BLOCK_DATA_ACCESS, CV_DATA_GET_SELECTION_CHANNEL_DATA)(third);
    ASSERT_NE(mask, nullptr);
    CVPluginSize size = {};
    HOp<CVDataGetSizeFunc>(mask, CV_DATA_HANDLE_GET_SIZE)(&size, mask);
    EXPECT_EQ(std::make_pair(size.Width, size.Height), std::make_pair(20, 10));

    // Guides.
    auto guideCount = Op<CVGuidesGetCountFunc>(CV_BLOCK_GUIDES, CV_GUIDES_GET_COUNT);
    auto guideNew = Op<CVGuidesCreateNewFunc>(CV_BLOCK_GUIDES, CV_GUIDES_CREATE_NEW);
    auto removeAll = Op<CVGuidesRemoveAllFunc>(CV_BLOCK_GUIDES, CV_GUIDES_REMOVE_ALL);
    auto getOrientation = Op<CVGuidesGetFunc>(CV_BLOCK_GUIDES, CV_GUIDES_GET_ORIENTATION);
    auto setOrientation = Op<CVGuidesSetFunc>(CV_BLOCK_GUIDES, CV_GUIDES_SET_ORIENTATION);
    auto getPosition = Op<CVGuidesGetFunc>(CV_BLOCK_GUIDES, CV_GUIDES_GET_POSITION);
    auto setPosition = Op<CVGuidesSetFunc>(CV_BLOCK_GUIDES, CV_GUIDES_SET_POSITION);
    // Removing guides where there are none is a success.
    EXPECT_EQ(removeAll(doc), 0);
    // Only the orientations 0 and 1 exist. Another value is refused with -4 before a guide is
    // made, and on an existing guide it leaves the old orientation in place.
    EXPECT_EQ(guideNew(doc, 2, 100), -4);
    EXPECT_EQ(guideCount(doc), 0);
    EXPECT_EQ(guideNew(doc, 0, 100), 0);
    EXPECT_EQ(guideNew(doc, 1, 50), 0);
    EXPECT_TRUE(document.Window->GuidesShown);
    EXPECT_EQ(getOrientation(doc, 1), 1);
    EXPECT_EQ(setOrientation(doc, 1, 7), -4);
    EXPECT_EQ(setOrientation(doc, 1, 0), 0);
    EXPECT_EQ(getOrientation(doc, 1), 0);
    EXPECT_EQ(setPosition(doc, 0, 12), 0);
    EXPECT_EQ(getPosition(doc, 0), 12);
    // An index without a guide answers 0, which is also a possible position, so a caller must
    // check the count first.
    EXPECT_EQ(getPosition(doc, 9), 0);
    EXPECT_EQ(removeAll(doc), 0);
    EXPECT_EQ(guideCount(doc), 0);
    EXPECT_EQ(guideCount(nullptr), -2);
}

// Filters that fail or fault part way: the layer is put back, no history
// step, no modified mark; a fault (a signal in the plug-in's code, a write
// past a block buffer) also keeps the library from running again.
struct TBrokenFilter
{
    // Selects what the test plug-in does and is also the index into the names in BrokenFilterName.
    int32_t Scenario;
    int32_t Returns;  // what PLGMain returns when it gets that far
    // Whether the run has to count as a fault, which shuts the library out, or as an ordinary
    // failure.
    bool Faults;
};

// Adds the parameter to the document fixture. The TEST_F tests stay bound to the base class and
// are not repeated for each scenario.
class PluginBrokenFilterTest : public PluginDocumentBlocksTest, public ::testing::WithParamInterface<TBrokenFilter>
{
};

TEST_P(PluginBrokenFilterTest, TheLayerIsPutBackAndTheProgramGoesOn)
{
    const TBrokenFilter broken = GetParam();
    TTestDocument& document = AddDocument(3);
    TCVLayer* layer = GetActiveLayer(&document.Context);
    const std::vector<uint8_t> before = ReadPixels(layer->Bitmap());
    const int32_t steps = document.Window->Manager.StepCount();
    std::vector<TCVDocumentWindowAccess*> refreshed;
    // Collects each refreshed window, so the test can demand exactly one refresh, and that of the
    // right document, after the pixels were put back.
    PluginServices.RefreshView = [&refreshed](TCVDocumentWindowAccess* window, int32_t) {
        refreshed.push_back(window);
    };
    m_Control.Results[CV_COMMAND_RUN] = broken.Returns;
    // Resident: the table the library offers others (id 6000) stays with it.
    m_Control.RegistrationFlags = CV_FLAG_RESIDENT;

    EXPECT_FALSE(RunFilter(broken.Scenario, document));
    // The filter got to write before it failed.
    ASSERT_FALSE(FilterResults().empty());
    EXPECT_EQ(ReadPixels(layer->Bitmap()), before);
    // Neither the count of history steps nor the window's change flags may show that a filter ran
    // at all.
    EXPECT_EQ(document.Window->Manager.StepCount(), steps);
    EXPECT_EQ(document.Window->ChangeFlags(), 0);
    EXPECT_EQ(refreshed, std::vector<TCVDocumentWindowAccess*> {document.Window.get()});
    // The run's undo item was used to restore the layer and must not linger for the next run.
    EXPECT_EQ(m_Manager->UndoItem(), nullptr);
    TCVPluginItem* item = Item("TEST_PLUGIN_A");
    EXPECT_EQ(item->Faulted, broken.Faults);
    // Only a fault is reported to the user, once and with the name of the library; a filter that
    // merely returns an error stays silent.
    EXPECT_EQ(m_FileErrors, broken.Faults ? QStringList {QStringLiteral("10007 filter.PLG")} : QStringList {});
    // What a faulted library offered others is gone with it.
    EXPECT_EQ(HostGetBlock(6000) == nullptr, broken.Faults);

    // A faulted library is not called again; a plain failure may run again.
    m_Control.FilterScenario = 1;
    // Scenario 1 with result 0 is a run that succeeds, so a refusal now can only come from the
    // earlier fault.
    m_Control.Results[CV_COMMAND_RUN] = 0;
    m_Control.Calls.clear();
    TCVPlugInProcessor again(document.Window.get());
    EXPECT_EQ(again.Execute(m_Manager->Plugins().IndexOfId("TEST_PLUGIN_A"), CV_COMMAND_RUN, false, kProfileFilter),
              !broken.Faults);
    // An empty call list proves that the faulted library's code was not entered, not just that
    // Execute answered false.
    EXPECT_EQ(m_Control.Calls.empty(), broken.Faults);
}

// The first entry is the only plain failure: it returns 7 and does not fault. The others have 0 as
// their return value, so their failure has to be noticed by the fault and not by the result.
const TBrokenFilter BrokenFilters[] = {{3, 7, false}, {4, 0, true}, {6, 0, true},
                                       {7, 0, true},  {5, 0, true}, {8, 0, true}};

// The array is indexed by scenario number, with empty places for 0 to 2, which this table does not
// use. A scenario above 8 needs a further name here, unique and made of letters, digits or
// underscores, as GoogleTest requires.
std::string BrokenFilterName(const ::testing::TestParamInfo<TBrokenFilter>& info)
{
    const char* names[] = {"", "", "", "ReturnsFailure", "NullWrite", "BufferOverrun",
                           "Abort", "DivisionByZero", "FaultOnWorkerThread"};
    return names[info.param.Scenario];
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PluginBrokenFilterTest, ::testing::ValuesIn(BrokenFilters), &BrokenFilterName);

TEST_F(PluginDocumentBlocksTest, AFailedFilterOnATextLayerLeavesItText)
{
    RegisterTextRenderer();
    TTestDocument& document = AddDocument(3);
    void* text = Op<CVLayerCreateNewFunc>(CV_BLOCK_LAYER, CV_LAYER_CREATE_NEW)(Document(0), nullptr, 0, 0, 3);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(HOp<CVLayerSetTextByteFunc>(text, CV_LAYER_HANDLE_SET_TEXT_CONTENT)(text, U(u"Probe")), CV_BYTE_DONE);
    HOp<CVLayerSetIntFunc>(text, CV_LAYER_HANDLE_SET_TEXT_FONT_SIZE)(text, 24);
    ASSERT_EQ(HOp<CVLayerGetIntFunc>(text, CV_LAYER_HANDLE_TEXT_RENDER_CONTENT)(text), 0);
    // Lets go of the handles made during preparation, so the run starts with an empty collector;
    // text must not be used after this.
    m_Manager->ObjectCollector().Release();
    auto* layer = dynamic_cast<TCVTextLayer*>(GetActiveLayer(&document.Context));
    ASSERT_NE(layer, nullptr);
    const std::vector<uint8_t> before = ReadPixels(layer->Bitmap());
    // The layer must have rendered pixels, otherwise the comparison after the run would hold for
    // two empty buffers.
    ASSERT_GT(before.size(), 0u);
    int32_t asked = 0;
    // Answers yes, so that the run goes on with the text layer, and counts the questions: the user
    // may be asked only once.
    PluginServices.AskWarningYesNo = [&asked](const QString&) {
        ++asked;
        return true;
    };
    const int32_t steps = document.Window->Manager.StepCount();
    m_Control.Results[CV_COMMAND_RUN] = 7;

    EXPECT_FALSE(RunFilter(3, document));
    EXPECT_EQ(asked, 1);
    // One successful write before the failure shows that there really was something to put back.
    EXPECT_EQ(FilterResults(), (std::vector<int32_t> {0}));
    // Looked up again instead of reusing the old pointer, since the run and the restoring may have
    // put another object in its place. The cast gives null if the layer came back as a plain
    // bitmap.
    layer = dynamic_cast<TCVTextLayer*>(GetActiveLayer(&document.Context));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->HasTextData());
    EXPECT_EQ(layer->Lines(), QStringList {QStringLiteral("Probe")});
    EXPECT_EQ(ReadPixels(layer->Bitmap()), before);
    EXPECT_EQ(document.Window->Manager.StepCount(), steps);
}

// The flattened image without bit 0 is composed from the layers as they are
// now; with bit 0 it is what the view shows, which lags behind until the
// view is refreshed.
TEST_F(PluginDocumentBlocksTest, TheFlattenedImageIsComposedAfreshUnlessTheViewIsAsked)
{
    TTestDocument& document = AddDocument(3);
    TFGEImageProjection view(document.Context.Document, pfRGBA);
    // Builds the view before any pixel is changed, so that it holds the old colour when the layer
    // is written to later.
    view.EnsurePyramid();
    document.Context.Projection = &view;
    auto getImage = Op<CVDataGetImageDataFunc>(CV_BLOCK_DATA_ACCESS, CV_DATA_GET_IMAGE_DATA);
    // Reads the whole row y and cuts out the bytes from x * bpp up to (x + 1) * bpp. The length of
    // the result is thus the pixel size of the image, which the checks below use as well.
    auto pixel = [](void* access, int32_t x, int32_t y) {
        CVPluginSize size = {0, 0};
        HOp<CVDataGetSizeFunc>(access, CV_DATA_HANDLE_GET_SIZE)(&size, access);
        const int32_t bpp = HOp<CVDataGetIntFunc>(access, CV_DATA_HANDLE_GET_BPP)(access);
        std::vector<uint8_t> row(size_t(size.Width) * size_t(bpp));
        EXPECT_EQ(HOp<CVDataLineFunc>(access, CV_DATA_HANDLE_GET_ROW)(access, y, row.data()), 0);
        return std::vector<uint8_t>(row.begin() + x * bpp, row.begin() + (x + 1) * bpp);
    };
    // The view has shown the layer's colour.
    void* shown = getImage(Document(0), 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(pixel(shown, 5, 5), (std::vector<uint8_t> {0x60, 0x40, 0x20}));

    // A plug-in writes a pixel; the view is not refreshed during the run.
    const uint8_t red[4] = {0, 0, 255, 255};
    // Writes straight into the layer's tiles, past every host operation, so nothing tells the view
    // about the change.
    TileManagerWriteRect(GetActiveLayer(&document.Context)->Bitmap()->TileManager(), 5, 5, 5, 5, red, 4);
    // Both values leave bit 0 clear and must show the new red. Bit 1 adds the alpha byte: flags 2
    // gives four bytes per pixel, flags 0 gives three.
    for (int32_t flags : {0, 2}) {
        void* fresh = getImage(Document(0), flags);
        ASSERT_NE(fresh, nullptr);
        const std::vector<uint8_t> expected = flags == 2 ? std::vector<uint8_t> {0, 0, 255, 255}
                                                         : std::vector<uint8_t> {0, 0, 255};
        EXPECT_EQ(pixel(fresh, 5, 5), expected) << flags;
        EXPECT_EQ(pixel(fresh, 6, 5).size(), expected.size());
    }
    // Asked for the view again, the host still gives the old colour, although the fresh images in
    // between already showed the red.
    EXPECT_EQ(pixel(getImage(Document(0), 1), 5, 5), (std::vector<uint8_t> {0x60, 0x40, 0x20}));
    // The projection is a local object, while the document lives on until TearDown, so the context
    // must not keep pointing to it.
    document.Context.Projection = nullptr;
}
