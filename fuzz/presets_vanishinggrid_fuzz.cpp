// libFuzzer target: the vanishing-point grid presets file. The bytes become
// the user's preset file; loading must either add its presets or report the
// file, every preset must select, and saving must write the list back.

#include "presets/VanishingGridPresetManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString user = dir.filePath(PerspectiveGridPresetsFileName);
    {
        QFile file(user);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TCVPerspectiveGridPresetManager manager(QString(), user);
    manager.OnError = [](int32_t, const QString&) {};
    manager.LoadPresets();
    for (int32_t i = 0; i <= manager.PresetCount(); ++i)
        manager.SelectPreset(i);
    TCVPresetListFill list;
    manager.FillPresetList(list);
    if (manager.PresetCount() > 0)
        manager.AddPreset(QStringLiteral("fuzz"));
    return 0;
}
