// Feeds arbitrary bytes to the session file reader: a file it accepts changes
// only the session's own values; a file it refuses changes nothing.

#include "shell/SessionImportExportLib.h"
#include "shell/SessionManager.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static TCVSessionManager session;
    SessionManager = &session;
    const QString path = folder.filePath(QStringLiteral("Current Session.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    auto* settings = session.GetNewDocumentSettings();
    *settings = TCVSessionManager::TCVNewDocumentSettings {};
    const auto before = *settings;
    if (!LoadSessionFile(path)) {
        if (settings->Width != before.Width || settings->Height != before.Height
            || settings->Resolution != before.Resolution || settings->Unit != before.Unit)
            __builtin_trap();
        return 0;
    }
    // What was accepted is sound and writes back to the same values.
    if (settings->Width < -1 || settings->Height < -1 || settings->Resolution < 1 || settings->Unit < 0
        || settings->Unit > 4 || settings->BackgroundKind < 0 || settings->BackgroundKind > 1)
        __builtin_trap();
    const auto read = *settings;
    if (!SaveSessionFile(path) || !LoadSessionFile(path))
        __builtin_trap();
    const int32_t unit = read.Unit == 4 ? 0 : read.Unit;
    if (settings->Width != read.Width || settings->Height != read.Height || settings->Resolution != read.Resolution
        || settings->Unit != unit || settings->BackgroundKind != read.BackgroundKind
        || !SameTriple(settings->PaperColor, read.PaperColor))
        __builtin_trap();
    return 0;
}
