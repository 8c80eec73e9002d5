// libFuzzer target: the version-5 document reader.
#include "CVDFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunCVDReader(data, size, 5);
    return 0;
}
