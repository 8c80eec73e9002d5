/*
 * Tests an integer spin edit with its drop-down track bar. The fixture puts the edit and a second
 * line edit in one window, counts beeps, permission questions and commits, and can refuse
 * permission through m_Allow. Tests change the value by calls, keys, wheel, clipboard, focus
 * changes or the pop-up, then compare text, value and counters. Text and value are checked apart
 * because the text may lie outside the range while reading the value clamps it. Most counters run
 * on through a test, so they are reset just before the step they measure.
 */
#include "CVControls/CVSpinEditEx.h"

#include "CVControls/CVSpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QScreen>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one, and not in the unnamed namespace below. It makes failed comparisons
// print readable text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class SpinEditExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The beep is a global hook. Counting its calls lets the tests tell a refused key from one
        // that is silently ignored.
        SpinEditBeep = [this] { ++m_Beeps; };
        m_Window = std::make_unique<QWidget>();
        m_Window->setGeometry(50, 50, 400, 300);
        m_Edit = new TCVSpinEditEx(m_Window.get());
        m_Edit->setGeometry(10, 10, 80, 22);
        m_Other = new QLineEdit(m_Window.get());
        m_Other->setGeometry(200, 200, 80, 22);
        m_Edit->OnAllowEdit = [this](QObject* sender, bool& allow) {
            EXPECT_EQ(sender, m_Edit);
            ++m_Asked;
            allow = m_Allow;
        };
        m_Edit->OnEnterPressed = [this](QObject* sender) {
            EXPECT_EQ(sender, m_Edit);
            ++m_Entered;
        };
        m_Window->show();
        // Focus goes to a widget of the active window, and several tests depend on the edit having
        // it, so the window is activated and exposed first.
        QApplication::setActiveWindow(m_Window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window.get()));
        m_Edit->setFocus();
    }

    // Deferred deletions are run by hand because no event loop turns between tests. The hook is
    // set back last: its function points into this fixture and must not outlive it.
    void TearDown() override
    {
        m_Window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SpinEditBeep = [] { QApplication::beep(); };
    }

    void Range(int32_t minimum, int32_t maximum)
    {
        m_Edit->SetMinValue(minimum);
        m_Edit->SetMaxValue(maximum);
    }

    // Sent straight to the edit, whatever has the focus or lies under the cursor, so the edit
    // itself has to decide whether to react. 120 is one notch of a usual wheel.
    void Wheel(int delta)
    {
        const QPoint at(5, 5);
        QWheelEvent event(at, m_Edit->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_Edit, &event);
    }

    // A click as the window system delivers it, with the cursor moved there.
    void Click(QWidget* widget, const QPoint& local)
    {
        QWidget* top = widget->window();
        QCursor::setPos(widget->mapToGlobal(local));
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, local));
    }

    // The point is near the middle of the 15 x 18 button. A failed assertion here leaves this
    // helper alone; the calling test goes on.
    void Open()
    {
        Click(m_Edit->Button(), QPoint(7, 8));
        ASSERT_NE(m_Edit->Popup(), nullptr);
    }

    int m_Beeps = 0;
    int m_Asked = 0;
    int m_Entered = 0;
    bool m_Allow = true;
    std::unique_ptr<QWidget> m_Window;
    TCVSpinEditEx* m_Edit = nullptr;
    QLineEdit* m_Other = nullptr;
};

TEST_F(SpinEditExTest, ReadingClampsAndANonNumberGivesMinUnclamped)
{
    EXPECT_EQ(m_Edit->text(), QStringLiteral("0"));
    EXPECT_EQ(m_Edit->MinValue(), 0);
    EXPECT_EQ(m_Edit->MaxValue(), 10000);
    struct Case
    {
        const char* text;
        int32_t minimum, maximum;
        bool allowEmpty;
        int32_t expected;
    };
    const Case cases[] = {
        {"42", 0, 10000, false, 42},
        {"12345", 0, 10000, false, 10000},
        {"-5", 0, 10000, false, 0},
        {"-5", -10, 10, false, -5},
        {"80", 50, 50, false, 50},            // Min = Max still clamps on reading
        {"", 10, 10000, false, 10},           // empty: MinValue
        {"", 0, 30, true, 30},                // empty with AllowEmpty: the default 50, clamped
        {"abc", 5, 100, false, 5},
        {"abc", 20, 10, false, 20},           // not clamped: Max would give 10
        {"15", 20, 10, false, 10},            // a number is: Min first, then Max
        {"1e5", 3, 10000, false, 3},          // no decimal integer
    };
    // Set once, before the ranges change. In the case 0..30 the default of 50 is therefore read as
    // 30.
    m_Edit->SetDefaultValue(50);
    for (const Case& c : cases) {
        Range(c.minimum, c.maximum);
        m_Edit->SetAllowEmpty(c.allowEmpty);
        // setText stores the text as it is, so the limits come in when Value reads it. For "15" in
        // 20..10 the minimum lifts it to 20 and the maximum then lowers it to 10.
        m_Edit->setText(QLatin1String(c.text));
        EXPECT_EQ(m_Edit->Value(), c.expected) << c.text << " in " << c.minimum << ".." << c.maximum;
    }
}

TEST_F(SpinEditExTest, WritingShowsTheClampedValueAndCommits)
{
    struct Case
    {
        int32_t value, minimum, maximum;
        const char* shown;
        int32_t read;
    };
    const Case cases[] = {
        {5, 0, 10000, "5", 5},
        {20000, 0, 10000, "10000", 10000},
        {-3, 0, 10000, "0", 0},
        {80, 50, 50, "80", 50}, // no clamping while Min = Max
    };
    int entered = 0;
    for (const Case& c : cases) {
        Range(c.minimum, c.maximum);
        m_Edit->SetValue(c.value);
        EXPECT_EQ(m_Edit->text(), QLatin1String(c.shown));
        EXPECT_EQ(m_Edit->Value(), c.read);
        // Each SetValue commits exactly once, also when the value had to be clamped.
        EXPECT_EQ(m_Entered, ++entered);
    }
    // The default is kept inside the range; the given value is shown.
    Range(0, 30);
    // In 0..30 the 50 becomes 30, both as the stored default and as the text that replaces the 80
    // left by the last case.
    m_Edit->SetDefaultValue(50);
    EXPECT_EQ(m_Edit->DefaultValue(), 30);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("30"));
    m_Edit->SetDefaultValue(-4);
    EXPECT_EQ(m_Edit->DefaultValue(), 0);
}

TEST_F(SpinEditExTest, ARefusingHostBlocksEveryPath)
{
    QApplication::clipboard()->setText(QStringLiteral("77"));
    m_Edit->SetAllowPaste(true);
    // Has to come before the refusal, because SetValue asks the host as well. It also commits,
    // which is why m_Entered is cleared afterwards.
    m_Edit->SetValue(40);
    m_Allow = false;
    m_Entered = 0;
    // One entry for each way to change, commit or open the edit. Each must ask the host, leave the
    // 40 alone and open no pop-up.
    const std::pair<const char*, std::function<void()>> paths[] = {
        {"value", [this] { m_Edit->SetValue(5); }},
        {"digit", [this] { QTest::keyClick(m_Edit, Qt::Key_7); }},
        {"backspace", [this] { QTest::keyClick(m_Edit, Qt::Key_Backspace); }},
        {"up", [this] { QTest::keyClick(m_Edit, Qt::Key_Up); }},
        {"page down", [this] { QTest::keyClick(m_Edit, Qt::Key_PageDown); }},
        {"step", [this] { m_Edit->UpClick(); }},
        {"wheel", [this] { Wheel(120); }},
        {"paste", [this] { QTest::keyClick(m_Edit, Qt::Key_V, Qt::ControlModifier); }},
        {"enter", [this] { QTest::keyClick(m_Edit, Qt::Key_Return); }},
        {"drop-down", [this] { Click(m_Edit->Button(), QPoint(7, 8)); }},
        {"leaving", [this] { m_Other->setFocus(); m_Edit->setFocus(); }},
    };
    for (const auto& [name, path] : paths) {
        m_Asked = 0;
        // Behind the last digit and with nothing selected, so that a digit or a backspace that got
        // through would change the text.
        m_Edit->setCursorPosition(2);
        path();
        // A path may ask more than once, so the count has just a lower limit.
        EXPECT_GE(m_Asked, 1) << name;
        EXPECT_EQ(m_Edit->text(), QStringLiteral("40")) << name;
        EXPECT_EQ(m_Edit->Popup(), nullptr) << name;
        EXPECT_FALSE(m_Edit->DroppedDown()) << name;
    }
    EXPECT_EQ(m_Entered, 0);
    // A refusal by the host is silent, unlike a wrong character or a read-only edit.
    EXPECT_EQ(m_Beeps, 0);

    // With the host allowing again, the same paths change the value.
    m_Allow = true;
    QTest::keyClick(m_Edit, Qt::Key_Up);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("41"));
    m_Edit->selectAll();
    QTest::keyClick(m_Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("77"));
}

TEST_F(SpinEditExTest, KeysWheelAndTyping)
{
    Range(0, 200);
    m_Edit->SetIncrement(3);
    m_Edit->SetBigIncrement(25);
    m_Edit->SetValue(100);
    m_Entered = 0;
    struct Step
    {
        Qt::Key key;
        const char* text;
    };
    const Step steps[] = {
        {Qt::Key_Up, "103"}, {Qt::Key_PageUp, "128"}, {Qt::Key_Down, "125"}, {Qt::Key_PageDown, "100"},
        {Qt::Key_PageUp, "125"}, {Qt::Key_PageUp, "150"}, {Qt::Key_PageUp, "175"}, {Qt::Key_PageUp, "200"},
        {Qt::Key_PageUp, "200"},
    };
    // Arrow keys move by 3 and page keys by 25: 100, 103, 128, 125, 100 and then up to 200, where
    // the last page up stops at the maximum.
    for (const Step& s : steps) {
        QTest::keyClick(m_Edit, s.key);
        EXPECT_EQ(m_Edit->text(), QLatin1String(s.text));
    }
    EXPECT_EQ(m_Entered, 9); // each step commits
    // One notch down takes one small step, 200 - 3 = 197.
    Wheel(-120);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("197"));
    m_Other->setFocus();
    m_Entered = 0;
    Wheel(-120); // not focused: nothing
    EXPECT_EQ(m_Edit->text(), QStringLiteral("197"));
    m_Edit->setFocus();

    // An empty text steps from the default.
    m_Edit->SetDefaultValue(20);
    m_Edit->clear();
    // The step starts from the default, not from the minimum: 20 + 3 = 23.
    QTest::keyClick(m_Edit, Qt::Key_Up);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("23"));

    // Characters: digits pass; sign, point and letters beep.
    m_Beeps = 0;
    m_Edit->clear();
    for (const char key : {'1', '-', '+', '.', 'x', '5'})
        QTest::keyClick(m_Edit, key);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("15"));
    EXPECT_EQ(m_Beeps, 4);

    // Enter beeps, shows the clamped value and commits once.
    m_Edit->setText(QStringLiteral("999"));
    m_Entered = 0;
    // The beep count goes on from the four refused characters, so Enter makes it five. 999 is cut
    // to the maximum of 200 in the text as well.
    QTest::keyClick(m_Edit, Qt::Key_Return);
    EXPECT_EQ(m_Beeps, 5);
    EXPECT_EQ(m_Entered, 1);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("200"));

    // Read-only: keys and the wheel beep and change nothing.
    m_Edit->setReadOnly(true);
    m_Beeps = 0;
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(m_Edit, key);
    // The fifth beep, after one for each of the four keys.
    Wheel(120);
    EXPECT_EQ(m_Beeps, 5);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("200"));
    m_Edit->setReadOnly(false);

    // Editor off: digits and backspace beep, stepping still works.
    m_Edit->SetEditorEnabled(false);
    EXPECT_FALSE(m_Edit->Button()->isEnabled());
    m_Beeps = 0;
    QTest::keyClick(m_Edit, Qt::Key_4);
    QTest::keyClick(m_Edit, Qt::Key_Backspace);
    // Copying changes nothing and passes without a beep, so the digit and the backspace account
    // for both.
    QTest::keyClick(m_Edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_Beeps, 2);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("200"));
    QTest::keyClick(m_Edit, Qt::Key_Down);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("197"));
}

TEST_F(SpinEditExTest, PasteAndCutAreGated)
{
    QApplication::clipboard()->setText(QStringLiteral("66"));
    m_Edit->setText(QStringLiteral("12"));
    m_Edit->selectAll();
    QTest::keyClick(m_Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("12")); // AllowPaste off
    m_Edit->SetAllowPaste(true);
    // Pasting is allowed by now, so it is the read-only state that stops it. The cut must not
    // reach the clipboard either, which still holds 66.
    m_Edit->setReadOnly(true);
    QTest::keyClick(m_Edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(m_Edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("12"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("66"));
    m_Edit->setReadOnly(false);
    m_Edit->selectAll();
    QTest::keyClick(m_Edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(m_Edit->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12"));
}

TEST_F(SpinEditExTest, LeavingCommitsOrRestoresTheEmptyState)
{
    Range(1, 100);
    m_Edit->selectAll();
    for (const char key : {'5', '0', '0'})
        QTest::keyClick(m_Edit, key);
    m_Entered = 0;
    // Leaving commits but does not rewrite the text: 500 stays on show while Value reads 100.
    m_Other->setFocus();
    EXPECT_EQ(m_Entered, 1);
    EXPECT_EQ(m_Edit->Value(), 100);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("500"));

    // An empty text takes the default.
    m_Edit->SetDefaultValue(7);
    m_Edit->setFocus();
    m_Edit->clear();
    m_Other->setFocus();
    EXPECT_EQ(m_Edit->text(), QStringLiteral("7"));
    // One commit more than before: leaving with an empty text commits, whereas setting the default
    // and clearing the text did not.
    EXPECT_EQ(m_Entered, 2);

    // ... but stays empty in the empty state, without a commit.
    m_Edit->SetAllowEmpty(true);
    m_Edit->SetEmpty(true);
    EXPECT_EQ(m_Edit->text(), QString());
    m_Edit->setFocus();
    m_Other->setFocus();
    EXPECT_EQ(m_Edit->text(), QString());
    EXPECT_EQ(m_Entered, 2);
    // Ending the empty state brings the 7 back into the text.
    m_Edit->SetEmpty(false);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("7"));
}

TEST_F(SpinEditExTest, LayoutOfTheButtonAndMinimumHeight)
{
    // The button keeps two pixels from the top, right and bottom edges: left 80 - 2 - 15 = 63,
    // height 22 - 4 = 18. After the resize the left is 103 and the height 26.
    EXPECT_EQ(m_Edit->Button()->geometry(), QRect(80 - 2 - 15, 2, 15, 22 - 4));
    m_Edit->resize(120, 30);
    EXPECT_EQ(m_Edit->Button()->geometry(), QRect(120 - 2 - 15, 2, 15, 26));
    // The text area ends where the button's width begins, so long numbers do not run under it.
    EXPECT_EQ(m_Edit->textMargins().right(), 15);
    // Two pixels lower than the floating-point edit's minimum.
    TCVSpinEdit other(m_Window.get());
    EXPECT_EQ(m_Edit->minimumHeight(), other.minimumHeight() - 2);
    EXPECT_EQ(m_Edit->minimumHeight(), SpinEditMinimumHeight(m_Edit, -1));
}

TEST_F(SpinEditExTest, PopupTrackBarFollowsAndChangesTheValue)
{
    Range(0, 50);
    m_Edit->SetValue(20);
    m_Edit->SetBarWidth(120);
    int mouseDowns = 0, keyDowns = 0;
    m_Edit->OnTrackBarMouseDown = [&](QObject*, QMouseEvent*) { ++mouseDowns; };
    m_Edit->OnTrackBarKeyDown = [&](QObject*, QKeyEvent*) { ++keyDowns; };
    Open();
    TPopupForm* popup = m_Edit->Popup();
    TCVTrackBar* bar = m_Edit->PopupTrackBar();
    EXPECT_TRUE(m_Edit->DroppedDown());
    EXPECT_EQ(popup->size(), QSize(120, 21));
    // The pop-up hangs directly below the edit, which is 22 pixels high, with the left edges in
    // line. The bar leaves two pixels on each side for the frame, hence 120 - 4 and 21 - 4.
    EXPECT_EQ(popup->pos(), m_Edit->mapToGlobal(QPoint(0, 22)));
    EXPECT_EQ(bar->geometry(), QRect(2, 2, 116, 17));
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 50);
    EXPECT_EQ(bar->Position(), 20);
    EXPECT_EQ(bar->ThumbLength(), 14);
    EXPECT_EQ(bar->tickPosition(), QSlider::NoTicks);
    EXPECT_TRUE(bar->hasFocus());

    // Keys on the bar while the mouse rests over the pop-up.
    m_Entered = 0;
    // The cursor has to be over the pop-up, since a key pressed with the mouse elsewhere closes
    // it.
    QCursor::setPos(popup->mapToGlobal(QPoint(60, 10)));
    QTest::keyClick(popup->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("21"));
    EXPECT_EQ(m_Entered, 1);
    EXPECT_EQ(keyDowns, 1);
    QTest::keyClick(popup->windowHandle(), Qt::Key_End);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("50"));

    // Stepping moves the open bar and commits once.
    m_Entered = 0;
    // Moving the bar from code must not count as a second change, so the step from 50 to 49
    // commits once.
    m_Edit->DownClick();
    EXPECT_EQ(bar->Position(), 49);
    EXPECT_EQ(m_Entered, 1);

    // Dragging the thumb to the left end.
    QStyleOptionSlider option;
    // The style is asked where the thumb is drawn, as its place depends on range, position and
    // style. The press has to hit the thumb for the move to drag it.
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.minimum = bar->Min();
    option.maximum = bar->Max();
    option.sliderPosition = option.sliderValue = bar->Position();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle.center());
    // A point left of the bar, so the thumb stops at the minimum of 0.
    QTest::mouseMove(bar, QPoint(-30, handle.center().y()));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(-30, handle.center().y()));
    EXPECT_EQ(m_Edit->text(), QStringLiteral("0"));
    EXPECT_EQ(mouseDowns, 1);
    EXPECT_NE(m_Edit->Popup(), nullptr);

    // A refusing host: the bar moves, the edit shows the old value.
    m_Allow = false;
    QTest::keyClick(popup->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("0"));
}

TEST_F(SpinEditExTest, PopupClosesOnTheButtonOutsideAndEdits)
{
    // The button toggles.
    Open();
    Click(m_Edit->Button(), QPoint(7, 8));
    EXPECT_EQ(m_Edit->Popup(), nullptr);
    EXPECT_FALSE(m_Edit->DroppedDown());
    Open();

    // The rule alone: a press with the cursor in the button zone keeps it,
    // one a pixel left of the zone closes it.
    TCVMessage message;
    message.Message = WM_LBUTTONDOWN;
    // The zone starts two pixels left of the button: x 80 - 4 - 15 = 61 still counts, while the
    // button itself begins at 63. The message is dispatched without a real click, so the cursor
    // position alone decides.
    QCursor::setPos(m_Edit->mapToGlobal(QPoint(80 - 4 - 15, 5)));
    DispatchToMessageManager(message);
    EXPECT_NE(m_Edit->Popup(), nullptr);
    QCursor::setPos(m_Edit->mapToGlobal(QPoint(80 - 4 - 16, 5)));
    DispatchToMessageManager(message);
    EXPECT_EQ(m_Edit->Popup(), nullptr);

    // A click elsewhere closes and reaches its target.
    Open();
    Click(m_Other, QPoint(10, 10));
    EXPECT_EQ(m_Edit->Popup(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_Other->hasFocus());

    // A key with the mouse elsewhere.
    m_Edit->setFocus();
    Open();
    QCursor::setPos(m_Other->mapToGlobal(QPoint(5, 5)));
    QTest::keyClick(m_Edit->Popup()->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(m_Edit->Popup(), nullptr);

    // Resizing, leaving and destruction.
    Open();
    m_Edit->resize(90, 22);
    EXPECT_EQ(m_Edit->Popup(), nullptr);
    Open();
    // DropDown on an open pop-up closes it, so calling it twice leaves nothing open.
    m_Edit->DropDown(); // as the button's click
    EXPECT_EQ(m_Edit->Popup(), nullptr);
    Open();
    QPointer<TPopupForm> popup = m_Edit->Popup();
    // The edit goes while its pop-up is open. The pop-up is freed by a deferred deletion, so the
    // posted events are run before the QPointer, which turns null with the object, is checked.
    delete m_Edit;
    m_Edit = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(popup, nullptr);
}

TEST_F(SpinEditExTest, PopupStaysInsideItsBounds)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The edit sits about 110 pixels from the right edge of the screen, too near for a pop-up 300
    // wide, which must move left until the right edges meet.
    m_Window->move(work.right() - 120, 60);
    QCoreApplication::processEvents();
    m_Edit->SetBarWidth(300);
    Open();
    EXPECT_EQ(m_Edit->Popup()->geometry().right(), work.right());
    // Closed before the next part, because DropDown would otherwise close it instead of placing it
    // anew.
    m_Edit->ClosePopup();

    // Inside a form's rectangle shrunk by the margin.
    QWidget bounds;
    bounds.setGeometry(100, 100, 500, 400);
    bounds.show();
    // Window frames aside, the edit now ends near y 512 while the shrunk area ends at 489, so the
    // pop-up is pushed up. Its left edge already lies inside and stays with the edit.
    m_Window->move(150, 480);
    QCoreApplication::processEvents();
    m_Edit->SetPopupBoundsForm(&bounds);
    m_Edit->SetPopupBoundsMargin(10);
    m_Edit->SetBarWidth(100);
    m_Edit->DropDown();
    ASSERT_NE(m_Edit->Popup(), nullptr);
    const QRect area = bounds.frameGeometry().adjusted(10, 10, -10, -10);
    const QRect placed = m_Edit->Popup()->geometry();
    EXPECT_EQ(placed.bottom(), area.bottom());
    EXPECT_EQ(placed.left(), m_Edit->mapToGlobal(QPoint(0, 0)).x());
    m_Edit->ClosePopup();
    // Now the edit starts left of the area, so the pop-up moves right to the area's own left edge.
    m_Window->move(30, 200);
    QCoreApplication::processEvents();
    m_Edit->DropDown();
    EXPECT_EQ(m_Edit->Popup()->geometry().left(), area.left());
}

TEST_F(SpinEditExTest, PopupPaintsItsFrame)
{
    Open();
    TPopupForm* popup = m_Edit->Popup();
    QImage image(popup->size(), QImage::Format_ARGB32);
    // A colour the frame does not use, so a pixel left unpainted would fail the checks below.
    image.fill(Qt::magenta);
    popup->render(&image);
    const QColor dark = ClassColorToQColor(cl3DDkShadow);
    const QColor light = ClassColorToQColor(clBtnHighlight);
    const QColor shadow = ClassColorToQColor(clBtnShadow);
    // The pop-up is 100 x 21 here, so x 99 and y 20 are its outermost right column and bottom row.
    // The shadow lies one pixel further in, and the light line one pixel in from the left and top.
    EXPECT_EQ(image.pixelColor(99, 10), dark);
    EXPECT_EQ(image.pixelColor(50, 20), dark);
    EXPECT_EQ(image.pixelColor(1, 1), light);
    EXPECT_EQ(image.pixelColor(1, 10), light);
    EXPECT_EQ(image.pixelColor(98, 10), shadow);
    EXPECT_EQ(image.pixelColor(50, 19), shadow);
    EXPECT_EQ(image.pixelColor(0, 10), ClassColorToQColor(clBtnFace));
}

} // namespace
