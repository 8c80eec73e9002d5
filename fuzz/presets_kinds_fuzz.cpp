// Feeds arbitrary bytes to the gradient, captured-tip, custom-shape and
// image-stamp readers (the first byte picks the kind), and to the JPEG decoder.

#include "presets/CapturedLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PresetJpegLib.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

// Writes all but the first byte to a temporary file and lets one of four library readers load it,
// or decodes those bytes straight from memory as a JPEG. Gradient, tip and stamp libraries that
// load with items are also used briefly, since bad values may only matter after reading.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Static, so the path is made once and each later input in the process overwrites the same
    // file.
    static const QString folder = QDir::tempPath() + QStringLiteral("/presets_kinds_fuzz_%1")
                                                         .arg(QString::number(reinterpret_cast<quintptr>(&size)));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/input.lib");
    {
        // The inner scope closes and so flushes the file before a library opens it by name.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    }
    switch (data[0] % 5) {
    case 0: {
        TCVGradientLibrary library;
        if (library.LoadFromFile(path) && library.GetCount() > 0) {
            TCVGradientGeometry geometry;
            TCVGradientItem* item = library.GetGradientItem(0);
            GradientGeometryForSize(item, 40, 30, geometry);
            // The step 0.125 is exact in binary, so t takes nine values and ends on exactly 1.
            for (float t = 0.0f; t <= 1.0f; t += 0.125f)
                (void)GradientColorAt(geometry, t);
        }
        break;
    }
    case 1: {
        TCVCapturedLibrary library;
        if (library.LoadFromFile(path) && library.GetCount() > 0)
            library.SetActiveIndex(library.GetCount() - 1);
        break;
    }
    case 2: {
        TCVCustomShapeLibrary library;
        library.LoadFromFile(path);
        break;
    }
    case 3: {
        TCVImageStampLibrary library;
        if (library.LoadFromFile(path) && library.GetCount() > 0)
            library.SetActiveIndex(0);
        break;
    }
    default: {
        TCVJpegPicture picture;
        QString error;
        // Bit 3 of the choosing byte sets the flag: 4 passes 0, 9 passes 8.
        DecodeJpeg(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)), data[0] & 8,
                   1 << 22, picture, error);
        break;
    }
    }
    QFile::remove(path);
    return 0;
}
