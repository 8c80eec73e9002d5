#pragma once

// The crash-report form: shows an error, can show the system report as
// details and, on the user's request, packs the report (and, when the user
// allows it, the active document's recorded events) into a compressed report
// file and uploads it; when the upload fails the user may save the file.

#include "shell/ShellHelpers.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QCheckBox;
class QFrame;
class QIODevice;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCVEventHolder;
class TCVHTTPManager;

// The server did not confirm an upload.
class EUploadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One recorded event as the event dump stores it.
struct TCVEventDumpRecord
{
    uint8_t Kind = 0;
    QByteArray Data;
};

// The recorded events of an event holder, in order; empty until event
// recording is wired in. The records' bytes may be the holder's own: use them
// before the holder changes.
extern std::function<std::vector<TCVEventDumpRecord>(TCVEventHolder*)> EventHolderRecords;

// Writes the "CED" event dump; false (nothing written) for no records.
bool WriteEventDump(const std::vector<TCVEventDumpRecord>& records, QIODevice& stream);
// The whole "CER" report file: the report lines, then the event dump when
// there is one.
bool WriteErrorReportContainer(QIODevice& stream, const QStringList& lines, const QByteArray& eventDump);

// Where reports go: scheme + "://" + host + "/v1/errorreport.php". The host
// is the option "ReportServer"; with none set the form only saves reports.
struct TCVErrorReportServer
{
    QString Scheme = QStringLiteral("https");
    QString Host() const;
    QString Url() const { return Scheme + QStringLiteral("://") + Host() + QStringLiteral("/v1/errorreport.php"); }
};
extern TCVErrorReportServer ErrorReportServer;

inline const QString ErrorReportFileName = QStringLiteral("CVErrorReport.cverr");

// The detail text's hex dump of the lines after "Error Data:".
QStringList ErrorReportDetailLines(const QStringList& lines);
// Line feeds removed, carriage returns made blanks, double blanks halved.
QString CleanErrorText(const QString& text);

class TFatalErrorForm : public QDialog, public TShellErrorReportForm
{
    Q_OBJECT
public:
    explicit TFatalErrorForm(QWidget* owner = nullptr);
    ~TFatalErrorForm() override;

    void SetText(int32_t index, const QString& text) override;
    void SetMode(int32_t mode) override;
    void CollectReport() override;
    int32_t ShowModal() override;

    void FillDetails(const QStringList& lines);
    void DetailsCheckBoxClick();
    // The send action.
    void CancelBtnClick();
    // Raises on any failure; EUploadError when the server does not answer "OK".
    void SendReport();
    void WriteReportFile(const QString& path);
    // Saves a copy of the written report where the user chooses; with ask,
    // only after the user agreed to save it.
    bool OfferToSave(bool ask = true);
    void DeleteReportFile();
    // The report file in the form's private folder (created on first use).
    QString ReportFilePath();

    int32_t Mode() const { return m_Mode; }
    const QStringList& ReportLines() const { return m_ReportLines; }
    void SetReportLines(const QStringList& lines) { m_ReportLines = lines; }
    TCVHTTPManager* HTTPManager() const { return m_HTTP.get(); }
    bool ReportFileWritten() const { return m_ReportFileWritten; }

    // The save dialog; empty answer when cancelled. Tests replace it.
    std::function<QString()> RunSaveDialog;
    // Asks whether to save after a failed upload. Tests replace it.
    std::function<bool()> AskToSave;

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* DetailsCheckBox = nullptr;
    QCheckBox* EventsCheckBox = nullptr;
    QPlainTextEdit* DetailsView = nullptr;
    QPushButton* OKandSendBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    int32_t m_Mode = 1;
    QString m_Title;
    QString m_Detail;
    QStringList m_ReportLines;
    std::unique_ptr<TCVHTTPManager> m_HTTP;
    bool m_ReportFileWritten = false;
    QString m_PrivateFolder;
};

// An exception that escaped a thread: the crash report, shown by the main
// thread with the thread's name after the message.
void ReportThreadExceptionOnMainThread(const QString& threadName, const QString& message);

// Makes the form for ShowErrorReportForm; exceptions that escape a thread go
// to ReportThreadExceptionOnMainThread.
void InstallFatalErrorForm();
