#include "platform/CVSaveFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
// How much is written between two hand-overs to the disk.
constexpr qint64 kWriteBackStep = qint64(8) << 20;
}

qint64 TCVSaveFile::writeData(const char* data, qint64 len)
{
    const qint64 written = QSaveFile::writeData(data, len);
    if (written > 0)
        FWritten += written;
    if (FWritten - FWrittenBack >= kWriteBackStep) {
        // Starts the disk writing the bytes that reached the file, without
        // waiting for it; errors show at the sync in Commit().
        if (const int fd = handle(); fd >= 0)
            ::sync_file_range(fd, FWrittenBack, 0, SYNC_FILE_RANGE_WRITE);
        FWrittenBack = FWritten;
    }
    return written;
}

bool TCVSaveFile::Commit()
{
    if (!isOpen())
        return false;
    QString why;
    if (error() != QFileDevice::NoError || !flush() || error() != QFileDevice::NoError) {
        why = errorString();
    } else if (const int fd = handle(); fd >= 0) {
        int rc;
        do
            rc = ::fsync(fd);
        while (rc != 0 && errno == EINTR);
        // EINVAL: a file that cannot be synced (nothing to wait for).
        if (rc != 0 && errno != EINVAL)
            why = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (why.isEmpty())
        return QSaveFile::commit();
    cancelWriting();
    QSaveFile::commit(); // removes the temporary file
    setErrorString(why);
    return false;
}

bool SaveFileWhole(const QString& fileName, const QByteArray& data, QString* errorText)
{
    TCVSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.Commit())
        return true;
    if (errorText != nullptr)
        *errorText = file.errorString();
    return false;
}
