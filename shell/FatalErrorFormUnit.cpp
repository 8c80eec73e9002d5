/*
 * Shows the error dialog and delivers its report. The texts have to be set before the mode is
 * chosen and the report collected, because both steps read them. The send button then writes the
 * collected lines, and the document's recorded events if ticked, to a file in a private temporary
 * folder. With a report server set the file is posted to it, and saving is offered if that fails;
 * without one, the file is copied to a place the user picks. The temporary file is removed after
 * the click, and its folder goes with the dialog.
 */
#include "shell/FatalErrorFormUnit.h"

#include "dialogs/CVFileDialogs.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ThreadTopLevel.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "foundation/ui/MessageDialogs.h"
#include "platform/Win1252Codec.h"
#include "shell/DebugLib.h"
#include "shell/InetLib.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellSeams.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

// While this hook is empty, a report is written without recorded events, even if the box is
// ticked.
std::function<std::vector<TCVEventDumpRecord>(TCVEventHolder*)> EventHolderRecords;
TCVErrorReportServer ErrorReportServer;

// An empty result, also from a setting of only blanks, means that no server is set. The dialog
// then saves the report instead of sending it.
QString TCVErrorReportServer::Host() const
{
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->ReportServer.trimmed() : QString();
}

namespace {

// Dialog heights in pixels with the details view hidden and shown.
constexpr int kClientHeight = 225;
constexpr int kDetailsHeight = 419;

// The report formats store their numbers in little-endian order, whatever the byte order of the
// machine.
void PutU16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void PutU32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// tag, length of the rest, uncompressed size, zlib stream at level 9.
bool AppendBlock(QByteArray& out, const char* tag, const QByteArray& data)
{
    // On input packedSize is the worst-case room, and compress2 sets it to the bytes really used.
    // The buffer is therefore cut down before its size goes into the block header.
    uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
    QByteArray packed(static_cast<qsizetype>(packedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()), 9) != Z_OK)
        return false;
    packed.truncate(static_cast<qsizetype>(packedSize));
    out.append(tag, 3);
    // The length also counts the four bytes of the uncompressed size that follows it. A stream of
    // 100 bytes is stored with length 104, and the whole block takes 3 + 4 + 104 = 111 bytes.
    PutU32(out, static_cast<uint32_t>(4 + packed.size()));
    PutU32(out, static_cast<uint32_t>(data.size()));
    out.append(packed);
    return true;
}

} // namespace

// Layout: the tag, a version byte, the record count, then for each record its kind in one byte,
// its length and its data. An empty list writes nothing and returns false. The dump is built in
// memory first, so a single write decides the result, and a short write counts as a failure.
bool WriteEventDump(const std::vector<TCVEventDumpRecord>& records, QIODevice& stream)
{
    if (records.empty())
        return false;
    QByteArray out("CED");
    out.append(char(1));
    PutU32(out, static_cast<uint32_t>(records.size()));
    for (const TCVEventDumpRecord& record : records) {
        out.append(char(record.Kind));
        PutU32(out, static_cast<uint32_t>(record.Data.size()));
        out.append(record.Data);
    }
    return stream.write(out) == out.size();
}

// The header takes 3 + 2 + 4 + 4 = 13 bytes, which puts the block count at offset 13. It starts as
// 0 and is patched once the blocks are in place, so a change to the header's fields must move that
// index too. Nothing reaches the stream if a block cannot be packed.
bool WriteErrorReportContainer(QIODevice& stream, const QStringList& lines, const QByteArray& eventDump)
{
    QByteArray out("CER");
    PutU16(out, 1);
    PutU32(out, 0);
    PutU32(out, 0);
    out.append(char(0)); // block count, set below
    QByteArray text;
    for (const QString& line : lines)
        text += Win1252Codec::Encode(line) + "\r\n";
    uint8_t blocks = 0;
    if (!AppendBlock(out, "ERD", text))
        return false;
    ++blocks;
    // The event block is optional. Without a dump the container holds one block, with it two.
    if (!eventDump.isEmpty()) {
        if (!AppendBlock(out, "EDP", eventDump))
            return false;
        ++blocks;
    }
    out[13] = char(blocks);
    return stream.write(out) == out.size();
}

// Line feeds go first, so a CR LF pair ends up as one space: "a\r\nb" becomes "a b". A line feed
// on its own vanishes without leaving a space.
QString CleanErrorText(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char('\n'));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
    return s;
}

// Lines up to and including "Error Data:" are kept as they are. What follows is joined into one
// string and shown as a hex dump with 16 characters a row, so the original line breaks do not
// matter there. For example, "AB" after the marker becomes "0000: 4142", padded with spaces.
// Without the marker all lines are kept and no dump is made.
QStringList ErrorReportDetailLines(const QStringList& lines)
{
    QStringList out;
    if (lines.isEmpty())
        return out;
    const qsizetype marker = lines.indexOf(QStringLiteral("Error Data:"));
    const qsizetype plainEnd = marker < 0 ? lines.size() : marker + 1;
    for (qsizetype i = 0; i < plainEnd; ++i)
        out << lines.at(i);
    QString data;
    for (qsizetype i = plainEnd; i < lines.size(); ++i)
        if (lines.at(i) != QLatin1String("Not Available"))
            data += lines.at(i);
    QString row;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // A row starts with the hex offset of its first character, so the second row begins with
        // "0010: ".
        if (i % 16 == 0)
            row = QStringLiteral("%1: ").arg(i, 4, 16, QLatin1Char('0')).toUpper();
        row += QStringLiteral("%1").arg(data.at(i).unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        if (i % 16 == 15) {
            out << row;
            row.clear();
        } else if (i % 2 == 1) {
            row += QLatin1Char(' ');
        }
    }
    if (!row.isEmpty()) {
        // Pad the last row to the width of a full one.
        const int full = 6 + 16 * 2 + 7;
        out << row.leftJustified(full, QLatin1Char(' '));
    }
    return out;
}

// Despite their names, CancelBtn sends or saves the report and OKandSendBtn closes the dialog.
TFatalErrorForm::TFatalErrorForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FatalErrorForm"));
    setWindowTitle(QStringLiteral("Corvenna Studio"));
    auto* layout = new QVBoxLayout(this);
    // Lets the dialog take the fixed heights set by resize; the layout would otherwise enforce its
    // own minimum size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    auto* topLayout = new QHBoxLayout(top);
    auto* icon = new QLabel(top);
    icon->setObjectName(QStringLiteral("AppIconImage"));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    auto* label1 = new QLabel(QStringLiteral("Es ist ein Fehler aufgetreten."), top);
    label1->setObjectName(QStringLiteral("Label1"));
    topLayout->addWidget(icon);
    topLayout->addWidget(label1, 1);
    layout->addWidget(top);
    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("SeperatorFrame"));
    separator->setFrameShape(QFrame::HLine);
    layout->addWidget(separator);
    Label2 = new QLabel(QStringLiteral("Corvenna Studio hat einen unerwarteten Fehler festgestellt. Mit \"Senden\" "
                                       "wird der unten einsehbare Fehlerbericht an den Hersteller übertragen."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    // Plain text shows error messages literally, even if they contain something that looks like
    // markup.
    Label2->setTextFormat(Qt::PlainText);
    layout->addWidget(Label2);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setTextFormat(Qt::PlainText);
    layout->addWidget(Label3);
    DetailsCheckBox = new QCheckBox(QStringLiteral("Zu sendende Daten anzeigen"), this);
    DetailsCheckBox->setObjectName(QStringLiteral("DetailsCheckBox"));
    layout->addWidget(DetailsCheckBox);
    EventsCheckBox = new QCheckBox(QStringLiteral("Aufgezeichnete Schritte des Bildes mitsenden"), this);
    EventsCheckBox->setObjectName(QStringLiteral("EventsCheckBox"));
    layout->addWidget(EventsCheckBox);
    DetailsView = new QPlainTextEdit(this);
    DetailsView->setObjectName(QStringLiteral("DetailsView"));
    DetailsView->setReadOnly(true);
    DetailsView->setVisible(false);
    layout->addWidget(DetailsView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CancelBtn = new QPushButton(QStringLiteral("Senden"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    OKandSendBtn = new QPushButton(QStringLiteral("Schließen"), this);
    OKandSendBtn->setObjectName(QStringLiteral("OKandSendBtn"));
    OKandSendBtn->setDefault(true);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OKandSendBtn);
    layout->addLayout(buttons);

    if (ErrorReportServer.Host().isEmpty()) {
        // No report server is set: the report can be saved to a file instead.
        Label2->setText(QStringLiteral("Corvenna Studio hat einen unerwarteten Fehler festgestellt. Mit \"Speichern\" "
                                       "wird der unten einsehbare Fehlerbericht in einer Datei gespeichert."));
        CancelBtn->setText(QStringLiteral("Speichern"));
    }

    connect(DetailsCheckBox, &QCheckBox::toggled, this, [this] { DetailsCheckBoxClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(OKandSendBtn, &QPushButton::clicked, this, &QDialog::accept);

    // Comes after the wording for a missing server is set, so that this text is translated as
    // well. Texts assigned later call TranslateText themselves.
    TranslateForm(this);
    resize(480, kClientHeight);
    m_HTTP = std::make_unique<TCVHTTPManager>();
    ArrangeTabOrder(this);

    // Both questions are replaceable functions. OfferToSave treats a missing one as a refusal, and
    // an empty name from the save dialog as a cancelled save.
    AskToSave = [] {
        return MessageDlg(TranslateText(QStringLiteral(
                              "Der Fehlerbericht konnte nicht versendet werden. Wollen Sie den Fehlerbericht speichern?")),
                          mtError, Btn(mbYes) | Btn(mbNo)) == mrYes;
    };
    RunSaveDialog = [this] {
        TCVSaveDialog dialog(this);
        dialog.SetFileName(ErrorReportFileName);
        dialog.SetFilter(TranslateText(QStringLiteral("Fehlerbericht")) + QStringLiteral("|*.cverr"));
        return dialog.Execute(this) ? dialog.FileName() : QString();
    };
}

// rmdir removes only an empty folder, so the report file has to be deleted first.
TFatalErrorForm::~TFatalErrorForm()
{
    DeleteReportFile();
    if (!m_PrivateFolder.isEmpty())
        ::rmdir(QFile::encodeName(m_PrivateFolder).constData());
}

void TFatalErrorForm::SetText(int32_t index, const QString& text)
{
    const QString cleaned = CleanErrorText(text);
    if (index == 0)
        m_Title = cleaned;
    else if (index == 1)
        m_Detail = cleaned;
}

// Mode 0 turns the dialog into a plain message with an OK button. Modes 2 and 3 only replace the
// main text, and other values leave the constructor's wording. Choosing the mode already set does
// nothing, so texts changed afterwards do not appear by calling it again.
void TFatalErrorForm::SetMode(int32_t mode)
{
    if (mode == m_Mode)
        return;
    m_Mode = mode;
    switch (mode) {
    case 0:
        Label3->setText(m_Title);
        DetailsCheckBox->setVisible(false);
        EventsCheckBox->setVisible(false);
        CancelBtn->setVisible(false);
        OKandSendBtn->setText(TranslateText(QStringLiteral("OK")));
        break;
    case 2:
        Label2->setText(TranslateText(QStringLiteral("Beim Ausführen des Befehls ist ein unbekannter Fehler aufgetreten.")));
        break;
    case 3:
        Label2->setText(m_Detail);
        break;
    default:
        break;
    }
}

// The lines collected here are the ones written to the file later, so the details view and the
// delivered report come from the same list.
void TFatalErrorForm::CollectReport()
{
    if (RealtimeDebugger != nullptr)
        RealtimeDebugger->CollectReport(m_Title, m_ReportLines);
    else
        m_ReportLines.clear();
    FillDetails(m_ReportLines);
    // Nothing to send without a report.
    if (m_ReportLines.isEmpty()) {
        CancelBtn->setVisible(false);
        DetailsCheckBox->setVisible(false);
        EventsCheckBox->setVisible(false);
    }
}

int32_t TFatalErrorForm::ShowModal()
{
    return exec();
}

// Rows are appended and the view is not cleared, so a second call would add to what is already
// there.
void TFatalErrorForm::FillDetails(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    for (const QString& line : ErrorReportDetailLines(lines))
        DetailsView->appendPlainText(line);
}

void TFatalErrorForm::DetailsCheckBoxClick()
{
    if (DetailsCheckBox->isChecked()) {
        DetailsView->setVisible(true);
        resize(width(), kDetailsHeight);
    } else {
        resize(width(), kClientHeight);
        DetailsView->setVisible(false);
    }
}

// Works once for each dialog: both buttons are locked during the work, and afterwards only the
// closing button comes back. Exceptions from writing or sending end here and become a message in
// Label2.
void TFatalErrorForm::CancelBtnClick()
{
    OKandSendBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    const auto savedText = [](bool saved) {
        return saved ? TranslateText(QStringLiteral(
                           "Der Fehlerbericht wurde erfolgreich gespeichert. Vielen Dank für Ihre Mitarbeit."))
                     : TranslateText(QStringLiteral("Der Fehlerbericht wurde nicht gespeichert."));
    };
    if (ErrorReportServer.Host().isEmpty()) {
        // Without a report server the button saves the report.
        bool saved = false;
        try {
            if (!m_ReportFileWritten)
                WriteReportFile(ReportFilePath());
            // The user has already chosen to save by pressing the button, so the extra question is
            // skipped.
            saved = OfferToSave(false);
        } catch (...) {
            saved = false;
        }
        Label2->setText(savedText(saved));
    } else {
        try {
            SeamRun(ShellSeams.Tools.BeginWaitCursor);
            SendReport();
            SeamRun(ShellSeams.Tools.EndWaitCursor);
            Label2->setText(TranslateText(
                QStringLiteral("Der Fehlerbericht wurde erfolgreich versendet. Vielen Dank für Ihre Mitarbeit.")));
        } catch (...) {
            // The throw skipped EndWaitCursor, so the wait cursor is reset before a question or
            // save dialog can appear.
            SeamRun(ShellSeams.Tools.ResetWaitCursor);
            Label2->setText(savedText(OfferToSave()));
        }
    }
    // Must follow OfferToSave, which copies from this file.
    DeleteReportFile();
    CancelBtn->setVisible(false);
    EventsCheckBox->setVisible(false);
    resize(width(), kClientHeight);
    OKandSendBtn->setText(TranslateText(QStringLiteral("OK")));
    OKandSendBtn->setEnabled(true);
    DetailsCheckBox->setChecked(false);
    DetailsCheckBox->setVisible(false);
    DetailsView->setVisible(false);
    Label3->setVisible(false);
}

// Creates the folder on the first call and returns the same path afterwards. mkdtemp replaces the
// X characters in place, so pattern then holds the real folder name. Throws if the folder cannot
// be made.
QString TFatalErrorForm::ReportFilePath()
{
    if (m_PrivateFolder.isEmpty()) {
        // A folder of this user's own (0700) in the temporary folder, never a
        // fixed name that another user could have laid out in advance.
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/Corvenna Error Report-XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no private folder for the error report");
        m_PrivateFolder = QFile::decodeName(pattern);
    }
    return m_PrivateFolder + QLatin1Char('/') + ErrorReportFileName;
}

void TFatalErrorForm::SendReport()
{
    const QString path = ReportFilePath();
    if (!m_ReportFileWritten) {
        // Clears away a partly written file, since WriteReportFile refuses a name that already
        // exists.
        DeleteReportFile();
        WriteReportFile(path);
    }
    const QString response =
        m_HTTP->PostFile(path, QStringLiteral("ErrorReport"), ErrorReportServer.Url(), QStringLiteral("application/cverr"));
    // Any answer other than exactly "OK" counts as a failed upload. The exception leads
    // CancelBtnClick to offer saving the file, which is still there at that point.
    if (response != QLatin1String("OK"))
        throw EUploadError("the report server did not confirm the upload");
}

// The events box is read at this moment, so a later change has no effect on a file already
// written. If there is no active document, no holder or no records, the report is written without
// the event block. Any failure to create or write the file throws and leaves m_ReportFileWritten
// false.
void TFatalErrorForm::WriteReportFile(const QString& path)
{
    QByteArray dump;
    if (EventsCheckBox->isChecked() && EventHolderRecords) {
        TPaintForm* window = GetActiveDocumentForm();
        TCVEventHolder* holder = window != nullptr ? GetDocumentEventHolder(window) : nullptr;
        if (holder != nullptr) {
            QBuffer buffer(&dump);
            buffer.open(QIODevice::WriteOnly);
            if (!WriteEventDump(EventHolderRecords(holder), buffer))
                dump.clear();
        }
    }
    // O_EXCL makes the call fail if the name exists, and 0600 leaves the file readable to this
    // user only.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create the error report file");
    QFile file;
    // The QFile closes the descriptor only once it has taken it over, so a failed open has to
    // close it here.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw std::runtime_error("cannot write the error report file");
    }
    // The flush belongs to the check because buffered data may fail to reach the file only then.
    if (!WriteErrorReportContainer(file, m_ReportLines, dump) || !file.flush())
        throw std::runtime_error("cannot write the error report file");
    file.close();
    m_ReportFileWritten = true;
}

// Returns true only after a complete copy to the chosen target. Without a finished report file it
// returns false before asking anything. Exceptions are swallowed, because CancelBtnClick also
// calls this from inside a catch block, where nothing would handle another one.
bool TFatalErrorForm::OfferToSave(bool ask)
{
    try {
        if (!m_ReportFileWritten || (ask && (!AskToSave || !AskToSave())))
            return false;
        const QString target = RunSaveDialog ? RunSaveDialog() : QString();
        if (target.isEmpty())
            return false;
        // The copy replaces an existing file only once it is whole.
        if (!CopyFileChecked(ReportFilePath(), target, false)) {
            ShowFileError(10001, target);
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Works whether or not the file was finished, so partial ones go too. The folder stays for a later
// ReportFilePath call and is removed by the destructor.
void TFatalErrorForm::DeleteReportFile()
{
    if (m_PrivateFolder.isEmpty())
        return;
    QFile::remove(m_PrivateFolder + QLatin1Char('/') + ErrorReportFileName);
    m_ReportFileWritten = false;
}

// Runs in the failing thread and only queues the report. Message "Disk full" from thread "Loader"
// gives the title "Disk full (Loader)". Without an application object the report is dropped.
void ReportThreadExceptionOnMainThread(const QString& threadName, const QString& message)
{
    // The report is shown by the main thread; the failing thread does not
    // wait for it.
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    const QString title = message + QStringLiteral(" (") + threadName + QLatin1Char(')');
    // The title is captured by value because the queued call runs after this function has
    // returned.
    QMetaObject::invokeMethod(
        application, [title] { ShowErrorReportForm(title, 1, QString()); }, Qt::QueuedConnection);
}

// Makes this dialog the shell's error report form and routes exceptions from threads to it. Until
// this has run, neither hook points here.
void InstallFatalErrorForm()
{
    CreateErrorReportForm = [](QWidget* owner) -> std::unique_ptr<TShellErrorReportForm> {
        return std::make_unique<TFatalErrorForm>(owner);
    };
    SetThreadExceptionHandler(ReportThreadExceptionOnMainThread);
}
