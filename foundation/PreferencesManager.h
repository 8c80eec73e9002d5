#pragma once

// The program's options: one record read at start-up with a default and,
// for numbers, a range each, a subset written back at exit, and typed reads
// and writes of single values by section for the units that keep their own.
// Behind it stands a key/value store: the per-user registry store in the
// normal profile, the file "Corvenna.ini" beside the program in the portable
// and temporary profiles. Main thread only.

#include "platform/CVMemIniFile.h"
#include "platform/CVRegistry.h"

#include <QString>

#include <cstdint>
#include <memory>

class TCVSecretStore;

inline const QString PreferencesRootPath = QStringLiteral("Software\\Corvenna Studio\\2.0");

struct TCVPreferences
{
    int32_t MaxMemoryUsage = 75;
    QString TempDir;
    bool CheckScreenResolution = true;
    bool CheckScreenDepth = true;
    bool CheckTotalRam = true;
    bool CheckSystemFonts = true;
    bool CheckDriveFreeSpace = true;
    bool CheckForRequiredFiles = true;
    bool BindToFirstCore = false;
    uint8_t MaxNumberOfCores = 4;
    bool SavePalettePosition = true;
    int32_t TransparentSquareSize = 2;
    int32_t TransparentSquareColor = 0;
    QString ColorSelectorName;
    bool ConfirmEdits = true;
    uint8_t MainWindowClick = 0;
    bool ScaleNewImages = true;
    bool ShowFontPreviews = false;
    bool ZoomWithMouseWheel = true;
    bool UseThirdMouseButton = true;
    bool InvertMouseWheel = false;
    bool RTErrorReporting = true;
    bool ExtendedErrorReporting = false;
    bool UseProxy = false;
    QString ProxyServer;
    uint16_t ProxyPort = 3128;
    QString ProxyUser;
    // The password itself, for the running program; it is kept between runs
    // only in the desktop's secret store, never in the options store.
    QString ProxyPassword;
    bool AutoUpdateEnabled = true;
    bool PluginHostEnabled = true;
    QString PluginDirectory;
    bool PluginCacheEnabled = true;
    bool IgnoreFirstPaintingPoint = false;
    uint8_t InterpolateStrength = 3;
    bool PaintingThreadLowPrio = false;
    int32_t UndoHistoryCount = 20;
    int32_t DefaultUnit = 0;
    bool AutoExpandLayer = true;
    int32_t GridSize = 12;
    int32_t GridColor = 0xFF844A;   // red in bits 0-7
    int32_t GuidesColor = 0xFFFF4A; // red in bits 0-7
    uint8_t ResampleQuality = 1;
    bool ExportClipboard = true;
    int32_t MaxExportClipboardSize = 20971520;
    int32_t FileMRUCount = 4;
    bool UseLowerFileExt = true;
    QString DefaultOpenDir;
    QString DefaultSaveDir;
    uint8_t CVDCompatibility = 2;
    uint8_t BrushToolCursor = 2;
    bool ShowBrushOutline = true;
    uint8_t BrushOutlineStyle = 1;
    bool ShowCloneSource = true;
    bool WinTabEnabled = true;
    bool WinTabAutoDetect = true;
    // 0 Wacom, 1 "UCTAB", 2 "AIPTEK", 3 other or not yet known.
    uint8_t WinTabDriver = 3;
    bool HideNoneSelectedWarning = false;
    int32_t LastUpdateStatus = 0;
    int32_t Layout = 0;  // section "PalettesWindow"
    bool ImageViewUseLevels = true;
    bool ImageViewOversize = true;
    bool UsePaggingThread = true;
    // The crash-report server's host ("name" or "name:port"); empty (the
    // default): there is no server and the report can only be saved.
    QString ReportServer;
    // The one-byte key of the crash report's scrambled error data; the
    // report server reads the data with the same key.
    uint8_t ReportScrambleKey = 0xA7;
};

// The abstract store: keys named by backslash paths, values by name.
class TCVPreferencesStorage
{
public:
    virtual ~TCVPreferencesStorage() = default;

    virtual bool OpenKey(const QString& path) { (void)path; return false; }
    virtual void SetRootKey(uint32_t root) { (void)root; }
    virtual bool OpenKeyReadOnly(const QString& path) { (void)path; return false; }
    virtual void CloseKey() {}
    virtual bool ValueExists(const QString& name) { (void)name; return false; }
    virtual int32_t ReadInteger(const QString& name) { (void)name; return -1; }
    virtual void ReadString(const QString& name, QString& text) { (void)name; text.clear(); }
    virtual bool ReadBool(const QString& name) { (void)name; return false; }
    virtual void WriteInteger(const QString& name, int32_t value) { (void)name; (void)value; }
    virtual void WriteString(const QString& name, const QString& text) { (void)name; (void)text; }
    virtual void WriteBool(const QString& name, bool value) { (void)name; (void)value; }
    // Removes a value from the open key (used to retire a value that must
    // not stay in the store).
    virtual bool DeleteValue(const QString& name) { (void)name; return false; }

    uint32_t RootKey() const { return m_RootKey; }

protected:
    uint32_t m_RootKey = HKEY_CURRENT_USER;
};

// The per-user registry store. Keys are opened with full access, so keys
// that may only be read (the machine root) cannot be opened at all. A value
// of another type than the one read counts as not a number: -1, empty or
// false, as in the INI store.
class TCVPreferencesRegistryStorage : public TCVPreferencesStorage
{
public:
    TCVPreferencesRegistryStorage();

    bool OpenKey(const QString& path) override;
    void SetRootKey(uint32_t root) override;
    bool OpenKeyReadOnly(const QString& path) override;
    void CloseKey() override;
    bool ValueExists(const QString& name) override;
    int32_t ReadInteger(const QString& name) override;
    void ReadString(const QString& name, QString& text) override;
    bool ReadBool(const QString& name) override;
    void WriteInteger(const QString& name, int32_t value) override;
    void WriteString(const QString& name, const QString& text) override;
    void WriteBool(const QString& name, bool value) override;
    bool DeleteValue(const QString& name) override;

    TCVRegistry& Registry() { return m_Registry; }

private:
    TCVRegistry m_Registry;
};

// "Corvenna.ini" in the program folder; the open key path is the section
// name. Read when created, written back when freed. A file that cannot be
// read leaves the storage unusable (every open fails) and is never written.
class TCVPreferencesIniStorage : public TCVPreferencesStorage
{
public:
    // The store lives in fileName and is written back there. A seed file, when given and fileName
    // does not exist yet, supplies the starting contents and is never written. An empty fileName
    // keeps the store in memory only.
    explicit TCVPreferencesIniStorage(const QString& fileName, const QString& seedFileName = {});
    ~TCVPreferencesIniStorage() override;

    bool OpenKey(const QString& path) override;
    void SetRootKey(uint32_t root) override;
    bool OpenKeyReadOnly(const QString& path) override;
    void CloseKey() override;
    bool ValueExists(const QString& name) override;
    int32_t ReadInteger(const QString& name) override;
    void ReadString(const QString& name, QString& text) override;
    bool ReadBool(const QString& name) override;
    void WriteInteger(const QString& name, int32_t value) override;
    void WriteString(const QString& name, const QString& text) override;
    void WriteBool(const QString& name, bool value) override;
    bool DeleteValue(const QString& name) override;

    TCVMemIniFile& IniFile() { return m_Ini; }

private:
    TCVMemIniFile m_Ini;
    bool m_Loaded = false;
    QString m_Section;
};

// What the options store needs of a window whose placement it keeps. The
// user interface adapts its forms to this.
class TCVPlacedWindow
{
public:
    virtual ~TCVPlacedWindow() = default;
    virtual int32_t Top() const = 0;
    virtual int32_t Left() const = 0;
    virtual int32_t ClientWidth() const = 0;
    virtual int32_t ClientHeight() const = 0;
    virtual void SetTop(int32_t value) = 0;
    virtual void SetLeft(int32_t value) = 0;
    virtual void SetClientWidth(int32_t value) = 0;
    virtual void SetClientHeight(int32_t value) = 0;
    virtual bool IsMaximized() const = 0;
    virtual void SetMaximized() = 0;
    // The number of monitors and the index of the one nearest the window.
    virtual int32_t MonitorCount() const = 0;
    virtual int32_t MonitorIndex() const = 0;
    // Moves the window to another monitor, keeping its size and its offset
    // from the monitor's corner.
    virtual void MoveToMonitor(int32_t index) = 0;
};

class TCVPreferencesManager
{
public:
    // The back end follows the profile mode of AppEnvironment. Without a
    // secret store of the caller's, the desktop's is used (none in the
    // temporary profile).
    explicit TCVPreferencesManager(std::unique_ptr<TCVSecretStore> secrets = nullptr);
    ~TCVPreferencesManager();
    TCVPreferencesManager(const TCVPreferencesManager&) = delete;
    TCVPreferencesManager& operator=(const TCVPreferencesManager&) = delete;

    bool Usable() const { return m_Usable; }

    void SetRootKey(uint32_t root);
    uint32_t GetRootKey() const;

    int32_t ReadInteger(const QString& section, const QString& name, int32_t def);
    void ReadString(const QString& section, const QString& name, QString& text, const QString& def);
    bool ReadBool(const QString& section, const QString& name, bool def);
    void WriteInteger(const QString& section, const QString& name, int32_t value);
    void WriteString(const QString& section, const QString& name, const QString& text);
    void WriteBool(const QString& section, const QString& name, bool value);

    void LoadFormPosition(TCVPlacedWindow& form, const QString& name);
    void SaveFormPosition(const TCVPlacedWindow& form, const QString& name);
    void LoadFormBounds(TCVPlacedWindow& form, const QString& name);
    void SaveFormBounds(const TCVPlacedWindow& form, const QString& name);
    bool LoadMainWindowPlacement(TCVPlacedWindow& form, const QString& name);
    void SaveMainWindowPlacement(const TCVPlacedWindow& form, const QString& name);

    QString GetDefaultTempDir() const;
    QString GetDefaultPluginDir() const;
    QString ValidateTempDir(const QString& folder) const;

    TCVPreferences* GetPreferences() { return &m_Preferences; }

    void LoadAll();
    void SaveAll();

    TCVPreferencesStorage& Storage() { return *m_Storage; }

private:
    QString SecretKey() const;
    void LoadProxyPassword();
    void SaveProxyPassword();

    std::unique_ptr<TCVPreferencesStorage> m_Storage;
    std::unique_ptr<TCVSecretStore> m_Secrets;
    bool m_Usable = false;
    TCVPreferences m_Preferences;
    QString m_SavedProxyPassword;  // what the secret store holds
};

// The one instance, set by the start-up sequence.
extern TCVPreferencesManager* PreferencesManager;

// The older scrambled form of a stored proxy password: character i of the
// stored text is the password's character XOR bits 8 to 23 of a 32-bit key
// that starts at InitialKey and after each character becomes
// (key + stored character) * Multiplier + Addend. Such a value is only read,
// to move the password into the secret store.
namespace CVLegacyScramble {
inline constexpr uint32_t InitialKey = 0x2F6A93C5u;
inline constexpr uint32_t Multiplier = 0x0019660Du;
inline constexpr uint32_t Addend = 0x3C6EF35Fu;
}
QString UnscrambleLegacyStoredText(const QString& stored);
