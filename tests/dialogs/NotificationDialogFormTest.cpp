/*
 * Checks the word wrapping of notification messages and the layout the dialog builds from message
 * lines, an icon, a check box and a labelled edit. The wrapping tests pass their own text measure
 * to WrapMessageLine, so the expected breaks do not depend on a font. The dialog tests configure a
 * form first and then either call LayoutForm to read the geometry without showing anything or run
 * ShowModal through DriveModal. The bevel is the reference for the positions; it starts at y 8, or
 * at 32 with a check box above.
 */
#include "dialogs/NotificationDialogFormUnit.h"

#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <random>

namespace {

// Ten pixels a character: a run is narrower than 346 up to 34 characters.
int32_t TenEach(const QString& text)
{
    return int32_t(text.size() * 10);
}

QString Without(QString text, QChar c)
{
    return text.remove(c);
}

} // namespace

TEST(NotificationWordWrap, TableOfLines)
{
    const QString x100(100, QLatin1Char('x'));
    const QString y60(60, QLatin1Char('y'));
    struct Case
    {
        QString Text;
        QString Wrapped;
    };
    // With 34 characters to a line, the text of five words breaks after the third, 32 characters
    // in, because the 34th character is already inside the fourth word. The 100 x split into 34,
    // 34 and 32. In the last case the second line has 33 y, not 34, as the blank still counts
    // towards its width before it is trimmed.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("kurz und gut"), QStringLiteral("kurz und gut")},
        // Fits exactly at 340 pixels: unchanged.
        {QString(34, QLatin1Char('a')), QString(34, QLatin1Char('a'))},
        // Broken at the last blank of the run, the blanks trimmed.
        {QStringLiteral("aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee"),
         QStringLiteral("aaaaaaaaaa bbbbbbbbbb cccccccccc\rdddddddddd eeeeeeeeee")},
        // A run without blanks breaks where the width is reached.
        {x100, QString(34, QLatin1Char('x')) + QLatin1Char('\r') + QString(34, QLatin1Char('x')) + QLatin1Char('\r')
                   + QString(32, QLatin1Char('x'))},
        // The blank that ended a line gives no second break: the long token
        // after it still advances.
        {QStringLiteral("ab ") + y60, QStringLiteral("ab\r") + QString(33, QLatin1Char('y')) + QLatin1Char('\r')
                                          + QString(27, QLatin1Char('y'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapMessageLine(c.Text, TenEach), c.Wrapped) << c.Text.toStdString();
}

TEST(NotificationWordWrap, EveryCharacterIsKeptAndEveryLineFits)
{
    // A fixed seed gives the same 300 texts in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int length = int(random() % 200);
        for (int i = 0; i < length; ++i)
            text += random() % 6 == 0 ? QLatin1Char(' ') : QChar(u'a' + char16_t(random() % 26));
        const QString wrapped = WrapMessageLine(text, TenEach);
        // Blanks are taken out of both sides because wrapping trims them at the breaks; the
        // remaining characters must be the same and in the same order.
        EXPECT_EQ(Without(Without(wrapped, QLatin1Char('\r')), QLatin1Char(' ')), Without(text, QLatin1Char(' ')))
            << text.toStdString();
        if (TenEach(text) > NotificationMessageWidth)
            for (const QString& line : wrapped.split(QLatin1Char('\r')))
                EXPECT_LT(TenEach(line), NotificationMessageWidth) << text.toStdString();
    }
    // A character wider than the whole width still moves the wrapping on.
    const auto wide = [](const QString& text) { return int32_t(text.size() * 400); };
    // At 400 pixels a character nothing fits into the width, so a line takes one character
    // regardless.
    EXPECT_EQ(WrapMessageLine(QStringLiteral("abc"), wide), QStringLiteral("a\rb\rc"));
}

class NotificationDialogTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so a test starts with an unconfigured form.
    TNotificationDialogForm m_Form;
};

TEST_F(NotificationDialogTest, OneShortLineIsCentredInTheLowestBevel)
{
    m_Form.SetCaptionAndIcon(QStringLiteral("Information"), TNotificationDialogForm::icInformation);
    m_Form.AddMessageLine(QStringLiteral("Alles gut."));
    m_Form.LayoutForm();
    EXPECT_EQ(m_Form.windowTitle(), QStringLiteral("Information"));
    EXPECT_EQ(m_Form.Bevel->y(), 8);
    EXPECT_EQ(m_Form.Bevel->height(), 58);
    EXPECT_EQ(m_Form.MsgLabel->width(), 346);
    // The label is centred on the bevel: with a height of 18, for instance, y is 8 + (58 - 18) / 2
    // = 28.
    EXPECT_EQ(m_Form.MsgLabel->y(), 8 + (58 - m_Form.MsgLabel->height()) / 2);
    // isHidden is asked because the form is never shown here; isVisible would be false for any
    // child.
    EXPECT_FALSE(m_Form.IconImg->isHidden());
    EXPECT_EQ(m_Form.IconImg->y(), 8 + (58 - m_Form.IconImg->height()) / 2);
    // The optional controls exist only after they have been asked for, and their getters answer
    // false or empty until then.
    EXPECT_EQ(m_Form.CheckBox, nullptr);
    EXPECT_EQ(m_Form.Edit, nullptr);
    EXPECT_FALSE(m_Form.GetCheckBoxChecked());
    EXPECT_TRUE(m_Form.GetEditText().isEmpty());
}

TEST_F(NotificationDialogTest, LinesAreSeparatedByAnEmptyLineAndWordWrapFlattensBreaks)
{
    m_Form.SetCaptionAndIcon(QStringLiteral("x"), TNotificationDialogForm::icNone);
    // With word wrap on, the inner break becomes a blank and the one at the end disappears; the
    // empty line in the result comes from joining the two messages.
    m_Form.AddMessageLine(QStringLiteral("eins\rzwei\n"));
    m_Form.AddMessageLine(QStringLiteral("drei"));
    m_Form.LayoutForm();
    EXPECT_EQ(m_Form.MsgLabel->text(), QStringLiteral("eins zwei\n\ndrei"));
    EXPECT_TRUE(m_Form.IconImg->isHidden());
    // The bevel grows with the label: 20 pixels more than its height.
    EXPECT_EQ(m_Form.Bevel->height(), std::max(58, m_Form.MsgLabel->height() + 20));

    TNotificationDialogForm unwrapped;
    // Without word wrap the carriage return stays a break, written as a newline, and the run of
    // 200 characters is not split.
    unwrapped.SetWordWrap(false);
    const QString longLine(200, QLatin1Char('w'));
    unwrapped.AddMessageLine(QStringLiteral("eins\rzwei ") + longLine);
    unwrapped.LayoutForm();
    EXPECT_EQ(unwrapped.MsgLabel->text(), QStringLiteral("eins\nzwei ") + longLine);
}

TEST_F(NotificationDialogTest, CheckBoxFlagsPlaceAndTickTheBox)
{
    m_Form.SetCheckBox(QStringLiteral("Kompatibilität maximieren"),
                       TNotificationDialogForm::cbAbove | TNotificationDialogForm::cbChecked);
    m_Form.AddMessageLine(QStringLiteral("Text"));
    m_Form.LayoutForm();
    ASSERT_NE(m_Form.CheckBox, nullptr);
    EXPECT_EQ(m_Form.CheckBox->geometry().topLeft(), QPoint(8, 10));
    EXPECT_EQ(m_Form.CheckBox->width(), m_Form.Bevel->width());
    EXPECT_EQ(m_Form.Bevel->y(), 32);
    EXPECT_TRUE(m_Form.GetCheckBoxChecked());
    EXPECT_EQ(m_Form.CheckBox->text(), QStringLiteral("Kompatibilität maximieren"));
    // This height includes the 24 pixels by which the box above moves the bevel from 8 to 32; the
    // checks below take them off again to get the height without a box.
    const int plainHeight = m_Form.height();

    // Below with room for it, not ticked (the plug-in's "not ticked" bit 3 alone
    // also creates the box).
    TNotificationDialogForm below;
    below.SetCheckBox(QStringLiteral("b"), TNotificationDialogForm::cbRoomBelow | 8);
    below.AddMessageLine(QStringLiteral("Text"));
    below.LayoutForm();
    ASSERT_NE(below.CheckBox, nullptr);
    EXPECT_EQ(below.Bevel->y(), 8);
    EXPECT_EQ(below.CheckBox->y(), 8 + 58 + 6);
    EXPECT_FALSE(below.GetCheckBoxChecked());
    // Room below: the check box's height + 12 instead of 10.
    EXPECT_EQ(below.height() - (plainHeight - 32 + 8), below.CheckBox->height() + 12 - 10);

    TNotificationDialogForm noRoom;
    noRoom.SetCheckBox(QStringLiteral("c"), 8);
    noRoom.LayoutForm();
    ASSERT_NE(noRoom.CheckBox, nullptr);
    // The box is created but gets no room, so the form is only as high as one without it.
    EXPECT_EQ(noRoom.height(), plainHeight - 32 + 8);
}

TEST_F(NotificationDialogTest, PasswordEditMasksAndReturnsTheTypedText)
{
    m_Form.AddMessageLine(QStringLiteral("Kennwort?"));
    m_Form.SetLabeledEdit(QStringLiteral("Kennwort für Vollzugriff:"), QString(), TNotificationDialogForm::edPassword);
    const int result = DriveModal(
        [](QWidget* modal) {
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("NotificationEdit"));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            QTest::keyClicks(edit, QStringLiteral("geheim"));
            // The mask only affects the display; GetEditText below returns the typed text.
            EXPECT_EQ(edit->displayText(), QStringLiteral("******"));
            modal->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        },
        [&] { return m_Form.ShowModal(); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(m_Form.GetEditText(), QStringLiteral("geheim"));
    ASSERT_NE(m_Form.EditLabel, nullptr);
    const int bevelBottom = m_Form.Bevel->y() + m_Form.Bevel->height();
    EXPECT_EQ(m_Form.EditLabel->geometry().topLeft(), QPoint(8, bevelBottom + 9));
    // The edit begins 6 pixels right of the label and ends at the bevel's right edge, so a longer
    // label makes it narrower. It sits 3 pixels higher than the label beside it.
    EXPECT_EQ(m_Form.Edit->geometry(), QRect(m_Form.EditLabel->x() + m_Form.EditLabel->width() + 6, bevelBottom + 6,
                                             m_Form.Bevel->width() + 8 - (m_Form.EditLabel->x() + m_Form.EditLabel->width() + 6),
                                             21));

    TNotificationDialogForm plain;
    plain.SetLabeledEdit(QStringLiteral("Name:"), QStringLiteral("Vorgabe"), 1);
    plain.LayoutForm();
    EXPECT_EQ(plain.Edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(plain.GetEditText(), QStringLiteral("Vorgabe"));
}

TEST_F(NotificationDialogTest, EveryShowingLaysOutOnceAndCreatesTheControlsOnce)
{
    m_Form.SetCheckBox(QStringLiteral("c"), TNotificationDialogForm::cbAbove);
    m_Form.SetLabeledEdit(QStringLiteral("e"), QString(), 1);
    m_Form.AddMessageLine(QStringLiteral("erste Zeile"));
    // The second showing would reveal controls or offsets that are added twice.
    for (int showing = 0; showing < 2; ++showing) {
        const int result = DriveModal(
            [](QWidget* modal) {
                // While showing, further changes are ignored.
                auto* form = static_cast<TNotificationDialogForm*>(modal);
                form->AddMessageLine(QStringLiteral("zu spät"));
                form->SetCheckBox(QStringLiteral("x"), 0);
                form->SetLabeledEdit(QStringLiteral("y"), QStringLiteral("z"), 0);
                static_cast<QDialog*>(modal)->accept();
            },
            [&] { return m_Form.ShowModal(); });
        EXPECT_EQ(result, QDialog::Accepted);
    }
    EXPECT_EQ(m_Form.findChildren<QCheckBox*>().size(), 1);
    EXPECT_EQ(m_Form.findChildren<QLineEdit*>().size(), 1);
    EXPECT_EQ(m_Form.MessageLines(), QStringList {QStringLiteral("erste Zeile")});
    EXPECT_EQ(m_Form.CheckBox->text(), QStringLiteral("c"));
    // Still 32: the room for the box above was made once, not once a showing.
    EXPECT_EQ(m_Form.Bevel->y(), 32);
}
