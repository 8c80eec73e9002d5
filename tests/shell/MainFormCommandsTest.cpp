/*
 * Tests saving, iterative saving and the recent-files menu of the main form without writing real
 * images. The fixture replaces the save and its dialog by stubs that log their calls in Saved and
 * Dialogs and answer from SaveSucceeds and DialogAnswer. A test sets the answers, runs a menu
 * command and compares the logs, the document's name and the recent files. Where a command depends
 * on a file being on disk, Touch creates it.
 */
#include "ShellTestSupport.h"

#include "foundation/ui/MessageDialogs.h"
#include "shell/CVMenus.h"
#include "support/ModalDriver.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>

namespace {

class MainFormCommandsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Does what the commands expect of a successful save: the document takes the name and
        // counts as unchanged. The name is logged before the outcome is decided, so failed
        // attempts appear in Saved too.
        ShellSeams.Files.SaveImageFile = [this](TPaintForm* window, const QString& name) {
            Saved << name;
            if (!SaveSucceeds)
                return false;
            SetDocumentFileName(window, name);
            ClearDocumentModified(window);
            return true;
        };
        // Logs the proposed name and the filter index as one string, such as "first 1". An empty
        // DialogAnswer plays the cancelled dialog and leaves name untouched.
        ShellSeams.Files.RunSaveDialog = [this](QString& name, int32_t filterIndex, const QString&) {
            Dialogs << QStringLiteral("%1 %2").arg(name).arg(filterIndex);
            if (DialogAnswer.isEmpty())
                return false;
            name = DialogAnswer;
            return true;
        };
    }

    // Returns the full path of an empty file under m_Home. WriteOnly also empties a file that is
    // already there, and the destructor of QFile closes it.
    QString Touch(const QString& name) const
    {
        const QString path = m_Home.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    QStringList Saved;
    QStringList Dialogs;
    QString DialogAnswer;
    bool SaveSucceeds = true;
};

} // namespace

TEST(IterativeFileName, CountsTheLastThreeDigitsAfterAnUnderscoreOrAppendsACounter)
{
    // The last four characters before the extension decide. "_009" is an underscore with three
    // digits and becomes "_010"; "_999" grows to "_1000". From there the last four are "1000",
    // without an underscore, so "_001" is appended. In "_x1y" the underscore fits but the rest is
    // no number, so those characters are replaced by "_001".
    const std::pair<const char*, const char*> cases[] = {
        {"/p/picture_001.png", "/p/picture_002.png"},
        {"/p/picture_099.png", "/p/picture_100.png"},
        {"/p/picture_999.png", "/p/picture_1000.png"},
        {"/p/picture_1000.png", "/p/picture_1000_001.png"},
        {"/p/scan_7.png", "/p/scan_7_001.png"},
        {"/p/scan_009.png", "/p/scan_010.png"},
        {"/p/a_x1y.cvd", "/p/a_001.cvd"},   // not a number: counts from 0
        {"/p/abc.cvd", "/p/abc_001.cvd"},   // shorter than four characters
        {"/p/_12", "/p/_12_001"},
        {"/p.d/name_004", "/p.d/name_005"}, // a dot in the folder is no extension
        {"/p/x.tar.gz", "/p/x.tar_001.gz"},
    };
    for (const auto& [path, next] : cases)
        EXPECT_EQ(NextIterativeFileName(QString::fromLatin1(path)), QString::fromLatin1(next)) << path;
}

TEST_F(MainFormCommandsTest, TheSaveFilterIndexIsThePairOfTheDocumentsExtension)
{
    // Names and pattern lists alternate between the bars, which makes three pairs counted from 1.
    // "a.PNG" matches the second pair in spite of its case. "a.bmp" matches no named pattern and
    // falls back to 1, not to the "*.*" pair at 3.
    ShellSeams.Files.SaveDialogFilter = [] {
        return QStringLiteral("Corvenna (*.cvd)|*.cvd|Pictures (*.png;*.jpg)|*.png;*.JPG;*.jpeg|Any|*.*");
    };
    TPaintForm* window = NewDocument();
    const std::pair<const char*, int32_t> cases[] = {
        {"/p/a.cvd", 1}, {"/p/a.PNG", 2}, {"/p/a.jpg", 2}, {"/p/a.jpeg", 2}, {"/p/a.bmp", 1}, {"/p/noext", 1}, {"/p.jpg/x", 1}};
    for (const auto& [name, index] : cases) {
        SetDocumentFileName(window, QString::fromLatin1(name));
        EXPECT_EQ(m_Form->FilterIndexForDocument(window), index) << name;
    }
    ShellSeams.Files.SaveDialogFilter = nullptr;
    // Without a filter to search, the fallback is the first pair as well.
    EXPECT_EQ(m_Form->FilterIndexForDocument(window), 1);
    window->CloseDocument(true);
}

TEST_F(MainFormCommandsTest, SaveWritesOnlyChangedExistingFilesAndOtherwiseAsksForAName)
{
    TPaintForm* window = NewDocument();
    ASSERT_NE(window, nullptr);
    // A new document has no file: Save runs Save As, whose dialog starts with the bare name.
    DialogAnswer = m_Home.filePath("first.cvd");
    m_Form->MenuSaveClick();
    EXPECT_EQ(Dialogs, QStringList({"Unbenannt1 1"}));
    EXPECT_EQ(Saved, QStringList({DialogAnswer}));
    EXPECT_EQ(SessionManager->FileMRU()->Items(), QStringList({DialogAnswer}));
    EXPECT_EQ(m_Form->CommandNesting(), 0);

    // The file exists now: unchanged, nothing is written; changed, it is written in place.
    const QString existing = Touch("first.cvd");
    // The save stub puts nothing on disk, which is why the file was made by hand; the logs are
    // emptied to show the next calls alone.
    Saved.clear();
    Dialogs.clear();
    m_Form->MenuSaveClick();
    EXPECT_TRUE(Saved.isEmpty());
    // The stub cleared the modified state when it saved, so without this mark the second Save
    // would write nothing either.
    MarkDocumentModified(window, 1);
    m_Form->MenuSaveClick();
    EXPECT_EQ(Saved, QStringList({existing}));
    EXPECT_TRUE(Dialogs.isEmpty());

    // A failed save leaves the recent files alone; a cancelled dialog saves nothing.
    SaveSucceeds = false;
    DialogAnswer = m_Home.filePath("second.cvd");
    m_Form->MenuSaveAsClick();
    // Save As proposes the current file's name without folder and extension.
    EXPECT_EQ(Dialogs, QStringList({"first 1"}));
    EXPECT_EQ(SessionManager->FileMRU()->Items(), QStringList({existing}));
    DialogAnswer.clear();
    // The failed attempt is still in Saved, so it has to go before the cancelled dialog can be
    // judged.
    Saved.clear();
    m_Form->MenuSaveAsClick();
    EXPECT_TRUE(Saved.isEmpty());
    window->CloseDocument(true);
}

TEST_F(MainFormCommandsTest, IterativeSaveAsksBeforeReplacingTheNextFile)
{
    TPaintForm* window = NewDocument();
    SetDocumentFileName(window, Touch("scan_009.png"));
    // The name after "scan_009.png" is "scan_010.png"; its file has to exist already, or there
    // would be nothing to ask about.
    const QString next = Touch("scan_010.png");
    // Unchanged: nothing happens.
    m_Form->MenuIterativeSaveClick();
    EXPECT_TRUE(Saved.isEmpty());
    MarkDocumentModified(window, 1);
    // No saves nothing and leaves the name and the modified state alone, so the second round asks
    // about the same file. Yes then saves, which is why Saved holds one name after two rounds.
    for (const int32_t answer : {int32_t(mrNo), int32_t(mrYes)}) {
        QString asked;
        DriveModal(
            [&](QWidget* modal) {
                // Another kind of dialog would leave asked empty and fail the check below, yet it
                // is still closed, so the test does not hang.
                if (auto* form = qobject_cast<TCVMessageForm*>(modal))
                    asked = form->MessageLabel()->text();
                static_cast<QDialog*>(modal)->done(answer);
            },
            [&] {
                m_Form->MenuIterativeSaveClick();
                return 0;
            });
        EXPECT_TRUE(asked.contains("\"scan_010.png\"")) << asked.toStdString();
    }
    EXPECT_EQ(Saved, QStringList({next}));
    EXPECT_EQ(GetDocumentFileName(window), next);
    window->CloseDocument(true);
}

TEST_F(MainFormCommandsTest, TheRecentFilesMenuListsTheEntriesAndOpensThem)
{
    TCVFileMRUManager& list = *SessionManager->FileMRU();
    // This pointer is used after later rebuilds, so the menu is refilled and not replaced.
    QMenu* menu = m_Form->FindMenuItem("MenuRecentFiles")->menu();
    m_Form->MenuRecentFilesClick();
    EXPECT_EQ(menu->actions().size(), 2); // empty list: the separator and Clear only
    // The folder of 110 letters makes the path too long for the menu, which shows
    // "/da../long.cvd"; the list keeps the full path.
    const QString longPath = "/data/" + QString(110, QLatin1Char('d')) + "/long.cvd";
    list.AddFile("/b.cvd");
    list.AddFile(longPath);
    list.AddFile("/a.cvd");
    m_Form->MenuRecentFilesClick();
    m_Form->MenuRecentFilesClick(); // rebuilding replaces the items
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), "1 /a.cvd");
    EXPECT_EQ(items[1]->text(), "2 /da../long.cvd");
    EXPECT_EQ(items[2]->text(), "3 /b.cvd");
    // The object names count from 0 and the visible numbers from 1, so the item shown as 3 ends in
    // Item2.
    EXPECT_EQ(items[2]->objectName(), "MenuRecentFilesItem2");
    EXPECT_EQ(static_cast<TCVMenuItem*>(items[2])->ShortcutMode(), msNone);
    EXPECT_EQ(items[3]->objectName(), "MenuSeperator41");
    EXPECT_EQ(items[4]->objectName(), "MenuClearFileHistory");

    // A file that fails to open stays where it is; one that opens moves to the top.
    QStringList opened;
    bool opens = false;
    // The stub holds opens by reference, so the same item can fail first and succeed later.
    ShellSeams.Files.OpenImageFile = [&](const QString& path) {
        opened << path;
        return opens;
    };
    items[2]->trigger();
    EXPECT_EQ(list.Items(), QStringList({"/a.cvd", longPath, "/b.cvd"}));
    opens = true;
    // The menu is not rebuilt in between, so this is the same action; it must open the same path
    // and then move that path from the third place to the first.
    items[2]->trigger();
    EXPECT_EQ(opened, QStringList({"/b.cvd", "/b.cvd"}));
    EXPECT_EQ(list.Items(), QStringList({"/b.cvd", "/a.cvd", longPath}));
    // The actions are still those of the last rebuild, so index 4 is Clear even though the list
    // has been reordered.
    items[4]->trigger();
    EXPECT_EQ(list.Count(), 0);
}
