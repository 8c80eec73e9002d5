#include "CVControls/CVTrackbarEdit.h"

#include "CVControls/CVSpinEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>

// ---- TCVCustomTBEdit

TCVCustomTBEdit::TCVCustomTBEdit(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, &TCVCustomTBEdit::TextChanged);
}

void TCVCustomTBEdit::TextChanged()
{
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
    QLineEdit::keyPressEvent(event);
}

void TCVCustomTBEdit::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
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
    ShowEditMenu(this, event, m_AllowPaste, !isReadOnly());
}

// ---- TCVCustomTrackbarEdit

TCVCustomTrackbarEdit::TCVCustomTrackbarEdit(QWidget* parent)
    : QWidget(parent), m_Bar(new TCVTrackBar(this)), m_Edit(new TCVCustomTBEdit(this))
{
    setAutoFillBackground(true);
    SetColor(m_Color);
    m_Bar->SetShowFocusFrame(false);
    m_Bar->SetTickMarks(tmBoth);
    m_Bar->SetTickStyle(tsNone);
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
    m_Bar->SetMin(value);
    SetValue(m_Value);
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
    int32_t length = 1;
    for (const int32_t threshold : {10, 100, 1000, 10000})
        if (m_MaxValue >= threshold)
            ++length;
    m_Edit->setMaxLength(length);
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

void TCVCustomTrackbarEdit::Relayout()
{
    const int32_t barWidth = width() - m_BorderSize - m_EditWidth;
    m_Bar->setGeometry(0, 0, barWidth, height() - 1);
    m_Bar->SetThumbLength(height() > 18 ? 15 : 14);
    m_Edit->setGeometry(barWidth + m_BorderSize, 0, m_EditWidth, height());
    QFont editFont = m_Edit->font();
    editFont.setPixelSize(height() > 19 ? 11 : 10);
    m_Edit->setFont(editFont);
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
        m_Bar->setEnabled(isEnabled());
        m_Edit->setEnabled(isEnabled());
    }
}
