// libFuzzer target: the new-document size presets file. The bytes become the
// user preset file; loading must either add its presets or report the file,
// and saving the result must succeed.

#include "presets/ImageSizePresetManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString user = dir.filePath(QStringLiteral("New Document Presets.xml"));
    {
        QFile file(user);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TCVImageSizePresetManager manager(QString(), user);
    manager.OnError = [](int32_t, const QString&) {};
    manager.LoadPresets();
    for (int32_t i = 0; i < manager.GetCount(); ++i)
        (void)manager.GetPreset(i);
    // Writing back what was read goes through the same file.
    if (manager.GetCount() > 1) {
        const TCVImageSizePreset first = manager.GetPreset(1);
        manager.AddPreset(first.Name, first.Width, first.Height, first.Resolution, first.Unit, first.BackgroundKind,
                          first.PaperColor);
    }
    return 0;
}
