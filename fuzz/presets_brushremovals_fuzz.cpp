// The user's list of factory brushes taken out of the library: whatever it
// holds gives distinct, non-empty entries without line ends, and a list
// written from them reads back the same.
#include "FuzzSupport.h"

#include "presets/BrushLib.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList entries = ParseRemovedFactoryList(bytes);
    QSet<QString> seen;
    for (const QString& entry : entries) {
        fuzz::Check(!entry.isEmpty(), "no empty entry");
        fuzz::Check(!entry.contains(QLatin1Char('\n')) && !entry.endsWith(QLatin1Char('\r')), "no line end");
        fuzz::Check(!seen.contains(entry), "no repeated entry");
        seen.insert(entry);
    }
    if (!entries.isEmpty())
        fuzz::Check(ParseRemovedFactoryList((entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) == entries,
                    "the written list reads back");
    return 0;
}
