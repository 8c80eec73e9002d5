// The update-info reader: any file is read without crashing; a file it
// accepts answers the same when read again, and a refused one reports both
// flags false.
#include "FuzzSupport.h"

#include "shell/TolvexClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::WriteFile(QStringLiteral("Corvenna-Update.xml"), data, size);
    bool available = true;
    bool installed = true;
    const bool ok = ReadUpdateInfo(path, available, installed);
    if (!ok)
        fuzz::Check(!available && !installed, "a refused file reports no update");
    bool again = false;
    bool againInstalled = false;
    fuzz::Check(ReadUpdateInfo(path, again, againInstalled) == ok && again == available && againInstalled == installed,
                "reading is repeatable");
    return 0;
}
