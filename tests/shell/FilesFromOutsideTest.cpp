/*
 * Follows file names that reach the program from outside: through the queue of the DDE manager, by
 * a drop on the main window and as arguments forwarded by a second start. The open and play calls
 * of the shell are swapped for lambdas that write to a log, so a test reads off which names got
 * through and in what order. The queue holds names back until SetReady; after that OpenFile still
 * checks the application state, the command nesting and the file's extension. The reset switches
 * run against a temporary profile of empty files, where what is left on disk is the result.
 */
#include "ShellTestSupport.h"

#include "shell/DDEManager.h"
#include "shell/InstanceWiring.h"
#include "shell/SingleInstanceLib.h"
#include "shell/OnAppDragLib.h"
#include "shell/StartUpParametersManager.h"
#include "support/ModalDriver.h"
#include "foundation/ui/MessageDialogs.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// Makes an empty file; one that already exists is cut to zero length. The file closes when the
// local QFile goes out of scope.
void Touch(const QString& path)
{
    // Opening for writing creates the file but not its folders, so these come first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

} // namespace

TEST(DDEManager, QueueOpensForwardedNamesFirstThenTheCommandLineThenAtOnce)
{
    TCVDDEManager manager;
    QStringList opened;
    manager.OnOpen = [&](const QString& name) { opened << name; };
    // The command line is a callback that SetReady draws on, so its names line up behind those
    // forwarded earlier.
    manager.CommandLine = [] { return QStringList({"cmd1.cvd", "/P"}); };
    int32_t fronts = 0;
    manager.OnBeforeExecute = [&] { ++fronts; };

    // Quotation marks are taken out wherever they stand, not just at the ends: /a/q"uo"te.png is
    // queued as /a/quote.png.
    manager.ExecuteMacro({"\"/a/x.cvd\"", "/a/q\"uo\"te.png"});
    manager.ExecuteMacro({"/a/y.cvd"});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(manager.Queue(), QStringList({"/a/x.cvd", "/a/quote.png", "/a/y.cvd"}));
    // The callback runs once per request, not once per name: three names came in two requests.
    EXPECT_EQ(fronts, 2);

    // Empties the queue in order of arrival, then hands over the command line. The switch /P goes
    // to OnOpen like a file name, so whoever handles OnOpen must cope with switches.
    manager.SetReady();
    EXPECT_EQ(opened, QStringList({"/a/x.cvd", "/a/quote.png", "/a/y.cvd", "cmd1.cvd", "/P"}));
    EXPECT_TRUE(manager.Queue().isEmpty());
    EXPECT_FALSE(manager.Starting());

    opened.clear();
    // Once the manager is ready, the name is opened before ExecuteMacro returns.
    manager.ExecuteMacro({"/a/z.cvd"});
    EXPECT_EQ(opened, QStringList({"/a/z.cvd"}));
    EXPECT_EQ(manager.BusyCount(), 0);
}

TEST(DDEManager, RequestsArrivingWhileItHandsNamesOverAreOpenedInTurn)
{
    TCVDDEManager manager;
    QStringList opened;
    manager.CommandLine = [] { return QStringList({"/cmd.cvd"}); };
    // Requests that arrive while a name is being opened (message processing),
    // during start-up and afterwards: none is lost, each waits its turn.
    manager.OnOpen = [&](const QString& name) {
        opened << name;
        if (name == QLatin1String("/cmd.cvd"))
            manager.ExecuteMacro({"/during-start.cvd"});
        if (name == QLatin1String("/a.cvd"))
            manager.ExecuteMacro({"/nested1.cvd", "\"/nested2.cvd\""});
        if (name == QLatin1String("/nested1.cvd"))
            manager.ExecuteMacro({"/deeper.cvd"});
    };
    // /during-start.cvd arrives while SetReady is still handing over /cmd.cvd and is opened before
    // SetReady returns.
    manager.SetReady();
    EXPECT_EQ(opened, QStringList({"/cmd.cvd", "/during-start.cvd"}));
    opened.clear();
    // A nested request goes to the end of the queue and does not interrupt the running one.
    // Opening /a.cvd adds nested1 and nested2 behind the waiting /b.cvd, and nested1 then adds
    // /deeper.cvd behind nested2.
    manager.ExecuteMacro({"/a.cvd", "/b.cvd"});
    EXPECT_EQ(opened, QStringList({"/a.cvd", "/b.cvd", "/nested1.cvd", "/nested2.cvd", "/deeper.cvd"}));
    EXPECT_TRUE(manager.Queue().isEmpty());
    EXPECT_EQ(manager.BusyCount(), 0);

    // A request that raises ends the request and leaves the count at 0.
    manager.OnOpen = [](const QString&) { throw std::runtime_error("broken"); };
    bool reported = false;
    // The exception does not leave ExecuteMacro but ends in a modal dialog. The first lambda has
    // to close that dialog, because the second one, which makes the request, waits for it.
    DriveModal(
        [&](QWidget* modal) {
            reported = true;
            static_cast<QDialog*>(modal)->done(mrOk);
        },
        [&] {
            manager.ExecuteMacro({"/c.cvd"});
            return 0;
        });
    EXPECT_TRUE(reported);
    EXPECT_EQ(manager.BusyCount(), 0);
}

TEST(OpenFileKind, ExtensionTable)
{
    // The last extension decides, in any letter case, and a name with no known extension counts as
    // a document. The last row holds the edge cases: xml without a dot is a plain name, .grd in a
    // folder name does not count, and b.grd.png is judged by .png.
    const struct Case {
        const char* name;
        TOpenFileKind kind;
    } cases[] = {
        {"/a/b.pap", ofIgnore},  {"/a/b.IMS", ofIgnore},     {"/a/b.Grd", ofIgnore}, {"/a/b.pbv", ofIgnore},
        {"/a/b.cbr", ofIgnore},  {"/a/b.cvh", ofIgnore},     {"/a/b.aco", ofIgnore}, {"/a/b.asl", ofIgnore},
        {"/a/b.cvk", ofIgnore},  {"/a/b.PLG", ofIgnore},     {"/a/b.xml", ofIgnore}, {"/a/b.cve", ofPlayEvents},
        {"/a/b.CVE", ofPlayEvents}, {"/a/b.cvd", ofDocument}, {"/a/b.png", ofDocument},
        {"/a/xml", ofDocument},  {"/a.grd/bild", ofDocument}, {"/a/b.grd.png", ofDocument},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenFileKindOf(QString::fromLatin1(c.name)), c.kind) << c.name;
}

// Main window with recording open and play calls, plus a folder of four empty files covering the
// kinds document, event file and ignored.
class OpenFileTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Form->PrepareProfile();  // makes the open lock
        // Reads m_State at the time of the call, so a test can change the state after SetUp.
        ShellSeams.Session.ApplicationState = [this] { return m_State; };
        ShellSeams.Files.OpenImageFile = [this](const QString& name) {
            m_Log << QStringLiteral("open ") + QFileInfo(name).fileName();
            return true;
        };
        ShellSeams.History.PlayEventFile = [this](const QString& name) {
            m_Log << QStringLiteral("play ") + QFileInfo(name).fileName();
        };
        m_Dir = m_Home.filePath(QStringLiteral("docs"));
        for (const char* name : {"bild.cvd", "events.CVE", "papers.grd", "foto.png"})
            Touch(m_Dir + QLatin1Char('/') + QLatin1String(name));
    }
    QString File(const char* name) const { return m_Dir + QLatin1Char('/') + QLatin1String(name); }

    // 1 is the state in which OpenFile lets a file through; 0 and 2 block it.
    int32_t m_State = 1;
    QStringList m_Log;
    QString m_Dir;
};

TEST_F(OpenFileTest, ExtensionDecidesAndDocumentsGoToTheRecentFiles)
{
    // Two of the four names leave no trace in the log: papers.grd because of its extension,
    // missing.cvd because it was never created.
    for (const char* name : {"bild.cvd", "events.CVE", "papers.grd", "missing.cvd"})
        m_Form->OpenFile(File(name));
    EXPECT_EQ(m_Log, QStringList({"open bild.cvd", "play events.CVE"}));
    ASSERT_GE(SessionManager->FileMRU()->Count(), 1);
    // events.CVE was handled after bild.cvd, yet bild.cvd is on top: playing an event file does
    // not enter it in the recent files.
    EXPECT_EQ(SessionManager->FileMRU()->Item(0), File("bild.cvd"));
    EXPECT_EQ(m_Form->CommandNesting(), 0);
}

TEST_F(OpenFileTest, NothingOpensUnlessRunningAndReady)
{
    // The obstacles are set up one at a time and removed before the next, so a name in the log
    // would point to a single check that failed to hold.
    m_State = 0;
    m_Form->OpenFile(File("bild.cvd"));
    m_State = 2;
    m_Form->OpenFile(File("bild.cvd"));
    m_State = 1;
    m_Form->BeginCommand();
    m_Form->OpenFile(File("bild.cvd"));
    m_Form->EndCommand(false);
    m_Form->DisableInterface();
    m_Form->OpenFile(File("bild.cvd"));
    m_Form->EnableInterface();
    ShellSeams.Session.IsToolOperationBusy = [] { return true; };
    m_Form->OpenFile(File("bild.cvd"));
    ShellSeams.Session.IsToolOperationBusy = nullptr;
    EXPECT_TRUE(m_Log.isEmpty());
    // Shows that the obstacles are gone again. Without this step an OpenFile that never opens
    // anything would pass as well.
    m_Form->OpenFile(File("foto.png"));
    EXPECT_EQ(m_Log, QStringList({"open foto.png"}));
}

TEST_F(OpenFileTest, DroppedLocalFilesOpenInOrderAndOtherAddressesAreLeftOut)
{
    EnableFileDrop(m_Form.get(), [this](const QString& name) { m_Form->OpenFile(name); });
    ASSERT_TRUE(m_Form->acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(File("foto.png")), QUrl(QStringLiteral("https://example.org/x.png")),
                  QUrl::fromLocalFile(File("papers.grd")), QUrl::fromLocalFile(File("bild.cvd"))});
    // The web address is dropped here, but papers.grd stays: the extension is judged later, in
    // OpenFile, which is why the log below has only two entries.
    EXPECT_EQ(DroppedFileNames(&data), QStringList({File("foto.png"), File("papers.grd"), File("bild.cvd")}));

    const QPointF at(100, 100);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_Form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_Form.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Lets work that the drop may have posted to the event loop run before the log is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Log, QStringList({"open foto.png", "open bild.cvd"}));

    // A drop without local files is not taken; after DisableFileDrop nothing is.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/y.png"))});
    QDragEnterEvent webEnter(at.toPoint(), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    // Sets the event to not accepted, so the check below does not depend on the state it was built
    // with.
    webEnter.ignore();
    QCoreApplication::sendEvent(m_Form.get(), &webEnter);
    EXPECT_FALSE(webEnter.isAccepted());
    DisableFileDrop(m_Form.get());
    EXPECT_FALSE(IsFileDropEnabled(m_Form.get()));
    m_Log.clear();
    // Uses the first data again, with local files in it, so that only the disabled drop can keep
    // the log empty.
    QDropEvent late(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_Form.get(), &late);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_Log.isEmpty());
}

// A profile folder with three cache files and a session file, below a temporary base folder that
// is removed with the fixture.
class ResetSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Base.isValid());
        m_Profile = m_Base.filePath(QStringLiteral("Corvenna Studio/2.0"));
        for (const char* name : {"Brush Settings Cache", "Plug-In Cache", "Preset Preview Cache", "Current Session.xml"})
            Touch(m_Profile + QLatin1Char('/') + QLatin1String(name));
    }
    // Sorted by name, so the tests can compare with a literal list.
    QStringList Remaining() const
    {
        QStringList names = QDir(m_Profile).entryList(QDir::Files, QDir::Name);
        return names;
    }
    // Backups lie beside the profile folder, not in it: 2.0 is renamed to a sibling that starts
    // with "2.0 Backup ".
    QStringList Backups() const
    {
        return QDir(m_Base.filePath(QStringLiteral("Corvenna Studio")))
            .entryList({QStringLiteral("2.0 Backup *")}, QDir::Dirs, QDir::Name);
    }
    QTemporaryDir m_Base;
    QString m_Profile;
};

TEST_F(ResetSwitchTest, CacheSwitchesDeleteTheirFileInAnyLetterCase)
{
    // A switch must match as a whole argument apart from letter case: x/resetbrushcache and
    // /resetbrushcache2 delete nothing. Giving a switch twice does no harm, though its file is
    // already gone the second time.
    const struct Case {
        QStringList arguments;
        QStringList remaining;
    } cases[] = {
        {{"bild.cvd", "/P"},
         {"Brush Settings Cache", "Current Session.xml", "Plug-In Cache", "Preset Preview Cache"}},
        {{"/ResetBrushCache"}, {"Current Session.xml", "Plug-In Cache", "Preset Preview Cache"}},
        {{"/resetplugincache", "/RESETPREVIEWIMAGECACHE"}, {"Brush Settings Cache", "Current Session.xml"}},
        {{"/resetbrushcache", "/resetbrushcache"}, {"Current Session.xml", "Plug-In Cache", "Preset Preview Cache"}},
        {{"x/resetbrushcache", "/resetbrushcache2"},
         {"Brush Settings Cache", "Current Session.xml", "Plug-In Cache", "Preset Preview Cache"}},
    };
    for (const Case& c : cases) {
        // Called again by hand to bring back the files the case before deleted; the temporary
        // folder stays the same.
        SetUp();
        ProcessResetSwitches(c.arguments, m_Profile);
        EXPECT_EQ(Remaining(), c.remaining) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_TRUE(Backups().isEmpty());
}

TEST_F(ResetSwitchTest, ResetProfileMovesTheProfileToADatedBackup)
{
    ProcessResetSwitches({"/RESETPROFILE"}, m_Profile);
    EXPECT_FALSE(QFileInfo::exists(m_Profile));
    const QStringList backups = Backups();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(m_Base.filePath(QStringLiteral("Corvenna Studio/") + backups[0]
                                                  + QStringLiteral("/Current Session.xml"))));
    // Nothing to reset: nothing happens.
    EXPECT_FALSE(DeleteProfileFolder(m_Profile));

    // A taken backup name gets a number.
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Only works out a name and creates nothing. The second call gives another answer because
    // mkpath has made the first folder by then, and counting starts at 2.
    const QString first = ProfileBackupFolder(m_Profile, moment);
    EXPECT_EQ(first, m_Profile + QStringLiteral(" Backup 2026-03-04 05-06-07"));
    QDir().mkpath(first);
    EXPECT_EQ(ProfileBackupFolder(m_Profile, moment), first + QStringLiteral(" (2)"));
}

TEST_F(ResetSwitchTest, ShiftAtStartUpResetsOnlyWhenTheUserAgrees)
{
    TAppEnvironment saved = AppEnvironment;
    // ResetProfileIfShiftHeld takes no path and finds the profile through this global. The base
    // folder needs its trailing slash.
    AppEnvironment.ProfileBaseFolder = m_Base.path() + QLatin1Char('/');
    auto savedShift = IsShiftHeldAtStartup;
    auto savedConfirm = ConfirmProfileReset;
    int32_t asked = 0;
    bool agree = false;
    ConfirmProfileReset = [&] {
        ++asked;
        return agree;
    };
    // Three rounds: without Shift nobody is asked, with Shift and a refusal the profile stays,
    // with Shift and consent it becomes a backup.
    IsShiftHeldAtStartup = [] { return false; };
    ResetProfileIfShiftHeld();
    EXPECT_EQ(asked, 0);
    IsShiftHeldAtStartup = [] { return true; };
    ResetProfileIfShiftHeld();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFileInfo::exists(m_Profile));
    agree = true;
    ResetProfileIfShiftHeld();
    EXPECT_FALSE(QFileInfo::exists(m_Profile));
    EXPECT_EQ(Backups().size(), 1);
    // The checks above are EXPECT and not ASSERT, so a failed one still gets here and the globals
    // do not leak into later tests.
    IsShiftHeldAtStartup = savedShift;
    ConfirmProfileReset = savedConfirm;
    AppEnvironment = saved;
}

// What a second start forwards joins the queue while the program starts, and
// the minimized main window comes back to the front.
TEST_F(OpenFileTest, ForwardedNamesJoinTheQueueAndRestoreTheWindow)
{
    InstallInstanceWiring();
    CreateDDEManager();
    // An empty command line, so that only forwarded names can turn up in the log.
    DDEManager->CommandLine = [] { return QStringList(); };
    m_Form->showMinimized();
    ASSERT_TRUE(m_Form->isMinimized());
    SingleInstanceArgumentsHandler({File("bild.cvd"), File("papers.grd")});
    EXPECT_FALSE(m_Form->isMinimized());
    EXPECT_TRUE(m_Log.isEmpty());
    EXPECT_EQ(DDEManager->Queue(), QStringList({File("bild.cvd"), File("papers.grd")}));
    // The last start-up step installs the open handler and opens the queue.
    ShellSeams.Units.InstallDDEOpenHandler(m_Form.get());
    // The open handler has to be in place first, because this call hands over the waiting names at
    // once. papers.grd leaves the queue too, but OpenFile ignores it.
    ShellSeams.Units.SetDDEReady(m_Form.get());
    EXPECT_EQ(m_Log, QStringList({"open bild.cvd"}));
    SingleInstanceArgumentsHandler({File("foto.png")});
    EXPECT_EQ(m_Log, QStringList({"open bild.cvd", "open foto.png"}));
    FreeDDEManager();
    // The handler forwards to the manager just freed, so it must not stay installed.
    SingleInstanceArgumentsHandler = nullptr;
}
