// libFuzzer target: whole document files through the front end (the header
// check and the choice of the reader) into the chosen reader.
#include "CVDFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunCVDFile(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
