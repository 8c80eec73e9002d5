/*
 * Shows a modal message with an icon, an optional check box and an optional text field. Callers
 * first hand over texts and flags, which are merely stored; ShowModal then has LayoutForm wrap the
 * message, create the optional controls and size the window from top to bottom before the dialog
 * runs. The setters for message lines, check box and text field do nothing while the dialog is
 * visible, so a layout on screen keeps matching its data. The results are read from the controls
 * afterwards.
 */
#include "dialogs/NotificationDialogFormUnit.h"

#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {

// The message area: the icon left of the label, the bevel around both.
constexpr int BevelLeft = 8;
constexpr int IconLeft = 16;
constexpr int IconSize = 32;
constexpr int LabelLeft = 60;
// The bevel ends 12 pixels to the right of the message label.
constexpr int BevelWidth = LabelLeft + NotificationMessageWidth + 12 - BevelLeft;
constexpr int ContentWidth = BevelLeft + BevelWidth + 8;
// The bar with the OK button below the laid-out area.
constexpr int ButtonBarHeight = 40;

// Strips only the space character at both ends; tabs and line breaks stay, which QString::trimmed
// would remove too.
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

} // namespace

// Breaks greedily at the last blank that fits and joins the pieces with carriage returns. With one
// unit per character and a maximum of 5, "ab cd ef" becomes "ab", "cd", "ef": "ab cd" measures
// exactly 5, and a run inside the loop must stay below the maximum. A text that fits as a whole is
// returned untouched, outer blanks included.
QString WrapMessageLine(const QString& text, const std::function<int32_t(const QString&)>& widthOf, int32_t maxWidth)
{
    if (text.isEmpty() || widthOf(text) <= maxWidth)
        return text;
    QStringList lines;
    const qsizetype length = text.size();
    qsizetype start = 0;
    while (start < length) {
        // Take characters while the run stays narrower than the width; a
        // blank at the run's first character is where the last line ended
        // and gives no break.
        qsizetype end = start;
        qsizetype lastBlank = -1;
        while (end < length && widthOf(text.mid(start, end - start + 1)) < maxWidth) {
            if (text.at(end) == QLatin1Char(' ') && end > start)
                lastBlank = end;
            ++end;
        }
        if (end >= length) {
            lines << TrimBlanks(text.mid(start));
            break;
        }
        if (lastBlank > start) {
            lines << TrimBlanks(text.mid(start, lastBlank - start));
            // The next run starts on the blank itself; TrimBlanks drops it from the output, but it
            // still counts towards the measured width.
            start = lastBlank;
        } else {
            // No blank to break at: break where the width is reached, taking
            // at least one character so that the wrapping always advances.
            end = std::max(end, start + 1);
            lines << TrimBlanks(text.mid(start, end - start));
            start = end;
        }
    }
    return lines.join(QLatin1Char('\r'));
}

TNotificationDialogForm::TNotificationDialogForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NotificationDialogForm"));
    // Removes the question mark button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_Content = new QWidget(this);
    m_Content->setObjectName(QStringLiteral("ContentPanel"));
    Bevel = new QFrame(m_Content);
    Bevel->setObjectName(QStringLiteral("Bevel"));
    Bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel->setGeometry(BevelLeft, 8, BevelWidth, 58);
    IconImg = new QLabel(m_Content);
    IconImg->setObjectName(QStringLiteral("IconImg"));
    IconImg->setGeometry(IconLeft, 8, IconSize, IconSize);
    IconImg->hide();
    MsgLabel = new QLabel(m_Content);
    MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
    // The messages carry file, font and plug-in texts: never rich text.
    MsgLabel->setTextFormat(Qt::PlainText);
    MsgLabel->setWordWrap(false);
    MsgLabel->move(LabelLeft, 8);
    m_ButtonBar = new QWidget(this);
    m_ButtonBar->setObjectName(QStringLiteral("ButtonPanel"));
    OKBtn = new QPushButton(QStringLiteral("OK"), m_ButtonBar);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setGeometry(ContentWidth - 8 - 75, (ButtonBarHeight - 25) / 2, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

void TNotificationDialogForm::SetCaptionAndIcon(const QString& caption, uint8_t kind)
{
    setWindowTitle(caption);
    m_IconKind = kind;
}

// With word wrap on, the text is flattened to one line so that only WrapMessageLine decides the
// breaks: a carriage return and line feed pair becomes one blank. With it off, the caller's breaks
// are kept.
void TNotificationDialogForm::AddMessageLine(const QString& text)
{
    if (isVisible())
        return;
    QString line = text;
    if (m_WordWrap) {
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.remove(QLatin1Char('\n'));
    }
    m_MessageLines << line;
}

// Flags of 0 mean no check box; the control itself is created in LayoutForm.
void TNotificationDialogForm::SetCheckBox(const QString& text, uint8_t flags)
{
    if (isVisible())
        return;
    m_CheckBoxText = text;
    m_CheckBoxFlags = flags;
}

void TNotificationDialogForm::SetLabeledEdit(const QString& label, const QString& text, uint8_t flags)
{
    if (isVisible())
        return;
    m_EditLabel = label;
    m_EditText = text;
    m_EditFlags = flags;
}

// Each message line is wrapped on its own, and the double carriage return leaves an empty line
// between two of them. Measuring with the label's own font keeps the breaks in step with what is
// drawn.
QString TNotificationDialogForm::MessageText() const
{
    const QFontMetrics metrics(MsgLabel->font());
    const auto widthOf = [&metrics](const QString& run) { return int32_t(metrics.horizontalAdvance(run)); };
    QStringList wrapped;
    for (const QString& line : m_MessageLines)
        wrapped << (m_WordWrap ? WrapMessageLine(line, widthOf) : line);
    return wrapped.join(QStringLiteral("\r\r"));
}

// The order matters: the message height sets the bevel's height, the check box may shift the
// bevel, and the text field, message, icon and window height depend on where the bevel ends up.
void TNotificationDialogForm::LayoutForm()
{
    MsgLabel->setText(WithQtLineBreaks(MessageText()));
    MsgLabel->resize(NotificationMessageWidth, MsgLabel->sizeHint().height());
    // A label 30 pixels high keeps the minimum of 58, one of 50 gives 70.
    Bevel->resize(Bevel->width(), std::max(58, MsgLabel->height() + 20));

    // The null test creates the control once, so a later layout keeps it and the state the user
    // left it in.
    if (m_CheckBoxFlags != 0 && CheckBox == nullptr) {
        CheckBox = new QCheckBox(m_Content);
        CheckBox->setObjectName(QStringLiteral("NotificationCheckBox"));
        CheckBox->setText(m_CheckBoxText);
        CheckBox->setChecked((m_CheckBoxFlags & cbChecked) != 0);
        CheckBox->resize(Bevel->width(), CheckBox->sizeHint().height());
        if ((m_CheckBoxFlags & cbAbove) != 0) {
            CheckBox->move(8, 10);
            // Makes room for the check box above; otherwise the bevel stays at 8 and the box goes
            // 6 pixels below it.
            Bevel->move(Bevel->x(), 32);
        } else {
            Bevel->move(Bevel->x(), 8);
            CheckBox->move(8, Bevel->y() + Bevel->height() + 6);
        }
        CheckBox->show();
    }
    // Taken only now because the check box branch may have moved the bevel.
    const int bevelBottom = Bevel->y() + Bevel->height();

    if (m_EditFlags != 0 && Edit == nullptr) {
        EditLabel = new QLabel(m_Content);
        EditLabel->setObjectName(QStringLiteral("NotificationEditLabel"));
        EditLabel->setTextFormat(Qt::PlainText);
        EditLabel->setText(m_EditLabel);
        EditLabel->move(8, bevelBottom + 9);
        EditLabel->adjustSize();
        Edit = new QLineEdit(m_Content);
        Edit->setObjectName(QStringLiteral("NotificationEdit"));
        const int editLeft = EditLabel->x() + EditLabel->width() + 6;
        // The width is what remains up to the bevel's right edge, so a longer label makes the
        // field narrower.
        Edit->setGeometry(editLeft, bevelBottom + 6, Bevel->width() + EditLabel->x() - editLeft, 21);
        if ((m_EditFlags & edPassword) != 0) {
            Edit->setEchoMode(QLineEdit::Password);
            // 42 is the character code of the asterisk, shown in place of each typed character.
            Edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        }
        Edit->setText(m_EditText);
        EditLabel->show();
        Edit->show();
        EditLabel->setBuddy(Edit);
    }

    // Centres the message in the bevel: a 16 pixel label in a bevel at 8 with height 58 lands at
    // 29.
    MsgLabel->move(MsgLabel->x(), Bevel->y() + (Bevel->height() - MsgLabel->height()) / 2);

    static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                                   QStyle::SP_MessageBoxCritical};
    // The kind minus 1 indexes the array, so the kinds from icInformation to icError must stay 1
    // to 3 in the array's order. Other kinds show no icon, and the message keeps its left
    // position.
    if (m_IconKind >= icInformation && m_IconKind <= icError) {
        IconImg->setPixmap(style()->standardIcon(icons[m_IconKind - 1], nullptr, this).pixmap(IconSize, IconSize));
        IconImg->move(IconImg->x(), Bevel->y() + (Bevel->height() - IconImg->height()) / 2);
        IconImg->show();
    } else {
        IconImg->hide();
    }

    // With a bevel bottom of 66 and no optional controls the content is 76 high; a text field of
    // 21 adds 25, making 101.
    int contentHeight = bevelBottom
                        + ((m_CheckBoxFlags & cbRoomBelow) != 0 && CheckBox != nullptr ? CheckBox->height() + 12 : 10);
    if (Edit != nullptr)
        contentHeight += Edit->height() + 4;
    m_Content->setGeometry(0, 0, ContentWidth, contentHeight);
    m_ButtonBar->setGeometry(0, contentHeight, ContentWidth, ButtonBarHeight);
    setFixedSize(ContentWidth, contentHeight + ButtonBarHeight);
    // Repeated after the constructor's call because the check box and text field may have been
    // added since.
    ArrangeTabOrder(this);
}

// Lays out on each call, so texts set since the last showing are taken in. The focus goes to the
// text field if there is one, and the return value is the dialog's result code.
int TNotificationDialogForm::ShowModal()
{
    LayoutForm();
    if (Edit != nullptr)
        Edit->setFocus();
    else
        OKBtn->setFocus();
    return exec();
}

// Answers false when no check box was created.
bool TNotificationDialogForm::GetCheckBoxChecked() const
{
    return CheckBox != nullptr && CheckBox->isChecked();
}

// Gives an empty string when there is no text field.
QString TNotificationDialogForm::GetEditText() const
{
    return Edit != nullptr ? Edit->text() : QString();
}
