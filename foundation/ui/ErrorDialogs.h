#pragma once

// The program-wide error reports: a failed command, unknown errors with a
// number, and failed file operations with the codes 10001 to 10009. Each shows
// a translated German message box, or, with the option ExtendedErrorReporting,
// hands an English title and the German text to the crash-report form. Beside
// them the file helpers that report their failure.

#include <QString>

#include <cstdint>
#include <functional>

enum : int32_t {
    feCannotCreateFile = 10001,
    feCannotDeleteFile = 10002,
    feCannotRenameFile = 10003,
    feCannotCreateFolder = 10004,
    feCannotDeleteFolder = 10005,
    feUnsupportedVersion = 10006,
    feCannotLoadPlugin = 10007,
    feCannotReadFile = 10008,
    feFileNotFound = 10009,
};

// The exit code of a process ended by TerminateOwnProcess.
inline constexpr int TerminatedExitCode = 1;

// Shows the crash-report form (title, severity 0 to 3, detail); the shell sets
// it. Without it the extended reports fall back to the message box.
extern std::function<void(const QString& title, int32_t severity, const QString& detail)> ShowErrorReportFormHook;

// The translated message of a file error code with the names filled in; empty
// for codes outside 10001-10009.
QString FileErrorText(int32_t code, const QString& firstName, const QString& secondName = QString());

void ShowCommandError();
void ShowUnknownError(bool terminate, int32_t number);
void ShowUnknownFileError(bool terminate, int32_t number, const QString& fileName);
// The caller's text is shown as it is (not translated).
void ShowUnknownErrorText(const QString& text, bool terminate);
// A code outside 10001-10009 shows nothing.
void ShowFileError(int32_t code, const QString& firstName, const QString& secondName = QString());
// Only with ExtendedErrorReporting: the crash-report form with the text as
// title, severity 2; otherwise nothing.
void ReportCallbackError(const QString& text);
// Ends the process at once, without any shut-down code, with a non-zero exit code.
[[noreturn]] void TerminateOwnProcess();

// The checked file helpers with a report on failure (name parts of the files).
bool DeleteFileOrReport(const QString& path);
bool RenameFileOrReport(const QString& oldPath, const QString& newPath);
bool CopyFileOrReport(const QString& source, const QString& target, bool failIfExists);
bool ForceFoldersOrReport(const QString& path);
