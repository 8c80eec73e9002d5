#pragma once
// Turns the user's memory options into the paging limit and the swap
// location, starts both, and tells the command bracket how much room is left.
// Its creator sets the options (swap file name, swap folder, memory share,
// paging thread) before calling Activate.

#include <QString>

#include <cstdint>

class TFGECustomMemoryManager {
public:
    TFGECustomMemoryManager();
    virtual ~TFGECustomMemoryManager();

    TFGECustomMemoryManager(const TFGECustomMemoryManager&) = delete;
    TFGECustomMemoryManager& operator=(const TFGECustomMemoryManager&) = delete;

    uint64_t MaxMemoryByte() const { return FMaxMemoryByte; }
    void SetMaxMemoryByte(uint64_t value);
    uint32_t MaxMemoryPercent() const { return FMaxMemoryPercent; }
    void SetMaxMemoryPercent(uint32_t value);
    const QString& SwapFolder() const { return FSwapFolder; }
    void SetSwapFolder(const QString& value);
    const QString& SwapFileName() const { return FSwapFileName; }
    void SetSwapFileName(const QString& value);
    void SetUsePaggingThread(bool value);
    bool Active() const { return FActive; }

    // The largest limit the process can hold: its address space less the reserve.
    uint64_t GetMaxAllowedBytes() const;
    void Activate();
    // Evicts until at least min(bytes, half the limit) is free below the limit.
    void MakeRoomFor(uint64_t bytes);
    int64_t GetAvailableBytes() const;

    // The user's private folder inside the system's temporary folder.
    static QString GetDefaultSwapFolder();
    static uint64_t TotalPhysicalMemory();
    // Bytes available to this user on the folder's drive less 15 MiB, at
    // least 0; the largest value when the query fails.
    static int64_t DiskFreeForSwap(const QString& folder);

private:
    uint64_t FMaxMemoryByte = 0;
    uint32_t FMaxMemoryPercent = 0;
    QString FSwapFolder;
    QString FSwapFileName = QStringLiteral("Corvenna");
    bool FActive = false;
    uint64_t FReserve = 0;
};

class TFGEMemoryManager : public TFGECustomMemoryManager {
public:
    using TFGECustomMemoryManager::TFGECustomMemoryManager;
};
