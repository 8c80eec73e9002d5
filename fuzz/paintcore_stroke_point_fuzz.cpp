// Feeds arbitrary bytes to the stroke-point record reader: a record it takes
// must write back to the same bytes it describes and read again to itself.

#include "paintcore/PaintCore_PointsList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCVPaintCorePoint point {};
    if (!ReadPaintCorePoint(data, size, point))
        return 0;
    uint8_t bytes[kPaintCorePointSize];
    WritePaintCorePoint(point, bytes);
    TCVPaintCorePoint again {};
    if (!ReadPaintCorePoint(bytes, sizeof bytes, again))
        __builtin_trap();
    uint8_t bytesAgain[kPaintCorePointSize];
    WritePaintCorePoint(again, bytesAgain);
    if (std::memcmp(bytes, bytesAgain, sizeof bytes) != 0)
        __builtin_trap();
    return 0;
}
