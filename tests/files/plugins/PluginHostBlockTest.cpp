/*
 * Calls the host's service blocks the way a running plug-in does: an operation is looked up by
 * block and slot number, cast to its type and called. The answers depend on three pieces of shared
 * state: the hooks in PluginServices, the manager in m_Manager, and
 * PluginLoaderStaticData.CurrentPlugin, which marks the plug-in now running. The tests change
 * these between calls, so one operation is seen both refusing and succeeding.
 */
#include "PluginHostTestSupport.h"

#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Pagging.h"
#include "files/plugins/PluginDialogBlock.h"
#include "files/plugins/PluginHostBlock.h"
#include "files/plugins/StringBufferManager.h"

#include <QAction>

#include <cstring>

namespace {

// Null gets a visible marker because the blocks use it as an answer of its own, distinct from an
// empty text.
QString Text(const CVChar16* text)
{
    return text != nullptr ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QStringLiteral("<nil>");
}

// Only the pointer type changes; nothing is copied, so the result lives as long as the text passed
// in.
const CVChar16* U(const char16_t* text)
{
    return reinterpret_cast<const CVChar16*>(text);
}

} // namespace

// The host's small blocks as the registered tables hand them to a plug-in.
class PluginHostBlockTest : public PluginHostFixture
{
protected:
    void SetUp() override
    {
        PluginHostFixture::SetUp();
        // The tables again, now that the main window has an id.
        PluginServices.MainWindowHandle = [] { return uint64_t(0x1234); };
        // Clear empties the whole holder, so the block under 5999 is fetched beforehand and put
        // back under the same number after the host blocks are registered again.
        void* control = m_Manager->BlockHolder().Find(5999);
        m_Manager->BlockHolder().Clear();
        m_Manager->RegisterHostBlocks();
        m_Manager->BlockHolder().Add(5999, control, false);
        CreateStringBufferManager();
        // The fixture owns this item and does not add it to the manager's list; Running lends its
        // bare pointer to the loader data.
        m_Plugin = TCVPluginDB::NewItem();
        m_Plugin->Id = "RUNNING";
    }
    void TearDown() override
    {
        // The pointer is static and outlives the fixture, while the item it refers to is destroyed
        // with it, so it is cleared before anything else goes.
        PluginLoaderStaticData.CurrentPlugin = nullptr;
        FreeStringBufferManager();
        PluginHostFixture::TearDown();
    }
    template<class F>
    F Op(int32_t block, int32_t slot)
    {
        return reinterpret_cast<F>(CVPluginBlockOperation(HostGetBlock(block), slot));
    }
    void Running(bool running) { PluginLoaderStaticData.CurrentPlugin = running ? m_Plugin.get() : nullptr; }

    std::unique_ptr<TCVPluginItem> m_Plugin;
};

TEST_F(PluginHostBlockTest, TheHostBlockCarriesTheHostsFixedValues)
{
    const auto* host = static_cast<const CVPluginHostBlock*>(HostGetBlock(CV_BLOCK_HOST));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Header.OperationCount, CV_HOST_OPERATIONS);
    EXPECT_EQ(host->Signature, 0x5643);
    // On a little-endian machine the low byte 0x43, 'C', is stored first and 0x56, 'V', second, so
    // the number reads as "CV" in memory.
    EXPECT_EQ(std::memcmp(&host->Signature, "CV", 2), 0);
    EXPECT_EQ(host->HostVersion, 2040);
    EXPECT_EQ(host->BlockWidth, 64);
    EXPECT_EQ(host->BlockHeight, 64);
    EXPECT_EQ(host->MainWindow, 0x1234u);
    CVPluginHostRecord record;
    BuildHostRecord(record, 7);
    // The record refers to the registered block itself, not to a copy, so both addresses must be
    // equal.
    EXPECT_EQ(static_cast<const void*>(record.HostBlock), static_cast<const void*>(host));
    EXPECT_EQ(Text(Op<CVHostGetFullNameFunc>(CV_BLOCK_HOST, CV_HOST_GET_FULL_NAME)()),
              QStringLiteral("Corvenna Studio 2.04 [110702.7304]"));

    const auto* language = static_cast<const CVPluginLanguageBlock*>(HostGetBlock(CV_BLOCK_LANGUAGE));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->LanguageId, 1031);  // no language file loaded
    auto translate = Op<CVLanguageTranslateFunc>(CV_BLOCK_LANGUAGE, CV_LANGUAGE_TRANSLATE);
    // Null comes back as null, while a text without a translation comes back unchanged.
    EXPECT_EQ(translate(nullptr), nullptr);
    EXPECT_EQ(Text(translate("Weichzeichnen")), QStringLiteral("Weichzeichnen"));
    EXPECT_EQ(Text(translate("")), QString());
}

TEST_F(PluginHostBlockTest, StoredParametersNeedARunningPluginAndTheExactSize)
{
    auto set = Op<CVHostSetFilterDataFunc>(CV_BLOCK_HOST, CV_HOST_SET_FILTER_DATA);
    auto get = Op<CVHostGetFilterDataFunc>(CV_BLOCK_HOST, CV_HOST_GET_FILTER_DATA);
    std::vector<uint8_t> data(4096);
    // The values wrap at 256 and, 7 being odd, repeat only every 256 bytes, so a copy shifted by a
    // few bytes would not compare equal.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    Running(false);
    // The size 3 would be valid; the missing plug-in alone causes the refusal.
    EXPECT_EQ(set(data.data(), 3), -2);
    EXPECT_EQ(get(data.data(), 0), -2);
    Running(true);
    struct SetCase
    {
        int32_t size;
        int32_t result;
    };
    // 4095 bytes is the largest size accepted. One more byte or a negative size gives -2 and
    // stores nothing.
    for (const SetCase c : {SetCase {4096, -2}, SetCase {-1, -2}, SetCase {4095, 0}}) {
        EXPECT_EQ(set(data.data(), c.size), c.result) << c.size;
    }
    EXPECT_EQ(m_Plugin->ParameterSize, 4095);
    // A null pointer with a size above zero is refused, and the block stored before keeps its 4095
    // bytes.
    EXPECT_EQ(set(nullptr, 5), -2);
    EXPECT_EQ(m_Plugin->ParameterSize, 4095);

    // The filler differs from data[0], which is 0, so even a partial copy by a refused call would
    // show in the first byte. The last byte later proves that the accepted call writes no more
    // than 4095.
    std::vector<uint8_t> buffer(4096, 0xEE);
    EXPECT_EQ(get(buffer.data(), 4094), -2);  // one byte smaller: nothing copied
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(get(buffer.data(), 4096), -2);
    EXPECT_EQ(get(buffer.data(), 4095), 0);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4095, data.begin()));
    EXPECT_EQ(buffer[4095], 0xEE);
    // An empty block is a block too.
    EXPECT_EQ(set(nullptr, 0), 0);
    // The stored size is now 0, so asking for 0 bytes matches and needs no buffer, while asking
    // for 1 is a mismatch.
    EXPECT_EQ(get(nullptr, 0), 0);
    EXPECT_EQ(get(buffer.data(), 1), -2);
}

TEST_F(PluginHostBlockTest, CaptionCursorColoursAndColourSelector)
{
    auto getName = Op<CVHostGetFilterNameFunc>(CV_BLOCK_HOST, CV_HOST_GET_FILTER_NAME);
    auto setName = Op<CVHostSetFilterNameFunc>(CV_BLOCK_HOST, CV_HOST_SET_FILTER_NAME);
    EXPECT_EQ(getName(), nullptr);
    EXPECT_EQ(setName(U(u"Neu")), -4);  // a run without an undo step
    // The name operations read and write the caption of the manager's undo item, which is why they
    // fail until one is set. The manager takes ownership of it.
    m_Manager->SetUndoItem(std::make_unique<TCVPluginUndoItem>(QStringLiteral("Weichzeichnen")));
    EXPECT_EQ(Text(getName()), QStringLiteral("Weichzeichnen"));
    EXPECT_EQ(setName(U(u"Stark weichzeichnen")), 0);
    EXPECT_EQ(m_Manager->UndoItem()->Caption, QStringLiteral("Stark weichzeichnen"));

    QStringList cursor;
    PluginServices.BeginWaitCursor = [&] { cursor << "wait"; };
    PluginServices.ResetWaitCursor = [&] { cursor << "reset"; };
    auto setCursor = Op<CVHostSetCursorFunc>(CV_BLOCK_HOST, CV_HOST_SET_CURSOR);
    EXPECT_EQ(setCursor(1), 0);
    EXPECT_EQ(setCursor(0), 0);
    EXPECT_EQ(setCursor(2), -4);
    EXPECT_EQ(setCursor(-1), -4);
    // The log holds two entries after four calls, so the refused values 2 and -1 reached neither
    // hook.
    EXPECT_EQ(cursor, QStringList({"wait", "reset"}));

    auto fg = Op<CVHostGetColorFunc>(CV_BLOCK_HOST, CV_HOST_GET_FG_COLOR);
    auto bg = Op<CVHostGetColorFunc>(CV_BLOCK_HOST, CV_HOST_GET_BG_COLOR);
    // The hooks pack a colour as 0xRRGGBB: 0x102030 splits into red 0x10, green 0x20 and blue
    // 0x30.
    PluginServices.GetForegroundColor = [] { return 0x102030u; };
    PluginServices.GetBackgroundColor = [] { return 0xA0B0C0u; };
    CVPluginColor colour {};
    fg(&colour);
    EXPECT_EQ((std::array<int, 3> {colour.Red, colour.Green, colour.Blue}), (std::array<int, 3> {0x10, 0x20, 0x30}));
    bg(&colour);
    EXPECT_EQ(colour.Red, 0xA0);
    // While a recorded plug-in event plays back, its colours count.
    PluginServices.PlaybackEventColors = [](uint32_t& f, uint32_t& b) {
        // Both colours are filled in one call and each getter picks its own: fg takes blue 0x03
        // from the first, bg takes red 0x04 from the second. The ordinary colour hooks are still
        // set but lose to these.
        f = 0x010203;
        b = 0x040506;
        return true;
    };
    fg(&colour);
    EXPECT_EQ(colour.Blue, 0x03);
    bg(&colour);
    EXPECT_EQ(colour.Red, 0x04);

    auto select = Op<CVHostShowColorSelectorFunc>(CV_BLOCK_HOST, CV_HOST_SHOW_COLOR_SELECTOR);
    // The initialiser fills blue first and red last, so this is red 0x10, green 0x20, blue 0x30,
    // and the selector hook is started with 0x102030.
    colour = {0x30, 0x20, 0x10};
    EXPECT_EQ(select(&colour, U(u"Farbe")), CV_BYTE_HOST_ERROR);  // no colour selection
    QString asked;
    uint32_t started = 0;
    bool choose = false;
    PluginServices.SelectColor = [&](const QString& caption, uint32_t& value) {
        asked = caption;
        started = value;
        // The hook overwrites the value even when it then reports a cancel, so the operation may
        // copy it back to the plug-in's colour only after a true result.
        value = 0xFF8000;
        return choose;
    };
    EXPECT_EQ(select(&colour, U(u"Farbe")), CV_BYTE_CANCELLED);
    EXPECT_EQ(asked, QStringLiteral("Farbe"));
    EXPECT_EQ(started, 0x102030u);
    EXPECT_EQ(colour.Red, 0x10);  // unchanged after a cancel
    choose = true;
    EXPECT_EQ(select(&colour, U(u"Farbe")), CV_BYTE_DONE);
    EXPECT_EQ((std::array<int, 3> {colour.Red, colour.Green, colour.Blue}), (std::array<int, 3> {0xFF, 0x80, 0}));
    EXPECT_EQ(select(nullptr, U(u"Farbe")), CV_BYTE_HOST_ERROR);

    auto progress = Op<CVHostUpdateProgressBarFunc>(CV_BLOCK_HOST, CV_HOST_UPDATE_PROGRESS_BAR);
    EXPECT_EQ(progress(nullptr, 50), -4);
}

TEST_F(PluginHostBlockTest, ErrorTranslatesOnlyItsFourKeys)
{
    QStringList shown;
    PluginServices.ShowErrorMessage = [&](const QString& text) { shown << text; };
    auto error = Op<CVDialogErrorFunc>(CV_BLOCK_DIALOGS, CV_DIALOG_ERROR);
    EXPECT_EQ(error(U(u"ERRORMESSAGE_READERROR")), 0);
    // The trailing blank makes this a different text: keys must match exactly, and whatever is no
    // key is shown word for word.
    EXPECT_EQ(error(U(u"ERRORMESSAGE_READERROR ")), 0);
    EXPECT_EQ(error(U(u"Eigener Text")), 0);
    EXPECT_EQ(shown, QStringList({QStringLiteral("Beim Lesen ist ein unbekannter Fehler aufgetreten."),
                                  QStringLiteral("ERRORMESSAGE_READERROR "), QStringLiteral("Eigener Text")}));
}

TEST_F(PluginHostBlockTest, MemoryTakesBackOnlyWhatItHandedOut)
{
    auto alloc = Op<CVMemoryAllocFunc>(CV_BLOCK_MEMORY, CV_MEMORY_ALLOC);
    auto realloc = Op<CVMemoryReAllocFunc>(CV_BLOCK_MEMORY, CV_MEMORY_REALLOC);
    auto release = Op<CVMemoryReleaseFunc>(CV_BLOCK_MEMORY, CV_MEMORY_RELEASE);
    const int64_t before = PluginMemoryBlockCount();
    void* block = nullptr;
    ASSERT_EQ(alloc(&block, 16), 0);
    ASSERT_NE(block, nullptr);
    std::memset(block, 7, 16);
    // The block may move, so the operation gets the address of the pointer. The old content
    // survives, and the block still counts once.
    ASSERT_EQ(realloc(&block, 4096), 0);
    EXPECT_EQ(static_cast<uint8_t*>(block)[15], 7);
    EXPECT_EQ(PluginMemoryBlockCount(), before + 1);

    int local = 0;
    // This address was never handed out. The refusal also sets the caller's pointer to null, so
    // each call needs it assigned afresh.
    void* foreign = &local;
    EXPECT_EQ(release(&foreign), -1);  // never reaches the allocator
    EXPECT_EQ(foreign, nullptr);
    foreign = &local;
    EXPECT_EQ(realloc(&foreign, 8), -1);
    EXPECT_EQ(foreign, nullptr);
    void* bad = &local;
    EXPECT_EQ(alloc(&bad, -1), -1);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(alloc(nullptr, 8), -1);

    // The copy keeps the address for a second try. After the first release that address is no
    // longer on record and is answered like a foreign one.
    void* copy = block;
    ASSERT_EQ(release(&block), 0);
    EXPECT_EQ(release(&copy), -1);  // a second release of the same block
    EXPECT_EQ(PluginMemoryBlockCount(), before);

    auto reserve = Op<CVMemoryReserveFunc>(CV_BLOCK_MEMORY, CV_MEMORY_RESERVE);
    auto available = Op<CVMemoryAvailableFunc>(CV_BLOCK_MEMORY, CV_MEMORY_AVAILABLE);
    EXPECT_EQ(reserve(1024), -1);  // no memory manager
    EXPECT_EQ(available(), -1);
    TFGEMemoryManager memory;
    memory.SetMaxMemoryByte(512ull << 20);
    PluginServices.GetMemoryManager = [&] { return &memory; };
    // Available memory is the manager's maximum, here 512 MiB or 536870912 bytes, less what paging
    // currently holds in memory.
    EXPECT_EQ(available(), int64_t(memory.MaxMemoryByte()) - int64_t(PagingGetBytesInMemory()));
    // A manager is present now, so this refusal comes from the negative size.
    EXPECT_EQ(reserve(-5), -1);
}

TEST_F(PluginHostBlockTest, TheMenuItemBlockWorksOnThePluginsOwnItem)
{
    auto setEnabled = Op<CVMenuSetItemEnabledFunc>(CV_BLOCK_MENU_ITEM, CV_MENU_SET_ITEM_ENABLED);
    auto getEnabled = Op<CVMenuGetItemEnabledFunc>(CV_BLOCK_MENU_ITEM, CV_MENU_GET_ITEM_ENABLED);
    auto setCaption = Op<CVMenuSetItemCaptionFunc>(CV_BLOCK_MENU_ITEM, CV_MENU_SET_ITEM_CAPTION);
    auto getCaption = Op<CVMenuGetItemCaptionFunc>(CV_BLOCK_MENU_ITEM, CV_MENU_GET_ITEM_CAPTION);
    std::unique_ptr<TCVPluginItem> withItem = TCVPluginDB::NewItem();
    withItem->Id = "WITH";
    auto action = std::make_unique<QAction>(QStringLiteral("Weich"));
    // The plug-in item only points at the action; the test keeps ownership so that it can destroy
    // the action later.
    withItem->MenuItem = action.get();
    std::unique_ptr<TCVPluginItem> without = TCVPluginDB::NewItem();
    without->Id = "WITHOUT";
    m_Manager->AddPlugin(std::move(withItem));
    m_Manager->AddPlugin(std::move(without));

    // An unknown id and a known plug-in without a menu item get the same answers, so a caller
    // cannot tell them apart.
    for (const char* id : {"NOBODY", "WITHOUT"}) {
        EXPECT_EQ(setEnabled(id, 1), CV_BYTE_REFUSED) << id;
        EXPECT_EQ(getEnabled(id), 0) << id;
        EXPECT_EQ(setCaption(id, U(u"x")), CV_BYTE_REFUSED) << id;
        EXPECT_EQ(getCaption(id), nullptr) << id;
    }
    // Enabled is reported as -1 and disabled as 0, so a caller should test for non-zero rather
    // than for 1. A missing item also gives 0.
    EXPECT_EQ(getEnabled("WITH"), -1);
    EXPECT_EQ(setEnabled("WITH", 0), CV_BYTE_DONE);
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(getEnabled("WITH"), 0);
    EXPECT_EQ(setCaption("WITH", U(u"Stark")), CV_BYTE_DONE);
    EXPECT_EQ(Text(getCaption("WITH")), QStringLiteral("Stark"));
    // The item goes with the menu: the block then answers as for no item.
    action.reset();
    // The plug-in is still listed and only its action is gone, so the refusal shows that the
    // deletion is noticed instead of the old address being used.
    EXPECT_EQ(setEnabled("WITH", 1), CV_BYTE_REFUSED);
}
