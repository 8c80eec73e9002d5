/*
 * Opens and saves documents by turning the extension into an upper-case key, finding the first
 * plug-in item of the right kind that lists it, and running that item through TCVPlugInProcessor.
 * The file name is not passed as an argument: it is set in the plug-in manager for the length of
 * the run, and the native loader reads it from there, so it must be set before Execute. That
 * loader then hands the document it read to the shell through AdoptDocument.
 */
#include "files/plugins/FileOpenSaveLib.h"

#include "files/CVDReaders.h"
#include "files/CVDWriters.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginFileHandler.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRedoManager.h"
#include "foundation/PreferencesManager.h"

#include <QFileInfo>

namespace {

// Each UTF-16 unit maps to exactly one unit, so the length stays the same: "ß" stays "ß", where
// QString::toUpper would give "SS".
QString UpperUnits(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

QString LowerUnits(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower)
        c = c.toLower();
    return lower;
}

QString NameOnly(const QString& fileName)
{
    return QFileInfo(fileName).fileName();
}

// Sets the current file name for one run and clears it afterwards, whatever happens.
struct TCurrentFileScope
{
    // The manager is used unchecked here. Both users create the scope only after
    // FindFileFormatPlugin returned an index of 0 or more, which it cannot do without a manager.
    explicit TCurrentFileScope(const QString& name) { PluginManager->SetCurrentFileName(name); }
    ~TCurrentFileScope()
    {
        if (PluginManager != nullptr)
            PluginManager->SetCurrentFileName(QString());
    }
};

bool UseLowerFileExt()
{
    const TCVPreferences* options = PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
    return options == nullptr || options->UseLowerFileExt;
}

void ShowError(const QString& text)
{
    if (PluginServices.ShowErrorMessage)
        PluginServices.ShowErrorMessage(text);
}

} // namespace

QString FileExtensionKey(const QString& fileName)
{
    // Only a dot after the last slash counts. "/a/b.tar.gz" is cut at ".gz" and gives "GZ";
    // "/x.d/readme" has its dot at 2 and its slash at 4 and gives an empty key, as does a name
    // ending in a dot.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    if (dot < 0 || dot < slash)
        return QString();
    return UpperUnits(fileName.mid(dot)).remove(QLatin1Char('.'));
}

// The key must already be upper case, because only the list's side is upper-cased here: "png" in
// the list matches the key "PNG", but a key of "png" matches nothing. When several items claim an
// extension, the earliest in the list wins. A missing manager gives the same -1 as an unknown
// extension.
int32_t FindFileFormatPlugin(const QString& extensionKey, uint8_t kind)
{
    if (PluginManager == nullptr)
        return -1;
    const TCVPluginDB& list = PluginManager->Plugins();
    QStringList extensions;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const TCVPluginItem& item = *list.GetItem(i);
        if (item.Kind != kind)
            continue;
        TCVPluginFileHandler::SplitExtensions(item.MenuPathOrExtensions, QString(), extensions);
        for (const QString& extension : extensions)
            if (UpperUnits(extension) == extensionKey)
                return i;
    }
    return -1;
}

bool OpenImageFile(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile()) {
        PluginShowFileError(10009, NameOnly(fileName));
        return false;
    }
    // Linux paths: the same file is the same canonical path, letter case counts.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    // canonicalFilePath resolves symbolic links, so a file reached by two paths is still found as
    // open. An open document whose file has since been deleted yields an empty path and does not
    // match.
    const int32_t windows = PluginServices.DocumentCount ? PluginServices.DocumentCount() : 0;
    for (int32_t i = 0; i < windows; ++i) {
        TCVDocumentWindowAccess* window = PluginServices.DocumentAt(i);
        const QString open = PluginServices.DocumentFileName ? PluginServices.DocumentFileName(window) : QString();
        if (window != nullptr && !open.isEmpty() && QFileInfo(open).canonicalFilePath() == canonical) {
            if (PluginServices.BringToFront)
                PluginServices.BringToFront(window);
            return true;
        }
    }
    const int32_t index = FindFileFormatPlugin(FileExtensionKey(fileName), CV_KIND_FILE_LOADER);
    if (index < 0) {
        ShowError(FormatMessageText(TranslateText(QStringLiteral("Die Datei \"%s\" kann\rnicht geöffnet werden, da "
                                                                 "Corvenna das\rDateiformat nicht unterstützt.")),
                                    {NameOnly(fileName)}));
        return false;
    }
    bool done = false;
    {
        // The inner block ends the processor first and then clears the name, before the opened
        // document is looked at below. No window is passed, as the run itself brings the document
        // in.
        TCurrentFileScope current(fileName);
        TCVPlugInProcessor processor(nullptr);
        done = processor.Execute(index, CV_COMMAND_RUN, false, kProfileOpenFile);
    }
    if (!done)
        return false;
    // The document as read is the clean state its history returns to.
    if (TCVDocumentWindowAccess* opened = PluginServices.ActiveDocument ? PluginServices.ActiveDocument() : nullptr;
        opened != nullptr && opened->ChangeFlags() == 0 && opened->UndoManager() != nullptr)
        opened->UndoManager()->MarkSaved();
    if (PluginServices.CountOpenedDocument)
        PluginServices.CountOpenedDocument();
    if (PluginServices.RecordLoadEvent && PluginServices.ActiveDocument)
        if (TCVDocumentWindowAccess* active = PluginServices.ActiveDocument())
            PluginServices.RecordLoadEvent(active);
    return true;
}

bool SaveImageFile(TCVDocumentWindowAccess* window, const QString& fileName)
{
    if (PluginManager == nullptr)
        return false;
    // Only the tail that RemoveFileExtension cuts off changes case; folders and stem keep theirs.
    // With the option on, "/Pics/Cat.PNG" with the stem "/Pics/Cat" becomes "/Pics/Cat.png".
    const QString stem = RemoveFileExtension(fileName);
    const QString extension = fileName.mid(stem.size());
    const QString target = stem + (UseLowerFileExt() ? LowerUnits(extension) : UpperUnits(extension));
    const int32_t index = FindFileFormatPlugin(FileExtensionKey(target), CV_KIND_FILE_SAVER);
    if (index < 0) {
        ShowError(FormatMessageText(TranslateText(QStringLiteral("Die Datei \"%s\" kann\rnicht gespeichert werden, da "
                                                                 "Corvenna das\rDateiformat nicht unterstützt.")),
                                    {NameOnly(target)}));
        return false;
    }
    // The adjusted name, not the one passed in, is set for the run. It stays set until the
    // function returns, so SetDocumentFileName still runs under it.
    TCurrentFileScope current(target);
    TCVPlugInProcessor processor(window);
    const bool done = processor.Execute(index, CV_COMMAND_RUN, false, kProfileSaveFile);
    if (done && PluginServices.SetDocumentFileName)
        PluginServices.SetDocumentFileName(window, target);
    return done;
}

int32_t LoadNativeDocument()
{
    if (PluginManager == nullptr)
        return -1;
    const QString fileName = PluginManager->CurrentFileName();
    // No return lies between here and EndWaitCursor, which keeps the two calls paired; a new early
    // exit would have to end the wait cursor too.
    if (PluginServices.BeginWaitCursor)
        PluginServices.BeginWaitCursor();
    // Stays -1 unless a window adopts the document, so a file that was read well still counts as
    // failed when AdoptDocument is empty or gives null.
    int32_t result = -1;
    TCVDFileReader reader(fileName);
    if (reader.Load()) {
        TCVDocumentWindowAccess* window = nullptr;
        if (PluginServices.AdoptDocument)
            window = PluginServices.AdoptDocument(reader.TakeDocument(), fileName);
        if (window != nullptr) {
            PluginManager->SetChangeFlags(77);
            result = 0;
            // The flags report what the reader had to change in a load that succeeded. Both bits
            // tested below may be set at once; their texts are then joined into one notification.
            if (reader.Flags() != 0) {
                if (PluginServices.RefreshView && PluginServices.ActiveDocument)
                    PluginServices.RefreshView(PluginServices.ActiveDocument(), 0);
                QStringList lines;
                if (reader.Flags() & kResultFontReplaced)
                    lines << FormatMessageText(
                        TranslateText(QStringLiteral("Einige Textebenen enthalten fehlende Schriften. Die fehlenden\r"
                                                     "Schriften werden durch eine Standardschrift ersetzt. Fehlende\r"
                                                     "Schriften: %s.")),
                        {reader.GetMissingFonts()});
                if (reader.Flags() & kResultTextRendered)
                    lines << TranslateText(QStringLiteral("Im Dokument enthaltene Textebenen wurden aktualisiert. "
                                                          "Diese können\rdaher von der ursprünglichen Darstellung "
                                                          "abweichen."));
                if (PluginServices.ShowNotification)
                    PluginServices.ShowNotification(TranslateText(QStringLiteral("CVD Information")),
                                                    lines.join(QLatin1Char('\r')), 0);
            }
        }
    } else {
        if (reader.ReaderKind() == kReaderNewerVersion) {
            if (PluginServices.ShowNotification)
                PluginServices.ShowNotification(
                    TranslateText(QStringLiteral("Fehler")),
                    TranslateText(QStringLiteral("Dieses Dokument wurde mit einer neueren Version von Corvenna "
                                                 "gespeichert. Diese \rCorvenna Version kann daher dieses Dokument "
                                                 "nicht öffnen.\r\rBitte aktualisieren Sie Corvenna um dieses "
                                                 "Dokument zu öffnen.")),
                    1);
        } else if (reader.ReaderKind() == kReaderInvalid) {
            ShowError(TranslateText(
                QStringLiteral("Konnte den Vorgang nicht ausführen, weil dies kein gültiges Corvenna Dokument ist.")));
        }
        // Independent of the branches above: a reader with errors reports them even after the
        // newer-version or invalid-document message, so two messages can follow each other.
        if (reader.Errors() != 0)
            PluginShowFileError(10008, NameOnly(fileName));
    }
    if (PluginServices.EndWaitCursor)
        PluginServices.EndWaitCursor();
    return result;
}

int32_t LoadNativeDocumentEntry(const char*, int32_t, const CVPluginHostRecord*)
{
    return LoadNativeDocument();
}

int32_t SaveNativeDocumentEntry(const char*, int32_t, const CVPluginHostRecord*)
{
    return SaveNativeDocument();
}
