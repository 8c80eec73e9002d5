/*
 * Checks keyboard shortcut sets: their binary file form, the ids that tie an entry to a menu item,
 * tool or custom command, and what the keys do in a running main window. Parsing, ids and modifier
 * codes are tested without the fixture; the rest shares ShortcutFixture, which creates the global
 * manager for each test and collects what it reports. A set goes from file bytes into
 * Manager().Items() and from there onto the menu through ApplyShortcutsToMainMenu, while the
 * manager answers the keys of tools and custom commands. SampleSet has entries of all three kinds
 * and is the common input.
 */
#include "ShellTestSupport.h"

#include "foundation/HashLib.h"
#include "platform/VirtualKeys.h"
#include "presets/PresetServices.h"
#include "shell/CVMenus.h"
#include "shell/MenuShortcutManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// A file that cannot be opened gives an empty array, so a comparison with expected bytes fails
// instead of stopping the test.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so a test can write to a profile path that does not exist yet.
// ASSERT_TRUE returns from this helper alone, which is why it must return void; the calling test
// goes on after a failure.
void WriteAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

class ShortcutFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        CreateMenuShortcutManager();
        // The callback holds this fixture's pointer. TearDown frees the manager while Reports
        // still exists, so no report can arrive in a destroyed vector.
        Manager().OnReport = [this](int32_t kind, const QString& text) { Reports.push_back({kind, text}); };
    }
    void TearDown() override
    {
        FreeMenuShortcutManager();
        ShellFixture::TearDown();
    }
    // Dereferences the global, so it may be used only between SetUp and TearDown.
    TCVMenuShortcutManager& Manager() { return *MenuShortcutManager; }
    QAction* Item(const char* name) { return m_Form->FindMenuItem(QString::fromLatin1(name)); }

    std::vector<std::pair<int32_t, QString>> Reports;
};

// Fields are kind, id, virtual key and modifier code. The code is a table index and not a set of
// bits: 2 is Ctrl, 6 is Shift+Ctrl+Alt. Tests rely on the positions, for example on entry 3 being
// the last.
const TCVShortcutList SampleSet = {
    {skMenuCommand, MenuItemShortcutId(QStringLiteral("MenuSave")), 'S', 2},
    {skTool, ToolShortcutId(QStringLiteral("EraserTool")), 'E', 0},
    {skCustomCommand, CustomCommandShortcutId(0), 'X', 0},
    {skMenuCommand, MenuItemShortcutId(QStringLiteral("MenuZoomIn")), VK_NUMPAD0 + 7, 6},
};

} // namespace

TEST(ShortcutFileTest, WritesTheByteLayoutAndReadsItBack)
{
    // The second entry has a kind outside the valid range and a negative id, so the test covers
    // both the replaced kind and the sign bytes: -2 becomes fe ff ff ff.
    const TCVShortcutList list = {{skTool, 0x11223344, 0x0142, 4}, {7, -2, 0x70, 1}};
    const QByteArray data = ShortcutDataOf(list);
    // An 8-byte head (four tag bytes, then the count as a little-endian 32-bit number) is followed
    // by 9 bytes an item: kind 1, id 4, key 2, modifiers 2. Two items make 8 + 2 * 9 = 26 bytes.
    const QByteArray expected = QByteArray::fromHex("43564b04" "02000000"
                                                    "01" "44332211" "4201" "0400"
                                                    "00" "feffffff" "7000" "0100");
    EXPECT_EQ(data.toHex(), expected.toHex()); // a kind outside 0-2 is written as 0
    TCVShortcutList read;
    QString error;
    ASSERT_TRUE(ParseShortcutData(data, read, error));
    // The kind 7 is lost in writing, so the list read back can equal the input only after the same
    // replacement.
    TCVShortcutList normalised = list;
    normalised[1].Kind = skMenuCommand;
    EXPECT_EQ(read, normalised);
    // A kind outside 0-2 in a file reads as 0 too.
    QByteArray odd = data;
    // Offset 8 is the first byte after the head, the kind of item 0.
    odd[8] = char(9);
    ASSERT_TRUE(ParseShortcutData(odd, read, error));
    EXPECT_EQ(read[0].Kind, skMenuCommand);
}

TEST(ShortcutFileTest, DamagedDataIsRefusedAndChangesNothing)
{
    const QByteArray good = ShortcutDataOf(SampleSet);
    struct Case
    {
        const char* name;
        QByteArray data;
        bool accepted;
        size_t items;
    };
    QByteArray huge = good;
    // Sets the count to 0x7FFFFFFF. At 9 bytes an item the needed size no longer fits 32 bits, so
    // a size check done in 32-bit arithmetic could wrap and let the count pass.
    huge[4] = char(0xFF), huge[5] = char(0xFF), huge[6] = char(0xFF), huge[7] = char(0x7F);
    QByteArray negative = good;
    // Byte 7 is the highest byte of the count; its top bit turns 4 into a negative number.
    negative[7] = char(0x80);
    // The whole sample has 8 + 4 * 9 = 44 bytes, and the size must match the count exactly: 43 and
    // 45 bytes are both refused. A foreign tag or version is a different case: the data is
    // accepted and gives an empty list.
    const Case cases[] = {
        {"empty", QByteArray(), false, 0},
        {"head cut", good.left(7), false, 0},
        {"last item cut", good.left(good.size() - 1), false, 0},
        {"trailing byte", good + 'x', false, 0},
        {"count beyond the size", huge, false, 0},
        {"negative count", negative, false, 0},
        {"count 0", QByteArray::fromHex("43564b0400000000"), true, 0},
        {"wrong tag", QByteArray("CVX") + good.mid(3), true, 0},
        {"wrong version", QByteArray("CVK\x03") + good.mid(4), true, 0},
        {"whole", good, true, SampleSet.size()},
    };
    for (const Case& c : cases) {
        // The marker entry shows both outcomes: it must survive a refusal, and it must be gone
        // after a success, where the whole sample gives 4 items and not 5.
        TCVShortcutList list = {{skTool, 1, 2, 3}};
        QString error;
        EXPECT_EQ(ParseShortcutData(c.data, list, error), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(list.size(), c.items) << c.name;
        } else {
            EXPECT_EQ(list, (TCVShortcutList {{skTool, 1, 2, 3}})) << c.name;
            EXPECT_FALSE(error.isEmpty()) << c.name;
        }
    }
}

// Ids are signed while the hash functions return unsigned values, hence the casts. The expected
// literal with the umlaut is split after \xD6 because a hex escape takes in every hex digit that
// follows, and f is one.
TEST(ShortcutIdTest, IdsHashTheNamesInTheirEncodings)
{
    EXPECT_EQ(uint32_t(MenuItemShortcutId(QStringLiteral("MenuSave"))), HashAnsiString("MenuSave"));
    // Menu names are hashed in code page 1252, not UTF-8.
    EXPECT_EQ(uint32_t(MenuItemShortcutId(QStringLiteral("Menu\u00D6ffnen"))), HashAnsiString("Menu\xD6" "ffnen"));
    EXPECT_EQ(uint32_t(ToolShortcutId(QStringLiteral("BrushTool"))), HashWideString(QStringLiteral("BrushTool")));
    // Tool names are hashed as wide strings and menu names as single bytes, so one name gives
    // different ids for the two kinds.
    EXPECT_NE(ToolShortcutId(QStringLiteral("BrushTool")), MenuItemShortcutId(QStringLiteral("BrushTool")));
    EXPECT_EQ(uint32_t(CustomCommandShortcutId(9)), HashAnsiString("CustomMenuShortcut9"));
    // The slot number is appended in plain decimal without padding, so one and two digits are both
    // checked.
    EXPECT_EQ(uint32_t(CustomCommandShortcutId(10)), HashAnsiString("CustomMenuShortcut10"));
    // The tool manager finds a tool by the id the set stores.
    ShellToolSetup tools;
    EXPECT_EQ(tools.Manager->IndexOfToolHash(uint32_t(ToolShortcutId(QStringLiteral("EraserTool")))), tiEraser);
}

TEST(ShortcutIdTest, ModifierCodesStandForTheirShiftStates)
{
    // The position in the array is the modifier code. The codes cannot be combined with OR: 1 is
    // Shift and 2 is Ctrl, but both together are 4, and 3 is Alt.
    const TShiftState states[8] = {0, ssShift, ssCtrl, ssAlt, ssShift | ssCtrl, ssShift | ssAlt,
                                   ssShift | ssCtrl | ssAlt, ssCtrl | ssAlt};
    for (uint16_t code = 0; code < 8; ++code) {
        EXPECT_EQ(ModifiersToShift(code), states[code]) << code;
        EXPECT_EQ(ShiftToModifiers(states[code]), code) << code;
    }
    // A code past the end of the table counts as no modifier.
    EXPECT_EQ(ModifiersToShift(8), 0);
}

TEST_F(ShortcutFixture, ShortcutTextsUseTheKeyNames)
{
    struct Case
    {
        uint16_t key;
        TShiftState shift;
        const char* text;
    };
    // The modifiers come out as Umsch, Strg, Alt whatever order the flags are given in. A key
    // without a name gives an empty text even with Ctrl held, not a lone "Strg+".
    const Case cases[] = {
        {0x74, ssShift | ssCtrl, "Umsch+Strg+F5"},
        {VK_NUMPAD0 + 7, 0, "7"},
        {'A', ssAlt | ssShift | ssCtrl, "Umsch+Strg+Alt+A"},
        {'0', ssCtrl, "Strg+0"},
        {VK_BACK, 0, "Rück"},
        {36, 0, "Pos1"},
        {46, ssCtrl, "Strg+Entf"},
        {0x87, 0, "F24"},
        {0xBA, ssCtrl, "Strg+;"},
        {0xFF, ssCtrl, ""}, // a key without a name
    };
    for (const Case& c : cases)
        EXPECT_EQ(Manager().KeyShiftText(c.key, c.shift), QString::fromUtf8(c.text)) << c.text;
    Manager().Items() = SampleSet;
    // Entry 3 has modifier code 6 and the numeric pad's 7, which is shown like the ordinary digit.
    // The indexes 4 and -1 lie just outside the list and give an empty text.
    EXPECT_EQ(Manager().ItemShortCutText(3), QStringLiteral("Umsch+Strg+Alt+7"));
    EXPECT_EQ(Manager().ItemShortCutText(4), QString());
    EXPECT_EQ(Manager().ItemShortCutText(-1), QString());
    EXPECT_EQ(TranslatedShortCutText(scCtrl | 'S'), QStringLiteral("Strg+S"));
}

TEST_F(ShortcutFixture, SavedSetsLoadBackAndDamagedOnesAreReported)
{
    const QString path = m_Home.filePath(QStringLiteral("sets/Mine.cvk"));
    // SaveShortcutFile does not create folders; the failing save at the end of this test depends
    // on that.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(Manager().SaveShortcutFile(path, SampleSet));
    TCVShortcutList list;
    ASSERT_TRUE(Manager().LoadShortcutFile(path, list));
    EXPECT_EQ(list, SampleSet);
    // An empty set is written as an empty set.
    ASSERT_TRUE(Manager().SaveShortcutFile(path, {}));
    // Just the head with a count of 0 remains, 8 bytes.
    EXPECT_EQ(ReadAll(path).toHex(), QByteArray("43564b0400000000"));
    // The list still holds the sample here, so finding it empty proves that loading replaces the
    // content.
    ASSERT_TRUE(Manager().LoadShortcutFile(path, list));
    EXPECT_TRUE(list.empty());
    // A missing file: false, nothing reported, the list kept.
    list = SampleSet;
    EXPECT_FALSE(Manager().LoadShortcutFile(path + QStringLiteral("x"), list));
    EXPECT_EQ(list, SampleSet);
    EXPECT_TRUE(Reports.empty());
    // A damaged file: false, reported, the list kept.
    WriteAll(path, ShortcutDataOf(SampleSet).chopped(4));
    // Chopping 4 of the 44 bytes leaves the last item incomplete while the count still says 4.
    EXPECT_FALSE(Manager().LoadShortcutFile(path, list));
    EXPECT_EQ(list, SampleSet);
    ASSERT_EQ(Reports.size(), 1u);
    // The first member is the kind of report: 1 for a damaged file, 2 for a failed write. The
    // warning about a damaged user's set in the next test has kind 0.
    EXPECT_EQ(Reports[0].first, 1);
    // A folder that cannot take the file: false, file error, the old file kept.
    WriteAll(path, ShortcutDataOf(SampleSet));
    EXPECT_FALSE(Manager().SaveShortcutFile(m_Home.filePath(QStringLiteral("missing/x.cvk")), SampleSet));
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_EQ(Reports[1].first, 2);
}

TEST_F(ShortcutFixture, TheUsersSetStartsAsTheDefaultAndIsRestoredWhenDamaged)
{
    // Two entries instead of four, so the default set can be told from the user's set.
    const TCVShortcutList defaults = {SampleSet[0], SampleSet[1]};
    WriteAll(TCVMenuShortcutManager::DefaultSetFile(), ShortcutDataOf(defaults));
    const QString user = TCVMenuShortcutManager::UserSetFile();
    ASSERT_FALSE(QFileInfo::exists(user));
    ShellSeams.Units.LoadShortcuts();
    // The first load copies the default set to the user's file byte for byte and takes its items
    // from it.
    EXPECT_EQ(ReadAll(user), ShortcutDataOf(defaults));
    EXPECT_EQ(Manager().Items(), defaults);
    EXPECT_FALSE(Manager().Startup());
    // The user's own set is read as it is.
    WriteAll(user, ShortcutDataOf(SampleSet));
    ShellSeams.Units.LoadShortcuts();
    EXPECT_EQ(Manager().Items(), SampleSet);
    EXPECT_TRUE(Reports.empty());
    // A damaged user's set: a warning, and the default set in its place.
    QByteArray damaged = ShortcutDataOf(SampleSet);
    // Raises the count from 4 to 100. That would need 8 + 100 * 9 = 908 bytes, but the file has
    // 44.
    damaged[4] = char(100);
    WriteAll(user, damaged);
    ShellSeams.Units.LoadShortcuts();
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].first, 0);
    EXPECT_EQ(Manager().Items(), defaults);
    // The user's file itself is replaced as well, so the next load finds a readable set.
    EXPECT_EQ(ReadAll(user), ShortcutDataOf(defaults));
}

TEST_F(ShortcutFixture, ApplyingASetPutsShortcutsOnDynamicMenuItemsOnly)
{
    auto* saveAs = static_cast<TCVMenuItem*>(Item("MenuSaveAs"));
    auto* quit = static_cast<TCVMenuItem*>(Item("MenuQuit"));
    // Both items get a key before the set is applied; otherwise a cleared shortcut could not be
    // told from one that was never there.
    saveAs->setShortcut(QKeySequence(Qt::Key_F9));
    quit->SetShortcutMode(msStatic);
    quit->setShortcut(QKeySequence(Qt::Key_F8));
    Manager().Items() = SampleSet;
    // The set does hold an entry for the static item, so its kept F8 shows that the mode decides
    // and not a missing entry. The entry after it matches no menu item and must simply be passed
    // over.
    Manager().Items().push_back({skMenuCommand, MenuItemShortcutId(QStringLiteral("MenuQuit")), 'Q', 2});
    Manager().Items().push_back({skMenuCommand, MenuItemShortcutId(QStringLiteral("MenuNotThere")), 'J', 2});
    ShellSeams.Units.ApplyShortcutsToMainMenu();
    EXPECT_EQ(Item("MenuSave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(Item("MenuZoomIn")->shortcut(),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::KeypadModifier | Qt::Key_7));
    EXPECT_TRUE(saveAs->shortcut().isEmpty()); // dynamic without an entry: cleared
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::Key_F8)); // static: kept
    // An empty set leaves the menu as it is.
    Manager().Items().clear();
    ShellSeams.Units.ApplyShortcutsToMainMenu();
    EXPECT_EQ(Item("MenuSave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST_F(ShortcutFixture, CustomCommandsGrowTheArrayAndKnowTheirKeys)
{
    EXPECT_EQ(Manager().GetCustomCommandCount(), 1);
    ShellSeams.Units.RegisterCustomCommand(9, QStringLiteral("Bild zentrieren"), [] {});
    // Registering slot 9 grows the array to 10 slots. Those in between stay unregistered and have
    // an empty name, as slot 5 shows.
    EXPECT_EQ(Manager().GetCustomCommandCount(), 10);
    // An index beyond the ends is moved to the nearest slot: 42 reads slot 9, and -3 below reads
    // slot 0.
    EXPECT_EQ(Manager().GetCustomCommandName(42), QStringLiteral("Bild zentrieren"));
    EXPECT_EQ(Manager().GetCustomCommandName(5), QString());
    // The colour manager registers through the presets' hook.
    ASSERT_TRUE(PresetServices.RegisterCustomCommand);
    PresetServices.RegisterCustomCommand(0, QStringLiteral("tauschen"), [] {});
    EXPECT_EQ(Manager().GetCustomCommandName(-3), QStringLiteral("tauschen"));
    Manager().Items() = SampleSet;
    // Slot, key and modifiers must all match the entry; each of the following checks changes just
    // one side of that.
    EXPECT_TRUE(Manager().IsCustomCommandKey(0, 'X', 0));
    EXPECT_FALSE(Manager().IsCustomCommandKey(1, 'X', 0));
    EXPECT_FALSE(Manager().IsCustomCommandKey(0, 'X', ssShift));
    EXPECT_FALSE(Manager().IsCustomCommandKey(0, 'E', 0)); // a tool's key
}

TEST_F(ShortcutFixture, KeysPressedInTheWindowReachTheManager)
{
    ShellToolSetup tools;
    int32_t swaps = 0;
    ShellSeams.Units.RegisterCustomCommand(0, QStringLiteral("tauschen"), [&swaps] { ++swaps; });
    int32_t saves = 0;
    QObject::connect(Item("MenuSave"), &QAction::triggered, [&saves] { ++saves; });
    Manager().Items() = SampleSet;
    ShellSeams.Units.ApplyShortcutsToMainMenu();
    // Enabled items and the running state are both needed before keys have an effect; the end of
    // the test takes the running state away again.
    m_Form->MainMenu()->EnableAllItems();
    m_Session->SetApplicationState(asRunning);
    m_Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Form.get()));
    m_Form->setFocus();
    // Keys are sent to the native window and not to a widget, so they pass through Qt's own
    // shortcut and focus handling as real key presses do.
    QWindow* window = m_Form->windowHandle();

    QTest::keyClick(window, Qt::Key_E);
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiEraser);
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_EQ(swaps, 1);
    QTest::keyClick(window, Qt::Key_X, Qt::ShiftModifier); // no entry for Shift+X
    EXPECT_EQ(swaps, 1);
    // A menu's item runs by its key only when the menu's rules enable it:
    // Save needs a modified document.
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 0);
    // The new document has no file yet, so saving would ask for a name. The replaced dialog
    // returns false at once; the count records that the item was triggered, not that a file was
    // written.
    ShellSeams.Files.RunSaveDialog = [](QString&, int32_t, const QString&) { return false; };
    MarkDocumentModified(NewDocument(), 3);
    m_Form->activateWindow();
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);

    // Switched off: neither the manager nor the menu act.
    ShellSeams.Units.SetShortcutsEnabled(false);
    QTest::keyClick(window, Qt::Key_X);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(saves, 1);
    ShellSeams.Units.SetShortcutsEnabled(true);

    // A text field keeps its keys.
    tools.Manager->SelectTool(tiBrush);
    auto* edit = new QLineEdit(m_Form.get());
    edit->show();
    edit->setFocus();
    QTest::keyClick(window, Qt::Key_E);
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);
    EXPECT_EQ(swaps, 1);
    // The typed text proves that the keys arrived in the field and were not merely dropped.
    EXPECT_EQ(edit->text(), QStringLiteral("ex"));
    delete edit;
    m_Form->setFocus();

    // An open pop-up panel keeps its keys.
    {
        // The block's end destroys the panel and so closes it; while it is open, it would hold
        // back the keys of the steps below.
        QWidget popup(m_Form.get(), Qt::Popup);
        popup.resize(100, 60);
        popup.show();
        ASSERT_EQ(QApplication::activePopupWidget(), &popup);
        QTest::keyClick(window, Qt::Key_E);
        QTest::keyClick(window, Qt::Key_X);
        EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);
        EXPECT_EQ(swaps, 1);
    }
    m_Form->setFocus();

    // Only while the program runs, and tools not while a tool operation is busy.
    m_Session->SetToolOperationBusy(true);
    QTest::keyClick(window, Qt::Key_E);
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);
    // Busy is taken back first, so that the closing state alone is left to explain why X does
    // nothing.
    m_Session->SetToolOperationBusy(false);
    m_Session->SetApplicationState(asClosing);
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_EQ(swaps, 1);
}
