#include "engine/FGE_TilesCache.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

std::atomic<int64_t> SwapBytesInUse{0};

namespace {

// The process-wide file. Threads that unlock tiles reach it while the main
// thread shuts it down: they take a reference under the guard (a leaf lock,
// held for the copy only), so the file outlives every operation begun on it.
std::mutex GSwapFileGuard;
std::shared_ptr<TFGESwapFile> GSwapFile;
std::atomic<bool> GSwapFilePresent{false};
bool GSwapStarted = false;

std::shared_ptr<TFGESwapFile> CurrentSwapFile()
{
    std::lock_guard guard(GSwapFileGuard);
    return GSwapFile;
}

// True when `path` is a real folder (no link) of this user that nobody else may enter.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

bool MakeFolders(const QString& folder)
{
    // Missing levels are created for this user only.
    const QString clean = QDir::cleanPath(folder);
    QString path = clean.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        path += part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        path += u'/';
    }
    struct stat st {};
    return ::stat(QFile::encodeName(clean).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const uint8_t* data, size_t size, int64_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size, int64_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;  // short read
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace

QString SwapPrivateFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || !MakeFolders(folder))
        return {};
    const QString clean = QDir::cleanPath(folder);
    // The folder itself must be a real folder of this user, or a shared one
    // of the system's (like the temporary folder): a link planted at its
    // path, or a folder someone else made there, is refused, never followed.
    struct stat st {};
    if (::lstat(QFile::encodeName(clean).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        (st.st_uid != ::geteuid() && st.st_uid != 0))
        return {};
    if (IsPrivateFolder(QFile::encodeName(clean)))
        return clean;
    // A shared folder (the system's temporary folder, say): use a folder of
    // our own inside it.
    const QString own = clean + u'/' + name + u'-' + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(own);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(native) ? own : QString();
}

// --- the swap file object ---------------------------------------------------

TFGESwapFile::TFGESwapFile(const QString& folder, const QString& name, TSwapFileIORoutine io)
    : FFolder(folder), FName(name), FIO(io ? io : SwapFileIO)
{
}

TFGESwapFile::~TFGESwapFile() { Close(); }

bool TFGESwapFile::EnsureOpen()
{
    if (FHandle >= 0)
        return true;
    if (FOpenFailed || FShutDown)
        return false;
    const QString folder = SwapPrivateFolder(FFolder, FName);
    if (folder.isEmpty()) {
        FOpenFailed = true;
        return false;
    }
    // The folder is opened once and checked through its handle, so that it
    // cannot be swapped for another between the check and the creation.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (dir < 0 || ::fstat(dir, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        if (dir >= 0)
            ::close(dir);
        FOpenFailed = true;
        return false;
    }
    // An unnamed file: nothing to find, link or leave behind.
    FHandle = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (FHandle < 0) {
        // The file system has no unnamed files: create a new file, never
        // following a link, readable by this user only.
        for (int attempt = 0; attempt < 2 && FHandle < 0; ++attempt) {
            const QString file = FName + (attempt == 0 ? QString() : u'-' + QString::number(::getpid())) +
                                 QStringLiteral(".tmp");
            FHandle = ::openat(dir, QFile::encodeName(file).constData(),
                               O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
            if (FHandle >= 0)
                FPath = folder + u'/' + file;
            else if (errno != EEXIST)
                break;
        }
    }
    ::close(dir);
    if (FHandle < 0) {
        FOpenFailed = true;
        return false;
    }
    FSlots.FileSize = 0;
    return true;
}

void TFGESwapFile::Shutdown()
{
    FShutDown = true;
    Close();
}

void TFGESwapFile::Close()
{
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    if (!FPath.isEmpty()) {
        ::unlink(QFile::encodeName(FPath).constData());
        FPath.clear();
    }
}

// --- process-wide swap file -------------------------------------------------

void SwapFileStart(const QString& folder, const QString& name)
{
    GSwapStarted = true;
    // The folder (with its parents) exists from the start; the file itself
    // is made at the first operation. A folder that cannot be made shows
    // there, as a write that leaves its tile dirty.
    SwapPrivateFolder(folder, name);
    SwapFileOpen(folder, name);
}

void SwapFileOpen(const QString& folder, const QString& name, TSwapFileIORoutine io)
{
    auto file = std::make_shared<TFGESwapFile>(folder, name, io);
    std::lock_guard guard(GSwapFileGuard);
    GSwapFile.swap(file);  // a file replaced here is closed when its last user lets go
    GSwapFilePresent.store(true);
}

void SwapFileShutdown()
{
    if (const auto file = CurrentSwapFile(); GSwapStarted && file) {
        // Operations still running elsewhere finish first; later ones find
        // the file shut and never make a new one.
        std::lock_guard guard(file->Lock());
        file->Shutdown();
    }
    GSwapStarted = false;
    SwapFileClose();
}

void SwapFileClose()
{
    std::shared_ptr<TFGESwapFile> file;
    {
        std::lock_guard guard(GSwapFileGuard);
        file.swap(GSwapFile);
        GSwapFilePresent.store(false);
    }
}

TFGESwapFile* SwapFileInstance() { return CurrentSwapFile().get(); }

bool SwapFilePresent() { return GSwapFilePresent.load(); }

void SwapFileDo(pTile tile, int operation)
{
    const std::shared_ptr<TFGESwapFile> holder = CurrentSwapFile();
    TFGESwapFile* file = holder.get();
    if (!file) {
        if (operation == soRead)
            throw EFGESwapError("Stream read error");
        if (operation == soFreeSlot && tile->SwapOffset >= 0) {
            // The file is gone; the slot goes with it.
            SwapBytesInUse.fetch_sub(tile->Size);
            tile->SwapOffset = -1;
        }
        return;
    }
    std::lock_guard guard(file->Lock());
    if (operation != soFreeSlot && !file->EnsureOpen()) {
        if (operation == soRead)
            throw EFGESwapError("Stream read error");
        return;  // a write that cannot happen leaves the tile dirty
    }
    while (file->IO()(*file, tile, operation, file->Slots())) {
    }
}

bool SwapFileIO(TFGESwapFile& file, pTile tile, int operation, TSwapSlotRecord& record)
{
    switch (operation) {
    case soRead: SwapReadTile(file, tile); break;
    case soWrite: SwapWriteTile(file, tile, record); break;
    case soFreeSlot: SwapFreeSlot(file, tile, record); break;
    default: break;
    }
    return false;
}

void SwapReadTile(TFGESwapFile& file, pTile tile)
{
    if (tile->Data)
        return;
    TileAllocData(tile);
    if (!ReadAll(file.Handle(), tile->Data, tile->Size, tile->SwapOffset)) {
        TileFreeData(tile);
        throw EFGESwapError("Stream read error");
    }
}

void SwapWriteTile(TFGESwapFile& file, pTile tile, TSwapSlotRecord& record)
{
    if (!tile->Data)
        return;
    if (tile->SwapOffset < 0) {
        tile->SwapOffset = static_cast<int64_t>(SwapAllocSlot(file, record)) * kSwapSlotSize;
        SwapBytesInUse.fetch_add(tile->Size);
    }
    if (WriteAll(file.Handle(), tile->Data, tile->Size, tile->SwapOffset))
        tile->Dirty = false;
}

uint32_t SwapAllocSlot(TFGESwapFile& file, TSwapSlotRecord& record)
{
    ++record.SlotsInUse;
    if (!record.FreeSlots.empty()) {
        const uint32_t slot = record.FreeSlots.back();
        record.FreeSlots.pop_back();
        return slot;
    }
    const auto slot = static_cast<uint32_t>(record.SlotsAppended++);
    const int64_t end = static_cast<int64_t>(slot) * kSwapSlotSize + kSwapGrowth;
    if (end > record.FileSize && file.Handle() >= 0 && ::ftruncate(file.Handle(), end) == 0)
        record.FileSize = end;  // grown ahead of need; shrunk when emptied
    return slot;
}

void SwapFreeSlot(TFGESwapFile& file, pTile tile, TSwapSlotRecord& record)
{
    if (tile->SwapOffset < 0)
        return;
    const int64_t offset = tile->SwapOffset;
    record.FreeSlots.push_back(static_cast<uint32_t>(offset / kSwapSlotSize));
    --record.SlotsInUse;
    tile->SwapOffset = -1;
    SwapBytesInUse.fetch_sub(tile->Size);
    if (record.SlotsInUse == 0) {
        // Nothing in use: every slot of the file is free again, and the next
        // ones start at its beginning, so a long session does not grow the
        // file; the disk it took goes back at once.
        record.FreeSlots.clear();
        record.SlotsAppended = 0;
        if (file.Handle() >= 0 && ::ftruncate(file.Handle(), 0) == 0)
            record.FileSize = 0;
    } else if (file.Handle() >= 0) {
        // The slot's disk blocks go back while it waits to be reused (closed
        // documents leave no disk taken); a file system that cannot punch
        // holes keeps them until the file is emptied.
        ::fallocate(file.Handle(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, kSwapSlotSize);
    }
}

void TileLoadData(pTile tile)
{
    if (tile->SwapOffset >= 0) {
        SwapFileDo(tile, soRead);
    } else {
        TileAllocData(tile);
        tile->Valid = false;
    }
}

void TileWriteToSwap(pTile tile) { SwapFileDo(tile, soWrite); }

void TileFreeSwapSlot(pTile tile)
{
    if (tile->SwapOffset >= 0)
        SwapFileDo(tile, soFreeSlot);
}
