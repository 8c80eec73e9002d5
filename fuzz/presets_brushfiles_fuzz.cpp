// The readers of the brush library's files: a brush-variant file (first
// input byte even) and the brush settings cache (odd). Whatever they read is
// a record inside every field's range; a cache that reads is written so that
// it reads back the same.
#include "FuzzSupport.h"

#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const TCVBrushKeys keys = TCVBrushKeys::Complete();
    const TCVBrushKeyRegistry registry(keys);
    if (data[0] % 2 == 0) {
        const QString path = fuzz::WriteFile(QStringLiteral("variant.xml"), data + 1, size - 1);
        TCVBrushSettings settings;
        InitBrushSettings(settings);
        QString name;
        ReadBrushVariantXml(path, name, settings, &keys);
        fuzz::Check(ValidateBrushSettings(settings, registry), "a variant file gives a record inside its ranges");
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::vector<TCVBrushCacheItem> items;
    if (!ReadBrushSettingsCache(bytes, 1031, registry, items)) {
        fuzz::Check(items.empty(), "a cache that does not read gives nothing");
        return 0;
    }
    std::vector<const TCVBrushCacheItem*> list;
    for (TCVBrushCacheItem& item : items) {
        fuzz::Check(ValidateBrushSettings(item.Settings, registry), "a cache record is inside its ranges");
        item.Name.truncate(254);
        list.push_back(&item);
    }
    std::vector<TCVBrushCacheItem> again;
    fuzz::Check(ReadBrushSettingsCache(WriteBrushSettingsCache(list, 1031), 1031, registry, again)
                    && again.size() == items.size(),
                "a written cache reads back");
    for (size_t i = 0; i < items.size(); ++i)
        fuzz::Check(again[i].Id == items[i].Id && again[i].Name == items[i].Name
                        && std::memcmp(&again[i].Settings, &items[i].Settings, sizeof(TCVBrushSettings)) == 0,
                    "a written cache item reads back the same");
    return 0;
}
