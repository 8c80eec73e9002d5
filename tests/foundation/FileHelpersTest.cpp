/*
 * Runs the file helpers on real files in temporary folders and checks both their results and what
 * is left on disk. Tests that touch the disk each build their own QTemporaryDir, which goes away
 * with its contents when the test ends. Several helpers report failure through a value such as
 * false, 0 or -1, while MakeUniqueFileName and ReadFixedWideString throw EFileError. The deletion
 * tests also watch files outside the target, since a followed link would destroy them.
 */
#include "foundation/FileHelpers.h"

#include "foundation/CVExceptions.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates or overwrites the file; false means that opening it or setting the time failed.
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
    // The date sits in the high 16 bits and the time in the low 16. Seconds are stored in steps of
    // two, so 8 becomes 4. Year 2107 is 1980 + 127, the largest a seven-bit year can hold. Its
    // valid result is negative, so only -1 itself means failure.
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

namespace {

// Leaves a file of exactly one byte, a size CheckedHelpers relies on. A failed ASSERT_TRUE returns
// from this helper only, not from the calling test.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

} // namespace

TEST(FileHelpers, FindFilesRecursiveIsSortedDepthFirstAndIgnoresCase)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(ForceFoldersChecked(JoinPath(root, QStringLiteral("b/deep/er"))));
    ASSERT_TRUE(ForceFoldersChecked(JoinPath(root, QStringLiteral("~skip"))));
    // The mixed case tests the comparison, and a.lngx tests that an extension must match in full.
    Touch(JoinPath(root, QStringLiteral("c.LNG")));
    Touch(JoinPath(root, QStringLiteral("a.lng")));
    Touch(JoinPath(root, QStringLiteral("a.lngx")));
    Touch(JoinPath(root, QStringLiteral("b/deep/er/z.Lng")));
    Touch(JoinPath(root, QStringLiteral("b/y.lng")));
    Touch(JoinPath(root, QStringLiteral("~skip/s.lng")));
    Touch(JoinPath(root, QStringLiteral("~t.lng")));
    // A linked folder is not entered (it could lead outside or round in a loop).
    ASSERT_TRUE(QFile::link(root, JoinPath(root, QStringLiteral("loop"))));

    QStringList found;
    FindFilesRecursive(root, QStringLiteral(".LNG"), found);
    // Files and folders are sorted together by name, and a folder's contents appear at its place:
    // b/deep/er/z.Lng comes before b/y.lng, and both before c.LNG.
    const QStringList expected {JoinPath(root, QStringLiteral("a.lng")), JoinPath(root, QStringLiteral("b/deep/er/z.Lng")),
                                JoinPath(root, QStringLiteral("b/y.lng")), JoinPath(root, QStringLiteral("c.LNG")),
                                JoinPath(root, QStringLiteral("~skip/s.lng")), JoinPath(root, QStringLiteral("~t.lng"))};
    EXPECT_EQ(found, expected);

    QStringList skipping;
    FindFilesRecursiveSkipping(root, QStringLiteral(".lng"), skipping, QLatin1Char('~'));
    // A leading '~' excludes both the file ~t.lng and the contents of ~skip, which are the last
    // two entries.
    EXPECT_EQ(skipping, expected.mid(0, 4));

    Touch(JoinPath(root, QStringLiteral("b/README")));
    QStringList plain;
    FindFilesRecursive(root, QString(), plain);
    // A null extension selects only files without one, so the .lng files stay out.
    EXPECT_EQ(plain, QStringList {JoinPath(root, QStringLiteral("b/README"))});

    QStringList folders;
    ListSubfolders(root, folders);
    // Only direct children count: b/deep and the link loop are absent.
    EXPECT_EQ(folders, (QStringList {JoinPath(root, QStringLiteral("b")), JoinPath(root, QStringLiteral("~skip"))}));
}

TEST(FileHelpers, MakeUniqueFileNamePutsTheCounterBeforeTheRealSuffixAndFailsWhenExhausted)
{
    QTemporaryDir dir;
    struct Case {
        const char* existing;
        const char* expected;
    };
    // The counter starts at 0 and goes before the extension, but a leading dot starts no
    // extension, so .hidden becomes .hidden-0. A free name comes back unchanged.
    const Case cases[] = {{"free.png", "free.png"}, {"pic.png", "pic-0.png"}, {"photo.jpeg", "photo-0.jpeg"},
                          {"README", "README-0"}, {".hidden", ".hidden-0"}};
    for (const Case& c : cases) {
        const QString path = JoinPath(dir.path(), QString::fromLatin1(c.existing));
        if (QString::fromLatin1(c.existing) != QLatin1String("free.png"))
            Touch(path);
        EXPECT_EQ(MakeUniqueFileName(path), JoinPath(dir.path(), QString::fromLatin1(c.expected))) << c.existing;
    }
    const QString pic = JoinPath(dir.path(), QStringLiteral("pic.png"));
    Touch(JoinPath(dir.path(), QStringLiteral("pic-0.png")));
    EXPECT_EQ(MakeUniqueFileName(pic), JoinPath(dir.path(), QStringLiteral("pic-1.png")));
    // Together with pic-0 this takes the counters 0 to 20. The helper must then throw, because
    // returning a taken name could make the caller overwrite that file.
    for (int n = 1; n <= 20; ++n)
        Touch(JoinPath(dir.path(), QStringLiteral("pic-%1.png").arg(n)));
    try {
        MakeUniqueFileName(pic);
        FAIL() << "an existing name was handed back";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Code(), 10001);
    }
}

TEST(FileHelpers, CheckedHelpers)
{
    QTemporaryDir dir;
    const QString a = JoinPath(dir.path(), QStringLiteral("a.txt"));
    const QString b = JoinPath(dir.path(), QStringLiteral("b.txt"));
    Touch(a);
    {
        // The inner scope closes the file, so its 7 bytes are written out before the copy.
        QFile f(b);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // True as the third argument means an existing target is kept.
    EXPECT_FALSE(CopyFileChecked(a, b, true));
    EXPECT_EQ(GetFileSize64(b), 7);
    EXPECT_TRUE(CopyFileChecked(a, b, false));
    EXPECT_EQ(GetFileSize64(b), 1);
    // A missing file also gives 0, so the size alone cannot show whether a file exists.
    EXPECT_EQ(GetFileSize64(JoinPath(dir.path(), QStringLiteral("none"))), 0);
    // Doubled separators inside a path are folded.
    EXPECT_TRUE(RenameFileChecked(dir.path() + QStringLiteral("//a.txt"), JoinPath(dir.path(), QStringLiteral("c.txt"))));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(DeleteFileChecked(JoinPath(dir.path(), QStringLiteral("c.txt"))));
    EXPECT_FALSE(DeleteFileChecked(JoinPath(dir.path(), QStringLiteral("c.txt"))));
    EXPECT_FALSE(DeleteFileChecked(dir.path()));
    // A path that starts with two separators keeps its doubled separators, unlike the rename
    // source above.
    EXPECT_EQ(NormalizeFilePath(QStringLiteral("//server//x")), QStringLiteral("//server//x"));
    EXPECT_EQ(JoinPath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
}

TEST(FileHelpers, DeleteFolderTreeStaysInsideTheFolder)
{
    QTemporaryDir dir;
    const QString outside = JoinPath(dir.path(), QStringLiteral("outside"));
    const QString victim = JoinPath(dir.path(), QStringLiteral("victim"));
    ASSERT_TRUE(ForceFoldersChecked(outside));
    ASSERT_TRUE(ForceFoldersChecked(JoinPath(victim, QStringLiteral("sub"))));
    Touch(JoinPath(outside, QStringLiteral("precious")));
    Touch(JoinPath(victim, QStringLiteral("sub/f")));
    // Deleting must remove this link itself and never go through it to outside.
    ASSERT_TRUE(QFile::link(outside, JoinPath(victim, QStringLiteral("sub/link"))));
    const QString linkedFolder = JoinPath(dir.path(), QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(outside, linkedFolder));

    // A link given as the folder to delete is refused, while a trailing slash on a real folder is
    // accepted.
    EXPECT_FALSE(DeleteFolderTree(linkedFolder));
    EXPECT_FALSE(DeleteFolderTree(QString()));
    EXPECT_TRUE(DeleteFolderTree(victim + QLatin1Char('/')));
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFile::exists(JoinPath(outside, QStringLiteral("precious"))));
}

TEST(FileHelpers, DeleteFolderTreeSparesTheHomeFolderAndWhatHoldsIt)
{
    // A home folder of the test's own: the guard is never pointed at a real one.
    QTemporaryDir dir;
    // The temporary folder may itself be reached through a link; the canonical path keeps
    // comparisons with the home folder exact.
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    const QString outer = JoinPath(canonical, QStringLiteral("outer"));
    const QString home = JoinPath(outer, QStringLiteral("home"));
    ASSERT_TRUE(ForceFoldersChecked(JoinPath(home, QStringLiteral("sub"))));
    Touch(JoinPath(home, QStringLiteral("precious")));
    Touch(JoinPath(home, QStringLiteral("sub/f")));
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    // If the new HOME were not in effect, this stops the test before anything is deleted.
    ASSERT_EQ(QDir::homePath(), home);

    // The order matters: sub/.. needs sub to exist on disk, so the row that deletes sub comes
    // last.
    const struct {
        QString folder;
        bool deleted;
    } cases[] = {
        {home, false},
        {home + QStringLiteral("/"), false},
        {JoinPath(home, QStringLiteral("sub/..")), false},
        {outer, false},
        {JoinPath(home, QStringLiteral("sub")), true},  // inside the home folder is fine
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(DeleteFolderTree(c.folder), c.deleted);
        EXPECT_TRUE(QFile::exists(JoinPath(home, QStringLiteral("precious"))));
    }
    EXPECT_FALSE(QFileInfo::exists(JoinPath(home, QStringLiteral("sub"))));
    // The environment belongs to the whole process, so later tests would otherwise see the
    // temporary home.
    qputenv("HOME", savedHome);

    // The rule itself looks at paths only, so the root can be named without risk.
    const struct {
        const char* folder;
        const char* home;
        bool isProtected;
    } rules[] = {
        {"/", "/srv/user", true},   {"/", "", true},          {"", "/srv/user", true},
        {"/srv", "/srv/user", true}, {"/srv/user", "/srv/user", true},
        {"/srv/user/x", "/srv/user", false}, {"/srv/username", "/srv/user", false},
        {"/srv/other", "/srv/user", false},  {"/srv", "", false},
    };
    // Folders are compared by whole path parts: /srv holds /srv/user and is protected, while
    // /srv/username only shares its first letters and is not.
    for (const auto& r : rules)
        EXPECT_EQ(IsProtectedFolder(QString::fromLatin1(r.folder), QString::fromLatin1(r.home)), r.isProtected)
            << r.folder << " home " << r.home;
}

TEST(FileHelpers, FixedWideStrings)
{
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    // Each string fills a fixed number of 16-bit units with no stored length: 6 * 2 + 3 * 2 = 18
    // bytes. The reader must therefore repeat the same widths in the same order.
    WriteFixedWideString(buffer, QStringLiteral("Grün"), 6);
    WriteFixedWideString(buffer, QStringLiteral("abcdef"), 3);
    EXPECT_EQ(buffer.size(), 18);
    buffer.seek(0);
    EXPECT_EQ(ReadFixedWideString(buffer, 6), QStringLiteral("Grün"));
    EXPECT_EQ(ReadFixedWideString(buffer, 3), QStringLiteral("abc"));
    // Nothing is left to read, and that throws instead of giving a short text.
    EXPECT_THROW(ReadFixedWideString(buffer, 1), EFileError);
}
