#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

class QIODevice;

// File and folder helpers used throughout the program. Paths use "/" as the
// separator; build them with JoinPath, never by hand.

// folder + "/" + name, with exactly one "/" between them (an empty folder gives the name).
QString JoinPath(const QString& folder, const QString& name);
// The folder with one final "/".
QString IncludeTrailingPathDelimiter(const QString& folder);

// What every helper below does to a path before it uses it: when the path has at
// least two characters and does not begin with "//" (a network-style path, left
// alone), every pair "//" becomes one "/" (one pass from the left). A single
// leading "/" is the root of every absolute path here, so it does not count.
QString NormalizeFilePath(const QString& path);

// The last-write time of a file in local time, packed as a DOS date (high 16 bits: year - 1980,
// month, day) and time (low 16 bits: hours, minutes, seconds / 2). -1 for a folder, a missing
// file, or a time outside the DOS range (1980 to 2107).
int32_t GetFileDosDateTime(const QString& path);

// The checked helpers never raise; they return whether the operation succeeded.
bool DeleteFileChecked(const QString& path);
// Moves the file (across folders of one file system).
bool RenameFileChecked(const QString& oldPath, const QString& newPath);
// With failIfExists an existing target is left as it is and false returned.
// The copy is written beside the target and renamed over it when complete.
bool CopyFileChecked(const QString& source, const QString& target, bool failIfExists);
// Creates the folder and every missing parent.
bool ForceFoldersChecked(const QString& path);

// Deletes the folder with everything in it. Links inside are removed, never
// followed. Refuses (false) a folder that is itself a link, the root, the home
// folder and any folder above it.
bool DeleteFolderTree(const QString& folder);
// The rule DeleteFolderTree applies to a folder's canonical path: true for the
// root, the home folder and any folder holding the home folder. Looks at the
// paths only.
bool IsProtectedFolder(const QString& canonicalFolder, const QString& canonicalHome);

// Appends the full path of every file below folder (subfolders included, depth
// first, each folder's entries sorted by name) whose extension (with the dot)
// equals extension, ignoring case. Linked folders are not entered.
void FindFilesRecursive(const QString& folder, const QString& extension, QStringList& list);
// The same, skipping files and folders whose name begins with prefix.
void FindFilesRecursiveSkipping(const QString& folder, const QString& extension, QStringList& list,
                                QChar prefix);
// Appends the full paths of the folder's direct subfolders, sorted by name.
void ListSubfolders(const QString& folder, QStringList& list);

// The path itself when nothing of that name exists; otherwise the first free
// name of "<base>-0<suffix>" to "<base>-20<suffix>", the counter going before
// the file's real suffix ("a.jpeg" -> "a-0.jpeg", "README" -> "README-0").
// Raises EFileError (code 10001) when all 21 names are taken.
QString MakeUniqueFileName(const QString& path);

// Size of the file; 0 when there is none.
int64_t GetFileSize64(const QString& path);

// Writes exactly n UTF-16 characters (little-endian): the text cut to n and
// padded with NUL. Raises EFileError when the device does not take them.
void WriteFixedWideString(QIODevice& stream, const QString& text, int32_t n);
// Reads exactly n UTF-16 characters; the text ends at the first NUL or after n.
// Raises EFileError when fewer are left.
QString ReadFixedWideString(QIODevice& stream, int32_t n);
