#pragma once

// The plug-in cache file: per library file, the registrations the library
// made at the last start, keyed by a hash of its path, file date and size. A
// library whose key is found is not loaded at start-up (unless resident): its
// registrations are replayed. The cache is rewritten at every start from that
// start's registrations.
//
// File "Plug-In Cache" in the profile folder, little-endian, no gaps:
//   header (9 bytes)  "CPC", version 1, entry count (int32), state byte
//   entry header (9)  file hash (0: never used), item count, offset of the
//                     next entry header
//   item records      kPluginCacheRecordSize bytes each (see PluginCache.cpp)

#include "files/plugins/PluginServices.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct TCVPluginItem;

inline constexpr int32_t kPluginCacheHeaderSize = 9;
inline constexpr int32_t kPluginCacheEntryHeaderSize = 9;
inline constexpr int32_t kPluginCacheRecordSize = 4364;
inline constexpr uint8_t kPluginCacheVersion = 1;
// The writer always stores this state byte; a reader uses only files that hold it.
inline constexpr uint8_t kPluginCacheStateByte = 0xA5;
// Larger files are not read (a real cache holds a few hundred kilobytes).
inline constexpr int64_t kPluginCacheMaxFileSize = 64 * 1024 * 1024;

// The key of a library file: HashFileNameAndDate of the path after
// FoldDoubleBackslashes, mixed with the file's size. Never 0 for a file.
int32_t PluginCacheFileHash(const QString& fileName);

// The profile's cache file: "Corvenna Studio/2.0/Plug-In Cache" below the profile base folder.
QString PluginCacheFileName();

struct TCVPluginCRCTableItem
{
    int32_t FileHash;
    uint32_t Position;   // of the entry header in the file
    bool Replayable;     // the entry's records are whole and valid
};

// Indexes the entries of a cache file held in memory. False (index emptied)
// for a foreign, damaged or empty file: a wrong tag, version or state byte, an
// entry count of 0 or less, an entry header or a next-entry offset outside the
// file or not on a record boundary, fewer entries than counted, or bytes after
// the last entry. An entry whose records do not match its item count (an old
// writer's count that wrapped past 255) or hold an invalid record stays in the
// index as not replayable.
bool IndexPluginCache(const QByteArray& file, std::vector<TCVPluginCRCTableItem>& index);
// Reads record n of the entry whose header lies at the position; false when
// it lies outside the file or is not valid (empty id, a flag byte other than
// 0 or 1).
bool ReadPluginCacheRecord(const QByteArray& file, uint32_t entryPosition, int32_t n, TCVPluginCacheRecord& record);

class TCVPluginCache : public TCVPluginCacheAccess
{
public:
    // Load: reads the old file when readOld (the option PluginCacheEnabled)
    // and starts the new cache in memory.
    explicit TCVPluginCache(const QString& fileName = PluginCacheFileName(), bool readOld = true);
    // Save, then frees both images.
    ~TCVPluginCache() override;
    TCVPluginCache(const TCVPluginCache&) = delete;
    TCVPluginCache& operator=(const TCVPluginCache&) = delete;

    bool OldFileUsable() const { return m_OldUsable; }
    // Index of the first old entry with that hash; -1 when none, for hash 0,
    // or when the old file is not usable.
    int32_t FindEntryIndex(int32_t fileHash) const;
    // The item count byte of that old entry; 0 when the old file is not usable.
    int32_t GetEntryItemCount(int32_t index) const;
    bool ReadItem(int32_t index, int32_t n, TCVPluginCacheRecord& record) const;

    // TCVPluginCacheAccess: the stored items of a replayable entry with that
    // hash that holds at least one item; empty otherwise.
    std::vector<TCVPluginCacheRecord> FindEntry(int32_t fileHash) override;
    void BeginEntry(const QString& fileName) override;
    void AppendItem(const TCVPluginItem& item) override;
    void UpdateAbout(const TCVPluginItem& item) override;

    // Writes the new cache over the file (a temporary file renamed over it);
    // a failure is shown as file error 10001 once. False on failure.
    bool Save();
    const QByteArray& NewCache() const { return m_New; }

private:
    QString m_FileName;
    QByteArray m_Old;
    QByteArray m_New;
    bool m_OldUsable = false;
    bool m_Saved = false;
    // Position of the current entry header in the new cache; -1 before BeginEntry.
    int64_t m_EntryPosition = -1;
    // Items appended to the current entry (the count byte stops at 255).
    int32_t m_EntryItems = 0;
    std::vector<TCVPluginCRCTableItem> m_Index;
};
