// The version-record search of the system report: any file is searched
// without crashing, and the chunked search finds the same record as a search
// of the whole file at once, whatever the chunk size.
#include "FuzzSupport.h"

#include "shell/DebugLib.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 chunk = 24 + data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer chunked;
    chunked.setData(bytes);
    chunked.open(QIODevice::ReadOnly);
    uint16_t a[4] = {};
    const bool foundChunked = FindFileVersionRecord(chunked, a, chunk);
    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    uint16_t b[4] = {};
    const bool foundWhole = FindFileVersionRecord(whole, b, qint64(bytes.size()) + 24);
    fuzz::Check(foundChunked == foundWhole, "chunked and whole searches agree");
    if (foundChunked)
        fuzz::Check(a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3], "the same record is found");
    return 0;
}
