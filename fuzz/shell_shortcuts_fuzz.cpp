// Feeds arbitrary bytes to the shortcut-set reader: refused data leaves the
// list as it was; accepted data writes back to a set that reads the same.

#include "FuzzSupport.h"

#include "shell/MenuShortcutManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TCVShortcutList marker = {{skTool, 7, 8, 9}};
    TCVShortcutList list = marker;
    QString error;
    if (!ParseShortcutData(bytes, list, error)) {
        fuzz::Check(list == marker, "a refused set changes nothing");
        fuzz::Check(!error.isEmpty(), "a refused set says why");
        return 0;
    }
    for (const TCVShortcutItem& item : list)
        fuzz::Check(item.Kind <= skCustomCommand, "kinds are 0 to 2");
    TCVShortcutList again;
    fuzz::Check(ParseShortcutData(ShortcutDataOf(list), again, error) && again == list, "a set reads back");
    return 0;
}
