// The language-file reader: a damaged file is refused with an exception (or
// read as no language) and never read past its end.
#include "FuzzSupport.h"

#include "foundation/LanguageManager.h"

#include <QBuffer>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        const TCVLanguageFileHeader header = ReadLanguageFileHeader(buffer);
        const std::vector<TLangFileTableEntry> entries = ReadLanguageFileEntries(buffer, header.EntryCount);
        fuzz::Check(int64_t(entries.size()) == std::max<int64_t>(header.EntryCount, 0), "every entry is read");
        for (const TLangFileTableEntry& e : entries)
            fuzz::Check(e.Text.size() <= 512, "an entry's text fits its field");
    } catch (const std::exception&) {
    }

    // The whole manager on the file as main file and as a supplement in the
    // "Languages" folder of a program folder.
    const QString program = fuzz::Folder() + QStringLiteral("/program");
    const QString path = fuzz::WriteFile(QStringLiteral("program/Languages/Corvenna_EN.lng"), data, size);
    TCVLanguageManager manager(path, program);
    if (!manager.Loaded())
        fuzz::Check(manager.LanguageId() == 1031, "nothing loaded is German");
    TCVLanguageManager* previous = LanguageManager;
    LanguageManager = &manager;
    TranslateText(QStringLiteral("Abbrechen"));
    LanguageManager = previous;
    TCVLanguageFileManager files(program);
    for (int32_t i = 0; i < files.GetCount(); ++i)
        files.GetItem(i);
    return 0;
}
