/*
 * Builds the texts of the error reports and sends them through Report, which picks the
 * crash-report form or a message box. The German source texts serve both as keys for the
 * translation and, untranslated, as part of the form's title. The file helpers at the end run a
 * checked operation, report a failure through ShowFileError and still return false, so the caller
 * has to stop by itself.
 */
#include "foundation/ui/ErrorDialogs.h"

#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"

#include <QFileInfo>

#include <cstdlib>

std::function<void(const QString& title, int32_t severity, const QString& detail)> ShowErrorReportFormHook;

namespace {

// Indexed by code minus feCannotCreateFile, so the order must match the enum: 10003 picks entry 2,
// the rename text, the one with two names. A new code needs its entry at the same place, and the
// range check in FileErrorText must cover it.
const char* const FileErrorSources[] = {
    "Datei \"%s\" kann nicht erstellt oder geändert werden.",
    "Datei \"%s\" kann nicht gelöscht werden.",
    "Datei \"%s\" kann nicht nach \"%s\" umbenannt werden.",
    "Verzeichnis \"%s\" kann nicht erstellt oder geändert werden.",
    "Verzeichnis \"%s\" kann nicht gelöscht werden.",
    "Die Version der Datei \"%s\" wird nicht unterstützt.",
    "Plugin \"%s\" kann nicht geladen oder ausgeführt werden.",
    "Datei \"%s\" kann nicht gelesen werden.",
    "Datei \"%s\" kann nicht gefunden werden.",
};

const char* const UnknownErrorSource = "Es ist ein unbekannter Fehler aufgetreten.\r (Fehlernummer: %d)";
const char* const UnknownFileErrorSource =
    "Es ist ein unbekannter Fehler in Datei \"%s\" aufgetreten.\r (Fehlernummer: %d)";
const char* const CommandErrorSource = "Beim Ausführen des Befehls ist ein unbekannter Fehler aufgetreten.";

bool ExtendedErrorReporting()
{
    // Errors can be reported while no options manager exists; they then take the message box.
    return PreferencesManager != nullptr && PreferencesManager->GetPreferences()->ExtendedErrorReporting;
}

// The crash-report form with severity 3 when extended reporting is on, else an error box.
void Report(const QString& title, const QString& text)
{
    // The title reaches only the form; the box shows the text alone. Both the option and the hook
    // are needed for the form.
    if (ExtendedErrorReporting() && ShowErrorReportFormHook) {
        ShowErrorReportFormHook(title, 3, text);
        return;
    }
    MessageDlg(text, mtError, Btn(mbOK));
}

} // namespace

QString FileErrorText(int32_t code, const QString& firstName, const QString& secondName)
{
    if (code < feCannotCreateFile || code > feFileNotFound)
        return QString();
    const QString source = QString::fromUtf8(FileErrorSources[code - feCannotCreateFile]);
    // Translated while the placeholders are still in it, since the lookup needs the constant
    // source text; the names are filled in afterwards.
    return FormatMessageText(TranslateText(source), {firstName, secondName});
}

void ShowCommandError()
{
    const QString source = QString::fromUtf8(CommandErrorSource);
    Report(QStringLiteral("Procedure Runtime Error (") + source + QLatin1Char(')'), TranslateText(source));
}

void ShowUnknownError(bool terminate, int32_t number)
{
    const QString source = QString::fromUtf8(UnknownErrorSource);
    const QStringList args {QString::number(number)};
    // The title joins the English sentence and the German source, both with the number, and does
    // not change with the interface language; only the last argument is translated.
    Report(FormatMessageText(QStringLiteral("An unknown error has occurred. (ErrorCode: %d)"), args) + QStringLiteral(" (")
               + FormatMessageText(source, args) + QLatin1Char(')'),
           FormatMessageText(TranslateText(source), args));
    // Comes after the report, because TerminateOwnProcess does not return.
    if (terminate)
        TerminateOwnProcess();
}

void ShowUnknownFileError(bool terminate, int32_t number, const QString& fileName)
{
    const QString source = QString::fromUtf8(UnknownFileErrorSource);
    const QStringList args {fileName, QString::number(number)};
    Report(FormatMessageText(QStringLiteral("An unknown error has occurred in file \"%s\". (ErrorCode: %d)"), args)
               + QStringLiteral(" (") + FormatMessageText(source, args) + QLatin1Char(')'),
           FormatMessageText(TranslateText(source), args));
    if (terminate)
        TerminateOwnProcess();
}

void ShowUnknownErrorText(const QString& text, bool terminate)
{
    // The caller's text appears twice, in brackets in the title and alone as the detail.
    Report(QStringLiteral("An unknown error has occurred. (") + text + QLatin1Char(')'), text);
    if (terminate)
        TerminateOwnProcess();
}

void ShowFileError(int32_t code, const QString& firstName, const QString& secondName)
{
    const QString text = FileErrorText(code, firstName, secondName);
    // FileErrorText returns empty for a code outside the table, so this exit also protects the
    // array index below.
    if (text.isEmpty())
        return;
    const QString source =
        FormatMessageText(QString::fromUtf8(FileErrorSources[code - feCannotCreateFile]), {firstName, secondName});
    Report(FormatMessageText(QStringLiteral("An unknown error has occurred. (ErrorCode: %d)"), {QString::number(code)})
               + QStringLiteral(" (") + source + QLatin1Char(')'),
           text);
}

void ReportCallbackError(const QString& text)
{
    // There is no message box as a fallback here, unlike in Report: without the option or the hook
    // the text is dropped.
    if (ExtendedErrorReporting() && ShowErrorReportFormHook)
        ShowErrorReportFormHook(text, 2, QString());
}

void TerminateOwnProcess()
{
    // _Exit runs no destructors and no atexit handlers and need not flush open streams, so
    // whatever would be saved on destruction is lost.
    std::_Exit(TerminatedExitCode);
}

bool DeleteFileOrReport(const QString& path)
{
    if (DeleteFileChecked(path))
        return true;
    // Only the last part of the normalized path is shown, not the folder.
    ShowFileError(feCannotDeleteFile, QFileInfo(NormalizeFilePath(path)).fileName());
    return false;
}

bool RenameFileOrReport(const QString& oldPath, const QString& newPath)
{
    if (RenameFileChecked(oldPath, newPath))
        return true;
    ShowFileError(feCannotRenameFile, QFileInfo(NormalizeFilePath(oldPath)).fileName(),
                  QFileInfo(NormalizeFilePath(newPath)).fileName());
    return false;
}

bool CopyFileOrReport(const QString& source, const QString& target, bool failIfExists)
{
    if (CopyFileChecked(source, target, failIfExists))
        return true;
    // Each failed copy is reported as a target that cannot be created, whatever the cause,
    // including an existing target when failIfExists is set.
    ShowFileError(feCannotCreateFile, QFileInfo(NormalizeFilePath(target)).fileName());
    return false;
}

bool ForceFoldersOrReport(const QString& path)
{
    if (ForceFoldersChecked(path))
        return true;
    // Passes the whole normalized path, not just the last part as the file helpers do.
    ShowFileError(feCannotCreateFolder, NormalizeFilePath(path));
    return false;
}
