/*
 * Saves palette arrangements as key/value pairs, loads them into a newly built manager and checks
 * which windows, docks, custom palettes and menu items come out. Layouts go through an in-memory
 * store, which also lets a test write keys by hand, while named layouts go through a preset
 * manager and an XML file in a temporary folder. A restart is played by freeing the manager and
 * making a new one, so frames and palettes must be fetched again afterwards. The manager is also
 * published through the global PaletteManager and the main menu through CustomPaletteHooks; the
 * fixture sets both and clears them at the end.
 */
#include "palettes/PalettePresetStoreLib.h"

#include "CVControls/CVTabSet2.h"
#include "PaletteTestFrame.h"
#include "foundation/HashLib.h"
#include "palettes/CustomPaletteFrameUnit.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/DockManagerUnit.h"
#include "palettes/PaletteDockManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/PalettePresetManagerUnit.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// Keeps the values in memory and the order in which the keys were written.
struct TMemoryStore : public TCVCustomPalettePresetStore
{
    // Holds each key once, at the place of its first write. Writing a key again changes its value
    // in the map but not its position here.
    std::vector<QString> Order;
    // The section name is not part of the key, so one store can hold a single arrangement, and
    // loading finds it under whatever section is asked for.
    std::map<QString, QString> Values;

    // The lookup has to come before the assignment: Values[key] creates the entry, and a check
    // made after it would find every key present and leave Order empty.
    void Put(const QString& key, const QString& value)
    {
        if (!Values.contains(key))
            Order.push_back(key);
        Values[key] = value;
    }
    void WriteInteger(const QString&, const QString& key, int32_t value) override { Put(key, QString::number(value)); }
    void WriteString(const QString&, const QString& key, const QString& value) override { Put(key, value); }
    void WriteBool(const QString&, const QString& key, bool value) override { Put(key, value ? "1" : "0"); }
    // toInt() gives 0 for text that is no number, so an unreadable value passes here as 0. The
    // test that needs a failing read uses the XML store instead.
    int32_t ReadInteger(const QString&, const QString& key, int32_t defaultValue) override
    {
        const auto it = Values.find(key);
        return it == Values.end() ? defaultValue : it->second.toInt();
    }
    QString ReadString(const QString&, const QString& key, const QString& defaultValue) override
    {
        const auto it = Values.find(key);
        return it == Values.end() ? defaultValue : it->second;
    }
    // Everything except the exact text "0" reads as true, an empty value included. The default
    // applies only when the key is absent.
    bool ReadBool(const QString&, const QString& key, bool defaultValue) override
    {
        const auto it = Values.find(key);
        return it == Values.end() ? defaultValue : it->second != u"0";
    }
};

// The members are declared so that the site and the menus exist before they are used and, being
// destroyed in reverse order, the site outlives the manager that was built on it.
struct LayoutFixture : public ::testing::Test
{
    TCVDockSite site;
    QWidget* work = new QWidget;
    std::unique_ptr<TCVPaletteManager> manager;
    QMenu mainMenuFile;
    QAction* newItem = nullptr;
    QList<QAction*> mainMenu;

    LayoutFixture()
    {
        site.SetClient(work);
        site.setGeometry(100, 100, 1000, 700);
        MakeManager();
        // A small main menu: "Datei" with one command.
        mainMenuFile.setObjectName(QStringLiteral("MenuFileMenu"));
        newItem = mainMenuFile.addAction(QStringLiteral("&Neu..."));
        newItem->setObjectName(QStringLiteral("MenuNew"));
        // The action is a child of the very menu it opens, so it is freed together with
        // mainMenuFile.
        QAction* file = new QAction(QStringLiteral("&Datei"), &mainMenuFile);
        file->setObjectName(QStringLiteral("MenuFile"));
        file->setMenu(&mainMenuFile);
        mainMenu = {file};
        // The lambda reads mainMenu at each call, so later changes to the menu are seen. It
        // captures this, which is why the destructor must clear the hooks before the fixture's
        // members go.
        CustomPaletteHooks.MainMenuItems = [this] { return mainMenu; };
    }
    // The manager goes first, while the hooks still answer; after that nothing of the fixture may
    // be reachable through them.
    ~LayoutFixture() override
    {
        FreeManager();
        CustomPaletteHooks = {};
    }

    // Sets the global before registering frames and creating docks, so that code reached from
    // those calls which looks it up finds the new manager and not null or the old one.
    void MakeManager()
    {
        manager = std::make_unique<TCVPaletteManager>(&site);
        PaletteManager = manager.get();
        // Only "Layer" gets true as its last argument. The id is wrapped in a QByteArray because
        // comparing two const char pointers would compare addresses, not text.
        for (const char* id : {"ToolProperties", "Tools", "Preview", "Info", "Color", "Layer", "History", "Selection"})
            manager->RegisterFrame(new TTestPaletteFrame(QString::fromLatin1(id), 120, 60, QByteArray(id) == "Layer"));
        manager->CreateDocks(&site);
    }
    // Order matters: the layout is cleared and deferred deletions are carried out while the
    // manager still exists, and the second Flush() takes care of those posted during its
    // destruction. The manager must not be null on entry. Until MakeManager() runs again, Frame()
    // and Right() must not be called.
    void FreeManager()
    {
        manager->ClearLayout();
        Flush();
        manager.reset();
        PaletteManager = nullptr;
        Flush();
    }
    // A test body has no event loop of its own, and processEvents() alone does not carry out
    // deleteLater() there. Naming the DeferredDelete type sends those events at once, for all
    // receivers.
    static void Flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The id must be registered, since IndexOfPalette() returns -1 for an unknown one. The pointer
    // is good only until the next FreeManager().
    TCVCustomPaletteFrame* Frame(const QString& id) const { return manager->GetFrame(manager->IndexOfPalette(id)); }
    // Dock 2 is where the default layout puts "Layer". The cast is unchecked and relies on
    // CreateDocks() having made a TCVPaletteDock at that index.
    TCVPaletteDock* Right() const { return static_cast<TCVPaletteDock*>(manager->Dock(2)); }
};

TEST_F(LayoutFixture, SaveAndLoadRoundTripWithWindowsDocksAndACustomPalette)
{
    manager->ApplyDefaultDockLayout();
    // One floating window with the navigator and a custom palette holding a
    // command.
    const int32_t index = manager->CustomPalettes().NewCustomPalette(QStringLiteral("Meine"));
    TCustomPaletteFrame* custom = manager->CustomPalettes().GetPalette(index);
    custom->AddCommand(newItem);
    TCVPaletteFrameHolderEx* window = manager->NewFrameHolder(false);
    window->move(300, 200);
    window->AddFrame(Frame(QStringLiteral("Preview")));
    window->AddFrame(custom);
    // Picks the second tab, so that the later check of ActiveIndex() against 1 cannot be met by a
    // window that merely opens on its first tab.
    window->ActivateFrame(1);

    TMemoryStore store;
    ASSERT_TRUE(SavePaletteArrangement(store, *manager, QStringLiteral("PalettesWindow")));
    // The window's keys in the order written ("Type" for a tabbed window is 0;
    // the custom palette writes its contents under its ID and, being the
    // first custom palette of the window, under the bare prefix too).
    const std::vector<QString> windowKeys(store.Order.begin(), store.Order.begin() + 20);
    // Twenty keys, matching the slice of Order taken above; a key added to the window block shifts
    // the rest, so both must change together. "Custom1" in these names is the palette's ID, not
    // its position 1 in the window, which happens to have the same number. A height and width are
    // expected for item 1 alone.
    const std::vector<QString> expected = {
        "PaletteCount", "Palette0Top", "Palette0Left", "Palette0Visible", "Palette0Count", "Palette0Type",
        "Palette0Item0", "Palette0Item1", "Palette0Height1", "Palette0Width1", "Palette0Custom1ExtCaption",
        "Palette0Custom1ExtItemCount", "Palette0Custom1ExtItem0Kind", "Palette0Custom1ExtItem0MenuItem",
        "Palette0ExtCaption", "Palette0ExtItemCount", "Palette0ExtItem0Kind", "Palette0ExtItem0MenuItem",
        "Palette0Active", "DockCount"};
    EXPECT_EQ(windowKeys, expected);
    // A command is stored as the hash of its object name, cast to the signed type that
    // WriteInteger() takes. The caption "&Neu..." plays no part, so a new caption keeps the
    // command in stored layouts while a new object name loses it.
    EXPECT_EQ(store.Values["Palette0Custom1ExtItem0MenuItem"],
              QString::number(static_cast<int32_t>(HashWideString(QStringLiteral("MenuNew")))));
    // The docks: the tool bar's "Count" before "Visible"; a side dock's
    // "Count" last.
    const auto position = [&](const char* key) {
        return std::find(store.Order.begin(), store.Order.end(), QString::fromLatin1(key)) - store.Order.begin();
    };
    EXPECT_LT(position("Dock0Count"), position("Dock0Visible"));
    // operator[] adds an empty value for a missing key, which then fails the comparison. It does
    // not touch Order, so the order checks still see only what the save wrote.
    EXPECT_EQ(store.Values["Dock0Item0"], QStringLiteral("ToolProperties"));
    EXPECT_EQ(store.Values["Dock1Item0"], QStringLiteral("Tools"));
    EXPECT_LT(position("Dock2Visible"), position("Dock2Item0"));
    EXPECT_EQ(store.Order.back(), QStringLiteral("Dock2Count"));
    EXPECT_EQ(store.Values["Dock2SliceMain0"], QStringLiteral("0"));

    // A new run of the program: the same palettes, the custom one made
    // again from its ID.
    FreeManager();
    // Pointers taken from the old manager, such as custom and window, are not used beyond this
    // point. newItem belongs to the fixture's menu and survives the restart, so the loaded palette
    // can find its command again.
    MakeManager();
    ASSERT_TRUE(LoadPaletteArrangement(store, *manager, QStringLiteral("PalettesWindow"), false));
    ASSERT_EQ(manager->HolderCount(), 1);
    TCVCustomPaletteFrameHolder* loaded = manager->Holder(0);
    EXPECT_EQ(loaded->pos(), QPoint(300, 200));
    ASSERT_EQ(loaded->FrameCount(), 2);
    EXPECT_EQ(loaded->Frame(0)->PaletteID(), QStringLiteral("Preview"));
    auto* again = qobject_cast<TCustomPaletteFrame*>(loaded->Frame(1));
    // The cast gives null for an ordinary test frame, so this proves that a real custom palette
    // was built from the stored ID.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->PaletteID(), QStringLiteral("Custom1"));
    EXPECT_EQ(again->PaletteCaption(), QStringLiteral("Meine"));
    ASSERT_EQ(again->ItemCount(), 1);
    EXPECT_EQ(again->Item(0).MenuKey, HashWideString(QStringLiteral("MenuNew")));
    EXPECT_EQ(loaded->ActiveIndex(), 1);
    EXPECT_NE(manager->FindDockOfFrame(Frame(QStringLiteral("Tools"))), nullptr);
    EXPECT_NE(manager->FindDockOfFrame(Frame(QStringLiteral("Layer"))), nullptr);
    // A new palette of the user does not take the loaded one's ID.
    const int32_t fresh = manager->CustomPalettes().NewCustomPalette(QStringLiteral("Zweite"));
    // The first new palette of a fresh manager gets "Custom1", so loading a palette with that ID
    // must have made the numbering skip it.
    EXPECT_NE(manager->CustomPalettes().GetPalette(fresh)->PaletteID(), QStringLiteral("Custom1"));
}

// The Window menu offers to hide only a palette that is on screen: one in
// a hidden dock item, or one that no window or dock holds, is offered to be
// shown, and the click shows it.
TEST_F(LayoutFixture, TheWindowMenuOffersToShowWhatIsNotOnScreen)
{
    manager->ApplyDefaultDockLayout();
    QMenu menu;
    manager->UpdateWindowMenu(&menu);
    // Refreshes the menu before each look, so the text reflects the state at the time of the call.
    // An id without an entry gives an empty string, which fails the comparisons below.
    const auto caption = [&](const char* id) {
        manager->UpdateWindowMenu(&menu);
        for (QAction* item : menu.actions())
            if (item->objectName() == QStringLiteral("MenuPaletteMgr") + QString::fromLatin1(id))
                return item->text();
        return QString();
    };
    // "ausblenden" offers to hide the palette, "einblenden" to show it.
    EXPECT_EQ(caption("Layer"), QStringLiteral("Layer caption ausblenden"));
    Right()->SetFrameVisible(Frame(QStringLiteral("Layer")), false);
    EXPECT_EQ(caption("Layer"), QStringLiteral("Layer caption einblenden"));
    manager->ClickPaletteMenuItem(QStringLiteral("Layer"));
    EXPECT_TRUE(Right()->IsFrameVisible(Frame(QStringLiteral("Layer"))));
    EXPECT_EQ(caption("Layer"), QStringLiteral("Layer caption ausblenden"));

    // A floating window that is hidden.
    TCVPaletteFrameHolderEx* window = manager->NewFrameHolder(false);
    window->AddFrame(Frame(QStringLiteral("Info")));
    window->ActivateFrame(0);
    window->SetShown(true);
    EXPECT_EQ(caption("Info"), QStringLiteral("Info caption ausblenden"));
    window->SetShown(false);
    EXPECT_EQ(caption("Info"), QStringLiteral("Info caption einblenden"));
    // The palette already has a window, so the click must show that same window again; hence the
    // check on window and not on a new holder.
    manager->ClickPaletteMenuItem(QStringLiteral("Info"));
    EXPECT_TRUE(window->Shown());

    // Placed nowhere, though it has a parent widget.
    QWidget keeper;
    Frame(QStringLiteral("Selection"))->setParent(&keeper);
    ASSERT_FALSE(LayoutFramePlaced(*manager, Frame(QStringLiteral("Selection"))));
    EXPECT_EQ(caption("Selection"), QStringLiteral("Selection caption einblenden"));
    manager->ClickPaletteMenuItem(QStringLiteral("Selection"));
    EXPECT_TRUE(LayoutFramePlaced(*manager, Frame(QStringLiteral("Selection"))));
    EXPECT_EQ(caption("Selection"), QStringLiteral("Selection caption ausblenden"));
}

TEST_F(LayoutFixture, WindowsAreBuiltWithinLimits)
{
    TMemoryStore store;
    const auto put = [&](const char* key, const QString& value) { store.Put(QString::fromLatin1(key), value); };
    // Three windows are announced and one survives: window 0 keeps three of its four frames,
    // window 1 is refused for its type and window 2 ends up empty. Keys left out, such as
    // positions, take the loader's defaults.
    put("PaletteCount", "3");
    // A window listing four frames keeps three; the fourth's size is read.
    put("Palette0Count", "4");
    put("Palette0Item0", "Preview");
    put("Palette0Item1", "Info");
    put("Palette0Item2", "Selection");
    put("Palette0Item3", "Layer");
    put("Palette0Height3", "321");
    put("Palette0Width3", "222");
    // Type 3 and beyond is no window of this program.
    put("Palette1Count", "1");
    put("Palette1Type", "3");
    put("Palette1Item0", "History");
    // Unknown ids build nothing; a window left empty is freed. (The window
    // holds palettes that the default docks below leave alone.)
    put("Palette2Count", "1");
    put("Palette2Item0", "Nonexistent");
    ASSERT_TRUE(LoadPaletteArrangement(store, *manager, QStringLiteral("L"), false));
    ASSERT_EQ(manager->HolderCount(), 1);
    EXPECT_EQ(manager->Holder(0)->FrameCount(), 3);
    // The fourth frame gets its stored size though it has no place in the window. QSize takes the
    // width first, so height 321 and width 222 become (222, 321).
    EXPECT_EQ(Frame(QStringLiteral("Layer"))->size(), QSize(222, 321));
    EXPECT_EQ(manager->FindHolderOfFrame(Frame(QStringLiteral("Layer"))), nullptr);
    EXPECT_EQ(manager->FindHolderOfFrame(Frame(QStringLiteral("History"))), nullptr);
    // No "DockCount": the default dock arrangement.
    EXPECT_NE(manager->FindDockOfFrame(Frame(QStringLiteral("Tools"))), nullptr);
}

TEST_F(LayoutFixture, AStoredPositionOnAMonitorThatIsGoneIsBroughtBack)
{
    TMemoryStore store;
    store.Put("PaletteCount", "1");
    store.Put("Palette0Count", "1");
    store.Put("Palette0Item0", "Info");
    store.Put("Palette0Left", "-90000");
    store.Put("Palette0Top", "90000");
    ASSERT_TRUE(LoadPaletteArrangement(store, *manager, QStringLiteral("L"), false));
    ASSERT_EQ(manager->HolderCount(), 1);
    // The rectangle around all screens of the virtual desktop, so the check suits any set of
    // monitors. It covers the window's top left corner, not its whole area.
    const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_TRUE(screens.contains(manager->Holder(0)->pos())) << manager->Holder(0)->pos().x();
}

// The window keys are readable and "DockCount" is not. Windows are read before docks, so the load
// returns false yet leaves the one window standing: a caller must not take false to mean that
// nothing was changed.
TEST_F(LayoutFixture, AnUnreadableNumberEndsTheLoadWithWhatWasBuilt)
{
    TPalettePresetFileParser parser(QString(), false);
    parser.WriteInteger(QStringLiteral("L"), QStringLiteral("PaletteCount"), 1);
    parser.WriteInteger(QStringLiteral("L"), QStringLiteral("Palette0Count"), 1);
    parser.WriteString(QStringLiteral("L"), QStringLiteral("Palette0Item0"), QStringLiteral("Info"));
    parser.WriteString(QStringLiteral("L"), QStringLiteral("DockCount"), QStringLiteral("drei"));
    // Holds a plain pointer to the parser, which is declared first and so outlives it.
    TCVXMLPalettePresetStore store;
    store.Parser = &parser;
    // The section was written as "L" and is asked for as "l". The window found below shows that
    // letter case does not matter in section names.
    EXPECT_FALSE(LoadPaletteArrangement(store, *manager, QStringLiteral("l"), false));
    EXPECT_EQ(manager->HolderCount(), 1);
}

// The keys under the bare prefix describe only the window's first custom palette. If the second
// were read from them as well, "Zwei" would come back with the caption and the command of "Eins";
// its own keys, under its ID, must win.
TEST_F(LayoutFixture, TwoCustomPalettesInOneWindowKeepTheirOwnContents)
{
    TCVCustomPaletteManager& palettes = manager->CustomPalettes();
    TCustomPaletteFrame* first = palettes.GetPalette(palettes.NewCustomPalette(QStringLiteral("Eins")));
    TCustomPaletteFrame* second = palettes.GetPalette(palettes.NewCustomPalette(QStringLiteral("Zwei")));
    first->AddCommand(newItem);
    TCVPaletteFrameHolderEx* window = manager->NewFrameHolder(false);
    window->AddFrame(first);
    window->AddFrame(second);
    TMemoryStore store;
    ASSERT_TRUE(SavePaletteArrangement(store, *manager, QStringLiteral("L")));

    FreeManager();
    MakeManager();
    ASSERT_TRUE(LoadPaletteArrangement(store, *manager, QStringLiteral("L"), false));
    ASSERT_EQ(manager->CustomPalettes().Count(), 2);
    TCustomPaletteFrame* one = manager->CustomPalettes().GetPalette(0);
    TCustomPaletteFrame* two = manager->CustomPalettes().GetPalette(1);
    EXPECT_EQ(one->PaletteCaption(), QStringLiteral("Eins"));
    EXPECT_EQ(one->ItemCount(), 1);
    EXPECT_EQ(two->PaletteCaption(), QStringLiteral("Zwei"));
    EXPECT_EQ(two->ItemCount(), 0);
}

TEST_F(LayoutFixture, AnOlderLayoutWithoutIdsInTheKeysStillLoads)
{
    // The contents stand only under "Palette0Ext...", with no ID in the key, so the loader has to
    // fall back to the bare prefix. The ID itself must be recognised as a custom palette's in any
    // letter case.
    TMemoryStore store;
    store.Put("PaletteCount", "1");
    store.Put("Palette0Count", "1");
    store.Put("Palette0Item0", "cUsToM7");
    store.Put("Palette0ExtCaption", "Alt");
    store.Put("Palette0ExtItemCount", "2");
    store.Put("Palette0ExtItem0Kind", "1");
    store.Put("Palette0ExtItem0MenuItem", QString::number(static_cast<int32_t>(HashWideString("MenuNew"))));
    // A command whose menu item was renamed since is dropped.
    store.Put("Palette0ExtItem1Kind", "1");
    store.Put("Palette0ExtItem1MenuItem", QString::number(static_cast<int32_t>(HashWideString("MenuOld"))));
    ASSERT_TRUE(LoadPaletteArrangement(store, *manager, QStringLiteral("L"), false));
    ASSERT_EQ(manager->CustomPalettes().Count(), 1);
    TCustomPaletteFrame* palette = manager->CustomPalettes().GetPalette(0);
    // Exactly the stored ID, in its letter case.
    EXPECT_EQ(palette->PaletteID(), QStringLiteral("cUsToM7"));
    EXPECT_EQ(palette->PaletteCaption(), QStringLiteral("Alt"));
    // Two items are stored. The hash of "MenuNew" matches a command in the fixture's main menu,
    // that of "MenuOld" matches none, so one remains.
    EXPECT_EQ(palette->ItemCount(), 1);
}

TEST_F(LayoutFixture, CommandButtonsWrapAtTheFrameWidth)
{
    // Positions step 110 across and 30 down from (4, 6). At 120 the first button fits the top row
    // and the second, which would start at 114, goes to (4, 36). At 110 and 118 even the first one
    // moves down, leaving the top row empty, because a button that does not fit wraps even when it
    // is alone in its row. At 240 both fit side by side.
    struct Case
    {
        int32_t width;
        QPoint first;
        QPoint second;
    };
    // At 118 the first button ends exactly at the margin: that already wraps.
    const Case cases[] = {{120, {4, 6}, {4, 36}}, {110, {4, 36}, {4, 66}}, {118, {4, 36}, {4, 66}},
                          {240, {4, 6}, {114, 6}}};
    for (const Case& c : cases) {
        // A new frame for each width, made without the manager and sized before the buttons are
        // added, so that they are placed for that width. The same command may be added twice and
        // gives two items.
        TCustomPaletteFrame frame(1);
        frame.resize(c.width, 100);
        frame.AddCommand(newItem);
        frame.AddCommand(newItem);
        EXPECT_EQ(frame.Item(0).Control->pos(), c.first) << c.width;
        EXPECT_EQ(frame.Item(1).Control->pos(), c.second) << c.width;
    }
}

TEST_F(LayoutFixture, FindMenuItemComparesOnlyCommandsDepthFirst)
{
    QMenu sub;
    QAction* subItem = sub.addAction(QStringLiteral("Unter"));
    subItem->setObjectName(QStringLiteral("MenuInner"));
    QAction* group = mainMenuFile.addAction(QStringLiteral("Gruppe"));
    group->setObjectName(QStringLiteral("MenuGroup"));
    // Puts "MenuInner" one level below the commands of "Datei". The entry is added after the hook
    // was set and is still found, since the search walks the menu as it is at the call.
    group->setMenu(&sub);
    EXPECT_EQ(TCustomPaletteFrame::FindMenuItem(HashWideString(QStringLiteral("MenuInner"))), subItem);
    EXPECT_EQ(TCustomPaletteFrame::FindMenuItem(HashWideString(QStringLiteral("MenuNew"))), newItem);
    // Items with sub-items are not commands.
    EXPECT_EQ(TCustomPaletteFrame::FindMenuItem(HashWideString(QStringLiteral("MenuGroup"))), nullptr);
    EXPECT_EQ(TCustomPaletteFrame::FindMenuItem(HashWideString(QStringLiteral("MenuFile"))), nullptr);
}

TEST_F(LayoutFixture, DeletingTheLastItemDeletesThePaletteAndItsMenuItem)
{
    QMenu window;
    // The only call to UpdateWindowMenu() in this test. The entry of a palette made later appears
    // in this menu and disappears on deletion, so the manager must remember the menu and keep it
    // current by itself.
    manager->UpdateWindowMenu(&window);
    TCVCustomPaletteManager& palettes = manager->CustomPalettes();
    TCustomPaletteFrame* palette = palettes.GetPalette(palettes.NewDefaultCustomPalette());
    EXPECT_EQ(palette->PaletteCaption(), QStringLiteral("Eigene Palette 1"));
    const auto named = [&] {
        QStringList names;
        for (QAction* item : window.actions())
            names << item->objectName();
        return names;
    };
    EXPECT_TRUE(named().contains(QStringLiteral("MenuPaletteMgrCustom1")));
    // Becomes null when the frame is destroyed, which makes the deletion testable without touching
    // the dead pointer. Flush() comes before the check so that a deferred deletion counts too.
    QPointer<TCustomPaletteFrame> guard(palette);
    // IndexOfName() goes by the object name, not by the caption or the palette ID. The name is
    // read before the palette is deleted.
    palettes.DeletePalette(palettes.IndexOfName(palette->objectName()));
    Flush();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(palettes.Count(), 0);
    EXPECT_EQ(manager->IndexOfPalette(QStringLiteral("Custom1")), -1);
    EXPECT_FALSE(named().contains(QStringLiteral("MenuPaletteMgrCustom1")));
}

TEST_F(LayoutFixture, ADockedCustomPaletteDeletedLeavesTheDockWhole)
{
    TCVCustomPaletteManager& palettes = manager->CustomPalettes();
    TCustomPaletteFrame* palette = palettes.GetPalette(palettes.NewCustomPalette(QStringLiteral("Angedockt")));
    palette->AddCommand(newItem);
    // Both frames go to slice 0, item 0, so they share one dock item. After the deletion that item
    // must still exist with "Info" alone in it.
    Right()->AddFrameAt(0, 0, Frame(QStringLiteral("Info")));
    Right()->AddFrameAt(0, 0, palette);
    ASSERT_EQ(manager->FindDockOfFrame(palette), Right());
    palettes.DeletePalette(0);
    Flush();
    EXPECT_EQ(Right()->Slice(0)->Item(0)->FrameCount(), 1);
    // The dock still lays out and saves without the freed frame.
    manager->ResetLayout();
    TMemoryStore store;
    ASSERT_TRUE(SavePaletteArrangement(store, *manager, QStringLiteral("L")));
    // Palettes are stored by ID as values of the Item keys, and none of the eight test ids starts
    // with "Custom". Such a value could only come from the deleted palette.
    for (const auto& [key, value] : store.Values)
        EXPECT_FALSE(value.startsWith(QStringLiteral("Custom"))) << key.toStdString();
}

// The base class is built first and destroyed last, so a palette manager exists for the whole life
// of presets. The layouts menu is declared before presets and therefore outlives it.
struct NamedLayoutFixture : public LayoutFixture
{
    QTemporaryDir folder;
    QMenu layouts;
    TCVPalettePresetManager presets;
    QString fileName;

    NamedLayoutFixture()
    {
        fileName = folder.filePath(QStringLiteral("Palette Layout Presets.xml"));
        // An entry that is no layout, so the layout items do not start at position 0 and an index
        // used without FirstMenuPosition() would hit the wrong action.
        layouts.addAction(QStringLiteral("Anordnung speichern..."));
        presets.SetMenu(&layouts);
        // The folder is new and the file does not exist yet; loading must accept that and start
        // with an empty list. The name is kept so that later saves, and a second manager in some
        // tests, use the same file.
        presets.LoadPresetList(fileName);
    }
    // The index counts layouts, not menu entries, and must be below their number. Fetch the action
    // again after saving or deleting a layout, since the items may have moved.
    QAction* LayoutItem(int32_t index) const { return layouts.actions()[presets.FirstMenuPosition() + index]; }
};

TEST_F(NamedLayoutFixture, NamesCompareWithFullCaseFolding)
{
    ASSERT_TRUE(presets.SavePreset(QStringLiteral("Größe")));
    // Full folding turns "ß" into "ss", so "Größe" and "GRÖSSE" both become "grösse". "Grosse"
    // still differs, because "ö" and "o" are separate letters.
    EXPECT_EQ(presets.IndexOfPreset(QStringLiteral("GRÖSSE")), 0);
    EXPECT_EQ(presets.IndexOfPreset(QStringLiteral("größe")), 0);
    EXPECT_EQ(presets.IndexOfPreset(QStringLiteral("Grosse")), -1);
    EXPECT_EQ(LayoutItem(0)->objectName(),
              QStringLiteral("MenuPalettePresetMgr") + QString::number(HashWideString(QStringLiteral("Größe"))));
}

// A name with "&" is shown as typed, without an accelerator.
TEST_F(NamedLayoutFixture, AnAmpersandInALayoutNameIsShownAsTyped)
{
    manager->ApplyDefaultDockLayout();
    ASSERT_TRUE(presets.SavePreset(QStringLiteral("Malen & Zeichnen")));
    QAction* item = LayoutItem(0);
    // In a Qt menu text a single "&" marks the next character as the accelerator and "&&" is drawn
    // as one "&". The doubling belongs to the text alone: the object name, the file and Names()
    // keep the name with one "&".
    EXPECT_EQ(item->text(), QStringLiteral("Malen && Zeichnen"));
    EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty());
    EXPECT_EQ(item->objectName(),
              QStringLiteral("MenuPalettePresetMgr") + QString::number(HashWideString(QStringLiteral("Malen & Zeichnen"))));
    // The next run builds the same item from the file.
    TCVPalettePresetManager next;
    QMenu menu;
    next.SetMenu(&menu);
    next.LoadPresetList(fileName);
    // This menu has no entry of its own, so the layout stands at position 0.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Malen && Zeichnen"));
    EXPECT_EQ(next.Names(), QStringList({"Malen & Zeichnen"}));
}

TEST_F(NamedLayoutFixture, DeletingTheFirstLayoutKeepsTheOtherItemsApplyingTheirOwn)
{
    manager->ApplyDefaultDockLayout();
    TCVPaletteFrameHolderEx* window = manager->NewFrameHolder(false);
    window->AddFrame(Frame(QStringLiteral("Info")));
    ASSERT_TRUE(presets.SavePreset(QStringLiteral("A")));
    // Frees the window that "A" has just stored, so "B" is saved without any. The old pointer is
    // dead from here and is assigned anew before its next use.
    manager->FreeHolder(0);
    ASSERT_TRUE(presets.SavePreset(QStringLiteral("B")));
    window = manager->NewFrameHolder(false);
    window->AddFrame(Frame(QStringLiteral("Preview")));
    ASSERT_TRUE(presets.SavePreset(QStringLiteral("C")));

    ASSERT_TRUE(presets.DeletePreset(0));
    EXPECT_EQ(presets.Names(), QStringList({"B", "C"}));
    EXPECT_EQ(LayoutItem(0)->text(), QStringLiteral("B"));
    // data() carries the layout's index in the list. "C" had 2 and must now have 1: with the old
    // numbers "B", still holding 1, would apply "C", and "C" would point past the end.
    EXPECT_EQ(LayoutItem(1)->data().toInt(), 1);
    // Applying "C" shows its window with the navigator.
    LayoutItem(1)->trigger();
    ASSERT_EQ(manager->HolderCount(), 1);
    EXPECT_EQ(manager->Holder(0)->Frame(0)->PaletteID(), QStringLiteral("Preview"));
    // Applying "B": no window.
    LayoutItem(0)->trigger();
    EXPECT_EQ(manager->HolderCount(), 0);

    // The file keeps the two layouts for the next run.
    TCVPalettePresetManager next;
    // No menu is set on this manager; the list of names loads without one.
    next.LoadPresetList(fileName);
    EXPECT_EQ(next.Names(), QStringList({"B", "C"}));
}

// A custom palette lives until the user deletes it: applying a layout that
// does not place it ("Standard", or one saved before the palette existed)
// and quitting keeps it, hidden, for the next run.
TEST_F(NamedLayoutFixture, ACustomPaletteOutsideTheAppliedLayoutSurvivesARestart)
{
    manager->ApplyDefaultDockLayout();
    ASSERT_TRUE(presets.SavePreset(QStringLiteral("Alt")));
    // The first round applies "Alt", saved before the palette existed, the second resets to the
    // standard layout. Each round must end with no custom palettes left, because the counts below
    // start from zero.
    for (const bool standard : {false, true}) {
        // Taken anew in each round, because the manager is replaced twice within it. After the
        // first FreeManager() this reference is dead, so the later lines go through manager again.
        TCVCustomPaletteManager& palettes = manager->CustomPalettes();
        TCustomPaletteFrame* custom = palettes.GetPalette(palettes.NewCustomPalette(QStringLiteral("Meine")));
        custom->AddCommand(newItem);
        TCVPaletteFrameHolderEx* window = manager->NewFrameHolder(false);
        window->AddFrame(custom);
        window->SetShown(true);
        if (standard)
            manager->ResetLayout();
        else
            LayoutItem(0)->trigger();
        // Neither a window nor a dock holds the palette now, so the save below has to write it
        // although the layout no longer mentions it.
        ASSERT_FALSE(LayoutFramePlaced(*manager, custom));

        // Quit and start again.
        TMemoryStore store;
        ASSERT_TRUE(SavePaletteArrangement(store, *manager, QStringLiteral("PalettesWindow")));
        FreeManager();
        MakeManager();
        ASSERT_TRUE(LoadPaletteArrangement(store, *manager, QStringLiteral("PalettesWindow"), false));
        ASSERT_EQ(manager->CustomPalettes().Count(), 1) << standard;
        TCustomPaletteFrame* again = manager->CustomPalettes().GetPalette(0);
        EXPECT_EQ(again->PaletteCaption(), QStringLiteral("Meine"));
        ASSERT_EQ(again->ItemCount(), 1);
        EXPECT_EQ(again->Item(0).MenuKey, HashWideString(QStringLiteral("MenuNew")));
        // It comes back as it was left: not shown.
        TCVCustomPaletteFrameHolder* holder = manager->FindHolderOfFrame(again);
        // The palette had no holder when it was saved. After loading it has a window of its own,
        // kept hidden.
        ASSERT_NE(holder, nullptr);
        EXPECT_FALSE(holder->Shown());
        // The user deletes it: gone from the next run too.
        manager->CustomPalettes().DeletePalette(0);
        Flush();
        // A second, empty store, so that nothing from the first save can bring the deleted palette
        // back.
        TMemoryStore after;
        ASSERT_TRUE(SavePaletteArrangement(after, *manager, QStringLiteral("PalettesWindow")));
        FreeManager();
        MakeManager();
        ASSERT_TRUE(LoadPaletteArrangement(after, *manager, QStringLiteral("PalettesWindow"), false));
        EXPECT_EQ(manager->CustomPalettes().Count(), 0);
        // Returns the third manager of the round to plain default docks, the state in which the
        // next round begins.
        manager->ClearLayout();
        Flush();
        manager->ApplyDefaultDockLayout();
    }
}

TEST_F(NamedLayoutFixture, ALayoutSavedWithEverythingHiddenStoresItHidden)
{
    manager->ApplyDefaultDockLayout();
    TCVPaletteFrameHolderEx* window = manager->NewFrameHolder(false);
    window->AddFrame(Frame(QStringLiteral("Info")));
    window->SetShown(true);
    // A toggle: with the window and the docks on screen, this call hides them. The save must then
    // record the hidden state, not the one from before the toggle.
    manager->ToggleAllPalettes();
    TMemoryStore store;
    ASSERT_TRUE(SavePaletteArrangement(store, *manager, QStringLiteral("L")));
    EXPECT_EQ(store.Values["Palette0Visible"], QStringLiteral("0"));
    for (const char* key : {"Dock0Visible", "Dock1Visible", "Dock2Visible"})
        EXPECT_EQ(store.Values[QString::fromLatin1(key)], QStringLiteral("0")) << key;
}

} // namespace
