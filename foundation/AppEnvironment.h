#pragma once

// Where the program runs: profile mode, folders, screen, memory, fonts, free
// disk space and processor count, read once at start-up before any manager
// exists, plus the minimum-system checks and the removal of a temporary
// profile at exit.
//
// Folders use "/" and, where noted, end with one.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct TCVPreferences;

enum TProfileMode : uint8_t {
    pmNormal = 0,
    pmPortable = 1,
    pmTemporary = 2,
};

struct TAppEnvironment
{
    uint8_t ProfileMode = pmNormal;
    QString ProgramFolder;       // without a trailing "/"
    QString ProgramFileName;     // without its folder
    QString ProfileBaseFolder;   // with a trailing "/"; the profile folder is this + "Corvenna Studio/2.0"
    QString TempFolder;          // with a trailing "/"
    int32_t DesktopWidth = 0;    // all monitors together, in device pixels
    int32_t DesktopHeight = 0;
    int32_t ColorDepth = 0;      // bits per pixel, 0 when unknown
    uint32_t PhysicalMemory = 0; // bytes, saturated at 4 GiB - 1
    QStringList InstalledFonts;  // BuildFontList
    int64_t ProgramDriveFreeSpace = 0;
    int64_t ProfileDriveFreeSpace = 0;
    uint8_t ProcessorCount = 0;  // saturated at 255
};

extern TAppEnvironment AppEnvironment;

inline const QString ProfileIniFileName = QStringLiteral("Corvenna.ini");
inline const QString TemporaryProfileFolderName = QStringLiteral("Corvenna Temporary Profile");
inline const QString DialogManagerLibraryName = QStringLiteral("Vellumkit.so");
inline const QString StandardPluginLibraryName = QStringLiteral("Corvenna.so");

// Fills AppEnvironment from the running application (QCoreApplication's
// arguments and program file).
void InitAppEnvironment();
// The same for the program file at programFilePath.
void InitAppEnvironmentOf(const QString& programFilePath);
// Fills AppEnvironment for the given arguments (without the program name)
// and program file. The program calls the overload above; tests call this.
void InitAppEnvironment(const QStringList& arguments, const QString& programFilePath);

// True when one argument equals the switch, ignoring case.
bool IsSwitchPresent(const QString& switchText);
// 2 with "/PT", else 1 with "/P" or a "Corvenna.ini" in the program folder, else 0.
uint8_t GetProfileMode();
// By the profile mode already in AppEnvironment. In the temporary mode the
// folder is created here, private to the user (0700), with a unique name.
QString GetProfileBaseFolder();
QString GetTempFolder();
// "Default" and the family names of the installed outline fonts, sorted
// without regard to case.
QStringList BuildFontList();
bool IsFontInstalled(const QString& name);
// The family fontconfig draws for a font name (the name's own family when it
// is installed, else the substitute its configuration picks, as the text
// renderer gets it); empty when fontconfig offers nothing.
QString DrawnFontFamily(const QString& name);
uint8_t GetProcessorCount();
// Bytes free for the user on the file system of the path; the largest
// 64-bit value when it cannot be read.
int64_t GetFreeDiskSpace(const QString& path);

// A font the program requires counts as present when it is installed or when
// one of its metric-compatible families is (as fontconfig's aliases name
// them, and "DejaVu Sans" for "Tahoma").
bool IsRequiredFontAvailable(const QString& name);

// The first failing minimum-system check, for the start-up step to report.
struct TMinimumSystemFailure
{
    enum TKind : uint8_t { fkUnknownErrorText, fkFileError };
    TKind Kind = fkUnknownErrorText;
    QString Text;          // the German source text of the message (fkUnknownErrorText)
    int32_t FileErrorCode = 0;  // 10009 for a missing mandatory library (fkFileError)
    QString FileName;
};

// Runs the checks in order, each behind its option, then looks for the two
// mandatory libraries in the program folder. Nothing when all pass. The
// caller translates and shows the message and ends the process.
std::optional<TMinimumSystemFailure> CheckMinimumSystem(const TCVPreferences& options);

// In the temporary mode, deletes the profile base folder with everything in
// it. A folder that is a link or that belongs to another user is left alone.
// Returns whether a folder was deleted.
bool DeleteTemporaryProfile();
