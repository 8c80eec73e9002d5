/*
 * Checks the sorting of menu ranges, the main menu's enabling and shortcut handling, and the menu
 * tree that the main form builds. The sorter tests work on small menus made by TMenuFixture, the
 * MainMenuTest cases on a bare TCVMainMenu, and the MainFormMenuTest cases on the real form from
 * ShellFixture. The last test joins both sides: it inserts items into the form's file menu and
 * sorts them there through SortMenus.
 */
#include "ShellTestSupport.h"

#include "shell/CVMenus.h"
#include "shell/MenuSortingLib.h"

#include <QMenu>

namespace {

// A parent item with children captioned as given.
struct TMenuFixture
{
    // The items belong to menu, which deletes them. menu is declared before parent, so the action
    // that refers to it is destroyed first.
    TMenuFixture(const QStringList& captions)
    {
        parent.setMenu(&menu);
        for (const QString& caption : captions) {
            auto* item = new TCVMenuItem(&menu);
            item->setText(caption);
            menu.addAction(item);
        }
    }
    QStringList Captions() const
    {
        QStringList result;
        for (QAction* item : menu.actions())
            result << item->text();
        return result;
    }
    QMenu menu;
    QAction parent;
};

} // namespace

TEST(MenuSorterTest, SortsOnlyTheRangeByCaptionWithoutAmpersandIgnoringCase)
{
    struct Case
    {
        QStringList captions;
        int32_t first, end;
        QStringList expected;
    };
    // The end index is exclusive: 1 to 5 in the row with "Top" sorts positions 1, 2, 3 and 4 and
    // leaves "Bottom" alone. There "&C" is compared as "c" and lands between "b" and "d". In the
    // last row "&Blur" and "blur" compare equal and keep their order.
    const Case cases[] = {
        {{"&Blur", "Add noise"}, 0, 2, {"Add noise", "&Blur"}},
        {{"x", "&blur", "Add noise"}, 1, 3, {"x", "Add noise", "&blur"}},
        {{"Zeta", "b", "A"}, 1, 2, {"Zeta", "b", "A"}},              // one item
        {{"Zeta", "b", "A"}, 2, 2, {"Zeta", "b", "A"}},              // empty range
        {{"Top", "d", "&C", "b", "a", "Bottom"}, 1, 5, {"Top", "a", "b", "&C", "d", "Bottom"}},
        {{"-", "Sharpen", "&Blur", "blur", "Add"}, 1, 5, {"-", "Add", "&Blur", "blur", "Sharpen"}}, // stable
    };
    for (const Case& c : cases) {
        TMenuFixture fixture(c.captions);
        TCVMenuSorter sorter;
        sorter.AddRange(&fixture.parent, c.first, c.end);
        sorter.Sort();
        EXPECT_EQ(fixture.Captions(), c.expected) << c.captions.join(QLatin1Char('|')).toStdString();
    }
    // Equal captions keep their order: the objects, not only the texts.
    TMenuFixture fixture({"b", "&A", "a", "A"});
    // This is "&A", which equals "a" and "A" for the sorter. As the first of the three it must
    // move to position 0, ahead of "b"; comparing pointers shows it is the same object.
    QAction* first = fixture.menu.actions().at(1);
    TCVMenuSorter sorter;
    sorter.AddRange(&fixture.parent, 0, 4);
    sorter.Sort();
    EXPECT_EQ(fixture.menu.actions().at(0), first);
}

TEST(MainMenuTest, DisablingAllItemsOfADetachedMenuDoesNotFail)
{
    // The menu has no form and at first no items, so the first call has nothing to work on and
    // must still return normally.
    TCVMainMenu menu;
    menu.DisableAllItems();
    TCVMenuItem* item = menu.CreateMenuItem();
    menu.addAction(item);
    EXPECT_EQ(item->ShortcutMode(), msDynamic);
    menu.DisableAllItems();
    EXPECT_FALSE(item->isEnabled());
    menu.EnableAllItems();
    EXPECT_TRUE(item->isEnabled());
}

TEST(MainMenuTest, OwnShortcutHandlingDecidesWhetherAnItemRuns)
{
    TCVMainMenu menu;
    TCVMenuItem* top = menu.CreateMenuItem();
    auto* sub = new QMenu(&menu);
    top->setMenu(sub);
    menu.addAction(top);
    TCVMenuItem* item = menu.CreateMenuItem();
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // The item sits one level down, so a match requires searching the submenus too.
    sub->addAction(item);
    int runs = 0;
    QObject::connect(item, &QAction::triggered, [&] { ++runs; });
    menu.SetOwnShortcutHandling(false);
    // The shortcut does match here, but with own handling switched off the item must not run.
    // Ctrl+O below is the opposite case: handling is on, but no item has that key.
    EXPECT_FALSE(menu.IsShortCut(QKeySequence(Qt::CTRL | Qt::Key_N)));
    menu.SetOwnShortcutHandling(true);
    EXPECT_FALSE(menu.IsShortCut(QKeySequence(Qt::CTRL | Qt::Key_O)));
    EXPECT_TRUE(menu.IsShortCut(QKeySequence(Qt::CTRL | Qt::Key_N)));
    // One run in total shows that the two refused calls triggered nothing.
    EXPECT_EQ(runs, 1);
}

using MainFormMenuTest = ShellFixture;

TEST_F(MainFormMenuTest, TopLevelMenusInOrderWithGermanCaptionsAndNamedItems)
{
    QStringList names, captions;
    for (QAction* item : m_Form->MainMenu()->actions()) {
        names << item->objectName();
        // The ampersand marks the access key and is no part of the caption compared here.
        captions << QString(item->text()).remove(QLatin1Char('&'));
    }
    EXPECT_EQ(names, QStringList({"MenuFile", "MenuEdit", "MenuImage", "MenuLayer", "MenuSelect", "MenuFilter",
                                  "MenuView", "MenuWindow", "MenuHelp"}));
    EXPECT_EQ(captions, QStringList({"Datei", "Bearbeiten", "Bild", "Ebene", "Auswahl", "Filter", "Ansicht",
                                     "Fenster", "Hilfe"}));
    // Every item of the tree is a named TCVMenuItem (shortcut ids hash the names).
    std::function<void(QAction*)> walk = [&](QAction* item) {
        EXPECT_NE(qobject_cast<TCVMenuItem*>(item), nullptr);
        EXPECT_FALSE(item->objectName().isEmpty()) << item->text().toStdString();
        for (int32_t i = 0; i < MenuItemCount(item); ++i)
            walk(MenuItemAt(item, i));
    };
    for (QAction* item : m_Form->MainMenu()->actions())
        walk(item);
    for (const char* name : {"MenuNew", "MenuQuit", "MenuWindowCloseAll", "MenuFullScreenMode", "MenuSeperator35",
                             "MenuSeperator11", "MenuSeperator39", "MenuAboutPlugins", "MenuStandardScreenMode"})
        EXPECT_NE(m_Form->FindMenuItem(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {"ZoomToolPopupMenu", "SelectionToolPopupMenu", "BrushToolPopupMenu",
                             "ChildStatusBarInfoPopupMenu"})
        EXPECT_NE(m_Form->FindPopupMenu(QString::fromLatin1(name)), nullptr) << name;
    // Items of pop-up menus are found by the same lookup as those of the main menu, and their
    // parent is the pop-up itself.
    EXPECT_EQ(m_Form->FindMenuItem(QStringLiteral("MenuSelectLayerContent"))->parent(),
              m_Form->FindPopupMenu(QStringLiteral("SelectionToolPopupMenu")));
}

TEST_F(MainFormMenuTest, MenusStayDisabledUntilStartUpFinishes)
{
    // The form is shown by the fixture, but its top-level items wait for FinishStartup to enable
    // them.
    for (QAction* item : m_Form->MainMenu()->actions())
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    m_Form->FinishStartup();
    for (QAction* item : m_Form->MainMenu()->actions())
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
}

TEST_F(MainFormMenuTest, SortMenusSortsPlugInItemsBetweenTheFileSeparators)
{
    QAction* file = m_Form->FindMenuItem(QStringLiteral("MenuFile"));
    QAction* end = m_Form->FindMenuItem(QStringLiteral("MenuSeperator11"));
    // Inserted out of order and in mixed case: comparing character codes would put "&Zip" first
    // and "mail" last, while the expected order is Acquire, mail, &Zip.
    for (const char* caption : {"&Zip", "Acquire", "mail"}) {
        auto* item = new TCVMenuItem(m_Form.get());
        item->setText(QString::fromLatin1(caption));
        file->menu()->insertAction(end, item);
    }
    // Taken after the insertion and before the sorting, so the positions can be compared directly.
    // The three new items have no object name.
    const QStringList before = [&] {
        QStringList names;
        for (QAction* item : file->menu()->actions())
            names << item->objectName();
        return names;
    }();
    m_Form->SortMenus();
    // The sorted range begins right behind this separator and ends before the one used for the
    // insertion.
    const int32_t first = MenuItemIndexOf(file, m_Form->FindMenuItem(QStringLiteral("MenuSeperator35"))) + 1;
    EXPECT_EQ(MenuItemAt(file, first)->text(), QStringLiteral("Acquire"));
    EXPECT_EQ(MenuItemAt(file, first + 1)->text(), QStringLiteral("mail"));
    EXPECT_EQ(MenuItemAt(file, first + 2)->text(), QStringLiteral("&Zip"));
    // The fixed items around the range keep their places.
    for (int32_t i = 0; i < MenuItemCount(file); ++i)
        if (i < first || i >= first + 3)
            EXPECT_EQ(MenuItemAt(file, i)->objectName(), before.at(i)) << i;
}
