/*
 * Parses the updater's arguments, tells the user how updates arrive, waits for the program to end
 * and then starts it again. RunTolvexUpdater drives the steps in that order and reaches the user,
 * the wait and the restart through the callbacks in TUpdaterServices, skipping a callback that is
 * not set. Bad arguments end the run with 2 before anything is shown; a refused restart path still
 * ends it with 0.
 */
#include "shell/TolvexUpdaterLib.h"

#include "foundation/LanguageManager.h"
#include "shell/TolvexClient.h"

#include <QDir>
#include <QFileInfo>

bool ParseUpdaterArguments(const QStringList& arguments, TUpdaterArguments& parsed)
{
    // Reset first, so values of an earlier parse do not survive; after a false return, parsed may
    // hold the arguments read before the bad one.
    parsed = TUpdaterArguments();
    QStringList seen;
    for (const QString& argument : arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // The name needs at least one character between the slash and the equals sign: "/A=x" has
        // its sign at index 2 and passes, "/=x" has it at 1 and fails.
        if (!argument.startsWith(QLatin1Char('/')) || equals < 2)
            return false;
        const QString name = argument.mid(1, equals - 1).toUpper();
        // Split at the first equals sign, so a value may contain further ones.
        const QString value = argument.mid(equals + 1);
        if (seen.contains(name))
            return false;
        seen << name;
        if (name == QLatin1String("CONFIG"))
            parsed.ConfigPath = value;
        else if (name == QLatin1String("APPNAME"))
            parsed.ApplicationName = value;
        else if (name == QLatin1String("MUTEX"))
            parsed.MutexName = value;
        else if (name == QLatin1String("RESTARTAPP"))
            parsed.RestartProgram = value;
        else if (name == QLatin1String("MODE") && value.compare(QLatin1String("LAUNCHER"), Qt::CaseInsensitive) == 0)
            parsed.LauncherMode = true;
        else
            return false;
    }
    return true;
}

QString UpdaterMessageText(const QString& applicationName, bool updateWaiting)
{
    const QString name = applicationName.isEmpty() ? QStringLiteral("Corvenna Studio") : applicationName;
    if (updateWaiting)
        return TranslateText(QStringLiteral("Für %1 liegt eine Aktualisierung bereit.\r"
                                            "Aktualisierungen werden über die Paketverwaltung Ihres Systems installiert."))
            .arg(name);
    return TranslateText(QStringLiteral("Aktualisierungen für %1 werden über die Paketverwaltung Ihres Systems installiert."))
        .arg(name);
}

QString UpdaterRestartProgram(const QString& requested, const QString& updaterFolder)
{
    if (requested.isEmpty() || !QDir::isAbsolutePath(requested))
        return QString();
    const QFileInfo program(requested);
    // Canonical paths are compared, so links and ".." are resolved first. With the updater in
    // /opt/app/updater the folder is /opt/app: /opt/app/main matches, /opt/app/bin/main does not,
    // and a missing file has no canonical path to match.
    const QString programFolder = QFileInfo(QDir(updaterFolder).absoluteFilePath(QStringLiteral(".."))).canonicalFilePath();
    if (programFolder.isEmpty() || program.canonicalPath() != programFolder || !program.isExecutable())
        return QString();
    const QString canonical = program.canonicalFilePath();
    return IsTrustedUpdaterFile(canonical) ? canonical : QString();
}

int32_t RunTolvexUpdater(const QStringList& arguments, const QString& updaterFolder, const TUpdaterServices& services)
{
    TUpdaterArguments parsed;
    if (!ParseUpdaterArguments(arguments, parsed))
        return 2;
    bool available = false;
    bool installed = false;
    ReadUpdateInfo(GetUpdaterDataFolder() + QLatin1Char('/') + UpdateInfoFileName, available, installed);
    if (services.Tell)
        services.Tell(UpdaterMessageText(parsed.ApplicationName, available));
    // The program ends right after starting the updater; it starts again
    // only once that start has gone.
    if (services.WaitForProgramEnd && !parsed.MutexName.isEmpty() && !services.WaitForProgramEnd(parsed.MutexName))
        return 0;
    // Reached when no wait was asked for or the wait succeeded; a wait that answers false has
    // already ended the run without a restart.
    const QString program = UpdaterRestartProgram(parsed.RestartProgram, updaterFolder);
    if (!program.isEmpty() && services.Restart)
        services.Restart(program, QFileInfo(program).absolutePath());
    return 0;
}
