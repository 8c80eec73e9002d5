/*
 * Checks how preferences are loaded, limited and saved in the normal, portable and temporary
 * profiles, and how window placement is stored and restored. The fixture points the XDG paths into
 * a temporary directory, so the registry store and the INI file belong to one test, and
 * InitAppEnvironment picks the profile. A manager loads its preferences when it is made and saves
 * them when it is destroyed. That is why the tests put managers in blocks: the closing brace is
 * the save, and the next Open() is the restart. Secrets live in the fixture and survive each
 * manager, as the files do.
 */
#include "foundation/AppEnvironment.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

const QString Settings = "Software\\Corvenna Studio\\2.0\\Settings";

// A secret store that outlives the managers, as the desktop's does.
struct TFakeSecrets
{
    std::map<QString, QString> Entries;
    // While false, reads find nothing and writes are refused, but entries stored earlier stay in
    // the map.
    bool Reachable = true;
};

// Hands the fixture's secrets to a manager. It holds only a reference, so a manager can own and
// destroy its store while the entries stay; the TFakeSecrets must outlive it.
class TFakeSecretStore : public TCVSecretStore
{
public:
    explicit TFakeSecretStore(TFakeSecrets& s) : m_S(s) {}
    std::optional<QString> Read(const QString& key) override
    {
        auto it = m_S.Entries.find(key);
        // A missing key and an unreachable store both give nullopt, so the caller cannot tell them
        // apart here.
        if (!m_S.Reachable || it == m_S.Entries.end())
            return std::nullopt;
        return it->second;
    }
    bool Write(const QString& key, const QString& secret) override
    {
        // A refused write leaves an earlier entry for the key as it was, and the false result
        // tells the caller that the secret was not kept.
        if (m_S.Reachable)
            m_S.Entries[key] = secret;
        return m_S.Reachable;
    }
    bool Remove(const QString& key) override
    {
        // A key that is not there is no failure: the result depends on Reachable alone.
        m_S.Entries.erase(key);
        return m_S.Reachable;
    }

private:
    TFakeSecrets& m_S;
};

// A window made of plain fields, which tests set before a save and inspect after a load. Moves
// records each MoveToMonitor call, so a window sent to monitor 0 can be told from one that was
// never moved.
class TFakeWindow : public TCVPlacedWindow
{
public:
    // These defaults double as expected values: a load that finds nothing stored must leave them
    // as they are. With two monitors the valid indices are 0 and 1.
    int32_t T = 10, L = 20, W = 640, H = 480, Monitors = 2, Current = 0;
    bool Max = false;
    std::vector<int32_t> Moves;

    int32_t Top() const override { return T; }
    int32_t Left() const override { return L; }
    int32_t ClientWidth() const override { return W; }
    int32_t ClientHeight() const override { return H; }
    void SetTop(int32_t v) override { T = v; }
    void SetLeft(int32_t v) override { L = v; }
    void SetClientWidth(int32_t v) override { W = v; }
    void SetClientHeight(int32_t v) override { H = v; }
    bool IsMaximized() const override { return Max; }
    // Leaves the bounds alone, so a test can check the restored normal bounds and the maximised
    // state separately.
    void SetMaximized() override { Max = true; }
    int32_t MonitorCount() const override { return Monitors; }
    int32_t MonitorIndex() const override { return Current; }
    void MoveToMonitor(int32_t index) override
    {
        Moves.push_back(index);
        Current = index;
    }
};

// Gives each test its own directory tree and its own secrets. GoogleTest builds a new fixture for
// each test, so nothing stored carries over between tests; a test that loops over modes has to
// clear up between its own passes.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with paths
        // that were not redirected.
        ASSERT_TRUE(m_Home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath("config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_Home.filePath("system")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_Home.filePath("data")));
        UseMode(pmNormal);
    }
    // Sets up the global environment once more without switches. This runs while m_Home still
    // exists, because members are destroyed after TearDown.
    void TearDown() override { InitAppEnvironment({}, m_Home.filePath("program/Corvenna")); }

    // Starts the environment as a command line would: /P for portable, /PT for temporary, no
    // switch for normal. Without a switch, an INI file beside the program still makes the profile
    // portable, so pmNormal gives the registry profile only while IniName() does not exist.
    void UseMode(uint8_t mode)
    {
        // The portable INI file goes into this folder, which must exist before the file can be
        // created. Calling mkpath again for an existing folder does no harm.
        QDir().mkpath(m_Home.filePath("program"));
        const QStringList args = mode == pmPortable    ? QStringList{"/P"}
                                 : mode == pmTemporary ? QStringList{"/PT"}
                                                       : QStringList{};
        InitAppEnvironment(args, m_Home.filePath("program/Corvenna"));
    }

    // Stands for one program start: a fresh manager loads from the stores, with a new secret store
    // over the same m_Secrets. End the earlier manager first, because its destructor is what saves
    // changed preferences.
    std::unique_ptr<TCVPreferencesManager> Open()
    {
        return std::make_unique<TCVPreferencesManager>(std::make_unique<TFakeSecretStore>(m_Secrets));
    }

    QString IniName() const { return m_Home.filePath("program/Corvenna.ini"); }
    // A file that cannot be opened reads as empty. Tests that must tell a missing file from an
    // empty one check QFileInfo::exists as well.
    QByteArray ReadFile(const QString& name) const
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteIni(const QByteArray& text)
    {
        // WriteOnly truncates, so the text becomes the whole file. The file is flushed and closed
        // when f goes out of scope, before a manager reads it.
        QFile f(IniName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Values of a key of the registry store.
    QStringList RegistryValues(const QString& key)
    {
        TCVRegistry reg;
        // A key that cannot be opened gives the same empty list as a key without values.
        return reg.OpenKeyReadOnly(key) ? reg.GetValueNames() : QStringList();
    }

    QTemporaryDir m_Home;
    TFakeSecrets m_Secrets;
};

// The values a save writes under the settings key, in the order they are written. The tests
// compare this list exactly, order included, so a newly saved preference must be added at its
// place here and in the INI text below. ProxyPassword is absent because it goes to the secret
// store.
const QStringList SavedSettings = {
    "MaxMemoryUsage", "TempDir", "SavePalettePosition", "ColorSelectorName", "IgnoreFirstPaintingPoint",
    "UndoHistoryCount", "DefaultUnit", "FileMRUCount", "UseLowerFileExt", "GridSize", "GridColor",
    "GuidesColor", "ResampleQuality", "ExportClipboard", "MainWindowClick", "ScaleNewImages",
    "BrushToolCursor", "DefaultOpenDir", "DefaultSaveDir", "ShowFontPreviews", "ZoomWithMouseWheel",
    "UseThirdMouseButton", "InvertMouseWheel", "ShowBrushOutline", "BrushOutlineStyle", "ShowCloneSource",
    "InterpolateStrength", "CVDCompatibility", "UseProxy", "ProxyServer", "ProxyPort", "ProxyUser",
    "AutoUpdateEnabled", "HideNoneSelectedWarning", "LastUpdateStatus", "ImageViewUseLevels",
    "ImageViewOversize"};

TEST_F(PreferencesTest, EmptyStoreGivesTheDefaults)
{
    auto m = Open();
    // Having nothing stored is not damage: the manager is usable, unlike one that meets a store it
    // cannot parse.
    ASSERT_TRUE(m->Usable());
    const TCVPreferences& p = *m->GetPreferences();
// Streams the field name so that a failure names the option. It needs p in scope and is undefined
// again at the end of the test.
#define EXPECT_OPTION(field, value) EXPECT_EQ(p.field, value) << #field
    EXPECT_OPTION(MaxMemoryUsage, 75);
    EXPECT_OPTION(TempDir, AppEnvironment.TempFolder);
    EXPECT_OPTION(CheckScreenResolution, true);
    EXPECT_OPTION(CheckScreenDepth, true);
    EXPECT_OPTION(CheckTotalRam, true);
    EXPECT_OPTION(CheckSystemFonts, true);
    EXPECT_OPTION(CheckDriveFreeSpace, true);
    EXPECT_OPTION(CheckForRequiredFiles, true);
    EXPECT_OPTION(BindToFirstCore, false);
    EXPECT_OPTION(MaxNumberOfCores, 4);
    EXPECT_OPTION(SavePalettePosition, true);
    EXPECT_OPTION(TransparentSquareSize, 2);
    EXPECT_OPTION(TransparentSquareColor, 0);
    EXPECT_OPTION(ColorSelectorName, QString());
    EXPECT_OPTION(ConfirmEdits, true);
    EXPECT_OPTION(MainWindowClick, 0);
    EXPECT_OPTION(ScaleNewImages, true);
    EXPECT_OPTION(ShowFontPreviews, false);
    EXPECT_OPTION(ZoomWithMouseWheel, true);
    EXPECT_OPTION(UseThirdMouseButton, true);
    EXPECT_OPTION(InvertMouseWheel, false);
    EXPECT_OPTION(RTErrorReporting, true);
    EXPECT_OPTION(ExtendedErrorReporting, false);
    EXPECT_OPTION(UseProxy, false);
    EXPECT_OPTION(ProxyServer, QString());
    EXPECT_OPTION(ProxyPort, 3128);
    EXPECT_OPTION(ProxyUser, QString());
    EXPECT_OPTION(ProxyPassword, QString());
    EXPECT_OPTION(AutoUpdateEnabled, true);
    EXPECT_OPTION(PluginHostEnabled, true);
    EXPECT_OPTION(PluginDirectory, AppEnvironment.ProgramFolder + "/Plug-Ins/");
    EXPECT_OPTION(PluginCacheEnabled, true);
    EXPECT_OPTION(IgnoreFirstPaintingPoint, false);
    EXPECT_OPTION(InterpolateStrength, 3);
    EXPECT_OPTION(PaintingThreadLowPrio, false);
    EXPECT_OPTION(UndoHistoryCount, 20);
    EXPECT_OPTION(DefaultUnit, 0);
    EXPECT_OPTION(AutoExpandLayer, true);
    EXPECT_OPTION(GridSize, 12);
    // The INI file holds colours as decimal numbers: 0xFF844A is 16745546 and 0xFFFF4A is
    // 16777034.
    EXPECT_OPTION(GridColor, 0xFF844A);
    EXPECT_OPTION(GuidesColor, 0xFFFF4A);
    EXPECT_OPTION(ResampleQuality, 1);
    EXPECT_OPTION(ExportClipboard, true);
    EXPECT_OPTION(MaxExportClipboardSize, 20971520);
    EXPECT_OPTION(FileMRUCount, 4);
    EXPECT_OPTION(UseLowerFileExt, true);
    EXPECT_OPTION(DefaultOpenDir, QString());
    EXPECT_OPTION(DefaultSaveDir, QString());
    EXPECT_OPTION(CVDCompatibility, 2);
    EXPECT_OPTION(BrushToolCursor, 2);
    EXPECT_OPTION(ShowBrushOutline, true);
    EXPECT_OPTION(BrushOutlineStyle, 1);
    EXPECT_OPTION(ShowCloneSource, true);
    EXPECT_OPTION(WinTabEnabled, true);
    EXPECT_OPTION(WinTabAutoDetect, true);
    EXPECT_OPTION(WinTabDriver, 3);
    EXPECT_OPTION(HideNoneSelectedWarning, false);
    EXPECT_OPTION(LastUpdateStatus, 0);
    EXPECT_OPTION(Layout, 0);
    EXPECT_OPTION(ImageViewUseLevels, true);
    EXPECT_OPTION(ImageViewOversize, true);
    EXPECT_OPTION(UsePaggingThread, true);
#undef EXPECT_OPTION
}

// Puts a raw number into the registry store, then lets a new manager load it. A number out of
// range goes to the nearest bound, not to the default: MaxMemoryUsage 95 becomes 90 and 5 becomes
// 10, though its default is 75.
TEST_F(PreferencesTest, StoredNumbersAreClampedAndTheTabletKindMapped)
{
    // Some inputs would expose a number cut short before the clamp: ResampleQuality 256 cut to 8
    // bits would be 0 instead of 2, and ProxyPort 70000 cut to 16 bits would be 4464 instead of
    // 65535. GridColor and LastUpdateStatus must come back unchanged, negative number included.
    const struct {
        const char* name;
        int32_t stored;
        int32_t loaded;
    } cases[] = {
        {"MaxMemoryUsage", 95, 90},  {"MaxMemoryUsage", 5, 10},   {"ProxyPort", 70000, 65535},
        {"ProxyPort", 0, 20},        {"FileMRUCount", 0, 1},      {"FileMRUCount", 41, 40},
        {"MaxNumberOfCores", 300, 8}, {"MaxNumberOfCores", -5, 1}, {"InterpolateStrength", 0, 1},
        {"UndoHistoryCount", 1000, 100}, {"GridSize", 0, 1},       {"TransparentSquareSize", -1, 0},
        {"TransparentSquareColor", 3, 2}, {"ResampleQuality", 256, 2}, {"BrushOutlineStyle", 9, 1},
        {"CVDCompatibility", -1, 0}, {"MainWindowClick", 3, 2},   {"DefaultUnit", 4, 3},
        {"GridColor", 0x123456, 0x123456}, {"LastUpdateStatus", -42, -42},
    };
    // Finds the loaded field for a name from the table. A name added to the cases must be added
    // here too, since at() throws for an unknown one.
    auto field = [](const TCVPreferences& p, const QString& name) -> int32_t {
        const std::map<QString, int32_t> values = {
            {"MaxMemoryUsage", p.MaxMemoryUsage}, {"ProxyPort", p.ProxyPort}, {"FileMRUCount", p.FileMRUCount},
            {"MaxNumberOfCores", p.MaxNumberOfCores}, {"InterpolateStrength", p.InterpolateStrength},
            {"UndoHistoryCount", p.UndoHistoryCount}, {"GridSize", p.GridSize},
            {"TransparentSquareSize", p.TransparentSquareSize}, {"TransparentSquareColor", p.TransparentSquareColor},
            {"ResampleQuality", p.ResampleQuality}, {"BrushOutlineStyle", p.BrushOutlineStyle},
            {"CVDCompatibility", p.CVDCompatibility}, {"MainWindowClick", p.MainWindowClick},
            {"DefaultUnit", p.DefaultUnit}, {"GridColor", p.GridColor}, {"LastUpdateStatus", p.LastUpdateStatus}};
        return values.at(name);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
        {
            // The registry object is gone before the manager is made, so the number is in the
            // store when the manager loads.
            TCVRegistry reg;
            ASSERT_TRUE(reg.OpenKey(Settings, true));
            reg.WriteInteger(c.name, c.stored);
        }
        // This manager also saves at the end of the pass, so saved fields go back into the store
        // in clamped form. The next pass overwrites only the value it tests.
        TCVPreferencesManager m(std::make_unique<TCVNoSecretStore>());
        EXPECT_EQ(field(*m.GetPreferences(), c.name), c.loaded);
    }

    // With detection on, the kind is 3 for both stored numbers tried. With it off, stored 1 to 3
    // become kinds 0 to 2, one lower, and the other numbers tried (0, 7 and -1) become 3.
    const struct {
        bool autoDetect;
        int32_t stored;
        uint8_t kind;
    } tablets[] = {{true, 1, 3}, {true, 2, 3}, {false, 1, 0}, {false, 2, 1}, {false, 3, 2},
                   {false, 0, 3}, {false, 7, 3}, {false, -1, 3}};
    for (const auto& t : tablets) {
        SCOPED_TRACE(std::to_string(t.autoDetect) + "/" + std::to_string(t.stored));
        {
            TCVRegistry reg;
            ASSERT_TRUE(reg.OpenKey(Settings, true));
            reg.WriteBool("WinTabAutoDetect", t.autoDetect);
            reg.WriteInteger("WinTabDriver", t.stored);
        }
        TCVPreferencesManager m(std::make_unique<TCVNoSecretStore>());
        EXPECT_EQ(m.GetPreferences()->WinTabDriver, t.kind);
    }
}

// Compares the file byte for byte, so the order of the values, 1 and 0 for booleans, empty text
// after the equals sign and the blank line after each section all belong to the format.
TEST_F(PreferencesTest, PortableProfileWritesExactlyThisIniFile)
{
    UseMode(pmPortable);
    { auto m = Open(); }
    // The temporary folder differs between machines, so its path is spliced into the expected
    // text.
    const QByteArray temp = AppEnvironment.TempFolder.toUtf8();
    EXPECT_EQ(ReadFile(IniName()), QByteArray("[Software\\Corvenna Studio\\2.0\\Settings]\n"
                                              "MaxMemoryUsage=75\n"
                                              "TempDir=") + temp + "\n"
                                   "SavePalettePosition=1\n"
                                   "ColorSelectorName=\n"
                                   "IgnoreFirstPaintingPoint=0\n"
                                   "UndoHistoryCount=20\n"
                                   "DefaultUnit=0\n"
                                   "FileMRUCount=4\n"
                                   "UseLowerFileExt=1\n"
                                   "GridSize=12\n"
                                   "GridColor=16745546\n"
                                   "GuidesColor=16777034\n"
                                   "ResampleQuality=1\n"
                                   "ExportClipboard=1\n"
                                   "MainWindowClick=0\n"
                                   "ScaleNewImages=1\n"
                                   "BrushToolCursor=2\n"
                                   "DefaultOpenDir=\n"
                                   "DefaultSaveDir=\n"
                                   "ShowFontPreviews=0\n"
                                   "ZoomWithMouseWheel=1\n"
                                   "UseThirdMouseButton=1\n"
                                   "InvertMouseWheel=0\n"
                                   "ShowBrushOutline=1\n"
                                   "BrushOutlineStyle=1\n"
                                   "ShowCloneSource=1\n"
                                   "InterpolateStrength=3\n"
                                   "CVDCompatibility=2\n"
                                   "UseProxy=0\n"
                                   "ProxyServer=\n"
                                   "ProxyPort=3128\n"
                                   "ProxyUser=\n"
                                   "AutoUpdateEnabled=1\n"
                                   "HideNoneSelectedWarning=0\n"
                                   "LastUpdateStatus=0\n"
                                   "ImageViewUseLevels=1\n"
                                   "ImageViewOversize=1\n"
                                   "\n"
                                   "[Software\\Corvenna Studio\\2.0\\PalettesWindow]\n"
                                   "Layout=0\n"
                                   "\n");
    // The registry store was not touched.
    EXPECT_FALSE(QFileInfo::exists(TCVRegistry::CurrentUserFileName()));
}

// Changes preferences, ends the manager to save them and loads them with a second one. Fields the
// manager saves must return; the core count, core binding and tablet detection must be back at
// their defaults.
TEST_F(PreferencesTest, RestartKeepsSavedValuesOnlyInBothProfiles)
{
    // Normal comes first and each pass ends by removing the INI file, because an INI file beside
    // the program would turn a start without switches into a portable one.
    for (uint8_t mode : {pmNormal, pmPortable}) {
        SCOPED_TRACE(int(mode));
        UseMode(mode);
        {
            auto m = Open();
            TCVPreferences& p = *m->GetPreferences();
            p.GridSize = 33;
            // Letters outside ASCII check that the text encoding survives both the registry store
            // and the INI file.
            p.DefaultOpenDir = QString::fromUtf8("/home/ünï/Bilder");
            p.UseProxy = true;
            p.ProxyUser = "anna";
            p.ProxyPassword = "s3cret";
            p.Layout = 2;
            // Not saved by the manager:
            p.MaxNumberOfCores = 7;
            p.BindToFirstCore = true;
            p.WinTabAutoDetect = false;
        }
        auto m = Open();
        const TCVPreferences& p = *m->GetPreferences();
        EXPECT_EQ(p.GridSize, 33);
        EXPECT_EQ(p.DefaultOpenDir, QString::fromUtf8("/home/ünï/Bilder"));
        EXPECT_TRUE(p.UseProxy);
        EXPECT_EQ(p.ProxyUser, QString("anna"));
        EXPECT_EQ(p.ProxyPassword, QString("s3cret"));  // from the secret store
        EXPECT_EQ(p.Layout, 2);
        EXPECT_EQ(p.MaxNumberOfCores, 4);
        EXPECT_FALSE(p.BindToFirstCore);
        EXPECT_TRUE(p.WinTabAutoDetect);

        if (mode == pmNormal) {
            EXPECT_EQ(RegistryValues(Settings), SavedSettings);
            EXPECT_EQ(RegistryValues("Software\\Corvenna Studio\\2.0\\PalettesWindow"), QStringList{"Layout"});
        } else {
            const QByteArray ini = ReadFile(IniName());
            EXPECT_FALSE(ini.contains("s3cret"));
            EXPECT_FALSE(ini.contains("ProxyPassword"));
            EXPECT_FALSE(ini.contains("MaxNumberOfCores"));
        }
        // The password is in the secret store only.
        EXPECT_FALSE(ReadFile(TCVRegistry::CurrentUserFileName()).contains(QString("s3cret").toUtf8()));
        // Looks for the same text as UTF-16, with a zero byte after each letter. An octal escape
        // ends after three digits, so \0003 is a zero byte followed by the digit 3. The length 5
        // is passed because a zero byte would otherwise end the literal.
        EXPECT_FALSE(ReadFile(TCVRegistry::CurrentUserFileName()).contains(QByteArray("s\0003\000c", 5)));
        m_Secrets.Entries.clear();
        // Destroying the manager saves and can write the INI file again, so the file is removed
        // only after this.
        m.reset();
        QFile::remove(IniName());
    }
}

// With the secret store unreachable, the password works in memory for the current run but is
// written nowhere else as a fallback. The user name, an ordinary setting, survives the restart.
TEST_F(PreferencesTest, PasswordWithoutSecretStoreLastsOneRun)
{
    m_Secrets.Reachable = false;
    {
        auto m = Open();
        m->GetPreferences()->ProxyUser = "anna";
        m->GetPreferences()->ProxyPassword = "s3cret";
        EXPECT_EQ(m->GetPreferences()->ProxyPassword, QString("s3cret"));
    }
    auto m = Open();
    EXPECT_EQ(m->GetPreferences()->ProxyUser, QString("anna"));
    EXPECT_EQ(m->GetPreferences()->ProxyPassword, QString());
    EXPECT_FALSE(RegistryValues(Settings).contains("ProxyPassword"));
}

// A password found in the scrambled registry form is readable at once. If the secret store accepts
// it, the registry value is deleted; if not, the value stays so that the password is not lost.
TEST_F(PreferencesTest, OlderScrambledPasswordMovesToTheSecretStore)
{
    // The older form, made the way it was written.
    auto scramble = [](const QString& text) {
        QString out(text.size(), Qt::Uninitialized);
        uint32_t key = CVLegacyScramble::InitialKey;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Each UTF-16 unit is XORed with bits 8 to 23 of the key: a key of 0x00123456 gives
            // the mask 0x1234.
            const uint16_t c = text[i].unicode() ^ ((key >> 8) & 0xFFFF);
            out[i] = QChar(c);
            // The next key is built from the scrambled unit, not the plain one, so a reader can
            // rebuild the same keys from the stored text alone. The 32-bit key wraps on overflow,
            // and both directions depend on that.
            key = (key + c) * CVLegacyScramble::Multiplier + CVLegacyScramble::Addend;
        }
        return out;
    };
    EXPECT_EQ(UnscrambleLegacyStoredText(scramble("")), QString());
    EXPECT_EQ(UnscrambleLegacyStoredText(scramble(QString::fromUtf8("pä$$wört"))), QString::fromUtf8("pä$$wört"));

    // The refusing store comes first, so m_Secrets is still empty when the second pass moves the
    // password.
    for (bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        m_Secrets.Reachable = reachable;
        {
            TCVRegistry reg;
            ASSERT_TRUE(reg.OpenKey(Settings, true));
            reg.WriteString("ProxyUser", "anna");
            reg.WriteString("ProxyPassword", scramble("hunter2"));
        }
        {
            auto m = Open();
            EXPECT_EQ(m->GetPreferences()->ProxyPassword, QString("hunter2"));
        }
        // Left in place until the secret store can take it.
        EXPECT_EQ(RegistryValues(Settings).contains("ProxyPassword"), !reachable);
    }
    // The registry value is gone by now, so the password can only come from m_Secrets.
    auto m = Open();
    EXPECT_EQ(m->GetPreferences()->ProxyPassword, QString("hunter2"));
}

// Saves and loads placements with a single manager. The parts build on each other: the maximised
// save needs the normal bounds stored before it, and the monitor checks change only the Monitor
// value of that same entry.
TEST_F(PreferencesTest, MainWindowPlacement)
{
    auto m = Open();
    TFakeWindow w;
    // Without a stored placement the load reports false and leaves the window's bounds and monitor
    // alone.
    EXPECT_FALSE(m->LoadMainWindowPlacement(w, "MainWindow"));  // nothing stored yet
    EXPECT_EQ(w.T, 10);
    EXPECT_TRUE(w.Moves.empty());

    // Saved on monitor 1 while the restored window starts on 0, so exactly one move is expected.
    w.Current = 1;
    m->SaveMainWindowPlacement(w, "MainWindow");
    TFakeWindow restored;
    EXPECT_TRUE(m->LoadMainWindowPlacement(restored, "MainWindow"));
    EXPECT_EQ(restored.Moves, std::vector<int32_t>{1});
    EXPECT_EQ(std::tuple(restored.T, restored.L, restored.W, restored.H, restored.Max),
              std::tuple(10, 20, 640, 480, false));

    // Closing maximised keeps the last normal bounds.
    TFakeWindow maximised;
    // These bounds are those of the whole screen. The load below must give the earlier 10, 20, 640
    // and 480 along with the maximised state, so that the window has a normal size to return to.
    maximised.T = 0, maximised.L = 0, maximised.W = 1920, maximised.H = 1080, maximised.Max = true;
    m->SaveMainWindowPlacement(maximised, "MainWindow");
    TFakeWindow again;
    m->LoadMainWindowPlacement(again, "MainWindow");
    EXPECT_EQ(std::tuple(again.T, again.L, again.W, again.H, again.Max), std::tuple(10, 20, 640, 480, true));

    // A monitor that is gone leaves the window where it is.
    m->WriteInteger("Dialogs\\MainWindow", "Monitor", 5);
    TFakeWindow twoMonitors;
    m->LoadMainWindowPlacement(twoMonitors, "MainWindow");
    EXPECT_TRUE(twoMonitors.Moves.empty());
    // A negative index leads to monitor 0, whereas one that is too high causes no move. The window
    // starts on monitor 1 so that the move shows.
    m->WriteInteger("Dialogs\\MainWindow", "Monitor", -3);
    TFakeWindow onSecond;
    onSecond.Current = 1;
    m->LoadMainWindowPlacement(onSecond, "MainWindow");
    EXPECT_EQ(onSecond.Moves, std::vector<int32_t>{0});

    // Dialog bounds: client size, current values as defaults.
    TFakeWindow dialog;
    m->LoadFormBounds(dialog, "Resize");
    EXPECT_EQ(std::tuple(dialog.T, dialog.L, dialog.W, dialog.H), std::tuple(10, 20, 640, 480));
    dialog.T = 1, dialog.L = 2, dialog.W = 3, dialog.H = 4;
    m->SaveFormBounds(dialog, "Resize");
    // Stores only Top and Left. Loading into a fresh window therefore gives 1 and 2 but keeps its
    // own size of 640 by 480.
    m->SaveFormPosition(dialog, "Fixed");
    TFakeWindow loaded;
    m->LoadFormBounds(loaded, "Resize");
    EXPECT_EQ(std::tuple(loaded.T, loaded.L, loaded.W, loaded.H), std::tuple(1, 2, 3, 4));
    TFakeWindow fixed;
    m->LoadFormPosition(fixed, "Fixed");
    EXPECT_EQ(std::tuple(fixed.T, fixed.L, fixed.W, fixed.H), std::tuple(1, 2, 640, 480));
    EXPECT_EQ(RegistryValues("Software\\Corvenna Studio\\2.0\\Dialogs\\Fixed"), QStringList({"Top", "Left"}));
}

// A stored TempDir is kept as long as the folder exists, which the second manager shows. After the
// folder is removed, the third one falls back to the environment's folder, and its save replaces
// the dead path in the store.
TEST_F(PreferencesTest, TempDirThatIsGoneFallsBackAndIsSavedSo)
{
    QTemporaryDir swap;
    {
        auto m = Open();
        m->GetPreferences()->TempDir = swap.path();
    }
    {
        auto m = Open();
        EXPECT_EQ(m->GetPreferences()->TempDir, swap.path());
    }
    swap.remove();
    {
        auto m = Open();
        EXPECT_EQ(m->GetPreferences()->TempDir, AppEnvironment.TempFolder);
    }
    TCVRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(Settings));
    EXPECT_EQ(reg.ReadString("TempDir"), AppEnvironment.TempFolder);
}

TEST_F(PreferencesTest, IniProfileReadsIgnoreTheRootAndTolerateText)
{
    UseMode(pmPortable);
    // Text that is no number reads as -1, not as the default, so MaxMemoryUsage ends at its lower
    // bound and not at 75. A leading $ marks hexadecimal: $20 is 2 * 16 = 32. The word yes does
    // not count as true.
    WriteIni("[Software\\Corvenna Studio\\2.0\\Settings]\n"
             "LangFilePath=Corvenna_DE.lng\n"
             "MaxMemoryUsage=lots\n"
             "UseProxy=yes\n"
             "GridSize=$20\n");
    auto m = Open();
    EXPECT_EQ(m->GetPreferences()->MaxMemoryUsage, 10);  // -1, then clamped
    EXPECT_FALSE(m->GetPreferences()->UseProxy);
    EXPECT_EQ(m->GetPreferences()->GridSize, 32);
    QString user, machine;
    m->ReadString("Settings", "LangFilePath", user, "x");
    // The root key is remembered, but an INI file has only one set of values, so both reads give
    // the same text and neither gives the default "x".
    m->SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(m->GetRootKey(), HKEY_LOCAL_MACHINE);
    m->ReadString("Settings", "LangFilePath", machine, "x");
    EXPECT_EQ(user, QString("Corvenna_DE.lng"));
    EXPECT_EQ(machine, user);
}

// Runs a temporary profile first without and then with a portable INI file beside the program. In
// both passes the changes may land only in the profile folder, which DeleteTemporaryProfile then
// removes.
TEST_F(PreferencesTest, TemporaryProfileLeavesNoTraceOutsideItsFolder)
{
    const QString registry = TCVRegistry::CurrentUserFileName();
    for (bool portableSettings : {false, true}) {
        SCOPED_TRACE(portableSettings);
        QFile::remove(IniName());
        const QByteArray portable("[Software\\Corvenna Studio\\2.0\\Settings]\nGridSize=40\n");
        if (portableSettings)
            WriteIni(portable);
        UseMode(pmTemporary);
        // Kept as a copy because the path is still needed after the profile has been deleted.
        const QString profile = AppEnvironment.ProfileBaseFolder;
        ASSERT_FALSE(profile.isEmpty());
        {
            auto m = Open();
            // The temporary run starts from the portable settings when there are any ...
            EXPECT_EQ(m->GetPreferences()->GridSize, portableSettings ? 40 : 12);
            m->GetPreferences()->GridSize = 77;
            m->WriteString("Settings", "LangFilePath", "Corvenna_DE.lng");
        }
        // ... but writes only into its private folder: the next plain start is not portable.
        EXPECT_EQ(ReadFile(IniName()), portableSettings ? portable : QByteArray());
        EXPECT_EQ(QFileInfo::exists(IniName()), portableSettings);
        EXPECT_FALSE(QFileInfo::exists(registry));
        // The file name is appended directly, so ProfileBaseFolder must end with a separator.
        EXPECT_TRUE(ReadFile(profile + "Corvenna.ini").contains("GridSize=77"));
        EXPECT_TRUE(DeleteTemporaryProfile());
        EXPECT_FALSE(QFileInfo::exists(profile));
        UseMode(pmNormal);
        // With no switch, the presence of the INI file decides the mode.
        EXPECT_EQ(AppEnvironment.ProfileMode, portableSettings ? pmPortable : pmNormal);
    }
}

// In the registry profile the root key does matter: under the machine root a read gives the
// caller's default and a write is dropped. Back under the user root the stored text is found again
// and "Ignored" has not been written there.
TEST_F(PreferencesTest, RegistryMachineRootReadsGiveDefaults)
{
    auto m = Open();
    m->WriteString("Settings", "LangFilePath", "Corvenna_DE.lng");
    m->SetRootKey(HKEY_LOCAL_MACHINE);
    QString text;
    m->ReadString("Settings", "LangFilePath", text, "Corvenna_EN.lng");
    EXPECT_EQ(text, QString("Corvenna_EN.lng"));
    m->WriteInteger("Settings", "Ignored", 1);
    m->SetRootKey(HKEY_CURRENT_USER);
    m->ReadString("Settings", "LangFilePath", text, "Corvenna_EN.lng");
    EXPECT_EQ(text, QString("Corvenna_DE.lng"));
    EXPECT_FALSE(RegistryValues(Settings).contains("Ignored"));
}

// When the store cannot be parsed, the manager reports that it is not usable, works with defaults
// and writes nothing, not even when destroyed. Both files must stay byte for byte as they were
// found.
TEST_F(PreferencesTest, DamagedStoresAreLeftAloneAndGiveDefaults)
{
    // Registry store.
    {
        auto m = Open();
        m->GetPreferences()->GridSize = 50;
    }
    QFile store(TCVRegistry::CurrentUserFileName());
    ASSERT_TRUE(store.open(QIODevice::ReadWrite));
    QByteArray bytes = store.readAll();
    bytes.chop(2);
    // The file is emptied first, since writing the shorter content over the old would leave its
    // last two bytes in place. QFile moves its position back to the start when the file shrinks.
    store.resize(0);
    store.write(bytes);
    store.close();
    {
        auto m = Open();
        EXPECT_FALSE(m->Usable());
        EXPECT_EQ(m->GetPreferences()->GridSize, 12);
        m->GetPreferences()->GridSize = 60;
        // Tries both ways to change a value: the field above, which a save would write, and a
        // direct write. The read then gives its own default -5, so neither 60 nor 70 nor the
        // stored 50 gets through.
        m->WriteInteger("Settings", "GridSize", 70);
        EXPECT_EQ(m->ReadInteger("Settings", "GridSize", -5), -5);
    }
    EXPECT_EQ(ReadFile(TCVRegistry::CurrentUserFileName()), bytes);

    // INI file.
    UseMode(pmPortable);
    // The bytes C0 80 are not valid UTF-8. They make the whole file count as damaged, not just the
    // GridSize line.
    const QByteArray damaged("[Software\\Corvenna Studio\\2.0\\Settings]\nGridSize=\xC0\x80\n");
    WriteIni(damaged);
    {
        auto m = Open();
        EXPECT_FALSE(m->Usable());
        EXPECT_EQ(m->GetPreferences()->GridSize, 12);
    }
    EXPECT_EQ(ReadFile(IniName()), damaged);
}

// Reads and writes single values by section and name, outside the preferences structure. Section
// and name are matched without regard to case, so "palettesWINDOW" finds what was written under
// "PalettesWindow".
TEST_F(PreferencesTest, TypedValuesBySection)
{
    auto m = Open();
    EXPECT_EQ(m->ReadInteger("PalettesWindow", "InfoFormat", 7), 7);
    m->WriteInteger("PalettesWindow", "InfoFormat", 2);
    m->WriteBool("DEBUG", "SingleInstance", false);
    m->WriteString("MRU", "Item0", "/home/a/b.cvd");
    EXPECT_EQ(m->ReadInteger("palettesWINDOW", "infoformat", 7), 2);
    EXPECT_FALSE(m->ReadBool("DEBUG", "SingleInstance", true));
    // Starts with other text to show that a missing value overwrites the variable with the
    // default.
    QString text = "old";
    m->ReadString("MRU", "Item1", text, "none");
    EXPECT_EQ(text, QString("none"));
    m->ReadString("MRU", "Item0", text, "none");
    EXPECT_EQ(text, QString("/home/a/b.cvd"));
    // A value of another type reads as a number that is not there.
    EXPECT_EQ(m->ReadInteger("MRU", "Item0", 5), -1);
}

} // namespace

namespace {

// Without a session bus there is no secret store: the keychain answers at
// once and is not asked again.
TEST(KeychainSecretStore, WithoutSessionBusKeepsNothing)
{
    // The environment belongs to the whole test process, so the address is kept and put back for
    // the tests that follow.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // No socket exists at this path, so a connection attempt fails even on a desktop with a
    // running bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvenna-test-bus");
    TCVKeychainSecretStore store("Corvenna Studio Test", 3000);
    EXPECT_FALSE(store.Write("k", "v"));
    EXPECT_FALSE(store.Read("k").has_value());
    EXPECT_FALSE(store.Remove("k"));
    // qgetenv gives an empty array for a variable that is not set, so it is removed again here
    // instead of being left as an empty string.
    if (bus.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

} // namespace
