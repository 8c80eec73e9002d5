// libFuzzer target: the reader of the older version-4 document layout.
#include "CVDFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunCVDReader(data, size, 4);
    return 0;
}
