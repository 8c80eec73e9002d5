#pragma once

// A small key/value store with the shape of the Windows registry: a tree of
// keys named by backslash-separated paths, each holding typed values. The
// per-user root lives in one file in the XDG config folder; the machine root
// is an optional system-wide file that is never written.
//
// Key and value names are compared case-insensitively and keep the case they
// were created with. Every object working on the same file shares one
// in-memory tree, so two objects in the process never overwrite each other's
// changes. Changes reach the file when the key is closed or the object is
// destroyed, through a temporary file that is renamed over the old one.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class TCVRegistryFile;

// Root handle values as the registry numbers them.
inline constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
inline constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;

// Access rights of a registry object.
inline constexpr uint32_t KEY_READ = 0x20019u;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003Fu;

enum TCVRegistryValueType : uint32_t {
    rvtString = 1,   // REG_SZ: UTF-16 text
    rvtBinary = 3,   // REG_BINARY
    rvtInteger = 4,  // REG_DWORD: 32 bits
};

class TCVRegistry
{
public:
    explicit TCVRegistry(uint32_t access = KEY_ALL_ACCESS);
    ~TCVRegistry();
    TCVRegistry(const TCVRegistry&) = delete;
    TCVRegistry& operator=(const TCVRegistry&) = delete;

    uint32_t RootKey() const { return m_Root; }
    // Closes the open key first.
    void SetRootKey(uint32_t root);
    uint32_t Access() const { return m_Access; }
    void SetAccess(uint32_t access) { m_Access = access; }

    // Opens a key relative to the root with the object's access rights;
    // canCreate creates it (and its parents) when missing. A key of the
    // read-only machine root cannot be opened for writing.
    bool OpenKey(const QString& path, bool canCreate);
    // Opens an existing key for reading only.
    bool OpenKeyReadOnly(const QString& path);
    // Closes the open key and writes pending changes to the file; false (with
    // LastError()) when they could not be written. They stay pending then.
    bool CloseKey();
    bool HasCurrentKey() const { return !m_CurrentKey.isEmpty(); }
    QString CurrentPath() const { return m_CurrentPath; }

    bool KeyExists(const QString& path);
    // Deletes the key with all its sub-keys.
    bool DeleteKey(const QString& path);

    bool ValueExists(const QString& name) const;
    // The names of the open key's values, in the order they were created.
    QStringList GetValueNames() const;
    std::optional<TCVRegistryValueType> ValueType(const QString& name) const;
    bool DeleteValue(const QString& name);

    // Reads give no value when it is missing or of another type.
    std::optional<QString> ReadString(const QString& name) const;
    std::optional<int32_t> ReadInteger(const QString& name) const;
    std::optional<bool> ReadBool(const QString& name) const;
    std::optional<QByteArray> ReadBinaryData(const QString& name) const;

    // Writes fail when no key is open for writing.
    bool WriteString(const QString& name, const QString& value);
    bool WriteInteger(const QString& name, int32_t value);
    bool WriteBool(const QString& name, bool value);
    bool WriteBinaryData(const QString& name, const QByteArray& value);

    // Writes pending changes now; false when the file could not be written.
    bool Flush();

    // Why the last open or flush failed (a damaged or unreadable store file).
    QString LastError() const { return m_LastError; }

    // The files behind the two roots.
    static QString CurrentUserFileName();
    static QString LocalMachineFileName();

private:
    bool Attach();
    bool Writable() const;
    bool WriteValue(const QString& name, TCVRegistryValueType type, const QByteArray& data);

    uint32_t m_Root = HKEY_CURRENT_USER;
    uint32_t m_Access;
    std::shared_ptr<TCVRegistryFile> m_File;
    QString m_CurrentKey;   // folded path of the open key, empty when none
    QString m_CurrentPath;  // the path as the caller gave it
    bool m_CurrentWritable = false;
    QString m_LastError;
};

// The store file format, exposed for tests and tools:
//   "CVRG", uint32 version 1, uint32 key count, then per key
//   uint32 path length (UTF-16 units), the path, uint32 value count, then per value
//   uint32 name length, the name, uint32 type, uint32 data length, the data.
// All numbers little-endian, texts UTF-16LE without terminator.
namespace CVRegistryFormat {
inline constexpr char Magic[4] = {'C', 'V', 'R', 'G'};
inline constexpr uint32_t Version = 1;
}
