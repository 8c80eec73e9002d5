#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Every file the program saves goes through here. The bytes are written to a
// temporary file in the target's folder; Commit() pushes out what is still
// buffered, syncs it to the disk and only then renames it over the target.
// Any failed write, flush or sync discards the temporary file and leaves the
// old file as it was. A file destroyed without Commit() leaves nothing behind.
class TCVSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    // False, with the reason in errorString(), when anything written since
    // open() did not reach the disk or the rename failed.
    bool Commit();
    // QSaveFile's own commit() does not see a failing final flush (the disk
    // filled while the last buffer was written) and would put an empty or
    // cut file in place of the old one.
    bool commit() = delete;

protected:
    // Hands what was written so far to the disk every few megabytes, so that
    // a large file is mostly on the disk when Commit() syncs it.
    qint64 writeData(const char* data, qint64 len) override;

private:
    qint64 FWritten = 0;
    qint64 FWrittenBack = 0;
};

// Saves the bytes whole through TCVSaveFile. On failure the old file is kept,
// false returned and, when errorText is given, the reason put there.
bool SaveFileWhole(const QString& fileName, const QByteArray& data, QString* errorText = nullptr);
