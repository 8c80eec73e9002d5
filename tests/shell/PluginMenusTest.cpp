/*
 * Exercises the menus that plug-ins add to the main window: where an item lands, which handler it
 * gets, when it is enabled, and what running or repeating it does. The fixture builds a plug-in
 * host around the shell window, and AddFilter registers entries that end in TestEntry, while
 * LoadTestLibrary and the sample test load real libraries. Calls are logged as strings in fixture
 * members, reached through global pointers because plug-in routines are plain functions. Menu
 * states change only when a click or update function is called, so tests set up the layer or
 * selection first, then call it, then read the items.
 */
#include "ShellTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "files/plugins/PluginCollector.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/StringBufferManager.h"
#include "foundation/HashLib.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "shell/CVMenus.h"
#include "shell/MenuStateRules.h"
#include "shell/PluginMenuCommands.h"
#include "shell/PluginMenuCreator.h"
#include "shell/PluginWiring.h"

#include <QMenu>

namespace {

// What the internal test entries answer and were asked.
struct TEntryLog
{
    QStringList Calls;
    int32_t Result = 0;
};
// SetUp points this at the current fixture's log and TearDown clears it, so TestEntry must not run
// outside a test.
TEntryLog* EntryLog = nullptr;

int32_t TestEntry(const char* id, int32_t command, const CVPluginHostRecord*)
{
    // Running the filter BLUR with command 2 logs "BLUR:2"; the tests compare these strings in
    // call order.
    EntryLog->Calls << QStringLiteral("%1:%2").arg(QString::fromLatin1(id)).arg(command);
    // Zero counts as success. A test sets Result to 1 to make the run fail, which makes the menu
    // code forget the last filter.
    return EntryLog->Result;
}

// The control table of the test plug-in library (block 5999).
struct TLibraryControl
{
    QStringList Notes;
    int32_t ParameterValue = 7;
    int32_t Flags = 0;  // the flags the library sets at registration
};
TLibraryControl* LibraryControl = nullptr;

void Note(const char* id, int32_t command, int32_t value)
{
    // The three parts are joined by colons, so a note with id "data", command 3 and value 42
    // becomes "data:3:42".
    LibraryControl->Notes << QStringLiteral("%1:%2:%3").arg(QString::fromLatin1(id)).arg(command).arg(value);
}

int32_t Query(int32_t what, int32_t)
{
    // The library asks by number and the answer is read from the current fixture, so a test can
    // change the flags or the parameter value between calls. Unknown questions get 0.
    switch (what) {
    case 0: return LibraryControl->Flags;
    case 3: return 1;  // register the filter
    case 4: return 1;  // keep parameters
    case 5: return LibraryControl->ParameterValue;
    default: return 0;
    }
}

QStringList ChildNames(const QAction* item)
{
    QStringList names;
    for (int32_t i = 0; i < MenuItemCount(item); ++i) {
        const QAction* child = MenuItemAt(item, i);
        // Category submenus made for plug-ins carry no object name, so their caption stands in for
        // it. Separators are listed as well, which lets a test check which one follows an item.
        names << (child->objectName().isEmpty() ? child->text() : child->objectName());
    }
    return names;
}

} // namespace

// The main window with a plug-in host whose plug-ins are internal entries
// (or, for one test, the test library).
class PluginMenusTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the window and the session used below are its
        // members.
        ShellFixture::SetUp();
        EntryLog = &m_Log;
        LibraryControl = &m_Library;
        CreateStringBufferManager();
        PluginManager = new TCVPluginManager();
        InstallPluginWiring();
        // The replacements below come after InstallPluginWiring so that nothing it installs can
        // overwrite them. Error texts are collected in m_Messages instead of being shown, and
        // failed loads print them.
        PluginServices.ShowErrorMessage = [this](const QString& text) { m_Messages << text; };
        PluginServices.ShowFileError = [this](int32_t code, const QString& name) {
            m_Messages << QStringLiteral("%1 %2").arg(code).arg(name);
        };
        PluginServices.CreatePluginCache = nullptr;
        PluginServices.MainWindowHandle = nullptr;
        PluginManager->RegisterHostBlocks();
        InstallPluginMenus(m_Form.get());
        m_Session->SetApplicationState(asRunning);
    }
    void TearDown() override
    {
        // Documents are closed while the plug-in manager still exists, and the event loop runs
        // once so that work posted by the closing is done before the manager goes.
        for (TPaintForm* window : m_Form->DocumentWindows())
            window->CloseDocument(true);
        QCoreApplication::processEvents();
        // Libraries are unloaded before their manager is deleted, and the string buffers are freed
        // only after that, the reverse of the order in SetUp.
        PluginManager->UnloadPlugins();
        delete PluginManager;
        PluginManager = nullptr;
        delete PluginMenuCreator;
        PluginMenuCreator = nullptr;
        // One test leaves a lambda here that refers to its own local list. That list is gone when
        // the test body ends, so the lambda must not survive.
        PluginMenuHandlerResolver = nullptr;
        FreeStringBufferManager();
        // The message callbacks capture this fixture, which is destroyed after the test; an empty
        // record drops them.
        PluginServices = TCVPluginServices {};
        EntryLog = nullptr;
        LibraryControl = nullptr;
        ShellFixture::TearDown();
    }
    // A filter registered as the registration block does it.
    int32_t AddFilter(const char* id, const QString& path, const QString& caption, uint8_t layerFormats = 15)
    {
        std::unique_ptr<TCVPluginItem> item = TCVPluginDB::NewItem();
        item->Id = id;
        item->Kind = CV_KIND_FILTER;
        // Being internal, the entry is called through EntryRoutine directly, so no library file is
        // needed.
        item->Flags = CV_FLAG_INTERNAL;
        item->EntryRoutine = &TestEntry;
        item->Name = caption;
        item->MenuPathOrExtensions = path;
        // A bit mask of the layers the filter suits. In the Layer menu test, 1 suits the
        // background, 2 the bitmap and text layers, and 4 a layer with impasto. The default 15
        // sets the four lowest bits, so it includes these three.
        item->LayerFormats = layerFormats;
        // The manager takes over the item here, so from now on it is reached through its index.
        const int32_t index = PluginManager->AddPlugin(std::move(item));
        // The index ties the menu item to the plug-in: the creator stores it as the action's data,
        // and the new action can then be read back with MenuItemOf.
        PluginServices.AddPluginMenuItem(path, caption, index);
        return index;
    }
    QAction* MenuItemOf(int32_t index) { return PluginManager->Plugins().GetItem(index)->MenuItem; }
    QAction* Menu(const char* name) { return m_Form->FindMenuItem(QString::fromLatin1(name)); }
    // An action knows the widgets it was added to, so the first menu among them is the parent. The
    // result is that menu's own action, which has the caption and object name the tests compare;
    // an action in no menu gives null.
    QAction* ParentOf(const QAction* item)
    {
        for (QObject* object : item->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(object))
                return menu->menuAction();
        return nullptr;
    }
    // A document with the background, a bitmap layer, a text layer and an
    // empty group, bottom to top; the active layer as asked.
    TPaintForm* LayeredDocument()
    {
        TPaintForm* window = NewDocument(40, 30);
        TCVDocumentContext* context = window->Context();
        // Position -1 puts the new layer on top. The background is index 0, so the bitmap layer
        // becomes 1, the text layer 2 and the group 3, the numbers the tests pass to
        // SetActiveLayerIndex.
        AddBitmapLayer(context, QStringLiteral("Farbe"), 40, 30, pfRGBA, 0, -1, 255, 0, bmBlend, false);
        AddTextLayer(context, QStringLiteral("Text"), -1, 255, 0, bmBlend, false);
        AddGroupLayer(context, QStringLiteral("Gruppe"), -1, 0, false);
        return window;
    }

    // The test library registered from the program's plug-in folder; its filter's index.
    int32_t LoadTestLibrary()
    {
        // One table serves the whole run. Note and Query look up the current fixture through
        // LibraryControl at each call, so the table need not be rebuilt for a new test.
        static CVPluginBlockHeader* control = [] {
            CVPluginBlockHeader* table = NewPluginBlockTable(2);
            SetPluginBlockOperation(table, 1, reinterpret_cast<CVPluginRoutine>(&Note));
            SetPluginBlockOperation(table, 2, reinterpret_cast<CVPluginRoutine>(&Query));
            return table;
        }();
        // The control table has to be in place before LoadFile, because the library already asks
        // its questions while it registers.
        PluginManager->BlockHolder().Add(5999, control, false);
        const QString folder = AppEnvironment.ProgramFolder + QStringLiteral("/Plug-Ins");
        QDir().mkpath(folder);
        // QFile::copy does not overwrite, so this holds only while the folder has no such file
        // yet; call the function once per test.
        EXPECT_TRUE(QFile::copy(QStringLiteral(CORVENNA_TEST_PLUGIN_DIR "/TestPlugin.PLG"), folder + "/TestPlugin.PLG"));
        TCVPluginCollector collector;
        collector.SetManager(PluginManager);
        EXPECT_TRUE(collector.LoadFile(folder + "/TestPlugin.PLG")) << m_Messages.join(';').toStdString();
        // Drops what the library noted during registration, so that a test sees only the calls it
        // causes itself.
        m_Library.Notes.clear();
        return PluginManager->Plugins().IndexOfId("TEST_FILTER");
    }

    TEntryLog m_Log;
    TLibraryControl m_Library;
    QStringList m_Messages;
};

TEST_F(PluginMenusTest, PluginItemsGoWhereTheirMenuPathSays)
{
    struct Case
    {
        const char* path;
        const char* parent;       // a main-menu item, or a category caption
        const char* nextSibling;  // the item after the plug-in's, "" at the end
    };
    // The paths run from built-in menus through translated categories to texts the program does
    // not know. Their order matters below: the blur category is case 9, and the two unknown texts
    // come last.
    const Case cases[] = {
        {"MENUPATH_FILE", "MenuFile", "MenuSeperator11"},
        {"MENUPATH_IMPORT", "MenuImport", ""},
        {"MENUPATH_EDIT", "MenuEdit", "MenuSeperator17"},
        {"MENUPATH_IMAGEADJUSTMENTS", "MenuAdjustments", ""},
        {"MENUPATH_LAYER", "MenuLayer", ""},
        {"MENUPATH_SELECT", "MenuSelect", "MenuSeperator25"},
        {"MENUPATH_FILTER", "MenuFilter", "MenuSeperator39"},
        {"MENUPATH_VIEW", "MenuView", ""},
        {"MENUPATH_HELP", "MenuHelp", ""},
        {"MENUPATH_FILTERBLUR", "Weichzeichnungsfilter", ""},
        {"MENUPATH_FILTERNOISE", "Störungsfilter", ""},
        // Not a table path (the comparison is exact): a category of its own.
        {"menupath_filterblur", "menupath_filterblur", ""},
        {"Meine Filter", "Meine Filter", ""},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        // The ids are F0, F1 and so on. The counter also matches the number that ends each object
        // name, because each pass creates one menu item.
        const QByteArray id = "F" + QByteArray::number(n);
        const int32_t index = AddFilter(id.constData(), QString::fromUtf8(c.path), QStringLiteral("Filter %1").arg(n));
        QAction* item = MenuItemOf(index);
        ASSERT_NE(item, nullptr) << c.path;
        EXPECT_EQ(item->objectName(), QStringLiteral("PluginMenuCreator%1%2").arg(HashAnsiString(id)).arg(n)) << c.path;
        EXPECT_EQ(item->data().toInt(), index);
        QAction* parent = ParentOf(item);
        ASSERT_NE(parent, nullptr) << c.path;
        const QString expected = QString::fromUtf8(c.parent);
        // A built-in menu is recognised by its object name, a category submenu by its caption.
        EXPECT_TRUE(parent->objectName() == expected || parent->text() == expected) << c.path;
        const QStringList siblings = ChildNames(parent);
        const qsizetype at = siblings.indexOf(item->objectName());
        // QStringList::value gives an empty string past the end, which is how "" in the table
        // stands for the last item.
        EXPECT_EQ(siblings.value(at + 1), QString::fromUtf8(c.nextSibling)) << c.path;
        ++n;
    }
    // Category submenus stand before MenuSeperator40; other texts at the end.
    const QStringList filter = ChildNames(Menu("MenuFilter"));
    // The blur category was created first and noise second, so noise is the one directly in front
    // of the separator.
    EXPECT_EQ(filter.indexOf(QStringLiteral("Störungsfilter")) + 1, filter.indexOf(QStringLiteral("MenuSeperator40")));
    EXPECT_EQ(filter.mid(filter.size() - 2), QStringList({"menupath_filterblur", "Meine Filter"}));

    // A second filter of a category, a text equal to a translated category
    // caption, and a second unknown text share the existing submenus.
    const int32_t before = int32_t(filter.size());
    // The ids get a G in front so that they differ from the first round. A new submenu for one of
    // these paths would raise the item count of the Filter menu.
    for (const char* path : {"MENUPATH_FILTERBLUR", "Weichzeichnungsfilter", "Meine Filter"})
        AddFilter(("G" + QByteArray(path)).constData(), QString::fromUtf8(path), QStringLiteral("G"));
    EXPECT_EQ(MenuItemCount(Menu("MenuFilter")), before);

    // An about entry goes to the about menu and does not become the item.
    const int32_t blur = PluginManager->Plugins().IndexOfId("F9");
    // The about entry is added for the same plug-in index as the blur filter. Its object name is
    // hashed from the id with "_ABOUT" appended, which keeps the two items apart.
    PluginServices.AddPluginMenuItem(QStringLiteral("MENUPATH_INTERNALABOUT"), QStringLiteral("Über F9"), blur);
    EXPECT_EQ(ChildNames(Menu("MenuAboutPlugins")).size(), 1);
    EXPECT_TRUE(MenuItemAt(Menu("MenuAboutPlugins"), 0)->objectName().startsWith(
        QStringLiteral("PluginMenuCreator%1").arg(HashAnsiString("F9_ABOUT"))));
    // The plug-in still points at its filter item, so running the filter and updating its state
    // keep working after the about entry was added.
    EXPECT_EQ(ParentOf(MenuItemOf(blur))->text(), QStringLiteral("Weichzeichnungsfilter"));
}

TEST_F(PluginMenusTest, HiddenSeparatorsShowWhenAnItemArrivesNextToThem)
{
    QAction* before11 = m_Form->FindMenuItem(QStringLiteral("MenuSeperator35"));
    QAction* lastOfView = m_Form->FindMenuItem(QStringLiteral("MenuSeperator31"));
    QAction* separator40 = m_Form->FindMenuItem(QStringLiteral("MenuSeperator40"));
    // All three start hidden, so one found visible later was switched on by an arriving item.
    for (QAction* separator : {before11, lastOfView, separator40})
        separator->setVisible(false);
    AddFilter("V", QStringLiteral("MENUPATH_VIEW"), QStringLiteral("V"));
    EXPECT_TRUE(lastOfView->isVisible());
    // The View item has shown its own neighbour only; the separator in the File menu waits for an
    // item in that menu.
    EXPECT_FALSE(before11->isVisible());
    AddFilter("F", QStringLiteral("MENUPATH_FILE"), QStringLiteral("F"));
    EXPECT_TRUE(before11->isVisible());
    AddFilter("B", QStringLiteral("MENUPATH_FILTERBLUR"), QStringLiteral("B"));
    EXPECT_TRUE(separator40->isVisible());
}

TEST_F(PluginMenusTest, KeywordsChooseTheHandlersAndTheCreatorAsksInUpperCase)
{
    // The handler names stand in the order of the keyword table, so a keyword inserted there needs
    // its handler at the same position here.
    const char* const handlers[kPluginMenuKeywordCount] = {
        "PluginAboutMenuItemClick",       "PluginMiscNoEventMenuItemClick", "PluginImportMenuItemClick",
        "PluginMiscNoEventMenuItemClick", "PluginMiscMenuItemClick",        "PluginMiscMenuItemClick",
        "PluginFilterMenuItemClick",      "PluginFilterMenuItemClick",      "PluginSelectionMenuItemClick",
        "PluginFilterMenuItemClick",      "PluginFilterMenuItemClick",      "PluginFilterMenuItemClick",
        "PluginFilterMenuItemClick",      "PluginFilterMenuItemClick",      "PluginFilterMenuItemClick",
        "PluginFilterMenuItemClick",      "PluginFilterMenuItemClick",      "PluginFilterMenuItemClick",
        "PluginMiscNoEventMenuItemClick", "PluginMiscNoEventMenuItemClick",
    };
    for (int32_t i = 0; i < kPluginMenuKeywordCount; ++i)
        EXPECT_EQ(ChoosePluginMenuHandlerName(QString::fromLatin1(PluginMenuKeyword(i))), QLatin1String(handlers[i]))
            << PluginMenuKeyword(i);
    // A near miss, the wrong case and an empty text all fall back to the filter handler, so an
    // unknown path still yields an item that can run.
    for (const char* odd : {"MENUPATH_FILTERBLURR", "menupath_file", ""})
        EXPECT_EQ(ChoosePluginMenuHandlerName(QString::fromLatin1(odd)), QStringLiteral("PluginFilterMenuItemClick"))
            << odd;

    // The creator upper-cases the path before it asks; the placement still
    // compares exactly.
    QStringList asked;
    // The resolver only records the keyword and returns an empty handler, since this test never
    // triggers the item. It refers to the local list, and TearDown removes it.
    PluginMenuHandlerResolver = [&](const QString& keyword) {
        asked << keyword;
        return TCVPluginMenuHandler();
    };
    const int32_t index = AddFilter("L", QStringLiteral("menupath_file"), QStringLiteral("L"));
    EXPECT_EQ(asked, QStringList({"MENUPATH_FILE"}));
    // Handler and placement treat the path differently: "menupath_file" is looked up as
    // MENUPATH_FILE for the handler, yet it opens a submenu of its own instead of landing in the
    // File menu.
    EXPECT_EQ(ParentOf(MenuItemOf(index))->text(), QStringLiteral("menupath_file"));
}

TEST_F(PluginMenusTest, TheLayerMenuFollowsTheActiveLayer)
{
    TPaintForm* window = LayeredDocument();
    TCVDocumentContext* context = window->Context();
    // Three plug-ins that each accept one kind of layer, so at most one of them is enabled in each
    // case below.
    const int32_t rgb = AddFilter("RGB", QStringLiteral("MENUPATH_LAYER"), QStringLiteral("RGB"), 1);
    const int32_t bgra = AddFilter("BGRA", QStringLiteral("MENUPATH_LAYER"), QStringLiteral("BGRA"), 2);
    const int32_t relief = AddFilter("RELIEF", QStringLiteral("MENUPATH_LAYER"), QStringLiteral("RELIEF"), 4);
    struct Case
    {
        const char* what;
        int32_t active;
        bool impasto;
        // Names just the items a case cares about. A key is either one of the three plug-in ids or
        // the object name of a main-menu item.
        std::map<std::string, bool> enabled;
        const char* mergeCaption;
    };
    const char* groupMerge = "Ebenengruppe auf eine Ebene reduzieren";
    const char* layerMerge = "Mit darunter liegender auf eine Ebene reduzieren";
    const Case cases[] = {
        {"background", 0, false,
         {{"MenuDeleteLayer", false}, {"MenuLayerProperties", false}, {"MenuRasterize", false},
          {"MenuFreeTransform", false}, {"MenuMoveLayerToBack", false}, {"MenuMoveLayerToFront", false},
          {"MenuMergeDown", false}, {"MenuUngroupLayers", false}, {"MenuMergeVisible", true},
          {"RGB", true}, {"BGRA", false}, {"RELIEF", false}},
         layerMerge},
        {"background with impasto", 0, true, {{"RGB", false}, {"BGRA", false}, {"RELIEF", true}}, layerMerge},
        {"bitmap layer", 1, false,
         {{"MenuDeleteLayer", true}, {"MenuLayerProperties", true}, {"MenuRasterize", false},
          {"MenuClearImpasto", false}, {"MenuFreeTransform", true}, {"MenuTransform", true},
          {"MenuMoveLayerToBack", false}, {"MenuMoveLayerToFront", true}, {"MenuMoveLayerOneUp", true},
          {"MenuMergeDown", true}, {"RGB", false}, {"BGRA", true}},
         layerMerge},
        {"bitmap layer with impasto", 1, true, {{"MenuClearImpasto", true}, {"BGRA", false}}, layerMerge},
        {"text layer", 2, false,
         {{"MenuRasterize", true}, {"MenuFreeTransform", false}, {"MenuMoveLayerToBack", true},
          {"MenuMergeDown", true}, {"BGRA", true}, {"RGB", false}},
         layerMerge},
        {"empty group", 3, false,
         {{"MenuUngroupLayers", false}, {"MenuLockLayersInGroup", false}, {"MenuMergeDown", false},
          {"MenuMoveLayerToFront", false}, {"MenuRasterize", false}, {"MenuClearImpasto", false},
          {"RGB", false}, {"BGRA", false}, {"RELIEF", false}},
         groupMerge},
    };
    const std::map<std::string, int32_t> plugins = {{"RGB", rgb}, {"BGRA", bgra}, {"RELIEF", relief}};
    for (const Case& c : cases) {
        SetActiveLayerIndex(context, c.active);
        TCVLayer* layer = GetActiveLayer(context);
        // Impasto stays on the layer once allocated, so a case with impasto has to come after the
        // plain case of the same layer.
        if (c.impasto)
            layer->AllocateImpasto();
        // Opening the menu is what recalculates the states; changing the active layer alone leaves
        // the items as they were.
        MenuLayerClick(m_Form.get(), Menu("MenuLayer"));
        for (const auto& [name, enabled] : c.enabled) {
            const QAction* item = plugins.count(name) != 0 ? MenuItemOf(plugins.at(name))
                                                           : Menu(name.c_str());
            EXPECT_EQ(item->isEnabled(), enabled) << c.what << ": " << name;
        }
        EXPECT_EQ(Menu("MenuMergeDown")->text(), QString::fromUtf8(c.mergeCaption)) << c.what;
    }
    // Without a document, or while a tool works, nothing of the Layer menu.
    m_Session->SetToolOperationBusy(true);
    // The document is still open, so the busy flag alone has to switch off the whole menu,
    // separators included.
    MenuLayerClick(m_Form.get(), Menu("MenuLayer"));
    for (int32_t i = 0; i < MenuItemCount(Menu("MenuLayer")); ++i)
        EXPECT_FALSE(MenuItemAt(Menu("MenuLayer"), i)->isEnabled());
}

TEST_F(PluginMenusTest, PluginItemsOfOtherMenusFollowTheirLayerFlags)
{
    TPaintForm* window = LayeredDocument();
    SetActiveLayerIndex(window->Context(), 3);  // the group
    // All three filters accept only mask 1, which the active group does not match. Differences
    // between the menus therefore come from the menu code and not from the filters.
    const int32_t edit = AddFilter("EDIT", QStringLiteral("MENUPATH_EDIT"), QStringLiteral("E"), 1);
    const int32_t blur = AddFilter("BLUR", QStringLiteral("MENUPATH_FILTERBLUR"), QStringLiteral("B"), 1);
    const int32_t select = AddFilter("SEL", QStringLiteral("MENUPATH_SELECT"), QStringLiteral("S"), 1);
    // Enabled by hand first, so that the check after MenuEditClick shows the Edit menu left the
    // item alone.
    MenuItemOf(edit)->setEnabled(true);
    MenuEditClick(m_Form.get(), Menu("MenuEdit"));
    EXPECT_TRUE(MenuItemOf(edit)->isEnabled());  // layer flags 0: the plug-in decides
    MenuSelectClick(m_Form.get(), Menu("MenuSelect"));
    EXPECT_FALSE(MenuItemOf(select)->isEnabled());
    // A submenu holding plug-in items stays enabled; its items follow the layer.
    QAction* category = ParentOf(MenuItemOf(blur));
    // First and last index are both included, hence the count minus one.
    EnablePluginMenuItems(Menu("MenuFilter"), 0, MenuItemCount(Menu("MenuFilter")) - 1, 3);
    EXPECT_TRUE(category->isEnabled());
    EXPECT_FALSE(MenuItemOf(blur)->isEnabled());
    // The Filter menu with a group layer: everything off.
    MenuFilterClick(m_Form.get(), Menu("MenuFilter"));
    // Opening the Filter menu goes further than the call above: with a group active it switches
    // off the category submenu itself, not just the items in it.
    EXPECT_FALSE(Menu("MenuRunLastFilter")->isEnabled());
    EXPECT_FALSE(category->isEnabled());
    // On the bitmap layer the category can be opened again, while its item is still judged by its
    // own mask.
    SetActiveLayerIndex(window->Context(), 1);
    MenuFilterClick(m_Form.get(), Menu("MenuFilter"));
    EXPECT_TRUE(category->isEnabled());
    EXPECT_FALSE(MenuItemOf(blur)->isEnabled());  // RGB only, the layer is BGRA
}

TEST_F(PluginMenusTest, EditMenuWithoutADocumentOffersOnlyTheDialogs)
{
    for (const bool busy : {false, true}) {
        m_Session->SetToolOperationBusy(busy);
        MenuEditClick(m_Form.get(), Menu("MenuEdit"));
        // Separators are items too and are expected to be disabled like the rest.
        for (int32_t i = 0; i < MenuItemCount(Menu("MenuEdit")); ++i) {
            const QAction* item = MenuItemAt(Menu("MenuEdit"), i);
            // These three open dialogs that need no document, so they stay available without one,
            // but not while a tool is working.
            const bool dialog = item->objectName() == QLatin1String("MenuShortcutsEditor")
                                || item->objectName() == QLatin1String("MenuPresetManager")
                                || item->objectName() == QLatin1String("MenuPreferences");
            EXPECT_EQ(item->isEnabled(), dialog && !busy) << item->objectName().toStdString() << busy;
        }
    }
    m_Session->SetToolOperationBusy(false);
    NewDocument();
    MenuEditClick(m_Form.get(), Menu("MenuEdit"));
    // A new document has nothing in its history, so Undo is off and its caption names no step.
    EXPECT_FALSE(Menu("MenuUndo")->isEnabled());
    EXPECT_EQ(Menu("MenuUndo")->text(), QStringLiteral("Rückgängig"));
    EXPECT_FALSE(Menu("MenuCopy")->isEnabled());  // no selection
    EXPECT_FALSE(Menu("MenuCopyImage")->isEnabled());
}

TEST_F(PluginMenusTest, TheLastFilterIsKeptByTheFilterMenuOnly)
{
    NewDocument();
    // The dot and the trailing blank are there on purpose: the Filter menu later shows this
    // caption as "Weichzeichnen", without either.
    const int32_t blur = AddFilter("BLUR", QStringLiteral("MENUPATH_FILTERBLUR"), QStringLiteral("Weich.zeichnen "));
    const int32_t direct = AddFilter("DIRECT", QStringLiteral("MENUPATH_FILTER"), QStringLiteral("Direkt"));
    const int32_t adjust = AddFilter("ADJ", QStringLiteral("MENUPATH_IMAGEADJUSTMENTS"), QStringLiteral("Anpassen"));
    MenuItemOf(blur)->trigger();
    EXPECT_EQ(PluginManager->LastFilter(), blur);
    MenuItemOf(adjust)->trigger();
    EXPECT_EQ(PluginManager->LastFilter(), blur);  // Adjustments do not count
    // Command 2 is a normal run. Both filters were called with it, although only the first became
    // the last filter.
    EXPECT_EQ(m_Log.Calls, QStringList({"BLUR:2", "ADJ:2"}));
    MenuFilterClick(m_Form.get(), Menu("MenuFilter"));
    EXPECT_EQ(Menu("MenuRunLastFilter")->text(), QStringLiteral("Weichzeichnen"));
    EXPECT_TRUE(Menu("MenuRunLastFilter")->isEnabled());

    // Run Last Filter repeats it (command 3).
    m_Log.Calls.clear();
    Menu("MenuRunLastFilter")->trigger();
    EXPECT_EQ(m_Log.Calls, QStringList({"BLUR:3"}));
    EXPECT_EQ(PluginManager->LastFilter(), blur);

    // A failed run clears it; the item is then off with its own caption.
    m_Log.Result = 1;
    // The filter is called and returns 1. Even though another filter ran successfully before, that
    // one is not restored: the last filter becomes -1.
    MenuItemOf(direct)->trigger();
    EXPECT_EQ(PluginManager->LastFilter(), -1);
    MenuFilterClick(m_Form.get(), Menu("MenuFilter"));
    EXPECT_EQ(Menu("MenuRunLastFilter")->text(), QStringLiteral("Letzter Filter"));
    EXPECT_FALSE(Menu("MenuRunLastFilter")->isEnabled());
    m_Log.Calls.clear();
    // With no last filter the click returns without calling an entry, so the log stays empty.
    MenuRunLastFilterClick(m_Form.get());
    EXPECT_TRUE(m_Log.Calls.isEmpty());

    // A repeat that fails clears it, one its preparation declines (-3) keeps it,
    // and an index that is no plug-in clears it.
    PluginManager->SetLastFilter(blur);
    // The log still answers 1 here, so this repeat fails and clears the index that was just set.
    MenuRunLastFilterClick(m_Form.get());
    EXPECT_EQ(PluginManager->LastFilter(), -1);
    m_Log.Result = 0;
    TPaintForm* window = GetActiveDocumentForm();
    AddTextLayer(window->Context(), QStringLiteral("Text"), -1, 255, 0, bmBlend, false);
    // With the text layer added, the answer no to the warning ends the run before the entry is
    // called. The empty log shows this, and the last filter survives because nothing failed.
    PluginServices.AskWarningYesNo = [](const QString&) { return false; };
    PluginManager->SetLastFilter(blur);
    m_Log.Calls.clear();
    MenuRunLastFilterClick(m_Form.get());
    EXPECT_TRUE(m_Log.Calls.isEmpty());
    EXPECT_EQ(PluginManager->LastFilter(), blur);
    // An index far beyond the registered plug-ins, as might remain after a plug-in has gone.
    PluginManager->SetLastFilter(999);
    MenuRunLastFilterClick(m_Form.get());
    EXPECT_EQ(PluginManager->LastFilter(), -1);
}

TEST_F(PluginMenusTest, RunLastFilterRepeatsALibraryFilterWithItsStoredParameters)
{
    const int32_t filter = LoadTestLibrary();
    ASSERT_GE(filter, 0);
    NewDocument();
    // The first run stores 42. The value then changes to 5, so the note "data:3:42" can only come
    // from the stored block and "data:3:5" would mean that the parameters were asked for again.
    m_Library.ParameterValue = 42;
    MenuItemOf(filter)->trigger();
    EXPECT_EQ(PluginManager->LastFilter(), filter);
    m_Library.ParameterValue = 5;  // what a fresh run would store; the repeat reads the stored block
    Menu("MenuRunLastFilter")->trigger();
    EXPECT_EQ(m_Library.Notes, QStringList({"TEST_FILTER:2:0", "TEST_FILTER:3:0", "data:3:42"}));
    EXPECT_EQ(PluginManager->LastFilter(), filter);
}

// The sample filter of the plug-in guide, built from its C source: listed in
// Filter > Other, it inverts the active layer in one undo step and repeats.
TEST_F(PluginMenusTest, TheGuidesSampleFilterInvertsTheLayerAndUndoes)
{
    const QString folder = AppEnvironment.ProgramFolder + QStringLiteral("/Plug-Ins");
    QDir().mkpath(folder);
    // The copy must succeed into a folder without this file, since QFile::copy refuses to
    // overwrite.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVENNA_TEST_PLUGIN_DIR "/SampleFilter.PLG"), folder + "/SampleFilter.PLG"));
    {
        // The collector lives only in this block. The filter runs after it is gone, so the plug-in
        // must not depend on it.
        TCVPluginCollector collector;
        collector.SetManager(PluginManager);
        ASSERT_TRUE(collector.LoadFile(folder + "/SampleFilter.PLG")) << m_Messages.join(';').toStdString();
    }
    const int32_t index = PluginManager->Plugins().IndexOfId("CVSAMPLE_INVERT_COLOURS");
    ASSERT_GE(index, 0);
    QAction* item = MenuItemOf(index);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Invert Colours"));
    QAction* category = ParentOf(item);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->text(), QStringLiteral("Sonstige Filter"));

    TPaintForm* window = NewDocument(40, 30);
    TCVDocumentContext* context = window->Context();
    // The colour 0x80204060 is read back lowest byte first as 60 40 20 80, with the opacity in the
    // last byte.
    ASSERT_TRUE(AddBitmapLayer(context, QStringLiteral("Farbe"), 40, 30, pfRGBA, 0x80204060, -1, 255, 0, bmBlend, false));
    auto pixel = [context] {
        uint8_t bytes[4] = {0, 0, 0, 0};
        // The corners are inclusive, so giving 7, 9 twice reads a single pixel of four bytes.
        TileManagerReadRect(GetActiveLayer(context)->Bitmap()->TileManager(), 7, 9, 7, 9, bytes, 4);
        return std::vector<uint8_t>(bytes, bytes + 4);
    };
    const int32_t steps = window->UndoManager()->StepCount();
    item->trigger();
    // The three colour bytes 60 40 20 become 9F BF DF, while the opacity 80 stays as it was.
    EXPECT_EQ(pixel(), (std::vector<uint8_t> {0xFF - 0x60, 0xFF - 0x40, 0xFF - 0x20, 0x80}));
    EXPECT_EQ(window->UndoManager()->StepCount(), steps + 1);
    // Steps are counted from 0, so the count taken before the run is the index of the step it
    // added.
    EXPECT_EQ(window->UndoManager()->GetStep(steps)->Caption, QStringLiteral("Invert Colours"));
    EXPECT_NE(IsDocumentModified(window), 0);
    Menu("MenuRunLastFilter")->trigger();
    // Inverting twice restores the colour, so getting the first bytes back proves that the repeat
    // really ran.
    EXPECT_EQ(pixel(), (std::vector<uint8_t> {0x60, 0x40, 0x20, 0x80}));
    TCVChangedArea area;
    // One undo for the repeat and one for the first run; each run made its own step.
    ASSERT_TRUE(window->UndoManager()->Undo(area));
    ASSERT_TRUE(window->UndoManager()->Undo(area));
    EXPECT_EQ(pixel(), (std::vector<uint8_t> {0x60, 0x40, 0x20, 0x80}));
    EXPECT_TRUE(m_Messages.isEmpty()) << m_Messages.join(';').toStdString();
}

TEST_F(PluginMenusTest, OnlyAMenuTheUserOpensAsksItsPluginsAboutTheirItems)
{
    // Must be set before the library loads, because it reads its flags through Query while
    // registering.
    m_Library.Flags = CV_FLAG_RESIDENT | CV_FLAG_NOTIFICATIONS;
    const int32_t filter = LoadTestLibrary();
    ASSERT_GE(filter, 0);
    TPaintForm* window = NewDocument();
    m_Library.Notes.clear();
    // A null item stands for a refresh that no user caused. Such updates run often, so the plug-in
    // is not asked, and UpdateAllMenuStates behaves the same way.
    MenuFilterClick(m_Form.get(), nullptr);
    UpdateAllMenuStates(m_Form.get());
    EXPECT_TRUE(m_Library.Notes.isEmpty());
    MenuFilterClick(m_Form.get(), Menu("MenuFilter"));
    // Command 12 is the question a plug-in gets when the menu holding its item is opened, and it
    // arrives once.
    EXPECT_EQ(m_Library.Notes, QStringList({"TEST_FILTER:12:0"}));
    // An item the layer does not suit is not offered (layer formats 3: no relief).
    GetActiveLayer(window->Context())->AllocateImpasto();
    m_Library.Notes.clear();
    MenuFilterClick(m_Form.get(), Menu("MenuFilter"));
    EXPECT_TRUE(m_Library.Notes.isEmpty());
    EXPECT_FALSE(MenuItemOf(filter)->isEnabled());
}

TEST_F(PluginMenusTest, TheEditMenuFollowsTheSelectionTheLayerAndTheHistory)
{
    TPaintForm* window = NewDocument(40, 30);
    TCVDocumentContext* context = window->Context();
    // A small layer in the top-left corner over the background.
    AddBitmapLayer(context, QStringLiteral("Klein"), 10, 10, pfRGBA, 0, -1, 255, 0, bmBlend, false);
    // Valid until DeleteLayer removes index 1 near the end of the test; do not use it after that.
    TCVLayer* small = GetActiveLayer(context);
    struct Case
    {
        const char* what;
        int32_t active;
        TFGERect selection;
        uint8_t locks;
        bool cut, copy, copyMerged, del;
    };
    // The small layer covers 10 by 10 pixels, so a selection from 20 to 30 misses it: Copy goes
    // off, while Cut, Copy Merged and Delete stay on. Lock values 2 and 4 take away only Delete.
    // Without a selection all four are off.
    const Case cases[] = {
        {"inside the layer", 1, {2, 2, 8, 8}, 0, true, true, true, true},
        {"outside the layer", 1, {20, 20, 30, 30}, 0, true, false, true, true},
        {"transparency locked", 1, {2, 2, 8, 8}, 2, true, true, true, false},
        {"everything locked", 1, {2, 2, 8, 8}, 4, true, true, true, false},
        {"background, all locks", 0, {2, 2, 8, 8}, 0, true, true, true, true},
        {"no selection", 1, {0, 0, 0, 0}, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SetActiveLayerIndex(context, c.active);
        // Set in each case, even when the background is active, so that no lock is carried over
        // from the case before.
        small->SetLocks(c.locks);
        Deselect(context);
        // An empty rectangle stands for no selection. Deselect has already run, so skipping the
        // call is enough and the previous case leaves nothing behind.
        if (c.selection.Right > c.selection.Left)
            SetSelectionRect(context, c.selection, 255);
        MenuEditClick(m_Form.get(), Menu("MenuEdit"));
        EXPECT_EQ(Menu("MenuCut")->isEnabled(), c.cut) << c.what;
        EXPECT_EQ(Menu("MenuCopy")->isEnabled(), c.copy) << c.what;
        EXPECT_EQ(Menu("MenuCopyImage")->isEnabled(), c.copyMerged) << c.what;
        EXPECT_EQ(Menu("MenuDelete")->isEnabled(), c.del) << c.what;
    }

    // Undo and Redo are captioned with the steps they would take back or redo.
    TCVUndoRedoManager* history = GetDocumentUndoManager(window);
    // A step without content is enough, because the captions use only its name.
    history->BeginStep(QStringLiteral("Pinsel"), 1);
    history->EndStep();
    MenuEditClick(m_Form.get(), Menu("MenuEdit"));
    EXPECT_TRUE(Menu("MenuUndo")->isEnabled());
    EXPECT_EQ(Menu("MenuUndo")->text(), QStringLiteral("Rückgängig: Pinsel"));
    EXPECT_FALSE(Menu("MenuRedo")->isEnabled());
    EXPECT_EQ(Menu("MenuRedo")->text(), QStringLiteral("Wiederherstellen"));
    TCVChangedArea area;
    ASSERT_TRUE(history->Undo(area));
    MenuEditClick(m_Form.get(), Menu("MenuEdit"));
    // One undo empties the undo side, so neither the added layer nor the selections above were
    // recorded as steps.
    EXPECT_FALSE(Menu("MenuUndo")->isEnabled());
    EXPECT_EQ(Menu("MenuRedo")->text(), QStringLiteral("Wiederherstellen: Pinsel"));
    EXPECT_TRUE(Menu("MenuRedo")->isEnabled());
    // The step that can be redone still counts as history, so there is something to purge although
    // Undo is off.
    EXPECT_TRUE(Menu("MenuPurgeHistory")->isEnabled());

    // With the small layer gone only the background is left: there is
    // nothing to merge, so Copy Merged is off while Copy still works.
    for (const bool removed : {false, true}) {
        if (removed)
            DeleteLayer(context, 1, false);
        ASSERT_EQ(GetLayerCount(context), removed ? 1 : 2);
        SetActiveLayerIndex(context, 0);
        // Both rounds use the same layer and the same selection, so the number of layers is the
        // only difference between them.
        SetSelectionRect(context, {2, 2, 8, 8}, 255);
        MenuEditClick(m_Form.get(), Menu("MenuEdit"));
        EXPECT_TRUE(Menu("MenuCopy")->isEnabled()) << removed;
        EXPECT_EQ(Menu("MenuCopyImage")->isEnabled(), !removed);
    }
}

TEST_F(PluginMenusTest, TheWindowListAndTheCloneSourcesAreRebuiltWhenTheyOpen)
{
    TPaintForm* first = NewDocument();
    TPaintForm* second = NewDocument();
    MenuWindowClick(m_Form.get(), Menu("MenuWindow"));
    MenuWindowClick(m_Form.get(), Menu("MenuWindow"));  // twice: still one entry per window
    QAction* windowMenu = Menu("MenuWindow");
    // Window entries come after this separator, and what stands before it is fixed.
    const int32_t separator = MenuItemIndexOf(windowMenu, Menu("MenuSeperator3"));
    // An index counts from 0, so the items up to and including the separator number separator + 1;
    // the two windows make it separator + 3.
    ASSERT_EQ(MenuItemCount(windowMenu), separator + 3);
    EXPECT_EQ(MenuItemAt(windowMenu, separator + 1)->text(), first->windowTitle());
    EXPECT_FALSE(MenuItemAt(windowMenu, separator + 1)->isChecked());
    EXPECT_TRUE(MenuItemAt(windowMenu, separator + 2)->isChecked());  // the active one
    EXPECT_EQ(GetActiveDocumentForm(), second);

    EXPECT_TRUE(RebuildCloneSourceMenu(m_Form.get()));
    EXPECT_EQ(MenuItemCount(Menu("MenuCloneSource")), 2);
    // Each entry carries the id of its document, and the entries follow the order in which the
    // documents were opened.
    EXPECT_EQ(MenuItemAt(Menu("MenuCloneSource"), 0)->data().toInt(), GetDocumentId(first));
    EXPECT_TRUE(MenuItemAt(Menu("MenuCloneSource"), 1)->isChecked());
    // While the clone-stamp tool is active the list stays empty and the item off.
    ShellSeams.Tools.ActiveToolIndex = [] { return 15; };
    // Opening the File menu refreshes the list as well, so the two entries made above have to
    // disappear.
    MenuFileClick(m_Form.get(), Menu("MenuFile"));
    EXPECT_EQ(MenuItemCount(Menu("MenuCloneSource")), 0);
    EXPECT_FALSE(Menu("MenuCloneSource")->isEnabled());
}
