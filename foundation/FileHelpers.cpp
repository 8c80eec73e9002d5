#include "foundation/FileHelpers.h"

#include <ctime>

#include <QFile>
#include <sys/stat.h>

int32_t GetFileDosDateTime(const QString& path)
{
    if (path.isEmpty())
        return -1;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    std::tm local {};
    const std::time_t seconds = st.st_mtim.tv_sec;
    if (::localtime_r(&seconds, &local) == nullptr)
        return -1;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return -1;
    const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5
                          | uint32_t(local.tm_mday);
    // A leap second (tm_sec 60) still fits the 5-bit field as 30.
    const uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5
                          | uint32_t(local.tm_sec / 2);
    return static_cast<int32_t>(date << 16 | time);
}
