// The user's list of factory items taken out of a library of papers,
// gradients, tips, shapes or stamps: whatever it holds gives distinct entries
// of a clean relative file and a name that fits a name field, and a list
// written from them reads back the same.
#include "FuzzSupport.h"

#include "presets/GenericPresetLib.h"

#include <QDir>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<TCVRemovedFactoryItem> entries = ParseRemovedFactoryItems(bytes);
    QSet<QString> seen;
    for (const TCVRemovedFactoryItem& entry : entries) {
        fuzz::Check(!entry.File.isEmpty() && !entry.File.startsWith(QLatin1Char('/')), "a relative file");
        fuzz::Check(QDir::cleanPath(entry.File) == entry.File && !entry.File.startsWith(QStringLiteral("../"))
                        && entry.File != QStringLiteral(".."),
                    "a file inside the folder");
        fuzz::Check(!entry.Name.isEmpty() && entry.Name.size() <= PresetNameMaxChars, "a name that fits its field");
        const QString key = entry.File + QLatin1Char('\t') + entry.Name;
        fuzz::Check(!seen.contains(key), "no repeated entry");
        seen.insert(key);
    }
    fuzz::Check(ParseRemovedFactoryItems(FormatRemovedFactoryItems(entries)) == entries, "the written list reads back");
    return 0;
}
