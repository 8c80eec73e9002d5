// The settings-file reader (sessions, presets, brush variants): any text is
// read without failing, and what it reads is written so that it reads back the
// same sections and items.
#include "FuzzSupport.h"

#include "foundation/CVExceptions.h"
#include "foundation/GenericXMLParserUTF8.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::WriteFile(QStringLiteral("settings.xml"), data, size);
    TGenericXMLParserUTF8 parser(path, true);
    for (const TXMLEntryUTF8& section : parser.Sections()) {
        const QString name = QString::fromUtf8(section.Name);
        for (const TXMLItemUTF8& item : section.Items) {
            const QString key = QString::fromUtf8(item.Key);
            parser.ReadString(name, key, QString());
            parser.ReadBool(name, key, false);
            parser.ReadColor(name, key, 0);
            // A value that is not a number raises the conversion error, as documented.
            try {
                parser.ReadInteger(name, key, 0);
            } catch (const EConvertError&) {
            }
        }
    }
    const QString copy = fuzz::Folder() + QStringLiteral("/copy.xml");
    TGenericXMLParserUTF8 writer(copy, false);
    writer.Sections() = parser.Sections();
    writer.SaveToFile();
    TGenericXMLParserUTF8 reread(copy, true);
    fuzz::Check(reread.Sections() == parser.Sections(), "what was read is written so that it reads back the same");
    return 0;
}
