/*
 * Drives the palette manager through its public calls: lookup by ID, floating windows, enabling
 * and disabling, hiding and restoring everything, the window menu, and the create, save and free
 * cycle. A test registers small frames, places them in the manager's windows or in fake docks that
 * merely record state, and checks what the manager changed. The fixture points the global
 * PaletteManager at its own manager while a test runs. Indexes of frames and windows follow the
 * order of creation, so the checks below depend on the order of the set-up calls.
 */
#include "palettes/PaletteManagerUnit.h"

#include "CVControls/CVFormCloseButton.h"
#include "PaletteTestFrame.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A dock that holds frames by ID and records what the manager asks of it.
struct TFakeDock : public TCVPaletteDockAccess
{
    QString Name;
    QStringList Frames;
    bool Visible = true;
    bool Enabled = true;

    explicit TFakeDock(const QString& name) : Name(name) {}
    QString DockName() const override { return Name; }
    bool DockVisible() const override { return Visible; }
    void SetDockVisible(bool value) override { Visible = value; }
    bool DockEnabled() const override { return Enabled; }
    void SetDockEnabled(bool value) override { Enabled = value; }
    // The match goes by ID text and respects case, not by pointer. A test can therefore dock a
    // frame just by writing its ID into Frames.
    bool HoldsFrame(const TCVCustomPaletteFrame* frame) const override { return Frames.contains(frame->PaletteID()); }
    void RemoveFrame(TCVCustomPaletteFrame* frame) override { Frames.removeAll(frame->PaletteID()); }
    void Clear() override { Frames.clear(); }
    // One flag stands for the dock and its frames, so hiding a single frame here hides the whole
    // dock.
    bool IsFrameVisible(const TCVCustomPaletteFrame*) const override { return Visible; }
    void SetFrameVisible(TCVCustomPaletteFrame*, bool visible) override { Visible = visible; }
    void ShowPending() override {}
    void RefreshCaptions() override {}
    bool IsDockPanel(const QWidget*) const override { return false; }
    void ResizeDockedFrame(TCVCustomPaletteFrame*) override {}
    void GetFrameSizeLimits(TCVCustomPaletteFrame*, int32_t&, int32_t&, int32_t&, int32_t&) override {}
};

struct ManagerFixture : public ::testing::Test
{
    // Declared before the manager so that it is destroyed after it: the manager is given a pointer
    // to this window, which also becomes the parent of the palette windows.
    QWidget mainWindow;
    TCVPaletteManager manager{&mainWindow};

    ManagerFixture() { PaletteManager = &manager; }
    // The destructor body runs before the members are destroyed, so the global pointer is already
    // null when the manager goes.
    ~ManagerFixture() override { PaletteManager = nullptr; }

    // The first frame registered gets index 0, the next 1, and so on. The tests hand the frame
    // over and do not delete it themselves.
    TCVCustomPaletteFrame* Register(const QString& id, int32_t w = 120, int32_t h = 60)
    {
        auto* frame = new TTestPaletteFrame(id, w, h);
        manager.RegisterFrame(frame);
        return frame;
    }
};

TEST_F(ManagerFixture, LooksPalettesUpIgnoringCaseButWindowsExactly)
{
    TCVCustomPaletteFrame* tools = Register(QStringLiteral("Tools"));
    Register(QStringLiteral("ToolProperties"));
    struct Case { QString id; int32_t index; };
    // Case is ignored but the whole ID must match: "Tool" is a prefix of both registered IDs and
    // still gives -1, as does a null string.
    const Case cases[] = {{QStringLiteral("Tools"), 0}, {QStringLiteral("tools"), 0}, {QStringLiteral("TOOLPROPERTIES"), 1},
                          {QStringLiteral("Tool"), -1}, {QString(), -1}};
    for (const Case& c : cases)
        EXPECT_EQ(manager.IndexOfPalette(c.id), c.index) << c.id.toStdString();
    // Two frames are registered, so 2 is the first index past the end. The -1 that IndexOfPalette
    // returns for a miss throws as well, so a caller has to check it before calling GetFrame.
    EXPECT_THROW(manager.GetFrame(2), std::out_of_range);
    EXPECT_THROW(manager.GetFrame(-1), std::out_of_range);

    TCVPaletteFrameHolderEx* holder = manager.NewFrameHolder(false);
    holder->AddFrame(tools);
    // An unregistered frame whose ID differs from the held one only in case. IndexOfPalette would
    // treat the two IDs as equal; the search through the windows must not.
    TTestPaletteFrame lower(QStringLiteral("tools"), 10, 10);
    EXPECT_EQ(manager.FindHolderOfFrame(tools), holder);
    EXPECT_EQ(manager.FindHolderOfFrame(&lower), nullptr);
    auto dock = std::make_unique<TFakeDock>(QStringLiteral("Custom"));
    dock->Frames << QStringLiteral("ToolProperties");
    // Taken before the move, because the unique_ptr is null once the manager owns the dock.
    TFakeDock* docked = dock.get();
    manager.SetDock(2, std::move(dock));
    EXPECT_EQ(manager.FindDockOfFrame(manager.GetFrame(1)), docked);
    TTestPaletteFrame upper(QStringLiteral("TOOLPROPERTIES"), 10, 10);
    EXPECT_EQ(manager.FindDockOfFrame(&upper), nullptr);
}

TEST_F(ManagerFixture, NewWindowsShowThemselvesWithTheirFirstFrame)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVPaletteFrameHolderEx* visible = manager.NewFrameHolder(true);
    TCVToolPaletteHolderEx* tools = manager.NewToolHolder(false);
    TCVPropertiesPaletteHolderEx* properties = manager.NewPropertiesHolder(false);
    EXPECT_EQ(visible->parentWidget(), &mainWindow);
    EXPECT_TRUE(visible->windowFlags().testFlag(Qt::Tool));
    // A window requested as visible carries Tag 1 until it has something to show. Activating its
    // first frame further down sets the Tag back to 0.
    EXPECT_EQ(visible->Tag(), 1);
    EXPECT_EQ(tools->Tag(), 0);
    EXPECT_TRUE(visible->AcceptsFrames());
    EXPECT_FALSE(tools->AcceptsFrames());
    EXPECT_FALSE(properties->AcceptsFrames());
    // Windows are numbered in creation order: visible is 0, tools 1, properties 2.
    EXPECT_EQ(manager.IndexOfHolder(properties), 2);
    visible->AddFrame(a);
    visible->ActivateFrame(0);
    EXPECT_EQ(visible->Tag(), 0);
    // The close button hides the window, but not while it is disabled.
    visible->show();
    visible->SetPaletteEnabled(false);
    // click() emits its signal synchronously, so the outcome can be checked on the next line
    // without running an event loop.
    visible->CloseButton()->click();
    EXPECT_TRUE(visible->Shown());
    visible->SetPaletteEnabled(true);
    visible->CloseButton()->click();
    EXPECT_FALSE(visible->Shown());
    EXPECT_FALSE(visible->isVisible());
    // The button keeps a gap of 3 pixels to the right edge of the window, whatever width the frame
    // gave it.
    EXPECT_EQ(visible->CloseButton()->x() + visible->CloseButton()->width() + 3, visible->width());
    // Taking the frame out frees every window without frames.
    tools->AddFrame(Register(QStringLiteral("Tools")));
    manager.RemoveFrameFromHolders(a);
    EXPECT_EQ(manager.HolderCount(), 1);
    EXPECT_EQ(manager.Holder(0), tools);
    // The frame has to leave its window before that window is freed, since Qt deletes child
    // widgets with their parent.
    EXPECT_EQ(a->parentWidget(), nullptr);
}

TEST_F(ManagerFixture, DisablingExceptKeepsTheToolBarAndALoneToolOptionsWindow)
{
    TCVCustomPaletteFrame* properties = Register(QStringLiteral("ToolProperties"));
    TCVCustomPaletteFrame* layers = Register(QStringLiteral("Layers"));
    TCVCustomPaletteFrame* colors = Register(QStringLiteral("Colors"));
    TCVCustomPaletteFrame* history = Register(QStringLiteral("History"));
    // Differs from the first ID only in case. Its window must still be disabled below, because the
    // exception list is matched exactly.
    TCVCustomPaletteFrame* info = Register(QStringLiteral("toolproperties"));
    auto* toolBar = new TFakeDock(QStringLiteral("ToolBar"));
    auto* side = new TFakeDock(QStringLiteral("Custom"));
    // The manager owns the docks from here on; the raw pointers stay usable for as long as it
    // keeps them.
    manager.SetDock(0, std::unique_ptr<TCVPaletteDockAccess>(toolBar));
    manager.SetDock(1, std::unique_ptr<TCVPaletteDockAccess>(side));
    TCVPropertiesPaletteHolderEx* alone = manager.NewPropertiesHolder(false);
    alone->AddFrame(properties);
    TCVPaletteFrameHolderEx* shared = manager.NewFrameHolder(false);
    shared->AddFrame(layers);
    shared->AddFrame(colors);
    TCVPaletteFrameHolderEx* other = manager.NewFrameHolder(false);
    other->AddFrame(history);
    TCVPaletteFrameHolderEx* otherCase = manager.NewFrameHolder(false);
    otherCase->AddFrame(info);
    TCVPaletteFrameHolderEx* empty = manager.NewFrameHolder(false);

    // The list mixes two sorts of name: "ToolBar" is the name of a dock, "ToolProperties" the ID
    // of a frame in a floating window.
    manager.DisablePalettesExcept({QStringLiteral("ToolBar"), QStringLiteral("ToolProperties")});
    EXPECT_TRUE(toolBar->Enabled);
    EXPECT_FALSE(side->Enabled);
    EXPECT_TRUE(alone->PaletteEnabled());
    EXPECT_FALSE(shared->PaletteEnabled());
    EXPECT_FALSE(layers->isEnabled());
    EXPECT_FALSE(other->PaletteEnabled());
    EXPECT_FALSE(otherCase->PaletteEnabled());
    // A window without frames has no ID that could match the list, so it is disabled like the
    // others.
    EXPECT_FALSE(empty->PaletteEnabled());
    manager.EnablePalettesExcept({QStringLiteral("ToolBar"), QStringLiteral("ToolProperties")});
    EXPECT_TRUE(side->Enabled);
    EXPECT_TRUE(shared->PaletteEnabled());
    EXPECT_TRUE(layers->isEnabled());

    // With the tool options sharing a window, that window is disabled too.
    alone->RemoveFrame(properties);
    TCVPaletteFrameHolderEx* pair = manager.NewFrameHolder(false);
    pair->AddFrame(properties);
    pair->AddFrame(history);
    manager.DisableAllPalettes();
    EXPECT_FALSE(toolBar->Enabled);
    EXPECT_FALSE(alone->PaletteEnabled());
    manager.EnableAllPalettes();
    // The exception no longer helps any window: pair holds a second frame besides the listed one,
    // and alone is empty. The tool bar goes off too, because this list does not name it.
    manager.DisablePalettesExcept({QStringLiteral("ToolProperties")});
    EXPECT_FALSE(pair->PaletteEnabled());
    EXPECT_FALSE(toolBar->Enabled);
    EXPECT_FALSE(alone->PaletteEnabled());
    manager.ClearLayout();
}

TEST_F(ManagerFixture, ToggleAllRestoresWhatWasVisible)
{
    // Four starting states are set up: a frame in a shown window, one in a hidden window, one with
    // no place at all and one in a dock.
    TCVCustomPaletteFrame* shown = Register(QStringLiteral("Shown"));
    TCVCustomPaletteFrame* hidden = Register(QStringLiteral("Hidden"));
    Register(QStringLiteral("Nowhere"));
    Register(QStringLiteral("Docked"));
    auto* dock = new TFakeDock(QStringLiteral("Custom"));
    dock->Frames << QStringLiteral("Docked");
    manager.SetDock(2, std::unique_ptr<TCVPaletteDockAccess>(dock));
    TCVPaletteFrameHolderEx* first = manager.NewFrameHolder(true);
    first->AddFrame(shown);
    first->ActivateFrame(0);
    TCVPaletteFrameHolderEx* second = manager.NewFrameHolder(false);
    second->AddFrame(hidden);
    second->ActivateFrame(0);
    // Hidden before the first toggle, so the restore must not bring this window up.
    second->SetShown(false);

    manager.ToggleAllPalettes();
    EXPECT_TRUE(manager.AllHidden());
    EXPECT_FALSE(first->Shown());
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(dock->Visible);
    // The second call brings back only what the first one hid, not every palette.
    manager.ToggleAllPalettes();
    EXPECT_FALSE(manager.AllHidden());
    EXPECT_TRUE(first->Shown());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->Shown());
    EXPECT_TRUE(dock->Visible);
    // Index 2 is "Nowhere". Restoring must not create a window for it, so it has no parent and the
    // count stays at 2.
    EXPECT_EQ(manager.GetFrame(2)->parentWidget(), nullptr);
    EXPECT_EQ(manager.HolderCount(), 2);
}

TEST_F(ManagerFixture, WindowMenuItemsShowAndHidePalettes)
{
    // A fixed geometry makes the centred position further down predictable.
    mainWindow.setGeometry(100, 100, 800, 600);
    Register(QStringLiteral("Navigator"), 200, 100);
    Register(QStringLiteral("Info"), 150, 80);
    QMenu menu;
    // The manager's block goes in front of the last entry, so the menu needs an entry on either
    // side to show where it lands.
    menu.addAction(QStringLiteral("Cascade"));
    menu.addAction(QStringLiteral("Last"));
    QAction showHideAll(QStringLiteral("all"));
    manager.SetShowHideAllItem(&showHideAll);
    manager.UpdateWindowMenu(&menu);
    // The manager's items carry object names and the test's own do not, so the text stands in for
    // those. The menu is read afresh on each call.
    auto names = [&] {
        QStringList list;
        for (QAction* item : menu.actions())
            list << (item->objectName().isEmpty() ? item->text() : item->objectName());
        return list;
    };
    const QStringList expected = {QStringLiteral("Cascade"), QStringLiteral("MenuPaletteMgrSeperator"),
                                  QStringLiteral("MenuPaletteMgrNavigator"), QStringLiteral("MenuPaletteMgrInfo"),
                                  QStringLiteral("Last")};
    EXPECT_EQ(names(), expected);
    // Position 0 is "Cascade" and 1 the separator, so the palettes start at 2. The item at 3
    // belongs to palette 1, and its data holds that palette index, not the menu position.
    EXPECT_EQ(manager.FirstPaletteMenuPosition(), 2);
    EXPECT_EQ(menu.actions()[2]->text(), QStringLiteral("Navigator caption einblenden"));
    EXPECT_EQ(menu.actions()[3]->data().toInt(), 1);
    EXPECT_EQ(showHideAll.text(), QStringLiteral("Alle &Paletten ausblenden"));

    // A palette in no window gets a new one, centred on the main window;
    // the next click hides it, the one after shows it again.
    manager.ClickPaletteMenuItem(QStringLiteral("Navigator"));
    ASSERT_EQ(manager.HolderCount(), 1);
    TCVCustomPaletteFrameHolder* holder = manager.Holder(0);
    EXPECT_TRUE(holder->isVisible());
    EXPECT_EQ(holder->ActiveFrame(), manager.GetFrame(0));
    const QRect main = mainWindow.frameGeometry();
    // The frame is 200 x 100, so half of it is 100 and 50. If the main window's frame is at 100,
    // 100 and measures 800 x 600, the palette goes to 400, 350.
    EXPECT_EQ(holder->pos(), QPoint(main.left() + main.width() / 2 - 100, main.top() + main.height() / 2 - 50));
    manager.UpdateWindowMenu(&menu);
    EXPECT_EQ(menu.actions()[2]->text(), QStringLiteral("Navigator caption ausblenden"));
    // Triggering the action itself also checks that the menu item is connected to the manager.
    menu.actions()[2]->trigger();
    EXPECT_FALSE(holder->Shown());
    manager.ClickPaletteMenuItem(QStringLiteral("Navigator"));
    EXPECT_TRUE(holder->Shown());
    EXPECT_EQ(manager.HolderCount(), 1);
    // Exact names only.
    manager.ClickPaletteMenuItem(QStringLiteral("info"));
    EXPECT_EQ(manager.HolderCount(), 1);

    // A rebuild after a new palette keeps one separator.
    Register(QStringLiteral("Custom1"));
    // No menu is passed, so this works on the one given to UpdateWindowMenu earlier. The new
    // palette comes after the existing ones, at position 4, just before "Last".
    manager.RebuildWindowMenu();
    QStringList rebuilt = expected;
    rebuilt.insert(4, QStringLiteral("MenuPaletteMgrCustom1"));
    EXPECT_EQ(names(), rebuilt);
    manager.ToggleAllPalettes();
    manager.UpdateWindowMenu(&menu);
    EXPECT_EQ(showHideAll.text(), QStringLiteral("Alle &Paletten einblenden"));
}

TEST_F(ManagerFixture, SavingAndFreeingTheArrangement)
{
    int32_t saved = 0;
    int32_t cleared = 0;
    manager.Hooks.SavePaletteArrangement = [&](TCVPaletteManager&) { ++saved; };
    manager.Hooks.ClearFrameReferences = [&] { ++cleared; };
    bool forceDefault = false;
    // CreatePalettes has to run this hook before the load hook, which fetches frame 0 and would
    // get an exception if none were registered.
    manager.Hooks.CreatePaletteFrames = [&](TCVPaletteManager& m) {
        m.RegisterFrame(new TTestPaletteFrame(QStringLiteral("A"), 100, 50));
    };
    manager.Hooks.LoadPaletteArrangement = [&](TCVPaletteManager& m, bool force) {
        forceDefault = force;
        m.NewFrameHolder(true)->AddFrame(m.GetFrame(0));
    };
    // The argument arrives inverted: false here means that the load hook is told to force the
    // default arrangement.
    manager.CreatePalettes(false);
    EXPECT_TRUE(forceDefault);
    EXPECT_EQ(manager.HolderCount(), 1);
    // False skips the saving only. Frames and windows are still freed, and the hook that clears
    // references to them still runs.
    manager.SaveAndFreePalettes(false);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(manager.FrameCount(), 0);
    EXPECT_EQ(manager.HolderCount(), 0);
    EXPECT_EQ(cleared, 1);
    // Creating again after everything was freed must work; this time the load hook is not told to
    // force the default.
    manager.CreatePalettes(true);
    EXPECT_FALSE(forceDefault);
    manager.SaveAndFreePalettes(true);
    EXPECT_EQ(saved, 1);
}

} // namespace
