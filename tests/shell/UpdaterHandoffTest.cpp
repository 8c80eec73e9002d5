/*
 * Checks the way from an update-info file to the start of the updater: reading and writing its two
 * flags, judging the updater's file modes, and the decision taken in RunAndFree. The plain tests
 * work on files in temporary folders. The fixture swaps three globals, the program folder, the
 * process starter and the mutex name, so a start is only recorded and no updater runs. The info
 * file lies at the path the client itself gives, so the fixture's tests write it before each run
 * and TearDown deletes it.
 */
#include "foundation/AppEnvironment.h"
#include "shell/TolvexClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A failed ASSERT here only leaves this helper; the calling test is marked as failed but goes on.
void WriteText(const QString& path, const QByteArray& text, int mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    // The mode is set explicitly because the umask would strip bits from a new file (0777 under
    // umask 022 becomes 0755) and a rewritten file keeps its old mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// An update-info file as the updater writes it.
QByteArray InfoFile(const char* available, const char* installed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.xml"));
    // Only the text "1" sets a flag; anything else counts as not set.
    WriteUpdateInfo(path, qstrcmp(available, "1") == 0, qstrcmp(installed, "1") == 0);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program's client with a fixed answer from the updater library.
class TFixedRightsClient : public TCVTolvexClient
{
public:
    // RunAndFree gets its rights from this answer, so each rights value can be tried without the
    // updater library.
    explicit TFixedRightsClient(int32_t rights) : m_Answer(rights) {}
    int32_t QueryUserRights() const override { return m_Answer; }

private:
    int32_t m_Answer;
};

class UpdaterHandoffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        // The whole environment is copied before the folder changes, so TearDown can put it back
        // in one assignment.
        m_Saved = AppEnvironment;
        AppEnvironment.ProgramFolder = m_Dir.filePath(QStringLiteral("program"));
        m_Updater = AppEnvironment.ProgramFolder + QStringLiteral("/Updater/Tolvex");
        m_SavedStarter = StartUpdaterProcess;
        // The lambda holds this, so it must not outlive the fixture; TearDown puts the old starter
        // back.
        StartUpdaterProcess = [this](const QString& program, const QStringList& arguments, const QString& folder) {
            Started << program;
            Arguments = arguments;
            Folder = folder;
            return StartSucceeds;
        };
        SingleInstanceMutexName = [] { return QStringLiteral("1234567"); };
    }
    void TearDown() override
    {
        StartUpdaterProcess = m_SavedStarter;
        SingleInstanceMutexName = nullptr;
        QFile::remove(TCVTolvexClient().UpdateInfoPath());
        AppEnvironment = m_Saved;
    }
    QByteArray InfoText() const
    {
        QFile file(TCVTolvexClient().UpdateInfoPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir m_Dir;
    TAppEnvironment m_Saved;
    QString m_Updater;
    std::function<bool(const QString&, const QStringList&, const QString&)> m_SavedStarter;
    // Started collects every call, while Arguments and Folder hold only those of the last one.
    QStringList Started;
    QStringList Arguments;
    QString Folder;
    // What the recording starter answers; false plays a process that could not be started.
    bool StartSucceeds = true;
};

} // namespace

TEST(UpdateInfo, ReadsTheFlagsAndRefusesWhatIsNoUpdateInfo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Corvenna-Update.xml"));
    struct Case { QByteArray text; bool exists; bool ok; bool available; bool installed; };
    const Case cases[] = {
        {InfoFile("1", "0"), true, true, true, false},
        {InfoFile("1", "1"), true, true, true, true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Update>\n</Update>\n", true, true, false, false}, // flags absent
        {QByteArray(), false, false, false, false},                       // no file
        {QByteArray(MaxUpdateInfoFileSize + 1, ' '), true, false, false, false}, // too large
    };
    for (const Case& c : cases) {
        // The case without a file needs this, since the case before it left one at the same path.
        QFile::remove(path);
        if (c.exists)
            WriteText(path, c.text);
        // Both start as true, so the expected false values show that ReadUpdateInfo sets them even
        // when it fails.
        bool available = true;
        bool installed = true;
        EXPECT_EQ(ReadUpdateInfo(path, available, installed), c.ok) << c.text.left(40).constData();
        EXPECT_EQ(available, c.available);
        EXPECT_EQ(installed, c.installed);
    }
}

TEST(UpdateInfo, WrittenFileReadsBackAsHandedOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Corvenna-Update.xml"));
    WriteText(path, InfoFile("1", "0"));
    // Writes over a file that already exists, turning installed from 0 to 1 as a handover does.
    WriteUpdateInfo(path, true, true);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Looked up in the raw text because ReadUpdateInfo gives back only the two flags.
    EXPECT_TRUE(text.contains("<!-- Corvenna Online Update -->")) << text.constData();
    EXPECT_TRUE(text.contains("Notify=\"0\"")) << text.constData();
    bool available = false;
    bool installed = false;
    ASSERT_TRUE(ReadUpdateInfo(path, available, installed));
    EXPECT_TRUE(available);
    EXPECT_TRUE(installed);
}

TEST(UpdaterFiles, OnlyFilesNobodyElseMayWriteAreTrusted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tolvex"));
    struct Case { int mode; bool trusted; };
    // The group and other write bits (0022) decide: 0775 has the group's, 0757 the others', 0666
    // both, while 0755 and 0700 have neither.
    const Case cases[] = {{0755, true}, {0700, true}, {0775, false}, {0757, false}, {0666, false}};
    for (const Case& c : cases) {
        WriteText(path, "x", c.mode);
        EXPECT_EQ(IsTrustedUpdaterFile(path), c.trusted) << std::oct << c.mode;
    }
    // A trusted file in a folder others may write to is not trusted, nor a
    // link from a trusted folder to it.
    WriteText(path, "x", 0755);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    EXPECT_FALSE(IsTrustedUpdaterFile(path));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    QTemporaryDir other;
    const QString shared = other.filePath(QStringLiteral("shared"));
    QDir().mkpath(shared);
    WriteText(shared + QStringLiteral("/Tolvex"), "x", 0755);
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    const QString link = dir.filePath(QStringLiteral("Linked"));
    ASSERT_TRUE(QFile::link(shared + QStringLiteral("/Tolvex"), link));
    // The link's own folder is 0700 here, so the refusal comes from the 0777 folder of its target.
    // The same link passes below once only that folder becomes 0755.
    EXPECT_FALSE(IsTrustedUpdaterFile(link));
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    EXPECT_TRUE(IsTrustedUpdaterFile(link));
    EXPECT_FALSE(IsTrustedUpdaterFile(dir.path()));                          // a folder
    EXPECT_FALSE(IsTrustedUpdaterFile(dir.filePath(QStringLiteral("none")))); // missing
    // Without its library the rights query answers 0, so nothing is started.
    EXPECT_EQ(TCVTolvexClient().QueryUserRights(), 0);
}

TEST_F(UpdaterHandoffTest, StartsTheUpdaterOnlyForAWaitingUpdateWithRights)
{
    // rights: the library's answer; launcher: whether "/MODE=LAUNCHER" is passed.
    struct Case { const char* available; const char* installed; int32_t rights; int updaterMode; bool starts; bool launcher; };
    const Case cases[] = {
        {"1", "0", 1, 0755, true, true},
        {"1", "0", 2, 0755, true, false},
        {"1", "1", 2, 0755, false, false}, // already handed over
        {"0", "0", 2, 0755, false, false}, // nothing waits
        {"1", "0", 0, 0755, false, false}, // rights other than 1 and 2
        {"1", "0", 3, 0755, false, false},
        {"1", "0", 2, 0777, false, false}, // an updater others may replace
    };
    for (const Case& c : cases) {
        Started.clear();
        WriteText(TCVTolvexClient().UpdateInfoPath(), InfoFile(c.available, c.installed));
        WriteText(m_Updater, "#!/bin/sh\n", c.updaterMode);
        // Taken after the info file is written, so a refused run must leave exactly these bytes.
        const QByteArray before = InfoText();
        // The client is made with new, and the test neither deletes it nor touches it after the
        // call.
        const bool launched = (new TFixedRightsClient(c.rights))->RunAndFree(QStringLiteral("Corvenna Studio"));
        EXPECT_EQ(launched, c.starts) << c.rights << c.available << c.installed;
        EXPECT_EQ(Started.size(), c.starts ? 1 : 0);
        if (!c.starts) {
            EXPECT_EQ(InfoText(), before);
            continue;
        }
        EXPECT_EQ(Started[0], m_Updater);
        EXPECT_EQ(Folder, AppEnvironment.ProgramFolder + QStringLiteral("/Updater"));
        // The lists are compared whole, so the order of the arguments counts too. Rights 2 gives
        // these four; rights 1 adds the mode as a fifth at the end.
        QStringList expected = {QStringLiteral("/CONFIG=") + TCVTolvexClient().GetCopyConfigPath(),
                                QStringLiteral("/APPNAME=Corvenna Studio"), QStringLiteral("/MUTEX=1234567"),
                                QStringLiteral("/RESTARTAPP=") + QCoreApplication::applicationFilePath()};
        if (c.launcher)
            expected << QStringLiteral("/MODE=LAUNCHER");
        EXPECT_EQ(Arguments, expected);
        bool available = false;
        bool installed = false;
        ASSERT_TRUE(ReadUpdateInfo(TCVTolvexClient().UpdateInfoPath(), available, installed));
        // A successful start leaves both flags set, which is the "1", "1" case above, so another
        // run on this file would start nothing.
        EXPECT_TRUE(available && installed);
    }
}

TEST_F(UpdaterHandoffTest, AFailedStartLeavesTheInfoFileAsItWas)
{
    StartSucceeds = false;
    WriteText(TCVTolvexClient().UpdateInfoPath(), InfoFile("1", "0"));
    WriteText(m_Updater, "#!/bin/sh\n", 0755);
    const QByteArray before = InfoText();
    EXPECT_FALSE((new TFixedRightsClient(2))->RunAndFree(QStringLiteral("Corvenna Studio")));
    // One recorded attempt shows that the false result came from the starter's answer and not from
    // an earlier refusal.
    EXPECT_EQ(Started.size(), 1);
    // The file still says available and not installed, so the update keeps waiting for a later
    // run.
    EXPECT_EQ(InfoText(), before);
}
