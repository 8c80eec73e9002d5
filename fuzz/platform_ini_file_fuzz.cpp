// The INI reader of the portable profile: any bytes either load or are refused
// with an error; what loads writes back a text that reads back the same.
#include "FuzzSupport.h"

#include "platform/CVMemIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TCVMemIniFile ini{QString()};
    QString error;
    if (!ini.SetText(bytes, &error)) {
        fuzz::Check(!error.isEmpty(), "a refused text says why");
        fuzz::Check(ini.Sections().isEmpty(), "a refused text leaves nothing");
        return 0;
    }
    const QByteArray text = ini.Text();
    TCVMemIniFile again{QString()};
    fuzz::Check(again.SetText(text), "the written text reads back");
    fuzz::Check(again.Text() == text, "the written text reads back the same");
    const QStringList sections = ini.Sections();
    for (const QString& section : sections) {
        fuzz::Check(ini.SectionExists(section), "a listed section exists");
        ini.ReadInteger(section, QStringLiteral("MaxMemoryUsage"), -1);
        ini.ReadBool(section, QStringLiteral("UseProxy"), false);
        ini.ReadString(section, QStringLiteral("TempDir"), QString());
    }
    // Writing a value and a new section keeps the text readable.
    if (!sections.isEmpty())
        ini.WriteInteger(sections.first(), QStringLiteral("GridSize"), 12);
    ini.WriteString(QStringLiteral("Software\\Corvenna Studio\\2.0\\Settings"), QStringLiteral("A"), QStringLiteral("b"));
    TCVMemIniFile written{QString()};
    fuzz::Check(written.SetText(ini.Text()), "a changed file reads back");
    return 0;
}
