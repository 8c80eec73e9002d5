// Feeds arbitrary bytes to the colour swatch reader.

#include "presets/ColorSetLib.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<TCVColorSetEntry> colours;
    bool version1 = false;
    QString error;
    if (ParseColorSwatches(bytes, colours, version1, error)) {
        // What was read writes back to the same colours.
        std::vector<TCVColorSetEntry> again;
        ParseColorSwatches(MakeColorSwatches(colours), again, version1, error);
        if (again != colours)
            __builtin_trap();
    }
    return 0;
}
