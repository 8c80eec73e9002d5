/*
 * Imports brush variants from packages and ABR files, exports variants into packages, and tells
 * the user the outcome. ImportBrushFile chooses the reader by extension. For a package,
 * ReadBrushPackage first turns the whole archive into memory, and only then does
 * ImportBrushPackage write variant files, settle their names and attach their tips. Export runs
 * the other way: one variant becomes file bytes, WriteBrushPackage merges them into a new archive,
 * and that archive replaces the package in a single write. The loaded records of BrushLibrary are
 * read here but not changed, so an imported variant enters them with a later scan of the folders.
 */
#include "presets/BrushImportExport.h"

#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "platform/CVSaveFile.h"
#include "platform/Win1252Codec.h"
#include "presets/ABRImportLib.h"
#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/BrushXMLFileParser.h"
#include "presets/CapturedLib.h"
#include "presets/PresetJpegLib.h"
#include "presets/PresetServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

// Each callback is tested before it is called, so import and export also run with none of them
// set.
TCVBrushImportServices BrushImportServices;
QString BrushPackageWebAddress = QStringLiteral("https://www.corvenna.example");

namespace {

const char* const VariantFailedText = "Die Variante kann nicht erstellt werden.";

// Shared by export and import for steps that fail. The texts given to EFileError are not shown:
// the handlers that catch them call this instead.
void ShowVariantFailed()
{
    if (BrushImportServices.ShowError)
        BrushImportServices.ShowError(TranslateText(QString::fromUtf8(VariantFailedText)));
}

// Without a callback ImportBrushPackage gets No for every variant file that exists already, and so
// leaves those files as they are.
bool Confirm(const QString& text)
{
    return BrushImportServices.Confirm && BrushImportServices.Confirm(text);
}

// The extension is passed in capitals and without its dot, since only the file's own suffix is
// folded. The suffix is what follows the last dot: "Ink.v2.xml" gives "xml" and matches "XML".
bool IsExtension(const QString& fileName, const char* upperExtension)
{
    return UpperCaseUnits(QFileInfo(fileName).suffix()) == QLatin1String(upperExtension);
}

// Writes the bytes beside the target and renames them over it when complete.
bool SaveBytes(const QString& path, const QByteArray& bytes)
{
    return SaveFileWhole(path, bytes);
}

// Whether the path's canonical form lies inside the folder's.
bool CanonicalInside(const QString& folder, const QString& path)
{
    // canonicalFilePath resolves symbolic links and is empty for a path that does not exist. A
    // missing folder or file therefore counts as outside, so callers test a target only once it is
    // there.
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    // The delimiter after the base keeps a sibling such as "/Brushes2/a.xml" from passing as part
    // of "/Brushes".
    return !base.isEmpty() && !target.isEmpty() && target.startsWith(IncludeTrailingPathDelimiter(base));
}

// ---- libzip helpers

struct TZipCloser
{
    // Discarding closes the archive without writing anything back, which suits the read-only use
    // in ReadBrushPackage.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;

// An entry's name: UTF-8 when the archive marks it so (or it is plain ASCII),
// Windows-1252 otherwise.
QString EntryName(zip_t* archive, zip_uint64_t index)
{
    // A missing name becomes an empty string, on which ReadBrushPackage gives up the whole
    // package.
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr)
        return QString();
    const QByteArray rawName(raw);
    // In strict mode libzip converts an entry without the UTF-8 mark from code page 437, so equal
    // bytes mean marked or plain ASCII. An unmarked byte E9 comes back as the two bytes CE 98,
    // differs from the raw name, and is decoded as Windows-1252 "é" below.
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (strict != nullptr && rawName == QByteArray(strict))
        return QString::fromUtf8(rawName);
    return Win1252Codec::Decode(rawName);
}

// Reads at most limit bytes of the entry; false when it holds more or cannot
// be read whole.
bool ReadEntry(zip_t* archive, zip_uint64_t index, int64_t limit, QByteArray& data)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The stated size is checked against the limit before the entry is opened or memory is taken
    // for it. An entry that states no size is refused, because the buffer below is sized from it.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0
        || stat.size > zip_uint64_t(limit))
        return false;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr)
        return false;
    // The stored size is not trusted: one byte more than the cap is asked for.
    data.resize(qsizetype(stat.size) + 1);
    // zip_fread may deliver less than asked, so reading goes on until it answers 0. With a stated
    // size of 100 the buffer has 101 bytes: a true 100 ends with total 100, a 101st byte fills the
    // buffer and fails, and an entry ending after 60 bytes fails the comparison after the loop.
    int64_t total = 0;
    bool ok = true;
    while (true) {
        const zip_int64_t n = zip_fread(file, data.data() + total, zip_uint64_t(data.size() - total));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += n;
        if (total >= data.size()) {
            ok = false;  // more than the entry says it holds
            break;
        }
    }
    zip_fclose(file);
    if (!ok || total != int64_t(stat.size))
        return false;
    // Drops the extra byte, so that the caller sees exactly the entry's content.
    data.resize(qsizetype(total));
    return true;
}

// The tip of a captured-tip variant as a grey JPEG; empty when the variant's
// tip is not in the captured-tip library.
QByteArray TipJpeg(int32_t capturedId)
{
    if (CapturedLibrary == nullptr)
        return QByteArray();
    const int32_t index = CapturedLibrary->IndexOfId(static_cast<uint32_t>(capturedId));
    if (index < 0)
        return QByteArray();
    TCVTipBuffer tip;
    CapturedLibrary->LoadTip(index, tip);
    if (tip.Width <= 0 || tip.Height <= 0 || tip.Pixels == nullptr)
        return QByteArray();
    TCVJpegPicture picture;
    picture.Width = tip.Width;
    picture.Height = tip.Height;
    picture.Channels = 1;
    // One byte a pixel is copied, so the picture does not depend on the tip buffer afterwards. The
    // count is computed in size_t because the product of two 32-bit sides could overflow.
    picture.Pixels.assign(tip.Pixels, tip.Pixels + static_cast<size_t>(tip.Width) * tip.Height);
    return EncodeJpeg(picture, 90);
}

} // namespace

// ---- category folders

QByteArray CategoryIconResource(int32_t iconResource)
{
    // These two numbers also index the cache below (120 gives slot 0, 121 slot 1), so another icon
    // needs both this test and the array extended.
    if (iconResource != 120 && iconResource != 121)
        return QByteArray();
    // Each icon is drawn and encoded once, then kept for the life of the program. An empty slot
    // means "not built", so a failed encoding is tried again at the next call.
    static QByteArray icons[2];
    QByteArray& icon = icons[iconResource - 120];
    if (!icon.isEmpty())
        return icon;
    // 120: a soft round dab (a sampled brush); 121: a box holding three
    // strokes (a package). Ink on a light ground.
    constexpr int32_t Side = 24;
    TCVJpegPicture picture;
    picture.Width = picture.Height = Side;
    picture.Channels = 3;
    picture.Pixels.reserve(Side * Side * 3);
    for (int32_t y = 0; y < Side; ++y)
        for (int32_t x = 0; x < Side; ++x) {
            // Share of ink in the pixel: 0 leaves the ground, 1 gives the full colour.
            double ink = 0;
            if (iconResource == 120) {
                // The dab is centred at 11.5, the middle of pixels 0 to 23, with a radius of 9.
                // Pixel (11, 11) lies 0.71 from the centre, so d is 0.079 and ink 0.994; pixel (2,
                // 11) lies beyond the radius and stays ground.
                const double d = std::hypot(x - 11.5, y - 11.5) / 9.0;
                ink = d >= 1 ? 0 : (1 - d * d);
            } else {
                // The box spans x 3 to 20 and y 5 to 20. The upright sides and the level edges
                // share their corners, so the outline is closed.
                const bool frame = (x == 3 || x == 20) && y >= 5 && y <= 20;
                const bool edge = (y == 5 || y == 20) && x >= 3 && x <= 20;
                const bool stroke = (y == 9 || y == 12 || y == 15) && x >= 6 && x <= 17;
                ink = frame || edge ? 1.0 : (stroke ? 0.7 : 0.0);
            }
            const uint8_t ground[3] = {236, 232, 224};
            const uint8_t colour[3] = {40, 70, 150};
            // Moves each channel from ground towards colour by the ink share. A stroke with ink
            // 0.7 gives red 236 - 196 * 0.7 = 98.8, stored as 99.
            for (int32_t c = 0; c < 3; ++c)
                picture.Pixels.push_back(static_cast<uint8_t>(std::lrint(ground[c] + (colour[c] - ground[c]) * ink)));
        }
    icon = EncodeJpeg(picture, 95);
    return icon;
}

bool EnsureCategoryFolder(const QString& root, const QString& name, int32_t iconResource)
{
    // Backslashes go first, so that a name cannot carry a separator into the path joined below.
    const QString cleaned = SanitizeBrushName(QString(name).remove(QLatin1Char('\\')));
    if (cleaned.isEmpty())
        return false;
    const QString folder = JoinPath(root, cleaned);
    // Whatever stands under the name is left alone. A plain file there answers false without an
    // error message.
    if (QFileInfo::exists(folder))
        return QFileInfo(folder).isDir();
    if (!ForceFoldersChecked(folder)) {
        PresetShowFileError(10004, cleaned);
        return false;
    }
    const QString icon = JoinPath(root, cleaned + QStringLiteral(".jpg"));
    // TCVBrushLibrary::ScanBrushFolder asks for an icon only when the category is new to it, so
    // one already loaded needs no second icon in the user folder.
    const bool known = BrushLibrary != nullptr && BrushLibrary->IndexOfCategory(cleaned, false) >= 0;
    if (!known && !QFileInfo::exists(icon)) {
        const QByteArray bytes = CategoryIconResource(iconResource);
        // A failed icon write does not change the answer, which speaks only for the folder.
        if (!bytes.isEmpty())
            SaveBytes(icon, bytes);
    }
    return true;
}

// ---- import entry point and result

bool ImportBrushFile(const QString& path, QStringList* list)
{
    // A missing list is refused before anything is read, since the importers take it by reference.
    if (list == nullptr || !QFileInfo(path).isFile())
        return false;
    if (IsExtension(path, "PBV"))
        return ImportBrushPackage(path, *list);
    if (IsExtension(path, "ABR"))
        return ImportAbrFile(path, *list);
    return false;
}

void ShowImportResult(const QStringList& list)
{
    if (!BrushImportServices.ShowNotification)
        return;
    if (list.isEmpty()) {
        BrushImportServices.ShowNotification(TranslateText(QStringLiteral("Warnung")), 2,
                                             {TranslateText(QStringLiteral("Es wurden keine neuen Varianten importiert."))});
        return;
    }
    QStringList entries;
    for (const QString& entry : list)
        entries.append(QStringLiteral(" - ") + entry);
    // The names are joined with carriage returns into one string, so the dialog receives two lines
    // in its list: the heading and the whole enumeration.
    BrushImportServices.ShowNotification(
        TranslateText(QStringLiteral("Information")), 1,
        {TranslateText(QStringLiteral("Es wurden folgende neue Varianten importiert:")), entries.join(QLatin1Char('\r'))});
}

// ---- the package format

bool SplitPackageEntryName(const QString& name, QString& category, QString& fileName)
{
    // Both separators are made equal before splitting: "Ink\Pen.xml" gives "Ink" and "Pen.xml". An
    // absolute "/Ink/Pen.xml" gives three parts and is refused by the count, as is a deeper path.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (parts.size() != 2)
        return false;
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    // A drive form ("C:", "C:name") is refused outright.
    if (parts[0].size() >= 2 && parts[0][1] == QLatin1Char(':'))
        return false;
    // The outputs are set before the last checks, so a caller must not use them when the answer is
    // false.
    category = SanitizeBrushName(parts[0]);
    fileName = SanitizeBrushName(parts[1]);
    if (category.isEmpty() || fileName.isEmpty())
        return false;
    // The extension is tested on the sanitized name, because that is the name the file will be
    // written under.
    return IsExtension(fileName, "XML") || IsExtension(fileName, "JPG");
}

bool ReadBrushPackage(const QByteArray& archiveBytes, TCVPackageContents& contents)
{
    // Emptied first, so each failing return below leaves the caller with no entries.
    contents = TCVPackageContents();
    if (archiveBytes.isEmpty() || archiveBytes.size() > MaxPackageFileSize)
        return false;
    zip_error_t error;
    zip_error_init(&error);
    // The zero tells libzip that it does not own the bytes. The archive reads straight from
    // archiveBytes, which must stay unchanged until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return false;
    }
    // ZIP_CHECKCONS makes the open fail when the archive's directories contradict each other. A
    // successful open takes over the source; after a failed one it still belongs to this function
    // and is freed by hand.
    TZipPtr archive(zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > MaxPackageEntries)
        return false;
    TCVPackageContents read;
    int64_t total = 0;
    // Two kinds of trouble are treated differently: an entry whose name does not fit is passed
    // over without being read, while one that cannot be read within its cap fails the whole
    // package.
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = EntryName(archive.get(), zip_uint64_t(i));
        if (name.isEmpty())
            return false;
        TCVPackageEntry entry;
        if (!SplitPackageEntryName(name, entry.Category, entry.FileName)) {
            // Only refused variant files are counted, since the user is told about those. A folder
            // entry such as "Ink/" also fails the split, because its second part is empty, but
            // goes by silently.
            if (IsExtension(name, "XML"))
                ++read.RefusedXmlEntries;
            continue;
        }
        entry.IsXml = IsExtension(entry.FileName, "XML");
        if (!ReadEntry(archive.get(), zip_uint64_t(i), entry.IsXml ? MaxPackageXmlSize : MaxPackageJpegSize, entry.Data))
            return false;
        // The sum is checked after each entry, so no more than one entry is read beyond the common
        // cap.
        total += entry.Data.size();
        if (total > MaxPackageContentSize)
            return false;
        read.Entries.push_back(std::move(entry));
    }
    // Handed over only after the last entry was read, so the caller never sees part of a package.
    contents = std::move(read);
    return true;
}

QByteArray WriteBrushPackage(const QByteArray& existing, const std::vector<TCVPackageNewEntry>& entries,
                             const QString& comment)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source owns a copy of the old archive: it replaces its data when
    // the archive is written.
    void* copy = nullptr;
    if (!existing.isEmpty()) {
        copy = std::malloc(size_t(existing.size()));
        if (copy == nullptr)
            return QByteArray();
        std::memcpy(copy, existing.constData(), size_t(existing.size()));
    }
    // The 1 makes the source release the buffer itself with free, which is why the copy comes from
    // malloc. If the source cannot be created, the copy is still ours.
    zip_source_t* source = zip_source_buffer_create(copy, zip_uint64_t(existing.size()), 1, &error);
    if (source == nullptr) {
        std::free(copy);
        zip_error_fini(&error);
        return QByteArray();
    }
    // ZIP_TRUNCATE starts an empty archive when there are no old bytes. Old bytes are opened with
    // the consistency check instead, so a damaged package is not extended.
    zip_t* archive = zip_open_from_source(source, existing.isEmpty() ? ZIP_TRUNCATE : ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return QByteArray();
    }
    // The source outlives the archive: the written archive is read from it.
    zip_source_keep(source);
    bool ok = true;
    for (const TCVPackageNewEntry& entry : entries) {
        const QByteArray name = Win1252Codec::Encode(entry.Name);
        // The entry's bytes are not copied here. They are read while zip_close writes the archive,
        // so the entries must stay alive and unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, entry.Data.constData(), zip_uint64_t(entry.Data.size()), 0);
        if (data == nullptr) {
            ok = false;
            break;
        }
        // An entry of the same name is replaced instead of doubled. The CP437 flag keeps the name
        // from being marked as UTF-8, so EntryName finds it unmarked and decodes it as
        // Windows-1252 again. On success the archive owns the data source; on failure it must be
        // freed here.
        const zip_int64_t index = zip_file_add(archive, name.constData(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
        if (index < 0) {
            zip_source_free(data);
            ok = false;
            break;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    const QByteArray commentBytes = Win1252Codec::Encode(comment);
    if (ok)
        ok = zip_set_archive_comment(archive, commentBytes.constData(), zip_uint16_t(commentBytes.size())) == 0;
    // A failed close leaves the archive to be discarded.
    if (!ok || zip_close(archive) != 0) {
        // Discarding gives back the archive's hold on the source, and zip_source_free the one
        // taken by zip_source_keep.
        zip_discard(archive);
        zip_source_free(source);
        return QByteArray();
    }
    QByteArray result;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // After the successful close the source holds the new archive instead of the old bytes, and
    // its size is asked anew.
    if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 && zip_source_open(source) == 0) {
        result.resize(qsizetype(stat.size));
        const zip_int64_t n = zip_source_read(source, result.data(), stat.size);
        // A short read must not reach the package file, so it is turned into the empty result that
        // means failure.
        if (n != zip_int64_t(stat.size))
            result.clear();
        zip_source_close(source);
    }
    zip_source_free(source);
    return result;
}

// ---- export

bool ExportBrushPackage(const QString& path, int32_t category, int32_t variant)
{
    // A missing library and an index out of range both end in the null item handled below.
    const TCVBrushVariantItem* item = BrushLibrary != nullptr ? BrushLibrary->GetVariant(category, variant) : nullptr;
    if (item == nullptr) {
        ShowVariantFailed();
        return false;
    }
    try {
        QByteArray existing;
        // An existing package is loaded whole, so the other variants in it are carried into the
        // new archive.
        if (QFileInfo::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > MaxPackageFileSize)
                throw EFileError(QStringLiteral("cannot read the package"));
            existing = file.readAll();
        }
        // The variant file, written into the folder of a private temporary
        // name and read back.
        QTemporaryDir temporary;
        if (!temporary.isValid())
            throw EFileError(QStringLiteral("no temporary folder"));
        const QString xmlPath = JoinPath(temporary.path(), QStringLiteral("variant.xml"));
        if (!WriteBrushVariantXml(xmlPath, item->Name, item->Settings)) {
            ShowVariantFailed();
            return false;
        }
        QFile xml(xmlPath);
        if (!xml.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("cannot read the variant file"));
        const QString folder = BrushLibrary->GetCategoryName(category);
        // The entry is named after the variant, not after its file. When sanitizing leaves nothing
        // of the name, the file's own base name stands in.
        QString entryBase = SanitizeBrushName(item->Name);
        if (entryBase.isEmpty())
            entryBase = RemoveFileExtension(QFileInfo(item->FilePath).fileName());
        std::vector<TCVPackageNewEntry> entries;
        entries.push_back({folder + QLatin1Char('\\') + entryBase + QStringLiteral(".xml"), xml.readAll()});
        // The number of the captured brush type is looked up by its key name in the current paint
        // core, not taken as a constant. A variant of that type whose tip is not found is still
        // exported, without a picture.
        const TCVBrushKeys keys = TCVBrushKeys::FromPaintCore();
        if (keys.IndexOfCategory(QStringLiteral("CAPTURED")) == item->Settings.BrushType) {
            const QByteArray tip = TipJpeg(item->Settings.Captured);
            if (!tip.isEmpty())
                entries.push_back({folder + QLatin1Char('\\') + entryBase + QStringLiteral(".jpg"), tip});
        }
        const QString comment = QStringLiteral("Created with Corvenna Studio 2.0\r\n") + BrushPackageWebAddress;
        // The new archive is complete in memory before the package file is touched, so a failure
        // up to here leaves the old package as it was.
        const QByteArray archive = WriteBrushPackage(existing, entries, comment);
        if (archive.isEmpty() || !SaveBytes(path, archive))
            throw EFileError(QStringLiteral("cannot write the package"));
        return true;
    } catch (const std::exception&) {
        ShowVariantFailed();
        return false;
    }
}

// ---- import

namespace {

// The final name of an extracted variant: its file's variant name, made free
// in its category unless it replaced a variant of that name.
QString UniqueVariantName(const QString& target, const QString& category, bool overwritten)
{
    const QString fileBase = RemoveFileExtension(QFileInfo(target).fileName());
    // Without the file there is no stored name to read, and the base name serves.
    if (!QFileInfo::exists(target))
        return fileBase;
    QString name;
    {
        // The block ends the parser's life before RenameBrushVariantXml works on the same file.
        TBrushFileParser parser(target, true);
        name = parser.ReadString(BrushVariantSection, BrushVariantNameKey, QString());
    }
    name = name.isEmpty() ? fileBase : TCVBrushLibrary::GetVariantDisplayName(name);
    // When the user agreed to overwrite, the loaded library may still hold the replaced variant
    // under this very name. Looking for a free name would then rename the file without need.
    if (overwritten || BrushLibrary == nullptr)
        return name;
    const int32_t index = BrushLibrary->IndexOfCategory(category, true);
    if (index < 0 || BrushLibrary->IndexOfVariant(index, name) < 0)
        return name;
    QString candidate = name;
    // Counts up until the category has no variant of that name: with "Pen" and "Pen (Kopie-1)"
    // loaded, the untranslated text gives "Pen (Kopie-2)".
    for (int32_t n = 1; BrushLibrary->IndexOfVariant(index, candidate) >= 0; ++n)
        candidate = FormatMessageText(TranslateText(QStringLiteral("%s (Kopie-%d)")), {name, QString::number(n)});
    // The free name is written into the file too, so the name returned for the list and the one
    // read at the next scan agree.
    if (!RenameBrushVariantXml(target, candidate))
        throw EFileError(QStringLiteral("cannot rename the variant"));
    return candidate;
}

// Imports the package's picture for the variant file as a new captured tip;
// its name, empty without a picture or when the import failed.
QString ImportTip(const TCVPackageContents& contents, const QString& xmlFileName)
{
    // A picture belongs to a variant when the names without extension agree in any case: "Ink
    // Pen.xml" takes "INK PEN.JPG". The first match ends the search, even when its import fails.
    const QString wanted = UpperCaseUnits(RemoveFileExtension(xmlFileName));
    for (const TCVPackageEntry& entry : contents.Entries) {
        if (entry.IsXml || UpperCaseUnits(RemoveFileExtension(entry.FileName)) != wanted)
            continue;
        try {
            if (CapturedLibrary == nullptr)
                return QString();
            // A true answer alone is not enough: the count must have grown, because the new tip's
            // name is then taken from the end of the library.
            const int32_t before = CapturedLibrary->GetCount();
            if (!CapturedLibrary->ImportPictureData(RemoveFileExtension(entry.FileName), entry.Data)
                || CapturedLibrary->GetCount() <= before)
                throw EFileError(QStringLiteral("the tip cannot be imported"));
            return CapturedLibrary->GetItem(CapturedLibrary->GetCount() - 1)->Name;
        } catch (const std::exception&) {
            // A failed tip is reported but does not stop the variant, which goes on with an empty
            // tip name.
            ShowVariantFailed();
            return QString();
        }
    }
    return QString();
}

} // namespace

bool ImportBrushPackage(const QString& path, QStringList& list)
{
    TCVPackageContents contents;
    bool read = false;
    {
        QFile file(path);
        // The size is tested before reading, so an oversized file is never loaded.
        if (file.open(QIODevice::ReadOnly) && file.size() <= MaxPackageFileSize)
            read = ReadBrushPackage(file.readAll(), contents);
    }
    if (!read) {
        if (BrushImportServices.ShowError)
            BrushImportServices.ShowError(FormatMessageText(
                TranslateText(QStringLiteral("Die Datei \"%s\" ist beschädigt und kann daher nicht geöffnet werden.")),
                {QFileInfo(path).fileName()}));
        return false;
    }
    const QString root = TCVBrushLibrary::UserBrushFolder();
    ForceFoldersChecked(root);
    // Variant files under names that are not taken are reported (once), not written.
    if (contents.RefusedXmlEntries > 0)
        ShowVariantFailed();
    for (const TCVPackageEntry& entry : contents.Entries) {
        // Runs for picture entries as well, so a package folder holding only pictures still gets
        // its category folder. The answer is not needed: a folder that could not be made is caught
        // below for each variant.
        EnsureCategoryFolder(root, entry.Category, 121);
        if (!entry.IsXml)
            continue;
        const QString folder = JoinPath(root, entry.Category);
        const QString target = JoinPath(folder, entry.FileName);
        bool overwritten = false;
        // exists() follows links and answers false for one whose target is gone, so links are
        // asked for separately and also count as present.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            if (!Confirm(TranslateText(QStringLiteral(
                    "Eine Variante mit diesem Namen ist schon vorhanden.\rSoll diese überschrieben werden?"))))
                continue;
            overwritten = true;
        }
        try {
            // The folder is checked with links resolved, so a linked category folder leading
            // elsewhere is refused. The target can be checked this way only when it exists
            // already, because a new file has no canonical path yet.
            if (!QFileInfo(folder).isDir() || !CanonicalInside(root, folder)
                || (overwritten && !CanonicalInside(root, target)))
                throw EFileError(QStringLiteral("the variant file is not inside the brush folder"));
            if (!SaveBytes(target, entry.Data))
                throw EFileError(QStringLiteral("cannot write the variant file"));
            // Must follow the write, since the name is read from the extracted file.
            const QString name = UniqueVariantName(target, entry.Category, overwritten);
            // Listed before the tip is handled: the variant file is in place by now, and trouble
            // with the tip does not take it off the list.
            list.append(name);
            const QString tipName = ImportTip(contents, entry.FileName);
            // Opened only now, because UniqueVariantName may have rewritten the file. The tip name
            // is stored even when it is empty, replacing the name that came with the package.
            TBrushFileParser parser(target, true);
            parser.WriteString(QStringLiteral("general-parameters"), QStringLiteral("general-captured"), tipName);
            parser.SaveToFile();
        } catch (const std::exception&) {
            // The failure ends this entry only; the loop goes on with the next one.
            ShowVariantFailed();
        }
    }
    // True says that the package could be read, not that a variant was imported; that shows in the
    // list.
    return true;
}
