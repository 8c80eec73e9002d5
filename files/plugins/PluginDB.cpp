/*
 * Keeps the registered plug-ins in the order they were added and finds them by id hash, by kind
 * and name or by index; Add only appends, so an index stays valid until Clear.
 */
#include "files/plugins/PluginDB.h"

#include "foundation/HashLib.h"

int32_t TCVPluginDB::Add(std::unique_ptr<TCVPluginItem> item)
{
    m_Items.push_back(std::move(item));
    return int32_t(m_Items.size()) - 1;
}

void TCVPluginDB::Clear()
{
    // Frees the items from last to first.
    while (!m_Items.empty())
        m_Items.pop_back();
}

int32_t TCVPluginDB::IndexOfHash(uint32_t hash) const
{
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i]->IdHash == hash)
            return int32_t(i);
    return -1;
}

int32_t TCVPluginDB::IndexOfId(const QByteArray& id) const
{
    return IndexOfHash(HashAnsiString(id));
}

int32_t TCVPluginDB::IndexOfKindName(const QString& name, uint8_t kind) const
{
    if (name.isNull())
        return -1;
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i]->Kind == kind && m_Items[i]->Name == name)
            return int32_t(i);
    return -1;
}

TCVPluginItem* TCVPluginDB::GetItem(int32_t index) const
{
    // A -1 from a failed search ends here as nullptr.
    return index >= 0 && index < GetCount() ? m_Items[size_t(index)].get() : nullptr;
}
