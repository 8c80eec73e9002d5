#pragma once

// Our updater program "Tolvex": the program hands over to it when the
// update-info file says an update waits. Updates of this program come from
// the system's package manager, so the updater tells the user so, waits
// until the program has ended, and starts the program again when the path
// it was given is the program beside its own folder.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The arguments the program passes: "/CONFIG=", "/APPNAME=", "/MUTEX=",
// "/RESTARTAPP=" (names ignoring case) and optionally "/MODE=LAUNCHER".
struct TUpdaterArguments
{
    QString ConfigPath;
    QString ApplicationName;
    QString MutexName;
    QString RestartProgram;
    bool LauncherMode = false;
};

// False for an argument of another form or a name given twice.
bool ParseUpdaterArguments(const QStringList& arguments, TUpdaterArguments& parsed);

// What the updater tells the user (German, translated).
QString UpdaterMessageText(const QString& applicationName, bool updateWaiting);

// The program to start again: the requested path when it names a file of the
// folder above the updater's own folder that belongs to the user or to root
// and nobody else may write; empty otherwise.
QString UpdaterRestartProgram(const QString& requested, const QString& updaterFolder);

// How long the updater waits for the program to end.
inline constexpr int32_t UpdaterWaitMs = 15000;

struct TUpdaterServices
{
    // Shows the text to the user and returns when the user has read it.
    std::function<void(const QString& text)> Tell;
    // Starts the program again.
    std::function<bool(const QString& program, const QString& folder)> Restart;
    // Waits until the program of that lock name has ended.
    std::function<bool(const QString& mutexName)> WaitForProgramEnd;
};

// The updater's run; answers its exit code (0 done, 2 bad arguments).
int32_t RunTolvexUpdater(const QStringList& arguments, const QString& updaterFolder, const TUpdaterServices& services);
