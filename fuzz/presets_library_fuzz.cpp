// Feeds arbitrary bytes to the library-file reader (as a paper library file)
// and to the preset preview cache.

#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Runs the same bytes through two readers in turn, sharing one temporary path. A library that
// loads with items gets its last one made active and a grain read at extreme coordinates; the file
// is then written afresh for the cache, whose lookup values also come from the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/presets_library_fuzz_%1.pap")
                                                       .arg(QString::number(reinterpret_cast<quintptr>(&size)));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TCVPaperLibrary library;
    if (library.LoadFromFile(path) && library.GetCount() > 0) {
        library.SetActiveIndex(library.GetCount() - 1);
        (void)library.GetGrain(-3, 70000);
        if (library.GetCount() > 1)
            library.DeleteItem(0);
    }
    QFile::remove(path);

    // The same bytes as a preview cache.
    QFile cacheFile(path);
    if (cacheFile.open(QIODevice::WriteOnly)) {
        cacheFile.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        // This file object lives until the function returns, so it must be closed here for the
        // cache to see all the bytes.
        cacheFile.close();
        TCVPresetImgCache cache;
        cache.Open(path);
        int32_t key = 0;
        // The key takes bytes 1 to 4, hence the five; shorter input looks up key 0.
        if (size >= 5)
            std::memcpy(&key, data + 1, sizeof key);  // the input has no alignment
        if (cache.Find(key, size > 0 ? data[0] : 0)) {
            QImage bitmap(16, 16, QImage::Format_RGB32);
            for (int i = 0; i < 4; ++i)
                cache.ReadBitmap(bitmap);
        }
        QFile::remove(path);
    }
    return 0;
}
