/*
 * Checks the updater from its argument list to the restart of the program. The restart checks run
 * on real files in a temporary folder, because the answer depends on where a file lies and on its
 * permission bits. The full run replaces the message, the wait and the start with callbacks that
 * write to a log, so the order of the entries is what gets tested. The lock test takes the
 * single-instance lock inside the test process and releases it again. The last test works on the
 * built program folder through the global AppEnvironment, which it puts back at the end.
 */
#include "foundation/AppEnvironment.h"
#include "shell/SingleInstanceLib.h"
#include "shell/TolvexClient.h"
#include "shell/TolvexUpdaterLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Makes the parent folders and a stub script, then sets the mode with chmod, since the umask would
// otherwise take bits away and 0777 would not really be writable for everyone. The path comes back
// unchanged, so a caller can create and name the file in one expression.
QString MakeProgram(const QString& path, int mode = 0755)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

} // namespace

TEST(TolvexUpdater, ParsesTheArgumentsTheProgramPasses)
{
    TUpdaterArguments parsed;
    ASSERT_TRUE(ParseUpdaterArguments({"/CONFIG=/d/Temp/install.xml", "/APPNAME=Corvenna Studio", "/MUTEX=1493265021",
                                       "/RESTARTAPP=/opt/c/Corvenna", "/mode=launcher"},
                                      parsed));
    EXPECT_EQ(parsed.ConfigPath, QStringLiteral("/d/Temp/install.xml"));
    EXPECT_EQ(parsed.ApplicationName, QStringLiteral("Corvenna Studio"));
    EXPECT_EQ(parsed.MutexName, QStringLiteral("1493265021"));
    EXPECT_EQ(parsed.RestartProgram, QStringLiteral("/opt/c/Corvenna"));
    EXPECT_TRUE(parsed.LauncherMode);

    // One fault in each list: no slash, an empty key, no equals sign, an unknown key, a mode value
    // that is not supported, and the same key twice in different case.
    const QStringList refused[] = {
        {"CONFIG=/x"}, {"/=x"}, {"/APPNAME"}, {"/OTHER=1"}, {"/MODE=SILENT"}, {"/MUTEX=1", "/mutex=2"},
    };
    for (const QStringList& arguments : refused)
        EXPECT_FALSE(ParseUpdaterArguments(arguments, parsed)) << arguments.join(' ').toStdString();
    // The struct is still the one the first call filled with LauncherMode true, so this also shows
    // that the launcher mode is not carried over into an empty argument list.
    EXPECT_TRUE(ParseUpdaterArguments({}, parsed));
    EXPECT_FALSE(parsed.LauncherMode);
}

TEST(TolvexUpdater, RestartsOnlyTheTrustedProgramBesideItsOwnFolder)
{
    QTemporaryDir dir;
    const QString program = MakeProgram(dir.filePath("program/Corvenna"));
    const QString updater = dir.filePath("program/Updater");
    // Has to exist before the second check below: that path goes into Updater and back up, and
    // canonicalFilePath gives an empty string when a component is missing.
    QDir().mkpath(updater);
    EXPECT_EQ(UpdaterRestartProgram(program, updater), QFileInfo(program).canonicalFilePath());
    EXPECT_EQ(UpdaterRestartProgram(dir.filePath("program/Updater/../Corvenna"), updater),
              QFileInfo(program).canonicalFilePath());

    // The files differ from the accepted one in one point each: the folder, write permission for
    // others (0777), or no execute permission (0644). The list below adds a bare name without a
    // folder, an empty string and a path with no file behind it.
    const QString elsewhere = MakeProgram(dir.filePath("other/Corvenna"));
    const QString writable = MakeProgram(dir.filePath("program/Open"), 0777);
    const QString plain = MakeProgram(dir.filePath("program/NotExecutable"), 0644);
    for (const QString& refused : {elsewhere, writable, plain, QStringLiteral("Corvenna"), QString(),
                                   dir.filePath("program/Missing")})
        EXPECT_TRUE(UpdaterRestartProgram(refused, updater).isEmpty()) << refused.toStdString();
}

TEST(TolvexUpdater, TellsTheUserWaitsForTheProgramAndStartsItAgain)
{
    QTemporaryDir dir;
    const QString program = MakeProgram(dir.filePath("program/Corvenna"));
    const QString updater = dir.filePath("program/Updater");
    QDir().mkpath(updater);
    QDir().mkpath(GetUpdaterDataFolder());
    WriteUpdateInfo(GetUpdaterDataFolder() + "/" + UpdateInfoFileName, true, true);

    // The callbacks hold this list by reference and append to it, so it has to outlive each run
    // that uses the services.
    QStringList log;
    TUpdaterServices services;
    services.Tell = [&](const QString& text) { log << "tell " + text; };
    services.WaitForProgramEnd = [&](const QString& name) {
        log << "wait " + name;
        return true;
    };
    services.Restart = [&](const QString& started, const QString& folder) {
        log << "start " + started + " in " + folder;
        return true;
    };
    const QString canonical = QFileInfo(program).canonicalFilePath();
    EXPECT_EQ(RunTolvexUpdater({"/APPNAME=Corvenna Studio", "/MUTEX=" + SingleInstanceName(), "/RESTARTAPP=" + program},
                               updater, services),
              0);
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith("tell ")) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains("Paketverwaltung"));
    EXPECT_TRUE(log[0].contains("Aktualisierung bereit"));
    EXPECT_EQ(log[1], "wait " + SingleInstanceName());
    // The start gets the canonical path, not the one passed in, and the program's own folder
    // rather than the updater's.
    EXPECT_EQ(log[2], "start " + canonical + " in " + QFileInfo(canonical).absolutePath());

    // The program did not end: nothing is started; bad arguments: nothing at all.
    log.clear();
    // This replacement writes no log entry, while Tell and Restart still do. The one entry
    // expected below is therefore the message; a start would have made it two.
    services.WaitForProgramEnd = [](const QString&) { return false; };
    RunTolvexUpdater({"/MUTEX=1", "/RESTARTAPP=" + program}, updater, services);
    EXPECT_EQ(log.size(), 1);
    log.clear();
    // Arguments that do not parse end the run with 2 before the user is told anything.
    EXPECT_EQ(RunTolvexUpdater({"--help"}, updater, services), 2);
    EXPECT_TRUE(log.isEmpty());
}

TEST(TolvexUpdater, WaitsForTheLockOfTheRunningProgram)
{
    // A name with a path in it and an empty name give false at once as answers, although nobody
    // holds such a lock.
    EXPECT_FALSE(WaitForSingleInstanceRelease(QStringLiteral("../x"), 10));
    EXPECT_FALSE(WaitForSingleInstanceRelease(QString(), 10));
    // With no other instance running, this call leaves the lock with the test process. The wait
    // then runs out until the release below, after which the same call succeeds.
    ASSERT_TRUE(ForwardToRunningInstance({}));
    EXPECT_FALSE(WaitForSingleInstanceRelease(SingleInstanceName(), 50));
    ReleaseSingleInstanceMutex();
    EXPECT_TRUE(WaitForSingleInstanceRelease(SingleInstanceName(), 50));
}

TEST(TolvexUpdater, TheBuiltLibraryGrantsTheNormalMode)
{
    const TAppEnvironment saved = AppEnvironment;
    // Set before the client is made, so that its paths lead to the build's folder. The macro has
    // to expand to a string literal, as QStringLiteral takes nothing else.
    AppEnvironment.ProgramFolder = QStringLiteral(CORVENNA_PROGRAM_DIR);
    TCVTolvexClient client;
    ASSERT_TRUE(IsTrustedUpdaterFile(client.GetLibraryPath())) << client.GetLibraryPath().toStdString();
    ASSERT_TRUE(IsTrustedUpdaterFile(client.GetUpdaterPath()));
    EXPECT_EQ(client.QueryUserRights(), 2);
    AppEnvironment = saved;
}
