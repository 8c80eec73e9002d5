/*
 * Checks the palette windows from the inside out: the frame with its limits and design size, the
 * bare window with its grip, caption and shown flag, and the holder that puts several frames
 * behind one tab strip. Frames are added to a holder, and activating one places it in the window,
 * detaches the one before and fits the window around it. The sizes follow from the parts: 3 pixels
 * of border, content from 18 down, and with the tab strip from 34. Frames belong to the test, so
 * they are removed from the holder before they are destroyed.
 */
#include "palettes/CVPaletteFrameHolder.h"

#include "CVControls/CVTabSet2.h"
#include "PaletteTestFrame.h"
#include "palettes/CVPaletteForm.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// -1 stands for no limit. The design size is taken once, in AfterConstruction, together with the
// single OnCreate call; the later resize to 10 by 10 must not alter it.
TEST(PaletteFrame, StartsUnlimitedAndRecordsItsDesignSize)
{
    int32_t created = 0;
    TCVPaletteFrame frame;
    frame.OnCreate = [&](QObject* sender) {
        EXPECT_EQ(sender, &frame);
        ++created;
    };
    EXPECT_EQ(frame.PaletteMinWidth(), -1);
    EXPECT_EQ(frame.PaletteMaxHeight(), -1);
    EXPECT_FALSE(frame.PaletteResizeable());
    EXPECT_FALSE(frame.PaletteDragable());
    frame.resize(140, 90);
    frame.AfterConstruction();
    frame.resize(10, 10);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(frame.DesignWidth(), 140);
    EXPECT_EQ(frame.DesignHeight(), 90);
}

TEST(PaletteFrame, FontFollowsThePixelDensity)
{
    struct Case { int32_t size, ppi, expected; };
    // The size is scaled by 96 / ppi and rounded to a whole number: 9 at 120 gives 7.2 and so 7,
    // 10 at 144 gives 6.67 and so 7. The half case, 6 at 128, is 4.5 and gives 4.
    const Case cases[] = {{9, 96, 9}, {9, 120, 7}, {10, 144, 7}, {6, 128, 4}, {10, 192, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(PaletteFontSizeForDpi(c.size, c.ppi), c.expected) << c.size << " at " << c.ppi;
}

// The offsets mark a box of 16 by 16 pixels: in a 200 by 150 window it runs from 180 to 195 across
// and from 130 to 145 down. The last four pixels on the right and bottom do not belong to it.
TEST(PaletteForm, SizeGripBoxExcludesItsRightAndBottomEdges)
{
    struct Case { QPoint fromCorner; bool sizing; };
    // Offsets from (width, height).
    const Case cases[] = {{{-20, -20}, true}, {{-5, -5}, true}, {{-4, -4}, false}, {{-21, -10}, false},
                          {{-10, -4}, false}};
    for (const Case& c : cases) {
        // A new window for each case, so no cursor shape or sizing state carries over from the
        // previous one.
        TCVPaletteForm form;
        form.resize(200, 150);
        form.show();
        const QPoint at = QPoint(200, 150) + c.fromCorner;
        QTest::mouseMove(&form, at);
        EXPECT_EQ(form.cursor().shape() == Qt::SizeVerCursor, c.sizing) << at.x() << "," << at.y();
        QTest::mousePress(&form, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(form.Sizing(), c.sizing) << at.x() << "," << at.y();
        QTest::mouseRelease(&form, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_FALSE(form.Sizing());
    }
    TCVPaletteForm form;
    form.resize(200, 150);
    form.SetShowSizeGrip(false);
    // This point lies inside the grip box, so only the switched-off grip can keep sizing from
    // starting.
    QTest::mousePress(&form, Qt::LeftButton, Qt::NoModifier, QPoint(185, 135));
    EXPECT_FALSE(form.Sizing());
}

TEST(PaletteForm, CaptionMoveReportsTheEndBeforeTheBegin)
{
    TCVPaletteForm form;
    form.resize(200, 150);
    form.move(100, 100);
    form.show();
    QString log;
    // Collects the status numbers in the order they arrive; one whole drag must give 1, 2, 0.
    form.OnPaletteMove = [&](QObject*, TCVPaletteMoveStatus status) {
        log += QString::number(int(status));
    };
    QTest::mousePress(&form, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(form.CaptionMoving());
    QTest::mouseMove(&form, QPoint(30, 25));
    QTest::mouseRelease(&form, Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
    EXPECT_EQ(log, QStringLiteral("120"));
    EXPECT_FALSE(form.CaptionMoving());
    // The pointer went from (10, 10) to (30, 25), so the window moves by 20 and 15 from its start
    // at (100, 100).
    EXPECT_EQ(form.pos(), QPoint(120, 115));
    // A press below the caption moves nothing.
    log.clear();
    QTest::mousePress(&form, Qt::LeftButton, Qt::NoModifier, QPoint(10, 40));
    QTest::mouseRelease(&form, Qt::LeftButton, Qt::NoModifier, QPoint(10, 40));
    EXPECT_TRUE(log.isEmpty());
}

// The shown flag and the visibility are separate. Closing hides the window but leaves the flag
// set, ShowIfShown does nothing once the flag is cleared, and setting the flag shows the window
// again.
TEST(PaletteForm, ClosingOnlyHides)
{
    TCVPaletteForm form;
    form.show();
    EXPECT_TRUE(form.close() == false || !form.isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Shown());
    form.SetShown(false);
    form.ShowIfShown();
    EXPECT_FALSE(form.isVisible());
    form.SetShown(true);
    EXPECT_TRUE(form.isVisible());
}

TEST(PaletteForm, OrientationMovesTheContentOrigin)
{
    TCVPropertiesPaletteHolder holder;
    EXPECT_EQ(holder.HolderKind(), 3);
    // The properties holder has its wide edge on the left instead of the top, so the two origins
    // mirror each other. The frame of 100 by 50 therefore gives a window of 121 by 56.
    EXPECT_EQ(holder.ContentOrigin(), QPoint(18, 3));
    TCVPaletteFrameHolder tabbed;
    EXPECT_EQ(tabbed.ContentOrigin(), QPoint(3, 18));
    TTestPaletteFrame frame(QStringLiteral("A"), 100, 50);
    holder.AddFrame(&frame);
    holder.ActivateFrame(0);
    EXPECT_EQ(frame.pos(), QPoint(18, 3));
    EXPECT_EQ(holder.size(), QSize(100 + 18 + 3, 50 + 3 + 3));
    holder.RemoveFrame(&frame);
}

// A tabbed window with frames of the given sizes; the window takes them all.
struct TabbedFixture
{
    TCVPaletteFrameHolder holder;
    std::vector<std::unique_ptr<TTestPaletteFrame>> frames;

    // The fixture owns the frame and the holder only refers to it. The returned pointer stays
    // valid when the vector grows, because the frame itself lives on the heap.
    TTestPaletteFrame* Add(const QString& id, int32_t w, int32_t h, bool resizable = false)
    {
        frames.push_back(std::make_unique<TTestPaletteFrame>(id, w, h, resizable));
        holder.AddFrame(frames.back().get());
        return frames.back().get();
    }
    // The body runs before the members are destroyed, so the holder drops each frame before it is
    // freed. A frame the test has already removed may be passed again, as removing an unknown
    // frame changes nothing.
    ~TabbedFixture()
    {
        for (auto& frame : frames)
            holder.RemoveFrame(frame.get());
    }
};

TEST(PaletteFrameHolder, TabbedWindowFitsItsFramesBelowTheStrip)
{
    TabbedFixture f;
    TTestPaletteFrame* a = f.Add(QStringLiteral("A"), 120, 60);
    f.holder.ActivateFrame(0);
    EXPECT_EQ(f.holder.ActiveFrame(), a);
    EXPECT_EQ(a->parentWidget(), &f.holder);
    EXPECT_EQ(a->pos(), QPoint(3, 34));
    EXPECT_EQ(f.holder.size(), QSize(126, 34 + 60 + 3));
    EXPECT_EQ(f.holder.TabSet()->width(), 120);
    // The second frame arrives: the next activation keeps the height for a
    // resizable frame (within its limits) and takes a fixed frame's own.
    TTestPaletteFrame* b = f.Add(QStringLiteral("B"), 150, 200, true);
    // Adding a frame sets this for one activation only. Frame B takes over the 60 pixels of A
    // instead of its own 200, and the flag is cleared afterwards.
    EXPECT_TRUE(f.holder.KeepHeight());
    f.holder.ActivateFrame(1);
    EXPECT_EQ(a->parentWidget(), nullptr);
    EXPECT_EQ(f.holder.size(), QSize(156, 97));
    EXPECT_EQ(b->height(), 60);
    EXPECT_FALSE(f.holder.KeepHeight());
    // Without a press or a new frame the window fits the frame again.
    f.holder.ActivateFrame(0);
    EXPECT_EQ(f.holder.size(), QSize(126, 97));
    // B was shrunk to 60 by the earlier activation, so its height is restored first; with no
    // height being kept, the window then grows to 34 + 200 + 3 = 237.
    b->resize(150, 200);
    f.holder.ActivateFrame(1);
    EXPECT_EQ(f.holder.size(), QSize(156, 34 + 200 + 3));
    EXPECT_EQ(f.holder.TabSet()->Tabs().Count(), 2);
    EXPECT_EQ(f.holder.TabSet()->Tabs().GetItem(1)->Caption(), QStringLiteral("B caption"));
}

TEST(PaletteFrameHolder, KeepHeightClampsToTheFrameLimits)
{
    struct Case { int32_t minHeight, maxHeight; bool resizable; int32_t expected; };
    // The window shows a 60-pixel frame first; the second frame is 200 high.
    // The window's own limits count the caption and border only, not the tab
    // strip: a maximum frame height of 50 leaves the frame 34 high.
    const Case cases[] = {
        {-1, -1, true, 60}, {80, -1, true, 80}, {-1, 50, true, 34}, {-1, 0, true, 60}, {0, -1, true, 60},
        {80, 50, true, 64}, {-1, -1, false, 200},
    };
    // For a maximum of 50 the window may be 18 + 50 + 3 = 71 high, which leaves the frame 71 - 37
    // = 34. With 80 and 50 together the minimum wins: 101 - 37 = 64. A limit of 0 acts like -1,
    // and a fixed frame ignores the kept height.
    for (const Case& c : cases) {
        TabbedFixture f;
        f.Add(QStringLiteral("A"), 120, 60);
        f.holder.ActivateFrame(0);
        TTestPaletteFrame* b = f.Add(QStringLiteral("B"), 120, 200, c.resizable);
        // The limits are set before the activation, which is where they are applied.
        b->SetPaletteMinHeight(c.minHeight);
        b->SetPaletteMaxHeight(c.maxHeight);
        f.holder.ActivateFrame(1);
        EXPECT_EQ(f.holder.height(), 34 + c.expected + 3) << c.minHeight << " " << c.maxHeight;
        EXPECT_EQ(b->height(), c.expected) << c.minHeight << " " << c.maxHeight;
    }
}

TEST(PaletteFrameHolder, RemovingMovesTheSelectionBack)
{
    struct Case { int32_t frames, active, removed, expectedActive; };
    // The selection moves back by one and stops at 0, whichever frame is removed. In {3, 1, 2, 0}
    // the active frame B stays in the window, yet A becomes active; in {3, 2, 0, 1} the step back
    // lands on the same frame C.
    const Case cases[] = {{2, 0, 0, 0}, {3, 1, 2, 0}, {3, 2, 2, 1}, {3, 0, 1, 0}, {3, 2, 0, 1}};
    for (const Case& c : cases) {
        TabbedFixture f;
        for (int32_t i = 0; i < c.frames; ++i)
            f.Add(QString(QChar('A' + i)), 100 + 10 * i, 50 + 10 * i);
        f.holder.ActivateFrame(c.active);
        // Works out the expected frame from the list of those left, independently of the holder,
        // so a right index with the wrong frame behind it is noticed.
        const QString expectedId = [&] {
            std::vector<QString> left;
            for (int32_t i = 0; i < c.frames; ++i)
                if (i != c.removed)
                    left.push_back(QString(QChar('A' + i)));
            return left[size_t(c.expectedActive)];
        }();
        f.holder.RemoveFrame(f.frames[size_t(c.removed)].get());
        EXPECT_EQ(f.holder.FrameCount(), c.frames - 1);
        EXPECT_EQ(f.frames[size_t(c.removed)]->parentWidget(), nullptr);
        ASSERT_NE(f.holder.ActiveFrame(), nullptr);
        EXPECT_EQ(f.holder.ActiveIndex(), c.expectedActive) << c.frames << c.active << c.removed;
        EXPECT_EQ(f.holder.ActiveFrame()->PaletteID(), expectedId);
        EXPECT_EQ(f.holder.TabSet()->TabIndex(), c.expectedActive);
        EXPECT_EQ(f.holder.TabSet()->Tabs().Count(), c.frames - 1);
    }
}

TEST(PaletteFrameHolder, RemovingTheLastFrameHidesAndUnknownIdsChangeNothing)
{
    TCVPaletteFrameHolder holder;
    holder.SetTag(1);
    TTestPaletteFrame a(QStringLiteral("A"), 100, 50);
    // Its id differs from the real one only in case, and it was never added, so removing it must
    // leave the count at 1.
    TTestPaletteFrame stranger(QStringLiteral("a"), 100, 50);
    holder.AddFrame(&a);
    // Tag 1 shows the window as its first frame arrives.
    EXPECT_TRUE(holder.isVisible());
    EXPECT_EQ(holder.Tag(), 0);
    holder.ActivateFrame(0);
    holder.RemoveFrame(&stranger);
    EXPECT_EQ(holder.FrameCount(), 1);
    EXPECT_EQ(holder.IndexOfFrame(&stranger), -1);
    holder.RemoveFrame(&a);
    EXPECT_EQ(holder.FrameCount(), 0);
    EXPECT_FALSE(holder.Shown());
    EXPECT_FALSE(holder.isVisible());
    EXPECT_EQ(holder.ActiveFrame(), nullptr);
}

TEST(PaletteFrameHolder, ClickingATabSwitchesFramesAndKeepsTheHeight)
{
    TabbedFixture f;
    f.Add(QStringLiteral("A"), 400, 60, true);
    f.holder.ActivateFrame(0);
    TTestPaletteFrame* b = f.Add(QStringLiteral("B"), 400, 90, true);
    TTestPaletteFrame* c = f.Add(QStringLiteral("C"), 400, 40);
    // Uses up the kept height that adding the frames had set, so that the clicks below have to
    // keep the height by themselves.
    f.holder.ActivateFrame(0);
    f.holder.show();
    TCVTabSet2* strip = f.holder.TabSet();
    // The tab rectangles must be current before they are used to aim the clicks.
    strip->LayoutTabs();
    auto click = [&](int32_t tab) {
        const QRect rect = strip->GetTabRect(strip->Tabs().GetItem(tab));
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, rect.center());
    };
    click(1);
    EXPECT_EQ(f.holder.ActiveFrame(), b);
    EXPECT_EQ(b->height(), 60);
    EXPECT_TRUE(f.holder.LimitsFlag());
    click(2);
    EXPECT_EQ(f.holder.ActiveFrame(), c);
    // C is not resizable, so it takes its own 40 pixels even though a click selected it.
    EXPECT_EQ(f.holder.height(), 34 + 40 + 3);
}

TEST(PaletteFrameHolder, ResizingFollowsALimitedResizableFrame)
{
    TabbedFixture f;
    TTestPaletteFrame* a = f.Add(QStringLiteral("A"), 120, 60, true);
    a->SetPaletteMinWidth(100);
    a->SetPaletteMaxHeight(80);
    f.holder.ActivateFrame(0);
    struct Case { int32_t width, height, expectedWidth, expectedHeight; };
    // A minimum frame width of 100 gives a window of at least 106. The maximum height counts
    // caption and border but not the 16 pixels of the strip: 18 + 80 + 3 = 101, leaving the frame
    // 64.
    const Case cases[] = {{50, 60, 106, 60}, {300, 500, 300, 34 + 80 + 3 - 16}, {200, 70, 200, 70}};
    for (const Case& c : cases) {
        f.holder.SetClientSize(c.width, c.height);
        EXPECT_EQ(f.holder.size(), QSize(c.expectedWidth, c.expectedHeight)) << c.width << "x" << c.height;
        EXPECT_EQ(a->width(), c.expectedWidth - 6);
        EXPECT_EQ(a->height(), c.expectedHeight - 34 - 3);
    }
    // A fixed frame sets no limits and keeps its own size.
    a->SetPaletteResizeable(false);
    f.holder.SetClientSize(50, 300);
    EXPECT_EQ(f.holder.size(), QSize(50, 300));
    // 194 is what the last case left, 200 - 6; the narrower window no longer resizes the frame.
    EXPECT_EQ(a->width(), 194);
}

TEST(PaletteFrameHolder, EnablingReachesFramesAndStrip)
{
    TabbedFixture f;
    TTestPaletteFrame* a = f.Add(QStringLiteral("A"), 120, 60);
    TTestPaletteFrame* b = f.Add(QStringLiteral("B"), 120, 60);
    f.holder.ActivateFrame(0);
    f.holder.SetPaletteEnabled(false);
    EXPECT_FALSE(f.holder.PaletteEnabled());
    EXPECT_FALSE(a->isEnabled());
    // B is not the frame on display, so this shows that the holder passes the state to its other
    // frames as well.
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(f.holder.TabSet()->isEnabled());
    f.holder.SetPaletteEnabled(true);
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(f.holder.TabSet()->isEnabled());
}

} // namespace
