// The brush-package reader: a package that reads holds only entries under a
// "<category>/<file>" name that stays a plain category and file name, each
// within the size caps; a package built on top of the input (as an export
// into an existing file does) is either refused or reads back with the new
// entry.
#include "FuzzSupport.h"

#include "presets/BrushImportExport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TCVPackageContents contents;
    if (ReadBrushPackage(bytes, contents)) {
        int64_t total = 0;
        for (const TCVPackageEntry& entry : contents.Entries) {
            QString category;
            QString file;
            fuzz::Check(SplitPackageEntryName(entry.Category + QLatin1Char('/') + entry.FileName, category, file)
                            && category == entry.Category && file == entry.FileName,
                        "an entry name is a clean category and file name");
            fuzz::Check(!entry.Category.contains(QLatin1Char('/')) && !entry.FileName.contains(QLatin1Char('/'))
                            && !entry.Category.contains(QLatin1Char('\\')) && entry.Category != u".."
                            && entry.FileName != u"..",
                        "an entry name holds no path");
            fuzz::Check(entry.Data.size() <= (entry.IsXml ? MaxPackageXmlSize : MaxPackageJpegSize),
                        "an entry stays within its cap");
            total += entry.Data.size();
        }
        fuzz::Check(total <= MaxPackageContentSize, "the entries stay within the package cap");
        fuzz::Check(int64_t(contents.Entries.size()) <= MaxPackageEntries, "the entry count stays within its cap");
    } else {
        fuzz::Check(contents.Entries.empty(), "a package that does not read gives nothing");
    }
    if (size > 0 && data[0] % 4 == 0) {
        const QByteArray written =
            WriteBrushPackage(bytes, {{QStringLiteral("Kat\\neu.xml"), QByteArray("<v/>")}}, QStringLiteral("c"));
        if (!written.isEmpty() && ReadBrushPackage(written, contents)) {
            bool found = false;
            for (const TCVPackageEntry& entry : contents.Entries)
                found = found || (entry.Category == u"Kat" && entry.FileName == u"neu.xml" && entry.Data == "<v/>");
            fuzz::Check(found, "the added entry reads back");
        }
    }
    return 0;
}
