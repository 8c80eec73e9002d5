/*
 * Keeps a registry-like tree of keys and typed values in binary store files and gives access to it
 * through TCVRegistry. Attach fetches the TCVRegistryFile for the chosen root, OpenKey or
 * OpenKeyReadOnly makes one key current, and the value methods then work on that key. Objects on
 * the same file and mode share one store in memory, so they see each other's changes at once.
 * Changes only mark the store dirty; Flush, also called when a key is closed or deleted, the root
 * is changed or the object is destroyed, writes it out whole.
 */
#include "platform/CVRegistry.h"

#include "platform/CVSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>

#include <map>
#include <mutex>
#include <vector>

namespace {

// Checked before reading, so that an oversized file is not loaded into memory.
constexpr qint64 MaxStoreFileSize = 64 * 1024 * 1024;
const QString StoreFolderName = QStringLiteral("Corvenna Studio");

// Data holds the bytes as they are stored: strings as UTF-16 little-endian without a terminator,
// integers as four little-endian bytes.
struct TValue
{
    QString Name;
    TCVRegistryValueType Type;
    QByteArray Data;
};

struct TKey
{
    QString Path;  // as created
    std::vector<TValue> Values;

    // Ignores case. The pointer leads into Values and is valid only until values are added or
    // removed.
    TValue* Find(const QString& name)
    {
        for (TValue& v : Values)
            if (QString::compare(v.Name, name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }
};

// A path without empty parts: "\A\\B\" becomes "A\B".
QString NormalizePath(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// Gives the form used as map key. The path must be normalized first, or the same key could be
// filed under two names.
QString Fold(const QString& normalized) { return normalized.toCaseFolded(); }

// Two bytes for each UTF-16 unit, low byte first: "A" becomes 41 00.
QByteArray Utf16Le(const QString& text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), out.data() + i * 2);
    return out;
}

// Reads forward through a byte array and checks the remaining length before each access. It holds
// a reference, so the array must outlive the reader. After a failed read the position may already
// have moved past a length field, so the caller has to give up on the data.
class TReader
{
public:
    explicit TReader(const QByteArray& data) : m_Data(data) {}

    qsizetype Left() const { return m_Data.size() - m_Pos; }

    bool U32(uint32_t& out)
    {
        if (Left() < 4)
            return false;
        out = qFromLittleEndian<quint32>(m_Data.constData() + m_Pos);
        m_Pos += 4;
        return true;
    }

    bool Bytes(uint32_t count, QByteArray& out)
    {
        if (count > static_cast<uint64_t>(Left()))
            return false;
        out = m_Data.mid(m_Pos, count);
        m_Pos += count;
        return true;
    }

    bool Text(QString& out)
    {
        uint32_t units = 0;
        // The doubling is done in 64 bits; in 32 bits a count of 0x80000000 would wrap to 0 and
        // pass. Only after this check is the text resized, so a false count cannot ask for a huge
        // buffer.
        if (!U32(units) || static_cast<uint64_t>(units) * 2 > static_cast<uint64_t>(Left()))
            return false;
        out.resize(units);
        for (uint32_t i = 0; i < units; ++i)
            out[i] = QChar(qFromLittleEndian<quint16>(m_Data.constData() + m_Pos + i * 2));
        m_Pos += static_cast<qsizetype>(units) * 2;
        return true;
    }

private:
    const QByteArray& m_Data;
    qsizetype m_Pos = 0;
};

void PutU32(QByteArray& out, uint32_t value)
{
    char b[4];
    qToLittleEndian<quint32>(value, b);
    out.append(b, 4);
}

// Counterpart of TReader::Text. The length counts UTF-16 units, not bytes: "AB" is written as 02
// 00 00 00 41 00 42 00.
void PutText(QByteArray& out, const QString& text)
{
    PutU32(out, static_cast<uint32_t>(text.size()));
    out.append(Utf16Le(text));
}

} // namespace

// One store file in memory, shared by every registry object on it.
class TCVRegistryFile
{
public:
    TCVRegistryFile(QString fileName, bool readOnly)
        : FileName(std::move(fileName)), ReadOnly(readOnly)
    {
        // Runs in the body because Load fills Keys and Error, which are declared after Loaded and
        // must be constructed first.
        Loaded = Load();
    }

    const QString FileName;
    const bool ReadOnly;
    bool Loaded = false;
    // Set by each change to the keys or values and cleared after a successful save; Save does
    // nothing without it.
    bool Dirty = false;
    // Tells why the load failed; Attach passes it on when Loaded is false.
    QString Error;
    std::map<QString, TKey> Keys;  // by folded path

    // A pointer into a std::map stays valid while other keys are added, but not once its own key
    // is removed.
    TKey* Find(const QString& normalized)
    {
        auto it = Keys.find(Fold(normalized));
        return it == Keys.end() ? nullptr : &it->second;
    }

    // Creates the key and its missing parents.
    TKey* Create(const QString& normalized)
    {
        // Needs a path that is normalized and not empty. "A\B\C" is walked as "A", "A\B" and
        // "A\B\C".
        const QStringList parts = normalized.split(QLatin1Char('\\'));
        QString path;
        TKey* key = nullptr;
        for (const QString& part : parts) {
            path = path.isEmpty() ? part : path + QLatin1Char('\\') + part;
            // A key that exists keeps its values and the spelling it was created with; only a new
            // one makes the store dirty.
            auto [it, inserted] = Keys.try_emplace(Fold(path), TKey{path, {}});
            if (inserted)
                Dirty = true;
            key = &it->second;
        }
        return key;
    }

    // Removes the key with everything below it. The backslash in the prefix keeps neighbours
    // apart: removing "A\B" takes "A\B\C" but not "A\BC". The loop goes through the entire map
    // because a key such as "a\b!" sorts between "a\b" and "a\b\c".
    bool Remove(const QString& normalized)
    {
        const QString folded = Fold(normalized);
        const QString prefix = folded + QLatin1Char('\\');
        bool removed = false;
        for (auto it = Keys.begin(); it != Keys.end();) {
            if (it->first == folded || it->first.startsWith(prefix)) {
                it = Keys.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        Dirty = Dirty || removed;
        return removed;
    }

    bool Save(QString& error)
    {
        // A read-only store or one without a file name has nothing to write, and this counts as
        // success.
        if (!Dirty || ReadOnly || FileName.isEmpty())
            return true;
        QByteArray out;
        // Layout: magic, version, number of keys, then for each key its path, number of values and
        // the values with name, type, length and bytes. Load reads the same order, so both must
        // change together.
        out.append(CVRegistryFormat::Magic, 4);
        PutU32(out, CVRegistryFormat::Version);
        PutU32(out, static_cast<uint32_t>(Keys.size()));
        for (const auto& [folded, key] : Keys) {
            PutText(out, key.Path);
            PutU32(out, static_cast<uint32_t>(key.Values.size()));
            for (const TValue& v : key.Values) {
                PutText(out, v.Name);
                PutU32(out, v.Type);
                PutU32(out, static_cast<uint32_t>(v.Data.size()));
                out.append(v.Data);
            }
        }
        // The folder may not exist yet at the first save.
        QDir().mkpath(QFileInfo(FileName).absolutePath());
        TCVSaveFile file(FileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
            error = QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht geschrieben werden: %2")
                        .arg(FileName, file.errorString());
            return false;
        }
        // Done before Commit, so that the finished file is limited to its owner.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!file.Commit()) {
            error = QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht geschrieben werden: %2")
                        .arg(FileName, file.errorString());
            return false;
        }
        // Reached only after a successful commit; after a failure the store stays dirty and the
        // next Flush tries again.
        Dirty = false;
        return true;
    }

private:
    // Drops the keys read so far, so a damaged file never leaves a partial store. Returns false so
    // that Load can pass the result straight on.
    bool Fail(const QString& why)
    {
        Error = QStringLiteral("Die Einstellungsdatei \"%1\" ist beschädigt (%2).").arg(FileName, why);
        Keys.clear();
        return false;
    }

    bool Load()
    {
        // No name or no file means an empty store, which counts as loaded.
        if (FileName.isEmpty() || !QFileInfo::exists(FileName))
            return true;
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly)) {
            Error = QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht gelesen werden: %2")
                        .arg(FileName, file.errorString());
            return false;
        }
        if (file.size() > MaxStoreFileSize)
            return Fail(QStringLiteral("zu groß"));
        const QByteArray data = file.readAll();
        if (data.size() != file.size())
            return Fail(QStringLiteral("unvollständig gelesen"));

        TReader in(data);
        QByteArray magic;
        uint32_t version = 0;
        uint32_t keyCount = 0;
        if (!in.Bytes(4, magic) || magic != QByteArray(CVRegistryFormat::Magic, 4))
            return Fail(QStringLiteral("keine Einstellungsdatei"));
        if (!in.U32(version) || version != CVRegistryFormat::Version)
            return Fail(QStringLiteral("unbekannte Version"));
        // A key takes at least 8 bytes: an empty path and no values.
        if (!in.U32(keyCount) || keyCount > static_cast<uint64_t>(in.Left()) / 8)
            return Fail(QStringLiteral("ungültige Schlüsselanzahl"));
        for (uint32_t k = 0; k < keyCount; ++k) {
            QString path;
            uint32_t valueCount = 0;
            if (!in.Text(path))
                return Fail(QStringLiteral("ungültiger Schlüsselname"));
            // Save writes normalized paths, so a path that normalizing would change, such as
            // "A\\B", marks the file as damaged.
            const QString normalized = NormalizePath(path);
            if (normalized.isEmpty() || normalized != path)
                return Fail(QStringLiteral("ungültiger Schlüsselname"));
            // Compared in folded form, so "A\b" and "a\B" count as the same key.
            if (Keys.count(Fold(normalized)) != 0)
                return Fail(QStringLiteral("doppelter Schlüssel"));
            // A value takes at least 12 bytes: an empty name, its type and length.
            if (!in.U32(valueCount) || valueCount > static_cast<uint64_t>(in.Left()) / 12)
                return Fail(QStringLiteral("ungültige Werteanzahl"));
            TKey key{normalized, {}};
            // The count was checked against the remaining bytes above, which bounds this
            // allocation.
            key.Values.reserve(valueCount);
            for (uint32_t v = 0; v < valueCount; ++v) {
                TValue value;
                uint32_t type = 0;
                uint32_t length = 0;
                if (!in.Text(value.Name) || !in.U32(type) || !in.U32(length))
                    return Fail(QStringLiteral("abgeschnittener Wert"));
                if (type != rvtString && type != rvtBinary && type != rvtInteger)
                    return Fail(QStringLiteral("unbekannter Werttyp"));
                // ReadString takes the data in pairs of bytes and ReadInteger needs exactly four,
                // so other lengths are refused here.
                if ((type == rvtInteger && length != 4) || (type == rvtString && length % 2 != 0))
                    return Fail(QStringLiteral("ungültige Wertlänge"));
                if (!in.Bytes(length, value.Data))
                    return Fail(QStringLiteral("abgeschnittener Wert"));
                // Find returns the first match, so a second value whose name differs only in case
                // could not be reached.
                if (key.Find(value.Name))
                    return Fail(QStringLiteral("doppelter Wert"));
                value.Type = static_cast<TCVRegistryValueType>(type);
                key.Values.push_back(std::move(value));
            }
            Keys.emplace(Fold(normalized), std::move(key));
        }
        if (in.Left() != 0)
            return Fail(QStringLiteral("überzählige Daten am Ende"));
        // Parents of stored keys exist, as in the registry.
        std::vector<QString> paths;
        // The paths are copied first, because Create adds keys to the map that would otherwise be
        // walked at the same time.
        for (const auto& [folded, key] : Keys)
            paths.push_back(key.Path);
        for (const QString& path : paths)
            Create(path);
        // Adding missing parents may have set the flag; loading alone is no reason to write the
        // file.
        Dirty = false;
        return true;
    }
};

namespace {

// Held through lookup and load, so two callers asking for the same file at once get one object.
std::mutex g_FilesLock;
// Weak pointers let a store go with the last TCVRegistry that uses it; the next opening reads the
// file again.
std::map<QString, std::weak_ptr<TCVRegistryFile>> g_Files;

std::shared_ptr<TCVRegistryFile> OpenFile(const QString& fileName, bool readOnly)
{
    std::lock_guard<std::mutex> lock(g_FilesLock);
    // The prefix keeps read-only and writable stores of the same file apart, since ReadOnly is
    // fixed for each object.
    const QString id = (readOnly ? QStringLiteral("r:") : QStringLiteral("w:")) + fileName;
    if (auto existing = g_Files[id].lock())
        return existing;
    // A store that failed to load is shared too; Attach tests Loaded.
    auto file = std::make_shared<TCVRegistryFile>(fileName, readOnly);
    g_Files[id] = file;
    return file;
}

} // namespace

// Only notes the access bits; the store file is opened by the first call that needs it.
TCVRegistry::TCVRegistry(uint32_t access) : m_Access(access) {}

TCVRegistry::~TCVRegistry()
{
    CloseKey();
    // CloseKey saves only when a key is open, so this call covers changes left unsaved without
    // one.
    Flush();
}

QString TCVRegistry::CurrentUserFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + StoreFolderName + QStringLiteral("/CurrentUser.dat");
}

QString TCVRegistry::LocalMachineFileName()
{
    // The system-wide folders of XDG_CONFIG_DIRS, not the user's own.
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // standardLocations also lists the user's own folder, which is skipped below. Of the others,
    // the first that holds the file wins; with none, the empty name stands for an empty store.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QString& dir : dirs) {
        if (dir == own)
            continue;
        const QString name = dir + QLatin1Char('/') + StoreFolderName + QStringLiteral("/LocalMachine.dat");
        if (QFileInfo::exists(name))
            return name;
    }
    return {};
}

void TCVRegistry::SetRootKey(uint32_t root)
{
    if (root == m_Root)
        return;
    // The save must come before the reset: letting go of the last reference destroys the store,
    // and its destructor writes nothing.
    CloseKey();
    Flush();
    m_File.reset();
    m_Root = root;
}

// Opens the store of the current root once and keeps it, even if its load failed, so that later
// calls report the same error.
bool TCVRegistry::Attach()
{
    if (!m_File) {
        if (m_Root == HKEY_CURRENT_USER)
            m_File = OpenFile(CurrentUserFileName(), false);
        else if (m_Root == HKEY_LOCAL_MACHINE)
            m_File = OpenFile(LocalMachineFileName(), true);
        else {
            m_LastError = QStringLiteral("Unbekannter Registrierungsstamm %1.").arg(m_Root, 0, 16);
            return false;
        }
    }
    if (!m_File->Loaded) {
        m_LastError = m_File->Error;
        return false;
    }
    return true;
}

// False before Attach has run, because there is no store yet.
bool TCVRegistry::Writable() const { return (m_Access & 0x6u) != 0 && m_File && !m_File->ReadOnly; }

bool TCVRegistry::OpenKey(const QString& path, bool canCreate)
{
    // The previous key is closed first, so after a failed call no key is current.
    CloseKey();
    if (!Attach())
        return false;
    const QString normalized = NormalizePath(path);
    if (normalized.isEmpty())
        return false;
    const bool wantsWrite = (m_Access & 0x6u) != 0;  // KEY_SET_VALUE | KEY_CREATE_SUB_KEY
    // Asking for write access to a read-only store fails even when the key exists; such keys are
    // opened without write bits or through OpenKeyReadOnly.
    if (wantsWrite && !Writable()) {
        m_LastError = QStringLiteral("Zugriff verweigert.");
        return false;
    }
    TKey* key = m_File->Find(normalized);
    if (!key && canCreate && Writable())
        key = m_File->Create(normalized);
    if (!key)
        return false;
    // The key is remembered by its folded path, not by pointer, because another object on the same
    // store may delete it. The value methods look it up again.
    m_CurrentKey = Fold(normalized);
    m_CurrentPath = path;
    m_CurrentWritable = Writable();
    return true;
}

// Never creates a key, and bars writing whatever access bits the object was given.
bool TCVRegistry::OpenKeyReadOnly(const QString& path)
{
    CloseKey();
    if (!Attach())
        return false;
    const QString normalized = NormalizePath(path);
    if (normalized.isEmpty() || !m_File->Find(normalized))
        return false;
    m_CurrentKey = Fold(normalized);
    m_CurrentPath = path;
    m_CurrentWritable = false;
    return true;
}

bool TCVRegistry::CloseKey()
{
    if (m_CurrentKey.isEmpty())
        return true;
    // Cleared before the save, so the key is closed even when false reports a failed write.
    m_CurrentKey.clear();
    m_CurrentPath.clear();
    m_CurrentWritable = false;
    return Flush();
}

bool TCVRegistry::Flush()
{
    if (!m_File)
        return true;
    QString error;
    if (!m_File->Save(error)) {
        m_LastError = error;
        return false;
    }
    return true;
}

// Leaves the current key as it is.
bool TCVRegistry::KeyExists(const QString& path)
{
    if (!Attach())
        return false;
    const QString normalized = NormalizePath(path);
    return !normalized.isEmpty() && m_File->Find(normalized) != nullptr;
}

bool TCVRegistry::DeleteKey(const QString& path)
{
    if (!Attach() || !Writable())
        return false;
    const QString normalized = NormalizePath(path);
    if (normalized.isEmpty())
        return false;
    const QString folded = Fold(normalized);
    // The current key is closed if it is the deleted one or lies below it: with "a\b\c" open,
    // deleting "A\B" closes it.
    if (m_CurrentKey == folded || m_CurrentKey.startsWith(folded + QLatin1Char('\\')))
        CloseKey();
    const bool removed = m_File->Remove(normalized);
    // The result tells whether a key was removed; a failed save shows only in m_LastError.
    Flush();
    return removed;
}

bool TCVRegistry::ValueExists(const QString& name) const
{
    return ValueType(name).has_value();
}

QStringList TCVRegistry::GetValueNames() const
{
    QStringList names;
    if (m_CurrentKey.isEmpty() || !m_File)
        return names;
    auto it = m_File->Keys.find(m_CurrentKey);
    if (it != m_File->Keys.end())
        for (const TValue& v : it->second.Values)
            names << v.Name;
    return names;
}

// Empty when no key is open, when the key has since been removed through another object, or when
// the name is unknown. The Read methods rely on this check.
std::optional<TCVRegistryValueType> TCVRegistry::ValueType(const QString& name) const
{
    if (m_CurrentKey.isEmpty() || !m_File)
        return std::nullopt;
    auto it = m_File->Keys.find(m_CurrentKey);
    if (it == m_File->Keys.end())
        return std::nullopt;
    const TValue* v = it->second.Find(name);
    return v ? std::optional(v->Type) : std::nullopt;
}

bool TCVRegistry::DeleteValue(const QString& name)
{
    if (m_CurrentKey.isEmpty() || !m_CurrentWritable)
        return false;
    auto it = m_File->Keys.find(m_CurrentKey);
    if (it == m_File->Keys.end())
        return false;
    auto& values = it->second.Values;
    for (auto v = values.begin(); v != values.end(); ++v) {
        if (QString::compare(v->Name, name, Qt::CaseInsensitive) == 0) {
            values.erase(v);
            // Reaches the file at the next Flush or CloseKey.
            m_File->Dirty = true;
            return true;
        }
    }
    return false;
}

std::optional<QString> TCVRegistry::ReadString(const QString& name) const
{
    // An empty optional never equals a type, so past this line the store, the key and the value
    // are known to exist and the chained lookup below cannot fail.
    if (ValueType(name) != rvtString)
        return std::nullopt;
    const QByteArray data = m_File->Keys.at(m_CurrentKey).Find(name)->Data;
    QString text(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(data.constData() + i * 2));
    return text;
}

std::optional<int32_t> TCVRegistry::ReadInteger(const QString& name) const
{
    if (ValueType(name) != rvtInteger)
        return std::nullopt;
    const QByteArray& data = m_File->Keys.at(m_CurrentKey).Find(name)->Data;
    if (data.size() != 4)
        return std::nullopt;
    uint32_t value = 0;
    // Starts with the highest byte, the last one stored: 2C 01 00 00 gives 0x12C, which is 300.
    // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data[i]);
    return static_cast<int32_t>(value);
}

std::optional<bool> TCVRegistry::ReadBool(const QString& name) const
{
    const auto value = ReadInteger(name);
    // Tells a missing or non-integer value, which gives an empty optional, apart from a stored 0,
    // which gives false.
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

std::optional<QByteArray> TCVRegistry::ReadBinaryData(const QString& name) const
{
    if (ValueType(name) != rvtBinary)
        return std::nullopt;
    // Returned by value, so the caller's data does not change with later writes.
    return m_File->Keys.at(m_CurrentKey).Find(name)->Data;
}

// The common path of the Write methods. An existing value takes the new type and data but keeps
// the spelling of its name. The change stays in memory until the next save.
bool TCVRegistry::WriteValue(const QString& name, TCVRegistryValueType type, const QByteArray& data)
{
    if (m_CurrentKey.isEmpty() || !m_CurrentWritable)
        return false;
    auto it = m_File->Keys.find(m_CurrentKey);
    if (it == m_File->Keys.end())
        return false;
    if (TValue* v = it->second.Find(name)) {
        // Writing what is already there leaves the store clean and so avoids rewriting the file.
        if (v->Type == type && v->Data == data)
            return true;
        v->Type = type;
        v->Data = data;
    } else {
        it->second.Values.push_back(TValue{name, type, data});
    }
    m_File->Dirty = true;
    return true;
}

bool TCVRegistry::WriteString(const QString& name, const QString& value)
{
    return WriteValue(name, rvtString, Utf16Le(value));
}

bool TCVRegistry::WriteInteger(const QString& name, int32_t value)
{
    char b[4];
    // Negative numbers are stored as their 32-bit pattern: -1 becomes FF FF FF FF, which
    // ReadInteger turns back into -1.
    qToLittleEndian<quint32>(static_cast<quint32>(value), b);
    return WriteValue(name, rvtInteger, QByteArray(b, 4));
}

bool TCVRegistry::WriteBool(const QString& name, bool value) { return WriteInteger(name, value ? 1 : 0); }

bool TCVRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    return WriteValue(name, rvtBinary, value);
}
