/*
 * Keeps the recent-files list in memory and copies it to the options store. Load fills the list
 * and AddFile reorders it, but their changes reach the store only through Save, at the latest in
 * the destructor; ClearList writes at once. Without a preferences manager the list still works but
 * is not kept.
 */
#include "shell/FileMRUManager.h"

#include "foundation/PreferencesManager.h"

namespace {

const QString MRUSection = QStringLiteral("MRU");

QString ItemName(int32_t index)
{
    return QStringLiteral("Item") + QString::number(index);
}

} // namespace

TCVFileMRUManager::TCVFileMRUManager()
{
    if (PreferencesManager != nullptr)
        m_MaxCount = PreferencesManager->GetPreferences()->FileMRUCount;
}

TCVFileMRUManager::~TCVFileMRUManager()
{
    // An exception leaving a destructor would end the program, so a failed save is dropped.
    try {
        Save();
    } catch (...) {
    }
}

void TCVFileMRUManager::Load()
{
    m_Items.clear();
    if (PreferencesManager == nullptr)
        return;
    for (int32_t i = 0; i < m_MaxCount; ++i) {
        QString value;
        PreferencesManager->ReadString(MRUSection, ItemName(i), value, QString());
        if (value.isEmpty())
            break;
        m_Items.append(value);
    }
}

void TCVFileMRUManager::Save() const
{
    if (PreferencesManager == nullptr)
        return;
    for (int32_t i = 0; i < Count(); ++i)
        PreferencesManager->WriteString(MRUSection, ItemName(i), m_Items.at(i));
}

bool TCVFileMRUManager::Find(const QString& path, int32_t& index) const
{
    index = int32_t(m_Items.indexOf(path));
    return index >= 0;
}

void TCVFileMRUManager::AddFile(const QString& path)
{
    int32_t index = -1;
    if (Find(path, index)) {
        m_Items.move(index, 0);
        return;
    }
    m_Items.prepend(path);
    // With a maximum of 4, adding E to A, B, C, D leaves E, A, B, C.
    if (Count() > m_MaxCount)
        m_Items.removeLast();
}

void TCVFileMRUManager::ClearList()
{
    // Save writes just the entries in use, so the stored ones are emptied here while Count still
    // covers them; otherwise Load would bring them back.
    if (PreferencesManager != nullptr)
        for (int32_t i = 0; i < Count(); ++i)
            PreferencesManager->WriteString(MRUSection, ItemName(i), QString());
    m_Items.clear();
}
