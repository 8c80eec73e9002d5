#pragma once

// The start-up switches that clear caches or the whole profile before the
// program uses them, and the same reset when Shift is held at start-up. A
// reset profile is not deleted: it is moved aside to a dated backup folder
// beside it, so nothing the user made is lost by a stray key or switch.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The profile folder: the profile base folder + "Corvenna Studio/2.0".
QString StartupProfileFolder();

// For each argument, lower-cased, in order: "/resetbrushcache",
// "/resetplugincache" and "/resetpreviewimagecache" delete their file in the
// profile folder when it exists, "/resetprofile" resets the profile folder.
void ProcessResetSwitches(const QStringList& arguments, const QString& profileFolder);
// The same for the program's command line and profile folder.
void ProcessResetSwitches();

// When Shift is held now and the user agrees, the profile is reset.
void ResetProfileIfShiftHeld();
// The modifier query and the question behind ResetProfileIfShiftHeld (tests
// put their own here).
extern std::function<bool()> IsShiftHeldAtStartup;
extern std::function<bool()> ConfirmProfileReset;

// The backup name for a profile folder reset at that moment:
// "<folder> Backup yyyy-MM-dd hh-mm-ss", with " (n)" added while taken.
QString ProfileBackupFolder(const QString& profileFolder, const QDateTime& moment);

// Moves the profile folder, when it exists, to its backup folder. False when
// nothing was moved (no folder, or the move failed).
bool DeleteProfileFolder(const QString& profileFolder);
bool DeleteProfileFolder();
