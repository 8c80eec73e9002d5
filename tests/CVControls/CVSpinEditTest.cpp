/*
 * Checks a numeric spin edit and its step buttons by driving real Qt widgets in a shown window.
 * The fixture builds a new window and edit for a test, fixes the default locale to US English so
 * that the point is the decimal separator, and points the global beep hook at a counter. A test
 * sets the range and format, calls setters or sends key, wheel, mouse and focus changes, and then
 * looks at two things that may differ: the text on show and the number Value() reads from it.
 * TearDown puts the global hook and the locale back.
 */
#include "CVControls/CVSpinEdit.h"
#include "CVControls/CVSpinEditEx.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Must stay in the global namespace, where QString lives: googletest finds PrintTo by
// argument-dependent lookup and would miss it inside the unnamed namespace below.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class SpinEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QLocale() copies the current default, so it has to be taken before the default is
        // replaced.
        m_SavedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The hook is global and captures this fixture, so TearDown must replace it before the
        // fixture is destroyed.
        SpinEditBeep = [this] { ++m_Beeps; };
        m_Window = std::make_unique<QWidget>();
        m_Window->resize(200, 80);
        m_Edit = new TCVSpinEdit(m_Window.get());
        m_Edit->setGeometry(10, 10, 100, 26);
        m_Window->show();
        m_Edit->setFocus();
        // In an inactive window setFocus only marks the edit as the one to get the focus.
        // Activating the window hands it over, which the wheel and focus tests depend on.
        QApplication::setActiveWindow(m_Window.get());
    }

    void TearDown() override
    {
        // The window goes first and deletes the edit with it, while the hook still points at a
        // live counter.
        m_Window.reset();
        SpinEditBeep = [] { QApplication::beep(); };
        QLocale::setDefault(m_SavedLocale);
    }

    // The minimum is set first, so between the two calls it can lie above the old maximum:
    // Range(10, 100) on a new edit passes through 10 against 0.
    void Range(double minimum, double maximum)
    {
        m_Edit->SetMinValue(minimum);
        m_Edit->SetMaxValue(maximum);
    }

    QLocale m_SavedLocale;
    int m_Beeps = 0;
    std::unique_ptr<QWidget> m_Window;
    // Owned by m_Window as its child; deleting it separately is not needed.
    TCVSpinEdit* m_Edit = nullptr;
};

TEST_F(SpinEditTest, ReadingTheTextClampsAlwaysAndReadsLocaleForms)
{
    struct Case
    {
        const char* text;
        double minimum, maximum;
        TCVValueFormat format;
        bool allowEmpty;
        double defaultValue;
        double expected;
    };
    const Case cases[] = {
        {"250", 0, 100, vfInteger, false, 0, 100},       // above the range
        {"5", 0, 0, vfInteger, false, 0, 0},             // Min = Max still clamps on reading
        {"(12.5)", -100, 100, vfFloat, false, 0, -12.5}, // parentheses negate
        {"(12.5)", 0, 100, vfFloat, false, 0, 0},        // ... and the result is clamped
        {"1 234", 0, 5000, vfInteger, false, 0, 1234},   // blanks removed
        {"1,234", 0, 5000, vfInteger, false, 0, 1234},   // thousands separators removed
        {"$42", 0, 100, vfInteger, false, 0, 42},        // currency removed
        {"abc", 3, 100, vfInteger, false, 0, 3},         // not a number: MinValue
        {"", 7, 100, vfInteger, false, 20, 7},           // empty without AllowEmpty: MinValue
        {"", 7, 100, vfInteger, true, 20, 20},           // empty with AllowEmpty: DefaultValue
        {"-4", -10, 10, vfInteger, false, 0, -4},
    };
    for (const Case& c : cases) {
        Range(c.minimum, c.maximum);
        m_Edit->SetValueFormat(c.format);
        m_Edit->SetAllowEmpty(false);
        // A default is forced into the range when it is set, so the range has to be in place by
        // now. AllowEmpty is switched off beforehand so that the row before has no influence here.
        m_Edit->SetDefaultValue(c.defaultValue);
        m_Edit->SetAllowEmpty(c.allowEmpty);
        // Comes last because setting a default value also writes to the text.
        m_Edit->setText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(m_Edit->Value(), c.expected) << c.text << " in " << c.minimum << ".." << c.maximum;
    }
}

// SetValue leaves the number alone while Min equals Max, but Value() clamps even then: 5 is shown
// as "5" and read back as 0.
TEST_F(SpinEditTest, WritingClampsOnlyWithARangeAndFormatsByValueFormat)
{
    m_Edit->SetValue(5); // Min = Max = 0
    EXPECT_EQ(m_Edit->text(), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(m_Edit->Value(), 0);

    Range(0, 100);
    struct Case
    {
        TCVValueFormat format;
        double value;
        const char* shown;
    };
    // Integers round halves to even (2.5 gives 2, 3.5 gives 4), whereas two decimals round 0.125
    // up to 0.13. Trailing zeros are dropped, so 0.001 shows as "0".
    const Case cases[] = {
        {vfInteger, 250, "100"}, {vfInteger, -3, "0"},   {vfInteger, 2.5, "2"},     {vfInteger, 3.5, "4"},
        {vfFloat, 2.5, "2.5"},   {vfFloat, 2.0, "2"},    {vfFloat, 0.125, "0.13"},  {vfFloat, 12.3456, "12.35"},
        {vfFloat, 0.001, "0"},
    };
    for (const Case& c : cases) {
        m_Edit->SetValueFormat(c.format);
        m_Edit->SetValue(c.value);
        EXPECT_EQ(m_Edit->text(), QString::fromUtf8(c.shown)) << c.value;
    }

    m_Edit->SetValueFormat(vfFloat);
    // setText skips the formatting and keeps all four decimals for SetDigits to round. SetValue
    // would have cut the text to 12.35 first, and 12.346 could not come out.
    m_Edit->setText(QStringLiteral("12.3456"));
    m_Edit->SetDigits(3);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("12.346"));
    EXPECT_EQ(m_Edit->DisplayFormat(), QStringLiteral("0.###"));

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_Edit->SetDigits(2);
    m_Edit->SetValue(2.5);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("2,5"));
    m_Edit->setText(QStringLiteral("1.234,5"));
    EXPECT_DOUBLE_EQ(m_Edit->Value(), 100); // 1234.5 clamped: the point groups thousands here
    m_Edit->setText(QStringLiteral("12,25"));
    EXPECT_DOUBLE_EQ(m_Edit->Value(), 12.25);
}

TEST_F(SpinEditTest, RoundedValueHalvesToEven)
{
    Range(-100, 100);
    m_Edit->SetValueFormat(vfFloat);
    // One decimal keeps 2.5 whole in the text, so the rounding seen below is done by
    // GetRoundedValue and not by SetValue.
    m_Edit->SetDigits(1);
    const struct
    {
        double value;
        int64_t rounded;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {7.4, 7}};
    for (const auto& c : cases) {
        m_Edit->SetValue(c.value);
        EXPECT_EQ(m_Edit->GetRoundedValue(), c.rounded) << c.value;
    }
}

TEST_F(SpinEditTest, DefaultValueIsForcedIntoTheRangeWhileValueTakesTheGivenOne)
{
    Range(0, 100);
    m_Edit->SetDefaultValue(500);
    EXPECT_DOUBLE_EQ(m_Edit->DefaultValue(), 100);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("100"));
    m_Edit->SetDefaultValue(-5);
    EXPECT_DOUBLE_EQ(m_Edit->DefaultValue(), 0);
}

TEST_F(SpinEditTest, TypedTextOutOfRangeStaysUntilAStep)
{
    Range(0, 100);
    m_Edit->clear();
    QTest::keyClicks(m_Edit, QStringLiteral("250"));
    m_Edit->clearFocus();
    EXPECT_EQ(m_Edit->text(), QStringLiteral("250"));
    EXPECT_DOUBLE_EQ(m_Edit->Value(), 100);
    m_Edit->setFocus();
    // Losing the focus left 250 in place; the step writes a clamped number, so the text drops to
    // 100 instead of going on to 251.
    QTest::keyClick(m_Edit, Qt::Key_Up);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("100"));
}

TEST_F(SpinEditTest, KeysAndWheelStepByTheirIncrements)
{
    Range(0, 1000);
    m_Edit->SetIncrement(2);
    m_Edit->SetBigIncrement(50);
    m_Edit->SetValue(100);
    // The rows build on each other from 100: up 2, down 2, up 50, down 50.
    const struct
    {
        Qt::Key key;
        const char* shown;
    } steps[] = {{Qt::Key_Up, "102"}, {Qt::Key_Down, "100"}, {Qt::Key_PageUp, "150"}, {Qt::Key_PageDown, "100"}};
    for (const auto& s : steps) {
        QTest::keyClick(m_Edit, s.key);
        EXPECT_EQ(m_Edit->text(), QString::fromUtf8(s.shown)) << s.key;
    }

    // Sends one wheel turn to the edit and tells whether it was taken. A plain QWidget ignores the
    // wheel, so false means that the edit passed it on and the window did not use it either.
    auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(5, 5), m_Edit->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_Edit, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(m_Edit->text(), QStringLiteral("102"));
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(m_Edit->text(), QStringLiteral("100"));
    // Without the focus the wheel goes on to the parent.
    m_Edit->clearFocus();
    EXPECT_FALSE(wheel(120));
    EXPECT_EQ(m_Edit->text(), QStringLiteral("100"));

    // An empty text starts from the default value.
    m_Edit->setFocus();
    m_Edit->SetDefaultValue(40);
    // Clearing has to follow SetDefaultValue, which shows the default. The step then gives 40 + 2
    // = 42.
    m_Edit->clear();
    QTest::keyClick(m_Edit, Qt::Key_Up);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("42"));
    EXPECT_EQ(m_Beeps, 0);
}

TEST_F(SpinEditTest, ReadOnlyBeepsOnEveryStepAndKeepsTheValue)
{
    Range(0, 100);
    m_Edit->SetValue(50);
    m_Edit->setReadOnly(true);
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(m_Edit, key);
    QWheelEvent event(QPointF(5, 5), m_Edit->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_Edit, &event);
    m_Edit->Button()->UpButton()->Click();
    // Four keys, one wheel turn and one button click: each refused step beeps once.
    EXPECT_EQ(m_Beeps, 6);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("50"));
}

TEST_F(SpinEditTest, TypingKeepsOnlyDigitsAndTheDecimalSeparatorOfFloats)
{
    Range(-1000, 1000);
    // A refused character is dropped with one beep and the rest still go in, as "12a3" leaves
    // "123". Signs are refused although the range reaches below zero, and the comma is refused
    // because the US decimal separator is the point.
    const struct
    {
        TCVValueFormat format;
        const char* typed;
        const char* kept;
        int beeps;
    } cases[] = {
        {vfInteger, "12a3", "123", 1}, {vfInteger, "-5", "5", 1}, {vfInteger, "1.5", "15", 1},
        {vfFloat, "1.5", "1.5", 0},    {vfFloat, "1,5", "15", 1}, {vfFloat, "+2", "2", 1},
    };
    for (const auto& c : cases) {
        m_Edit->SetValueFormat(c.format);
        m_Edit->clear();
        // Reset after the format change and the clearing, so that the count covers the typing
        // alone.
        m_Beeps = 0;
        QTest::keyClicks(m_Edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(m_Edit->text(), QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(m_Beeps, c.beeps) << c.typed;
    }
}

TEST_F(SpinEditTest, WithoutEditorOnlyControlKeysOtherThanBackspacePass)
{
    Range(0, 100);
    m_Edit->SetValue(42);
    m_Edit->SetEditorEnabled(false);
    m_Edit->selectAll();
    QTest::keyClick(m_Edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("42"));
    EXPECT_EQ(m_Beeps, 0);
    // Drops the selection and puts the caret at the end. If both the 7 and the Backspace got
    // through, they would cancel out to 42 again, so the beeps are checked as well as the text.
    m_Edit->end(false);
    QTest::keyClick(m_Edit, Qt::Key_7);
    QTest::keyClick(m_Edit, Qt::Key_Backspace);
    EXPECT_EQ(m_Beeps, 2);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("42"));
    QTest::keyClick(m_Edit, Qt::Key_Up);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("43"));
    m_Edit->Button()->DownButton()->Click();
    EXPECT_EQ(m_Edit->text(), QStringLiteral("42"));
}

TEST_F(SpinEditTest, PasteOnlyWhenAllowedAndEditable)
{
    Range(0, 100000);
    QApplication::clipboard()->setText(QStringLiteral("77"));
    const struct
    {
        bool allowPaste, editorEnabled;
        const char* result;
    } cases[] = {{false, true, "1"}, {true, false, "1"}, {true, true, "177"}};
    for (const auto& c : cases) {
        // The row before may have left the editor disabled; each row starts enabled, with "1" and
        // the caret behind it, so a paste that goes through gives "177".
        m_Edit->SetEditorEnabled(true);
        m_Edit->SetValue(1);
        m_Edit->end(false);
        m_Edit->SetAllowPaste(c.allowPaste);
        m_Edit->SetEditorEnabled(c.editorEnabled);
        QTest::keyClick(m_Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(m_Edit->text(), QString::fromUtf8(c.result)) << c.allowPaste << c.editorEnabled;
    }
}

// The typing limit applies to what the user types or pastes; the values the
// program sets are shown whole.
TEST_F(SpinEditTest, TheLengthLimitAppliesToTypingNeverToSetValues)
{
    Range(-1e9, 1e9);
    m_Edit->SetValueFormat(vfFloat);
    m_Edit->SetDigits(2);
    EXPECT_EQ(m_Edit->MaxLength(), 9);
    // Each text is longer than the limit of 9: "-1234567.25" has 11 characters. The fractions fit
    // into two decimals and are exact in binary, so reading gives back the same number.
    for (const double value : {-1234567.25, -99999999.5, 123456789.75}) {
        m_Edit->SetValue(value);
        EXPECT_EQ(m_Edit->text(), m_Edit->FormatValue(value));
        EXPECT_DOUBLE_EQ(m_Edit->Value(), value);
    }
    m_Edit->SetValueFormat(vfInteger);
    m_Edit->SetMaxLength(3);
    m_Edit->SetValue(-100);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("-100"));
    // Typing and pasting stop at three characters.
    m_Edit->selectAll();
    QTest::keyClicks(m_Edit, QStringLiteral("12345"));
    EXPECT_EQ(m_Edit->text(), QStringLiteral("123"));
    m_Edit->SetAllowPaste(true);
    QApplication::clipboard()->setText(QStringLiteral("9876"));
    m_Edit->selectAll();
    QTest::keyClick(m_Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("987"));
}

// The spin buttons and a picker's arrow look different under the mouse and
// while held down.
TEST_F(SpinEditTest, SmallButtonsShowHoverAndPressedStates)
{
    auto* picker = new TCVSpinEditEx(m_Window.get());
    picker->setGeometry(10, 40, 80, 24);
    picker->show();
    // Adds up the colour channels inside a two-pixel margin, so a change in the outer frame alone
    // does not count. A smaller sum means a darker button.
    const auto face = [](QWidget* button) {
        const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        qint64 sum = 0;
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                sum += qRed(image.pixel(x, y)) + qGreen(image.pixel(x, y)) + qBlue(image.pixel(x, y));
        return sum;
    };
    for (QWidget* button : {static_cast<QWidget*>(m_Edit->Button()->UpButton()),
                            static_cast<QWidget*>(picker->Button())}) {
        const qint64 normal = face(button);
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)));
        QCoreApplication::sendEvent(button, &enter);
        const qint64 hot = face(button);
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        const qint64 pressed = face(button);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        // A click on the picker's button may have opened its popup; close it before going on.
        picker->ClosePopup();
        const QString name = button->metaObject()->className();
        EXPECT_NE(hot, normal) << name.toStdString();
        // Hovering may make the button lighter or darker, but pressing has to darken it.
        EXPECT_LT(pressed, normal) << name.toStdString();
        EXPECT_NE(pressed, hot) << name.toStdString();
    }
}

TEST_F(SpinEditTest, LeavingAnEmptyEditShowsTheLargerOfDefaultAndMinimumUnlessEmptyIsAllowed)
{
    Range(10, 100);
    m_Edit->SetDefaultValue(5); // stored as 10
    m_Edit->clear();
    m_Edit->clearFocus();
    EXPECT_EQ(m_Edit->text(), QStringLiteral("10"));

    m_Edit->setFocus();
    m_Edit->SetAllowEmpty(true);
    // With AllowEmpty on, the empty text survives the loss of focus; SetEmpty(false) then brings
    // back the stored default of 10.
    m_Edit->SetEmpty(true);
    EXPECT_TRUE(m_Edit->text().isEmpty());
    m_Edit->clearFocus();
    EXPECT_TRUE(m_Edit->text().isEmpty());
    m_Edit->SetEmpty(false);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("10"));
}

TEST_F(SpinEditTest, ChangeHandlerOrModifiedFlagFollowsEveryTextChange)
{
    Range(0, 100);
    m_Edit->setModified(false);
    m_Edit->SetValue(3);
    EXPECT_TRUE(m_Edit->isModified());
    int changes = 0;
    m_Edit->OnChange = [&](TCVCustomSpinEdit*) { ++changes; };
    m_Edit->setModified(false);
    m_Edit->SetValue(4);
    // With a handler set, the change is reported to it and the flag stays off. This is checked
    // before the key press, since line edits mark themselves modified when the user types.
    EXPECT_FALSE(m_Edit->isModified());
    QTest::keyClick(m_Edit, Qt::Key_5);
    EXPECT_EQ(changes, 2);
}

TEST_F(SpinEditTest, HeldButtonStepsOnPressThenRepeatsFasterUntilReleased)
{
    Range(0, 100);
    m_Edit->SetValue(10);
    TCVTimedButton* up = m_Edit->Button()->UpButton();
    // Without a height the button has not been laid out and its centre would be no use as a press
    // point.
    ASSERT_GT(up->height(), 0);
    const QPoint centre = up->rect().center();
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(m_Edit->text(), QStringLiteral("11"));
    EXPECT_EQ(up->HoverState(), TCVTimedButton::hsPressed);
    ASSERT_NE(up->RepeatTimer(), nullptr);
    EXPECT_TRUE(up->RepeatTimer()->isActive());
    EXPECT_EQ(up->RepeatTimer()->interval(), 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_Edit->text() == QStringLiteral("12"); }, 3000));
    // The first repeat comes after 400 ms and shortens the interval to 100 ms.
    EXPECT_EQ(up->RepeatTimer()->interval(), 100);
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_FALSE(up->RepeatTimer()->isActive());
    // More repeats may have run before the release, so the text is read here instead of being
    // expected as "12". The wait of 250 ms would cover two further repeats.
    const QString afterRelease = m_Edit->text();
    QTest::qWait(250);
    EXPECT_EQ(m_Edit->text(), afterRelease);
    EXPECT_TRUE(m_Edit->hasFocus());
}

TEST_F(SpinEditTest, ButtonPairLayoutAndKeys)
{
    TCVDoubleSpinButton pair;
    // Shown before resizing, because Qt holds back the resize event of a hidden widget.
    pair.show();
    pair.resize(10, 21);
    // The width is raised from 10 to 15. Of the 21 rows the upper button ends at row 8 and the
    // lower one takes rows 9 to 20.
    EXPECT_EQ(pair.width(), 15);
    EXPECT_EQ(pair.UpButton()->geometry(), QRect(0, -1, 15, 10));
    EXPECT_EQ(pair.DownButton()->geometry(), QRect(0, 9, 15, 12));

    int ups = 0;
    int downs = 0;
    pair.OnUpClick = [&] { ++ups; };
    pair.OnDownClick = [&] { ++downs; };
    pair.setFocusPolicy(Qt::StrongFocus);
    QTest::keyClick(&pair, Qt::Key_Down);
    EXPECT_EQ(pair.FocusedButton(), pair.DownButton());
    QTest::keyClick(&pair, Qt::Key_Space);
    QTest::keyClick(&pair, Qt::Key_Up);
    QTest::keyClick(&pair, Qt::Key_Space);
    // An arrow key focuses its button and clicks it as well, and Space clicks the focused one, so
    // each button counts two.
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
}

} // namespace
