#pragma once

// Everything the host makes for a plug-in during a call (handle records and the
// objects behind them) is collected here and freed when the outermost plug-in
// call returns; a plug-in never frees host memory itself.

#include "files/plugins/PluginInterface.h"

#include <cstdint>
#include <memory>
#include <vector>

// A handle record with room for the given number of operation slots, zeroed.
// Records collected with AddBlock are freed by the collector.
CVPluginHandleHeader* NewPluginHandleRecord(int32_t operationCount);

class TCVPluginObjectCollector
{
public:
    TCVPluginObjectCollector();
    ~TCVPluginObjectCollector();
    TCVPluginObjectCollector(const TCVPluginObjectCollector&) = delete;
    TCVPluginObjectCollector& operator=(const TCVPluginObjectCollector&) = delete;

    void BeginCall() { ++m_CallDepth; }
    void EndCall()
    {
        if (m_CallDepth > 0)
            --m_CallDepth;
    }
    int32_t CallDepth() const { return m_CallDepth; }

    // Takes over a record made by NewPluginHandleRecord and returns it.
    CVPluginHandleHeader* AddBlock(CVPluginHandleHeader* record) { return AddTaggedBlock(0, record); }
    CVPluginHandleHeader* AddTaggedBlock(int32_t tag, CVPluginHandleHeader* record);

    // Whether the record is one collected with that tag (a plug-in hands back
    // only what the host gave it).
    bool HoldsBlock(const CVPluginHandleHeader* record, int32_t tag) const
    {
        for (const TBlock& block : m_Blocks)
            if (block.Record == record)
                return block.Tag == tag;
        return false;
    }

    // Takes over an object and returns it.
    template<class T>
    T* AddObject(std::unique_ptr<T> object)
    {
        T* raw = object.release();
        m_Objects.emplace_back(raw, [](void* p) { delete static_cast<T*>(p); });
        return raw;
    }

    // Nothing while a call is in progress; otherwise frees every record, then
    // every object in the order they were collected.
    void Release();

    int32_t BlockCount() const { return int32_t(m_Blocks.size()); }
    int32_t ObjectCount() const { return int32_t(m_Objects.size()); }

private:
    struct TBlock
    {
        int32_t Tag;
        CVPluginHandleHeader* Record;
    };
    std::vector<TBlock> m_Blocks;
    std::vector<std::unique_ptr<void, void (*)(void*)>> m_Objects;
    int32_t m_CallDepth = 0;
};
