/*
 * Handles the start-up switches that clear caches and the reset offered when Shift is held, both
 * working on the profile folder under AppEnvironment.ProfileBaseFolder. A cache switch removes a
 * single file, while a profile reset renames the whole folder to a free backup name beside it. The
 * overloads without a folder supply StartupProfileFolder, so AppEnvironment must be filled before
 * they run.
 */
#include "shell/StartUpParametersManager.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/MessageDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>

std::function<bool()> IsShiftHeldAtStartup = [] { return (GetModifierKeys() & mkShift) != 0; };

std::function<bool()> ConfirmProfileReset = [] {
    return MessageDlg(TranslateText(QStringLiteral(
                          "Beim Start wurde die Umschalttaste gedrückt. Soll das Profil zurückgesetzt werden?\r"
                          "Das bisherige Profil wird als Sicherung aufbewahrt.")),
                      mtConfirmation, Btn(mbYes) | Btn(mbNo))
           == mrYes;
};

QString StartupProfileFolder()
{
    return AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0");
}

void ProcessResetSwitches(const QStringList& arguments, const QString& profileFolder)
{
    auto deleteIfPresent = [&profileFolder](const char* name) {
        const QString file = profileFolder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(file))
            DeleteFileChecked(file);
    };
    // Order matters: a cache switch after "/resetprofile" finds its file already moved away, while
    // one before it deletes the file, which is then missing from the backup.
    for (const QString& argument : arguments) {
        const QString switchText = argument.toLower();
        if (switchText == QLatin1String("/resetbrushcache"))
            deleteIfPresent("Brush Settings Cache");
        else if (switchText == QLatin1String("/resetplugincache"))
            deleteIfPresent("Plug-In Cache");
        else if (switchText == QLatin1String("/resetpreviewimagecache"))
            deleteIfPresent("Preset Preview Cache");
        else if (switchText == QLatin1String("/resetprofile"))
            DeleteProfileFolder(profileFolder);
    }
}

void ProcessResetSwitches()
{
    ProcessResetSwitches(QCoreApplication::arguments().mid(1), StartupProfileFolder());
}

void ResetProfileIfShiftHeld()
{
    // The question appears only when Shift is held; an unset function counts as no.
    if (IsShiftHeldAtStartup && IsShiftHeldAtStartup() && ConfirmProfileReset && ConfirmProfileReset())
        DeleteProfileFolder();
}

QString ProfileBackupFolder(const QString& profileFolder, const QDateTime& moment)
{
    const QString base = profileFolder + QStringLiteral(" Backup ") + moment.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    QString candidate = base;
    // exists follows links and is false for a dangling one, hence the extra link test. With the
    // plain name and " (2)" taken, the result ends in " (3)".
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QStringLiteral(" (%1)").arg(n);
    return candidate;
}

bool DeleteProfileFolder(const QString& profileFolder)
{
    const QFileInfo info(profileFolder);
    // isDir also accepts a link to a folder; renaming that would move only the link and leave the
    // data in place.
    if (!info.isDir() || info.isSymLink())
        return false;
    const QString backup = ProfileBackupFolder(profileFolder, QDateTime::currentDateTime());
    // Never over something that appeared under the backup name meanwhile.
    return ::renameat2(AT_FDCWD, QFile::encodeName(profileFolder).constData(), AT_FDCWD,
                       QFile::encodeName(backup).constData(), RENAME_NOREPLACE)
           == 0;
}

bool DeleteProfileFolder()
{
    return DeleteProfileFolder(StartupProfileFolder());
}
