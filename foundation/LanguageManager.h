#pragma once

// Translation of the program's German texts through language files (".LNG").
// A language file maps the SuperFastHash of a source text's Windows-1252 bytes
// together with a context number to the translated text. Context 0 is the
// general text, 1 a text handed over by a plug-in, and any other value the hash
// of the name of the component that shows the text, so that one text can read
// differently on different controls. A text without an entry is shown as it is.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QIODevice;
class QObject;

inline constexpr int32_t GermanLanguageId = 1031;
inline constexpr int32_t GeneralTextContext = 0;
inline constexpr int32_t PluginTextContext = 1;
inline const QString DefaultLanguageFileName = QStringLiteral("Corvenna_EN.lng");
inline const QString LanguagesFolderName = QStringLiteral("Languages");

struct TLangFileTableEntry
{
    uint32_t Hash = 0;
    int32_t Context = 0;
    QString Text;
};

enum : uint8_t {
    lfkMain = 0,
    lfkSupplement = 0xFF,
};

// The fixed part of a language file (3097 bytes).
struct TCVLanguageFileHeader
{
    uint8_t Kind = lfkMain;
    int32_t LanguageId = 0;
    QString Author;
    QString LanguageName;
    QString Comment;
    uint8_t Day = 0;
    uint8_t Month = 0;
    uint16_t Year = 0;
    uint8_t Version[4] {};
    int32_t EntryCount = 0;
};

inline constexpr int32_t LanguageFileHeaderSize = 3097;
inline constexpr int32_t LanguageFileEntrySize = 1032;
// More entries than any language has; a count above it marks a damaged file.
inline constexpr int32_t MaxLanguageFileEntries = 1000000;

// Reads the header from the start of the device. Raises EFileError for a file
// that is too short or does not carry the tag.
TCVLanguageFileHeader ReadLanguageFileHeader(QIODevice& device);
// Reads the entries of the zlib stream that follows the header (count entries,
// none for a count of 0 or less). Raises EFileError for a count above
// MaxLanguageFileEntries and for a stream that is damaged or ends early.
std::vector<TLangFileTableEntry> ReadLanguageFileEntries(QIODevice& device, int32_t count);

// The translation context of a component: the hash of its object name's
// Windows-1252 bytes.
int32_t ComponentContext(const QObject* component);

class TCVLanguageManager
{
public:
    // Start-up: the main file is the "Settings" value "LangFilePath" (the
    // machine-wide value, overridden by the user's), found as described at
    // ResolveLanguageFilePath below the program folder of AppEnvironment.
    TCVLanguageManager();
    // Loads the given main file (resolved as below) and the supplements of its folder.
    TCVLanguageManager(const QString& langFilePath, const QString& programFolder);
    TCVLanguageManager(const TCVLanguageManager&) = delete;
    TCVLanguageManager& operator=(const TCVLanguageManager&) = delete;

    // An empty setting means DefaultLanguageFileName. An absolute path of an
    // existing file is used as it is; anything else is looked up by its file
    // name in the "Languages" folder of the program folder (never relative to
    // the working folder).
    static QString ResolveLanguageFilePath(const QString& langFilePath, const QString& programFolder);

    bool Loaded() const { return m_Loaded; }
    int32_t LanguageId() const { return m_LanguageId; }

    // The translation of the Windows-1252 bytes in the context; nullptr when there is none.
    const QString* Find(const QByteArray& ansiText, int32_t context) const;

    // Drops every table and loads the main file. A missing, short, foreign or
    // damaged file leaves the manager without a language (German, id 1031).
    void LoadMainFile(const QString& path);
    // Appends the entries of every supplement file (kind 0xFF, same language id)
    // found below the folder. A damaged supplement is skipped.
    void LoadSupplements(const QString& folder);

private:
    // Entries of one file, added only when the whole file was read.
    void AddEntries(const std::vector<TLangFileTableEntry>& entries);

    bool m_Loaded = false;
    int32_t m_LanguageId = GermanLanguageId;
    // (hash, context) -> text; the first entry read for a key wins, so the main
    // file comes before supplements and earlier supplements before later ones.
    std::unordered_map<uint64_t, QString> m_Table;
};

// The one instance, created at start-up after the options manager.
extern TCVLanguageManager* LanguageManager;

// The translation of the German text (context 0), or the text itself.
QString TranslateText(const QString& text);
// The translation in the given context only, or the text itself.
QString TranslateTextInContext(const QString& text, int32_t context);
// The component's own translation first, then the general one. The first form
// takes Windows-1252 bytes.
QString TranslateComponentText(const QObject* component, const QByteArray& ansiText);
QString TranslateComponentString(const QObject* component, const QString& text);
// For plug-ins: a zero-terminated Windows-1252 text, translated in the plug-in
// context first, then the general one, copied into the next slot of the plug-in
// string ring (CopyToStringBuffer). nullptr when no ring is set.
char16_t* TranslatePluginText(const char* text);

// One main language file as the preferences list them.
struct TCVLanguageFileItem
{
    QString FileName; // name part only
    int32_t LanguageId = 0;
    QString Author;
    QString LanguageName;
    QString Comment;
    uint8_t Day = 0;
    uint8_t Month = 0;
    uint16_t Year = 0;
    uint8_t Version[4] {};

    // "a.b.c.d"
    QString VersionText() const;
};

// The main language files below the "Languages" folder of the program folder.
class TCVLanguageFileManager
{
public:
    // Scans the folder of AppEnvironment's program folder.
    TCVLanguageFileManager();
    explicit TCVLanguageFileManager(const QString& programFolder);

    int32_t GetCount() const { return int32_t(m_Items.size()); }
    const TCVLanguageFileItem* GetItem(int32_t index) const;
    // The last item of the loaded language; -1 when none or no language is loaded.
    int32_t ActiveIndex() const { return m_ActiveIndex; }
    void SetActiveIndex(int32_t index) { m_ActiveIndex = index; }
    // Writes "Settings" "LangFilePath" = the file name of the active item (empty
    // when the index is outside the list); it takes effect at the next start.
    void StoreSelection() const;

private:
    std::vector<TCVLanguageFileItem> m_Items;
    int32_t m_ActiveIndex = -1;
};
