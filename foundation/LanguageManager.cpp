/*
 * Loads translation tables from language files and looks German texts up in them by hash and
 * context. The header is read first and decides whether the compressed entries are worth
 * inflating; accepted entries land in one table that the Translate functions query through the
 * global LanguageManager. The main file has to be loaded before the supplements, because it clears
 * the table and sets the language id they are matched against. A second class reads just the
 * headers, to list the languages on offer and store the user's choice for the next start.
 */
#include "foundation/LanguageManager.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/PreferencesManager.h"
#include "platform/CVRegistry.h"
#include "platform/Win1252Codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

TCVLanguageManager* LanguageManager = nullptr;

namespace {

const QString SettingsSectionName = QStringLiteral("Settings");
const QString LangFilePathValue = QStringLiteral("LangFilePath");
constexpr int32_t TextFieldChars = 512;

// The hash takes the upper 32 bits and the context the lower. The cast to uint32_t matters: a
// negative context would otherwise be sign-extended over the hash. Hash 0x12345678 with context -1
// gives 0x12345678FFFFFFFF.
uint64_t TableKey(uint32_t hash, int32_t context)
{
    return uint64_t(hash) << 32 | uint32_t(context);
}

// A fixed UTF-16 field that ends at the first NUL or after its full length.
QString FixedText(const char* data, int32_t chars)
{
    QString text;
    for (int32_t i = 0; i < chars; ++i) {
        const char16_t c = qFromLittleEndian<uint16_t>(data + i * 2);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// Does not return, so callers go on without an else branch. The file name is added when the device
// is a QFile; other devices are reported as a stream.
[[noreturn]] void Damaged(const QIODevice& device, const char* what)
{
    const auto* file = qobject_cast<const QFile*>(&device);
    const QString name = file != nullptr ? file->fileName() : QStringLiteral("(stream)");
    throw EFileError(QStringLiteral("Language file \"%1\": %2").arg(name, QString::fromLatin1(what)));
}

// The main language file of a path: header and entries, or an exception.
struct TLanguageFileContent
{
    TCVLanguageFileHeader Header;
    std::vector<TLangFileTableEntry> Entries;
};

// Inflates the entries only if the kind, and with checkId the language id, fit. Otherwise matches
// is false and the entry list stays empty, so callers must test matches before using the content.
TLanguageFileContent ReadWholeLanguageFile(const QString& path, uint8_t wantedKind, int32_t wantedId, bool checkId,
                                           bool& matches)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Damaged(file, "cannot be opened");
    TLanguageFileContent content;
    content.Header = ReadLanguageFileHeader(file);
    matches = content.Header.Kind == wantedKind && (!checkId || content.Header.LanguageId == wantedId);
    if (matches)
        content.Entries = ReadLanguageFileEntries(file, content.Header.EntryCount);
    return content;
}

} // namespace

TCVLanguageFileHeader ReadLanguageFileHeader(QIODevice& device)
{
    const QByteArray raw = device.read(LanguageFileHeaderSize);
    // At least 8 bytes are needed to tell a foreign file from a cut-off one: a shorter read counts
    // as foreign, while a tagged read below 3097 bytes is reported as an early end.
    if (raw.size() < 8 || std::memcmp(raw.constData(), "CLF\x0A", 4) != 0)
        Damaged(device, "not a language file");
    if (raw.size() != LanguageFileHeaderSize)
        Damaged(device, "the header ends early");
    const char* p = raw.constData();
    TCVLanguageFileHeader header;
    header.Kind = uint8_t(p[8]);
    header.LanguageId = qFromLittleEndian<int32_t>(p + 9);
    // The offsets follow from the field size: each text takes 512 * 2 = 1024 bytes, so 13 leads to
    // 1037, 2061 and then 3085 for the day. The entry count at 3093 ends the header at 3097.
    header.Author = FixedText(p + 13, TextFieldChars);
    header.LanguageName = FixedText(p + 1037, TextFieldChars);
    header.Comment = FixedText(p + 2061, TextFieldChars);
    header.Day = uint8_t(p[3085]);
    header.Month = uint8_t(p[3086]);
    header.Year = qFromLittleEndian<uint16_t>(p + 3087);
    for (int i = 0; i < 4; ++i)
        header.Version[i] = uint8_t(p[3089 + i]);
    header.EntryCount = qFromLittleEndian<int32_t>(p + 3093);
    return header;
}

std::vector<TLangFileTableEntry> ReadLanguageFileEntries(QIODevice& device, int32_t count)
{
    std::vector<TLangFileTableEntry> entries;
    if (count <= 0)
        return entries;
    if (count > MaxLanguageFileEntries)
        Damaged(device, "the entry count is out of range");
    // The count comes from the file and is not yet proven by data, so the space reserved up front
    // is capped; the vector grows further as records really arrive.
    entries.reserve(size_t(std::min(count, 65536)));

    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        Damaged(device, "the decompressor cannot be started");
    // Damaged throws from inside the loop, so the inflate state is released by a destructor rather
    // than by a call at the end.
    struct Guard {
        z_stream* s;
        ~Guard() { inflateEnd(s); }
    } guard {&stream};

    QByteArray input;
    char record[LanguageFileEntrySize];
    bool streamEnded = false;
    while (int32_t(entries.size()) < count) {
        stream.next_out = reinterpret_cast<Bytef*>(record);
        stream.avail_out = LanguageFileEntrySize;
        // One record may need several inflate calls, as its 1032 bytes (4 hash, 4 context, 1024
        // text) can span input blocks. Output space still open after the stream has ended means
        // that fewer records exist than the header promised.
        while (stream.avail_out > 0) {
            if (streamEnded)
                Damaged(device, "the entries end early");
            if (stream.avail_in == 0) {
                input = device.read(65536);
                if (input.isEmpty())
                    Damaged(device, "the compressed entries end early");
                // The stream keeps a pointer into input, so the array must outlive the loop and
                // may be replaced only when avail_in is 0.
                stream.next_in = reinterpret_cast<Bytef*>(input.data());
                stream.avail_in = uInt(input.size());
            }
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                streamEnded = true;
            else if (result != Z_OK)
                Damaged(device, "the compressed entries are damaged");
        }
        TLangFileTableEntry entry;
        entry.Hash = qFromLittleEndian<uint32_t>(record);
        entry.Context = qFromLittleEndian<int32_t>(record + 4);
        entry.Text = FixedText(record + 8, TextFieldChars);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The hash is reinterpreted as a signed number, so contexts can be negative. An object name that
// encodes to no bytes hashes to 0, which equals GeneralTextContext.
int32_t ComponentContext(const QObject* component)
{
    if (component == nullptr)
        return GeneralTextContext;
    return int32_t(HashAnsiString(Win1252Codec::Encode(component->objectName())));
}

TCVLanguageManager::TCVLanguageManager()
{
    QString configured;
    if (PreferencesManager != nullptr) {
        // The preferences object is shared, so its root key is remembered here and put back after
        // both reads. The machine value is read first because it serves as the default for the
        // user's value.
        const uint32_t root = PreferencesManager->GetRootKey();
        QString machine;
        PreferencesManager->SetRootKey(HKEY_LOCAL_MACHINE);
        PreferencesManager->ReadString(SettingsSectionName, LangFilePathValue, machine, QString());
        PreferencesManager->SetRootKey(HKEY_CURRENT_USER);
        PreferencesManager->ReadString(SettingsSectionName, LangFilePathValue, configured, machine);
        PreferencesManager->SetRootKey(root);
    }
    const QString path = ResolveLanguageFilePath(configured, AppEnvironment.ProgramFolder);
    // Supplements are searched in the folder of the resolved path even if the main file could not
    // be loaded. The language id is then still German, so supplements for id 1031 can apply on
    // their own.
    LoadMainFile(path);
    LoadSupplements(QFileInfo(path).absolutePath());
}

TCVLanguageManager::TCVLanguageManager(const QString& langFilePath, const QString& programFolder)
{
    const QString path = ResolveLanguageFilePath(langFilePath, programFolder);
    LoadMainFile(path);
    LoadSupplements(QFileInfo(path).absolutePath());
}

QString TCVLanguageManager::ResolveLanguageFilePath(const QString& langFilePath, const QString& programFolder)
{
    QString path = langFilePath.isEmpty() ? DefaultLanguageFileName : langFilePath;
    if (QDir::isAbsolutePath(path) && QFileInfo(path).isFile())
        return path;
    // Settings written on another system may hold a path with "\".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // Without a separator cut is -1 and the whole text is the name. For "D:\Old\X.lng" cut is 6,
    // which leaves "X.lng" to be looked up in the Languages folder.
    const QString name = path.mid(cut + 1);
    return JoinPath(JoinPath(programFolder, LanguagesFolderName), name);
}

// Only the hash and context are compared, not the source text. The pointer refers to the table's
// own string: adding entries leaves it valid, but the clear in LoadMainFile invalidates it.
const QString* TCVLanguageManager::Find(const QByteArray& ansiText, int32_t context) const
{
    if (!m_Loaded || ansiText.isEmpty())
        return nullptr;
    const uint32_t hash = SuperFastHash(ansiText.constData(), ansiText.size());
    const auto it = m_Table.find(TableKey(hash, context));
    return it == m_Table.end() ? nullptr : &it->second;
}

void TCVLanguageManager::AddEntries(const std::vector<TLangFileTableEntry>& entries)
{
    // try_emplace leaves an existing key untouched, which is what gives files loaded earlier their
    // precedence.
    for (const TLangFileTableEntry& entry : entries)
        m_Table.try_emplace(TableKey(entry.Hash, entry.Context), entry.Text);
}

void TCVLanguageManager::LoadMainFile(const QString& path)
{
    m_Loaded = false;
    m_LanguageId = GermanLanguageId;
    m_Table.clear();
    if (!QFileInfo(path).isFile())
        return;
    try {
        bool isMain = false;
        // The 0 is not compared, because checkId is false: the main file defines the language
        // rather than having to fit one.
        const TLanguageFileContent content = ReadWholeLanguageFile(path, lfkMain, 0, false, isMain);
        if (!isMain)
            return;
        AddEntries(content.Entries);
        m_Loaded = true;
        m_LanguageId = content.Header.LanguageId;
    } catch (const ECVException& e) {
        qWarning("%s", e.what());
        m_Table.clear();
        m_Loaded = false;
        m_LanguageId = GermanLanguageId;
    }
}

void TCVLanguageManager::LoadSupplements(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QStringList files;
    FindFilesRecursive(folder, QStringLiteral(".LNG"), files);
    // The order of this list decides which supplement wins when two translate the same key. Main
    // files in the folder are passed over after their header, since their kind does not match.
    for (const QString& path : files) {
        try {
            bool matches = false;
            const TLanguageFileContent content = ReadWholeLanguageFile(path, lfkSupplement, m_LanguageId, true, matches);
            if (!matches)
                continue;
            AddEntries(content.Entries);
            m_Loaded = true;
        } catch (const ECVException& e) {
            // A damaged supplement is left out; what was read before stays.
            qWarning("%s", e.what());
        }
    }
}

QString TranslateText(const QString& text)
{
    return TranslateTextInContext(text, GeneralTextContext);
}

QString TranslateTextInContext(const QString& text, int32_t context)
{
    if (LanguageManager == nullptr || !LanguageManager->Loaded() || text.isEmpty())
        return text;
    const QString* found = LanguageManager->Find(Win1252Codec::Encode(text), context);
    return found != nullptr ? *found : text;
}

// Tries the component's context, then the general one. Without a hit the bytes are decoded from
// Windows-1252, so the caller receives readable text in either case.
QString TranslateComponentText(const QObject* component, const QByteArray& ansiText)
{
    if (LanguageManager != nullptr && LanguageManager->Loaded() && !ansiText.isEmpty()) {
        if (const QString* found = LanguageManager->Find(ansiText, ComponentContext(component)))
            return *found;
        if (const QString* found = LanguageManager->Find(ansiText, GeneralTextContext))
            return *found;
    }
    return Win1252Codec::Decode(ansiText);
}

// Falls back to the original QString instead of decoding the encoded bytes, so characters outside
// Windows-1252 survive when no translation exists.
QString TranslateComponentString(const QObject* component, const QString& text)
{
    if (LanguageManager != nullptr && LanguageManager->Loaded() && !text.isEmpty()) {
        const QByteArray ansi = Win1252Codec::Encode(text);
        if (const QString* found = LanguageManager->Find(ansi, ComponentContext(component)))
            return *found;
        if (const QString* found = LanguageManager->Find(ansi, GeneralTextContext))
            return *found;
    }
    return text;
}

char16_t* TranslatePluginText(const char* text)
{
    const QByteArray ansi = text != nullptr ? QByteArray(text) : QByteArray();
    QString result = Win1252Codec::Decode(ansi);
    if (LanguageManager != nullptr && LanguageManager->Loaded() && !ansi.isEmpty()) {
        if (const QString* found = LanguageManager->Find(ansi, PluginTextContext))
            result = *found;
        else if (const QString* general = LanguageManager->Find(ansi, GeneralTextContext))
            result = *general;
    }
    // The text goes through the string buffer even when untranslated, so the plug-in gets UTF-16
    // in both cases and never a pointer into the table.
    return CopyToStringBuffer(result);
}

QString TCVLanguageFileItem::VersionText() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(Version[0]).arg(Version[1]).arg(Version[2]).arg(Version[3]);
}

TCVLanguageFileManager::TCVLanguageFileManager() : TCVLanguageFileManager(AppEnvironment.ProgramFolder) {}

TCVLanguageFileManager::TCVLanguageFileManager(const QString& programFolder)
{
    QStringList files;
    FindFilesRecursive(JoinPath(programFolder, LanguagesFolderName), QStringLiteral(".LNG"), files);
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        try {
            const TCVLanguageFileHeader header = ReadLanguageFileHeader(file);
            // The entries are not inflated here, so a file with a good header is listed even if
            // its compressed part is damaged.
            if (header.Kind != lfkMain)
                continue;
            TCVLanguageFileItem item;
            item.FileName = QFileInfo(path).fileName();
            item.LanguageId = header.LanguageId;
            item.Author = header.Author;
            item.LanguageName = header.LanguageName;
            item.Comment = header.Comment;
            item.Day = header.Day;
            item.Month = header.Month;
            item.Year = header.Year;
            std::memcpy(item.Version, header.Version, sizeof item.Version);
            m_Items.push_back(std::move(item));
        } catch (const ECVException&) {
            // A file whose header cannot be read is not offered.
        }
    }
    // The loop runs on after a match, so with several files for one language the highest index
    // stays active.
    if (LanguageManager != nullptr && LanguageManager->Loaded())
        for (int32_t i = 0; i < GetCount(); ++i)
            if (m_Items[size_t(i)].LanguageId == LanguageManager->LanguageId())
                m_ActiveIndex = i;
}

const TCVLanguageFileItem* TCVLanguageFileManager::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_Items[size_t(index)];
}

void TCVLanguageFileManager::StoreSelection() const
{
    if (PreferencesManager == nullptr)
        return;
    const TCVLanguageFileItem* item = GetItem(m_ActiveIndex);
    // An empty value is meaningful: ResolveLanguageFilePath turns it into the default language
    // file.
    PreferencesManager->WriteString(SettingsSectionName, LangFilePathValue, item != nullptr ? item->FileName : QString());
}
