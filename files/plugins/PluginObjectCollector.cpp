/*
 * Allocates zeroed handle records and holds them, with the host objects behind them, until Release
 * runs with no call in progress.
 */
#include "files/plugins/PluginObjectCollector.h"

#include <cstdlib>
#include <new>

CVPluginHandleHeader* NewPluginHandleRecord(int32_t operationCount)
{
    const size_t slots = operationCount > 0 ? size_t(operationCount) : 0;
    // Header and slots share one allocation, so a single free releases both; a negative count
    // gives a record without slots.
    void* memory = std::calloc(1, sizeof(CVPluginHandleHeader) + slots * sizeof(CVPluginRoutine));
    if (memory == nullptr)
        throw std::bad_alloc();
    return static_cast<CVPluginHandleHeader*>(memory);
}

TCVPluginObjectCollector::TCVPluginObjectCollector()
{
    m_Blocks.reserve(100);
}

TCVPluginObjectCollector::~TCVPluginObjectCollector()
{
    // Release does nothing at a depth above 0, so the depth is cleared first.
    m_CallDepth = 0;
    Release();
}

CVPluginHandleHeader* TCVPluginObjectCollector::AddTaggedBlock(int32_t tag, CVPluginHandleHeader* record)
{
    try {
        m_Blocks.push_back({tag, record});
    } catch (...) {
        // The record is taken over even on failure, so the caller must not free it.
        std::free(record);
        throw;
    }
    return record;
}

void TCVPluginObjectCollector::Release()
{
    if (m_CallDepth > 0)
        return;
    for (const TBlock& block : m_Blocks)
        std::free(block.Record);
    m_Blocks.clear();
    // Front to back: the objects go in the order they were collected.
    for (auto& object : m_Objects)
        object.reset();
    m_Objects.clear();
}
