// Feeds arbitrary bytes to the plug-in cache reader: the header and entry
// chain checks and the item records. An indexed file's entries all lie inside
// it, every replayable entry reads back whole, and reading never looks past
// the end of the bytes.

#include "files/plugins/PluginCache.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the end reaches the sanitizer.
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<TCVPluginCRCTableItem> index;
    const bool usable = IndexPluginCache(file, index);
    if (!usable && !index.empty())
        std::abort();
    for (const TCVPluginCRCTableItem& entry : index) {
        if (int64_t(entry.Position) + kPluginCacheEntryHeaderSize > file.size())
            std::abort();
        const int32_t count = uint8_t(file.at(qsizetype(entry.Position) + 4));
        TCVPluginCacheRecord record;
        for (int32_t n = 0; n <= count; ++n) {
            const bool read = ReadPluginCacheRecord(file, entry.Position, n, record);
            if (entry.Replayable && n < count && !read)
                std::abort();
        }
    }
    // Offsets a caller might pass: none reads outside the bytes.
    TCVPluginCacheRecord record;
    ReadPluginCacheRecord(file, 0, 0, record);
    ReadPluginCacheRecord(file, 0xFFFFFFF0u, 1, record);
    ReadPluginCacheRecord(file, uint32_t(size), -1, record);
    return 0;
}
