#pragma once

// Keeps a picture of a control, enlarged scale times, in the folder that
// CORVENNA_KEEP_PICTURES names, to look at by eye; nothing when it is not set.

#include <QImage>
#include <QString>

inline void KeepPicture(const QImage& image, const QString& name, int scale = 1)
{
    const QString folder = qEnvironmentVariable("CORVENNA_KEEP_PICTURES");
    if (folder.isEmpty())
        return;
    image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
