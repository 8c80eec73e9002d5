// Controls under a real X server, with input from the X server itself: there
// a middle click pastes the primary selection, and an open pop-up holds the
// pointer, roads that the offscreen platform does not have. Run by CTest
// under Xvfb; elsewhere the tests skip.

#include "CVControls/CVPopupBtn.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVPopupForm.h"
#include "CVControls/CVSpinEdit.h"
#include "CVControls/CVSpinEditEx.h"
#include "CVControls/CVTrackbarEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Puts the text into the primary selection and waits until the clipboard
// reports it back.
void SetSelection(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    for (int i = 0; i < 50 && QGuiApplication::clipboard()->text(QClipboard::Selection) != text; ++i)
        QTest::qWait(10);
}

// A middle click as the window system delivers it.
void MiddleClick(QLineEdit* edit)
{
    QWidget* top = edit->window();
    const QPoint at(edit->width() / 2, edit->height() / 2);
    QTest::mouseClick(top->windowHandle(), Qt::MiddleButton, Qt::NoModifier, edit->mapTo(top, at));
    QApplication::processEvents();
}

TEST(EditPasteX11, AMiddleClickPastesOnlyWhereAPasteIsAllowed)
{
    if (!OnX11())
        GTEST_SKIP() << "needs the X11 primary selection";
    ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());
    QWidget window;
    window.resize(300, 200);
    auto* spin = new TCVSpinEdit(&window);
    spin->setGeometry(10, 10, 100, 24);
    spin->SetMinValue(0);
    spin->SetMaxValue(100000);
    auto* spinEx = new TCVSpinEditEx(&window);
    spinEx->setGeometry(10, 50, 100, 24);
    bool hostAllows = true;
    spinEx->OnAllowEdit = [&](QObject*, bool& allow) { allow = hostAllows; };
    auto* pair = new TCVTrackbarEdit(&window);
    pair->setGeometry(10, 90, 200, 24);
    pair->SetMaxValue(1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct TCase {
        const char* Name;
        QLineEdit* Edit;
        std::function<void()> Prepare;
        const char* Expected; // nullptr: the selection is pasted
    };
    const TCase cases[] = {
        {"spin edit, paste off", spin, [&] { spin->SetAllowPaste(false); }, "12"},
        {"spin edit, paste on", spin, [&] { spin->SetAllowPaste(true); }, nullptr},
        {"spin edit ex, paste off", spinEx, [&] { spinEx->SetAllowPaste(false); }, "12"},
        {"spin edit ex, host refuses", spinEx,
         [&] {
             spinEx->SetAllowPaste(true);
             hostAllows = false;
         },
         "12"},
        {"track-bar edit", pair->Edit(), [] {}, "12"},
    };
    for (const TCase& c : cases) {
        hostAllows = true;
        c.Edit->setText(QStringLiteral("12"));
        c.Prepare();
        SetSelection(QStringLiteral("ab3"));
        MiddleClick(c.Edit);
        if (c.Expected != nullptr) {
            EXPECT_EQ(c.Edit->text(), QString::fromLatin1(c.Expected)) << c.Name;
        } else {
            EXPECT_EQ(c.Edit->text().size(), 5) << c.Name;
            EXPECT_TRUE(c.Edit->text().contains(QStringLiteral("ab3"))) << c.Name;
        }
    }
}

// Presses and releases seen by a widget, in order, with their positions.
class TPressLog : public QObject
{
public:
    QStringList Events;
    QList<QPoint> Positions;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            Events << (event->type() == QEvent::MouseButtonPress ? QStringLiteral("press") : QStringLiteral("release"));
            Positions << static_cast<QMouseEvent*>(event)->position().toPoint();
        }
        return false;
    }
};

// A click made by the X server (XTest), as a user's.
bool XClick(const QPoint& global)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (tool.isEmpty())
        return false;
    QProcess::execute(tool, {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                             QStringLiteral("click"), QStringLiteral("1")});
    return true;
}

// A click on another control while a picker's pop-up is open closes the
// pop-up and reaches that control where it was made, press before release.
TEST(PopupX11, AClickOutsideAnOpenPopupClosesItAndReachesItsTarget)
{
    if (!OnX11())
        GTEST_SKIP() << "needs a real X server";
    QWidget window;
    window.setGeometry(100, 80, 500, 400);
    auto* picker = new TCVResourceBtn(&window);
    picker->setGeometry(10, 10, 45, 30);
    picker->SetItems({QStringLiteral("a"), QStringLiteral("b")});
    auto* other = new QPushButton(QStringLiteral("Other"), &window);
    other->setGeometry(300, 300, 80, 30);
    int clicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++clicks; });
    TPressLog log;
    other->installEventFilter(&log);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);

    for (int round = 0; round < 2; ++round) {
        picker->DropDown();
        ASSERT_NE(picker->Popup(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker->Popup()));
        QTest::qWait(100);
        log.Events.clear();
        log.Positions.clear();
        const QPoint local(25, 12);
        if (!XClick(other->mapToGlobal(local)))
            GTEST_SKIP() << "needs xdotool";
        for (int i = 0; i < 100 && log.Events.size() < 2; ++i)
            QTest::qWait(20);
        QTest::qWait(50);
        EXPECT_EQ(picker->Popup(), nullptr) << round;
        EXPECT_EQ(log.Events, QStringList({QStringLiteral("press"), QStringLiteral("release")})) << round;
        for (const QPoint& at : log.Positions)
            EXPECT_EQ(at, local) << round;
        EXPECT_EQ(clicks, round + 1);
    }
}

// Escape typed on the keyboard while a button's pop-up panel is open closes
// it, also before anything inside was clicked.
TEST(PopupX11, EscapeClosesAnOpenPopupPanel)
{
    if (!OnX11())
        GTEST_SKIP() << "needs a real X server";
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (tool.isEmpty())
        GTEST_SKIP() << "needs xdotool";
    QWidget window;
    window.setGeometry(100, 80, 400, 300);
    auto* button = new TCVPopupBtn(&window);
    button->setGeometry(10, 10, 24, 24);
    button->OnCreatePanel = [](QObject* sender) {
        auto* panel = qobject_cast<QWidget*>(sender);
        auto* edit = new QLineEdit(panel);
        edit->setGeometry(10, 10, 100, 22);
        edit->show();
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);
    button->DropDown();
    ASSERT_NE(button->Popup(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button->Popup()));
    QTest::qWait(100);
    QProcess::execute(tool, {QStringLiteral("key"), QStringLiteral("Escape")});
    for (int i = 0; i < 50 && button->Popup() != nullptr; ++i)
        QTest::qWait(20);
    EXPECT_EQ(button->Popup(), nullptr);
}

} // namespace
