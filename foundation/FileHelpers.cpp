/*
 * Joins and normalises paths, runs checked file and folder operations, walks folder trees and
 * reads or writes fixed-width UTF-16 fields. The file operations pass their paths through
 * NormalizeFilePath first and then convert them to std::filesystem paths or hand them to Qt. The
 * checked operations report failure as false, while MakeUniqueFileName and the two stream routines
 * raise EFileError. Links are examined with symlink_status wherever following one would be wrong,
 * so deleting and searching stay inside the tree they were given.
 */
#include "foundation/FileHelpers.h"

#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "platform/CVSaveFile.h"

#include <algorithm>
#include <vector>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Goes through QFile's own name encoding, so std::filesystem and the QFile calls address the same
// bytes on disk. FromFsPath is the reverse.
fs::path ToFsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString FromFsPath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Looks at the entry itself, so a link whose target is gone still counts as existing. An entry
// that cannot be examined, for instance for lack of permission, counts as absent.
bool EntryExists(const QString& path)
{
    std::error_code ec;
    return fs::symlink_status(ToFsPath(path), ec).type() != fs::file_type::not_found && !ec;
}

// The entries of a folder sorted by name (the file system gives no stable order).
std::vector<fs::directory_entry> SortedEntries(const QString& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The error_code forms do not raise. A missing or unreadable folder gives an empty list, and
    // an error midway ends the list with what was read so far.
    for (fs::directory_iterator it(ToFsPath(folder), ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Compares raw bytes, not by language rules: "B" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    return entries;
}

void FindFiles(const QString& folder, const QString& extension, QStringList& list, QChar prefix, bool skip)
{
    for (const fs::directory_entry& entry : SortedEntries(folder)) {
        const QString name = FromFsPath(entry.path().filename());
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // Comes before the folder test, so a skipped folder takes its whole subtree with it.
        if (skip && name.startsWith(prefix))
            continue;
        std::error_code ec;
        // The status of the link itself: a linked folder is not a directory here, so a link
        // pointing back up the tree cannot make the recursion endless.
        const fs::file_status status = entry.symlink_status(ec);
        if (ec)
            continue;
        if (fs::is_directory(status)) {
            FindFiles(JoinPath(folder, name), extension, list, prefix, skip);
            continue;
        }
        // A link to a folder is a folder that is not entered, never a file.
        if (fs::is_symlink(status) && fs::is_directory(entry.status(ec)))
            continue;
        // A name without a dot has the empty extension.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The suffix keeps its dot and starts at the last one: "a.tar.gz" has ".gz", so extension
        // must be given as ".gz".
        const QString suffix = dot < 0 ? QString() : name.mid(dot);
        if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
            list.append(JoinPath(folder, name));
    }
}

} // namespace

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    QString n = name;
    // A leading "/" in name would double the separator: "a" and "/b" give "a/b". With an empty
    // folder the name was already returned untouched.
    while (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return IncludeTrailingPathDelimiter(folder) + n;
}

QString IncludeTrailingPathDelimiter(const QString& folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString NormalizeFilePath(const QString& path)
{
    if (path.size() < 2 || (path.at(0) == QLatin1Char('/') && path.at(1) == QLatin1Char('/')))
        return path;
    QString result;
    result.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        result.append(path.at(i));
        // Skips the second "/" of a pair without looking further, so "a//b" becomes "a/b" but
        // "a///b" becomes "a//b".
        if (path.at(i) == QLatin1Char('/') && i + 1 < path.size() && path.at(i + 1) == QLatin1Char('/'))
            ++i;
    }
    return result;
}

int32_t GetFileDosDateTime(const QString& path)
{
    if (path.isEmpty())
        return -1;
    struct stat st {};
    // stat follows links, so a link reports the time of the file it points to.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    std::tm local {};
    const std::time_t seconds = st.st_mtim.tv_sec;
    if (::localtime_r(&seconds, &local) == nullptr)
        return -1;
    const int year = local.tm_year + 1900;
    // The year has 7 bits, 0 to 127 counted from 1980.
    if (year < 1980 || year > 2107)
        return -1;
    // For 2024-03-15 the date is 44 << 9 | 3 << 5 | 15 = 0x586F, and for 13:45:30 the time is 13
    // << 11 | 45 << 5 | 15 = 0x6DAF.
    const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5
                          | uint32_t(local.tm_mday);
    // A leap second (tm_sec 60) still fits the 5-bit field as 30.
    const uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5
                          | uint32_t(local.tm_sec / 2);
    // From 2044 on the top bit is set and the result is negative, so callers must compare with -1
    // and not test for less than 0. No real date packs to -1, since that would need month 15.
    return static_cast<int32_t>(date << 16 | time);
}

bool DeleteFileChecked(const QString& path)
{
    const QString p = NormalizeFilePath(path);
    if (p.isEmpty())
        return false;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(ToFsPath(p), ec);
    // A link to a folder passes this test, and remove then takes away the link, not the folder.
    if (ec || fs::is_directory(status))
        return false;
    return fs::remove(ToFsPath(p), ec) && !ec;
}

bool RenameFileChecked(const QString& oldPath, const QString& newPath)
{
    const QString from = NormalizeFilePath(oldPath);
    const QString to = NormalizeFilePath(newPath);
    // rename would silently replace an existing file, hence the test of the target. Renaming a
    // path to itself fails for the same reason.
    if (from.isEmpty() || to.isEmpty() || !EntryExists(from) || EntryExists(to))
        return false;
    std::error_code ec;
    fs::rename(ToFsPath(from), ToFsPath(to), ec);
    return !ec;
}

bool CopyFileChecked(const QString& source, const QString& target, bool failIfExists)
{
    const QString from = NormalizeFilePath(source);
    const QString to = NormalizeFilePath(target);
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (failIfExists && EntryExists(to))
        return false;
    // The source is opened first, so an unreadable source ends the call before the target is
    // opened for writing.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    TCVSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    // Each read or write failure above returns before this step, which puts the finished copy in
    // place.
    return out.Commit();
}

bool ForceFoldersChecked(const QString& path)
{
    const QString p = NormalizeFilePath(path);
    if (p.isEmpty())
        return false;
    return QDir().mkpath(p);
}

// Both paths must be canonical: a trailing "/" adds an empty last part, and "/home/" would no
// longer match as a parent of "/home/u".
bool IsProtectedFolder(const QString& canonicalFolder, const QString& canonicalHome)
{
    const fs::path target = ToFsPath(canonicalFolder);
    if (target.empty() || target == target.root_path())
        return true;
    // With the home folder unknown, only the root and an empty path are protected.
    if (canonicalHome.isEmpty())
        return false;
    const fs::path home = ToFsPath(canonicalHome);
    // The home folder itself or a folder above it: every part of the target starts the home path.
    const auto [t, h] = std::mismatch(target.begin(), target.end(), home.begin(), home.end());
    // Whole parts are compared: "/home" is used up against "/home/u" and is protected, while
    // "/home/u/docs" stops at "docs" and is not.
    return t == target.end();
}

bool DeleteFolderTree(const QString& folder)
{
    const QString p = StripTrailingBackslash(NormalizeFilePath(folder));
    if (p.isEmpty())
        return false;
    std::error_code ec;
    const fs::path target = fs::absolute(ToFsPath(p), ec);
    if (ec)
        return false;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec || !fs::is_directory(status))
        return false;
    // Resolves links in the parent folders too, so the home folder is recognised even when reached
    // by another path.
    const fs::path canonicalTarget = fs::canonical(target, ec);
    if (ec)
        return false;
    const fs::path home = fs::weakly_canonical(ToFsPath(QDir::homePath()), ec);
    if (IsProtectedFolder(FromFsPath(canonicalTarget), ec ? QString() : FromFsPath(home)))
        return false;
    // remove_all removes links themselves and never descends through them.
    fs::remove_all(target, ec);
    // False can also mean that part of the tree is already gone, as remove_all does not undo
    // anything.
    return !ec;
}

void FindFilesRecursive(const QString& folder, const QString& extension, QStringList& list)
{
    FindFiles(NormalizeFilePath(folder), extension, list, QChar(), false);
}

void FindFilesRecursiveSkipping(const QString& folder, const QString& extension, QStringList& list,
                                QChar prefix)
{
    FindFiles(NormalizeFilePath(folder), extension, list, prefix, true);
}

void ListSubfolders(const QString& folder, QStringList& list)
{
    const QString f = NormalizeFilePath(folder);
    for (const fs::directory_entry& entry : SortedEntries(f)) {
        std::error_code ec;
        if (fs::is_directory(entry.symlink_status(ec)) && !ec)
            list.append(JoinPath(f, FromFsPath(entry.path().filename())));
    }
}

QString MakeUniqueFileName(const QString& path)
{
    const QString p = NormalizeFilePath(path);
    if (!EntryExists(p))
        return p;
    // The counter goes before the suffix of the name part ("a.tar" -> "a-0.tar");
    // a name without a dot, or one whose only dot leads it, has no suffix.
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    // In "x.d/file" the dot lies before the slash, and in "x/.profile" directly after it; both get
    // the counter at the end.
    const qsizetype cut = (dot > slash + 1) ? dot : p.size();
    const QString base = p.left(cut);
    const QString suffix = p.mid(cut);
    for (int n = 0; n <= 20; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n) + suffix;
        if (!EntryExists(candidate))
            return candidate;
    }
    throw EFileError(QStringLiteral("Datei \"%1\" kann nicht erstellt oder geändert werden.")
                         .arg(QFileInfo(p).fileName()),
                     10001);
}

int64_t GetFileSize64(const QString& path)
{
    std::error_code ec;
    // Errors give 0, so callers cannot tell a missing file from an empty one.
    const auto size = fs::file_size(ToFsPath(NormalizeFilePath(path)), ec);
    return ec ? 0 : int64_t(size);
}

void WriteFixedWideString(QIODevice& stream, const QString& text, int32_t n)
{
    if (n <= 0)
        return;
    // Two bytes per character, zeroed in advance as padding: "AB" with n = 4 writes 41 00 42 00 00
    // 00 00 00. A text of n or more characters gets no NUL.
    QByteArray bytes(qsizetype(n) * 2, '\0');
    const qsizetype count = std::min<qsizetype>(text.size(), n);
    for (qsizetype i = 0; i < count; ++i)
        qToLittleEndian<uint16_t>(text.at(i).unicode(), bytes.data() + i * 2);
    if (stream.write(bytes) != bytes.size())
        throw EFileError(std::string("Stream write error"));
}

QString ReadFixedWideString(QIODevice& stream, int32_t n)
{
    if (n <= 0)
        return {};
    // Takes the whole field even when a NUL comes early, so the stream then stands at the next
    // field.
    const QByteArray bytes = stream.read(qsizetype(n) * 2);
    if (bytes.size() != qsizetype(n) * 2)
        throw EFileError(std::string("Stream read error"));
    QString text;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = qFromLittleEndian<uint16_t>(bytes.constData() + i * 2);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}
