#pragma once
// What the fuzz targets share: a private folder for the files a reader wants
// to open, with the home and XDG folders pointed into it, and a check that
// stops the run with a crash report when a property does not hold.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// The folder of this run (removed when the run ends); home and the XDG
// folders lie inside it.
inline const QString& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/corvenna-fuzz-XXXXXX"));
    static const QString path = [] {
        if (!dir.isValid())
            std::abort();
        const QString p = dir.path();
        qputenv("HOME", QFile::encodeName(p));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(p + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(p + QStringLiteral("/system")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(p + QStringLiteral("/data")));
        return p;
    }();
    return path;
}

// Writes the input as a file of the run's folder and returns its path.
inline QString WriteFile(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = Folder() + QLatin1Char('/') + name;
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

inline void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property does not hold: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz
