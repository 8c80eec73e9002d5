/*
 * Tests a button that shows the active item of a list and opens a pop-up to choose another. The
 * fixture puts it in a window beside a plain push button and counts how often the pop-up is shown
 * and hidden. The tests send input to the native windows and also move the real cursor, because
 * several closing rules depend on where the cursor rests. They cover choosing, the ways a pop-up
 * closes, where it opens, how it is resized and what it paints. Item names and images are kept
 * equal in number, so one index serves both.
 */
#include "CVControls/CVResourceBtn.h"

#include "presets/GenericPresetLib.h"
#include "support/KeepPicture.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Steps of 36 degrees give ten different hues, and item 10 would repeat item 0. Going through
// rgb() turns the HSV colour into an RGB one, as QColor's comparison also looks at the colour
// model and would otherwise never match a pixel.
QColor ItemColour(int i)
{
    return QColor(QColor::fromHsv((i * 36) % 360, 200, 220).rgb());
}

class ResourceBtnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Window = std::make_unique<QWidget>();
        m_Window->setGeometry(0, 0, 400, 300);
        m_Button = new TCVResourceBtn(m_Window.get());
        m_Button->setGeometry(10, 10, 45, 30);
        m_Other = new QPushButton(QStringLiteral("Other"), m_Window.get());
        m_Other->setGeometry(300, 200, 80, 30);
        QObject::connect(m_Other, &QPushButton::pressed, [this] { ++m_OtherPresses; });
        // Fill hands the names to m_Button, so the button has to exist by now.
        Fill(10);
        // The button gets the address, so a later Fill changes the images in place without setting
        // the list again.
        m_Button->SetListImageList(&m_Images);
        m_Button->OnShowPanel = [this](QObject*) { ++m_Shown; };
        m_Button->OnHidePanel = [this](QObject* sender) {
            ++m_Hidden;
            m_HideSender = sender;
        };
        m_Window->show();
        // The helpers send input to native window handles, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window.get()));
    }

    // The window goes first and explicitly. As the first member it would otherwise be destroyed
    // last, after the m_Images its button points to. Deletions put off with deleteLater are then
    // carried out, since no event loop runs between tests to do it.
    void TearDown() override
    {
        m_Window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Replaces names and images together; tests call it again to change the number of rows.
    void Fill(int count)
    {
        m_Images.ImageSize = QSize(32, 32);
        m_Images.Images.clear();
        QStringList items;
        for (int i = 0; i < count; ++i) {
            QImage image(32, 32, QImage::Format_RGB32);
            image.fill(ItemColour(i));
            m_Images.Images.push_back(image);
            items << QStringLiteral("Item %1").arg(i);
        }
        m_Button->SetItems(items);
    }

    // A click as the window system delivers it, with the cursor moved there.
    void Click(QWidget* widget, const QPoint& local, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget* top = widget->window();
        // The synthetic click alone does not place the cursor, and the pop-up's closing rules look
        // at its position.
        QCursor::setPos(widget->mapToGlobal(local));
        QTest::mouseClick(top->windowHandle(), button, Qt::NoModifier, widget->mapTo(top, local));
    }

    void Open()
    {
        Click(m_Button->ArrowButton(), QPoint(7, 14));
        ASSERT_NE(m_Button->Popup(), nullptr);
    }

    // Needs an open pop-up, since the key is sent to the pop-up's own window.
    void Key(Qt::Key key)
    {
        QTest::keyClick(m_Button->Popup()->windowHandle(), key);
    }

    std::unique_ptr<QWidget> m_Window;
    TCVResourceBtn* m_Button = nullptr;
    QPushButton* m_Other = nullptr;
    TCVPresetImageList m_Images;
    int m_Shown = 0;
    int m_Hidden = 0;
    // Tells how the pop-up was closed: the arrow button when its click toggled it, the button
    // itself for a choice or a click elsewhere.
    QObject* m_HideSender = nullptr;
    int m_OtherPresses = 0;
};

TEST_F(ResourceBtnTest, ActiveItemIsClampedAskedForAndMirroredToTheChild)
{
    Fill(3);
    const struct
    {
        int value, expected;
    } cases[] = {{7, 2}, {-5, 0}, {1, 1}};
    // With three items the valid range is 0 to 2, so 7 becomes 2, -5 becomes 0 and 1 stays.
    for (const auto& c : cases) {
        m_Button->SetActiveItem(c.value);
        EXPECT_EQ(m_Button->ActiveItem(), c.expected) << c.value;
    }
    // A refusal leaves the former item, 1, in place.
    m_Button->OnAllowEdit = [](QObject*, bool& allow) { allow = false; };
    m_Button->SetActiveItem(2);
    EXPECT_EQ(m_Button->ActiveItem(), 1);
    m_Button->OnAllowEdit = nullptr;

    auto* child = new TCVResourceBtn(m_Window.get());
    child->SetItems(m_Button->Items());
    child->SetListImageList(&m_Images);
    // Starts as true, so the check for false also proves that the child's handler was called.
    bool redrawDuringChange = true;
    child->OnAllowEdit = [&](QObject*, bool&) { redrawDuringChange = child->PreviewRedrawAllowed(); };
    m_Button->SetChildResourceBtn(child);
    m_Button->SetActiveItem(2);
    EXPECT_EQ(child->ActiveItem(), 2);
    EXPECT_FALSE(redrawDuringChange);
    EXPECT_TRUE(child->PreviewRedrawAllowed());

    Fill(0);
    m_Button->SetActiveItem(5);
    // An empty list has no valid index, so even 5 ends as -1.
    EXPECT_EQ(m_Button->ActiveItem(), -1);
}

TEST_F(ResourceBtnTest, OpensBelowItselfAndIsMovedIntoTheWorkArea)
{
    Open();
    TPopupForm* popup = m_Button->Popup();
    const QPoint corner = m_Button->mapToGlobal(QPoint(0, 0));
    // The pop-up's left edge lines up with the button's, and its top lies directly under the
    // 30-pixel button.
    EXPECT_EQ(popup->geometry(), QRect(corner.x(), corner.y() + 30, 250, 195));
    EXPECT_TRUE(m_Button->DroppedDown());
    EXPECT_EQ(m_Shown, 1);
    EXPECT_EQ(m_Button->PopupList()->count(), 10);
    // 10 rows of 32 do not fit into 177 pixels: the list's own bar scrolls.
    EXPECT_FALSE(m_Button->PopupGaugeBar()->isVisible());
    m_Button->ClosePopup(m_Button);

    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. The window then
    // touches the work area's corner, and a pop-up 250 wide opened from x = 340 of a 400-pixel
    // window has to be moved left as well as up.
    m_Window->move(work.right() - 400 + 1, work.bottom() - 300 + 1);
    m_Button->move(400 - 60, 300 - 40);
    Open();
    EXPECT_EQ(m_Button->Popup()->geometry().right(), work.right());
    EXPECT_EQ(m_Button->Popup()->geometry().bottom(), work.bottom());

    // A window past the right or bottom is pulled back by its size: 800 - 100 = 700 and 600 - 50 =
    // 550. A negative start becomes 0, unless the window is too large, where 800 - 900 and 600 -
    // 700 both give -100.
    const struct
    {
        QRect window, work;
        QPoint expected;
    } fits[] = {
        {QRect(-20, 10, 100, 50), QRect(0, 0, 800, 600), QPoint(0, 10)},
        {QRect(750, 580, 100, 50), QRect(0, 0, 800, 600), QPoint(700, 550)},
        {QRect(10, -5, 100, 50), QRect(0, 0, 800, 600), QPoint(10, 0)},
        // Larger than the work area: aligned to its right and bottom edges.
        {QRect(-50, -50, 900, 700), QRect(0, 0, 800, 600), QPoint(-100, -100)},
    };
    for (const auto& f : fits)
        EXPECT_EQ(FitRectToWorkArea(f.window, f.work), f.expected) << f.window.x() << "," << f.window.y();
}

TEST_F(ResourceBtnTest, ClickElsewhereClosesAndReachesItsTarget)
{
    Open();
    Click(m_Other, QPoint(10, 10));
    EXPECT_EQ(m_Button->Popup(), nullptr);
    EXPECT_FALSE(m_Button->DroppedDown());
    EXPECT_EQ(m_Hidden, 1);
    EXPECT_EQ(m_HideSender, m_Button);
    EXPECT_EQ(m_OtherPresses, 1);

    // A press the pop-up window itself took is passed on after closing.
    Open();
    TPopupForm* popup = m_Button->Popup();
    const QPoint global = m_Other->mapToGlobal(QPoint(10, 10));
    QCursor::setPos(global);
    // Delivers the press to the pop-up although the point lies over the other button, by
    // converting the global position to the pop-up's coordinates.
    QTest::mousePress(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, global - popup->pos());
    EXPECT_EQ(m_Button->Popup(), nullptr);
    // Lets pending events run before the passed-on press is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_OtherPresses, 2);
    // Ends the press so that no mouse button stays down for the steps that follow.
    QTest::mouseRelease(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, m_Other->mapTo(m_Window.get(), QPoint(10, 10)));

    // A right click inside the pop-up keeps it open.
    Open();
    Click(m_Button->Popup(), QPoint(240, 100), Qt::RightButton);
    EXPECT_NE(m_Button->Popup(), nullptr);
}

TEST_F(ResourceBtnTest, ArrowPressIsExemptAndItsClickTogglesClosed)
{
    Open();
    // If the press already closed the pop-up, the click completing it would find it closed and
    // open it again. The press is therefore ignored and the click does the closing.
    Click(m_Button->ArrowButton(), QPoint(7, 14));
    EXPECT_EQ(m_Button->Popup(), nullptr);
    EXPECT_EQ(m_HideSender, m_Button->ArrowButton());
    Click(m_Button->ArrowButton(), QPoint(7, 14));
    EXPECT_NE(m_Button->Popup(), nullptr);
    EXPECT_EQ(m_Shown, 2);

    // The rule alone: a press message with the cursor in the arrow area
    // keeps the pop-up, one just left of it closes it.
    TCVMessage message;
    message.Message = WM_LBUTTONDOWN;
    // The arrow area starts at 45 - 4 - 15 = 26, so this is its first column and the next
    // position, 25, is just outside. Only the message is dispatched, so no click can toggle the
    // pop-up here.
    QCursor::setPos(m_Button->mapToGlobal(QPoint(45 - 4 - 15, 5)));
    DispatchToMessageManager(message);
    EXPECT_NE(m_Button->Popup(), nullptr);
    QCursor::setPos(m_Button->mapToGlobal(QPoint(45 - 4 - 16, 5)));
    DispatchToMessageManager(message);
    EXPECT_EQ(m_Button->Popup(), nullptr);
}

TEST_F(ResourceBtnTest, KeysMoveTheListOnlyWhileTheMouseRestsOverThePopup)
{
    m_Button->SetActiveItem(2);
    Open();
    TPopupForm* popup = m_Button->Popup();
    QCursor::setPos(popup->mapToGlobal(QPoint(100, 100)));
    Key(Qt::Key_Down);
    EXPECT_EQ(m_Button->ActiveItem(), 3);
    // With the cursor over the pop-up even Escape leaves it open.
    Key(Qt::Key_Escape);
    EXPECT_NE(m_Button->Popup(), nullptr);

    // With the cursor elsewhere the same Down key closes the pop-up and is not applied to the
    // list, so the active item stays 3.
    QCursor::setPos(m_Other->mapToGlobal(QPoint(5, 5)));
    Key(Qt::Key_Down);
    EXPECT_EQ(m_Button->Popup(), nullptr);
    EXPECT_EQ(m_Button->ActiveItem(), 3);

    // Menus and the application losing the focus close it too.
    Open();
    QCursor::setPos(m_Other->mapToGlobal(QPoint(5, 5)));
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    menu.popup(QPoint(500, 400));
    EXPECT_EQ(m_Button->Popup(), nullptr);
    menu.close();
    Open();
    QCursor::setPos(m_Other->mapToGlobal(QPoint(5, 5)));
    // Sent by hand to the application object, so the test does not depend on another program
    // taking the focus.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
    EXPECT_EQ(m_Button->Popup(), nullptr);
}

TEST_F(ResourceBtnTest, ReleaseOverAnItemChoosesIt)
{
    Open();
    QListWidget* list = m_Button->PopupList();
    const QRect row = list->visualItemRect(list->item(4));
    const QPoint inList = row.center();
    // A single click both chooses and closes, and the hide event names the button as sender.
    Click(list->viewport(), inList);
    EXPECT_EQ(m_Button->ActiveItem(), 4);
    EXPECT_EQ(m_Button->Popup(), nullptr);
    EXPECT_EQ(m_HideSender, m_Button);
}

TEST_F(ResourceBtnTest, HeightSurvivesClosingAndResizingIsCapped)
{
    Open();
    TPopupForm* popup = m_Button->Popup();
    // Ten pixels in from the lower right corner, which lies on the resize grip.
    const QPoint grip(popup->width() - 10, popup->height() - 10);
    QCursor::setPos(popup->mapToGlobal(grip));
    QTest::mousePress(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
    EXPECT_TRUE(m_Button->PopupResizing());
    QCursor::setPos(popup->mapToGlobal(grip + QPoint(0, 105)));
    QTest::mouseMove(popup->windowHandle(), grip + QPoint(0, 105));
    // The height follows the distance from the press: 195 + 105 = 300. The list gets 18 pixels
    // less.
    EXPECT_EQ(popup->height(), 300);
    EXPECT_EQ(m_Button->PopupList()->height(), 300 - 16 - 2);
    QTest::mouseMove(popup->windowHandle(), grip + QPoint(0, 400));
    // 195 + 400 would be 595, but the height stops where all rows fit: 10 x 33 + 21 = 351.
    EXPECT_EQ(popup->height(), 10 * 33 + 21);
    // Every row fits now: the gauge bar stands in for the list's bar.
    EXPECT_TRUE(m_Button->PopupGaugeBar()->isVisible());
    // Moving back to the earlier offset gives 300 again, since the drag is measured from its start
    // and not from the capped height.
    QTest::mouseMove(popup->windowHandle(), grip + QPoint(0, 105));
    QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 105));
    EXPECT_FALSE(m_Button->PopupResizing());
    m_Button->ClosePopup(m_Button);
    EXPECT_EQ(m_Button->PopupHeight(), 300);
    Open();
    EXPECT_EQ(m_Button->Popup()->height(), 300);
    m_Button->ClosePopup(m_Button);

    // Two rows need 87 pixels, below the least height.
    Fill(2);
    Open();
    // The remembered 300 is first cut to 2 x 33 + 21 = 87 and then raised to the minimum of 122.
    EXPECT_EQ(m_Button->Popup()->height(), 122);
}

TEST_F(ResourceBtnTest, NearTheScreenBottomOnlyTheTopStripAndGripResize)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Puts the button so low that the pop-up has to be moved up to fit the work area.
    m_Window->move(0, work.bottom() - 300 + 1);
    m_Button->move(20, 300 - 40);
    Open();
    TPopupForm* popup = m_Button->Popup();
    // Two pixels above the lower edge, and far enough left to miss the grip.
    const QPoint bottomStrip(100, popup->height() - 2);
    QCursor::setPos(popup->mapToGlobal(bottomStrip));
    QTest::mousePress(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, bottomStrip);
    EXPECT_FALSE(m_Button->PopupResizing());
    QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, bottomStrip);

    const QPoint topStrip(100, 1);
    // Kept for comparison: dragging the top strip up by 40 must add 40 to the height and leave the
    // lower edge where it was.
    const int bottom = popup->geometry().bottom();
    QCursor::setPos(popup->mapToGlobal(topStrip));
    QTest::mousePress(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, topStrip);
    EXPECT_TRUE(m_Button->PopupResizing());
    QTest::mouseMove(popup->windowHandle(), topStrip + QPoint(0, -40));
    EXPECT_EQ(popup->height(), 195 + 40);
    EXPECT_EQ(popup->geometry().bottom(), bottom);
    QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, topStrip + QPoint(0, -40));
}

// The image starts out magenta, so a pixel the widget leaves unpainted fails the colour checks
// instead of matching by chance.
QImage Render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget->render(&image);
    return image;
}

TEST_F(ResourceBtnTest, PreviewShowsTheActiveItemAndThePopupItsFrameAndRows)
{
    m_Button->resize(60, 40);
    m_Button->SetActiveItem(3);
    const QImage button = Render(m_Button);
    KeepPicture(button, QStringLiteral("picker-button"), 4);
    // Centred in the area left of the arrow: ((60 - 15 - 32) / 2, (40 - 32) / 2).
    EXPECT_EQ(QColor(button.pixel(6, 4)), ItemColour(3));
    EXPECT_EQ(QColor(button.pixel(37, 35)), ItemColour(3));
    EXPECT_NE(QColor(button.pixel(5, 4)), ItemColour(3));

    m_Button->SetPreviewStretchDraw(true);
    const QImage stretched = Render(m_Button);
    EXPECT_EQ(QColor(stretched.pixel(1, 1)), ItemColour(3));
    // Stretched, the image fills everything but a one-pixel edge, up to column 43 and row 38.
    EXPECT_EQ(QColor(stretched.pixel(60 - 15 - 2, 40 - 2)), ItemColour(3));
    m_Button->SetPreviewStretchDraw(false);

    // Turns on the round button whose black pixel is looked up at the end of this test.
    m_Button->SetMenuButton(true);
    Open();
    TPopupForm* popup = m_Button->Popup();
    const QImage picture = Render(popup);
    KeepPicture(picture, QStringLiteral("picker-popup"), 2);
    const int w = popup->width();
    const int h = popup->height();
    EXPECT_EQ(QColor(picture.pixel(w - 1, 50)), ClassColorToQColor(cl3DDkShadow));
    EXPECT_EQ(QColor(picture.pixel(50, h - 1)), ClassColorToQColor(cl3DDkShadow));
    EXPECT_EQ(QColor(picture.pixel(1, 50)), ClassColorToQColor(clBtnHighlight));
    EXPECT_EQ(QColor(picture.pixel(w - 2, 50)), ClassColorToQColor(clBtnShadow));
    // The panel's grey edge, the active row in caption colours, another row's image.
    EXPECT_EQ(QColor(picture.pixel(8, 50)), QColor(0x80, 0x80, 0x80));
    QListWidget* list = m_Button->PopupList();
    const QPoint activeRow = list->viewport()->mapTo(popup, list->visualItemRect(list->item(3)).topLeft());
    // 40 pixels in is past the 32-pixel image, so this point shows the row's background. The later
    // point at (4, 4) is inside the image.
    EXPECT_EQ(QColor(picture.pixel(activeRow + QPoint(40, 2))), ClassColorToQColor(clActiveCaption));
    const QPoint otherRow = list->viewport()->mapTo(popup, list->visualItemRect(list->item(1)).topLeft());
    EXPECT_EQ(QColor(picture.pixel(otherRow + QPoint(4, 4))), ItemColour(1));
    // The round menu button.
    EXPECT_EQ(QColor(picture.pixel(w - 13, 13)), Qt::black);
}

} // namespace

// A button destroyed while its pop-up is open closes it without telling its
// owner, which may be going away itself.
TEST_F(ResourceBtnTest, DestroyingTheButtonWithItsPopupOpenFiresNoHideEvent)
{
    Open();
    ASSERT_TRUE(m_Button->DroppedDown());
    delete m_Button;
    // The window no longer owns the deleted child, so TearDown does not delete it again.
    m_Button = nullptr;
    // Runs any deletion still pending, so that a hide event fired from there would be counted too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_Hidden, 0);
}
