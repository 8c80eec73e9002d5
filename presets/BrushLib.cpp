/*
 * Holds the brush categories and their variants in memory and carries out selecting, saving,
 * renaming, moving and deleting them. Reload reads the factory folder first and the user folder
 * over it, taking settings from a cache file where the ids match. Factory files are never changed:
 * edits go to copies in the user tree, and removals go to a list that filters the next scan. The
 * selected index, the current-brush pointer and both icon lists depend on positions in the
 * records, so code that removes a record must bring them into line as well.
 */
#include "presets/BrushLib.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "paintcore/PaintCore.h"
#include "platform/CVSaveFile.h"
#include "presets/BrushImportExport.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/GenericPresetLib.h"
#include "presets/PresetJpegLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

// May be null; the import and export code tests it before use.
TCVBrushLibrary* BrushLibrary = nullptr;

namespace {

const char* const MissingFolderText =
    "Verzeichnis \"%s\" kann nicht gefunden werden.\r\rBitte installieren Sie Corvenna neu, wenn dieses Problem "
    "weiterhin besteht.";

// Category icons larger than this are not loaded.
constexpr int64_t MaxIconPixels = 4096LL * 4096LL;
// The variant icons' tip size limit and background grey.
constexpr uint16_t IconTipSize = 17;
constexpr int IconBackground = 220;

// Without a language manager the cache is read and written as a German one.
int32_t CurrentLanguageId()
{
    return LanguageManager != nullptr ? LanguageManager->LanguageId() : GermanLanguageId;
}

// The icon file of a category beside its folder: ".jpg" in any case.
QString FindCategoryIcon(const QString& root, const QString& name)
{
    // The common spellings are tried directly, which usually spares listing the whole folder.
    for (const QString& extension : {QStringLiteral(".jpg"), QStringLiteral(".JPG"), QStringLiteral(".Jpg")}) {
        const QString path = JoinPath(root, name + extension);
        if (QFileInfo(path).isFile())
            return path;
    }
    // Any other spelling of the extension.
    const QDir folder(root);
    // The length test demands exactly the name plus four characters. For "Ink" the file "Ink.jPg"
    // has 3 + 4 = 7 characters and fits, while "Ink2.jpg" starts with the name but has 8.
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.size() == name.size() + 4 && entry.startsWith(name)
            && UpperCaseUnits(entry.right(4)) == u".JPG")
            return JoinPath(root, entry);
    return QString();
}

// Writes the value in little-endian order on every machine, to match the qFromLittleEndian calls
// that read the cache.
template <class T>
void AppendLE(QByteArray& bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian<T>(value, buffer);
    bytes.append(buffer, sizeof(T));
}

// Removes the icon at the index from a list (nothing when out of range).
void RemoveIcon(TCVPresetImageList* list, int32_t index)
{
    // An index beyond the list is ignored, so callers need not know whether the list was filled
    // for all records.
    if (list != nullptr && index >= 0 && static_cast<size_t>(index) < list->Images.size())
        list->Images.erase(list->Images.begin() + index);
}

} // namespace

// ---- the cache file

int32_t BrushSettingsCacheCount(const QByteArray& header, int32_t languageId)
{
    // The length is tested first, because the version byte and the two numbers are read at fixed
    // offsets. The tests cover the mark, the format version and the language; a miss in one of
    // them answers -1, which callers take as "no cache".
    if (header.size() < BrushCacheHeaderSize || std::memcmp(header.constData(), "BCF", 3) != 0
        || uint8_t(header.at(3)) != BrushCacheVersion || qFromLittleEndian<int32_t>(header.constData() + 4) != languageId)
        return -1;
    // A negative stored count comes out as -1 and so cannot be mistaken for a usable number.
    return std::max<int32_t>(-1, qFromLittleEndian<int32_t>(header.constData() + 8));
}

bool ReadBrushSettingsCache(const QByteArray& data, int32_t languageId, const TCVBrushRegistry& registry,
                            std::vector<TCVBrushCacheItem>& items)
{
    items.clear();
    const int32_t count = BrushSettingsCacheCount(data, languageId);
    const int64_t left = data.size() - BrushCacheHeaderSize;
    // The count is compared with the number of whole items that fit, by division, so a huge count
    // cannot overflow a product. With room for 999 items a count of 1000 is refused before
    // anything is reserved.
    if (count < 0 || int64_t(count) > left / BrushCacheItemSize)
        return false;
    items.reserve(static_cast<size_t>(count));
    const char* p = data.constData() + BrushCacheHeaderSize;
    for (int32_t i = 0; i < count; ++i, p += BrushCacheItemSize) {
        TCVBrushCacheItem item;
        item.Id = qFromLittleEndian<int32_t>(p);
        // fromRawData does not copy: the name field is read in place, which holds because data
        // outlives the loop.
        QByteArray nameBytes = QByteArray::fromRawData(p + 4, PresetNameFieldSize);
        QBuffer nameBuffer(&nameBytes);
        nameBuffer.open(QIODevice::ReadOnly);
        item.Name = ReadFixedWideString(nameBuffer, PresetNameLength);
        // An item is the id (4 bytes), the name field and the settings record, in the order
        // WriteBrushSettingsCache appends them.
        ReadBrushSettings(reinterpret_cast<const uint8_t*>(p + 4 + PresetNameFieldSize), kBrushSettingsSize, registry,
                          item.Settings);
        items.push_back(std::move(item));
    }
    return true;
}

QByteArray WriteBrushSettingsCache(const std::vector<const TCVBrushCacheItem*>& items, int32_t languageId)
{
    // The header takes 3 + 1 + 4 + 4 = 12 bytes: mark, version, language, count.
    // BrushSettingsCacheCount reads the numbers at offsets 4 and 8, so both functions must change
    // together.
    QByteArray bytes("BCF", 3);
    bytes.append(char(BrushCacheVersion));
    AppendLE<int32_t>(bytes, languageId);
    AppendLE<int32_t>(bytes, static_cast<int32_t>(items.size()));
    bytes.reserve(BrushCacheHeaderSize + qsizetype(items.size()) * BrushCacheItemSize);
    for (const TCVBrushCacheItem* item : items) {
        AppendLE<int32_t>(bytes, item->Id);
        bytes.append(MakePresetNameField(item->Name));
        // Each record has the same fixed size, which lets the reader step through the items
        // without stored lengths.
        uint8_t record[kBrushSettingsSize];
        WriteBrushSettings(item->Settings, record);
        bytes.append(reinterpret_cast<const char*>(record), kBrushSettingsSize);
    }
    return bytes;
}

QString SanitizeBrushName(const QString& name)
{
    QString text;
    text.reserve(name.size());
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control && c != QChar(0x7F))
            text.append(c);
    text = RemoveInvalidFileNameChars(text);
    // Tested after the removal, because dropping a character can create such a name: two dots with
    // a control character between them become "..". The empty answer means "no usable name", and
    // callers refuse it.
    if (text == u"." || text == u"..")
        return QString();
    return text;
}

// ---- TCVBrushLibrary

TCVBrushLibrary::TCVBrushLibrary()
{
    // The default for the replaceable hook that MoveVariant uses. The leading "::" reaches the
    // free function, which the member of the same name would otherwise hide.
    EnsureCategoryFolder = [](const QString& brushFolder, const QString& categoryName) {
        return ::EnsureCategoryFolder(brushFolder, categoryName, 121);
    };
}

TCVBrushLibrary::~TCVBrushLibrary()
{
    Clear();
    ClearSettingsCache();
}

QString TCVBrushLibrary::FactoryBrushFolder()
{
    return JoinPath(JoinPath(AppEnvironment.ProgramFolder, QStringLiteral("Standard")), QStringLiteral("Brushes"));
}

QString TCVBrushLibrary::UserBrushFolder()
{
    return JoinPath(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0"), QStringLiteral("Brushes"));
}

QString TCVBrushLibrary::SettingsCacheFile()
{
    return JoinPath(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0"), BrushSettingsCacheFileName);
}

bool TCVBrushLibrary::PathInside(const QString& folder, const QString& path)
{
    // Compares the path texts only: cleanPath folds ".." but links are not followed, so it also
    // works for files that do not exist yet. "/Brushes/../x.xml" becomes "/x.xml" and fails; the
    // folder itself fails too, since the path must be longer than the base.
    const QString base = IncludeTrailingPathDelimiter(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return target.startsWith(base) && target.size() > base.size();
}

QStringList ParseRemovedFactoryList(const QByteArray& text)
{
    QStringList entries;
    // Accepts lists with either line ending: "Ink/\r\nInk/\n" yields the single entry "Ink/".
    for (QString entry : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        while (entry.endsWith(QLatin1Char('\r')))
            entry.chop(1);
        if (!entry.isEmpty() && !entries.contains(entry))
            entries.append(entry);
    }
    return entries;
}

QString TCVBrushLibrary::RemovedFactoryListFile()
{
    return JoinPath(UserBrushFolder(), QStringLiteral("Removed factory brushes.txt"));
}

void TCVBrushLibrary::LoadRemovedFactoryList()
{
    // Emptied first, so a missing or unreadable list means that no factory brush is removed.
    m_RemovedFactory.clear();
    QFile file(RemovedFactoryListFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A list longer than any real one is cut.
    constexpr qint64 MaxListBytes = 4 * 1024 * 1024;
    m_RemovedFactory = ParseRemovedFactoryList(file.read(MaxListBytes));
}

bool TCVBrushLibrary::AddRemovedFactoryEntry(const QString& entry)
{
    // An entry already listed counts as success without a write; an empty one is a failure.
    if (entry.isEmpty() || m_RemovedFactory.contains(entry))
        return !entry.isEmpty();
    if (!ForceFoldersChecked(UserBrushFolder()))
        return false;
    // The longer list is saved before the one in memory is replaced. When the write fails, both
    // still agree and the caller can stop.
    QStringList next = m_RemovedFactory;
    next.append(entry);
    if (!SaveFileWhole(RemovedFactoryListFile(), (next.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        return false;
    m_RemovedFactory = next;
    return true;
}

// An entry names either a whole category ("Ink/") or one file ("Ink/Pen.xml"). For "Ink/Pen.xml"
// the part up to the first slash is looked up first, then the full path, so a removed category
// hides each file below it.
bool TCVBrushLibrary::FactoryEntryRemoved(const QString& relative) const
{
    const qsizetype slash = relative.indexOf(QLatin1Char('/'));
    if (slash > 0 && m_RemovedFactory.contains(relative.left(slash + 1)))
        return true;
    return m_RemovedFactory.contains(relative);
}

// The part of the path below whichever brush folder holds it, which lets a factory file and its
// user copy be matched. "<factory>/Ink/Pen.xml" and "<user>/Ink/Pen.xml" both give "Ink/Pen.xml";
// a path outside both folders gives an empty string.
QString TCVBrushLibrary::RelativeBrushPath(const QString& path)
{
    for (const QString& root : {FactoryBrushFolder(), UserBrushFolder()}) {
        if (!PathInside(root, path))
            continue;
        const QString base = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).mid(base.size() + 1);
    }
    return QString();
}

bool TCVBrushLibrary::IsFactoryPath(const QString& path)
{
    return PathInside(FactoryBrushFolder(), path);
}

bool TCVBrushLibrary::RemoveVariantFile(const QString& path)
{
    const QString relative = RelativeBrushPath(path);
    // A factory file stays on disk and is only listed, so the next scan passes it over.
    if (IsFactoryPath(path))
        return AddRemovedFactoryEntry(relative);
    if (!DeleteFileChecked(path))
        return false;
    // A user file that stood in for a factory one: the factory file must not
    // come back in its place.
    if (!relative.isEmpty() && QFileInfo::exists(JoinPath(FactoryBrushFolder(), relative)))
        return AddRemovedFactoryEntry(relative);
    return true;
}

void TCVBrushLibrary::CheckBrushFolder()
{
    // Without a preferences manager the check is made.
    const bool check = PreferencesManager == nullptr || PreferencesManager->GetPreferences()->CheckForRequiredFiles;
    if (!check || QFileInfo(FactoryBrushFolder()).isDir())
        return;
    PresetShowUnknownErrorText(
        FormatMessageText(TranslateText(QString::fromUtf8(MissingFolderText)), {QStringLiteral("/Standard/Brushes/")}),
        m_StartupPhase);
}

void TCVBrushLibrary::Clear()
{
    m_Categories.clear();
    ResetSelection();
}

void TCVBrushLibrary::ResetSelection()
{
    // Both fields go together: the pointer leads into a record of the selected category and must
    // not outlive it.
    m_CategoryIndex = -1;
    m_CurrentBrush = nullptr;
}

void TCVBrushLibrary::Reload(bool selectDefault)
{
    // The icon list is filled again in step with the categories, so old icons would shift each new
    // one's position.
    if (m_CategoryIcons != nullptr)
        m_CategoryIcons->Images.clear();
    Clear();
    // The cache, the keys and the list of removed factory files must be in place before the scans,
    // which use all three.
    LoadSettingsCache();
    m_Keys = TCVBrushKeys::FromPaintCore();
    m_FilesParsed = 0;
    LoadRemovedFactoryList();
    // The factory folder comes first: the user scan looks among the loaded records for the factory
    // variant that a user file replaces.
    ScanBrushFolder(FactoryBrushFolder(), true);
    ScanBrushFolder(UserBrushFolder(), true);
    if (m_Categories.empty())
        PresetShowUnknownError(m_StartupPhase, 25);
    if (selectDefault)
        SelectDefaultBrush(0);
    if (OnLibraryReload)
        OnLibraryReload(this);
}

void TCVBrushLibrary::ScanBrushFolder(const QString& root, bool useCache)
{
    const QString folder = StripTrailingBackslash(root);
    // Decided by comparing paths, so the scan treats the factory folder as such however the root
    // was spelled.
    const bool factory = QDir::cleanPath(QFileInfo(folder).absoluteFilePath())
                         == QDir::cleanPath(QFileInfo(FactoryBrushFolder()).absoluteFilePath());
    QStringList subfolders;
    ListSubfolders(folder, subfolders);
    for (const QString& subfolder : subfolders) {
        // The category keeps its whole folder name, dots included.
        const QString name = QFileInfo(subfolder).fileName();
        QStringList files;
        FindFilesRecursive(subfolder, QStringLiteral(".XML"), files);
        // Filtered before the category is created, so a category whose files are all removed does
        // not appear.
        if (factory)
            files.removeIf([this](const QString& file) { return FactoryEntryRemoved(RelativeBrushPath(file)); });
        if (files.isEmpty())
            continue;
        PresetSetSplashStatusText(
            FormatMessageText(TranslateText(QStringLiteral("Pinsel wird geladen: %s")), {GetVariantDisplayName(name)}));
        // Folder names are compared without regard to case, so a user folder "ink" adds its
        // variants to the factory category "Ink" and needs no icon of its own.
        int32_t index = IndexOfCategory(name, false);
        TCVBrushTypeItem* category = nullptr;
        if (index < 0) {
            // A new category needs its icon beside its folder.
            if (!LoadCategoryIcon(folder, name))
                continue;
            // LoadCategoryIcon has just appended the icon. Adding the category right after it
            // keeps icon i and category i together, which DeleteCategory relies on.
            category = AddCategory(name);
        } else {
            category = m_Categories[static_cast<size_t>(index)].get();
        }
        for (const QString& file : files) {
            // A user file in a factory file's place takes that variant's place.
            TCVBrushVariantItem* replaced = nullptr;
            if (!factory) {
                // For "<user>/Ink/Pen.xml" this is "<factory>/Ink/Pen.xml". A record with that
                // path is loaded again from the user file, so the variant keeps its position and
                // does not appear twice.
                const QString standIn = JoinPath(FactoryBrushFolder(), RelativeBrushPath(file));
                for (const auto& variant : category->Variants)
                    if (variant->FilePath == standIn)
                        replaced = variant.get();
            }
            LoadVariant(file, replaced != nullptr ? replaced : AddVariant(category), useCache);
        }
    }
}

// Besides loading the icon, the answer decides whether a new category is taken at all: a missing
// or undecodable picture leaves the folder out.
bool TCVBrushLibrary::LoadCategoryIcon(const QString& root, const QString& name)
{
    const QString path = FindCategoryIcon(root, name);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TCVJpegPicture picture;
    QString error;
    if (!DecodeJpeg(file.readAll(), false, MaxIconPixels, picture, error))
        return false;
    // Without an icon list the picture has still been decoded, so the same categories are accepted
    // whether or not icons are shown.
    if (m_CategoryIcons == nullptr)
        return true;
    QImage icon(picture.Width, picture.Height, QImage::Format_RGB32);
    for (int32_t y = 0; y < picture.Height; ++y) {
        const uint8_t* source = picture.Pixels.data() + static_cast<size_t>(y) * picture.Width * 3;
        QRgb* target = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int32_t x = 0; x < picture.Width; ++x, source += 3)
            target[x] = qRgb(source[0], source[1], source[2]);
    }
    // An invalid list size means that the icons keep their own size.
    if (icon.size() != m_CategoryIcons->ImageSize && m_CategoryIcons->ImageSize.isValid())
        icon = icon.scaled(m_CategoryIcons->ImageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_CategoryIcons->Images.push_back(icon);
    return true;
}

// The list holds owning pointers, so the returned address stays valid while further categories are
// added.
TCVBrushTypeItem* TCVBrushLibrary::AddCategory(const QString& name)
{
    auto category = std::make_unique<TCVBrushTypeItem>();
    category->FolderName = name;
    m_Categories.push_back(std::move(category));
    return m_Categories.back().get();
}

// As with categories, a record does not move when the list grows. m_CurrentBrush depends on this,
// since it points into a record's settings.
TCVBrushVariantItem* TCVBrushLibrary::AddVariant(TCVBrushTypeItem* category)
{
    auto variant = std::make_unique<TCVBrushVariantItem>();
    InitBrushSettings(variant->Settings);
    category->Variants.push_back(std::move(variant));
    return category->Variants.back().get();
}

bool TCVBrushLibrary::LoadVariant(const QString& path, TCVBrushVariantItem* item, bool useCache)
{
    try {
        item->Name = RemoveFileExtension(QFileInfo(path).fileName());
        item->FilePath = path;
        InitBrushSettings(item->Settings);
        // The id is the key for both the settings cache and the icon cache, so each place that
        // changes FilePath computes it anew.
        item->Id = HashFileNameAndDate(FoldDoubleBackslashes(path));
        // A hit saves parsing the file: name and settings are both taken from the cached item.
        const int32_t cached = useCache ? IndexOfCacheItem(item->Id) : -1;
        if (cached >= 0) {
            const TCVBrushCacheItem& entry = m_Cache[static_cast<size_t>(cached)];
            item->Name = entry.Name;
            CopyBrushSettings(entry.Settings, item->Settings);
        } else {
            // A file that cannot be read whole keeps what was read and the
            // defaults for the rest.
            ++m_FilesParsed;
            ReadBrushVariantXml(path, item->Name, item->Settings, &m_Keys);
        }
        // Applied on both ways, so the record holds the display name whether it came from the file
        // or from the cache.
        item->Name = GetVariantDisplayName(item->Name);
        return true;
    } catch (...) {
        // The record stays in its category with what it has so far; ScanBrushFolder ignores the
        // answer and goes on with the next file.
        PresetShowUnknownError(m_StartupPhase, 24);
        return false;
    }
}

// ---- the cache

void TCVBrushLibrary::ClearSettingsCache()
{
    m_Cache.clear();
    m_CacheIndex.clear();
}

void TCVBrushLibrary::LoadSettingsCache()
{
    // Emptied first, so each early return below simply means that the files are parsed.
    ClearSettingsCache();
    QFile file(SettingsCacheFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The header first, so that a foreign or stale file is not read whole.
    const QByteArray header = file.read(BrushCacheHeaderSize);
    const int32_t count = BrushSettingsCacheCount(header, CurrentLanguageId());
    // Checked against the real file length before the items are read, so a wrong count cannot ask
    // for more than the file holds.
    if (count < 0 || int64_t(count) > (file.size() - BrushCacheHeaderSize) / BrushCacheItemSize)
        return;
    // Reads exactly the counted items and puts the header in front again, because
    // ReadBrushSettingsCache expects the whole layout.
    const QByteArray data = header + file.read(int64_t(count) * BrushCacheItemSize);
    const TCVBrushKeys keys = TCVBrushKeys::FromPaintCore();
    const TCVBrushKeyRegistry registry(keys);
    std::vector<TCVBrushCacheItem> items;
    if (!ReadBrushSettingsCache(data, CurrentLanguageId(), registry, items))
        return;
    m_Cache = std::move(items);
    for (size_t i = 0; i < m_Cache.size(); ++i)
        m_CacheIndex.emplace(m_Cache[i].Id, static_cast<int32_t>(i));
}

void TCVBrushLibrary::SaveSettingsCache()
{
    // With no categories loaded, an existing cache file is left alone instead of being replaced by
    // an empty one.
    if (m_Categories.empty())
        return;
    std::vector<TCVBrushCacheItem> items;
    // The names stored are the display names, which follow the interface language. That is why the
    // header carries the language and a cache written under another one is not used.
    for (const auto& category : m_Categories)
        for (const auto& variant : category->Variants)
            items.push_back({variant->Id, variant->Name, variant->Settings});
    // The pointers are collected in a second pass, because items may move in memory while the
    // vector is still growing.
    std::vector<const TCVBrushCacheItem*> list;
    list.reserve(items.size());
    for (const TCVBrushCacheItem& item : items)
        list.push_back(&item);
    const QByteArray bytes = WriteBrushSettingsCache(list, CurrentLanguageId());
    const QString path = SettingsCacheFile();
    ForceFoldersChecked(QFileInfo(path).path());
    if (SaveFileWhole(path, bytes))
        return;
    // No cache is better than one that was not written whole.
    QFile::remove(path);
}

int32_t TCVBrushLibrary::IndexOfCacheItem(int32_t id) const
{
    const auto found = m_CacheIndex.find(id);
    return found != m_CacheIndex.end() ? found->second : -1;
}

// ---- selection

void TCVBrushLibrary::SetSelection(int32_t category, int32_t variant)
{
    if (m_Categories.empty())
        return;
    // Indices out of range are pulled to the nearest valid one, not refused.
    category = ClampInt(category, 0, GetCategoryCount() - 1);
    TCVBrushTypeItem* p = m_Categories[static_cast<size_t>(category)].get();
    // A category without variants (its last one deleted) cannot be selected.
    if (p->Variants.empty())
        return;
    // -1 asks for the variant last used in the category. That memory may itself be -1, and the
    // clamp then gives 0. In a category of 4 variants, 9 becomes 3.
    if (variant == -1)
        variant = p->VariantIndex;
    variant = ClampInt(variant, 0, static_cast<int32_t>(p->Variants.size()) - 1);
    const bool sameCategory = category == m_CategoryIndex;
    // Choosing the current selection again changes nothing and calls no handler. Code that removes
    // the selected record must therefore reset an index, or the next selection could end here.
    if (sameCategory && variant == p->VariantIndex)
        return;
    const int32_t oldRemembered = p->VariantIndex;
    m_CategoryIndex = category;
    p->VariantIndex = variant;
    // Points into the record and is not a copy, so changes to the variant's settings are seen
    // through it at once.
    m_CurrentBrush = &p->Variants[static_cast<size_t>(variant)]->Settings;
    if (!sameCategory) {
        // The icons are filled before the handlers run, so a handler finds the list of the new
        // category. The category handler runs before the variant handler.
        FillVariantIcons(category, m_VariantIcons);
        if (OnCategoryChange)
            OnCategoryChange(this);
    }
    if (!sameCategory || variant != oldRemembered)
        if (OnVariantChange)
            OnVariantChange(this);
}

// SetSelection returns early for an unchanged selection, so refreshIcons is the way to have the
// icons drawn again in that case, for instance after settings were edited.
void TCVBrushLibrary::SelectBrush(int32_t category, int32_t variant, bool refreshIcons)
{
    SetSelection(category, variant);
    if (refreshIcons)
        FillVariantIcons(m_CategoryIndex, m_VariantIcons);
}

int32_t TCVBrushLibrary::GetActiveVariantIndex() const
{
    const TCVBrushTypeItem* category = GetCategory(m_CategoryIndex);
    return category != nullptr ? category->VariantIndex : -1;
}

int32_t TCVBrushLibrary::GetVariantCount() const
{
    const TCVBrushTypeItem* category = GetCategory(m_CategoryIndex);
    return category != nullptr ? static_cast<int32_t>(category->Variants.size()) : 0;
}

void TCVBrushLibrary::SelectDefaultBrush(int32_t kind)
{
    // The factory's pencil and eraser, named in the interface language with
    // the marks that let a language file translate them.
    const QString categoryName = kind == 0 ? QStringLiteral("!Bleistifte!") : QStringLiteral("!Radierer!");
    // Variant records hold display names, so the name is converted before the search. Categories
    // keep their raw folder name, marks included, and are searched with it.
    const QString variantName =
        GetVariantDisplayName(kind == 0 ? QStringLiteral("!Bleistift!") : QStringLiteral("!Radiergummi!"));
    const int32_t category = IndexOfCategory(categoryName, false);
    const int32_t variant = category >= 0 ? IndexOfVariant(category, variantName) : -1;
    // When the factory brush is gone or renamed, the first variant of the first category is taken.
    if (category < 0 || variant < 0)
        SetSelection(0, 0);
    else
        SetSelection(category, variant);
}

// ---- queries

TCVBrushTypeItem* TCVBrushLibrary::GetCategory(int32_t index) const
{
    if (index < 0 || index >= GetCategoryCount())
        return nullptr;
    return m_Categories[static_cast<size_t>(index)].get();
}

// Answers null for an index out of range, unlike GetVariantName, which clamps. The editing methods
// rely on the null to refuse a wrong index.
TCVBrushVariantItem* TCVBrushLibrary::GetVariant(int32_t category, int32_t variant) const
{
    const TCVBrushTypeItem* p = GetCategory(category);
    if (p == nullptr || variant < 0 || static_cast<size_t>(variant) >= p->Variants.size())
        return nullptr;
    return p->Variants[static_cast<size_t>(variant)].get();
}

// Clamps instead of failing: index 7 among three categories gives the last one's name. An empty
// answer for want of a category comes only from an empty library.
QString TCVBrushLibrary::GetCategoryName(int32_t index) const
{
    if (m_Categories.empty())
        return QString();
    return m_Categories[static_cast<size_t>(ClampInt(index, 0, GetCategoryCount() - 1))]->FolderName;
}

// Both indices are clamped; a category without variants gives an empty name.
QString TCVBrushLibrary::GetVariantName(int32_t category, int32_t variant) const
{
    if (m_Categories.empty())
        return QString();
    const TCVBrushTypeItem* p = m_Categories[static_cast<size_t>(ClampInt(category, 0, GetCategoryCount() - 1))].get();
    if (p->Variants.empty())
        return QString();
    return p->Variants[static_cast<size_t>(ClampInt(variant, 0, static_cast<int32_t>(p->Variants.size()) - 1))]->Name;
}

// The first match in list order wins. With alsoDisplayName each category is tried under its folder
// name and then under its display name before the next one is looked at.
int32_t TCVBrushLibrary::IndexOfCategory(const QString& name, bool alsoDisplayName) const
{
    const QString upper = UpperCaseUnits(name);
    for (int32_t i = 0; i < GetCategoryCount(); ++i) {
        const QString& folder = m_Categories[static_cast<size_t>(i)]->FolderName;
        if (UpperCaseUnits(folder) == upper)
            return i;
        if (alsoDisplayName && UpperCaseUnits(GetCategoryDisplayName(folder)) == upper)
            return i;
    }
    return -1;
}

// Compares display names without regard to case, since that is what the records hold.
int32_t TCVBrushLibrary::IndexOfVariant(int32_t category, const QString& name) const
{
    const TCVBrushTypeItem* p = GetCategory(category);
    if (p == nullptr)
        return -1;
    const QString upper = UpperCaseUnits(name);
    for (size_t i = 0; i < p->Variants.size(); ++i)
        if (UpperCaseUnits(p->Variants[i]->Name) == upper)
            return static_cast<int32_t>(i);
    return -1;
}

QString TCVBrushLibrary::GetVariantDisplayName(const QString& name)
{
    return TCVGenericPresetLibrary::GetDisplayName(name);
}

QString TCVBrushLibrary::GetCategoryDisplayName(const QString& name)
{
    return TCVGenericPresetLibrary::GetDisplayName(name);
}

// ---- icons

void TCVBrushLibrary::SetImageLists(TCVPresetImageList* categoryIcons, TCVPresetImageList* variantIcons)
{
    // Either list may be null; the code that fills them then skips the icon work.
    m_CategoryIcons = categoryIcons;
    m_VariantIcons = variantIcons;
}

void TCVBrushLibrary::FillVariantIcons(int32_t category, TCVPresetImageList* imageList)
{
    if (imageList == nullptr)
        return;
    // Cleared before the category is checked, so an invalid index leaves an empty list and not the
    // icons of the former category.
    imageList->Images.clear();
    const TCVBrushTypeItem* p = GetCategory(category);
    if (p == nullptr)
        return;
    QImage bitmap = CreateGreyWorkBitmap(imageList->ImageSize);
    TCVPaintCoreBrushGenerator* generator = PaintCore != nullptr ? PaintCore->Generator.get() : nullptr;
    // Notification is off while the small tips are built, and it is switched on again after the
    // loop.
    if (generator != nullptr)
        generator->NotifyEnabled.store(0);
    for (const auto& variant : p->Variants) {
        if (PresetImgCache != nullptr)
            PresetImgCache->BeginEntry(variant->Id, pckBrushIcons);
        // A cached icon replaces the whole bitmap; only a miss has the tip built and drawn.
        if (PresetImgCache != nullptr && PresetImgCache->Find(variant->Id, pckBrushIcons)) {
            PresetImgCache->ReadBitmap(bitmap);
        } else {
            // Size limits are put on a copy, so that drawing an icon does not alter the variant
            // itself.
            TCVBrushSettings settings;
            CopyBrushSettings(variant->Settings, settings);
            settings.Size = std::min(settings.Size, IconTipSize);
            settings.MinSize = 2;
            bitmap.fill(IconBackground);
            TCVBrushTip tip;
            // Built with tag 1, a tip is never "ready": its pixels tell.
            if (generator != nullptr)
                generator->BuildTipNow(settings, tip, 1);
            // Tips of another pixel size are not drawn, and the icon stays plain background.
            if (tip.HasPixels()
                && (tip.BytesPerPixel == 1 || tip.BytesPerPixel == 4)) {
                const int32_t width = bitmap.width();
                const int32_t height = bitmap.height();
                // Centres the tip: in an icon 24 wide, a tip of 17 starts at (24 - 17) / 2 = 3. A
                // tip larger than the icon starts at 0 and is cut at the right and bottom by the
                // minimum below.
                const int32_t x0 = std::max(0, (width - tip.Width) / 2);
                const int32_t y0 = std::max(0, (height - tip.Height) / 2);
                const int32_t w = std::min(width - x0, tip.Width);
                const int32_t h = std::min(height - y0, tip.Height);
                const int32_t step = tip.BytesPerPixel;
                // A stamp tip (4 bytes a pixel) shows its coverage (alpha).
                const int32_t channel = step == 4 ? 3 : 0;
                for (int32_t y = 0; y < h; ++y) {
                    const uint8_t* source = tip.Pixels.data() + (static_cast<size_t>(y) * tip.Width) * step + channel;
                    uint8_t* target = bitmap.scanLine(y0 + y) + x0;
                    // Coverage darkens the grey ground: 0 leaves 220, 128 gives 127 * 220 / 255 =
                    // 109, and 255 gives black.
                    for (int32_t x = 0; x < w; ++x, source += step)
                        target[x] = static_cast<uint8_t>((255 - *source) * IconBackground / 255);
                }
            }
        }
        if (PresetImgCache != nullptr)
            PresetImgCache->AddBitmap(bitmap);
        // One bitmap is reused for all variants, so the list gets a copy with pixels of its own.
        imageList->Images.push_back(bitmap.copy());
    }
    if (generator != nullptr)
        generator->NotifyEnabled.store(1);
}

// ---- the paint core

void TCVBrushLibrary::ApplyBrush(int32_t kind)
{
    // Applying is the default; the handler can veto it by clearing the flag, and then neither the
    // tip nor the cursor is updated.
    bool allow = true;
    if (OnBeforeApply)
        OnBeforeApply(kind, allow);
    if (!allow)
        return;
    if (PaintCore != nullptr && m_CurrentBrush != nullptr)
        PaintCore->RequestTip(static_cast<uint8_t>(kind), *m_CurrentBrush);
    // Only kind 0 refreshes the cursor, and it does so even when there was no brush to request.
    if (kind == 0 && UpdateBrushCursor)
        UpdateBrushCursor();
}

void TCVBrushLibrary::RebuildBrush()
{
    if (PaintCore != nullptr)
        PaintCore->InvalidateTip();
    if (UpdateBrushCursor)
        UpdateBrushCursor();
}

void TCVBrushLibrary::BuildStartBrushes()
{
    // Does its work only while the application is starting; without the callback it counts as
    // already started.
    if (!IsApplicationStarting || !IsApplicationStarting() || PaintCore == nullptr || !PaintCore->Generator)
        return;
    PaintCore->InvalidateTip();
    TCVPaintCoreBrushGenerator& generator = *PaintCore->Generator;
    if (m_CurrentBrush != nullptr)
        generator.BuildTipNow(*m_CurrentBrush, PaintCore->SharedTip(), 0);
    const TCVBrushSettings* toolSettings = ActiveToolBrushSettings ? ActiveToolBrushSettings() : nullptr;
    if (toolSettings != nullptr) {
        // The notify setting is remembered and put back, so the tool's tip is built without a
        // notification whatever the setting was before.
        const uint8_t notify = generator.NotifyEnabled.load();
        generator.NotifyEnabled.store(0);
        generator.BuildTipNow(*toolSettings, PaintCore->SharedTip(), 0);
        generator.NotifyEnabled.store(notify);
    }
}

// ---- editing

bool TCVBrushLibrary::RenameCategory(int32_t index, const QString& newName)
{
    TCVBrushTypeItem* category = GetCategory(index);
    const QString name = SanitizeBrushName(newName);
    if (category == nullptr || name.isEmpty())
        return false;
    const QString factoryRoot = FactoryBrushFolder();
    const QString userRoot = UserBrushFolder();
    const QString factoryFolder = JoinPath(factoryRoot, category->FolderName);
    const QString userFolder = JoinPath(userRoot, category->FolderName);
    const QString target = JoinPath(userRoot, name);
    // The new name is tested under both roots before anything is moved, since it comes from the
    // user and becomes part of a path.
    if (!PathInside(factoryRoot, JoinPath(factoryRoot, name)) || !PathInside(userRoot, target))
        return false;
    // A name another category goes by is refused.
    const int32_t other = IndexOfCategory(name, false);
    // The folder test also catches folders that the library does not list, such as one passed over
    // for want of an icon. Finding the category itself under the name is allowed, so a change of
    // case alone gets past the first test.
    if ((other >= 0 && other != index) || QFileInfo::exists(target))
        return false;
    // Moves a record's path from one folder to another and renews its id. From "<user>/Ink/" to
    // "<user>/Pens", the path "<user>/Ink/Wet/Pen.xml" becomes "<user>/Pens/Wet/Pen.xml"; from
    // must end in the delimiter, to need not.
    const auto follow = [](TCVBrushVariantItem& variant, const QString& from, const QString& to) {
        variant.FilePath = IncludeTrailingPathDelimiter(to) + variant.FilePath.mid(from.size());
        variant.Id = HashFileNameAndDate(FoldDoubleBackslashes(variant.FilePath));
    };
    // The user's own folder and icon move; the variants of the moved folder
    // follow it, so that saving one writes into the renamed folder and not
    // into a new one of the old name.
    if (QFileInfo(userFolder).isDir()) {
        // The files move before the records, so a refused move leaves the records pointing at
        // files that exist.
        if (!RenameFileChecked(userFolder, target))
            return false;
        const QString oldPrefix = IncludeTrailingPathDelimiter(userFolder);
        for (const auto& variant : category->Variants)
            if (variant->FilePath.startsWith(oldPrefix))
                follow(*variant, oldPrefix, target);
    }
    // The icon lies beside the folder and not in it, so moving the folder does not take it along.
    const QString userIcon = FindCategoryIcon(userRoot, category->FolderName);
    if (!userIcon.isEmpty() && !RenameFileChecked(userIcon, target + QStringLiteral(".jpg")))
        return false;
    // The factory category stays as installed: its variants are copied to
    // the new name in the user tree and the old one is no longer read.
    if (QFileInfo(factoryFolder).isDir() && !FactoryEntryRemoved(category->FolderName + QLatin1Char('/'))) {
        const QString oldPrefix = IncludeTrailingPathDelimiter(factoryFolder);
        // User variants already carry the new path at this point, so the prefix test picks out
        // just those still read from the factory folder.
        for (const auto& variant : category->Variants) {
            if (!variant->FilePath.startsWith(oldPrefix))
                continue;
            const QString copy = JoinPath(target, variant->FilePath.mid(oldPrefix.size()));
            if (!ForceFoldersChecked(QFileInfo(copy).path()) || !CopyFileChecked(variant->FilePath, copy, true))
                return false;
            follow(*variant, oldPrefix, target);
        }
        // The scan leaves out a new category without an icon, so the factory icon is copied unless
        // the user's own was moved to that name above.
        const QString factoryIcon = FindCategoryIcon(factoryRoot, category->FolderName);
        if (!factoryIcon.isEmpty() && !QFileInfo::exists(target + QStringLiteral(".jpg"))
            && !CopyFileChecked(factoryIcon, target + QStringLiteral(".jpg"), true))
            return false;
        // Listed only after every copy succeeded; hiding the factory category earlier could lose
        // variants that have no copy yet.
        if (!AddRemovedFactoryEntry(category->FolderName + QLatin1Char('/')))
            return false;
    }
    // Set last, because the steps above still look for folders and icons under the old name.
    category->FolderName = name;
    return true;
}

bool TCVBrushLibrary::DeleteCategory(int32_t index)
{
    // The last remaining category cannot be deleted.
    if (GetCategory(index) == nullptr || GetCategoryCount() < 2)
        return false;
    const QString name = m_Categories[static_cast<size_t>(index)]->FolderName;
    // A folder name that would leave the brush folder is never deleted.
    if (!PathInside(FactoryBrushFolder(), JoinPath(FactoryBrushFolder(), name)))
        return false;
    const QString userRoot = UserBrushFolder();
    const QString folder = JoinPath(userRoot, name);
    if (!PathInside(userRoot, folder))
        return false;
    // The factory category is listed as removed, the user's own deleted.
    if (QFileInfo(JoinPath(FactoryBrushFolder(), name)).isDir() && !AddRemovedFactoryEntry(name + QLatin1Char('/')))
        return false;
    // The user's folder may be absent, as for a category that exists only in the factory tree;
    // that is not an error.
    if (QFileInfo(folder).isDir() && !DeleteFolderTree(folder))
        return false;
    const QString icon = FindCategoryIcon(userRoot, name);
    if (!icon.isEmpty() && !DeleteFileChecked(icon))
        return false;
    // The current brush lives in the selected category: when that one goes,
    // the selection is forgotten before its records are freed, so the
    // caller's next selection always takes effect. A selected category
    // behind it moves down by one.
    if (index == m_CategoryIndex)
        ResetSelection();
    else if (index < m_CategoryIndex)
        --m_CategoryIndex;
    // The icon is removed at the same index right after the record, so that later icons and
    // categories still belong together.
    m_Categories.erase(m_Categories.begin() + index);
    RemoveIcon(m_CategoryIcons, index);
    return true;
}

bool TCVBrushLibrary::SaveVariantAs(int32_t category, int32_t variant, const QString& name)
{
    if (m_Categories.empty())
        return false;
    // Indices are clamped here, whereas SaveVariant refuses a wrong one.
    category = ClampInt(category, 0, GetCategoryCount() - 1);
    const TCVBrushTypeItem* p = m_Categories[static_cast<size_t>(category)].get();
    if (p->Variants.empty())
        return false;
    variant = ClampInt(variant, 0, static_cast<int32_t>(p->Variants.size()) - 1);
    // Only the file name is sanitized; the file itself stores the name as the user gave it.
    const QString fileName = SanitizeBrushName(name);
    if (fileName.isEmpty())
        return false;
    const QString root = UserBrushFolder();
    const QString path = JoinPath(JoinPath(root, p->FolderName), fileName + QStringLiteral(".xml"));
    if (!PathInside(root, path))
        return false;
    // Writes the file and nothing else: no record is added, so the new variant is not in the lists
    // until the folder is scanned again.
    return WriteBrushVariantXml(path, name, p->Variants[static_cast<size_t>(variant)]->Settings);
}

// Writes the record's current settings back. A user variant goes to its own file; for a factory
// variant, the record moves to a new file in the user tree.
bool TCVBrushLibrary::SaveVariant(int32_t category, int32_t variant)
{
    TCVBrushVariantItem* item = GetVariant(category, variant);
    if (item == nullptr)
        return false;
    if (!IsFactoryPath(item->FilePath))
        return WriteBrushVariantXml(item->FilePath, item->Name, item->Settings);
    // A factory variant is saved to its place in the user tree, which is read
    // instead of the factory file from now on.
    const QString target = JoinPath(UserBrushFolder(), RelativeBrushPath(item->FilePath));
    if (!ForceFoldersChecked(QFileInfo(target).path()) || !WriteBrushVariantXml(target, item->Name, item->Settings))
        return false;
    // The path and the id change only after the write succeeded. From now on the record counts as
    // a user file, so the next save goes straight to the same place.
    item->FilePath = target;
    item->Id = HashFileNameAndDate(FoldDoubleBackslashes(target));
    return true;
}

bool TCVBrushLibrary::RenameVariant(int32_t category, int32_t variant, const QString& newName)
{
    TCVBrushVariantItem* item = GetVariant(category, variant);
    const QString fileName = SanitizeBrushName(newName);
    if (item == nullptr || fileName.isEmpty())
        return false;
    // Taken from the old path, because it is needed below after the file has its new name.
    const QString relative = RelativeBrushPath(item->FilePath);
    const bool factory = IsFactoryPath(item->FilePath);
    // A factory variant is renamed as a copy in the user tree.
    const QString folder = QFileInfo(factory ? JoinPath(UserBrushFolder(), relative) : item->FilePath).path();
    const QString target = JoinPath(folder, fileName + QStringLiteral(".xml"));
    // The name comes from the user, so the result is tested to lie below the variant's own folder.
    if (!PathInside(folder, target))
        return false;
    if (factory) {
        if (!ForceFoldersChecked(folder) || !CopyFileChecked(item->FilePath, target, true))
            return false;
        // When the name cannot be written into the copy, the copy is deleted again, so no second
        // variant under the old name is left for the next scan.
        if (!RenameBrushVariantXml(target, newName)) {
            DeleteFileChecked(target);
            return false;
        }
    } else {
        // The name inside the file is changed first and the file moved after it, so both calls
        // work on a path known to exist at that moment.
        if (!RenameBrushVariantXml(item->FilePath, newName))
            return false;
        if (!RenameFileChecked(item->FilePath, target))
            return false;
    }
    // The factory file of the old place does not come back beside it.
    const bool factoryTwin = !relative.isEmpty() && QFileInfo::exists(JoinPath(FactoryBrushFolder(), relative));
    // Not needed when the relative path stays the same, because the user file then stands in for
    // the factory one at the next scan.
    if (factoryTwin && RelativeBrushPath(target) != relative && !AddRemovedFactoryEntry(relative))
        return false;
    // The record follows only after the file steps succeeded, and its id is computed from the new
    // path.
    item->Id = HashFileNameAndDate(FoldDoubleBackslashes(target));
    item->Name = newName;
    item->FilePath = target;
    return true;
}

bool TCVBrushLibrary::DeleteVariant(int32_t category, int32_t variant)
{
    TCVBrushTypeItem* p = GetCategory(category);
    const TCVBrushVariantItem* item = GetVariant(category, variant);
    // The file is dealt with first; when that fails, the record stays, so the list still shows
    // what is on disk.
    if (item == nullptr || !RemoveVariantFile(item->FilePath))
        return false;
    if (category == m_CategoryIndex) {
        // The current brush points into this category's records: it is
        // forgotten before the record goes, and so is the remembered
        // variant, so that the caller's next selection in this category
        // always takes effect. The icon list is the selected category's, so
        // only its icons follow the deletion.
        m_CurrentBrush = nullptr;
        p->VariantIndex = -1;
        RemoveIcon(m_VariantIcons, variant);
    }
    // In a category that is not selected the remembered index is left as it is; SetSelection
    // clamps it when it has become too large.
    p->Variants.erase(p->Variants.begin() + variant);
    return true;
}

bool TCVBrushLibrary::MoveVariant(int32_t sourceCategory, int32_t variant, int32_t targetCategory,
                                  const QString& newCategoryName)
{
    // Source and target would be the same category, and the copy followed by the removal makes no
    // sense there.
    if (targetCategory == sourceCategory)
        return false;
    const TCVBrushVariantItem* item = GetVariant(sourceCategory, variant);
    if (item == nullptr)
        return false;
    const QString root = UserBrushFolder();
    QString targetFolder;
    // A valid target index wins over a new name; the name counts only when the index matches no
    // category, as -1 does.
    if (const TCVBrushTypeItem* target = GetCategory(targetCategory)) {
        targetFolder = JoinPath(root, target->FolderName);
    } else if (!newCategoryName.isEmpty()) {
        const QString name = SanitizeBrushName(newCategoryName);
        if (name.isEmpty())
            return false;
        ForceFoldersChecked(root);
        // The hook creates the folder together with its icon, without which the next scan would
        // pass the new category over. When it is unset, only the folder is made, further down.
        if (EnsureCategoryFolder) {
            if (!EnsureCategoryFolder(root, name))
                return false;
        }
        targetFolder = JoinPath(root, name);
    } else if (const TCVBrushTypeItem* selected = GetCategory(m_CategoryIndex)) {
        targetFolder = JoinPath(root, selected->FolderName);
    } else {
        return false;
    }
    const QString targetFile = JoinPath(targetFolder, QFileInfo(item->FilePath).fileName());
    if (!PathInside(root, targetFile))
        return false;
    // The target category may exist only in the factory tree and then has no user folder yet.
    ForceFoldersChecked(targetFolder);
    // The variant is copied before the source is removed, so a failed copy loses nothing.
    if (!CopyFileChecked(item->FilePath, targetFile, false))
        return false;
    // Removal follows the usual rule: a factory file is listed, a user file deleted. The records
    // in memory are not changed, so the caller has to reload to see the move.
    return RemoveVariantFile(item->FilePath);
}

void TCVBrushLibrary::ReloadVariant(int32_t category, int32_t variant)
{
    TCVBrushVariantItem* item = GetVariant(category, variant);
    if (item == nullptr)
        return;
    // The name read from the file goes into a local and is dropped; only the settings of the
    // record are renewed.
    QString name = item->Name;
    ReadBrushVariantXml(item->FilePath, name, item->Settings);
    if (category == m_CategoryIndex && variant == GetActiveVariantIndex())
        m_CurrentBrush = &item->Settings;
}

void TCVBrushLibrary::ReloadAllVariants()
{
    // Reads every file again in place. Records keep their addresses and order, so the selection
    // stays valid throughout.
    for (int32_t c = 0; c < GetCategoryCount(); ++c)
        for (int32_t v = 0; v < static_cast<int32_t>(m_Categories[static_cast<size_t>(c)]->Variants.size()); ++v)
            ReloadVariant(c, v);
}
