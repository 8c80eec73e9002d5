#pragma once

// The host's call tables and the tables plug-ins add, by block id.

#include "files/plugins/PluginInterface.h"

#include <cstdint>
#include <vector>

// A zeroed block table of the current block version with room for the given
// number of operations. The holder frees the tables it owns.
CVPluginBlockHeader* NewPluginBlockTable(int32_t operationCount);
// The slot (1 = first operation) of a table made by NewPluginBlockTable.
void SetPluginBlockOperation(CVPluginBlockHeader* table, int32_t slot, CVPluginRoutine routine);

class TCVPluginBlockHolder
{
public:
    struct TCVPluginBlockItem
    {
        int32_t BlockId;
        void* Table;
        uint8_t Owned;
        // The library whose call added the table (nullptr for the host's own);
        // its tables go when that library is unloaded.
        void* OwnerModule;
    };

    TCVPluginBlockHolder() = default;
    ~TCVPluginBlockHolder();
    TCVPluginBlockHolder(const TCVPluginBlockHolder&) = delete;
    TCVPluginBlockHolder& operator=(const TCVPluginBlockHolder&) = delete;

    // The table of the first item with that id; nullptr when none.
    void* Find(int32_t id) const;
    // False (and the first table kept) when the id is taken.
    bool Add(int32_t id, void* table, bool owned, void* ownerModule = nullptr);
    // Forgets every table the library added (the library is about to go).
    void RemoveOwnedBy(void* module);
    // Frees every owned table, then forgets all.
    void Clear();
    int32_t Count() const { return int32_t(m_Items.size()); }

private:
    std::vector<TCVPluginBlockItem> m_Items;
};
