/*
 * Builds call tables, each a header followed directly by an array of routine pointers, and keeps a
 * list of tables by block id. An id is held once, as Add refuses one that is taken. Clear releases
 * owned tables with std::free, so an owned table must come from calloc or malloc, as those of
 * NewPluginBlockTable do.
 */
#include "files/plugins/PluginBlockHolder.h"

#include <algorithm>
#include <cstdlib>
#include <new>

CVPluginBlockHeader* NewPluginBlockTable(int32_t operationCount)
{
    const size_t slots = operationCount > 0 ? size_t(operationCount) : 0;
    void* memory = std::calloc(1, sizeof(CVPluginBlockHeader) + slots * sizeof(CVPluginRoutine));
    if (memory == nullptr)
        throw std::bad_alloc();
    auto* table = static_cast<CVPluginBlockHeader*>(memory);
    table->Version = CV_PLUGIN_BLOCK_VERSION;
    table->OperationCount = int32_t(slots);
    return table;
}

void SetPluginBlockOperation(CVPluginBlockHeader* table, int32_t slot, CVPluginRoutine routine)
{
    // The address table + 1 is the first byte after the header, where slot 1 sits at index 0.
    if (table != nullptr && slot >= 1 && slot <= table->OperationCount)
        reinterpret_cast<CVPluginRoutine*>(table + 1)[slot - 1] = routine;
}

TCVPluginBlockHolder::~TCVPluginBlockHolder()
{
    Clear();
}

void* TCVPluginBlockHolder::Find(int32_t id) const
{
    for (const TCVPluginBlockItem& item : m_Items)
        if (item.BlockId == id)
            return item.Table;
    return nullptr;
}

bool TCVPluginBlockHolder::Add(int32_t id, void* table, bool owned, void* ownerModule)
{
    if (Find(id) != nullptr)
        return false;
    m_Items.push_back({id, table, uint8_t(owned ? 1 : 0), ownerModule});
    return true;
}

void TCVPluginBlockHolder::RemoveOwnedBy(void* module)
{
    // The host's own items have a null owner, so a null module would remove them all. The tables
    // themselves are not freed here.
    if (module == nullptr)
        return;
    std::erase_if(m_Items, [module](const TCVPluginBlockItem& item) { return item.OwnerModule == module; });
}

void TCVPluginBlockHolder::Clear()
{
    for (const TCVPluginBlockItem& item : m_Items)
        if (item.Owned != 0)
            std::free(item.Table);
    m_Items.clear();
}
