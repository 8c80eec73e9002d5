#pragma once

// The brush library: brush categories (folders) holding brush variants (one
// brush-variant file each), read from the factory tree "Standard/Brushes"
// below the program folder and the per-user tree "Brushes" in the profile
// folder and merged by folder name. It keeps the selected category and
// variant, hands the selected variant's settings record to the paint core,
// builds the small grey variant icons, and edits variants and categories.
//
// Reading hundreds of variant files is slow, so the settings of every variant
// are kept at exit in the brush settings cache file and taken from there at
// the next start for each variant whose file is unchanged (the variant's id
// hashes the file's path and date).
//
// Cache file layout (little-endian): "BCF", version 12, int32 language id,
// int32 item count, then per item: int32 variant id, the display name as 255
// UTF-16 units (zero-filled), the 84-byte brush settings record.
//
// Main thread only.

#include "paintcore/PaintCore_Settings.h"
#include "presets/BrushXMLFileParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct TCVPresetImageList;

// One variant.
struct TCVBrushVariantItem
{
    QString Name;       // the display name
    int32_t Id = 0;     // HashFileNameAndDate of the file path
    QString FilePath;   // full path of the variant file
    TCVBrushSettings Settings {};
};

// One category.
struct TCVBrushTypeItem
{
    QString FolderName;         // the real folder name, e.g. "!Bleistifte!"
    int32_t VariantIndex = 0;   // the variant that becomes active with the category
    std::vector<std::unique_ptr<TCVBrushVariantItem>> Variants;
};

// One entry of the brush settings cache.
struct TCVBrushCacheItem
{
    int32_t Id = 0;
    QString Name;
    TCVBrushSettings Settings {};
};

inline constexpr uint8_t BrushCacheVersion = 12;
inline constexpr int32_t BrushCacheHeaderSize = 12;
inline constexpr int32_t BrushCacheItemSize = 4 + 510 + static_cast<int32_t>(kBrushSettingsSize);  // 598
inline const QString BrushSettingsCacheFileName = QStringLiteral("Brush Settings Cache");

// The item count of a cache file's header; -1 when the header is not one of
// version 12 for the language.
int32_t BrushSettingsCacheCount(const QByteArray& header, int32_t languageId);
// Reads a whole cache file's bytes: true with the items when the header
// carries "BCF", version 12 and the language id and every item is there;
// false with no items otherwise. Each record is checked against the registry.
bool ReadBrushSettingsCache(const QByteArray& data, int32_t languageId, const TCVBrushRegistry& registry,
                            std::vector<TCVBrushCacheItem>& items);
// The cache file's bytes for the items.
QByteArray WriteBrushSettingsCache(const std::vector<const TCVBrushCacheItem*>& items, int32_t languageId);

// A variant or category name from the user or from a file made fit to be a
// file or folder name: without path delimiters, the characters file names
// may not hold and control characters, trimmed. Empty when nothing usable is
// left (also for "." and "..").
QString SanitizeBrushName(const QString& name);

// The user's list of factory brushes taken out of the library: one path
// relative to the factory brush folder a line ("name/" for a whole
// category), CR LF or LF. Empty lines and repeats are dropped.
QStringList ParseRemovedFactoryList(const QByteArray& text);

class TCVBrushLibrary
{
public:
    TCVBrushLibrary();
    ~TCVBrushLibrary();
    TCVBrushLibrary(const TCVBrushLibrary&) = delete;
    TCVBrushLibrary& operator=(const TCVBrushLibrary&) = delete;

    // ---- folders
    static QString FactoryBrushFolder();   // <program>/Standard/Brushes
    static QString UserBrushFolder();      // <profile>/Corvenna Studio/2.0/Brushes
    static QString SettingsCacheFile();    // <profile>/Corvenna Studio/2.0/Brush Settings Cache

    // ---- loading
    // With the option CheckForRequiredFiles on and no factory brush folder:
    // the missing-folder message (fatal during start-up).
    void CheckBrushFolder();
    // Forgets everything, reads the cache and both trees; error 25 when no
    // category was found; selects the default pencil when asked; fires
    // OnLibraryReload.
    void Reload(bool selectDefault);
    void ScanBrushFolder(const QString& root, bool useCache);
    // Loads the category's icon (root/name.jpg) into the category icon list.
    bool LoadCategoryIcon(const QString& root, const QString& name);
    TCVBrushTypeItem* AddCategory(const QString& name);
    TCVBrushVariantItem* AddVariant(TCVBrushTypeItem* category);
    bool LoadVariant(const QString& path, TCVBrushVariantItem* item, bool useCache);
    // Frees every category and variant and forgets the selection.
    void Clear();

    void LoadSettingsCache();
    void SaveSettingsCache();
    void ClearSettingsCache();
    int32_t IndexOfCacheItem(int32_t id) const;
    const std::vector<TCVBrushCacheItem>& SettingsCache() const { return m_Cache; }

    // ---- selection
    void SetSelection(int32_t category, int32_t variant);
    void SelectCategory(int32_t index) { SetSelection(index, -1); }
    void SelectVariant(int32_t index) { SetSelection(m_CategoryIndex, index); }
    // SetSelection, then with refreshIcons the variant icons of the selected category.
    void SelectBrush(int32_t category, int32_t variant, bool refreshIcons);
    int32_t GetActiveVariantIndex() const;
    int32_t GetVariantCount() const;
    // kind 0: "!Bleistift!" of "!Bleistifte!", kind 1: "!Radiergummi!" of "!Radierer!";
    // the first variant of the first category when not found.
    void SelectDefaultBrush(int32_t kind);

    // ---- queries
    int32_t CategoryIndex() const { return m_CategoryIndex; }
    int32_t GetCategoryCount() const { return static_cast<int32_t>(m_Categories.size()); }
    TCVBrushTypeItem* GetCategory(int32_t index) const;
    TCVBrushVariantItem* GetVariant(int32_t category, int32_t variant) const;
    QString GetCategoryName(int32_t index) const;
    QString GetVariantName(int32_t category, int32_t variant) const;
    int32_t IndexOfCategory(const QString& name, bool alsoDisplayName) const;
    int32_t IndexOfVariant(int32_t category, const QString& name) const;
    // "!X!" (at least 3 characters) shows as the translation of X; any other
    // name as it is.
    static QString GetVariantDisplayName(const QString& name);
    static QString GetCategoryDisplayName(const QString& name);

    // The selected variant's settings; nullptr before the first selection and
    // after the selected category or variant was deleted until the next one.
    TCVBrushSettings* CurrentBrush() const { return m_CurrentBrush; }

    // ---- icons
    // The category icon list and the variant icon list (not owned; may be nullptr).
    void SetImageLists(TCVPresetImageList* categoryIcons, TCVPresetImageList* variantIcons);
    TCVPresetImageList* CategoryIcons() const { return m_CategoryIcons; }
    TCVPresetImageList* VariantIcons() const { return m_VariantIcons; }
    void FillVariantIcons(int32_t category, TCVPresetImageList* imageList);

    // ---- the paint core
    // Asks OnBeforeApply, then requests a background tip of the current brush;
    // kind 0 also redraws the brush cursor.
    void ApplyBrush(int32_t kind);
    void RebuildBrush();
    // While the program starts: builds the current brush's tip synchronously,
    // and the active eraser's or stamp tool's own tip after it.
    void BuildStartBrushes();

    // ---- editing
    bool RenameCategory(int32_t index, const QString& newName);
    bool DeleteCategory(int32_t index);
    bool SaveVariantAs(int32_t category, int32_t variant, const QString& name);
    bool SaveVariant(int32_t category, int32_t variant);
    bool RenameVariant(int32_t category, int32_t variant, const QString& newName);
    bool DeleteVariant(int32_t category, int32_t variant);
    bool MoveVariant(int32_t sourceCategory, int32_t variant, int32_t targetCategory, const QString& newCategoryName);
    void ReloadVariant(int32_t category, int32_t variant);
    void ReloadAllVariants();

    bool StartupPhase() const { return m_StartupPhase; }
    void SetStartupPhase(bool value) { m_StartupPhase = value; }

    // How many variant files were read as files (not from the cache) since
    // the last Reload.
    int32_t VariantFilesParsed() const { return m_FilesParsed; }

    std::function<void(TCVBrushLibrary* sender)> OnVariantChange;
    std::function<void(TCVBrushLibrary* sender)> OnCategoryChange;
    std::function<void(TCVBrushLibrary* sender)> OnLibraryReload;
    std::function<void(int32_t kind, bool& allow)> OnBeforeApply;

    // What the library needs of the layers above it; the shell sets them.
    // The program is still starting (BuildStartBrushes does nothing otherwise).
    std::function<bool()> IsApplicationStarting;
    // The eraser's or stamp tool's own brush settings when one of them is the
    // active tool; nullptr otherwise.
    std::function<const TCVBrushSettings*()> ActiveToolBrushSettings;
    // Rebuilds and redraws the brush outline cursor.
    std::function<void()> UpdateBrushCursor;
    // Prepares a new user category folder as a brush-package import does
    // (folder and default icon 121); set to EnsureCategoryFolder of brush
    // import by the constructor. Emptied, the folder is only created.
    std::function<bool(const QString& brushFolder, const QString& categoryName)> EnsureCategoryFolder;

private:
    // Whether the path lies inside the folder (after resolving "." and "..").
    static bool PathInside(const QString& folder, const QString& path);

    // The factory tree is never changed: a factory variant the user edits is
    // written to the same place in the user tree, where it takes the factory
    // file's place; one the user removes (or a whole category, "name/") is
    // listed in the user tree's removal list and no longer read.
    static QString RemovedFactoryListFile();  // <user brushes>/Removed factory brushes.txt
    void LoadRemovedFactoryList();
    bool AddRemovedFactoryEntry(const QString& entry);
    bool FactoryEntryRemoved(const QString& relative) const;
    // The path relative to the tree it lies in (factory or user), "" for others.
    static QString RelativeBrushPath(const QString& path);
    static bool IsFactoryPath(const QString& path);
    // Takes a variant file out of the library for good: a user file is
    // deleted, and the factory file of that place (the variant itself, or
    // the one it replaced) goes to the removal list.
    bool RemoveVariantFile(const QString& path);
    // Forgets the selection so that the next SetSelection takes effect.
    void ResetSelection();

    bool m_StartupPhase = false;
    std::vector<std::unique_ptr<TCVBrushTypeItem>> m_Categories;
    int32_t m_CategoryIndex = -1;
    TCVBrushSettings* m_CurrentBrush = nullptr;
    TCVPresetImageList* m_CategoryIcons = nullptr;
    TCVPresetImageList* m_VariantIcons = nullptr;
    std::vector<TCVBrushCacheItem> m_Cache;
    std::unordered_map<int32_t, int32_t> m_CacheIndex;  // id -> first item with it
    TCVBrushKeys m_Keys;  // the registry keys of the running Reload
    int32_t m_FilesParsed = 0;
    QStringList m_RemovedFactory;  // relative paths; "name/" for a category
};

// The one instance; created with the global managers.
extern TCVBrushLibrary* BrushLibrary;
