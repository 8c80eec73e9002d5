/*
 * Checks that a save replaces a file as a whole or not at all, both by the single call
 * SaveFileWhole and by a TCVSaveFile that is opened, written and committed. TFullDisk takes away
 * the room while it is in scope; the old contents and the folder listing are checked after it has
 * gone.
 */
#include "platform/CVSaveFile.h"

#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Contents(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sizes below and above the write buffer: the small one reaches the file only
// in the final flush, which a full disk must not let pass unnoticed.
TEST(SaveFile, AFullDiskKeepsTheOldFileWholeAndLeavesNoTemporaryFile)
{
    for (const qsizetype size : {qsizetype(1), qsizetype(3000), qsizetype(100000)}) {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("picture.png"));
        ASSERT_TRUE(SaveFileWhole(name, "old contents"));
        const QByteArray data(size, 'x');
        // Both results start as true, so the checks below pass only if the saves really reported
        // failure.
        bool written = true;
        QString why;
        bool streamed = true;
        {
            TFullDisk full;
            ASSERT_TRUE(full.Active());
            written = SaveFileWhole(name, data, &why);
            TCVSaveFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The result is not checked here, because buffered data can seem written; Commit has
            // to report the failure.
            file.write(data);
            streamed = file.Commit();
            EXPECT_FALSE(file.errorString().isEmpty()) << size;
        }
        EXPECT_FALSE(written) << size;
        EXPECT_FALSE(streamed) << size;
        EXPECT_FALSE(why.isEmpty()) << size;
        EXPECT_EQ(Contents(name), QByteArray("old contents")) << size;
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("picture.png")})
            << size;
        // With room again the same save goes through.
        EXPECT_TRUE(SaveFileWhole(name, data)) << size;
        EXPECT_EQ(Contents(name), data) << size;
    }
}

TEST(SaveFile, AFileThatCannotBeCreatedReportsWhy)
{
    QTemporaryDir dir;
    QString why;
    EXPECT_FALSE(SaveFileWhole(dir.filePath(QStringLiteral("missing/folder/file")), "x", &why));
    EXPECT_FALSE(why.isEmpty());
    TCVSaveFile unopened(dir.filePath(QStringLiteral("never")));
    // Without an open there is nothing to commit, and no empty file may appear under the name.
    EXPECT_FALSE(unopened.Commit());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never"))));
}

} // namespace
