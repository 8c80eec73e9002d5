#pragma once

// The recent-files list: full paths, most recent first, at most the option
// "FileMRUCount" entries (read when the list is created), kept in the options
// store as "MRU"/"Item0", "Item1", ... Paths are compared exactly, letter case
// included (file names on this system are).

#include <QString>
#include <QStringList>

#include <cstdint>

class TCVFileMRUManager
{
public:
    TCVFileMRUManager();
    // Saves the list.
    ~TCVFileMRUManager();
    TCVFileMRUManager(const TCVFileMRUManager&) = delete;
    TCVFileMRUManager& operator=(const TCVFileMRUManager&) = delete;

    int32_t MaxCount() const { return m_MaxCount; }
    int32_t Count() const { return int32_t(m_Items.size()); }
    const QString& Item(int32_t index) const { return m_Items.at(index); }
    const QStringList& Items() const { return m_Items; }

    // Reads "Item0" up to the maximum, stopping at the first empty value.
    void Load();
    void Save() const;
    // The entry's index, or -1.
    bool Find(const QString& path, int32_t& index) const;
    // Moves a listed path to the top, or inserts it there and drops the
    // oldest entry beyond the maximum.
    void AddFile(const QString& path);
    // Empties every stored item of the list, then the list.
    void ClearList();

private:
    QStringList m_Items;
    int32_t m_MaxCount = 4;
};
