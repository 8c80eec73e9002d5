#include "palettes/PaletteDockManagerUnit.h"

#include "CVControls/CVCustomizePanel.h"
#include "CVControls/CVTabSet2.h"
#include "PaletteTestFrame.h"
#include "palettes/DockManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window's client area at (100, 100), 1000 x 700, with the three
// docks of a palette manager.
struct DockFixture : public ::testing::Test
{
    TCVDockSite site;
    QWidget* work = new QWidget;
    TCVPaletteManager manager{&site};

    DockFixture()
    {
        PaletteManager = &manager;
        site.SetClient(work);
        site.setGeometry(100, 100, 1000, 700);
        site.show();
        manager.CreateDocks(&site);
        Park();
    }
    ~DockFixture() override
    {
        manager.ClearLayout();
        Flush();
        PaletteManager = nullptr;
    }

    // The cursor away from every dock and window.
    static void Park() { QCursor::setPos(600, 500); }
    static void Flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TCVToolBarPaletteDock* Bar() const { return static_cast<TCVToolBarPaletteDock*>(manager.Dock(0)); }
    TCVPaletteDock* Left() const { return static_cast<TCVPaletteDock*>(manager.Dock(1)); }
    TCVPaletteDock* Right() const { return static_cast<TCVPaletteDock*>(manager.Dock(2)); }

    TCVCustomPaletteFrame* Register(const QString& id, int32_t w = 120, int32_t h = 60)
    {
        auto* frame = new TTestPaletteFrame(id, w, h);
        frame->SetPaletteDragable(true);
        manager.RegisterFrame(frame);
        return frame;
    }
    // The ten built-in palettes in the frame list's order, with sizes of
    // their own.
    void RegisterBuiltIns()
    {
        const QString ids[] = {PaletteIdToolProperties, PaletteIdTools, PaletteIdPreview, PaletteIdInfo,
                               PaletteIdColor,          PaletteIdColorSet, PaletteIdLayer, PaletteIdHistory,
                               PaletteIdSelection,      PaletteIdBrush};
        for (int32_t i = 0; i < 10; ++i)
            Register(ids[i], 150 + 2 * i, 40 + 5 * i);
    }
    TCVCustomPaletteFrame* Frame(const QString& id) const { return manager.GetFrame(manager.IndexOfPalette(id)); }

    // The IDs of a dock item's frames in tab order.
    static QStringList Ids(const TCVPaletteDockSliceItem* item)
    {
        QStringList ids;
        for (const TCVCustomPaletteFrame* frame : item->Frames())
            ids << frame->PaletteID();
        return ids;
    }
    static QStringList Ids(const TCVCustomPaletteFrameHolder* holder)
    {
        QStringList ids;
        for (int32_t i = 0; i < holder->FrameCount(); ++i)
            ids << holder->Frame(i)->PaletteID();
        return ids;
    }
    static QPoint Centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }
    // A floating window at the screen point holding the frames.
    TCVPaletteFrameHolderEx* Window(const QPoint& at, std::initializer_list<TCVCustomPaletteFrame*> frames)
    {
        TCVPaletteFrameHolderEx* holder = manager.NewFrameHolder(true);
        holder->move(at);
        for (TCVCustomPaletteFrame* frame : frames) {
            holder->AddFrame(frame);
            holder->ActivateFrame(holder->FrameCount() - 1);
        }
        return holder;
    }
    // A tab drag from a dock item dropped with the cursor at the point onto
    // the target (nullptr: onto nothing that takes it).
    void DropFromDock(TCVPaletteDockSliceItem* item, const QPoint& cursor, QWidget* target)
    {
        manager.BeginFrameDrag(item->ActiveFrame(), item->TabSet(), item, true);
        QCursor::setPos(cursor);
        item->TabEndDrag(item->TabSet(), target, 0, 0);
        EXPECT_FALSE(manager.FrameDragRunning());
        Flush();
        Park();
    }
    void DropFromWindow(TCVPaletteFrameHolderEx* holder, const QPoint& cursor, QWidget* target)
    {
        manager.BeginFrameDrag(holder->ActiveFrame(), holder->TabSet(), nullptr, true);
        QCursor::setPos(cursor);
        holder->TabEndDrag(holder->TabSet(), target, 0, 0);
        EXPECT_FALSE(manager.FrameDragRunning());
        Flush();
        Park();
    }
};

TEST_F(DockFixture, AFrameInAnEmptyLeftDockMakesThePanelFourPixelsWider)
{
    TCVCustomPaletteFrame* frame = Register(QStringLiteral("A"), 120, 60);
    EXPECT_EQ(Left()->Panel(), nullptr);
    Left()->AddFrame(frame);
    ASSERT_NE(Left()->Panel(), nullptr);
    ASSERT_EQ(Left()->SliceCount(), 1);
    TCVPaletteDockSlice* slice = Left()->Slice(0);
    ASSERT_EQ(slice->ItemCount(), 1);
    EXPECT_EQ(Left()->Panel()->width(), 124);
    EXPECT_EQ(slice->Kind(), 1);
    EXPECT_EQ(slice->Width(), 122);
    EXPECT_EQ(slice->Height(), 2 + (16 + 60) + 2);
    // The strip stands at (2, 2), the frame below it.
    TCVPaletteDockSliceItem* item = slice->Item(0);
    EXPECT_EQ(item->TabSet()->geometry(), QRect(2, 2, 120, 16));
    EXPECT_EQ(frame->parentWidget(), Left()->Panel());
    EXPECT_EQ(frame->pos(), QPoint(2, 18));
    EXPECT_EQ(item->ItemRect(), QRect(2, 2, 120, 60));
    // The panel stands at the site's left edge and the work area beside it.
    EXPECT_EQ(Left()->Panel()->geometry(), QRect(0, 0, 124, 700));
    EXPECT_EQ(work->geometry(), QRect(124, 0, 876, 700));
    EXPECT_TRUE(Left()->HoldsFrame(frame));
    EXPECT_EQ(manager.FindDockOfFrame(frame), Left());
}

TEST_F(DockFixture, TheRightDocksSlicesCountFromItsOuterEdge)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"), 58, 40);
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"), 78, 40);
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"), 50, 30);
    Right()->AddFrameAt(0, 0, a);
    Right()->AddFrameAt(1, 0, b);
    Right()->AddFrameAt(0, 7, c); // a missing item is appended
    ASSERT_EQ(Right()->SliceCount(), 2);
    EXPECT_EQ(Right()->Slice(0)->Width(), 60);
    EXPECT_EQ(Right()->Slice(1)->Width(), 80);
    EXPECT_EQ(Right()->Slice(0)->Position(), 1);
    EXPECT_EQ(Right()->Slice(1)->Position(), 0);
    EXPECT_EQ(Right()->SliceOffset(1), 80);
    EXPECT_EQ(Right()->SliceOffset(0), 0);
    EXPECT_EQ(Right()->Panel()->width(), 142);
    EXPECT_EQ(a->pos(), QPoint(82, 18));
    EXPECT_EQ(b->pos(), QPoint(2, 18));
    // The second item of slice A stands below the first.
    ASSERT_EQ(Right()->Slice(0)->ItemCount(), 2);
    EXPECT_EQ(c->pos(), QPoint(82, 2 + 16 + 40 + 2 + 16));
    EXPECT_EQ(Right()->Panel()->geometry(), QRect(1000 - 142, 0, 142, 700));
    EXPECT_EQ(work->geometry(), QRect(0, 0, 1000 - 142, 700));
    // The left dock's slices follow each other from its left edge.
    TCVCustomPaletteFrame* d = Register(QStringLiteral("D"), 58, 40);
    TCVCustomPaletteFrame* e = Register(QStringLiteral("E"), 78, 40);
    Left()->AddFrameAt(0, 0, d);
    Left()->AddFrameAt(1, 0, e);
    EXPECT_EQ(d->pos(), QPoint(2, 18));
    EXPECT_EQ(e->pos(), QPoint(62, 18));
}

TEST_F(DockFixture, RemovingFramesDropsEmptyItemsAndSlices)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"));
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"));
    TCVCustomPaletteFrame* d = Register(QStringLiteral("D"), 90, 50);
    Left()->AddFrameAt(0, 0, a);
    Left()->AddFrameAt(0, 0, b);
    Left()->AddFrameAt(0, 1, c);
    Left()->AddFrameAt(1, 0, d);
    ASSERT_EQ(Left()->SliceCount(), 2);
    EXPECT_EQ(Left()->Panel()->width(), 122 + 92 + 2);

    // A tab of two: the item stays and shows its last tab.
    Left()->RemoveFrame(b);
    ASSERT_EQ(Left()->Slice(0)->ItemCount(), 2);
    EXPECT_EQ(Ids(Left()->Slice(0)->Item(0)), QStringList {QStringLiteral("A")});
    EXPECT_EQ(a->parentWidget(), Left()->Panel());
    EXPECT_EQ(b->parentWidget(), nullptr);
    // The only frame of an item: the item goes, the one below moves up.
    Left()->RemoveFrame(a);
    ASSERT_EQ(Left()->Slice(0)->ItemCount(), 1);
    EXPECT_EQ(c->pos(), QPoint(2, 18));
    // The only frame of a slice: the slice goes and the dock is laid out again.
    Left()->RemoveFrame(c);
    ASSERT_EQ(Left()->SliceCount(), 1);
    EXPECT_EQ(d->pos(), QPoint(2, 18));
    EXPECT_EQ(Left()->Panel()->width(), 94);
    // The last frame: no slice is left and the panel keeps 0 width.
    Left()->RemoveFrame(d);
    Flush();
    EXPECT_EQ(Left()->SliceCount(), 0);
    ASSERT_NE(Left()->Panel(), nullptr);
    EXPECT_EQ(Left()->Panel()->width(), 0);
    EXPECT_EQ(Left()->FrameCount(), 0);
    // A frame the dock does not hold changes nothing.
    Left()->RemoveFrame(a);
    EXPECT_EQ(Left()->FrameCount(), 0);
}

TEST_F(DockFixture, WhichFramesTheDocksAccept)
{
    TCVCustomPaletteFrame* options = Register(PaletteIdToolProperties);
    TCVCustomPaletteFrame* tools = Register(PaletteIdTools, 60, 200);
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"));
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"));
    // Slice 0 of the left dock holds the tools, slice 1 of the right a general frame.
    Left()->AddFrameAt(0, 0, tools);
    Right()->AddFrameAt(0, 0, c);
    const QPoint overTools = Centre(tools);
    const QPoint overGeneral = Centre(c);
    const QPoint nowhere(600, 500);
    TCVPaletteFrameHolderEx* pair = Window(QPoint(400, 300), {a, b});

    struct Case
    {
        TCVCustomPaletteDock* dock;
        TCVCustomPaletteFrame* frame;
        QPoint cursor;
        bool expected;
    };
    const Case cases[] = {
        {Left(), options, nowhere, false},    // the tool options never go into a side dock
        {Left(), b, nowhere, false},          // the active frame of a window of two
        {Left(), tools, nowhere, true},       // no slice under the cursor
        {Left(), tools, overTools, true},     // a tool slice takes the tools
        {Right(), tools, overGeneral, false}, // a general slice does not
        {Right(), options, overGeneral, false},
        {Bar(), options, nowhere, true},      // the bar takes only the tool options
        {Bar(), tools, nowhere, false},
    };
    for (const Case& c : cases) {
        QCursor::setPos(c.cursor);
        EXPECT_EQ(c.dock->CanAccept(c.frame), c.expected)
            << c.dock->DockName().toStdString() << " " << c.frame->PaletteID().toStdString() << " at "
            << c.cursor.x() << "," << c.cursor.y();
    }
    // Over the tool slice, another frame is refused.
    pair->RemoveFrame(b);
    QCursor::setPos(overTools);
    EXPECT_FALSE(Left()->CanAccept(b));
    EXPECT_TRUE(Left()->RefusesFrameAtCursor(b));
    EXPECT_FALSE(Left()->RefusesFrameAtCursor(tools));
    // A bar that holds the tool options takes nothing more.
    Park();
    Bar()->AddFrame(options);
    EXPECT_FALSE(Bar()->CanAccept(options));
}

TEST_F(DockFixture, TheDefaultArrangement)
{
    RegisterBuiltIns();
    manager.ResetLayout();
    // The tool options on the bar along the top.
    ASSERT_EQ(Bar()->FrameCount(), 1);
    TCVCustomPaletteFrame* options = Frame(PaletteIdToolProperties);
    EXPECT_EQ(Bar()->Frames().front(), options);
    ASSERT_NE(Bar()->Panel(), nullptr);
    EXPECT_TRUE(Bar()->Visible());
    EXPECT_EQ(Bar()->Panel()->geometry(), QRect(0, 0, 1000, options->height() + 2));
    EXPECT_EQ(options->pos(), QPoint(11, 0));
    EXPECT_EQ(Bar()->Grip()->geometry(), QRect(2, 2, 9, options->height() - 4));
    EXPECT_EQ(Bar()->GetSize(), QSize(1000, options->height() + 2));
    // The tools alone on the left.
    ASSERT_EQ(Left()->SliceCount(), 1);
    EXPECT_EQ(Left()->Slice(0)->Kind(), 2);
    EXPECT_EQ(Ids(Left()->Slice(0)->Item(0)), QStringList {PaletteIdTools});
    // Brushes; colour and colour set; layers and history on the right.
    ASSERT_EQ(Right()->SliceCount(), 1);
    TCVPaletteDockSlice* slice = Right()->Slice(0);
    ASSERT_EQ(slice->ItemCount(), 3);
    EXPECT_EQ(Ids(slice->Item(0)), QStringList {PaletteIdBrush});
    EXPECT_EQ(Ids(slice->Item(1)), (QStringList {PaletteIdColor, PaletteIdColorSet}));
    EXPECT_EQ(Ids(slice->Item(2)), (QStringList {PaletteIdLayer, PaletteIdHistory}));
    EXPECT_EQ(slice->Item(1)->ActiveIndex(), 0);
    EXPECT_EQ(slice->Item(2)->ActiveIndex(), 0);
    EXPECT_EQ(slice->Item(2)->ActiveFrame(), Frame(PaletteIdLayer));
    EXPECT_EQ(Frame(PaletteIdHistory)->parentWidget(), nullptr) << "only the active tab is on the panel";
    // Items one below the other, each as high as its strip and active frame.
    const int32_t brushHeight = Frame(PaletteIdBrush)->height();
    const int32_t colorHeight = Frame(PaletteIdColor)->height();
    EXPECT_EQ(slice->Item(1)->TabSet()->y(), 2 + 16 + brushHeight + 2);
    EXPECT_EQ(slice->Item(2)->TabSet()->y(), 2 + 16 + brushHeight + 2 + 16 + colorHeight + 2);
    // The resizable ones keep their width here; the widest sets the slice.
    EXPECT_EQ(slice->Width(), Frame(PaletteIdBrush)->width() + 2);
    // Navigator, info and saved selections are nowhere.
    for (const QString& id : {PaletteIdPreview, PaletteIdInfo, PaletteIdSelection}) {
        EXPECT_EQ(Frame(id)->parentWidget(), nullptr) << id.toStdString();
        EXPECT_FALSE(Frame(id)->isVisible()) << "no window of its own";
        EXPECT_EQ(manager.FindDockOfFrame(Frame(id)), nullptr);
    }
    EXPECT_EQ(manager.HolderCount(), 0);
    // The work area lies between the docks, below the bar.
    EXPECT_EQ(work->geometry(), QRect(Left()->Panel()->width(), options->height() + 2,
                                      1000 - Left()->Panel()->width() - Right()->Panel()->width(),
                                      700 - options->height() - 2));

    // Rearranged, then reset: the same arrangement again.
    DropFromDock(slice->Item(0), QPoint(500, 400), nullptr);
    ASSERT_EQ(manager.HolderCount(), 1);
    manager.ResetLayout();
    Flush();
    EXPECT_EQ(manager.HolderCount(), 0);
    ASSERT_EQ(Right()->SliceCount(), 1);
    EXPECT_EQ(Ids(Right()->Slice(0)->Item(0)), QStringList {PaletteIdBrush});
    EXPECT_EQ(Right()->Slice(0)->ItemCount(), 3);
}

TEST_F(DockFixture, TheDefaultArrangementAfterHidingAllShowsTheDocks)
{
    RegisterBuiltIns();
    manager.ResetLayout();
    manager.ToggleAllPalettes();
    EXPECT_FALSE(Right()->Panel()->isVisible());
    EXPECT_FALSE(Bar()->Panel()->isVisible());
    manager.ResetLayout();
    for (TCVCustomPaletteDock* dock : {static_cast<TCVCustomPaletteDock*>(Bar()), static_cast<TCVCustomPaletteDock*>(Left()),
                                       static_cast<TCVCustomPaletteDock*>(Right())}) {
        EXPECT_TRUE(dock->Visible()) << dock->DockName().toStdString();
    }
    EXPECT_TRUE(Right()->Panel()->isVisible());
    EXPECT_TRUE(Bar()->Panel()->isVisible());
    // Hidden and shown again, they come back.
    manager.ToggleAllPalettes();
    manager.ToggleAllPalettes();
    EXPECT_TRUE(Right()->Panel()->isVisible());
    EXPECT_TRUE(Left()->Panel()->isVisible());
    EXPECT_TRUE(Bar()->Panel()->isVisible());
}

TEST_F(DockFixture, TheDefaultArrangementTakesWhicheverPalettesExist)
{
    Register(PaletteIdTools, 60, 200);
    Register(PaletteIdHistory);
    Register(PaletteIdLayer);
    manager.ApplyDefaultDockLayout();
    EXPECT_EQ(Bar()->FrameCount(), 0);
    EXPECT_EQ(Bar()->Panel(), nullptr);
    ASSERT_EQ(Right()->SliceCount(), 1);
    ASSERT_EQ(Right()->Slice(0)->ItemCount(), 1);
    EXPECT_EQ(Ids(Right()->Slice(0)->Item(0)), (QStringList {PaletteIdLayer, PaletteIdHistory}));
    EXPECT_EQ(Right()->Slice(0)->Item(0)->ActiveFrame(), Frame(PaletteIdLayer));
    // Found ignoring case.
    EXPECT_EQ(Left()->Slice(0)->Item(0)->ActiveFrame(), Frame(QStringLiteral("tools")));
}

TEST_F(DockFixture, APanelMadeWhileLoadingWaitsForShowPending)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVCustomPaletteFrame* options = Register(PaletteIdToolProperties);
    Left()->SetLoading(true);
    Bar()->SetLoading(true);
    Left()->AddFrameAt(0, 0, a);
    Bar()->AddFrame(options);
    Left()->SetLoading(false);
    Bar()->SetLoading(false);
    EXPECT_TRUE(Left()->Panel()->isHidden());
    EXPECT_TRUE(Bar()->Panel()->isHidden());
    EXPECT_EQ(work->geometry(), QRect(0, 0, 1000, 700));
    manager.ShowPalettes();
    EXPECT_FALSE(Left()->Panel()->isHidden());
    EXPECT_FALSE(Bar()->Panel()->isHidden());
    EXPECT_EQ(work->x(), 124);
    EXPECT_EQ(work->y(), 62);
}

TEST_F(DockFixture, ShowingAndHidingDockedPalettes)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"));
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"), 120, 30);
    Left()->AddFrameAt(0, 0, a);
    Left()->AddFrameAt(0, 0, b);
    Left()->AddFrameAt(0, 1, c);
    Left()->SetActiveTab(0, 0, 0);
    TCVPaletteDockSliceItem* item = Left()->Slice(0)->Item(0);
    EXPECT_EQ(item->ActiveFrame(), a);
    // Hiding a tab that is not shown changes nothing.
    Left()->SetFrameVisible(b, false);
    EXPECT_TRUE(item->Visible());
    EXPECT_EQ(item->ActiveFrame(), b) << "a visible item selects the frame's tab";
    // Hiding the active frame hides the whole item; the item below moves up.
    Left()->SetFrameVisible(b, false);
    EXPECT_FALSE(item->Visible());
    EXPECT_FALSE(Left()->IsFrameVisible(a));
    EXPECT_EQ(c->pos(), QPoint(2, 18));
    // Showing a tab that is not active shows the item with that tab.
    Left()->SetFrameVisible(a, true);
    EXPECT_TRUE(item->Visible());
    EXPECT_EQ(item->ActiveFrame(), a);
    EXPECT_EQ(c->pos(), QPoint(2, 2 + 16 + 60 + 2 + 16));
    // Out-of-range tabs are ignored.
    Left()->SetActiveTab(0, 0, 5);
    Left()->SetActiveTab(3, 0, 0);
    EXPECT_EQ(item->ActiveFrame(), a);
    // Through the Window menu's logic of the manager.
    TCVPaletteDockAccess* dock = manager.FindDockOfFrame(c);
    ASSERT_EQ(dock, Left());
    dock->SetFrameVisible(c, !dock->IsFrameVisible(c));
    EXPECT_FALSE(Left()->Slice(0)->Item(1)->Visible());
}

TEST_F(DockFixture, TheDockZones)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"), 120, 60);
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"), 120, 60);
    Left()->AddFrameAt(0, 0, a);
    Right()->AddFrameAt(0, 0, b);
    // Screen x of the site's left edge is 100: the left strip is x 220..229
    // (just right of the 120 + 2 wide slice... at the slices' summed width).
    const int32_t leftStrip = 100 + 122;
    const int32_t rightStripEnd = 100 + 1000 - 122;
    struct Case
    {
        TCVCustomPaletteDock* dock;
        QPoint point;
        int32_t windowWidth;
        bool expected;
    };
    const Case cases[] = {
        {Left(), {leftStrip, 300}, 0, true},
        {Left(), {leftStrip + 9, 799}, 0, true},
        {Left(), {leftStrip + 10, 300}, 0, false},
        {Left(), {leftStrip - 1, 300}, 0, false},
        {Left(), {leftStrip, 800}, 0, false},
        {Right(), {rightStripEnd - 1, 300}, 0, true},
        {Right(), {rightStripEnd - 10, 300}, 0, true},
        {Right(), {rightStripEnd, 300}, 0, false},
        {Right(), {rightStripEnd - 200, 300}, 190, true}, // the window's right edge reaches the strip
        {Bar(), {100, 100}, 0, true},
        {Bar(), {149, 124}, 0, true},
        {Bar(), {150, 124}, 0, false},
        {Bar(), {100, 125}, 0, false},
    };
    TCVPaletteFrameHolderEx* window = Window(QPoint(300, 300), {Register(QStringLiteral("W"), 190 - 6, 40)});
    for (const Case& c : cases) {
        EXPECT_EQ(c.dock->HitTest(c.windowWidth > 0 ? window : nullptr, c.point.x(), c.point.y()), c.expected)
            << c.dock->DockName().toStdString() << " " << c.point.x() << "," << c.point.y();
    }
    ASSERT_EQ(window->width(), 190);
    // With the cursor over a slice, a point on an item with fewer than three
    // frames lands; on a full item only when it lies in the strip too.
    const QPoint onItem = Centre(a);
    QCursor::setPos(onItem);
    EXPECT_TRUE(Left()->HitTest(nullptr, onItem.x(), onItem.y()));
    Left()->AddFrameAt(0, 0, Register(QStringLiteral("C")));
    Left()->AddFrameAt(0, 0, Register(QStringLiteral("D")));
    EXPECT_FALSE(Left()->HitTest(nullptr, onItem.x(), onItem.y()));
    EXPECT_TRUE(Left()->HitTest(nullptr, leftStrip, 300));
}

TEST_F(DockFixture, DroppingAWindowAtADockDocksItsFrame)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"));
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"));
    TCVPaletteFrameHolderEx* single = Window(QPoint(104, 300), {a});
    QPointer<TCVPaletteFrameHolderEx> guard(single);
    // The move notification of the window's caption drag.
    QCursor::setPos(110, 305);
    manager.PaletteMoved(single, msMoving);
    EXPECT_EQ(Left()->FrameCount(), 0) << "only the end of a move docks";
    manager.PaletteMoved(single, msEnd);
    EXPECT_TRUE(Left()->HoldsFrame(a));
    EXPECT_EQ(manager.HolderCount(), 0);
    EXPECT_NE(guard, nullptr) << "freed after its move notification";
    Flush();
    EXPECT_EQ(guard, nullptr);
    // A window of two is never docked by dropping it.
    TCVPaletteFrameHolderEx* pair = Window(QPoint(104 + 124, 300), {b, c});
    QCursor::setPos(230, 305);
    manager.PaletteMoved(pair, msEnd);
    EXPECT_EQ(Ids(pair), (QStringList {QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(Left()->FrameCount(), 1);
    // Outside every zone the window stays where it was dropped.
    pair->RemoveFrame(c);
    pair->move(500, 400);
    QCursor::setPos(505, 405);
    manager.PaletteMoved(pair, msEnd);
    EXPECT_EQ(pair->pos(), QPoint(500, 400));
    EXPECT_EQ(manager.HolderCount(), 1);
    // Its right edge at the right dock's strip: docked on the right.
    pair->move(100 + 1000 - 5 - pair->width(), 400);
    manager.PaletteMoved(pair, msEnd);
    EXPECT_TRUE(Right()->HoldsFrame(b));
}

TEST_F(DockFixture, DraggingTabsOutOfADock)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"));
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"), 120, 40);
    TCVCustomPaletteFrame* tools = Register(PaletteIdTools, 60, 200);
    Left()->AddFrameAt(0, 0, tools);
    Right()->AddFrameAt(0, 0, a);
    Right()->AddFrameAt(0, 1, b);
    Right()->AddFrameAt(0, 1, c);
    TCVPaletteDockSlice* slice = Right()->Slice(0);

    // Onto the other item of the slice: it joins as the last tab.
    TCVPaletteDockSliceItem* first = slice->Item(0);
    TCVPaletteDockSliceItem* second = slice->Item(1);
    DropFromDock(first, Centre(second->TabSet()), second->TabSet());
    ASSERT_EQ(slice->ItemCount(), 1);
    EXPECT_EQ(Ids(slice->Item(0)), (QStringList {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(slice->Item(0)->ActiveFrame(), a);
    EXPECT_EQ(Right()->FrameCount(), 3);

    // An item that holds three takes no fourth: the frame floats at the cursor.
    TCVCustomPaletteFrame* d = Register(QStringLiteral("D"));
    Right()->AddFrameAt(0, 1, d);
    TCVPaletteDockSliceItem* full = slice->Item(0);
    const QPoint onFull = Centre(full->TabSet());
    DropFromDock(slice->Item(1), onFull, full->TabSet());
    ASSERT_EQ(manager.HolderCount(), 1);
    EXPECT_EQ(Ids(manager.Holder(0)), QStringList {QStringLiteral("D")});
    EXPECT_EQ(manager.Holder(0)->pos(), onFull - manager.Holder(0)->ContentOrigin());
    EXPECT_FALSE(Right()->HoldsFrame(d));
    EXPECT_EQ(slice->ItemCount(), 1);

    // Onto the window's tab strip: into that window.
    TCVPaletteFrameHolderEx* window = static_cast<TCVPaletteFrameHolderEx*>(manager.Holder(0));
    full->SetActiveIndex(2);
    DropFromDock(full, Centre(window->TabSet()), window->TabSet());
    EXPECT_EQ(Ids(window), (QStringList {QStringLiteral("D"), QStringLiteral("A")}));
    EXPECT_EQ(window->ActiveFrame(), a);
    EXPECT_EQ(Ids(full), (QStringList {QStringLiteral("B"), QStringLiteral("C")}));

    // Onto nothing with the cursor still over the item: nothing changes.
    DropFromDock(full, Centre(full->ActiveFrame()), nullptr);
    EXPECT_EQ(full->FrameCount(), 2);
    // Onto the other side dock: a new window at the cursor.
    const QPoint overTools = Centre(tools);
    DropFromDock(full, overTools, Left()->Panel());
    EXPECT_EQ(manager.HolderCount(), 2);
    EXPECT_EQ(Ids(manager.Holder(1)), QStringList {QStringLiteral("C")});

    // The tools always go into a tool-palette window of their own.
    TCVPaletteDockSliceItem* toolItem = Left()->Slice(0)->Item(0);
    DropFromDock(toolItem, Centre(window->TabSet()), window->TabSet());
    EXPECT_EQ(Left()->SliceCount(), 0);
    ASSERT_EQ(manager.HolderCount(), 3);
    EXPECT_EQ(manager.Holder(2)->HolderKind(), 2);
    EXPECT_EQ(Ids(manager.Holder(2)), QStringList {PaletteIdTools});
    EXPECT_EQ(Ids(window), (QStringList {QStringLiteral("D"), QStringLiteral("A")}));
}

TEST_F(DockFixture, DraggingTabsWithinADockSplitsIt)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"), 120, 60);
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"), 120, 60);
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"), 120, 60);
    Left()->AddFrameAt(0, 0, a);
    Left()->AddFrameAt(0, 0, b);
    Left()->AddFrameAt(0, 1, c);
    TCVPaletteDockSlice* slice = Left()->Slice(0);
    TCVPaletteDockSliceItem* top = slice->Item(0);
    // Onto the panel below the items: a new item at the end of the slice.
    const QPoint below = Left()->Panel()->mapToGlobal(QPoint(50, 400));
    DropFromDock(top, below, Left()->Panel());
    ASSERT_EQ(slice->ItemCount(), 3);
    EXPECT_EQ(Ids(slice->Item(2)), QStringList {QStringLiteral("B")});
    EXPECT_EQ(Ids(slice->Item(0)), QStringList {QStringLiteral("A")});
    // Onto the panel's margin right of the slices (in the dock's edge
    // strip): a new slice.
    const QPoint margin = Left()->Panel()->mapToGlobal(QPoint(Left()->Panel()->width() - 1, 400));
    DropFromDock(slice->Item(2), margin, Left()->Panel());
    ASSERT_EQ(Left()->SliceCount(), 2);
    EXPECT_EQ(Ids(Left()->Slice(1)->Item(0)), QStringList {QStringLiteral("B")});
    EXPECT_EQ(b->pos(), QPoint(124, 18));
    EXPECT_EQ(Left()->Panel()->width(), 122 + 122 + 2);
    EXPECT_EQ(Left()->FrameCount(), 3);
    // The only frame of the only item of a slice dropped on its own slice:
    // it floats at the cursor.
    const QPoint ownSlice = Left()->Panel()->mapToGlobal(QPoint(124 + 50, 400));
    DropFromDock(Left()->Slice(1)->Item(0), ownSlice, Left()->Panel());
    EXPECT_EQ(Left()->SliceCount(), 1);
    ASSERT_EQ(manager.HolderCount(), 1);
    EXPECT_EQ(Ids(manager.Holder(0)), QStringList {QStringLiteral("B")});
}

TEST_F(DockFixture, DraggingTabsOutOfWindows)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"));
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"));
    TCVCustomPaletteFrame* d = Register(QStringLiteral("D"));
    TCVCustomPaletteFrame* e = Register(QStringLiteral("E"));
    TCVCustomPaletteFrame* docked = Register(QStringLiteral("F"));
    Right()->AddFrameAt(0, 0, docked);
    TCVPaletteFrameHolderEx* source = Window(QPoint(300, 200), {a, b});
    TCVPaletteFrameHolderEx* full = Window(QPoint(600, 200), {c, d, e});

    // Onto the item of a dock: it joins as a tab.
    TCVPaletteDockSliceItem* item = Right()->Slice(0)->Item(0);
    DropFromWindow(source, Centre(item->TabSet()), item->TabSet());
    EXPECT_EQ(Ids(item), (QStringList {QStringLiteral("F"), QStringLiteral("B")}));
    EXPECT_EQ(Ids(source), QStringList {QStringLiteral("A")});
    EXPECT_TRUE(Right()->HoldsFrame(b));

    // Onto a window of three: a new window at the cursor.
    const QPoint onFull = Centre(full->TabSet());
    source->AddFrame(b);
    Right()->RemoveFrame(b);
    source->ActivateFrame(1);
    DropFromWindow(source, onFull, full->TabSet());
    ASSERT_EQ(manager.HolderCount(), 3);
    EXPECT_EQ(Ids(manager.Holder(2)), QStringList {QStringLiteral("B")});
    EXPECT_EQ(full->FrameCount(), 3);

    // Onto another window's strip: into it as its last tab.
    TCVPaletteFrameHolderEx* single = static_cast<TCVPaletteFrameHolderEx*>(manager.Holder(2));
    DropFromWindow(source, Centre(single->TabSet()), single->TabSet());
    EXPECT_EQ(Ids(single), (QStringList {QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(manager.IndexOfHolder(source), -1) << "the window left empty is freed";
    EXPECT_EQ(manager.HolderCount(), 2);

    // The last tab to empty space: the window is freed and a new one made at the cursor.
    QPointer<TCVCustomPaletteFrameHolder> guard(single);
    single->ActivateFrame(0);
    single->RemoveFrame(a);
    manager.RemoveFrameFromHolders(a);
    DropFromWindow(single, QPoint(900, 700), nullptr);
    EXPECT_EQ(guard, nullptr);
    ASSERT_EQ(manager.HolderCount(), 2);
    EXPECT_EQ(Ids(manager.Holder(1)), QStringList {QStringLiteral("B")});
    EXPECT_EQ(manager.Holder(1)->pos(), QPoint(900, 700) - manager.Holder(1)->ContentOrigin());

    // A drop with the cursor inside the source window changes nothing.
    TCVCustomPaletteFrameHolder* last = manager.Holder(1);
    DropFromWindow(static_cast<TCVPaletteFrameHolderEx*>(last), Centre(last), nullptr);
    EXPECT_EQ(Ids(last), QStringList {QStringLiteral("B")});
    // Back into the dock by dropping the window at the dock's edge.
    last->move(100 + 1000 - 124 - 5 - last->width(), 300);
    QCursor::setPos(last->pos() + QPoint(5, 5));
    manager.PaletteMoved(last, msEnd);
    Flush();
    EXPECT_EQ(Right()->SliceCount(), 2);
    EXPECT_TRUE(Right()->HoldsFrame(b));
    EXPECT_EQ(manager.HolderCount(), 1);
}

TEST_F(DockFixture, ADockRefusingTheFrameLeavesItInItsWindow)
{
    TCVCustomPaletteFrame* options = Register(PaletteIdToolProperties);
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    Left()->AddFrameAt(0, 0, a);
    TCVPaletteFrameHolderEx* window = Window(QPoint(400, 300), {options});
    DropFromWindow(window, Centre(a), Left()->Panel());
    EXPECT_EQ(Ids(window), QStringList {PaletteIdToolProperties});
    EXPECT_EQ(manager.HolderCount(), 1);
    EXPECT_EQ(Left()->FrameCount(), 1);
}

TEST_F(DockFixture, TheToolBarGrip)
{
    TCVCustomPaletteFrame* options = Register(PaletteIdToolProperties, 300, 30);
    Bar()->AddFrame(options);
    TCVToolbarDragButton* grip = Bar()->Grip();
    ASSERT_NE(grip, nullptr);
    // Let go inside the bar's zone: nothing.
    Bar()->GripStartDrag();
    ASSERT_TRUE(manager.FrameDragRunning());
    QCursor::setPos(120, 110);
    Bar()->GripEndDrag(grip, nullptr, 0, 0);
    EXPECT_FALSE(manager.FrameDragRunning());
    EXPECT_EQ(Bar()->FrameCount(), 1);
    // Outside: the tool options float in a tool-options window at the cursor.
    QPointer<TCVCustomizePanel> panel(Bar()->Panel());
    Bar()->GripStartDrag();
    QCursor::setPos(400, 400);
    manager.BeginDrop();
    Bar()->GripEndDrag(grip, nullptr, 0, 0);
    manager.EndDrop();
    EXPECT_EQ(Bar()->FrameCount(), 0);
    ASSERT_EQ(manager.HolderCount(), 1);
    EXPECT_EQ(manager.Holder(0)->HolderKind(), 3);
    EXPECT_EQ(manager.Holder(0)->ActiveFrame(), options);
    EXPECT_EQ(manager.Holder(0)->pos(), QPoint(400 - 18, 400 - 3));
    EXPECT_NE(panel, nullptr) << "the bar delivering the drop goes afterwards";
    Flush();
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(work->geometry(), QRect(0, 0, 1000, 700));
    // Dropped back at the top-left corner of the work area, it docks again.
    TCVCustomPaletteFrameHolder* window = manager.Holder(0);
    window->move(105, 105);
    manager.PaletteMoved(window, msEnd);
    Flush();
    EXPECT_EQ(Bar()->FrameCount(), 1);
    EXPECT_EQ(manager.HolderCount(), 0);
}

TEST_F(DockFixture, NoDragWhilePalettesAreBusy)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    Right()->AddFrameAt(0, 0, a);
    bool busy = true;
    manager.Hooks.PalettesBusy = [&] { return busy; };
    TCVPaletteDockSliceItem* item = Right()->Slice(0)->Item(0);
    item->TabStartDrag();
    EXPECT_FALSE(manager.FrameDragRunning());
    busy = false;
    item->TabStartDrag();
    EXPECT_TRUE(manager.FrameDragRunning());
    EXPECT_EQ(manager.DragFrame(), a);
    EXPECT_EQ(manager.DragItem(), item);
    manager.ClearDragState();
    // A frame that may not be dragged.
    a->SetPaletteDragable(false);
    item->TabStartDrag();
    EXPECT_FALSE(manager.FrameDragRunning());
}

TEST_F(DockFixture, AMouseDragMovesATabFromADockIntoAWindow)
{
    TCVCustomPaletteFrame* a = Register(QStringLiteral("A"));
    TCVCustomPaletteFrame* b = Register(QStringLiteral("B"));
    TCVCustomPaletteFrame* c = Register(QStringLiteral("C"));
    Right()->AddFrameAt(0, 0, a);
    Right()->AddFrameAt(0, 0, b);
    TCVPaletteFrameHolderEx* window = Window(QPoint(400, 300), {c});
    QCoreApplication::processEvents();
    TCVTabSet2* strip = Right()->Slice(0)->Item(0)->TabSet();
    const QPoint tab = strip->GetTabRect(strip->GetActiveTab()).center();
    QTest::mousePress(strip, Qt::LeftButton, {}, tab);
    QTest::mouseMove(strip, tab + QPoint(-20, 5));
    ASSERT_TRUE(manager.FrameDragRunning());
    ASSERT_NE(manager.DragObject(), nullptr);
    // The drag image: the outline of a tab standing on the frame.
    const QImage& image = manager.DragObject()->DragImage();
    EXPECT_EQ(image.size(), QSize(b->width(), b->height() + strip->GetTabRect(strip->GetActiveTab()).height()));
    EXPECT_EQ(QApplication::overrideCursor() != nullptr, true);
    const QPoint target = strip->mapFromGlobal(Centre(window->TabSet()));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, target);
    Flush();
    EXPECT_FALSE(manager.FrameDragRunning());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Ids(window), (QStringList {QStringLiteral("C"), QStringLiteral("B")}));
    EXPECT_EQ(Ids(Right()->Slice(0)->Item(0)), QStringList {QStringLiteral("A")});
}

TEST_F(DockFixture, ADockedFrameIsSizedByItsGripInHeightOnly)
{
    auto* frame = new TTestPaletteFrame(QStringLiteral("R"), 150, 100, true);
    frame->SetPaletteMinHeight(40);
    frame->SetPaletteMaxWidth(300);
    manager.RegisterFrame(frame);
    TCVCustomPaletteFrame* below = Register(QStringLiteral("B"), 150, 50);
    Left()->AddFrameAt(0, 0, frame);
    Left()->AddFrameAt(0, 1, below);
    EXPECT_EQ(below->y(), 2 + 16 + 100 + 2 + 16);
    // The limits a docked frame's constrained resize gets.
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    manager.GetFrameSizeLimits(frame, minWidth, minHeight, maxWidth, maxHeight);
    EXPECT_EQ(minWidth, 0) << "no limit of 0 or -1 is passed on";
    EXPECT_EQ(minHeight, 40);
    EXPECT_EQ(maxWidth, 300);
    EXPECT_EQ(maxHeight, 0);

    QCursor::setPos(300, 300);
    manager.StartFrameResize(frame);
    EXPECT_EQ(frame->PaletteMinWidth(), 150);
    EXPECT_EQ(frame->PaletteMaxWidth(), 150);
    EXPECT_EQ(frame->PaletteMaxHeight(), 700 - 18 - 2);
    auto move = [&](int32_t dy, QEvent::Type type) {
        QMouseEvent event(type, QPointF(10, 10), QPointF(300, 300 + dy), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &event);
    };
    move(30, QEvent::MouseMove);
    EXPECT_EQ(frame->size(), QSize(150, 130));
    EXPECT_EQ(below->y(), 2 + 16 + 130 + 2 + 16) << "the items below follow";
    move(-200, QEvent::MouseMove);
    EXPECT_EQ(frame->height(), 40);
    move(2000, QEvent::MouseMove);
    EXPECT_EQ(frame->height(), 680);
    move(2000, QEvent::MouseButtonRelease);
    Flush();
    // The frame's own limits are back.
    EXPECT_EQ(frame->PaletteMinWidth(), -1);
    EXPECT_EQ(frame->PaletteMaxWidth(), 300);
    EXPECT_EQ(frame->PaletteMaxHeight(), -1);
    move(-100, QEvent::MouseMove);
    EXPECT_EQ(frame->height(), 680) << "the sizing ended with the release";
}

TEST(PaletteDragImage, OutlinesATabStandingOnTheFrame)
{
    const QImage image = TPaletteFrameDragObject::BuildDragImage(QSize(100, 50), QRect(20, 0, 40, 15), true);
    ASSERT_EQ(image.size(), QSize(100, 65));
    const QRgb blue = qRgb(0, 0, 255);
    auto blackIn = [&](int32_t x0, int32_t x1, int32_t y) {
        int32_t n = 0;
        for (int32_t x = x0; x <= x1; ++x)
            n += image.pixel(x, y) != blue ? 1 : 0;
        return n;
    };
    EXPECT_GT(blackIn(20, 60, 0), 5) << "the tab's top edge";
    EXPECT_EQ(blackIn(0, 19, 0), 0);
    EXPECT_EQ(blackIn(61, 99, 0), 0);
    EXPECT_GT(blackIn(0, 19, 15), 3) << "the frame's top edge beside the tab";
    EXPECT_EQ(blackIn(21, 59, 15), 0) << "open below the tab";
    EXPECT_GT(blackIn(0, 99, 64), 20);
    EXPECT_EQ(image.pixel(50, 40), blue);
    // From the grip: the frame's box.
    const QImage box = TPaletteFrameDragObject::BuildDragImage(QSize(100, 50), QRect(), false);
    EXPECT_EQ(box.size(), QSize(100, 50));
    int32_t outline = 0;
    for (int32_t x = 0; x < 100; ++x)
        outline += (box.pixel(x, 0) != blue ? 1 : 0) + (box.pixel(x, 49) != blue ? 1 : 0);
    EXPECT_GT(outline, 40);
    EXPECT_EQ(box.pixel(50, 25), blue);
}

} // namespace
