/*
 * Drives the shortcut editor, its saved set files and the HTML page of shortcuts against a
 * shortcut manager that is made afresh for each test. The fixture gives the manager a small known
 * set; an editor works on its own copy of it, and the tests compare that copy with the manager's
 * set or with files on disk. Questions to the user are answered by functions assigned to the
 * editor, so no input dialog has to be driven.
 */
#include "ShellTestSupport.h"

#include "platform/VirtualKeys.h"
#include "shell/CVMenus.h"
#include "shell/MenuShortcutEditorFormUnit.h"
#include "shell/MenuShortcutExport.h"
#include "shell/MenuShortcutManager.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

namespace {

class EditorFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        CreateMenuShortcutManager();
        MenuShortcutManager->OnReport = [](int32_t, const QString&) {};
        MenuShortcutManager->RegisterCustomCommand(0, QStringLiteral("Farben tauschen"), [] {});
        // Replaces whatever set the manager holds. The last value is the modifier, and 2 means
        // Ctrl: the first item appears as Strg+S in the tests below.
        MenuShortcutManager->Items() = {
            {skMenuCommand, MenuItemShortcutId(QStringLiteral("MenuSave")), 'S', 2},
            {skMenuCommand, MenuItemShortcutId(QStringLiteral("MenuGone")), 'G', 2}, // no such item
        };
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp, so the manager goes while the shell still exists.
        FreeMenuShortcutManager();
        ShellFixture::TearDown();
    }

    static QTreeWidgetItem* Node(QTreeWidget* view, int32_t id)
    {
        QList<QTreeWidgetItem*> open;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            open << view->topLevelItem(i);
        // Searches level by level. Only entries without children can match, so a group is never
        // returned even if its data equals the id. The result is null when the current mode does
        // not list the command.
        while (!open.isEmpty()) {
            QTreeWidgetItem* item = open.takeFirst();
            if (item->childCount() == 0 && item->data(0, Qt::UserRole).toInt() == id)
                return item;
            for (int i = 0; i < item->childCount(); ++i)
                open << item->child(i);
        }
        return nullptr;
    }

    static void ChooseMode(TMenuShortcutEditorForm& editor, int mode)
    {
        editor.ShortcutModeBox->setCurrentIndex(mode);
        // The handler is called directly and so runs even when the box already stands at this
        // mode, where setCurrentIndex signals no change.
        editor.ShortcutModeBoxChange();
    }
};

} // namespace

TEST_F(EditorFixture, KeysAreCheckedPerModeAndAKeyBelongsToOneCommand)
{
    ShellToolSetup tools;
    const int32_t open = MenuItemShortcutId(QStringLiteral("MenuOpen"));
    const int32_t eraser = ToolShortcutId(QStringLiteral("EraserTool"));
    const int32_t swap = CustomCommandShortcutId(0);
    struct Case
    {
        const char* name;
        int mode;
        int32_t id;
        int key;
        Qt::KeyboardModifiers modifiers;
        uint8_t help;
        TCVShortcutItem stored; // Id 0: nothing stored for the command
        const char* helpText;
    };
    // Help kind 3 means the key was accepted; the other kinds are refusals with a text. The rules
    // differ by mode: B alone is refused for a menu but taken for a tool, and Escape is refused
    // for a menu but stored as 27 for a custom command. The keypad flag is dropped, so keypad 5
    // with Ctrl is stored as '5' with 2.
    const Case cases[] = {
        {"Ctrl+S taken", 0, open, Qt::Key_S, Qt::ControlModifier, 1, {}, "Der Tastaturbefehl Strg+S wird"},
        {"B alone on a menu", 0, open, Qt::Key_B, Qt::NoModifier, 0, {}, "B ist ein ung"},
        {"F5 on a menu", 0, open, Qt::Key_F5, Qt::NoModifier, 3, {skMenuCommand, open, 0x74, 0}, ""},
        {"keypad 5 with Ctrl", 0, open, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, 3,
         {skMenuCommand, open, '5', 2}, ""},
        {"Escape on a menu", 0, open, Qt::Key_Escape, Qt::ControlModifier, 2, {}, "Die gedr"},
        {"Delete on a tool", 1, eraser, Qt::Key_Delete, Qt::NoModifier, 2, {}, "Die gedr"},
        {"1 on a tool", 1, eraser, Qt::Key_1, Qt::NoModifier, 5, {}, "1 ist ein ung"},
        {"B on a tool", 1, eraser, Qt::Key_B, Qt::NoModifier, 3, {skTool, eraser, 'B', 0}, ""},
        {"Space on a command", 2, swap, Qt::Key_Space, Qt::NoModifier, 2, {}, "Die gedr"},
        {"Escape on a command", 2, swap, Qt::Key_Escape, Qt::NoModifier, 3, {skCustomCommand, swap, 27, 0}, ""},
    };
    for (const Case& c : cases) {
        // A new editor for each row starts from the manager's set, so a key stored in one row
        // cannot count as taken in the next.
        TMenuShortcutEditorForm editor(m_Form->MainMenu());
        ChooseMode(editor, c.mode);
        QTreeWidgetItem* node = Node(editor.ShortcutView, c.id);
        ASSERT_NE(node, nullptr) << c.name;
        editor.ShortcutView->setCurrentItem(node);
        // Puts the box on entry 1 so that its movement can be seen: an accepted key moves it to 0,
        // a refused one leaves it at 1.
        editor.ShortcutSetBox->setCurrentIndex(1);
        const TCVShortcutList before = editor.WorkingItems();
        QTest::keyClick(editor.ShortcutView, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(editor.HelpKind(), c.help) << c.name;
        const QString help = editor.HelpLabel->text();
        // Refusals are compared only by the beginning of their text; an accepted key must leave
        // the help empty.
        EXPECT_TRUE(c.help == 3 ? help.isEmpty() : help.startsWith(QString::fromUtf8(c.helpText))) << c.name;
        const int32_t index = TCVMenuShortcutManager::IndexOfId(editor.WorkingItems(), c.id);
        if (c.stored.Id == 0) {
            EXPECT_EQ(editor.WorkingItems(), before) << c.name;
            EXPECT_EQ(editor.ShortcutSetBox->currentIndex(), 1) << c.name;
        } else {
            // Has to stop the test when the item is not found, because a negative index would turn
            // into a huge one in the cast below.
            ASSERT_GE(index, 0) << c.name;
            EXPECT_EQ(editor.WorkingItems()[size_t(index)], c.stored) << c.name;
            EXPECT_EQ(editor.ShortcutSetBox->currentIndex(), 0) << c.name; // the edited set is the set in use
            EXPECT_FALSE(node->text(1).isEmpty()) << c.name;
        }
    }
}

TEST_F(EditorFixture, OnlyOKChangesTheSetInUse)
{
    const TCVShortcutList inUse = MenuShortcutManager->Items();
    const int32_t save = MenuItemShortcutId(QStringLiteral("MenuSave"));
    {
        TMenuShortcutEditorForm editor(m_Form->MainMenu());
        // The item of a command the menu does not have is left out of the copy.
        EXPECT_EQ(editor.WorkingItems(), TCVShortcutList {inUse[0]});
        editor.ShortcutView->setCurrentItem(Node(editor.ShortcutView, save));
        editor.DeleteShortcutBtnClick();
        // MenuSave was the only item in the copy, so deleting its key leaves the copy empty while
        // the manager still has both items.
        EXPECT_TRUE(editor.WorkingItems().empty());
        editor.ShortcutSetBox->setCurrentIndex(1);
        editor.ShortcutSetBoxChange();
        // Both the deleted key and the change of set are dropped here, so the manager's set must
        // equal the one noted at the start.
        editor.reject();
    }
    EXPECT_EQ(MenuShortcutManager->Items(), inUse);
    // ApplyAndSave writes the user's set file, and the folder for it is made beforehand.
    QDir().mkpath(QFileInfo(TCVMenuShortcutManager::UserSetFile()).absolutePath());
    TMenuShortcutEditorForm editor(m_Form->MainMenu());
    editor.ShortcutView->setCurrentItem(Node(editor.ShortcutView, save));
    editor.DeleteShortcutBtnClick();
    editor.ApplyAndSave();
    EXPECT_TRUE(MenuShortcutManager->Items().empty());
    // Starts with two items on purpose: the list is empty afterwards only if loading really
    // replaced its contents.
    TCVShortcutList saved = inUse;
    ASSERT_TRUE(MenuShortcutManager->LoadShortcutFile(TCVMenuShortcutManager::UserSetFile(), saved));
    EXPECT_TRUE(saved.empty());
}

TEST_F(EditorFixture, SetsAreSavedUnderNewNamesAndOnlySavedSetsAreDeleted)
{
    TMenuShortcutEditorForm editor(m_Form->MainMenu());
    int32_t asked = 0;
    editor.ConfirmDeleteSet = [&asked](const QString&) {
        ++asked;
        return true;
    };
    // The name is returned through the reference, and true means the user confirmed it.
    editor.AskSetName = [](QString& name) {
        name = QStringLiteral("Mein Set");
        return true;
    };
    // Entries 0 and 1 are not sets the user saved, so deleting them must stop before the
    // confirmation is asked for.
    for (int item : {0, 1}) {
        editor.ShortcutSetBox->setCurrentIndex(item);
        editor.DeleteSetBtnClick();
    }
    EXPECT_EQ(asked, 0);
    editor.SaveSetBtnClick();
    editor.SaveSetBtnClick(); // the same name again becomes a second file
    // Entry 0 of the box has no file, so the box has one entry more than the file list, and box
    // entry i belongs to file i - 1. The two saves became entries 2 and 3, with the files at 1 and
    // 2, and the newest one is selected.
    ASSERT_EQ(editor.SetFiles().size(), 3);
    EXPECT_EQ(editor.ShortcutSetBox->count(), 4);
    EXPECT_EQ(editor.ShortcutSetBox->currentIndex(), 3);
    EXPECT_EQ(editor.ShortcutSetBox->itemText(2), QStringLiteral("Mein Set"));
    const QString first = editor.SetFiles().at(1);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(TCVMenuShortcutManager::UserSetFolder()).absoluteFilePath());
    EXPECT_NE(editor.SetFiles().at(2), first);
    // A saved set reads back into the working items.
    editor.ShortcutSetBox->setCurrentIndex(2);
    editor.ShortcutSetBoxChange();
    EXPECT_EQ(editor.WorkingItems().size(), 1u);
    // Entry 2 is selected, so the file at index 1 is the one removed. The box then returns to
    // entry 0, the set in use.
    editor.DeleteSetBtnClick();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(editor.SetFiles().size(), 2);
    EXPECT_EQ(editor.ShortcutSetBox->currentIndex(), 0);
    // A new editor finds the saved set that is left.
    TMenuShortcutEditorForm again(m_Form->MainMenu());
    EXPECT_EQ(again.SetFiles(), editor.SetFiles());
}

TEST_F(EditorFixture, ASetNameNeverLeavesTheSetsFolder)
{
    TMenuShortcutEditorForm editor(m_Form->MainMenu());
    QStringList errors;
    editor.ShowSetNameError = [&errors](const QString& text) { errors << text; };
    QString typed;
    // Holds typed by reference, so the loop below decides what the next save is called.
    editor.AskSetName = [&typed](QString& name) {
        name = typed;
        return true;
    };
    const QString folder = QFileInfo(TCVMenuShortcutManager::UserSetFolder()).absoluteFilePath();
    // Slashes and backslashes are taken out while dots stay, so "../x" becomes "..x" and remains a
    // plain file name. A name is refused when nothing is left, as for "/", or only dots, as for
    // "..".
    const struct {
        const char* typed;
        const char* file;  // empty: refused
    } cases[] = {
        {"../x", "..x.cvk"},
        {"../../../../tmp/evil", "........tmpevil.cvk"},
        {"a/b\\c", "abc.cvk"},
        {"..", ""},
        {"/", ""},
        {"Mein Set", "Mein Set.cvk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typed = QString::fromUtf8(c.typed);
        const qsizetype before = editor.SetFiles().size();
        errors.clear();
        editor.SaveSetBtnClick();
        // A refusal adds no file and gives exactly one error, which quotes the name as it was
        // typed.
        if (*c.file == 0) {
            EXPECT_EQ(editor.SetFiles().size(), before);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(typed));
            continue;
        }
        EXPECT_TRUE(errors.isEmpty());
        ASSERT_EQ(editor.SetFiles().size(), before + 1);
        const QFileInfo saved(editor.SetFiles().last());
        // The folder is compared as well as the name, since the right name in another folder would
        // also be wrong.
        EXPECT_EQ(saved.absolutePath(), folder);
        EXPECT_EQ(saved.fileName(), QString::fromUtf8(c.file));
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder + QStringLiteral("/../x.cvk")).absoluteFilePath()));
    // A name too long for a file is refused too.
    typed = QString(260, QLatin1Char('a'));
    errors.clear();
    editor.SaveSetBtnClick();
    // Common file systems allow 255 characters or bytes for one name, which 260 letters exceed
    // even before the extension.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(EditorFixture, TheHtmlPageListsMenusToolsAndCommandsEscaped)
{
    QMenuBar bar;
    // Adds an item to the given menu, or to the bar itself when the menu is null. The items are
    // children of the bar, which deletes them.
    auto add = [&bar](QMenu* menu, const char* name, const char* caption) {
        auto* item = new TCVMenuItem(&bar);
        item->setObjectName(QString::fromLatin1(name));
        item->setText(QString::fromUtf8(caption));
        if (menu != nullptr)
            menu->addAction(item);
        else
            bar.addAction(item);
        return item;
    };
    QMenu file, sub;
    add(nullptr, "MenuFile", "&Datei")->setMenu(&file);
    // The object name, not the caption, links the item to the fixture's shortcut, which is how
    // Strg+S gets into the page.
    add(&file, "MenuSave", "&Speichern");
    // Neither the separator nor the static item below appears in the expected page.
    add(&file, "MenuSep", "-")->setSeparator(true);
    add(&file, "MenuSub", "&Ebenen")->setMenu(&sub);
    // The doubled ampersand stands for a single one and is written as &amp;. Markup characters and
    // German letters become entities, while é stays a single Latin-1 byte, E9, as the page's
    // charset declares.
    add(&sub, "MenuArrow", "<Größer> && \"kleiner\" é");
    add(&file, "MenuStatic", "Fest")->SetShortcutMode(msStatic);
    const QList<QByteArray> page = TMenuShortcutHTMLExport::BuildPage(&bar);
    const QByteArray text = page.join('\n');
    // A single & that marks an access key is gone from the captions. No tools are set up in this
    // test, so the tool section has only its headings. An item without a key gets a non-breaking
    // space in the key column.
    const QByteArray expected = QByteArray(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\t<head>\n"
        "\t\t<meta http-equiv=\"content-type\" content=\"text/html;charset=iso-8859-1\">\n"
        "\t\t<meta name=\"generator\" content=\"Corvenna Studio\">\n\t\t<title>Corvenna Tastaturbefehle</title>\n"
        "\t\t<style type=\"text/css\" media=\"screen\"><!-- .shortcutcols {border-bottom: thin solid gray }"
        ".superscript { font-size:small; vertical-align:super; }body{font-family:Arial, Helvetica, Geneva, Swiss, "
        "SunSans-Normal} -->\n\t\t</style>\n\t</head>\n\t<body bgcolor=\"#ffffff\">\n"
        "\t\t<h1>Corvenna Tastaturbefehle</h1>\n\t\t<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n"
        "\t\t<tr>\n\t\t\t<td colspan=\"5\">\n\t\t\t<h2>&nbsp;</h2><h2>Anwendungsmen&uuml;s</h2>\n\t\t\t</td>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<th colspan=\"3\" align=\"left\">Befehl</th>\n\t\t\t<th width=\"75\"></th>\n"
        "\t\t\t<th align=\"left\">Tastaturbefehl</th>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<td colspan=\"5\" bgcolor=\"#cccccc\">Datei</td>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<td width=\"40\"></td>\n\t\t\t<td class=\"shortcutcols\" colspan=\"2\" valign=\"top\">Speichern</td>\n"
        "\t\t\t<td class=\"shortcutcols\" width=\"75\">&nbsp;</td>\n\t\t\t<td class=\"shortcutcols\">Strg+S</td>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<td width=\"40\"></td>\n\t\t\t<td colspan=\"3\">Ebenen</td>\n\t\t\t<td></td>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<td width=\"40\"></td>\n\t\t\t<td align=\"right\" width=\"40\">&nbsp;</td>\n"
        "\t\t\t<td class=\"shortcutcols\">&lt;Gr&ouml;&szlig;er&gt; &amp; &quot;kleiner&quot; \xE9</td>\n"
        "\t\t\t<td class=\"shortcutcols\" width=\"75\">&nbsp;</td>\n\t\t\t<td class=\"shortcutcols\">&nbsp;</td>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<td colspan=\"5\">\n\t\t\t<h2>&nbsp;</h2><h2>Werkzeuge</h2>\n\t\t\t</td>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<th colspan=\"3\" align=\"left\">Werkzeug</th>\n\t\t\t<th width=\"75\"></th>\n"
        "\t\t\t<th align=\"left\">Tastaturbefehl</th>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<td colspan=\"5\">\n\t\t\t<h2>&nbsp;</h2><h2>Sonstige Befehle</h2>\n\t\t\t</td>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<th colspan=\"3\" align=\"left\">Befehl</th>\n\t\t\t<th width=\"75\"></th>\n"
        "\t\t\t<th align=\"left\">Tastaturbefehl</th>\n\t\t</tr>\n"
        "\t\t<tr>\n\t\t\t<td width=\"40\"></td>\n\t\t\t<td class=\"shortcutcols\" colspan=\"2\" valign=\"top\">Farben tauschen</td>\n"
        "\t\t\t<td class=\"shortcutcols\" width=\"75\">&nbsp;</td>\n\t\t\t<td class=\"shortcutcols\">&nbsp;</td>\n\t\t</tr>\n"
        "\t\t</table>\n\t</body>\n</html>");
    EXPECT_EQ(text.toStdString(), expected.toStdString());

    // The file carries the lines with CR LF.
    const QString path = m_Home.filePath(QStringLiteral("page.html"));
    TMenuShortcutHTMLExport::Export(path, &bar);
    QFile written(path);
    // Opened without text mode, so the CR LF pairs arrive unchanged. The last line is ended by one
    // too, which join alone would not add.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), page.join("\r\n") + "\r\n");
}
