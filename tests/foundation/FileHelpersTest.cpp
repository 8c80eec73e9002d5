#include "foundation/FileHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool WriteFileWithDate(const QString& path, const QDateTime& when)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("data");
    f.flush(); // a write at close would set the time again
    return f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

TEST(GetFileDosDateTime, PacksTheLocalLastWriteTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QDateTime when;
        int32_t expected;
    };
    const Case cases[] = {
        // 2021-03-04 05:06:08: date (41 << 9 | 3 << 5 | 4), time (5 << 11 | 6 << 5 | 4)
        {QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8)), int32_t((41u << 9 | 3u << 5 | 4u) << 16 | (5u << 11 | 6u << 5 | 4u))},
        // odd seconds are halved downwards
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 1)), int32_t((0u << 9 | 1u << 5 | 1u) << 16)},
        // the high bit of the year field makes the value negative
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58)),
         int32_t((127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u))},
        // before 1980 there is no DOS date
        {QDateTime(QDate(1979, 12, 31), QTime(23, 59, 58)), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when.toString(Qt::ISODate).toStdString());
        const QString path = dir.filePath("file.bin");
        ASSERT_TRUE(WriteFileWithDate(path, c.when));
        EXPECT_EQ(GetFileDosDateTime(path), c.expected);
    }
}

TEST(GetFileDosDateTime, FoldersAndMissingFilesGiveMinusOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(GetFileDosDateTime(dir.path()), -1);
    EXPECT_EQ(GetFileDosDateTime(dir.filePath("missing.txt")), -1);
    EXPECT_EQ(GetFileDosDateTime(QString()), -1);
}
