/*
 * Keeps the program's options in a TCVPreferences record, filled from a back end when the manager
 * is constructed and written back when it is destroyed. The profile mode selects the back end: the
 * registry, or an INI file held in memory until its storage object is destroyed. Both work on one
 * currently open section, so the manager brackets its accesses with an open and a close, and falls
 * back to defaults when the store cannot be opened. The proxy password takes a separate path
 * through a secret store, and a copy of the last stored password shows whether it has changed.
 */
#include "foundation/PreferencesManager.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVSecretStore.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"

#include <QFileInfo>
#include <QtDebug>

// Starts as null, so code that may run before an instance is assigned has to test it.
TCVPreferencesManager* PreferencesManager = nullptr;

namespace {

// Section names are relative: the manager puts PreferencesRootPath and a backslash in front of
// them before it opens a key.
const QString SettingsSection = QStringLiteral("Settings");
const QString PalettesSection = QStringLiteral("PalettesWindow");
// Used in two places: as the value name of an older password in the options store and as the last
// part of the key in the secret store. Renaming it would cut off passwords already stored under
// either.
const QString ProxyPasswordName = QStringLiteral("ProxyPassword");
// Handed to the keychain store as its service name. Keep it fixed, since passwords are filed in
// the keychain under it.
const QString SecretService = QStringLiteral("Corvenna Studio");

// Raise to low first, then cut to high (high wins when low > high).
QString DialogSection(const QString& name) { return QStringLiteral("Dialogs\\") + name; }

} // namespace

// ---------------------------------------------------------------------------
// Registry back end

TCVPreferencesRegistryStorage::TCVPreferencesRegistryStorage() : m_Registry(KEY_ALL_ACCESS)
{
    // Only records the root and does not pass it to m_Registry, so it relies on m_Registry
    // starting out on the current user's root as well.
    m_RootKey = HKEY_CURRENT_USER;
}

bool TCVPreferencesRegistryStorage::OpenKey(const QString& path)
{
    // The true asks for the key to be created when it is absent, which is why the manager uses
    // this call for writing and OpenKeyReadOnly for reading. The failure is logged here because a
    // key that can be neither opened nor created is out of the ordinary, while an absent section
    // during a read is not.
    const bool opened = m_Registry.OpenKey(path, true);
    if (!opened && !m_Registry.LastError().isEmpty())
        qWarning().noquote() << m_Registry.LastError();
    return opened;
}

void TCVPreferencesRegistryStorage::SetRootKey(uint32_t root)
{
    // m_RootKey mirrors the root m_Registry works on; the two are changed together below, so an
    // equal number means there is nothing to switch.
    if (root == m_RootKey)
        return;
    m_RootKey = root;
    m_Registry.SetRootKey(root);
}

bool TCVPreferencesRegistryStorage::OpenKeyReadOnly(const QString& path)
{
    // Full access as well, only without creating the key.
    return m_Registry.OpenKey(path, false);
}

void TCVPreferencesRegistryStorage::CloseKey()
{
    if (!m_Registry.CloseKey())
        qWarning().noquote() << m_Registry.LastError();
}

bool TCVPreferencesRegistryStorage::ValueExists(const QString& name) { return m_Registry.ValueExists(name); }

int32_t TCVPreferencesRegistryStorage::ReadInteger(const QString& name)
{
    // -1 stands for a value that cannot be read as an integer, and a stored -1 looks the same. The
    // manager therefore asks ValueExists first and uses its own default when the value is absent.
    return m_Registry.ReadInteger(name).value_or(-1);
}

void TCVPreferencesRegistryStorage::ReadString(const QString& name, QString& text)
{
    text = m_Registry.ReadString(name).value_or(QString());
}

bool TCVPreferencesRegistryStorage::ReadBool(const QString& name) { return m_Registry.ReadBool(name).value_or(false); }

void TCVPreferencesRegistryStorage::WriteInteger(const QString& name, int32_t value)
{
    m_Registry.WriteInteger(name, value);
}

void TCVPreferencesRegistryStorage::WriteString(const QString& name, const QString& text)
{
    m_Registry.WriteString(name, text);
}

void TCVPreferencesRegistryStorage::WriteBool(const QString& name, bool value) { m_Registry.WriteBool(name, value); }

bool TCVPreferencesRegistryStorage::DeleteValue(const QString& name) { return m_Registry.DeleteValue(name); }

// ---------------------------------------------------------------------------
// INI back end

TCVPreferencesIniStorage::TCVPreferencesIniStorage(const QString& fileName, const QString& seedFileName)
    : m_Ini(fileName)
{
    QString error;
    // The seed is used only when there is no file of its own to read: either no name was given or
    // the file does not exist yet. Once the file exists, the seed is ignored, so settings saved
    // earlier are not replaced by the seed's. The seed's text is copied into m_Ini, which keeps
    // its own file name, so a later update goes to that file and not to the seed.
    if (!seedFileName.isEmpty() && (fileName.isEmpty() || !QFileInfo::exists(fileName))) {
        TCVMemIniFile seed(seedFileName);
        m_Loaded = seed.Load(&error) && m_Ini.SetText(seed.Text(), &error);
    } else if (!fileName.isEmpty()) {
        m_Loaded = m_Ini.Load(&error);
    } else {
        // With neither a seed nor a file name the store is purely in memory: it starts empty,
        // accepts reads and writes, and the destructor drops it.
        m_Loaded = true;
    }
    if (!m_Loaded)
        qWarning().noquote() << error;
}

TCVPreferencesIniStorage::~TCVPreferencesIniStorage()
{
    // This is the one place where the INI text reaches the disk. After a failed load nothing is
    // written, because m_Ini does not hold the file's real content and an update could replace
    // settings that are still there. An empty file name means there is nowhere to write.
    if (!m_Loaded || !m_Ini.Modified() || m_Ini.FileName().isEmpty())
        return;
    QString error;
    if (!m_Ini.UpdateFile(&error))
        qWarning().noquote() << error;
}

bool TCVPreferencesIniStorage::OpenKey(const QString& path)
{
    // Refusing here after a failed load makes the manager's first probe fail, which turns m_Usable
    // off and so leaves the defaults in force for all options.
    if (!m_Loaded)
        return false;
    // Opening a key just selects the section for the calls that follow; it does not check that the
    // section exists. An absent value is found later by ValueExists.
    m_Section = path;
    return true;
}

// An INI file has no root keys. The number is recorded but plays no part in finding a section.
void TCVPreferencesIniStorage::SetRootKey(uint32_t root) { m_RootKey = root; }

bool TCVPreferencesIniStorage::OpenKeyReadOnly(const QString& path) { return OpenKey(path); }

// Reads and writes after this would address the section with the empty name, so they belong
// between an open and a close.
void TCVPreferencesIniStorage::CloseKey() { m_Section.clear(); }

bool TCVPreferencesIniStorage::ValueExists(const QString& name) { return m_Ini.ValueExists(m_Section, name); }

int32_t TCVPreferencesIniStorage::ReadInteger(const QString& name) { return m_Ini.ReadInteger(m_Section, name, -1); }

void TCVPreferencesIniStorage::ReadString(const QString& name, QString& text)
{
    text = m_Ini.ReadString(m_Section, name, QString());
}

bool TCVPreferencesIniStorage::ReadBool(const QString& name) { return m_Ini.ReadBool(m_Section, name, false); }

void TCVPreferencesIniStorage::WriteInteger(const QString& name, int32_t value)
{
    m_Ini.WriteInteger(m_Section, name, value);
}

void TCVPreferencesIniStorage::WriteString(const QString& name, const QString& text)
{
    // A line break would end the value early and turn the rest into keys of
    // their own; such a text is not stored.
    if (!m_Ini.WriteString(m_Section, name, text))
        qWarning().noquote() << QStringLiteral("\"%1\" in [%2] was not stored: the text holds a line break.")
                                    .arg(name, m_Section);
}

void TCVPreferencesIniStorage::WriteBool(const QString& name, bool value) { m_Ini.WriteBool(m_Section, name, value); }

bool TCVPreferencesIniStorage::DeleteValue(const QString& name) { return m_Ini.DeleteKey(m_Section, name); }

// ---------------------------------------------------------------------------
// Manager

TCVPreferencesManager::TCVPreferencesManager(std::unique_ptr<TCVSecretStore> secrets)
{
    // Needed in two modes: a portable profile reads and writes this file, while a temporary one
    // takes it as the seed for its own copy.
    const QString iniBesideProgram = JoinPath(AppEnvironment.ProgramFolder, ProfileIniFileName);
    if (AppEnvironment.ProfileMode == pmTemporary) {
        // A temporary profile leaves no trace outside its private folder: it starts from the
        // portable settings when there are any, but writes only into that folder (and nowhere
        // when the folder could not be made).
        const QString folder = StripTrailingBackslash(AppEnvironment.ProfileBaseFolder);
        m_Storage = std::make_unique<TCVPreferencesIniStorage>(
            folder.isEmpty() ? QString() : JoinPath(folder, ProfileIniFileName), iniBesideProgram);
    } else if (AppEnvironment.ProfileMode == pmPortable)
        m_Storage = std::make_unique<TCVPreferencesIniStorage>(iniBesideProgram);
    else
        m_Storage = std::make_unique<TCVPreferencesRegistryStorage>();

    // A store passed in by the caller wins in every profile mode. Otherwise a temporary profile
    // gets a store meant to keep nothing, so that its password does not end up in the user's
    // keychain.
    if (secrets)
        m_Secrets = std::move(secrets);
    else if (AppEnvironment.ProfileMode == pmTemporary)
        m_Secrets = std::make_unique<TCVNoSecretStore>();
    else
        m_Secrets = std::make_unique<TCVKeychainSecretStore>(SecretService);

    // Tries the root path once, creating it in the registry if needed, and remembers the outcome.
    // When this fails, later reads return their defaults and writes do nothing, without trying the
    // store again.
    m_Usable = m_Storage->OpenKey(PreferencesRootPath);
    if (m_Usable)
        m_Storage->CloseKey();
    // Has to come last: the reads depend on m_Storage and m_Usable, and loading the proxy password
    // may already write to m_Secrets.
    LoadAll();
}

TCVPreferencesManager::~TCVPreferencesManager()
{
    // The order matters for an INI profile: SaveAll changes the text in memory, and destroying the
    // storage then writes that text to the file. Anything written to the storage after the reset
    // would be lost.
    SaveAll();
    m_Storage.reset();
}

// Affects later accesses only. The options already loaded and m_Usable stay as they were found
// under the previous root, and SaveAll will write those options under the new one.
void TCVPreferencesManager::SetRootKey(uint32_t root) { m_Storage->SetRootKey(root); }

uint32_t TCVPreferencesManager::GetRootKey() const { return m_Storage->RootKey(); }

int32_t TCVPreferencesManager::ReadInteger(const QString& section, const QString& name, int32_t def)
{
    if (!m_Usable || !m_Storage->OpenKeyReadOnly(PreferencesRootPath + QLatin1Char('\\') + section))
        return def;
    // The existence test separates an absent value, which gives def, from one that is present but
    // unreadable. In the registry back end the latter gives -1, which a caller with a range then
    // raises to its lower limit; GridSize, for example, becomes 1.
    const int32_t value = m_Storage->ValueExists(name) ? m_Storage->ReadInteger(name) : def;
    m_Storage->CloseKey();
    return value;
}

void TCVPreferencesManager::ReadString(const QString& section, const QString& name, QString& text,
                                       const QString& def)
{
    // Set before anything can fail, so that each early return and an absent value leave the
    // default in text.
    text = def;
    if (!m_Usable || !m_Storage->OpenKeyReadOnly(PreferencesRootPath + QLatin1Char('\\') + section))
        return;
    if (m_Storage->ValueExists(name))
        m_Storage->ReadString(name, text);
    m_Storage->CloseKey();
}

bool TCVPreferencesManager::ReadBool(const QString& section, const QString& name, bool def)
{
    if (!m_Usable || !m_Storage->OpenKeyReadOnly(PreferencesRootPath + QLatin1Char('\\') + section))
        return def;
    const bool value = m_Storage->ValueExists(name) ? m_Storage->ReadBool(name) : def;
    m_Storage->CloseKey();
    return value;
}

void TCVPreferencesManager::WriteInteger(const QString& section, const QString& name, int32_t value)
{
    // Opens with creation, so the first write to a new section makes its registry key.
    if (!m_Usable || !m_Storage->OpenKey(PreferencesRootPath + QLatin1Char('\\') + section))
        return;
    m_Storage->WriteInteger(name, value);
    m_Storage->CloseKey();
}

void TCVPreferencesManager::WriteString(const QString& section, const QString& name, const QString& text)
{
    if (!m_Usable || !m_Storage->OpenKey(PreferencesRootPath + QLatin1Char('\\') + section))
        return;
    m_Storage->WriteString(name, text);
    m_Storage->CloseKey();
}

void TCVPreferencesManager::WriteBool(const QString& section, const QString& name, bool value)
{
    if (!m_Usable || !m_Storage->OpenKey(PreferencesRootPath + QLatin1Char('\\') + section))
        return;
    m_Storage->WriteBool(name, value);
    m_Storage->CloseKey();
}

void TCVPreferencesManager::LoadFormPosition(TCVPlacedWindow& form, const QString& name)
{
    const QString section = DialogSection(name);
    // The form's current value is the default, so a coordinate that was not stored leaves the
    // window where it is. The same holds for the sizes in LoadFormBounds.
    form.SetTop(ReadInteger(section, QStringLiteral("Top"), form.Top()));
    form.SetLeft(ReadInteger(section, QStringLiteral("Left"), form.Left()));
}

void TCVPreferencesManager::SaveFormPosition(const TCVPlacedWindow& form, const QString& name)
{
    const QString section = DialogSection(name);
    WriteInteger(section, QStringLiteral("Top"), form.Top());
    WriteInteger(section, QStringLiteral("Left"), form.Left());
}

void TCVPreferencesManager::LoadFormBounds(TCVPlacedWindow& form, const QString& name)
{
    LoadFormPosition(form, name);
    const QString section = DialogSection(name);
    form.SetClientWidth(ReadInteger(section, QStringLiteral("Width"), form.ClientWidth()));
    form.SetClientHeight(ReadInteger(section, QStringLiteral("Height"), form.ClientHeight()));
}

void TCVPreferencesManager::SaveFormBounds(const TCVPlacedWindow& form, const QString& name)
{
    SaveFormPosition(form, name);
    const QString section = DialogSection(name);
    WriteInteger(section, QStringLiteral("Width"), form.ClientWidth());
    WriteInteger(section, QStringLiteral("Height"), form.ClientHeight());
}

bool TCVPreferencesManager::LoadMainWindowPlacement(TCVPlacedWindow& form, const QString& name)
{
    const QString section = DialogSection(name);
    const int32_t count = form.MonitorCount();
    // The upper limit is count, one past the last index, and serves as a mark for a monitor that
    // is gone. With two monitors a stored 5 becomes 2, which fails the test below, so the window
    // stays on its current monitor instead of being sent to the last one.
    const int32_t monitor = ClampInt(ReadInteger(section, QStringLiteral("Monitor"), 0), 0, count);
    // Only a monitor of the list other than the current one moves the window.
    if (monitor < count && monitor != form.MonitorIndex())
        form.MoveToMonitor(monitor);
    // Applied after the move to the monitor, so the stored coordinates have the last word, and a
    // missing one falls back to the position the window has after the move.
    form.SetTop(ReadInteger(section, QStringLiteral("Top"), form.Top()));
    form.SetLeft(ReadInteger(section, QStringLiteral("Left"), form.Left()));
    form.SetClientWidth(ReadInteger(section, QStringLiteral("Width"), form.ClientWidth()));
    form.SetClientHeight(ReadInteger(section, QStringLiteral("Height"), form.ClientHeight()));
    // Maximizing comes after the normal bounds are set, so that these are the bounds the window
    // returns to when it is restored.
    if (ReadBool(section, QStringLiteral("Maximized"), false))
        form.SetMaximized();
    // The result tells whether the section could be opened. By now the window has been adjusted;
    // if nothing could be read, each value was the window's own and it has not moved.
    if (!m_Usable || !m_Storage->OpenKeyReadOnly(PreferencesRootPath + QLatin1Char('\\') + section))
        return false;
    m_Storage->CloseKey();
    return true;
}

void TCVPreferencesManager::SaveMainWindowPlacement(const TCVPlacedWindow& form, const QString& name)
{
    const QString section = DialogSection(name);
    // A window saved at Top 50 and later closed while maximized still has 50 in the store, because
    // this branch touches only the flag. The monitor is written in both cases, so a maximized
    // window comes back on the monitor it was last on.
    if (form.IsMaximized()) {
        // The last normal bounds stay stored for when the window is restored.
        WriteBool(section, QStringLiteral("Maximized"), true);
    } else {
        WriteInteger(section, QStringLiteral("Top"), form.Top());
        WriteInteger(section, QStringLiteral("Left"), form.Left());
        WriteInteger(section, QStringLiteral("Width"), form.ClientWidth());
        WriteInteger(section, QStringLiteral("Height"), form.ClientHeight());
        WriteBool(section, QStringLiteral("Maximized"), false);
    }
    WriteInteger(section, QStringLiteral("Monitor"), form.MonitorIndex());
}

QString TCVPreferencesManager::GetDefaultTempDir() const { return AppEnvironment.TempFolder; }

QString TCVPreferencesManager::GetDefaultPluginDir() const
{
    return AppEnvironment.ProgramFolder + QStringLiteral("/Plug-Ins/");
}

QString TCVPreferencesManager::ValidateTempDir(const QString& folder) const
{
    // Accepts only a folder that exists at this moment. Since LoadAll keeps the result and SaveAll
    // stores it, a folder that is missing at start is replaced by the default in the store too.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return GetDefaultTempDir();
}

void TCVPreferencesManager::LoadAll()
{
    // A freshly built record supplies the defaults, so a default is changed in TCVPreferences and
    // not here. The two folders that depend on the environment, TempDir and PluginDirectory, take
    // theirs from the methods above.
    const TCVPreferences d;
    TCVPreferences& p = m_Preferences;
    const QString& s = SettingsSection;
    // Limits the number before a caller narrows it to a smaller type. A stored MaxNumberOfCores of
    // 300 becomes 8; cast to uint8_t first, it would wrap to 44 and the range check would see the
    // wrong number. A new option with a narrow type needs limits that fit that type.
    auto num = [&](const char* name, int32_t def, int32_t low, int32_t high) {
        return ClampInt(ReadInteger(s, QLatin1String(name), def), low, high);
    };
    auto flag = [&](const char* name, bool def) { return ReadBool(s, QLatin1String(name), def); };
    auto text = [&](const char* name, QString& field, const QString& def) {
        ReadString(s, QLatin1String(name), field, def);
    };

    p.MaxMemoryUsage = num("MaxMemoryUsage", d.MaxMemoryUsage, 10, 90);
    text("TempDir", p.TempDir, GetDefaultTempDir());
    p.TempDir = ValidateTempDir(p.TempDir);
    p.CheckScreenResolution = flag("CheckScreenResolution", d.CheckScreenResolution);
    p.CheckScreenDepth = flag("CheckScreenDepth", d.CheckScreenDepth);
    p.CheckTotalRam = flag("CheckTotalRam", d.CheckTotalRam);
    p.CheckSystemFonts = flag("CheckSystemFonts", d.CheckSystemFonts);
    p.CheckDriveFreeSpace = flag("CheckDriveFreeSpace", d.CheckDriveFreeSpace);
    p.CheckForRequiredFiles = flag("CheckForRequiredFiles", d.CheckForRequiredFiles);
    p.BindToFirstCore = flag("BindToFirstCore", d.BindToFirstCore);
    p.MaxNumberOfCores = static_cast<uint8_t>(num("MaxNumberOfCores", d.MaxNumberOfCores, 1, 8));
    p.SavePalettePosition = flag("SavePalettePosition", d.SavePalettePosition);
    p.TransparentSquareSize = num("TransparentSquareSize", d.TransparentSquareSize, 0, 3);
    p.TransparentSquareColor = num("TransparentSquareColor", d.TransparentSquareColor, 0, 2);
    text("ColorSelectorName", p.ColorSelectorName, d.ColorSelectorName);
    p.ConfirmEdits = flag("ConfirmEdits", d.ConfirmEdits);
    p.RTErrorReporting = flag("RTErrorReporting", d.RTErrorReporting);
    p.ExtendedErrorReporting = flag("ExtendedErrorReporting", d.ExtendedErrorReporting);
    p.UseProxy = flag("UseProxy", d.UseProxy);
    text("ProxyServer", p.ProxyServer, d.ProxyServer);
    p.ProxyPort = static_cast<uint16_t>(num("ProxyPort", d.ProxyPort, 20, 65535));
    text("ProxyUser", p.ProxyUser, d.ProxyUser);
    // Must follow the reading of ProxyUser, because an empty user name keeps the secret store from
    // being asked.
    LoadProxyPassword();
    p.AutoUpdateEnabled = flag("AutoUpdateEnabled", d.AutoUpdateEnabled);
    p.PluginHostEnabled = flag("PluginHostEnabled", d.PluginHostEnabled);
    text("PluginDirectory", p.PluginDirectory, GetDefaultPluginDir());
    p.PluginCacheEnabled = flag("PluginCacheEnabled", d.PluginCacheEnabled);
    p.IgnoreFirstPaintingPoint = flag("IgnoreFirstPaintingPoint", d.IgnoreFirstPaintingPoint);
    p.UndoHistoryCount = num("UndoHistoryCount", d.UndoHistoryCount, 1, 100);
    p.DefaultUnit = num("DefaultUnit", d.DefaultUnit, 0, 3);
    p.AutoExpandLayer = flag("AutoExpandLayer", d.AutoExpandLayer);
    p.GridSize = num("GridSize", d.GridSize, 1, 100);
    // The two colours are read without limits, so any stored 32-bit number is taken as it is.
    p.GridColor = ReadInteger(s, QStringLiteral("GridColor"), d.GridColor);
    p.GuidesColor = ReadInteger(s, QStringLiteral("GuidesColor"), d.GuidesColor);
    p.ResampleQuality = static_cast<uint8_t>(num("ResampleQuality", d.ResampleQuality, 0, 2));
    p.ExportClipboard = flag("ExportClipboard", d.ExportClipboard);
    p.MaxExportClipboardSize = ReadInteger(s, QStringLiteral("MaxExportClipboardSize"), d.MaxExportClipboardSize);
    p.FileMRUCount = num("FileMRUCount", d.FileMRUCount, 1, 40);
    p.UseLowerFileExt = flag("UseLowerFileExt", d.UseLowerFileExt);
    p.MainWindowClick = static_cast<uint8_t>(num("MainWindowClick", d.MainWindowClick, 0, 2));
    p.ScaleNewImages = flag("ScaleNewImages", d.ScaleNewImages);
    p.BrushToolCursor = static_cast<uint8_t>(num("BrushToolCursor", d.BrushToolCursor, 0, 2));
    text("DefaultOpenDir", p.DefaultOpenDir, d.DefaultOpenDir);
    text("DefaultSaveDir", p.DefaultSaveDir, d.DefaultSaveDir);
    p.ShowFontPreviews = flag("ShowFontPreviews", d.ShowFontPreviews);
    p.ZoomWithMouseWheel = flag("ZoomWithMouseWheel", d.ZoomWithMouseWheel);
    p.UseThirdMouseButton = flag("UseThirdMouseButton", d.UseThirdMouseButton);
    p.InvertMouseWheel = flag("InvertMouseWheel", d.InvertMouseWheel);
    p.ShowBrushOutline = flag("ShowBrushOutline", d.ShowBrushOutline);
    p.BrushOutlineStyle = static_cast<uint8_t>(num("BrushOutlineStyle", d.BrushOutlineStyle, 0, 1));
    p.ShowCloneSource = flag("ShowCloneSource", d.ShowCloneSource);
    p.InterpolateStrength = static_cast<uint8_t>(num("InterpolateStrength", d.InterpolateStrength, 1, 3));
    p.PaintingThreadLowPrio = flag("PaintingThreadLowPrio", d.PaintingThreadLowPrio);
    p.CVDCompatibility = static_cast<uint8_t>(num("CVDCompatibility", d.CVDCompatibility, 0, 2));
    p.WinTabEnabled = flag("WinTabEnabled", d.WinTabEnabled);
    p.WinTabAutoDetect = flag("WinTabAutoDetect", d.WinTabAutoDetect);
    {
        // Stored: 1, 2, 3 for the three known kinds, 0 for detection.
        const int32_t stored = ReadInteger(s, QStringLiteral("WinTabDriver"), 0);
        // Detection overrides a stored driver, so WinTabAutoDetect has to be read first. In memory
        // the kinds count from 0 and 3 means detection: a stored 2 becomes 1, while 0, 7 or a
        // negative number becomes 3.
        if (p.WinTabAutoDetect)
            p.WinTabDriver = 3;
        else
            p.WinTabDriver = stored >= 1 && stored <= 3 ? static_cast<uint8_t>(stored - 1) : 3;
    }
    p.HideNoneSelectedWarning = flag("HideNoneSelectedWarning", d.HideNoneSelectedWarning);
    p.LastUpdateStatus = ReadInteger(s, QStringLiteral("LastUpdateStatus"), d.LastUpdateStatus);
    p.Layout = ReadInteger(PalettesSection, QStringLiteral("Layout"), d.Layout);
    p.ImageViewUseLevels = flag("ImageViewUseLevels", d.ImageViewUseLevels);
    p.ImageViewOversize = flag("ImageViewOversize", d.ImageViewOversize);
    p.UsePaggingThread = flag("UsePaggingThread", d.UsePaggingThread);
    p.ReportScrambleKey = static_cast<uint8_t>(num("ReportScrambleKey", d.ReportScrambleKey, 1, 255));
    text("ReportServer", p.ReportServer, d.ReportServer);
}

void TCVPreferencesManager::SaveAll()
{
    // Writes back part of what LoadAll reads. MaxNumberOfCores, PluginDirectory and WinTabDriver,
    // for example, are read but not written, so changing them in memory does not outlast the
    // session. Numbers go out as limited on loading: a stored GridSize of 500 was loaded as 100
    // and is saved as 100 unless changed since.
    const TCVPreferences& p = m_Preferences;
    const QString& s = SettingsSection;
    auto num = [&](const char* name, int32_t value) { WriteInteger(s, QLatin1String(name), value); };
    auto flag = [&](const char* name, bool value) { WriteBool(s, QLatin1String(name), value); };
    auto text = [&](const char* name, const QString& value) { WriteString(s, QLatin1String(name), value); };

    num("MaxMemoryUsage", p.MaxMemoryUsage);
    text("TempDir", p.TempDir);
    flag("SavePalettePosition", p.SavePalettePosition);
    text("ColorSelectorName", p.ColorSelectorName);
    flag("IgnoreFirstPaintingPoint", p.IgnoreFirstPaintingPoint);
    num("UndoHistoryCount", p.UndoHistoryCount);
    num("DefaultUnit", p.DefaultUnit);
    num("FileMRUCount", p.FileMRUCount);
    flag("UseLowerFileExt", p.UseLowerFileExt);
    num("GridSize", p.GridSize);
    num("GridColor", p.GridColor);
    num("GuidesColor", p.GuidesColor);
    num("ResampleQuality", p.ResampleQuality);
    flag("ExportClipboard", p.ExportClipboard);
    num("MainWindowClick", p.MainWindowClick);
    flag("ScaleNewImages", p.ScaleNewImages);
    num("BrushToolCursor", p.BrushToolCursor);
    text("DefaultOpenDir", p.DefaultOpenDir);
    text("DefaultSaveDir", p.DefaultSaveDir);
    flag("ShowFontPreviews", p.ShowFontPreviews);
    flag("ZoomWithMouseWheel", p.ZoomWithMouseWheel);
    flag("UseThirdMouseButton", p.UseThirdMouseButton);
    flag("InvertMouseWheel", p.InvertMouseWheel);
    flag("ShowBrushOutline", p.ShowBrushOutline);
    num("BrushOutlineStyle", p.BrushOutlineStyle);
    flag("ShowCloneSource", p.ShowCloneSource);
    num("InterpolateStrength", p.InterpolateStrength);
    num("CVDCompatibility", p.CVDCompatibility);
    flag("UseProxy", p.UseProxy);
    text("ProxyServer", p.ProxyServer);
    num("ProxyPort", p.ProxyPort);
    text("ProxyUser", p.ProxyUser);
    // The password goes to the secret store and not through the text helper, which would put it in
    // the options store as readable text.
    SaveProxyPassword();
    flag("AutoUpdateEnabled", p.AutoUpdateEnabled);
    flag("HideNoneSelectedWarning", p.HideNoneSelectedWarning);
    num("LastUpdateStatus", p.LastUpdateStatus);
    WriteInteger(PalettesSection, QStringLiteral("Layout"), p.Layout);
    flag("ImageViewUseLevels", p.ImageViewUseLevels);
    flag("ImageViewOversize", p.ImageViewOversize);
}

QString TCVPreferencesManager::SecretKey() const
{
    // The key has to be built the same way for reading, writing and removing; a change in its form
    // would leave existing passwords unreachable. In a normal profile it ends in
    // \Settings\ProxyPassword below the root path and always names the current user's root,
    // whatever SetRootKey has chosen.
    const QString value = PreferencesRootPath + QLatin1Char('\\') + SettingsSection + QLatin1Char('\\')
                          + ProxyPasswordName;
    if (AppEnvironment.ProfileMode == pmNormal)
        return QStringLiteral("HKEY_CURRENT_USER\\") + value;
    // A portable profile keeps its own password, apart from other copies.
    return JoinPath(AppEnvironment.ProgramFolder, ProfileIniFileName) + QLatin1Char('|') + value;
}

void TCVPreferencesManager::LoadProxyPassword()
{
    TCVPreferences& p = m_Preferences;
    // Both copies start empty, so a failure below leaves no password from an earlier load behind.
    p.ProxyPassword.clear();
    m_SavedProxyPassword.clear();
    QString legacy;
    ReadString(SettingsSection, ProxyPasswordName, legacy, QString());
    if (!legacy.isEmpty()) {
        // A password left in the store in the older form moves to the secret
        // store; it leaves the options store once the secret store holds it.
        p.ProxyPassword = UnscrambleLegacyStoredText(legacy);
        // The old value is deleted only after the secret store has accepted the password, so a
        // failure at any step leaves at least one stored copy. If the write fails,
        // m_SavedProxyPassword stays empty, which makes SaveProxyPassword try again, and the old
        // value is still there for the next load.
        if (m_Secrets->Write(SecretKey(), p.ProxyPassword)) {
            m_SavedProxyPassword = p.ProxyPassword;
            if (m_Usable && m_Storage->OpenKey(PreferencesRootPath + QLatin1Char('\\') + SettingsSection)) {
                m_Storage->DeleteValue(ProxyPasswordName);
                m_Storage->CloseKey();
            }
        }
        return;
    }
    // Without a user name there is no authentication and nothing to ask for.
    if (p.ProxyUser.isEmpty())
        return;
    p.ProxyPassword = m_Secrets->Read(SecretKey()).value_or(QString());
    // Remembering what was read makes an unchanged password cost no write at exit. When the user
    // name was empty, both copies are empty instead, so an entry already in the secret store is
    // neither changed nor removed.
    m_SavedProxyPassword = p.ProxyPassword;
}

void TCVPreferencesManager::SaveProxyPassword()
{
    const QString& password = m_Preferences.ProxyPassword;
    // Compares with the last password known to be stored, which avoids needless access to the
    // secret store.
    if (password == m_SavedProxyPassword)
        return;
    // An emptied password removes the entry instead of storing an empty one. The remembered copy
    // is updated only on success, so after a failure the next call sees a difference and tries
    // again.
    const bool stored = password.isEmpty() ? m_Secrets->Remove(SecretKey()) : m_Secrets->Write(SecretKey(), password);
    if (stored)
        m_SavedProxyPassword = password;
}

// Reverses the older stored form one UTF-16 unit at a time with a running key. The result has as
// many units as the input, and an empty text gives an empty one.
QString UnscrambleLegacyStoredText(const QString& stored)
{
    QString out(stored.size(), Qt::Uninitialized);
    uint32_t key = CVLegacyScramble::InitialKey;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const uint16_t c = stored.at(i).unicode();
        // Bits 8 to 23 of the key form the mask. With a key of 0x00123456 the mask is 0x1234, and
        // a stored unit of 0x1255 gives 0x0061, the letter a.
        out[i] = QChar(static_cast<char16_t>(c ^ ((key >> 8) & 0xFFFFu)));
        // The key advances with the stored unit c, not the decoded one, so each unit depends on
        // those before it and the text must be decoded from its start. The key is kept to 32 bits,
        // and that wrapping is part of the format: a wider type would change the masks.
        key = (key + c) * CVLegacyScramble::Multiplier + CVLegacyScramble::Addend;
    }
    return out;
}
