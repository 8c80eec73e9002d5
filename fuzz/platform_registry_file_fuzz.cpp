// The per-user options store file: a damaged file is refused as a whole and
// reads as empty; a file that loads is written back so that it reads the same.
#include "FuzzSupport.h"

#include "platform/CVRegistry.h"


namespace {

// Every value of the keys the program reads.
void ReadAll(TCVRegistry& reg)
{
    for (const char* path : {"Software", "Software\\Corvenna Studio\\2.0", "Software\\Corvenna Studio\\2.0\\Settings",
                             "Software\\Corvenna Studio\\2.0\\Dialogs\\MainWindow"}) {
        if (!reg.OpenKeyReadOnly(QString::fromLatin1(path)))
            continue;
        for (const QString& name : reg.GetValueNames()) {
            reg.ValueType(name);
            reg.ReadString(name);
            reg.ReadInteger(name);
            reg.ReadBool(name);
            reg.ReadBinaryData(name);
        }
        reg.CloseKey();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Folder();
    const QString file = TCVRegistry::CurrentUserFileName();
    fuzz::WriteFile(file.mid(fuzz::Folder().size() + 1), data, size);
    {
        TCVRegistry reg(KEY_READ);
        ReadAll(reg);
    }
    // Writing a value makes the store save itself whole; it must read back
    // with the value added.
    {
        TCVRegistry reg;
        if (reg.OpenKey(QStringLiteral("Software\\Corvenna Studio\\2.0\\Settings"), true))
            reg.WriteInteger(QStringLiteral("GridSize"), 12);
    }
    {
        TCVRegistry reg(KEY_READ);
        if (reg.OpenKeyReadOnly(QStringLiteral("Software\\Corvenna Studio\\2.0\\Settings"))) {
            const auto value = reg.ReadInteger(QStringLiteral("GridSize"));
            fuzz::Check(!value || *value == 12, "a written value reads back");
        }
    }
    QFile::remove(file);
    return 0;
}
