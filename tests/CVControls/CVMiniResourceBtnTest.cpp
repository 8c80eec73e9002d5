/*
 * Tests two buttons that open a pop-up window: one with a list of pictures and captions, and one
 * whose pop-up the owner fills through events. Both fixtures put their button into a shared picker
 * window, record the button's events and open the pop-up with a real click, so Show has to come
 * before Open. The tests check size, position, choice, closing and the order of events. The
 * buttons belong to the window as child widgets, and the fixtures keep plain pointers to them.
 */
#include "CVControls/CVMiniResourceBtn.h"
#include "CVControls/CVPopupBtn.h"

#include "foundation/CVUtilsLib.h"
#include "foundation/MessageManager.h"
#include "presets/GenericPresetLib.h"
#include "PickerTestSupport.h"

#include <QCursor>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

class PickerWindowTest : public ::testing::Test
{
protected:
    void Show() { m_Window.Show(); }
    void Click(QWidget* widget, const QPoint& local) { ClickWidget(widget, local); }

    TPickerWindow m_Window;
};

class MiniResourceBtnTest : public PickerWindowTest
{
protected:
    void SetUp() override
    {
        m_Button = new TCVMiniResourceBtn(m_Window.get());
        m_Button->setGeometry(10, 10, 45, 30);
        m_Images.ImageSize = QSize(32, 32);
        QStringList items;
        // Three pictures of 32 x 32 in different hues, with one caption for each. The button
        // receives the address of m_Images, not a copy made here.
        for (int i = 0; i < 3; ++i) {
            QImage image(32, 32, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 100, 200, 200));
            m_Images.Images.push_back(image);
            items << QStringLiteral("Druck %1").arg(i);
        }
        m_Button->SetItems(items);
        m_Button->SetListImageList(&m_Images);
        m_Button->OnHidePanel = [this](QObject*) { ++m_Hidden; };
        Show();
    }

    void Open()
    {
        Click(m_Button->ArrowButton(), QPoint(7, 14));
        ASSERT_NE(m_Button->Popup(), nullptr);
    }

    TCVMiniResourceBtn* m_Button = nullptr;
    TCVPresetImageList m_Images;
    int m_Hidden = 0;
};

TEST(MiniResourceBtnWidth, WidensOnlyForALongerCaption)
{
    const struct
    {
        int panel, widest, image;
        bool images;
        int expected;
    } cases[] = {
        {250, 240, 32, true, 302}, {250, 150, 32, true, 250}, {250, 188, 32, true, 250},
        {250, 189, 32, true, 251}, {250, 230, 0, false, 260},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCVMiniResourceBtn::ExpandedPopupWidth(c.panel, c.widest, c.image, c.images), c.expected)
            << c.widest;
}

TEST_F(MiniResourceBtnTest, PlainListPopUpWithoutBarOrContentCap)
{
    EXPECT_EQ(m_Button->PanelHeight(), 195);
    m_Button->SetPanelHeight(300);
    Open();
    TPopupForm* popup = m_Button->Popup();
    // Three rows of 33 would cap a resizable pop-up far lower.
    EXPECT_EQ(popup->size(), QSize(250, 300));
    EXPECT_EQ(m_Button->PopupGaugeBar(), nullptr);
    // The list's frame is inset by 8 pixels on each side, so 250 x 300 leaves 234 x 284.
    EXPECT_EQ(m_Button->PopupList()->parentWidget()->geometry(), QRect(8, 8, 250 - 16, 300 - 16));

    // The active row is filled up to one pixel short of the list's width.
    QImage image(popup->size(), QImage::Format_RGB32);
    popup->render(&image);
    QListWidget* list = m_Button->PopupList();
    // The pop-up is rendered into an image with its own origin, so the row's corner is mapped from
    // the list's viewport to the pop-up first.
    const QPoint rightOfRow = list->viewport()->mapTo(popup, list->visualItemRect(list->item(0)).topLeft()) +
                              QPoint(list->width() - 3, 3);
    EXPECT_EQ(QColor(image.pixel(rightOfRow)), ClassColorToQColor(clActiveCaption));

    // No resizing: the grip's corner does not start a drag.
    const QPoint grip(popup->width() - 10, popup->height() - 10);
    QCursor::setPos(popup->mapToGlobal(grip));
    QTest::mousePress(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
    EXPECT_FALSE(m_Button->PopupResizing());
    QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);

    // A release over an item chooses it and closes.
    Click(list->viewport(), list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(m_Button->ActiveItem(), 2);
    EXPECT_EQ(m_Button->Popup(), nullptr);
    EXPECT_EQ(m_Hidden, 1);
    EXPECT_EQ(m_Button->PanelHeight(), 300);

    // Heights below the minimum are raised when the pop-up opens: 20 becomes 40.
    m_Button->SetPanelHeight(20);
    Open();
    EXPECT_EQ(m_Button->Popup()->height(), 40);
}

TEST_F(MiniResourceBtnTest, AutoExpandFollowsTheLongestCaption)
{
    m_Button->SetAutoExpandPopupWidth(true);
    Open();
    EXPECT_EQ(m_Button->Popup()->width(), 250);
    m_Button->ClosePopup(m_Button);

    const QString caption = QStringLiteral("Eine ausgesprochen lange Beschriftung eines Eingabegeräts");
    m_Button->SetItems({QStringLiteral("Kurz"), caption, QStringLiteral("Mittel")});
    Open();
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measure(&scratch);
    measure.setFont(m_Button->Popup()->font());
    const int widest = CanvasTextWidth(measure, caption);
    // Makes sure that the caption really needs more than the standard 250 pixels. The 62 are 32
    // for the image and 30 extra.
    ASSERT_GT(widest + 62, 250);
    EXPECT_EQ(m_Button->Popup()->width(), widest + 62);
    m_Button->ClosePopup(m_Button);

    m_Button->SetAutoExpandPopupWidth(false);
    // The width is worked out anew at each opening, so switching the option off brings back 250
    // although the long caption is still in the list.
    Open();
    EXPECT_EQ(m_Button->Popup()->width(), 250);
}

// With more rows than the list shows, the widened pop-up leaves the longest
// caption its whole width beside the list's scroll bar.
TEST_F(MiniResourceBtnTest, AutoExpandLeavesRoomForTheScrollBar)
{
    m_Button->SetAutoExpandPopupWidth(true);
    // Three rows of 33 need 99 pixels, more than a pop-up 80 high can show, so the scroll bar has
    // to appear.
    m_Button->SetPanelHeight(80);
    const QString caption = QStringLiteral("Eine ausgesprochen lange Beschriftung eines Eingabegeräts");
    QStringList items;
    for (int i = 0; i < int(m_Images.Images.size()); ++i)
        items << (i == 1 ? caption : QStringLiteral("Kurz"));
    m_Button->SetItems(items);
    Open();
    QListWidget* list = m_Button->PopupList();
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measure(&scratch);
    measure.setFont(m_Button->Popup()->font());
    const int widest = CanvasTextWidth(measure, caption);
    const int image = m_Images.ImageSize.width();
    // The caption starts after the image and a sixth of its width.
    EXPECT_GE(list->viewport()->width() - image - image / 6, widest);
    m_Button->ClosePopup(m_Button);
}

class PopupBtnTest : public PickerWindowTest
{
protected:
    void SetUp() override
    {
        m_Button = new TCVPopupBtn(m_Window.get());
        m_Button->setGeometry(100, 10, 30, 24);
        m_Button->OnShowPanel = [this](QObject*) { m_Events << QStringLiteral("show"); };
        // The sender is the new pop-up, not the button, and it is still hidden, so the owner can
        // fill it before it is seen. The content becomes its child; the destroy event checks that
        // it is still there and still belongs to the same pop-up.
        m_Button->OnCreatePanel = [this](QObject* sender) {
            auto* popup = qobject_cast<TPopupForm*>(sender);
            ASSERT_NE(popup, nullptr);
            EXPECT_FALSE(popup->isVisible());
            m_Content = new QWidget(popup);
            m_Events << QStringLiteral("create");
        };
        m_Button->OnDestroyPanel = [this](QObject* sender) {
            EXPECT_EQ(m_Content->parent(), sender);
            m_Events << QStringLiteral("destroy");
        };
        m_Button->OnHidePanel = [this](QObject*) { m_Events << QStringLiteral("hide"); };
        Show();
    }

    void Open()
    {
        Click(m_Button, QPoint(10, 10));
        ASSERT_NE(m_Button->Popup(), nullptr);
    }

    TCVPopupBtn* m_Button = nullptr;
    QWidget* m_Content = nullptr;
    QStringList m_Events;
};

TEST_F(PopupBtnTest, ClickTogglesAndTheOwnerFillsAndEmptiesThePopUp)
{
    Open();
    TPopupForm* popup = m_Button->Popup();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(m_Button->DroppedDown());
    const QPoint corner = m_Button->mapToGlobal(QPoint(0, 0));
    // The pop-up opens directly under the button, whose height is 24, with their left edges
    // aligned.
    EXPECT_EQ(popup->geometry(), QRect(corner.x(), corner.y() + 24, 250, 195));

    // It keeps its size.
    popup->resize(300, 300);
    EXPECT_EQ(popup->size(), QSize(250, 195));

    Click(m_Button, QPoint(10, 10));
    EXPECT_EQ(m_Button->Popup(), nullptr);
    EXPECT_FALSE(m_Button->DroppedDown());
    // The owner's content is torn down before the hide event, so a handler for hiding cannot count
    // on it any more.
    EXPECT_EQ(m_Events, QStringList({"show", "create", "destroy", "hide"}));

    m_Button->OnAllowEdit = [](QObject*, bool& allow) { allow = false; };
    Click(m_Button, QPoint(10, 10));
    EXPECT_EQ(m_Button->Popup(), nullptr);
    // A refused click adds no event at all, not even the one for showing, so the count stays at
    // four.
    EXPECT_EQ(m_Events.size(), 4);
}

TEST_F(PopupBtnTest, TheButtonShiftedFourPixelsLeftKeepsItOpen)
{
    Open();
    TCVMessage message;
    message.Message = WM_LBUTTONDOWN;
    const struct
    {
        int x;
        bool open;
    } cases[] = {{-4, true}, {30 - 5, true}, {30 - 4, false}};
    for (const auto& c : cases) {
        if (m_Button->Popup() == nullptr)
            Open();
        // The message carries no position, so the cursor has to be in place before it is
        // dispatched.
        QCursor::setPos(m_Button->mapToGlobal(QPoint(c.x, 5)));
        DispatchToMessageManager(message);
        EXPECT_EQ(m_Button->Popup() != nullptr, c.open) << c.x;
    }
    // The last case closed the pop-up, so it is opened again to test -5, the first column left of
    // the area.
    Open();
    QCursor::setPos(m_Button->mapToGlobal(QPoint(-5, 5)));
    DispatchToMessageManager(message);
    EXPECT_EQ(m_Button->Popup(), nullptr);
}

} // namespace
