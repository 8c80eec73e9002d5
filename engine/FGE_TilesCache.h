#pragma once
// The swap file: one process-wide file of 16 KiB record, one slot a tile,
// freed record reused last-freed first. Every operation runs under the swap
// lock; the swap routines never take the paging lock.

#include "engine/FGE_TileTypes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

inline constexpr int64_t kSwapSlotSize = 16384;
inline constexpr int64_t kSwapGrowth = 0x1000000;  // 16 MiB ahead of the last slot

enum TSwapOperation : int { soRead = 0, soWrite = 1, soFreeSlot = 2 };

// A swap read that failed: the tile stays swapped out and its lock is undone.
class EFGESwapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TSwapSlotRecord {
    std::vector<uint32_t> FreeSlots;
    int32_t SlotsAppended = 0;
    int32_t SlotsInUse = 0;
    int64_t FileSize = 0;
};

class TFGESwapFile;
// Returns true to be called again.
using TSwapFileIORoutine = bool (*)(TFGESwapFile& file, pTile tile, int operation, TSwapSlotRecord& record);

class TFGESwapFile {
public:
    TFGESwapFile(const QString& folder, const QString& name, TSwapFileIORoutine io);
    ~TFGESwapFile();  // closes and deletes the file

    // The folder that holds the file (private to the user).
    const QString& Folder() const { return FFolder; }
    // The file's name when it has one; empty for an unnamed file or before the first operation.
    const QString& Path() const { return FPath; }
    bool IsOpen() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }
    const TSwapSlotRecord& Slots() const { return FSlots; }
    TSwapSlotRecord& Slots() { return FSlots; }
    std::recursive_mutex& Lock() { return FLock; }
    TSwapFileIORoutine IO() const { return FIO; }

    // Creates the file when it is not open yet; false when that fails.
    bool EnsureOpen();
    void Close();
    // Closes and deletes the file for good: no later operation opens it again.
    void Shutdown();

private:
    QString FFolder;
    QString FName;
    QString FPath;
    TSwapFileIORoutine FIO;
    TSwapSlotRecord FSlots;
    int FHandle = -1;
    bool FOpenFailed = false;
    bool FShutDown = false;
    std::recursive_mutex FLock;
};

// Sum of the sizes of the tiles that have a slot.
extern std::atomic<int64_t> SwapBytesInUse;

// Makes `folder` (and its parents) exist and returns a folder inside it that
// only this user can enter: the folder itself when it is already private,
// else a private sub-folder named after `name` and the user id. Empty on
// failure, and when `folder` is a link or belongs to another user (root's
// shared folders excepted).
QString SwapPrivateFolder(const QString& folder, const QString& name);

void SwapFileStart(const QString& folder, const QString& name);
void SwapFileOpen(const QString& folder, const QString& name, TSwapFileIORoutine io = nullptr);
void SwapFileShutdown();
void SwapFileClose();
TFGESwapFile* SwapFileInstance();
// Whether a swap file is open for business; takes no lock.
bool SwapFilePresent();

void TileLoadData(pTile tile);
void TileWriteToSwap(pTile tile);
void TileFreeSwapSlot(pTile tile);
void SwapFileDo(pTile tile, int operation);

bool SwapFileIO(TFGESwapFile& file, pTile tile, int operation, TSwapSlotRecord& record);
void SwapReadTile(TFGESwapFile& file, pTile tile);
void SwapWriteTile(TFGESwapFile& file, pTile tile, TSwapSlotRecord& record);
uint32_t SwapAllocSlot(TFGESwapFile& file, TSwapSlotRecord& record);
void SwapFreeSlot(TFGESwapFile& file, pTile tile, TSwapSlotRecord& record);
