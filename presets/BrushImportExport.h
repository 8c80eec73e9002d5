#pragma once

// Brush import and export: brush-variant packages (".PBV", zip archives that
// carry variant files and the JPEG tips of captured-tip variants, each stored
// as "<category>\<variant>.xml" / ".jpg"), the common entry point of brush
// import (packages and ABR files), the list of imported variants shown to the
// user, and the preparation of a new category folder in the user brush folder.
//
// Packages come from outside. Their entry names are taken only in the form
// "<category>/<file>" (either separator) with a ".xml" or ".jpg" file, each
// part cleaned to a plain file name; "..", absolute and drive forms are
// refused, so nothing is ever written outside the user brush folder. Entry
// sizes and the entry count are capped. Archives are read and built in memory;
// a package file is replaced only when the new one is complete.
//
// Main thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// What import and export need of the layers above (message boxes and the
// notification dialog); the shell sets them. Empty entries do nothing; an
// empty question answers No.
struct TCVBrushImportServices
{
    // An error message with an OK button; the text is already translated.
    std::function<void(const QString& text)> ShowError;
    // A confirmation with Yes and No; true for Yes.
    std::function<bool(const QString& text)> Confirm;
    // The notification dialog: caption, icon (1 information, 2 warning) and
    // its message lines, shown modally without word wrap.
    std::function<void(const QString& caption, int32_t icon, const QStringList& lines)> ShowNotification;
};

extern TCVBrushImportServices BrushImportServices;

// The product's web address, the second line of a package's comment.
extern QString BrushPackageWebAddress;

// The built-in 24 x 24 colour JPEG category icons: 120 for ABR imports, 121
// for package imports and variant moves. Empty for other numbers.
QByteArray CategoryIconResource(int32_t iconResource);

// Creates root/name (name without "\" and cleaned to a folder name) with all
// missing parents when it does not exist (file error 10004 for the name when
// that fails); a newly created folder of a category the brush library does not
// know gets the icon root/name.jpg unless that exists. An existing folder is
// left as it is. True when the folder exists afterwards.
bool EnsureCategoryFolder(const QString& root, const QString& name, int32_t iconResource);

// ".PBV" (any case): ImportBrushPackage; ".ABR": ImportAbrFile; false for
// other extensions and missing files. list receives one line per variant.
bool ImportBrushFile(const QString& path, QStringList* list);

// Shows the imported variants, or the warning that none were imported.
void ShowImportResult(const QStringList& list);

// Adds the variant's file and, for a captured-tip variant whose tip is known,
// its tip as a grey JPEG to the package at path (created when missing;
// entries of the same names are replaced). The caller passes valid indices.
bool ExportBrushPackage(const QString& path, int32_t category, int32_t variant);

// Extracts every variant file of the package into the user brush folder.
bool ImportBrushPackage(const QString& path, QStringList& list);

// ---- the package format

// Caps on what a package may hold.
inline constexpr int64_t MaxPackageFileSize = 256LL * 1024 * 1024;
inline constexpr int64_t MaxPackageEntries = 4096;
inline constexpr int64_t MaxPackageXmlSize = 1024LL * 1024;
inline constexpr int64_t MaxPackageJpegSize = 32LL * 1024 * 1024;
// All entries read together.
inline constexpr int64_t MaxPackageContentSize = 256LL * 1024 * 1024;

// One usable entry of a package.
struct TCVPackageEntry
{
    QString Category;   // the cleaned folder part
    QString FileName;   // the cleaned file part, with its extension
    bool IsXml = false; // else a JPEG picture
    QByteArray Data;
};

// The result of reading a package's bytes.
struct TCVPackageContents
{
    std::vector<TCVPackageEntry> Entries;  // in archive order
    int32_t RefusedXmlEntries = 0;         // variant files under names not taken
};

// An entry name split and cleaned ("<category>/<file>" with either
// separator, Windows-1252 or UTF-8 already decoded): false for every other
// form, for "..", absolute and drive forms and for a file that is neither
// ".xml" nor ".jpg" (any case).
bool SplitPackageEntryName(const QString& name, QString& category, QString& fileName);

// Reads the archive's bytes. False when the archive is damaged, too large or
// holds an entry beyond the caps (nothing is returned then).
bool ReadBrushPackage(const QByteArray& archive, TCVPackageContents& contents);

// The archive bytes with the entries added to (or replacing those of the same
// name in) the existing archive, which may be empty; entry names are written
// in Windows-1252 with "\" between the parts. Empty on failure.
struct TCVPackageNewEntry
{
    QString Name;
    QByteArray Data;
};
QByteArray WriteBrushPackage(const QByteArray& existing, const std::vector<TCVPackageNewEntry>& entries,
                             const QString& comment);
