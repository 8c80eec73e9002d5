// libFuzzer target: the version-4 compatibility reader (a version-5 body
// behind a version-4 header with the compatibility mark).
#include "CVDFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunCVDReader(data, size, 4, kCVDCompatibilityMark);
    return 0;
}
