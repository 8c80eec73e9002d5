/*
 * Checks how the program derives its folders and profile mode from its arguments and the files
 * beside it, how it measures the machine, and which unmet minimum requirement it reports.
 * InitAppEnvironment fills the global AppEnvironment, so each test calls Init before it reads or
 * overwrites those values. The fixture points the program and data folders at temporary
 * directories. When a test ends, it deletes a temporary profile and then initialises again without
 * arguments.
 */
#include "foundation/AppEnvironment.h"
#include "foundation/PreferencesManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The framework builds a new fixture object for each test, so files touched in one program folder
// are not there for the next test.
class AppEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Program.isValid());
        ASSERT_TRUE(m_Data.isValid());
        // The normal profile base is taken from this variable, so it has to be set before Init
        // runs. It keeps the user's own data folder out of the tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_Data.path()));
    }
    void TearDown() override
    {
        // The deletion comes first, because the second call replaces the environment values that
        // name the temporary profile.
        DeleteTemporaryProfile();
        InitAppEnvironment({}, m_Program.filePath("Corvenna"));
    }

    // No file called Corvenna is created; the tests need only the path, which gives the program
    // folder and the program name.
    void Init(const QStringList& args) { InitAppEnvironment(args, m_Program.filePath("Corvenna")); }

    // Leaves an empty file. That is enough here, since the tests that use it depend on the file
    // being present and not on its content.
    void Touch(const QString& name)
    {
        QFile f(m_Program.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_Program;
    QTemporaryDir m_Data;
};

TEST_F(AppEnvironmentTest, ProfileModeFromSwitchesAndIniFile)
{
    // The switches count in either letter case, and the temporary mode wins over both other
    // sources: /pt together with /P and the ini file still gives pmTemporary, whichever switch
    // comes first.
    const struct {
        QStringList args;
        bool iniBesideProgram;
        uint8_t mode;
    } cases[] = {
        {{}, false, pmNormal},
        {{"picture.cvd"}, false, pmNormal},
        {{"/P"}, false, pmPortable},
        {{"/p"}, false, pmPortable},
        {{"/PT"}, false, pmTemporary},
        {{"/pt", "/P"}, true, pmTemporary},
        {{"/P", "/pT"}, false, pmTemporary},
        {{"/PX", "x/P", "/P.cvd"}, false, pmNormal},  // whole arguments only
        {{}, true, pmPortable},
        {{"/P"}, true, pmPortable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + (c.iniBesideProgram ? " +ini" : ""));
        // An ini file left by an earlier case would make the later ones portable.
        QFile::remove(m_Program.filePath("Corvenna.ini"));
        if (c.iniBesideProgram)
            Touch("Corvenna.ini");
        Init(c.args);
        EXPECT_EQ(AppEnvironment.ProfileMode, c.mode);
        // Removes the folder of a temporary case before the next Init moves on to another profile.
        DeleteTemporaryProfile();
    }
}

TEST_F(AppEnvironmentTest, FoldersOfEachMode)
{
    Init({});
    // ProgramFolder has no trailing slash, while the profile base and the temporary folder end in
    // one. Code that appends names must respect the difference, as the portable path below does.
    EXPECT_EQ(AppEnvironment.ProgramFolder, QFileInfo(m_Program.path()).absoluteFilePath());
    EXPECT_EQ(AppEnvironment.ProgramFileName, QString("Corvenna"));
    EXPECT_EQ(AppEnvironment.ProfileBaseFolder, m_Data.path() + "/");
    EXPECT_TRUE(AppEnvironment.TempFolder.endsWith('/'));
    EXPECT_TRUE(QFileInfo(AppEnvironment.TempFolder).isDir());

    // An empty ini file is enough to move the profile below the program folder, without a switch.
    Touch("Corvenna.ini");
    Init({});
    EXPECT_EQ(AppEnvironment.ProfileBaseFolder, AppEnvironment.ProgramFolder + "/Profile/");
}

TEST_F(AppEnvironmentTest, TemporaryProfileIsPrivateAndRemovedAtExit)
{
    Init({"/PT"});
    const QString base = AppEnvironment.ProfileBaseFolder;
    // Only the start of the name is compared, because the rest differs from run to run.
    ASSERT_TRUE(base.startsWith(AppEnvironment.TempFolder + "Corvenna Temporary Profile"));
    ASSERT_TRUE(base.endsWith('/'));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(base).constData(), &info), 0);
    // The mask drops the file type bits; 0700 leaves the folder to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // What the run wrote into the profile goes with it.
    ASSERT_TRUE(QDir().mkpath(base + "Corvenna Studio/2.0"));
    // A file two levels down shows that the deletion is recursive, as a plain rmdir fails on a
    // folder with content.
    QFile session(base + "Corvenna Studio/2.0/Current Session.xml");
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    session.close();
    EXPECT_TRUE(DeleteTemporaryProfile());
    EXPECT_FALSE(QFileInfo::exists(base));

    // Another run's temporary profile is a different folder.
    Init({"/PT"});
    EXPECT_NE(AppEnvironment.ProfileBaseFolder, base);
}

TEST_F(AppEnvironmentTest, TemporaryProfileThatIsALinkIsNotFollowed)
{
    Init({"/PT"});
    const QString base = AppEnvironment.ProfileBaseFolder;
    QTemporaryDir victim;
    QFile keep(victim.filePath("keep"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // The profile folder is swapped for a symbolic link to a folder with a file in it. The
    // deletion must report failure and leave the link's target untouched.
    ASSERT_TRUE(QDir(base).removeRecursively());
    // The trailing slash is cut off because the link itself needs a plain name.
    ASSERT_TRUE(QFile::link(victim.path(), base.chopped(1)));
    EXPECT_FALSE(DeleteTemporaryProfile());
    EXPECT_TRUE(QFileInfo::exists(victim.filePath("keep")));
    QFile::remove(base.chopped(1));
}

TEST_F(AppEnvironmentTest, NormalAndPortableModesNeverDeleteTheProfile)
{
    Touch("Corvenna.ini");
    Init({});
    // The folder is created here so that the last check can tell a refused deletion from a folder
    // that was never there.
    ASSERT_TRUE(QDir().mkpath(AppEnvironment.ProfileBaseFolder));
    EXPECT_FALSE(DeleteTemporaryProfile());
    EXPECT_TRUE(QFileInfo(AppEnvironment.ProfileBaseFolder).isDir());
}

TEST_F(AppEnvironmentTest, MeasuresTheMachine)
{
    Init({});
    EXPECT_GT(AppEnvironment.PhysicalMemory, 64u * 1024 * 1024);
    EXPECT_GE(AppEnvironment.ProcessorCount, 1);
    EXPECT_GT(AppEnvironment.ProgramDriveFreeSpace, 0);
    // An unknown folder yields the largest value, so it cannot fall below a required minimum.
    EXPECT_EQ(GetFreeDiskSpace("/no/such/folder"), INT64_MAX);
    const QStringList& fonts = AppEnvironment.InstalledFonts;
    ASSERT_TRUE(fonts.contains("Default"));
    EXPECT_GT(fonts.size(), 1);  // the test machine has at least DejaVu
    for (qsizetype i = 1; i < fonts.size(); ++i)
        EXPECT_LE(QString::compare(fonts[i - 1], fonts[i], Qt::CaseInsensitive), 0);
    // removeDuplicates returns how many entries it removed, so zero means that each name is listed
    // once. It works on a copy because the list is const.
    EXPECT_EQ(QStringList(fonts).removeDuplicates(), 0);
    // The list holds "Default", so this also shows that letter case does not matter.
    EXPECT_TRUE(IsFontInstalled("DEFAULT"));
    // The fonts the program installs with it (DejaVu, Liberation) stand in for
    // the two families the start-up check asks for.
    EXPECT_TRUE(IsRequiredFontAvailable("Tahoma"));
    EXPECT_TRUE(IsRequiredFontAvailable("Times New Roman"));
    // An installed family is drawn as itself; a missing one with an installed
    // substitute.
    EXPECT_EQ(DrawnFontFamily("DejaVu Serif"), QStringLiteral("DejaVu Serif"));
    for (const char* missing : {"Tahoma", "No Such Family"}) {
        SCOPED_TRACE(missing);
        const QString drawn = DrawnFontFamily(missing);
        EXPECT_NE(drawn, QString::fromLatin1(missing));
        EXPECT_TRUE(IsFontInstalled(drawn));
    }
}

// The desktop size the resolution check reads counts device pixels: on a
// desktop scaled to 200 % the screen keeps its resolution, so a screen the
// program runs on unscaled passes the check scaled as well. Read by a second
// run of this test program, which Qt starts with the scale factor.
TEST_F(AppEnvironmentTest, TheDesktopSizeCountsDevicePixelsOnAScaledDesktop)
{
    // The second run takes this branch. It prints what it measured and returns before the part
    // that starts processes, so it never starts a further run.
    if (qEnvironmentVariableIsSet("CORVENNA_DESKTOP_PROBE")) {
        Init({});
        std::printf("desktop=%dx%d\n", AppEnvironment.DesktopWidth, AppEnvironment.DesktopHeight);
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The expected size is that of the primary screen, which equals the whole desktop only when
    // there is a single screen.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const qreal ratio = screen->devicePixelRatio();
    // Qt gives the geometry in device-independent pixels. A width of 960 at a ratio of 2 is 1920
    // device pixels; rounding covers fractional ratios.
    const QSize unscaled(qRound(screen->geometry().width() * ratio), qRound(screen->geometry().height() * ratio));
    Init({});
    EXPECT_EQ(QSize(AppEnvironment.DesktopWidth, AppEnvironment.DesktopHeight), unscaled);
    for (const char* factor : {"1", "2"}) {
        SCOPED_TRACE(factor);
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CORVENNA_DESKTOP_PROBE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
        // The child must use the same platform plug-in, or it could see a different screen from
        // the one measured here.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AppEnvironmentTest.TheDesktopSizeCountsDevicePixelsOnAScaledDesktop")});
        ASSERT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitCode(), 0);
        const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
        // The test framework prints its own lines around the size, hence a search and not an exact
        // comparison.
        EXPECT_TRUE(output.contains(QStringLiteral("desktop=%1x%2").arg(unscaled.width()).arg(unscaled.height())))
            << output.toStdString();
    }
}

TEST_F(AppEnvironmentTest, MinimumSystemChecksInOrder)
{
    Init({});
    // Both libraries must be present, or even the good values would end in a file error.
    Touch("Vellumkit.so");
    Touch("Corvenna.so");
    const TCVPreferences options;
    // Sets each value that the cases below spoil, so none of them leaks into the next case. Height
    // and program drive space sit exactly on their limits: 600 passes and 599 fails, 10 MiB passes
    // and one byte less fails.
    auto good = [] {
        AppEnvironment.DesktopWidth = 1024;
        AppEnvironment.DesktopHeight = 600;
        AppEnvironment.ColorDepth = 24;
        AppEnvironment.PhysicalMemory = UINT32_MAX;  // what 16 GiB saturates to
        AppEnvironment.InstalledFonts = {"Default", "DejaVu Sans", "Liberation Serif"};
        AppEnvironment.ProgramDriveFreeSpace = 10LL << 20;
        AppEnvironment.ProfileDriveFreeSpace = INT64_MAX;
    };
    good();
    EXPECT_FALSE(CheckMinimumSystem(options).has_value());

    // The lambdas capture nothing, which lets them convert to plain function pointers; they reach
    // the environment through the global. In the last case colour depth and disk space both fail,
    // and the depth message shows that it is checked earlier.
    const struct {
        const char* what;
        void (*spoil)();
        const char* messageStart;
    } cases[] = {
        {"narrow", [] { AppEnvironment.DesktopWidth = 799; AppEnvironment.DesktopHeight = 1000; }, "Für das Ausführen ist eine Mindestauflösung"},
        {"low", [] { AppEnvironment.DesktopHeight = 599; }, "Für das Ausführen ist eine Mindestauflösung"},
        {"depth", [] { AppEnvironment.ColorDepth = 0; }, "Für das Ausführen ist eine Mindestfarbtiefe"},
        {"memory", [] { AppEnvironment.PhysicalMemory = 64u * 1024 * 1024 - 1; }, "Für das Ausführen werden mindestens 64 MB"},
        {"no serif", [] { AppEnvironment.InstalledFonts = {"Default", "DejaVu Sans", "DejaVu Serif"}; }, "Die Schriftarten TAHOMA"},
        {"no fonts", [] { AppEnvironment.InstalledFonts = {"Default"}; }, "Die Schriftarten TAHOMA"},
        {"disk", [] { AppEnvironment.ProfileDriveFreeSpace = (10LL << 20) - 1; }, "Für das Ausführen werden mindestens 10 MB"},
        {"negative disk", [] { AppEnvironment.ProgramDriveFreeSpace = -1; }, "Für das Ausführen werden mindestens 10 MB"},
        // The first failing check is the one reported.
        {"all", [] { AppEnvironment.ColorDepth = 8; AppEnvironment.ProgramDriveFreeSpace = 0; }, "Für das Ausführen ist eine Mindestfarbtiefe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        good();
        c.spoil();
        const auto failure = CheckMinimumSystem(options);
        // Ends the test on an empty result, because the lines below dereference the optional.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->Kind, TMinimumSystemFailure::fkUnknownErrorText);
        EXPECT_TRUE(failure->Text.startsWith(QString::fromUtf8(c.messageStart))) << failure->Text.toStdString();
        EXPECT_TRUE(failure->Text.contains('\r'));
    }

    // Each check is behind its option.
    good();
    AppEnvironment.DesktopWidth = 100;
    AppEnvironment.ColorDepth = 8;
    AppEnvironment.PhysicalMemory = 0;
    AppEnvironment.InstalledFonts = {"Default"};
    AppEnvironment.ProgramDriveFreeSpace = 0;
    TCVPreferences off;
    // With the five options off, values far below the limits pass.
    off.CheckScreenResolution = off.CheckScreenDepth = off.CheckTotalRam = off.CheckSystemFonts =
        off.CheckDriveFreeSpace = false;
    EXPECT_FALSE(CheckMinimumSystem(off).has_value());

    // The mandatory libraries, dialog manager first.
    good();
    QFile::remove(m_Program.filePath("Vellumkit.so"));
    QFile::remove(m_Program.filePath("Corvenna.so"));
    auto failure = CheckMinimumSystem(options);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Kind, TMinimumSystemFailure::fkFileError);
    EXPECT_EQ(failure->FileErrorCode, 10009);
    EXPECT_EQ(failure->FileName, QString("Vellumkit.so"));
    Touch("Vellumkit.so");
    // The options are off here, yet the missing library is still reported: the file check does not
    // depend on these five switches.
    failure = CheckMinimumSystem(off);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->FileName, QString("Corvenna.so"));
}

} // namespace
