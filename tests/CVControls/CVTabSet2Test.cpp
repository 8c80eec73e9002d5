/*
 * Checks a tab strip and its two-arrow scroller through layout numbers, mouse, menu and tool tip
 * events, and the pixels of rendered images. The fixture places a strip of 300 by 30 in a larger
 * window and writes the change and selection callbacks into one log string, so that their order
 * can be compared. Adding tabs or changing properties is followed by LayoutTabs or a rendering
 * before positions are read or clicked. Many expected numbers come from tabs held at a width of
 * 100 with an edge of 20, which makes them start 80 apart.
 */
#include "CVControls/CVTabSet2.h"

#include "foundation/CVExceptions.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "presets/GenericPresetLib.h"
#include "support/LanguageFileWriter.h"
#include "support/KeepPicture.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Wide enough to reach the maximum tab width, so that the expected positions do not depend on the
// font of the machine.
const QString LongCaption = QStringLiteral("A caption far too long for any tab of this strip");

// The magenta ground keeps unpainted pixels from passing for a colour of the widget.
// QWidget::render draws child widgets too, so an image of the strip can include its scroller.
QImage Render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget->render(&image);
    return image;
}

// Gives an opaque value that can be compared directly with an opaque pixel of a rendered image.
QRgb Rgb(TClassColor colour)
{
    return ClassColorToQColor(colour).rgb();
}

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white;
// alpha is left out. The tests allow small distances for gradients and smoothed edges.
int Distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

class TabSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Window = std::make_unique<QWidget>();
        m_Window->resize(400, 60);
        m_Tabs = new TCVTabSet2(m_Window.get());
        m_Tabs->setGeometry(0, 0, 300, 30);
        m_Tabs->OnTabChanged = [this](QObject*, int32_t oldIndex, int32_t newIndex) {
            m_Log += QStringLiteral("changed %1>%2;").arg(oldIndex).arg(newIndex);
        };
        // TabIndex() is read inside the callback, so the log also shows whether the index had
        // already moved when the event fired.
        m_Tabs->OnTabSelected = [this](QObject*, TCVTab2* tab, bool selected) {
            m_Log += QStringLiteral("selected %1=%2 index %3;").arg(tab->Index()).arg(selected).arg(m_Tabs->TabIndex());
        };
        m_Window->show();
    }

    // The image index of -1 gives tabs without a picture.
    void AddTabs(int count, const QString& caption = LongCaption)
    {
        for (int i = 0; i < count; ++i)
            m_Tabs->AddTab(caption, -1, i);
    }

    // A point on the tab row inside the tab, clear of the flanks.
    QPoint InTab(int index) const
    {
        // Left and Width are read as the last layout left them, so LayoutTabs must have run after
        // the tabs were added.
        const TCVTab2* tab = m_Tabs->Tabs().GetItem(index);
        return QPoint(tab->Left() + tab->Width() / 2, m_Tabs->height() - 5);
    }

    std::unique_ptr<QWidget> m_Window;
    // Owned by m_Window as its child.
    TCVTabSet2* m_Tabs = nullptr;
    QString m_Log;
};

TEST_F(TabSetTest, TabsOverlapByTheEdgeAndOnlyWholeTabsFit)
{
    struct Case
    {
        int controlWidth;
        bool scroller;
        int tabCount;
        int fitting;
        // The number of tabs whose position is checked: those that fit and the one cut off by the
        // right limit, if there is one. At a width of 60 no tab fits, yet the first is still laid
        // out.
        int laidOut;
    } cases[] = {
        // Right limit 280: tabs end at x = 80, 160, 240, 320.
        {300, false, 5, 3, 4},
        {300, true, 5, 3, 4},
        // Right limit 207 with the scroller's room taken.
        {280, true, 5, 2, 3},
        {280, false, 5, 3, 4},
        {300, false, 2, 2, 2},
        // A tab ending exactly on the right limit fits, and no further tab is laid out.
        {260, false, 5, 3, 3},
        {60, false, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controlWidth << " scroller " << c.scroller << " tabs " << c.tabCount);
        // The strip is shared by the rows, so the tabs of the row before have to go first.
        m_Tabs->Tabs().Clear();
        m_Tabs->resize(c.controlWidth, 30);
        m_Tabs->SetShowScroller(c.scroller);
        m_Tabs->SetMaxTabWidth(100);
        AddTabs(c.tabCount);
        m_Tabs->LayoutTabs();
        EXPECT_EQ(m_Tabs->FittingTabCount(), c.fitting);
        for (int i = 0; i < c.laidOut; ++i) {
            EXPECT_EQ(m_Tabs->Tabs().GetItem(i)->Left(), 80 * i);
            EXPECT_EQ(m_Tabs->Tabs().GetItem(i)->Width(), 100);
        }
        EXPECT_EQ(m_Tabs->Scroller()->Min(), 0);
        // The scroller's position is the first visible tab, so its maximum is the number of tabs
        // that do not fit: 5 tabs with 3 fitting give 2.
        EXPECT_EQ(m_Tabs->Scroller()->Max(), c.tabCount - c.fitting);
        // The tab row takes the lower 24 of the 30 pixels, and the width of 100 includes both
        // edges.
        EXPECT_EQ(m_Tabs->GetTabRect(m_Tabs->Tabs().GetItem(0)), QRect(0, 6, 100, 24));
    }
    EXPECT_TRUE(m_Tabs->GetTabRect(nullptr).isEmpty());
}

TEST_F(TabSetTest, TabWidthFollowsCaptionCloseCrossAndImage)
{
    TCVPresetImageList images;
    images.ImageSize = QSize(12, 10);
    images.Images.assign(2, QImage(12, 10, QImage::Format_ARGB32));
    // Wide enough for both tabs at their natural width, so neither position is affected by the
    // right limit.
    m_Tabs->resize(2000, 30);
    m_Tabs->AddTab(QStringLiteral("Pinsel"), -1, 0);
    m_Tabs->AddTab(QStringLiteral("Farbe"), 1, 0);
    // The strip takes its tab widths from this font, so the expected widths have to be measured
    // with the same one.
    const QFontMetricsF metrics(m_Tabs->MeasuringFont().Font);
    const int caption0 = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Pinsel"))));
    const int caption1 = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Farbe"))));
    struct Case
    {
        bool closeTab;
        bool withImages;
        int edge;
        // The width is the caption plus two edges plus 10, so 50 at an edge of 20. The close cross
        // adds 10 and an image 12 + 4 = 16. With an edge of 8 and a cross this is 16 + 10 + 10 =
        // 36. The first tab has no image index and so gains nothing from the images.
        int width0, width1;
    } cases[] = {
        {false, false, 20, caption0 + 50, caption1 + 50},
        {true, false, 20, caption0 + 60, caption1 + 60},
        {false, true, 20, caption0 + 50, caption1 + 50 + 16},
        {true, true, 8, caption0 + 36, caption1 + 36 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "close " << c.closeTab << " images " << c.withImages << " edge " << c.edge);
        m_Tabs->SetCloseTab(c.closeTab);
        m_Tabs->SetImages(c.withImages ? &images : nullptr);
        m_Tabs->SetEdgeWidth(c.edge);
        m_Tabs->LayoutTabs();
        EXPECT_EQ(m_Tabs->Tabs().GetItem(0)->Width(), c.width0);
        EXPECT_EQ(m_Tabs->Tabs().GetItem(1)->Width(), c.width1);
        // The second tab starts one edge before the first one ends.
        EXPECT_EQ(m_Tabs->Tabs().GetItem(1)->Left(), c.width0 - c.edge);
    }
}

TEST_F(TabSetTest, MeasuringFontIsTheWidestWithModifiedThenSelectedWinningTies)
{
    TCVTabFont small = m_Tabs->Font();
    small.Font.setPointSizeF(small.Font.pointSizeF() / 2);
    TCVTabFont large = m_Tabs->Font();
    large.Font.setPointSizeF(large.Font.pointSizeF() * 2);
    const TCVTabFont normal = m_Tabs->Font();
    struct Case
    {
        // In the first row all fonts are equally wide and the modified one wins. Once that is
        // narrower, the selected font wins its tie with the normal one, and the normal font is
        // left when both others are narrower.
        const char* name;
        TCVTabFont selected, modified;
        int expected; // 0 font, 1 selected, 2 modified
    } cases[] = {
        {"all equal", normal, normal, 2},
        {"modified narrow, selected equal", normal, small, 1},
        {"both narrow", small, small, 0},
        {"selected wide, modified equal", large, normal, 1},
        {"selected wide, modified narrow", large, small, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Tabs->SetSelectedFont(c.selected);
        m_Tabs->SetModifiedFont(c.modified);
        const TCVTabFont* expected[] = {&m_Tabs->Font(), &m_Tabs->SelectedFont(), &m_Tabs->ModifiedFont()};
        // Compares addresses, not fonts: with equal fonts a comparison by value could not tell
        // which of the three was picked.
        EXPECT_EQ(&m_Tabs->MeasuringFont(), expected[c.expected]);
    }
}

// With the strip's own fonts (the selected caption bold) every caption is
// shown whole, selected or not, with and without the close cross and images.
TEST_F(TabSetTest, CaptionsShowWholeInEveryState)
{
    TCVPresetImageList images;
    images.ImageSize = QSize(12, 10);
    images.Images.assign(1, QImage(12, 10, QImage::Format_ARGB32));
    m_Tabs->resize(2000, 30);
    m_Tabs->SetTabHeight(15);
    const QStringList captions {QStringLiteral("Farbfelder"), QStringLiteral("Werkzeugeigenschaften"),
                                QStringLiteral("Ebenen"), QStringLiteral("WWWWWWWW")};
    for (const QString& caption : captions)
        m_Tabs->AddTab(caption, 0, 0);
    // Runs through all 16 combinations of cross, images and selected tab, because each of them
    // changes the room or the font of a caption.
    for (const bool closeTab : {false, true})
        for (const bool withImages : {false, true})
            for (int selected = 0; selected < captions.size(); ++selected) {
                SCOPED_TRACE(testing::Message() << "close " << closeTab << " images " << withImages << " selected "
                                                << selected);
                m_Tabs->SetCloseTab(closeTab);
                m_Tabs->SetImages(withImages ? &images : nullptr);
                m_Tabs->SetTabIndex(selected);
                m_Tabs->LayoutTabs();
                // Checks the unselected tabs as well, since a tab must hold its caption in either
                // state.
                for (int i = 0; i < captions.size(); ++i)
                    EXPECT_EQ(m_Tabs->ShownCaption(*m_Tabs->Tabs().GetItem(i)).toStdString(), captions[i].toStdString()) << i;
            }
    // A tab held narrower than its caption still cuts it.
    m_Tabs->SetMaxTabWidth(40);
    m_Tabs->LayoutTabs();
    EXPECT_NE(m_Tabs->ShownCaption(*m_Tabs->Tabs().GetItem(1)), captions[1]);
}

TEST_F(TabSetTest, TabIndexFiresChangedBeforeAndSelectedAfterAndChecksItsRange)
{
    AddTabs(3);
    m_Tabs->OnTabChanged = [this](QObject*, int32_t oldIndex, int32_t newIndex) {
        // Before the selection: the new tab is not selected yet.
        m_Log += QStringLiteral("changed %1>%2 sel %3;")
                     .arg(oldIndex)
                     .arg(newIndex)
                     .arg(newIndex >= 0 && m_Tabs->Tabs().GetItem(newIndex)->Selected());
    };
    // Three steps show the order: the change is announced while the old selection still stands,
    // then the index moves, then the old tab is deselected and the new one selected. From -1 there
    // is no old tab to deselect, and to -1 there is no new one to select.
    m_Tabs->SetTabIndex(1);
    EXPECT_EQ(m_Log, QStringLiteral("changed -1>1 sel 0;selected 1=1 index 1;"));
    m_Log.clear();
    m_Tabs->SetTabIndex(2);
    EXPECT_EQ(m_Log, QStringLiteral("changed 1>2 sel 0;selected 1=0 index 2;selected 2=1 index 2;"));
    EXPECT_EQ(m_Tabs->GetActiveTab(), m_Tabs->Tabs().GetItem(2));
    m_Log.clear();
    m_Tabs->SetTabIndex(-1);
    EXPECT_EQ(m_Log, QStringLiteral("changed 2>-1 sel 0;selected 2=0 index -1;"));
    EXPECT_EQ(m_Tabs->GetActiveTab(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_Tabs->Tabs().GetItem(i)->Selected());

    m_Log.clear();
    // With three tabs the valid values run from -1 to 2, so 3 and -2 lie just outside. The
    // exception has to come before the callbacks and before the index changes, which the empty log
    // and the index of -1 confirm afterwards.
    for (const int bad : {3, -2, 100}) {
        try {
            m_Tabs->SetTabIndex(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const ECVException& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Tab index out of bounds"));
        }
    }
    EXPECT_EQ(m_Log, QString());
    EXPECT_EQ(m_Tabs->TabIndex(), -1);
}

TEST_F(TabSetTest, ClickingSelectsAndTheSelectedTabAgainFiresNothing)
{
    m_Tabs->SetMaxTabWidth(100);
    AddTabs(3);
    m_Tabs->LayoutTabs();
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, InTab(1));
    EXPECT_EQ(m_Log, QStringLiteral("changed -1>1;selected 1=1 index 1;"));
    m_Log.clear();
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, InTab(1));
    QTest::mouseDClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, InTab(1));
    EXPECT_EQ(m_Log, QString());
    // A right click and a click above the tab row select nothing.
    QTest::mouseClick(m_Tabs, Qt::RightButton, Qt::NoModifier, InTab(0));
    // The tab row starts at y = 6, so y = 2 lies above it.
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, QPoint(InTab(0).x(), 2));
    EXPECT_EQ(m_Log, QString());
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, InTab(0));
    // On a click the old tab is deselected while TabIndex() still gives the old index 1. With
    // SetTabIndex the index has already moved by then, so a handler for the selection cannot rely
    // on either state.
    EXPECT_EQ(m_Log, QStringLiteral("changed 1>0;selected 1=0 index 1;selected 0=1 index 0;"));
    EXPECT_EQ(m_Tabs->TabIndex(), 0);
}

TEST_F(TabSetTest, CloseCrossHitBoxHotTrackingAndClose)
{
    m_Tabs->SetMaxTabWidth(100);
    AddTabs(2);
    TCVTab2* closed = nullptr;
    // The handler just notes the tab and does not remove it, so tab 0 is still there for the next
    // point.
    m_Tabs->OnTabClose = [&](QObject*, TCVTab2* tab) { closed = tab; };
    m_Tabs->LayoutTabs();
    // Tab 0 spans 0..100 with the edge at 80; the row starts at y = 6.
    EXPECT_EQ(m_Tabs->CloseRect(m_Tabs->Tabs().GetItem(0)), QRect(QPoint(71, 13), QPoint(81, 22)));
    struct Case
    {
        QPoint point;
        bool onCross;
    } cases[] = {
        {{71, 13}, true}, {{81, 22}, true}, {{76, 18}, true},
        {{70, 18}, false}, {{82, 18}, false}, {{76, 12}, false}, {{76, 23}, false},
    };

    // Without close crosses the area only selects.
    for (const Case& c : cases) {
        QTest::mouseMove(m_Tabs, c.point);
        QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, c.point);
    }
    EXPECT_EQ(closed, nullptr);
    EXPECT_EQ(m_Tabs->HotCloseTab(), nullptr);
    EXPECT_EQ(m_Tabs->TabIndex(), 0);

    m_Tabs->SetCloseTab(true);
    m_Tabs->LayoutTabs();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        closed = nullptr;
        QTest::mouseMove(m_Tabs, c.point);
        // Moving the mouse alone makes the cross hot; the click after it closes.
        EXPECT_EQ(m_Tabs->HotCloseTab(), c.onCross ? m_Tabs->Tabs().GetItem(0) : nullptr);
        QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, c.point);
        EXPECT_EQ(closed, c.onCross ? m_Tabs->Tabs().GetItem(0) : nullptr);
    }
    // A release of any button closes.
    closed = nullptr;
    QTest::mouseClick(m_Tabs, Qt::RightButton, Qt::NoModifier, QPoint(76, 18));
    EXPECT_EQ(closed, m_Tabs->Tabs().GetItem(0));

    // The hot cross is drawn red.
    QTest::mouseMove(m_Tabs, QPoint(76, 18));
    const QImage hot = Render(m_Tabs);
    // Still over tab 0 but away from its cross, so only the hot state differs between the two
    // images.
    QTest::mouseMove(m_Tabs, QPoint(30, 18));
    const QImage cold = Render(m_Tabs);
    // The cross of tab 0: from (73, 14) to (80, 21) with the row from 6 to 30.
    EXPECT_LT(Distance(hot.pixel(77, 18), qRgb(255, 0, 0)), 60);
    // Pixel (77, 18) lies near the middle of the cross, where its strokes meet. The tolerance of
    // 60 leaves room for smoothing.
    EXPECT_LT(Distance(cold.pixel(77, 18), Rgb(m_Tabs->TabCloseColor())), 60);
    KeepPicture(hot, QStringLiteral("cvtabset2-hotcross"));
}

// A left click anywhere in the strip fires OnClick, before the close cross
// does its work; other buttons and a press dragged out of the strip do not.
TEST_F(TabSetTest, ALeftClickFiresOnClickBeforeTheCloseCross)
{
    m_Tabs->SetMaxTabWidth(100);
    m_Tabs->SetCloseTab(true);
    AddTabs(2);
    m_Tabs->LayoutTabs();
    QStringList log;
    m_Tabs->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, m_Tabs);
        log << QStringLiteral("click");
    };
    m_Tabs->OnTabClose = [&](QObject*, TCVTab2*) { log << QStringLiteral("close"); };
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, InTab(1));
    // Above the tab row no tab is hit, but the strip still reports the click.
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, QPoint(InTab(0).x(), 2));
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, QPoint(76, 18));
    // Three left clicks give three entries, and the last one, on the cross, adds the close after
    // its click.
    EXPECT_EQ(log, QStringList({"click", "click", "click", "close"}));
    log.clear();
    QTest::mouseClick(m_Tabs, Qt::RightButton, Qt::NoModifier, InTab(1));
    QTest::mousePress(m_Tabs, Qt::LeftButton, Qt::NoModifier, InTab(1));
    // The release lies left of the strip, so the press does not count as a click.
    QTest::mouseRelease(m_Tabs, Qt::LeftButton, Qt::NoModifier, QPoint(-5, 5));
    EXPECT_EQ(log, QStringList());
}

// The hot close cross goes cold when the mouse leaves the strip.
TEST_F(TabSetTest, TheHotCloseCrossGoesColdWhenTheMouseLeaves)
{
    m_Tabs->SetMaxTabWidth(100);
    m_Tabs->SetCloseTab(true);
    AddTabs(2);
    m_Tabs->LayoutTabs();
    QTest::mouseMove(m_Tabs, QPoint(76, 18));
    ASSERT_EQ(m_Tabs->HotCloseTab(), m_Tabs->Tabs().GetItem(0));
    // Sent by hand, as the simulated mouse moves stay inside the strip.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_Tabs, &leave);
    EXPECT_EQ(m_Tabs->HotCloseTab(), nullptr);
    const QImage cold = Render(m_Tabs);
    EXPECT_LT(Distance(cold.pixel(77, 18), Rgb(m_Tabs->TabCloseColor())), 60);
}

TEST_F(TabSetTest, ScrollerRangeRules)
{
    TCVTab2Scroller scroller;
    struct Step
    {
        // 'M' sets the maximum, 'm' the minimum and 'p' the position; the last three columns are
        // the state expected afterwards. The steps build on each other.
        char what;
        int value;
        int min, max, position;
    } steps[] = {
        {'M', 5, 0, 5, 0},  {'m', 5, 0, 5, 0},  {'m', 2, 2, 5, 2}, {'p', 9, 2, 5, 5},
        {'M', 1, 2, 5, 5},  {'M', 3, 2, 3, 3},  {'M', 2, 2, 2, 2}, {'m', 1, 1, 2, 2},
        {'p', -4, 1, 2, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.what << " " << s.value);
        if (s.what == 'M')
            scroller.SetMax(s.value);
        else if (s.what == 'm')
            scroller.SetMin(s.value);
        else
            scroller.SetPosition(s.value);
        EXPECT_EQ(scroller.Min(), s.min);
        EXPECT_EQ(scroller.Max(), s.max);
        EXPECT_EQ(scroller.Position(), s.position);
    }
    EXPECT_EQ(scroller.size(), QSize(32, 16));
}

TEST_F(TabSetTest, ScrollArrowsShowOnlyWhileTheyCanScrollAndMoveTheFirstTab)
{
    m_Tabs->SetMaxTabWidth(100);
    m_Tabs->SetShowScroller(true);
    AddTabs(5);
    TCVTab2Scroller* scroller = m_Tabs->Scroller();
    std::vector<TScrollButton> clicks;
    m_Tabs->OnScrollButtonClick = [&](QObject*, TScrollButton button) { clicks.push_back(button); };
    m_Tabs->LayoutTabs();
    // Placed 34 pixels from the right end and centred in the height: x = 266, y = 7.
    EXPECT_EQ(scroller->geometry(), QRect(300 - 33 - 1, 15 - 8, 32, 16));
    EXPECT_TRUE(scroller->isVisible());

    const QRgb arrow = Rgb(scroller->ArrowColor());
    // Looks for the exact arrow colour at one point in each half of the scroller and returns left
    // and right. An arrow that cannot scroll is not drawn.
    auto arrows = [&] {
        const QImage image = Render(scroller);
        return std::make_pair(image.pixel(9, 8) == arrow, image.pixel(22, 8) == arrow);
    };
    // Three of the five tabs fit, so the position runs from 0 to 2. At 0 there is nothing to the
    // left.
    EXPECT_EQ(arrows(), std::make_pair(false, true));

    // A left press at the minimum does nothing.
    QTest::mousePress(scroller, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(scroller->HeldButton(), -1);
    QTest::mouseRelease(scroller, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_TRUE(clicks.empty());

    // Held and drawn pressed; a release outside the button does not scroll.
    QTest::mousePress(scroller, Qt::LeftButton, Qt::NoModifier, QPoint(24, 8));
    EXPECT_EQ(scroller->HeldButton(), int(sbRight));
    EXPECT_EQ(Render(scroller).pixel(17, 1), Rgb(scroller->DownColor()));
    QTest::mouseMove(scroller, QPoint(8, 8));
    // The button stays held while the mouse is over the other half, but being outside it is enough
    // to cancel the scroll on release.
    EXPECT_FALSE(scroller->MouseInside());
    QTest::mouseRelease(scroller, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(m_Tabs->FirstVisibleTab(), 0);

    QTest::mouseClick(scroller, Qt::LeftButton, Qt::NoModifier, QPoint(24, 8));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], sbRight);
    EXPECT_EQ(m_Tabs->FirstVisibleTab(), 1);
    // The click has already changed the first visible tab; the tabs get their new places from this
    // layout.
    m_Tabs->LayoutTabs();
    EXPECT_EQ(m_Tabs->Tabs().GetItem(1)->Left(), 0);
    EXPECT_EQ(arrows(), std::make_pair(true, true));
    QTest::mouseClick(scroller, Qt::LeftButton, Qt::NoModifier, QPoint(24, 8));
    m_Tabs->LayoutTabs();
    EXPECT_EQ(m_Tabs->FirstVisibleTab(), 2);
    // Position 2 is the maximum, so the right arrow goes and the left one stays.
    EXPECT_EQ(arrows(), std::make_pair(true, false));
    // At the end the right button no longer scrolls.
    QTest::mouseClick(scroller, Qt::LeftButton, Qt::NoModifier, QPoint(24, 8));
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_EQ(m_Tabs->FirstVisibleTab(), 2);
    // Clicking the first visible tab selects it (hit tests start there).
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, QPoint(50, 25));
    EXPECT_EQ(m_Tabs->TabIndex(), 2);
    QTest::mouseClick(scroller, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(clicks.back(), sbLeft);
    EXPECT_EQ(m_Tabs->FirstVisibleTab(), 1);

    // The list-menu button moves the scroller left.
    QMenu menu;
    m_Tabs->SetListMenu(&menu);
    // The button takes 25 pixels, so the scroller moves from x = 266 to 241.
    EXPECT_EQ(scroller->x(), 300 - 33 - 25 - 1);
}

TEST_F(TabSetTest, PaintsBackgroundUnselectedTabsRightToLeftBaseLineThenSelectedTab)
{
    // Empty captions: tabs of width 50 at 0, 30 and 60.
    AddTabs(3, QString());
    m_Tabs->Tabs().GetItem(1)->SetModified(true);
    // Tab 2 now covers 60 to 110, tab 1 is drawn in the modified colours and tab 0 in the plain
    // ones, so the three can be told apart by colour.
    m_Tabs->SetTabIndex(2);
    const QImage image = Render(m_Tabs);
    KeepPicture(image, QStringLiteral("cvtabset2"));
    ASSERT_EQ(m_Tabs->Tabs().GetItem(2)->Left(), 60);
    const int h = m_Tabs->height();
    // Background gradient above the tabs.
    EXPECT_LT(Distance(image.pixel(5, 0), Rgb(m_Tabs->BackgroundStartColor())), 8);
    EXPECT_LT(Distance(image.pixel(250, h - 2), Rgb(m_Tabs->BackgroundStopColor())), 8);
    // Unselected tabs lie under the base line; the selected one covers it.
    EXPECT_EQ(image.pixel(20, h - 1), Rgb(m_Tabs->BaseLineColor()));
    EXPECT_EQ(image.pixel(250, h - 1), Rgb(m_Tabs->BaseLineColor()));
    // x = 85 is the middle of the selected tab. The base line must be missing there, and the tab's
    // own lower colour must show just above.
    EXPECT_GT(Distance(image.pixel(85, h - 1), Rgb(m_Tabs->BaseLineColor())), 40);
    EXPECT_LT(Distance(image.pixel(85, h - 2), Rgb(m_Tabs->SelectedTabStopColor())), 24);
    // Where tab 0 and the modified tab 1 overlap, tab 0 lies on top.
    EXPECT_LT(Distance(image.pixel(40, h - 3), Rgb(m_Tabs->TabStopColor())), 24);
    EXPECT_LT(Distance(image.pixel(55, h - 3), Rgb(m_Tabs->ModifiedTabStopColor())), 24);
    // The top edge of a tab carries the border colour under the fill's edge.
    const QRgb edge = image.pixel(25, h - 24);
    const QRgb below = image.pixel(25, h - 22);
    EXPECT_LT(qGray(edge), qGray(below) - 20);
    // Between two tabs near the top the background shows.
    EXPECT_LT(Distance(image.pixel(40, h - 23), image.pixel(40, 0)), 24);
}

// A tab laid out for its caption (with close cross and image) shows the
// caption whole: the caption's ink in the tab (the pixels that change with
// the caption's colour) is that of the whole caption, not of a shortened one.
TEST_F(TabSetTest, ATabShowsItsWholeCaptionBesideCrossAndImage)
{
    TCVPresetImageList images;
    images.ImageSize = QSize(12, 10);
    images.Images.assign(1, QImage(12, 10, QImage::Format_ARGB32));
    // A new QImage holds undefined pixels, so it is cleared before it is drawn.
    images.Images[0].fill(Qt::transparent);
    m_Tabs->resize(1200, 30);
    m_Tabs->SetCloseTab(true);
    // Counts the pixels that differ between two images of equal size. If these differ in the text
    // colour alone, the count is the area the text covers.
    const auto ink = [](const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return count;
    };
    const auto withColour = [&](const QColor& colour) {
        TCVTabFont font = m_Tabs->Font();
        // Red goes into the lowest byte, green into the second and blue into the third, the
        // reverse of a QRgb.
        font.Color = TClassColor(uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16);
        m_Tabs->SetFont(font);
        return Render(m_Tabs);
    };
    for (const bool withImage : {false, true}) {
        m_Tabs->SetImages(withImage ? &images : nullptr);
        for (const QString& caption : {QStringLiteral("Bild 1.cvd"), QStringLiteral("Unbenannt-12"),
                                       QStringLiteral("Wasserfarben")}) {
            m_Tabs->Tabs().Clear();
            m_Tabs->AddTab(caption, withImage ? 0 : -1, 0);
            m_Tabs->AddTab(QStringLiteral("x"), -1, 0);
            // Selecting the second tab makes the first one use the normal font, whose colour is
            // being changed. The "x" tab is there for this purpose.
            m_Tabs->SetTabIndex(1);
            // The compiler may run the two calls in either order, which does not matter because
            // the count is the same both ways.
            const int inkShown = ink(withColour(Qt::black), withColour(Qt::red));
            // The same caption drawn alone, whole and shortened by the ellipsis.
            const QFont& font = m_Tabs->Font().Font;
            const QFontMetricsF metrics(font);
            // One pixel less than the caption needs forces the smallest possible cut, the hardest
            // one to tell from the whole caption.
            const QString cut = metrics.elidedText(caption, Qt::ElideRight, metrics.horizontalAdvance(caption) - 1);
            const auto alone = [&](const QString& text, const QColor& colour) {
                QImage image(300, 30, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setFont(font);
                painter.setPen(colour);
                painter.drawText(QRect(0, 0, 300, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
                return image;
            };
            const int inkFull = ink(alone(caption, Qt::black), alone(caption, Qt::red));
            const int inkCut = ink(alone(cut, Qt::black), alone(cut, Qt::red));
            // If the cut caption did not cover fewer pixels, the comparison below would prove
            // nothing.
            ASSERT_GT(inkFull, inkCut) << caption.toStdString();
            // The limit lies halfway between the two, as smoothing may differ a little inside the
            // tab. With 200 pixels for the whole and 160 for the cut caption, more than 180 are
            // needed.
            EXPECT_GT(inkShown, (inkFull + inkCut) / 2) << caption.toStdString() << " image " << withImage;
        }
    }
}

TEST_F(TabSetTest, LongCaptionIsCutInsideItsTab)
{
    m_Tabs->SetMaxTabWidth(60);
    m_Tabs->AddTab(QStringLiteral("A"), -1, 0);
    m_Tabs->AddTab(LongCaption, -1, 0);
    m_Tabs->SetTabIndex(1);
    const QImage withText = Render(m_Tabs);
    KeepPicture(withText, QStringLiteral("cvtabset2-ellipsis"));
    // Blanks: a caption as wide, without ink.
    m_Tabs->Tabs().GetItem(1)->SetCaption(QString(LongCaption.size(), QLatin1Char(' ')));
    const QImage without = Render(m_Tabs);
    const TCVTab2* tab = m_Tabs->Tabs().GetItem(1);
    // There must be room to the left of the caption, so that text running out on that side would
    // be noticed.
    ASSERT_GT(tab->Left(), 20);
    bool textInside = false;
    for (int y = 6; y < 30; ++y)
        for (int x = 0; x < withText.width(); ++x) {
            // With an edge of 20 on both sides a tab of 60 leaves 20 pixels for the caption.
            const bool inCaptionRoom = x >= tab->Left() + 20 && x < tab->Left() + tab->Width() - 20;
            if (withText.pixel(x, y) == without.pixel(x, y))
                continue;
            ASSERT_TRUE(inCaptionRoom) << "caption drawn at " << x << "," << y;
            textInside = true;
        }
    // Without this check a caption that is not drawn at all would pass.
    EXPECT_TRUE(textInside);
}

TEST_F(TabSetTest, ListMenuContextMenuAndHint)
{
    m_Tabs->SetMaxTabWidth(100);
    AddTabs(2);
    m_Tabs->Tabs().GetItem(1)->SetCaption(QStringLiteral("Zweite"));
    m_Tabs->setToolTip(QStringLiteral("Leiste"));
    m_Tabs->LayoutTabs();

    QMenu list;
    list.addAction(QStringLiteral("Eins"));
    m_Tabs->SetListMenu(&list);
    const QRect glyph = m_Tabs->ListMenuRect();
    // For a strip of 300 by 30 this gives x = 280 and y = 9.
    EXPECT_EQ(glyph, QRect(300 - 17 - 3, (30 - 11) / 2, 17, 11));
    // One pixel left of the glyph, which must not open the menu.
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, glyph.topLeft() - QPoint(1, 0));
    EXPECT_FALSE(list.isVisible());
    QTest::mouseClick(m_Tabs, Qt::LeftButton, Qt::NoModifier, glyph.center());
    // The menu has to open without blocking, otherwise the click above would not return while it
    // is shown.
    EXPECT_TRUE(list.isVisible());
    // An open popup would take the mouse events that follow.
    list.hide();

    TCVTab2* askedTab = nullptr;
    QPoint askedPos;
    int asked = 0;
    m_Tabs->OnBeforeShowPopupMenu = [&](QObject*, TCVTab2* tab, const QPoint& pos) {
        ++asked;
        askedTab = tab;
        askedPos = pos;
    };
    QContextMenuEvent request(QContextMenuEvent::Mouse, InTab(1), m_Tabs->mapToGlobal(InTab(1)));
    QApplication::sendEvent(m_Tabs, &request);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedTab, m_Tabs->Tabs().GetItem(1));
    EXPECT_EQ(askedPos, InTab(1));
    // The callback is asked even though no popup menu is set, but the event is then left for
    // others to handle.
    EXPECT_FALSE(request.isAccepted());
    QMenu context;
    context.addAction(QStringLiteral("Schließen"));
    m_Tabs->SetPopupMenu(&context);
    QContextMenuEvent above(QContextMenuEvent::Mouse, QPoint(10, 1), m_Tabs->mapToGlobal(QPoint(10, 1)));
    QApplication::sendEvent(m_Tabs, &above);
    // Above the tab row there is no tab to report, and the menu still opens.
    EXPECT_EQ(askedTab, nullptr);
    EXPECT_TRUE(above.isAccepted());
    EXPECT_TRUE(context.isVisible());
    context.hide();

    // Over a tab the hint is the tab's caption; elsewhere it is the strip's own tool tip.
    for (const auto& [point, hint] : {std::make_pair(InTab(1), QStringLiteral("Zweite")),
                                      std::make_pair(QPoint(10, 1), QStringLiteral("Leiste"))}) {
        QHelpEvent help(QEvent::ToolTip, point, m_Tabs->mapToGlobal(point));
        QApplication::sendEvent(m_Tabs, &help);
        EXPECT_EQ(QToolTip::text(), hint);
        // Clears the text, so that the next round cannot pass with the hint of this one.
        QToolTip::hideText();
    }
}

TEST_F(TabSetTest, FormTranslationTranslatesCaptionsAndHint)
{
    QTemporaryDir dir;
    const QString languages = JoinPath(dir.path(), QStringLiteral("Languages"));
    ASSERT_TRUE(ForceFoldersChecked(languages));
    ASSERT_TRUE(WriteLanguageFile(JoinPath(languages, QStringLiteral("Corvenna_EN.lng")),
                                  MakeLanguageFile(lfkMain, 1033,
                                                   {{QStringLiteral("Pinsel"), 0, QStringLiteral("Brush")},
                                                    {QStringLiteral("Seiten"), 0, QStringLiteral("Pages")}})));
    TCVLanguageManager manager(QString(), dir.path());
    ASSERT_TRUE(manager.Loaded());
    // A global pointer to a local object. It is set after the last ASSERT, which would leave the
    // test early, and has to be cleared before the manager is destroyed.
    LanguageManager = &manager;
    m_Tabs->AddTab(QStringLiteral("Pinsel"), -1, 0);
    m_Tabs->AddTab(QString(), -1, 0);
    m_Tabs->AddTab(QStringLiteral("Papier"), -1, 0);
    m_Tabs->setToolTip(QStringLiteral("Seiten"));
    // Called for the window, so the strip has to be reached as its child.
    TranslateForm(m_Window.get());
    LanguageManager = nullptr;
    EXPECT_EQ(m_Tabs->Tabs().GetItem(0)->Caption(), QStringLiteral("Brush"));
    // An empty caption stays empty, and "Papier", which has no entry in the language file, keeps
    // its text.
    EXPECT_EQ(m_Tabs->Tabs().GetItem(1)->Caption(), QString());
    EXPECT_EQ(m_Tabs->Tabs().GetItem(2)->Caption(), QStringLiteral("Papier"));
    EXPECT_EQ(m_Tabs->toolTip(), QStringLiteral("Pages"));
}

} // namespace
