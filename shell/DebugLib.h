#pragma once

// The system report: lines about the machine, the program, the error, the
// installed files and the session, which the crash-report form shows and
// uploads. The error data at its end is scrambled line by line and written
// as hexadecimal text. The one recorder also keeps the stack of the last
// exception thrown while error reporting is on.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// What the report asks of subsystems the shell reaches only through hooks;
// an empty hook gives "Not Available" (the tablet: "Not Present").
struct TCVReportSources
{
    // The engine's tile reference count.
    std::function<int64_t()> TileReferenceCount;
    // The main window's tablet: false when none is present.
    std::function<bool(QString& name, QString& id)> Tablet;
};
extern TCVReportSources ReportSources;

class TCVRealtimeDebugger
{
public:
    // Starts exception tracking when error reporting is on.
    TCVRealtimeDebugger();
    ~TCVRealtimeDebugger();
    TCVRealtimeDebugger(const TCVRealtimeDebugger&) = delete;
    TCVRealtimeDebugger& operator=(const TCVRealtimeDebugger&) = delete;

    // Replaces lines with the report for the error title; empty while error
    // reporting is off.
    void CollectReport(const QString& title, QStringList& lines);

private:
    bool m_Tracking = false;
};

extern TCVRealtimeDebugger* RealtimeDebugger;

// Scrambled report lines as upper-case hexadecimal text; the wide form
// converts to Windows-1252 first.
QString ScrambleReportLine(const QString& line);
QString ScrambleReportLineAnsi(const QByteArray& line);
// The scrambled bytes themselves (before the hexadecimal text).
QByteArray ScrambleReportBytes(const QByteArray& line);

// The one-byte key of the XOR form (the option ReportScrambleKey) and the
// 6-bit code of a character of the packed form (0 for the terminator); the
// report server uses the same.
uint8_t ReportScrambleKey();
uint8_t ReportCharacterCode(uint8_t character);

// The collectors of the report.
QString GetSystemLanguageName();
QString GetProcessorText();
QString GetPhysicalMemoryText();
QString GetFreeDiskSpaceText();
QString GetDisplayModeText();
// "major.minor.release.build" from the file's version record (our own
// executables and libraries carry one); "Not Available" without one.
QString GetFileVersionText(const QString& file);
// Larger files are not searched.
inline constexpr qint64 MaxVersionedFileSize = qint64(1) << 30;
// Finds the version record in the stream, read in chunks of the given size.
bool FindFileVersionRecord(QIODevice& file, uint16_t version[4], qint64 chunkSize = qint64(1) << 20);
QString GetProfileModeText();
QString GetLastSystemErrorText(int32_t code);
QString GetExceptionMessageText();
QString GetUsedMemoryText();

void AddCommandLine(QStringList& lines, const QStringList& arguments);
void AddTabletLines(QStringList& lines);
// programFolder without a trailing "/".
void AddFileVersions(QStringList& lines, const QString& programFolder);
void AddStackLines(QStringList& lines, const QStringList& stack);
void AddSessionData(QStringList& lines);
void AddAdditionalData(QStringList& lines);
// The tabs between a plug-in's file name with its ":" and its version.
QString PluginVersionTabs(const QString& fileName);
