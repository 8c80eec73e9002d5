#include "engine/FGE_MemoryManager.h"

#include "engine/FGE_Pagging.h"
#include "engine/FGE_TilesCache.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

constexpr uint64_t kReserve = 0x20000000;              // 512 MiB kept for the rest of the program
constexpr uint64_t kUserAddressSpace = 1ull << 47;     // x86-64 user address space
constexpr int64_t kDiskMargin = 0xF00000;               // 15 MiB

}  // namespace

TFGECustomMemoryManager::TFGECustomMemoryManager()
{
    SetMaxMemoryPercent(50);
    FSwapFolder = GetDefaultSwapFolder();
    FReserve = kReserve;
}

TFGECustomMemoryManager::~TFGECustomMemoryManager()
{
    if (FActive) {
        PagingStopThread();
        SwapFileShutdown();
        PagingSetLimit(0);
        PagingFinish();
    }
}

uint64_t TFGECustomMemoryManager::GetMaxAllowedBytes() const
{
    uint64_t space = kUserAddressSpace;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        space = std::min<uint64_t>(space, limit.rlim_cur);
    return space > FReserve ? space - FReserve : 0;
}

void TFGECustomMemoryManager::SetMaxMemoryByte(uint64_t value)
{
    if (FActive)
        return;
    FMaxMemoryByte = std::min(value, GetMaxAllowedBytes());
}

void TFGECustomMemoryManager::SetMaxMemoryPercent(uint32_t value)
{
    if (FActive)
        return;
    FMaxMemoryPercent = std::min<uint32_t>(value, 100);
    const long double bytes = static_cast<long double>(TotalPhysicalMemory()) * FMaxMemoryPercent / 100;
    FMaxMemoryByte = std::min(static_cast<uint64_t>(std::nearbyint(bytes)), GetMaxAllowedBytes());
}

void TFGECustomMemoryManager::SetSwapFolder(const QString& value)
{
    if (!FActive)
        FSwapFolder = value;
}

void TFGECustomMemoryManager::SetSwapFileName(const QString& value)
{
    if (!FActive)
        FSwapFileName = value;
}

void TFGECustomMemoryManager::SetUsePaggingThread(bool value)
{
    if (!FActive)
        UsePaggingThread = value;
}

void TFGECustomMemoryManager::Activate()
{
    if (FActive)
        return;
    FMaxMemoryByte = std::min(FMaxMemoryByte, GetMaxAllowedBytes());
    PagingInit(FMaxMemoryByte);
    if (FSwapFolder.isEmpty())
        FSwapFolder = GetDefaultSwapFolder();
    SwapFileStart(FSwapFolder, FSwapFileName);
    FActive = true;
}

void TFGECustomMemoryManager::MakeRoomFor(uint64_t bytes)
{
    std::lock_guard guard(PagingLock());
    const uint64_t limit = PagingGetLimit();
    const uint64_t n = std::min<uint64_t>(bytes, static_cast<uint64_t>(std::nearbyint(limit * 0.5L)));
    while (static_cast<int64_t>(limit - PagingGetBytesInMemory()) < static_cast<int64_t>(n)) {
        if (!PagingEvictOne())
            break;
    }
}

int64_t TFGECustomMemoryManager::GetAvailableBytes() const
{
    // The swap file may take whatever the swap folder's disk has free: the
    // tiles already in it are on that disk, so its free space is what is left.
    // (Capping the swap part left a document that had outgrown memory
    // without room for any stroke or save once it was reopened.)
    const int64_t swapPart = std::max<int64_t>(DiskFreeForSwap(FSwapFolder), 0);
    // Memory over the limit (the limit may be exceeded when nothing can be
    // evicted) leaves no room, rather than wrapping round to a large number.
    const uint64_t limit = PagingGetLimit();
    const uint64_t inMemory = PagingGetBytesInMemory();
    const int64_t memoryPart = limit > inMemory ? static_cast<int64_t>(std::min<uint64_t>(
                                                      limit - inMemory, std::numeric_limits<int64_t>::max()))
                                                : 0;
    return swapPart > std::numeric_limits<int64_t>::max() - memoryPart ? std::numeric_limits<int64_t>::max()
                                                                        : memoryPart + swapPart;
}

QString TFGECustomMemoryManager::GetDefaultSwapFolder()
{
    return QDir::tempPath() + QStringLiteral("/Corvenna-") + QString::number(::geteuid());
}

uint64_t TFGECustomMemoryManager::TotalPhysicalMemory()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

int64_t TFGECustomMemoryManager::DiskFreeForSwap(const QString& folder)
{
    // The folder may not exist yet: ask its nearest existing parent.
    QString path = QDir::cleanPath(folder.isEmpty() ? QDir::tempPath() : folder);
    struct statvfs st {};
    while (::statvfs(QFile::encodeName(path).constData(), &st) != 0) {
        const int slash = path.lastIndexOf(u'/');
        if (slash <= 0) {
            if (path == QStringLiteral("/"))
                return std::numeric_limits<int64_t>::max();
            path = QStringLiteral("/");
        } else {
            path.truncate(slash);
        }
    }
    const auto bytes = static_cast<int64_t>(std::min<unsigned long long>(
        static_cast<unsigned long long>(st.f_bavail) * st.f_frsize, std::numeric_limits<int64_t>::max()));
    return std::max<int64_t>(bytes - kDiskMargin, 0);
}
