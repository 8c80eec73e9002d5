#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_TileWorkers.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Pagging.h"
#include "engine/FGE_TilesCache.h"
#include "engine/FGE_Utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kTile = 16384;  // one 64 x 64 tile of 4 bytes per pixel

// A memory manager with a tiny limit and a swap folder of the test's own.
class PagingFixture : public testing::Test {
protected:
    void Start(uint64_t limit, bool thread, const QString& folder = {})
    {
        ASSERT_TRUE(Dir.isValid());
        Manager = std::make_unique<TFGEMemoryManager>();
        Manager->SetSwapFolder(folder.isEmpty() ? Dir.path() + "/swap/nested" : folder);
        Manager->SetMaxMemoryByte(limit);
        Manager->SetUsePaggingThread(thread);
        Manager->Activate();
    }
    void TearDown() override
    {
        Bitmap.reset();
        Manager.reset();
        UsePaggingThread = true;
    }

    // A bitmap of `tiles` tiles in one row, tile i filled with bytes of value i + 1.
    void MakeBitmap(int tiles)
    {
        Bitmap = std::make_unique<TFGEBitmap>();
        Bitmap->OnInitTile = [](TTile* t, TFGEBitmap*) { std::memset(t->Data, 0, t->Size); };
        Bitmap->SetSize(64 * tiles, 64, pfRGBA);
    }
    void WriteTile(int i)
    {
        std::vector<uint8_t> block(kTile, static_cast<uint8_t>(i + 1));
        block[i % kTile] = 0xEE;  // a byte that differs per tile
        TileManagerWriteRect(Bitmap->TileManager(), i * 64, 0, i * 64 + 63, 63, block.data(), 256);
    }
    void ExpectTile(int i)
    {
        std::vector<uint8_t> expected(kTile, static_cast<uint8_t>(i + 1));
        expected[i % kTile] = 0xEE;
        std::vector<uint8_t> got(kTile);
        TileManagerReadRect(Bitmap->TileManager(), i * 64, 0, i * 64 + 63, 63, got.data(), 256);
        EXPECT_EQ(got, expected) << "tile " << i;
    }
    pTile Tile(int i) { return TileManagerGetTile(Bitmap->TileManager(), i, false, false); }
    bool SwappedOut(int i) { return Tile(i)->Data == nullptr && Tile(i)->SwapOffset >= 0; }

    QTemporaryDir Dir;
    std::unique_ptr<TFGEMemoryManager> Manager;
    std::unique_ptr<TFGEBitmap> Bitmap;
};

}  // namespace

// With a limit of 100000 bytes five tiles fit; every further one evicts the
// oldest clean tile, else the oldest dirty one after writing it, and every
// tile comes back byte for byte.
TEST_F(PagingFixture, EvictionOrderAndExactRoundTrips)
{
    Start(100000, false);
    MakeBitmap(10);
    for (int i = 0; i < 5; ++i)
        WriteTile(i);
    EXPECT_EQ(PagingGetBytesInMemory(), 5 * kTile);
    EXPECT_EQ(PagingGetDirtyBytes(), 5 * kTile);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(Tile(i)->Data, nullptr);

    WriteTile(5);  // 5 * 16384 + 28672 > 100000: the oldest dirty tile is written and dropped
    EXPECT_TRUE(SwappedOut(0));
    EXPECT_FALSE(Tile(0)->Dirty);
    EXPECT_EQ(PagingGetBytesInMemory(), 5 * kTile);

    // Reading tile 0 brings it back clean (its slot still holds its pixels)
    // and evicts the now oldest dirty tile 1.
    ExpectTile(0);
    EXPECT_TRUE(SwappedOut(1));
    EXPECT_NE(Tile(0)->Data, nullptr);
    std::lock_guard guard(PagingLock());
    EXPECT_EQ(PagingOldestClean(), Tile(0));
    EXPECT_EQ(PagingOldestDirty(), Tile(2));

    // The next newcomer takes the clean tile 0 first, although dirty tiles are older.
    WriteTile(6);
    EXPECT_TRUE(SwappedOut(0));
    EXPECT_NE(Tile(2)->Data, nullptr) << "dirty tiles wait while a clean one can go";
    EXPECT_EQ(PagingOldestDirty(), Tile(2));

    for (int i = 7; i < 10; ++i)
        WriteTile(i);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 10; ++i)
            ExpectTile(i);
    EXPECT_LE(PagingGetBytesInMemory(), 100000u);

    // A rewritten tile keeps its slot; the file holds each tile once.
    const int64_t offset = Tile(3)->SwapOffset;
    WriteTile(3);
    EXPECT_TRUE(Tile(3)->Dirty);
    EXPECT_EQ(Tile(3)->SwapOffset, offset);
    EXPECT_LE(SwapFileInstance()->Slots().SlotsInUse, 10);
}

// A swapped-out tile holds pixels: sharing, growing and invalidating must
// neither lose them nor resurrect them.
TEST_F(PagingFixture, SwappedTilesKeepTheirContent)
{
    Start(100000, false);
    MakeBitmap(8);
    for (int i = 0; i < 8; ++i)
        WriteTile(i);
    ASSERT_TRUE(SwappedOut(0));
    ASSERT_TRUE(SwappedOut(1));
    EXPECT_TRUE(TileHoldsData(Tile(0)));
    EXPECT_TRUE(Tile(0)->Valid);

    // Invalidating a swapped-out tile frees its slot; it comes back through the fill routine.
    std::vector<uint8_t> got(kTile);
    const int inUse = SwapFileInstance()->Slots().SlotsInUse;
    TileManagerInvalidateTile(Bitmap->TileManager(), 1);
    EXPECT_EQ(Tile(1)->SwapOffset, -1);
    EXPECT_EQ(SwapFileInstance()->Slots().SlotsInUse, inUse - 1);
    TileManagerReadRect(Bitmap->TileManager(), 64, 0, 127, 63, got.data(), 256);
    EXPECT_EQ(got, std::vector<uint8_t>(kTile, 0));

    // Sharing does not read the tile back, and the copy sees the pixels.
    TFGEBitmap copy;
    copy.OnInitTile = [](TTile* t, TFGEBitmap*) { std::memset(t->Data, 0x77, t->Size); };
    copy.Assign(Bitmap.get());
    EXPECT_TRUE(SwappedOut(0));
    TileManagerReadRect(copy.TileManager(), 0, 0, 63, 63, got.data(), 256);
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[0], 0xEE);
}

TEST_F(PagingFixture, FailedSwapReadIsAnErrorNotPixels)
{
    Start(100000, false);
    MakeBitmap(7);
    for (int i = 0; i < 7; ++i)
        WriteTile(i);
    ASSERT_TRUE(SwappedOut(0));
    ASSERT_EQ(0, ::ftruncate(SwapFileInstance()->Handle(), 0));  // the file loses its data

    std::vector<uint8_t> got(kTile);
    EXPECT_THROW(TileManagerReadRect(Bitmap->TileManager(), 0, 0, 63, 63, got.data(), 256), EFGESwapError);
    EXPECT_TRUE(SwappedOut(0)) << "the tile stays swapped out";
    EXPECT_EQ(Tile(0)->LockCount.load(), 0) << "the lock is undone";
}

TEST_F(PagingFixture, PagingThreadRunsWhileDirtyDataExceedHalfTheLimit)
{
    Start(100000, true);
    MakeBitmap(4);
    for (int i = 0; i < 3; ++i)
        WriteTile(i);
    EXPECT_FALSE(PagingThreadRunning()) << "3 * 16384 is below half the limit";
    WriteTile(3);
    EXPECT_TRUE(PagingThreadRunning());

    // It writes one tile a step, then ends at the first step below half.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (PagingThreadRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(PagingThreadRunning());
    EXPECT_LT(2 * PagingGetDirtyBytes(), 100000u);
    std::lock_guard guard(PagingLock());
    ASSERT_NE(PagingOldestClean(), nullptr);
    EXPECT_EQ(PagingOldestClean(), Tile(0));
    EXPECT_NE(Tile(0)->Data, nullptr) << "written ahead, not dropped";
    EXPECT_EQ(PagingGetBytesInMemory(), 4 * kTile);
}

TEST_F(PagingFixture, NoPagingThreadWhenSwitchedOff)
{
    Start(100000, false);
    MakeBitmap(4);
    for (int i = 0; i < 4; ++i)
        WriteTile(i);
    EXPECT_FALSE(PagingThreadRunning());
}

TEST(SwapSlots, FreedSlotsAreReusedLastFirstAndFromTheStartWhenAllAreFree)
{
    TFGESwapFile file(QString(), QStringLiteral("Corvenna"), nullptr);
    TSwapSlotRecord& r = file.Slots();
    std::vector<TTile> tiles(8);
    for (uint32_t i = 0; i < 8; ++i) {
        tiles[i].Size = 0;  // keeps the process-wide byte count out of it
        tiles[i].SwapOffset = int64_t(SwapAllocSlot(file, r)) * kSwapSlotSize;
        EXPECT_EQ(tiles[i].SwapOffset, int64_t(i) * kSwapSlotSize);
    }
    SwapFreeSlot(file, &tiles[3], r);
    SwapFreeSlot(file, &tiles[7], r);
    EXPECT_EQ(SwapAllocSlot(file, r), 7u);
    EXPECT_EQ(SwapAllocSlot(file, r), 3u);
    EXPECT_EQ(SwapAllocSlot(file, r), 8u);
    EXPECT_EQ(r.SlotsInUse, 9);

    // Once nothing is in use the file is reused from its first slot.
    tiles[3].SwapOffset = 7 * kSwapSlotSize;
    tiles[7].SwapOffset = 3 * kSwapSlotSize;
    TTile extra;
    extra.SwapOffset = 8 * kSwapSlotSize;
    for (auto& t : tiles)
        SwapFreeSlot(file, &t, r);
    SwapFreeSlot(file, &extra, r);
    EXPECT_EQ(r.SlotsInUse, 0);
    EXPECT_EQ(SwapAllocSlot(file, r), 0u);
    EXPECT_EQ(SwapAllocSlot(file, r), 1u);
}

// The swap file gives its disk back: a freed slot's blocks while others are
// still in use (where the file system can punch holes), the whole file once
// nothing is in use (a closed document leaves no disk taken).
TEST_F(PagingFixture, FreedSlotsGiveTheirDiskBack)
{
    Start(100000, false);
    MakeBitmap(12);
    for (int i = 0; i < 12; ++i)
        WriteTile(i);
    TFGESwapFile* file = SwapFileInstance();
    ASSERT_TRUE(file && file->IsOpen());
    ASSERT_TRUE(SwappedOut(0) && SwappedOut(1));
    const auto blocks = [&] {
        struct stat st {};
        EXPECT_EQ(0, ::fstat(file->Handle(), &st));
        return int64_t(st.st_blocks) * 512;
    };
    const int64_t before = blocks();
    ASSERT_GE(before, int64_t(kTile) * 2);

    TileManagerInvalidateTile(Bitmap->TileManager(), 0);
    const int64_t afterOne = blocks();
    EXPECT_LE(afterOne, before - int64_t(kTile)) << "the slot's blocks were punched out";

    Bitmap.reset();
    EXPECT_EQ(file->Slots().SlotsInUse, 0);
    EXPECT_EQ(file->Slots().FileSize, 0);
    struct stat st {};
    ASSERT_EQ(0, ::fstat(file->Handle(), &st));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_blocks, 0);
}

TEST(SwapFolder, PrivateFolderIsMadeAndSharedFoldersAreNotUsedDirectly)
{
    QTemporaryDir dir;
    const QString nested = dir.path() + "/a/b/c";
    const QString got = SwapPrivateFolder(nested, "Corvenna");
    EXPECT_EQ(got, QDir::cleanPath(nested));
    struct stat st {};
    ASSERT_EQ(0, ::lstat(QFile::encodeName(got).constData(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder others may write to gets a private folder of ours inside it.
    const QString shared = dir.path() + "/shared";
    ASSERT_EQ(0, ::mkdir(QFile::encodeName(shared).constData(), 0777));
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const QString inside = SwapPrivateFolder(shared, "Corvenna");
    EXPECT_EQ(inside, shared + "/Corvenna-" + QString::number(::geteuid()));
    ASSERT_EQ(0, ::lstat(QFile::encodeName(inside).constData(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted in place of our folder is refused.
    const QString trap = dir.path() + "/trap";
    ASSERT_EQ(0, ::mkdir(QFile::encodeName(trap).constData(), 0777));
    ::chmod(QFile::encodeName(trap).constData(), 0777);
    ASSERT_EQ(0, ::symlink(QFile::encodeName(nested).constData(),
                           QFile::encodeName(trap + "/Corvenna-" + QString::number(::geteuid())).constData()));
    EXPECT_TRUE(SwapPrivateFolder(trap, "Corvenna").isEmpty());
}

// The default swap folder has a predictable name in a shared folder: a link
// or a folder of someone else's planted there is refused, and nothing is
// made where it points.
TEST(SwapFolder, PlantedLinkOrForeignFolderIsRefused)
{
    QTemporaryDir dir;
    const QByteArray target = QFile::encodeName(dir.path() + "/target");
    ASSERT_EQ(0, ::mkdir(target.constData(), 0700));
    const QString link = dir.path() + "/Corvenna-link";
    ASSERT_EQ(0, ::symlink(target.constData(), QFile::encodeName(link).constData()));
    EXPECT_TRUE(SwapPrivateFolder(link, "Corvenna").isEmpty());
    EXPECT_TRUE(QDir(QFile::decodeName(target)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    // A link on the way to the folder is the user's own choice and is followed.
    EXPECT_EQ(SwapPrivateFolder(link + "/inner", "Corvenna"), link + "/inner");

    // A folder of another user, private or open to all.
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    for (mode_t mode : {mode_t(0700), mode_t(0777), mode_t(01777)}) {
        const QString foreign = dir.path() + "/foreign" + QString::number(mode, 8);
        const QByteArray native = QFile::encodeName(foreign);
        ASSERT_EQ(0, ::mkdir(native.constData(), 0700));
        ASSERT_EQ(0, ::chmod(native.constData(), mode));
        ASSERT_EQ(0, ::chown(native.constData(), 65534, 65534));
        EXPECT_TRUE(SwapPrivateFolder(foreign, "Corvenna").isEmpty()) << std::oct << mode;
        EXPECT_TRUE(QDir(foreign).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

TEST_F(PagingFixture, MissingSwapFolderIsMadeWhenTheSwapFileStarts)
{
    const QString folder = Dir.path() + "/swap/nested";
    ASSERT_FALSE(QDir(folder).exists());
    Start(100000, false);
    EXPECT_TRUE(QDir(folder).exists());  // before anything was written
    ASSERT_TRUE(SwapFileInstance());
    EXPECT_FALSE(SwapFileInstance()->IsOpen());
}

TEST_F(PagingFixture, SwapFileIsPrivateAndGoneAtShutdown)
{
    Start(100000, false);
    MakeBitmap(7);
    for (int i = 0; i < 7; ++i)
        WriteTile(i);
    TFGESwapFile* file = SwapFileInstance();
    ASSERT_TRUE(file && file->IsOpen());
    struct stat st {};
    ASSERT_EQ(0, ::fstat(file->Handle(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GE(file->Slots().FileSize, kSwapGrowth);
    const QString folder = Dir.path() + "/swap/nested";
    const QString path = file->Path();
    // Either an unnamed file (no link to leave behind) or a named one in the folder.
    if (path.isEmpty()) {
        EXPECT_EQ(st.st_nlink, 0u);
    } else {
        EXPECT_TRUE(QFile::exists(path));
    }
    Bitmap.reset();
    Manager.reset();
    EXPECT_EQ(SwapFileInstance(), nullptr);
    // Gone: no name in the folder and no descriptor of ours still open on it.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files)) {
        struct stat other {};
        if (::stat(QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd).constData(), &other) == 0) {
            EXPECT_FALSE(other.st_dev == st.st_dev && other.st_ino == st.st_ino) << "descriptor " << fd.toStdString();
        }
    }
}

TEST(MemoryManager, SettersBeforeActivationOnly)
{
    QTemporaryDir dir;
    {
        TFGEMemoryManager m;
        EXPECT_EQ(m.MaxMemoryPercent(), 50u);
        const uint64_t physical = TFGEMemoryManager::TotalPhysicalMemory();
        EXPECT_NEAR(double(m.MaxMemoryByte()), physical / 2.0, 1.0) << "no 2 GiB cap in a 64-bit process";
        m.SetMaxMemoryPercent(150);
        EXPECT_EQ(m.MaxMemoryPercent(), 100u);
        m.SetMaxMemoryByte(1 << 20);
        m.SetSwapFolder(dir.path());
        m.Activate();
        EXPECT_TRUE(m.Active());
        EXPECT_EQ(PagingGetLimit(), 1u << 20);
        m.SetMaxMemoryPercent(10);
        m.SetSwapFolder("/elsewhere");
        m.SetMaxMemoryByte(5);
        EXPECT_EQ(m.MaxMemoryPercent(), 100u);
        EXPECT_EQ(m.SwapFolder(), dir.path());
        EXPECT_EQ(m.MaxMemoryByte(), 1u << 20);
        // The room left is the memory under the limit plus the swap folder's
        // free disk, however much the swap file already holds: a document
        // that outgrew memory can still be painted and saved.
        // (Other programs write to the same disk meanwhile: a margin.)
        const int64_t disk = TFGEMemoryManager::DiskFreeForSwap(dir.path());
        const int64_t margin = int64_t(256) << 20;
        ASSERT_GT(disk, 2 * margin);
        EXPECT_GE(m.GetAvailableBytes(), disk - margin);
        EXPECT_LE(m.GetAvailableBytes(), (int64_t(1) << 20) + disk + margin);
        const int64_t inSwap = SwapBytesInUse.exchange(int64_t(11) << 30);
        EXPECT_GE(m.GetAvailableBytes(), disk - margin) << "a swap file over 10 GiB leaves the disk's room";
        SwapBytesInUse.store(inSwap);
    }
    EXPECT_TRUE(TFGEMemoryManager::GetDefaultSwapFolder().startsWith(QDir::tempPath() + "/"));
}

TEST_F(PagingFixture, MakeRoomForEvictsUpToHalfTheLimit)
{
    Start(200000, false);
    MakeBitmap(9);
    for (int i = 0; i < 9; ++i)
        WriteTile(i);
    ASSERT_EQ(PagingGetBytesInMemory(), 9 * kTile);
    Manager->MakeRoomFor(1'000'000);  // asks for more than half: half is made free
    EXPECT_GE(200000 - int64_t(PagingGetBytesInMemory()), 100000);
    EXPECT_EQ(PagingGetBytesInMemory(), 6 * kTile);
    for (int i = 0; i < 9; ++i)
        ExpectTile(i);
}

// Maps of their own on several threads share one memory limit: every unlock
// may evict another thread's tile, which must come back byte for byte.
TEST_F(PagingFixture, ThreadsEvictingEachOthersTilesLoseNothing)
{
    Start(8 * kTile, true);
    constexpr int kThreads = 4, kTiles = 6, kRounds = 400;
    std::vector<std::unique_ptr<TFGEBitmap>> maps;
    for (int t = 0; t < kThreads; ++t) {
        maps.push_back(std::make_unique<TFGEBitmap>());
        maps.back()->OnInitTile = [](TTile* tile, TFGEBitmap*) { std::memset(tile->Data, 0, tile->Size); };
        maps.back()->SetSize(64 * kTiles, 64, pfRGBA);
    }
    std::atomic<int> mismatches{0};
    auto work = [&](int t) {
        TTileManager* m = maps[t]->TileManager();
        std::vector<uint8_t> block(kTile), got(kTile);
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kTiles; ++i) {
                std::memset(block.data(), (t * 64 + round + i) & 0xFF, kTile);
                block[(round * 97 + i) % kTile] = 0xEE;
                TileManagerWriteRect(m, i * 64, 0, i * 64 + 63, 63, block.data(), 256);
            }
            for (int i = 0; i < kTiles; ++i) {
                std::memset(block.data(), (t * 64 + round + i) & 0xFF, kTile);
                block[(round * 97 + i) % kTile] = 0xEE;
                TileManagerReadRect(m, i * 64, 0, i * 64 + 63, 63, got.data(), 256);
                if (got != block)
                    ++mismatches;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GT(SwapFileInstance()->Slots().SlotsInUse, 0) << "the limit forced tiles out";
    maps.clear();
    EXPECT_EQ(PagingGetBytesInMemory(), 0u);
    EXPECT_EQ(SwapBytesInUse.load(), 0);
}

// Only the registered paging thread steps. Stopped for shut-down, no unlock
// starts another one until the paging is initialised again.
TEST_F(PagingFixture, PagingThreadStepsOnlyOnItsOwnAndStaysStopped)
{
    Start(100000, true);
    MakeBitmap(6);
    for (int i = 0; i < 4; ++i)
        WriteTile(i);
    ASSERT_TRUE(PagingThreadRunning());
    TileManagerInvalidateTile(Bitmap->TileManager(), 0);
    TileManagerInvalidateTile(Bitmap->TileManager(), 1);
    ASSERT_LT(2 * PagingGetDirtyBytes(), 100000u);

    // A step run elsewhere is no step of the paging thread: it leaves the
    // thread registered, and the thread ends itself at its next step.
    EXPECT_FALSE(PagingThreadTick());
    EXPECT_TRUE(PagingThreadRunning());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (PagingThreadRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(PagingThreadRunning());

    PagingStopThread();
    for (int i = 0; i < 6; ++i)
        WriteTile(i);
    ASSERT_GT(2 * PagingGetDirtyBytes(), 100000u);
    EXPECT_FALSE(PagingThreadRunning()) << "no thread after the stop for shut-down";
    for (int i = 0; i < 6; ++i)
        ExpectTile(i);

    Bitmap.reset();
    Manager.reset();
    Start(100000, true);
    MakeBitmap(4);
    for (int i = 0; i < 4; ++i)
        WriteTile(i);
    EXPECT_TRUE(PagingThreadRunning()) << "a new start allows it again";
}

// The main thread shares and inspects the tiles of its maps while other
// threads' unlocks evict them.
TEST_F(PagingFixture, MainThreadSharesTilesWhileOtherThreadsEvictThem)
{
    Start(6 * kTile, true);
    MakeBitmap(8);
    for (int i = 0; i < 8; ++i)
        WriteTile(i);
    std::atomic<bool> done{false};
    auto worker = [&](int t) {
        TFGEBitmap own;
        own.OnInitTile = [](TTile* tile, TFGEBitmap*) { std::memset(tile->Data, 0, tile->Size); };
        own.SetSize(64 * 4, 64, pfRGBA);
        std::vector<uint8_t> block(kTile, uint8_t(t));
        for (int round = 0; round < 300; ++round)
            for (int i = 0; i < 4; ++i)
                TileManagerWriteRect(own.TileManager(), i * 64, 0, i * 64 + 63, 63, block.data(), 256);
        done = true;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(worker, t);
    int rounds = 0;
    while (!done || rounds < 20) {
        TFGEBitmap copy;
        copy.SetSize(64 * 8, 64, pfRGBA);
        ShareFilledTilesInRect(Bitmap->TileManager(), copy.TileManager(), 0, 0, 64 * 8, 64);
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(TileHoldsData(Tile(i)));
            ASSERT_EQ(TileManagerGetTile(copy.TileManager(), i, false, false), Tile(i));
        }
        ++rounds;
    }
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < 8; ++i)
        ExpectTile(i);
}

// Shutting down while other threads still lock and unlock tiles leaves no
// paging thread behind and touches no freed swap file.
TEST_F(PagingFixture, ShutdownWhileOtherThreadsUnlockTiles)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        Start(4 * kTile, true);
        std::atomic<bool> stop{false};
        auto worker = [&](int t) {
            TFGEBitmap own;
            own.OnInitTile = [](TTile* tile, TFGEBitmap*) { std::memset(tile->Data, 0, tile->Size); };
            own.SetSize(64 * 6, 64, pfRGBA);
            std::vector<uint8_t> block(kTile, uint8_t(t));
            while (!stop) {
                for (int i = 0; i < 6; ++i) {
                    try {
                        TileManagerWriteRect(own.TileManager(), i * 64, 0, i * 64 + 63, 63, block.data(), 256);
                    } catch (const EFGESwapError&) {
                        // The swap file is gone with the shut-down, and with it swapped-out pixels.
                    }
                }
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back(worker, t);
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        Manager.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
        for (auto& th : threads)
            th.join();
        EXPECT_FALSE(PagingThreadRunning()) << attempt;
        EXPECT_EQ(SwapFileInstance(), nullptr);
    }
}

// Lowering the limit evicts the oldest tiles until the rest fits; every tile
// comes back byte for byte.
TEST_F(PagingFixture, SetLimitEvictsOldestFirstUntilTheRestFits)
{
    Start(200000, false);
    MakeBitmap(9);
    for (int i = 0; i < 9; ++i)
        WriteTile(i);
    ASSERT_EQ(PagingGetBytesInMemory(), 9 * kTile);
    PagingSetLimit(50000);
    EXPECT_EQ(PagingGetBytesInMemory(), 3 * kTile);  // 3 * 16384 <= 50000 < 4 * 16384
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(SwappedOut(i), i < 6) << i;
    PagingSetLimit(0);
    EXPECT_EQ(PagingGetBytesInMemory(), 0u);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(SwappedOut(i)) << i;
    PagingSetLimit(200000);
    for (int i = 0; i < 9; ++i)
        ExpectTile(i);
}

// When the swap file cannot be written, eviction drops nothing: the tiles
// stay resident and dirty, the newcomer stays uncounted above the limit.
TEST_F(PagingFixture, FailedSwapWritesKeepThePixels)
{
    const QString file = Dir.path() + "/not-a-folder";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Start(100000, false, file + "/swap");
    MakeBitmap(8);
    for (int i = 0; i < 6; ++i)
        WriteTile(i);
    // The sixth tile tried to evict the oldest (tile 0): its write failed, so
    // tile 0 left the lists with its pixels and the sixth was not counted.
    EXPECT_EQ(PagingGetBytesInMemory(), 4 * kTile);
    for (int i = 6; i < 8; ++i)
        WriteTile(i);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(Tile(i)->Data, nullptr) << i;
        EXPECT_TRUE(Tile(i)->Dirty) << i;
        EXPECT_EQ(Tile(i)->SwapOffset, -1) << i;
    }
    PagingSetLimit(0);
    for (int i = 0; i < 8; ++i)
        ExpectTile(i);
    EXPECT_EQ(SwapBytesInUse.load(), 0);
}

// Tile workers composite a document's display tiles while the paging thread
// and every unlock evict tiles under a tight limit: the level comes out as
// when one thread renders it, and every layer pixel survives.
TEST_F(PagingFixture, WorkersCompositeWhileTilesAreEvicted)
{
    Start(40 * kTile, true);
    TFGEDocument doc(700, 500, 72);
    for (int i = 0; i < 3; ++i) {
        auto* layer = doc.Layers()->Add<TFGEBitmapLayer>();
        layer->Bitmap()->SetSize(700, 500, pfRGBA);
        layer->SetLocation({float(5 * i), float(3 * i), float(700 + 5 * i), float(500 + 3 * i)});
        FillMapRect(layer->Bitmap(), 20 + 40 * i, 10, 600, 420 + 20 * i, 0x90000000u | (0x405060u * uint32_t(i + 1)));
    }
    auto render = [&doc](int workers) {
        SetTileWorkerCount(workers);
        TFGEImageProjection projection(&doc, pfRGBA);
        projection.SetRenderMode(1);
        bool reduced = false;
        TTileManager* level = projection.GetTilesForScale(0.25f, reduced);
        std::vector<uint8_t> pixels(size_t(level->Width) * level->Height * 4);
        TileManagerReadRect(level, 0, 0, level->Width - 1, level->Height - 1, pixels.data(), level->Width * 4);
        return pixels;
    };
    const std::vector<uint8_t> serial = render(1);
    for (int round = 0; round < 6; ++round)
        ASSERT_TRUE(render(4) == serial) << round;
    SetTileWorkerCount(0);
    EXPECT_GT(SwapBytesInUse.load(), 0) << "the limit never pushed tiles out";
}

// Readers hold locks on the tiles of one map while writers clone those tiles
// into copies of their own and every unlock evicts under a tight limit: a
// locked tile keeps its pixels until it is unlocked, every copy gets pixels
// of its own, and the shared map stays as it was.
TEST_F(PagingFixture, LockedTilesStayWhileOthersCloneAndEvict)
{
    Start(5 * kTile, true);  // three tiles fit on the lists: nearly every unlock evicts
    constexpr int kTiles = 9, kReaders = 3, kWriters = 3, kRounds = 60;
    MakeBitmap(kTiles);
    for (int i = 0; i < kTiles; ++i)
        WriteTile(i);
    std::vector<std::unique_ptr<TFGEBitmap>> copies;
    for (int k = 0; k < kWriters; ++k) {
        copies.push_back(std::make_unique<TFGEBitmap>());
        copies.back()->Assign(Bitmap.get());
    }
    const auto pattern = [](int i, int writer, int round) {
        return std::vector<uint8_t>(kTile, uint8_t(17 * i + 31 * writer + round));
    };
    std::atomic<int> readerFaults{0}, writerFaults{0};
    auto reader = [&](int r) {
        TTileManager* m = Bitmap->TileManager();
        for (int round = 0; round < kRounds; ++round)
            for (int n = 0; n < kTiles; ++n) {
                const int i = (n + r) % kTiles;
                pTile t = TileManagerGetTile(m, i, true, false);
                // The pixels stay put for as long as the lock is held.
                for (int look = 0; look < 8; ++look) {
                    if (t->Data == nullptr || t->Data[kTile / 2] != uint8_t(i + 1) || t->Data[i % kTile] != 0xEE ||
                        t->Data[kTile - 1] != uint8_t(i + 1))
                        ++readerFaults;
                    std::this_thread::yield();
                }
                TileUnlock(t, false);
            }
    };
    // Writer k writes only the tiles i with i % kWriters == k of its copy, so
    // no shared tile loses two owners at once.
    auto writer = [&](int k) {
        TTileManager* m = copies[size_t(k)]->TileManager();
        std::vector<uint8_t> got(kTile);
        for (int round = 0; round < kRounds; ++round)
            for (int i = k; i < kTiles; i += kWriters) {
                const std::vector<uint8_t> block = pattern(i, k, round);
                TileManagerWriteRect(m, i * 64, 0, i * 64 + 63, 63, block.data(), 256);
                TileManagerReadRect(m, i * 64, 0, i * 64 + 63, 63, got.data(), 256);
                if (got != block)
                    ++writerFaults;
            }
    };
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back(reader, r);
    for (int k = 0; k < kWriters; ++k)
        threads.emplace_back(writer, k);
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(readerFaults.load(), 0);
    EXPECT_EQ(writerFaults.load(), 0);
    EXPECT_GT(SwapFileInstance()->Slots().SlotsInUse, 0) << "the limit forced tiles out";
    for (int i = 0; i < kTiles; ++i)
        ExpectTile(i);
    std::vector<uint8_t> got(kTile);
    for (int k = 0; k < kWriters; ++k)
        for (int i = 0; i < kTiles; ++i) {
            TileManagerReadRect(copies[size_t(k)]->TileManager(), i * 64, 0, i * 64 + 63, 63, got.data(), 256);
            if (i % kWriters == k) {
                EXPECT_EQ(got, pattern(i, k, kRounds - 1)) << "copy " << k << " tile " << i;
                EXPECT_NE(TileManagerGetTile(copies[size_t(k)]->TileManager(), i, false, false), Tile(i));
            } else {
                EXPECT_EQ(got[kTile / 2], uint8_t(i + 1)) << "copy " << k << " tile " << i;
                EXPECT_EQ(TileManagerGetTile(copies[size_t(k)]->TileManager(), i, false, false), Tile(i));
            }
        }
    copies.clear();
    Bitmap.reset();
    EXPECT_EQ(PagingGetBytesInMemory(), 0u);
    EXPECT_EQ(PagingGetDirtyBytes(), 0u);
}
