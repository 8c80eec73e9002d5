/*
 * Keeps one clamped integer in step between a slider and a numeric edit. Both children report
 * through callbacks set in the constructor, and these lead to SetValue, which stores the number
 * before writing it to both. The writes make the children report again, and those echoes end at
 * SetValue's equality check. Changes of range, gap or size end in Relayout, which shares the width
 * between the two.
 */
#include "CVControls/CVTrackbarEdit.h"

#include "CVControls/CVSpinEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

// ---- TCVCustomTBEdit

TCVCustomTBEdit::TCVCustomTBEdit(QWidget* parent) : QLineEdit(parent)
{
    // Dropped text would enter without passing the digit filter in keyPressEvent.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, &TCVCustomTBEdit::TextChanged);
}

void TCVCustomTBEdit::TextChanged()
{
    // textChanged also fires for setText, so numbers written by the owner come through here too.
    // An empty text reports nothing, which lets the user clear the field before typing a new
    // number; text that is no number or overflows an int fails toInt and is ignored as well.
    const QString trimmed = text().trimmed();
    if (trimmed.isEmpty())
        return;
    bool ok = false;
    const int32_t value = trimmed.toInt(&ok);
    if (ok && OnSetValue)
        OnSetValue(value);
}

void TCVCustomTBEdit::Step(int32_t delta)
{
    if (isReadOnly()) {
        if (SpinEditBeep)
            SpinEditBeep();
        return;
    }
    // Works from the owner's value, not from the text, so stepping also works while the field is
    // empty. The owner clamps the sum: 95 plus a page step of 10 becomes 105 and ends as 100 when
    // the maximum is 100.
    if (OnGetValue && OnSetValue)
        OnSetValue(OnGetValue() + delta);
}

void TCVCustomTBEdit::WheelUp()
{
    Step(1);
}

void TCVCustomTBEdit::WheelDown()
{
    Step(-1);
}

void TCVCustomTBEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp: Step(10); event->accept(); return;
    case Qt::Key_PageDown: Step(-10); event->accept(); return;
    case Qt::Key_Up: Step(1); event->accept(); return;
    case Qt::Key_Down: Step(-1); event->accept(); return;
    default: break;
    }
    // Enter and Escape belong to the form around the edit (its default and
    // cancel buttons, the editor that closes).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    // Only digits and backspace are typed; anything else that types a
    // character (control characters too) is dropped without a sound.
    const QChar key = TypedChar(event);
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (!key.isNull() && !digit && key != QChar(8)) {
        event->accept();
        return;
    }
    if (ClipboardKeyRefused(event, m_AllowPaste, !isReadOnly())) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteWithin(this, QGuiApplication::clipboard()->text(), m_MaxLength);
        event->accept();
        return;
    }
    // Only digits are checked for room, as backspace must still work in a full field.
    if (digit && TypedTextTooLong(this, m_MaxLength, 1)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCVCustomTBEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class sees the release only when HandleSelectionPaste returns false.
    if (!HandleSelectionPaste(this, event, m_AllowPaste && !isReadOnly(), m_MaxLength))
        QLineEdit::mouseReleaseEvent(event);
}

void TCVCustomTBEdit::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel movement is left to the parent. Otherwise only the sign counts, so
    // one event is one step however large its delta.
    if (delta == 0) {
        event->ignore();
        return;
    }
    if (delta > 0)
        WheelUp();
    else
        WheelDown();
    event->accept();
}

void TCVCustomTBEdit::contextMenuEvent(QContextMenuEvent* event)
{
    ShowEditMenu(this, event, m_AllowPaste, !isReadOnly(), m_MaxLength);
}

// ---- TCVCustomTrackbarEdit

TCVCustomTrackbarEdit::TCVCustomTrackbarEdit(QWidget* parent)
    : QWidget(parent), m_Bar(new TCVTrackBar(this)), m_Edit(new TCVCustomTBEdit(this))
{
    // Without the fill, the Window colour that SetColor puts into the palette would not be
    // painted.
    setAutoFillBackground(true);
    SetColor(m_Color);
    m_Bar->SetShowFocusFrame(false);
    m_Bar->SetTickMarks(tmBoth);
    m_Bar->SetTickStyle(tsNone);
    // Range and position are set before the callbacks are attached, so the setup does not call
    // back into SetValue. The range comes before the position because the slider clamps to it.
    m_Bar->SetMin(m_MinValue);
    m_Bar->SetMax(m_MaxValue);
    m_Bar->SetPosition(m_Value);
    m_Bar->OnChange = [this](QObject*) { SetValue(m_Bar->Position()); };
    m_Edit->setText(QString::number(m_Value));
    m_Edit->OnGetValue = [this] { return std::clamp(m_Value, m_MinValue, m_MaxValue); };
    m_Edit->OnSetValue = [this](int32_t value) { SetValue(value); };
    resize(100, 20);
    Relayout();
}

void TCVCustomTrackbarEdit::SetValue(int32_t value)
{
    // std::clamp needs ordered limits; SetMinValue and SetMaxValue keep the minimum below the
    // maximum.
    value = std::clamp(value, m_MinValue, m_MaxValue);
    if (value == m_Value)
        return;
    m_Value = value;
    m_Bar->SetPosition(value);
    m_Edit->setText(QString::number(value));
    if (OnChange)
        OnChange(this);
}

void TCVCustomTrackbarEdit::SetMinValue(int32_t value)
{
    if (value >= m_MaxValue)
        value = m_MaxValue - 1;
    if (value == m_MinValue)
        return;
    m_MinValue = value;
    // The slider may move its own position here and call back into SetValue. Raising the minimum
    // from 0 to 10 at value 1 moves the bar to 10, the callback stores 10, and the SetValue below
    // then finds nothing left to do.
    m_Bar->SetMin(value);
    SetValue(m_Value);
    Relayout();
}

void TCVCustomTrackbarEdit::SetMaxValue(int32_t value)
{
    if (value <= m_MinValue)
        value = m_MinValue + 1;
    if (value == m_MaxValue)
        return;
    m_MaxValue = value;
    m_Bar->SetMax(value);
    SetValue(m_Value);
    UpdateMaxLength();
}

void TCVCustomTrackbarEdit::UpdateMaxLength()
{
    // A maximum of 255 passes the thresholds 10 and 100 and gives 3. A minus sign is not counted.
    int32_t length = 1;
    for (const int32_t threshold : {10, 100, 1000, 10000})
        if (m_MaxValue >= threshold)
            ++length;
    m_Edit->SetMaxLength(length);
    Relayout();
}

void TCVCustomTrackbarEdit::SetEditWidth(int32_t width)
{
    width = std::max(width, 8);
    if (width == m_EditWidth)
        return;
    m_EditWidth = width;
    Relayout();
}

void TCVCustomTrackbarEdit::SetBorderSize(int32_t size)
{
    if (size == m_BorderSize)
        return;
    m_BorderSize = size;
    Relayout();
}

void TCVCustomTrackbarEdit::SetColor(TClassColor colour)
{
    m_Color = colour;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ClassColorToQColor(colour));
    setPalette(colours);
}

int32_t TCVCustomTrackbarEdit::ShownEditWidth() const
{
    // The edit is never narrower than the longest number of its range needs,
    // so no value loses a digit to the edit's scrolling.
    const QString widest = QString::number(m_MinValue).size() > QString::number(m_MaxValue).size()
                               ? QString::number(m_MinValue)
                               : QString::number(m_MaxValue);
    // Zeros stand in for the digits so that the width depends on their number and not on their
    // shapes; a sign stays, so -100 is measured as -000.
    QString digits = widest;
    for (QChar& c : digits)
        if (c.isDigit())
            c = QLatin1Char('0');
    const QMargins margins = m_Edit->textMargins();
    // QLineEdit keeps two pixels on either side of its text and one for the caret.
    const int32_t text = QFontMetrics(m_Edit->font()).horizontalAdvance(digits) + 4 + 1 + margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(m_Edit);
    // initFrom does not fill in the frame width, and the style needs it to add the frame to the
    // text's size.
    option.lineWidth = m_Edit->hasFrame() ? m_Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_Edit) : 0;
    const int32_t needed =
        m_Edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, m_Edit->height()), m_Edit).width();
    return std::max(m_EditWidth, needed);
}

void TCVCustomTrackbarEdit::Relayout()
{
    // The font comes first because ShownEditWidth measures with it. At 100 x 20 with a gap of 2
    // and a shown edit width of 28, the bar gets 70 pixels and the edit starts at 72. In a narrow
    // control the edit is cut to the width less the gap, but not below 8.
    QFont editFont = m_Edit->font();
    editFont.setPixelSize(height() > 19 ? 11 : 10);
    m_Edit->setFont(editFont);
    const int32_t editWidth = std::min(ShownEditWidth(), std::max(8, width() - m_BorderSize));
    const int32_t barWidth = width() - m_BorderSize - editWidth;
    m_Bar->setGeometry(0, 0, barWidth, height() - 1);
    m_Bar->SetThumbLength(height() > 18 ? 15 : 14);
    m_Edit->setGeometry(barWidth + m_BorderSize, 0, editWidth, height());
}

void TCVCustomTrackbarEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TCVCustomTrackbarEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Both children take the pair's state, which overwrites a state set on one of them alone.
        m_Bar->setEnabled(isEnabled());
        m_Edit->setEnabled(isEnabled());
    }
}
