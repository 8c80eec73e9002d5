/*
 * Drives a paired number edit and slider, and a slider on its own, with synthetic key, wheel and
 * mouse events, and checks that value, text and bar position stay in step. Most tests share a
 * fixture that builds a new visible window for each test, counts change notifications and routes
 * the global beep hook into a counter. A test sets a starting state, sends input to the edit or
 * the bar, then reads the result back through the pair. The window has to be exposed and active
 * before any of this, since focus and key handling depend on it.
 */
#include "CVControls/CVTrackbarEdit.h"

#include "CVControls/CVSpinEdit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TrackbarEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook is global and this lambda captures the fixture, so TearDown must replace it
        // before the fixture is gone.
        SpinEditBeep = [this] { ++m_Beeps; };
        m_Window = std::make_unique<QWidget>();
        m_Window->resize(300, 100);
        m_Other = new QLineEdit(m_Window.get());
        m_Other->setGeometry(10, 60, 80, 20);
        // The raw pointers don't own anything: the window is the Qt parent of both widgets and
        // deletes them when it is reset.
        m_Pair = new TCVTrackbarEdit(m_Window.get());
        m_Pair->move(10, 10);
        m_Pair->OnChange = [this](QObject* sender) {
            ++m_Changes;
            EXPECT_EQ(sender, m_Pair);
        };
        m_Window->show();
        // Without an active window setFocus() would not give a widget the focus, and the focus
        // checks would fail.
        QApplication::setActiveWindow(m_Window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window.get()));
    }

    void TearDown() override
    {
        // The widgets go first, while the hook still points at a live fixture; after that the hook
        // gets a lambda that captures nothing.
        m_Window.reset();
        SpinEditBeep = [] { QApplication::beep(); };
    }

    // Sends the event synchronously, so the caller can check the value on the next line. Only the
    // angle delta is filled in; 120 is one notch away from the user and -120 one notch back.
    void Wheel(QWidget* target, int delta)
    {
        const QPoint at(5, 5);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    // Asks the style where the handle is now. The style places it by sliderPosition within minimum
    // to maximum, so the rectangle is stale as soon as the value or the range changes.
    QRect HandleRect(TCVTrackBar* bar)
    {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.tickPosition = bar->tickPosition();
        option.subControls = QStyle::SC_SliderHandle;
        return bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
    }

    int m_Beeps = 0;
    int m_Changes = 0;
    std::unique_ptr<QWidget> m_Window;
    QLineEdit* m_Other = nullptr;
    TCVTrackbarEdit* m_Pair = nullptr;
};

TEST_F(TrackbarEditTest, TypingGoesThroughSetValue)
{
    TCVCustomTBEdit* edit = m_Pair->Edit();
    EXPECT_EQ(m_Pair->Value(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    m_Pair->SetValue(7);
    // Drops whatever the setup counted, so the totals below come from typing alone.
    m_Changes = 0;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(m_Pair->Value(), 7); // an empty text changes nothing
    struct Step
    {
        char key;
        int32_t value;
        const char* text;
        // Running total since the reset, not the changes of this one key. The first '1' counts
        // because the empty text left the value at 7.
        int changes;
    };
    const Step steps[] = {
        {'1', 1, "1", 1},
        {'5', 15, "15", 2},
        {'0', 100, "100", 3},   // 150 is clamped and the edit shows 100
        {'0', 100, "1000", 3},  // nothing changes, the text stays
    };
    for (const Step& s : steps) {
        QTest::keyClick(edit, s.key);
        EXPECT_EQ(m_Pair->Value(), s.value) << s.key;
        EXPECT_EQ(edit->text(), QLatin1String(s.text));
        EXPECT_EQ(m_Changes, s.changes);
        EXPECT_EQ(m_Pair->TrackBar()->Position(), s.value);
    }

    // Anything but digits and backspace is dropped silently.
    edit->setText(QStringLiteral("40"));
    for (const char key : {'a', '-', ' ', '.'})
        QTest::keyClick(edit, key);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("40"));
    EXPECT_EQ(m_Beeps, 0);
}

TEST_F(TrackbarEditTest, KeysAndWheelStepTheOwnersValue)
{
    TCVCustomTBEdit* edit = m_Pair->Edit();
    m_Pair->SetValue(50);
    edit->setFocus();
    struct Step
    {
        Qt::Key key;
        int32_t value;
    };
    // Each value follows from the one before, starting at 50: a page adds or takes 10, an arrow 1.
    const Step steps[] = {
        {Qt::Key_PageUp, 60}, {Qt::Key_Up, 61}, {Qt::Key_Down, 60}, {Qt::Key_PageDown, 50},
    };
    for (const Step& s : steps) {
        QTest::keyClick(edit, s.key);
        EXPECT_EQ(m_Pair->Value(), s.value);
    }
    Wheel(edit, 120);
    EXPECT_EQ(m_Pair->Value(), 51);
    Wheel(edit, -120);
    Wheel(edit, -120);
    EXPECT_EQ(m_Pair->Value(), 49);
    // 95 plus a page of 10 would be 105, which is clamped to the maximum of 100.
    m_Pair->SetValue(95);
    QTest::keyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(m_Pair->Value(), 100);
    EXPECT_EQ(edit->text(), QStringLiteral("100"));

    // Read-only: a beep, no step.
    edit->setReadOnly(true);
    QTest::keyClick(edit, Qt::Key_Down);
    Wheel(edit, -120);
    EXPECT_EQ(m_Pair->Value(), 100);
    // One beep for the key and one for the wheel; the clamped page step above adds none.
    EXPECT_EQ(m_Beeps, 2);
}

TEST_F(TrackbarEditTest, RangeSettersKeepMinBelowMaxAndReclampTheValue)
{
    // The maximum is 100 here, so the minimum is held at 100 - 1 = 99. The value rises from 1 to
    // 99 with it, which is the single change counted.
    m_Pair->SetMinValue(100);
    EXPECT_EQ(m_Pair->MinValue(), 99);
    EXPECT_EQ(m_Pair->Value(), 99);
    EXPECT_EQ(m_Pair->Edit()->text(), QStringLiteral("99"));
    EXPECT_EQ(m_Pair->TrackBar()->Min(), 99);
    EXPECT_EQ(m_Changes, 1);
    // The mirror case: with the minimum at 99, a maximum of 50 becomes 99 + 1 = 100.
    m_Pair->SetMaxValue(50);
    EXPECT_EQ(m_Pair->MaxValue(), 100);
    // The minimum has to come down first, or the maximum of 40 would be held at 100 again.
    m_Pair->SetMinValue(0);
    m_Pair->SetMaxValue(40);
    EXPECT_EQ(m_Pair->Value(), 40);
    EXPECT_EQ(m_Pair->TrackBar()->Max(), 40);

    // The edit takes as many characters as MaxValue has digits, at most 5.
    struct Case
    {
        int32_t maximum;
        int length;
    };
    const Case cases[] = {{5, 1}, {10, 2}, {99, 2}, {100, 3}, {5000, 4}, {9999, 4}, {20000, 5}, {2000000, 5}};
    for (const Case& c : cases) {
        m_Pair->SetMaxValue(c.maximum);
        EXPECT_EQ(m_Pair->Edit()->MaxLength(), c.length) << c.maximum;
    }
}

TEST_F(TrackbarEditTest, LayoutFollowsTheSize)
{
    // The edit takes the right 28 pixels (72 + 28 = 100), a gap of 2 separates it from the bar,
    // and the bar is one pixel lower in height than the pair.
    EXPECT_EQ(m_Pair->size(), QSize(100, 20));
    EXPECT_EQ(m_Pair->TrackBar()->geometry(), QRect(0, 0, 70, 19));
    EXPECT_EQ(m_Pair->Edit()->geometry(), QRect(72, 0, 28, 20));
    EXPECT_EQ(m_Pair->TrackBar()->ThumbLength(), 15);
    EXPECT_EQ(m_Pair->Edit()->font().pixelSize(), 11);
    m_Pair->resize(120, 19);
    EXPECT_EQ(m_Pair->Edit()->font().pixelSize(), 10);
    EXPECT_EQ(m_Pair->TrackBar()->ThumbLength(), 15);
    m_Pair->resize(120, 18);
    EXPECT_EQ(m_Pair->TrackBar()->ThumbLength(), 14);
    // A width below 8 is raised to 8. EditWidth() reports this setting, while the edit on screen
    // may be wider, as checked below.
    m_Pair->SetEditWidth(3);
    EXPECT_EQ(m_Pair->EditWidth(), 8);
    m_Pair->SetBorderSize(5);
    // The edit keeps the width its longest number needs.
    const int32_t shown = m_Pair->Edit()->width();
    EXPECT_GT(shown, 8);
    // The border size is the gap between the two: the bar gets what is left of 120 after the gap
    // of 5 and the edit.
    EXPECT_EQ(m_Pair->TrackBar()->geometry(), QRect(0, 0, 120 - 5 - shown, 17));
    EXPECT_EQ(m_Pair->Edit()->geometry(), QRect(120 - shown, 0, shown, 18));

    m_Pair->setEnabled(false);
    EXPECT_FALSE(m_Pair->TrackBar()->isEnabled());
    EXPECT_FALSE(m_Pair->Edit()->isEnabled());
}

// Every value of the range is shown whole: the edit is never scrolled past
// its first digit, at the sizes the forms use.
TEST_F(TrackbarEditTest, TheEditShowsEveryDigitOfItsRange)
{
    TCVCustomTBEdit* edit = m_Pair->Edit();
    const struct {
        int32_t Minimum, Maximum, Value;
        QSize Size;
    } cases[] = {
        {0, 100, 100, {100, 20}},   {1, 7000, 1000, {170, 24}}, {1, 7000, 4321, {170, 24}},
        {0, 9999, 9999, {120, 18}}, {-50, 50, -50, {100, 20}},  {0, 20000, 20000, {140, 20}},
    };
    for (const auto& c : cases) {
        m_Pair->resize(c.Size);
        // A very low minimum first, so that one left from the previous case can't hold up the new
        // maximum, whatever the order of the cases.
        m_Pair->SetMinValue(-100000);
        m_Pair->SetMaxValue(c.Maximum);
        m_Pair->SetMinValue(c.Minimum);
        m_Pair->SetValue(c.Value);
        const QString text = QString::number(c.Value);
        ASSERT_EQ(edit->text(), text);
        edit->setFocus();
        // Puts the caret after the last digit, the position that would make a too narrow edit
        // scroll; the pending events are then handled before measuring.
        edit->end(false);
        QApplication::processEvents();
        // The first character starts at the left of the text area and the
        // caret after the last one is inside the edit.
        const QRect area = edit->contentsRect().marginsRemoved(edit->textMargins());
        // In a scrolled edit this point would hit a later character and give an index above 0.
        EXPECT_EQ(edit->cursorPositionAt(QPoint(area.left() + 3, area.center().y())), 0) << c.Value;
        EXPECT_GE(area.width() - 4, QFontMetrics(edit->font()).horizontalAdvance(text)) << c.Value;
        EXPECT_GT(m_Pair->TrackBar()->width(), 0);
    }
}

TEST_F(TrackbarEditTest, DraggingTheBarSetsTheValue)
{
    TCVTrackBar* bar = m_Pair->TrackBar();
    m_Pair->SetValue(0);
    m_Changes = 0;
    // Taken after SetValue(0), because the handle moves with the value and the press must land on
    // it.
    const QRect handle = HandleRect(bar);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle.center());
    QTest::mouseMove(bar, QPoint(bar->width() + 20, handle.center().y()));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() + 20, handle.center().y()));
    EXPECT_EQ(m_Pair->Value(), 100);
    EXPECT_EQ(m_Pair->Edit()->text(), QStringLiteral("100"));
    // Only a lower bound, as the drag may pass through values on its way to 100.
    EXPECT_GE(m_Changes, 1);
    // The bar never took the focus.
    EXPECT_FALSE(bar->hasFocus());
}

TEST(TrackBarTest, FocusSwitchThumbAndEvents)
{
    QWidget window;
    // Tab follows the order of creation, so the bar must be made between the two edits for the
    // focus checks below.
    auto* first = new QLineEdit(&window);
    auto* bar = new TCVTrackBar(&window);
    auto* last = new QLineEdit(&window);
    first->setGeometry(0, 0, 50, 20);
    bar->setGeometry(0, 30, 150, 30);
    last->setGeometry(0, 70, 50, 20);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Off: Tab passes over it and a click does not focus it.
    bar->SetShowFocusFrame(false);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(140, 15));
    EXPECT_FALSE(bar->hasFocus());
    bar->SetShowFocusFrame(true);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(bar->hasFocus());

    // The class library's defaults and the thumb across the bar.
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 10);
    EXPECT_EQ(bar->PageSize(), 2);
    // The thumb length is measured across the bar: on this horizontal one it sets the handle's
    // height, not its width.
    bar->SetThumbLength(14);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.maximum = 10;
    option.subControls = QStyle::SC_SliderHandle;
    const QRect handle = bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
    EXPECT_EQ(handle.height(), 14);
    EXPECT_EQ(handle.width(), 8);

    // The handlers are attached only now, so the earlier click on the bar isn't in the counts.
    int changes = 0, downs = 0, ups = 0, keyDowns = 0, keyUps = 0;
    bar->OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, bar);
        ++changes;
    };
    bar->OnMouseDown = [&](QObject*, QMouseEvent*) { ++downs; };
    bar->OnMouseUp = [&](QObject*, QMouseEvent*) { ++ups; };
    bar->OnKeyDown = [&](QObject*, QKeyEvent*) { ++keyDowns; };
    bar->OnKeyUp = [&](QObject*, QKeyEvent*) { ++keyUps; };
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->Position(), 1);
    // A page is PageSize(), so the position goes from 1 to 1 + 2 = 3.
    QTest::keyClick(bar, Qt::Key_PageUp);
    EXPECT_EQ(bar->Position(), 3);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 15));
    // One change for each of the two keys; the click reports its press and release but adds no
    // change.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(keyDowns, 2);
    EXPECT_EQ(keyUps, 2);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

} // namespace
