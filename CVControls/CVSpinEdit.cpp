/*
 * Implements a numeric line edit with a pair of auto-repeating up and down buttons, plus free
 * helpers for key filtering, length-limited pasting, layout and number formatting. The edit's text
 * is the only store of the value: reading parses and clamps it, writing clamps and formats it, so
 * digits not shown are lost. Buttons, arrow and page keys and the wheel all end in one step
 * routine. A button press first settles the focus, then clicks, then repeats on a timer until the
 * release.
 */
#include "CVControls/CVSpinEdit.h"

#include "CVControls/CVControlsLib.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

std::function<void()> SpinEditBeep = [] { QApplication::beep(); };

namespace {

void Beep()
{
    if (SpinEditBeep)
        SpinEditBeep();
}

QChar LocaleDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

constexpr QChar CarriageReturn = QChar(13);
constexpr QChar Backspace = QChar(8);

} // namespace

// Gives the character a key press stands for, with Ctrl combinations as control codes: Ctrl+C is
// 'C' (67) less 64, so 3. The result is null when the key has no text or is Delete (0x7F). Ctrl
// with Alt is left alone, since AltGr types ordinary characters that way.
QChar TypedChar(const QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.isEmpty() || typed.at(0) == QChar(0x7F))
        return {};
    QChar key = typed.at(0);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key.toUpper() >= QLatin1Char('@')
        && key.toUpper() <= QLatin1Char('_'))
        key = QChar(key.toUpper().unicode() - 64);
    return key;
}

bool IsSpinEditChar(QChar key, bool editorEnabled, bool decimals)
{
    // Control codes pass, so shortcuts such as Ctrl+C still reach the edit. Carriage return is
    // refused, and backspace too while typing is disabled.
    if (key.unicode() < 32)
        return key != CarriageReturn && (editorEnabled || key != Backspace);
    if (!editorEnabled)
        return false;
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        return true;
    return decimals && key == LocaleDecimalPoint();
}

bool ClipboardKeyRefused(const QKeyEvent* event, bool pasteAllowed, bool cutAllowed)
{
    return (event->matches(QKeySequence::Paste) && !pasteAllowed) || (event->matches(QKeySequence::Cut) && !cutAllowed);
}

bool TypedTextTooLong(const QLineEdit* edit, int32_t maxLength, qsizetype added)
{
    // The selection is replaced by what is typed, so it does not count. With a limit of 5 and
    // "12345", one more character is too long, but fits once "34" is selected (5 - 2 + 1 = 4). A
    // limit of 0 means none.
    return maxLength > 0 && edit->text().size() - edit->selectedText().size() + added > maxLength;
}

void PasteWithin(QLineEdit* edit, const QString& text, int32_t maxLength)
{
    QString pasted = text;
    if (maxLength > 0) {
        // With a limit of 5 and "34" selected in "12345", the room is 2, so pasting "789" gives
        // "12785".
        const qsizetype room = std::max<qsizetype>(0, maxLength - (edit->text().size() - edit->selectedText().size()));
        pasted.truncate(room);
    }
    // Inserting an empty text still deletes the selection, as a paste replaces it.
    if (!pasted.isEmpty() || edit->hasSelectedText())
        edit->insert(pasted);
}

// Takes over the middle-button paste of the selection clipboard, which QLineEdit would insert
// without this length limit. Any middle release answers true, even when nothing is pasted, so the
// caller keeps it from the base class.
bool HandleSelectionPaste(QLineEdit* edit, QMouseEvent* event, bool pasteAllowed, int32_t maxLength)
{
    if (event->button() != Qt::MiddleButton)
        return false;
    event->accept();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (pasteAllowed && clipboard->supportsSelection() && edit->rect().contains(event->position().toPoint())) {
        // Without a selection the text goes in at the cursor and replaces nothing.
        edit->deselect();
        PasteWithin(edit, clipboard->text(QClipboard::Selection), maxLength);
    }
    return true;
}

void ShowEditMenu(QLineEdit* edit, const QContextMenuEvent* event, bool pasteAllowed, bool cutAllowed,
                  int32_t maxLength)
{
    QMenu* menu = edit->createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            // An action QLineEdit has already disabled stays disabled.
            action->setEnabled(pasteAllowed && action->isEnabled());
            // The action's own connection is cut, otherwise the menu would also paste the whole
            // text past the limit.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, edit, [edit, maxLength] {
                PasteWithin(edit, QGuiApplication::clipboard()->text(), maxLength);
            });
        } else if (action->objectName() == QLatin1String("edit-cut") && !cutAllowed) {
            action->setEnabled(false);
        }
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

int32_t SpinEditMinimumHeight(const QWidget* edit, int32_t extra)
{
    const int32_t border = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) > 0 ? 1 : 0;
    const int32_t fontHeight = QFontMetrics(edit->font()).height();
    const int32_t systemHeight = QFontMetrics(QApplication::font()).height();
    // With a frame, a font height of 16, a system font height of 20 and extra 1, this is 4 + 16 +
    // 4 + 1 = 25.
    return 4 * border + fontHeight + std::min(fontHeight, systemHeight) / 4 + extra;
}

void ApplyEmptyState(QLineEdit* edit, bool allowEmpty, bool empty, const QString& defaultText)
{
    // The text is cleared only when both flags are set. Otherwise an empty text gets the default,
    // and a text already there is kept.
    if (allowEmpty && empty)
        edit->clear();
    else if (edit->text().isEmpty())
        edit->setText(defaultText);
}

QRect SpinEditButtonRect(const QWidget* edit, int32_t buttonWidth)
{
    // The button stands two pixels inside the right, top and bottom edges: an edit of 100 x 24
    // with a button width of 15 gives x 83, y 2 and height 20. An edit lower than 4 pixels gives
    // height 0.
    return {edit->width() - 2 - buttonWidth, 2, buttonWidth, std::max(0, edit->height() - 4)};
}

// The value is rounded half away from zero at the last shown decimal, as the
// format string "0.##" does.
QString FormatFloatDigits(double value, int32_t digits)
{
    digits = std::clamp(digits, 0, 18);
    if (!std::isfinite(value))
        return QString::number(value);
    const long double scale = std::pow(10.0L, digits);
    // At two digits 2.125 becomes 212.5, rounds to 213 and shows as 2.13.
    const long double rounded = std::round(static_cast<long double>(value) * scale) / scale;
    QString text = QString::number(static_cast<double>(rounded), 'f', digits);
    // Zeros are trimmed only behind a decimal point: 2.50 becomes 2.5 and 3.00 becomes 3, while
    // 100 at no digits keeps its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative value can round to minus zero, which is shown without its sign.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    // The locale's decimal point goes in last, because the trimming above looks for '.'.
    text.replace(QLatin1Char('.'), LocaleDecimalPoint());
    return text;
}

// ---- TCVTimedButton

TCVTimedButton::TCVTimedButton(uint8_t direction, QWidget* parent) : QWidget(parent), m_Direction(direction)
{
    setFocusPolicy(Qt::NoFocus);
    // paintEvent fills the whole rectangle, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCVTimedButton::SetFocused(bool focused)
{
    if (m_Focused != focused) {
        m_Focused = focused;
        update();
    }
}

// The glyph takes the place of the style's arrow in paintEvent; a null pixmap brings the arrow
// back.
void TCVTimedButton::SetGlyph(const QPixmap& glyph)
{
    m_Glyph = glyph;
    m_NumGlyphs = 1;
    update();
}

void TCVTimedButton::Click()
{
    if (OnClick)
        OnClick();
}

void TCVTimedButton::enterEvent(QEnterEvent* event)
{
    m_MouseInside = true;
    // A held button keeps its pressed look while the mouse crosses its edge; the release works out
    // the hover state anew.
    if (m_HoverState != hsPressed)
        m_HoverState = hsHot;
    update();
    QWidget::enterEvent(event);
}

void TCVTimedButton::leaveEvent(QEvent* event)
{
    m_MouseInside = false;
    if (m_HoverState != hsPressed)
        m_HoverState = hsNormal;
    update();
    QWidget::leaveEvent(event);
}

void TCVTimedButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_Down = true;
    m_HoverState = hsPressed;
    // Painted at once rather than queued, so the button looks pressed before the handlers run.
    repaint();
    // Runs before the first click, so the owner can move the focus before the value changes.
    if (OnPress)
        OnPress();
    if (m_Repeat) {
        if (m_Timer == nullptr) {
            m_Timer = new QTimer(this);
            connect(m_Timer, &QTimer::timeout, this, &TCVTimedButton::TimerTick);
        }
        // The first repeat waits 400 ms and later ones 100 ms: a button held for 650 ms clicks at
        // about 0, 400, 500 and 600 ms.
        m_Timer->setInterval(400);
        m_Timer->start();
    }
    Click();
}

void TCVTimedButton::TimerTick()
{
    m_Timer->setInterval(100);
    if (!m_Down)
        return;
    try {
        Click();
    } catch (...) {
        // A click that throws must not be repeated by the next tick, so the timer stops before the
        // exception goes on.
        m_Timer->stop();
        throw;
    }
}

void TCVTimedButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The release gives no click of its own; the press has already done that.
    m_Down = false;
    m_MouseInside = rect().contains(event->position().toPoint());
    m_HoverState = m_MouseInside ? hsHot : hsNormal;
    repaint();
    if (m_Timer != nullptr)
        m_Timer->stop();
}

void TCVTimedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect();
    const bool enabled = isEnabled() && (parentWidget() == nullptr || parentWidget()->isEnabled());
    option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    if (m_HoverState == hsHot)
        option.state |= QStyle::State_MouseOver;
    option.state |= m_HoverState == hsPressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (m_Focused)
        option.state |= QStyle::State_HasFocus;
    painter.fillRect(rect(), palette().button());
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    if (enabled)
        DrawButtonStateTint(painter, rect().adjusted(1, 1, -1, -1), m_HoverState == hsHot, m_HoverState == hsPressed);
    if (!m_Glyph.isNull()) {
        const QPoint at((width() - m_Glyph.width()) / 2, (height() - m_Glyph.height()) / 2);
        painter.drawPixmap(at, m_Glyph);
        return;
    }
    QStyleOption arrow = option;
    arrow.rect = rect().adjusted(2, 1, -2, -1);
    // The arrow moves by one pixel with the pressed face.
    if (m_HoverState == hsPressed)
        arrow.rect.translate(1, 1);
    style()->drawPrimitive(m_Direction == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
                           &painter, this);
}

// ---- TCVDoubleSpinButton

TCVDoubleSpinButton::TCVDoubleSpinButton(QWidget* parent)
    : QWidget(parent), m_Up(new TCVTimedButton(0, this)), m_Down(new TCVTimedButton(1, this)), m_FocusedButton(m_Up)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_Up->OnPress = [this] { ButtonPressed(m_Up); };
    m_Down->OnPress = [this] { ButtonPressed(m_Down); };
    // The owner's handler is looked up at each click, so it may be assigned or replaced after
    // construction.
    m_Up->OnClick = [this] {
        if (OnUpClick)
            OnUpClick();
    };
    m_Down->OnClick = [this] {
        if (OnDownClick)
            OnDownClick();
    };
    resize(20, 25);
    // A hidden widget gets its resize event only when shown, so the halves are placed here
    // directly.
    AdjustButtons();
}

void TCVDoubleSpinButton::SetUpGlyph(const QPixmap& glyph)
{
    m_Up->SetGlyph(glyph);
}

void TCVDoubleSpinButton::SetDownGlyph(const QPixmap& glyph)
{
    m_Down->SetGlyph(glyph);
}

// Splits the height between the two buttons, the lower one taking the odd pixel. At height 17 the
// upper button covers rows -1 to 6 and the lower one rows 7 to 16.
void TCVDoubleSpinButton::AdjustButtons()
{
    if (width() < 15) {
        resize(15, height());
        return; // the resize comes back here
    }
    const int32_t upHeight = height() / 2;
    m_Up->setGeometry(0, -1, width(), upHeight);
    m_Down->setGeometry(0, upHeight - 1, width(), height() - upHeight + 1);
}

void TCVDoubleSpinButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AdjustButtons();
}

void TCVDoubleSpinButton::SetFocusedButton(TCVTimedButton* button)
{
    if (m_FocusedButton == button)
        return;
    // The up button is the focused one from construction on, so there is always a previous button
    // to unmark.
    m_FocusedButton->SetFocused(false);
    m_FocusedButton = button;
    // The focus mark shows only while the pair itself has the focus; focusInEvent sets it later
    // otherwise.
    m_FocusedButton->SetFocused(hasFocus());
}

void TCVDoubleSpinButton::ButtonPressed(TCVTimedButton* button)
{
    const bool tabStop = (focusPolicy() & Qt::TabFocus) != 0;
    if (tabStop && isEnabled())
        SetFocusedButton(button);
    // The focus goes to the linked control if that can take it and does not have it yet. Otherwise
    // the pair takes it, but only when it is a tab stop, which its constructor does not make it.
    if (m_FocusControl != nullptr && (m_FocusControl->focusPolicy() & Qt::TabFocus) && m_FocusControl->isEnabled()
        && m_FocusControl->isVisible() && !m_FocusControl->hasFocus())
        m_FocusControl->setFocus(Qt::MouseFocusReason);
    else if (tabStop)
        setFocus(Qt::MouseFocusReason);
}

void TCVDoubleSpinButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        m_FocusedButton->Click();
        break;
    case Qt::Key_Up:
        SetFocusedButton(m_Up);
        m_Up->Click();
        break;
    case Qt::Key_Down:
        SetFocusedButton(m_Down);
        m_Down->Click();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TCVDoubleSpinButton::focusInEvent(QFocusEvent* event)
{
    m_FocusedButton->SetFocused(true);
    QWidget::focusInEvent(event);
}

void TCVDoubleSpinButton::focusOutEvent(QFocusEvent* event)
{
    m_FocusedButton->SetFocused(false);
    QWidget::focusOutEvent(event);
}

void TCVDoubleSpinButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_Up->setEnabled(isEnabled());
        m_Down->setEnabled(isEnabled());
        m_Up->update();
        m_Down->update();
    }
    QWidget::changeEvent(event);
}

// The arrow keys belong to the pair while it has the focus.
bool TCVDoubleSpinButton::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Accepting the override makes Qt deliver the arrow as an ordinary key press to
            // keyPressEvent instead of triggering a shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- TCVCustomSpinEdit

TCVCustomSpinEdit::TCVCustomSpinEdit(QWidget* parent) : QLineEdit(parent), m_Button(new TCVDoubleSpinButton(this))
{
    // Dropped text would get past the character and length checks made for typing and pasting.
    setAcceptDrops(false);
    m_Button->resize(15, 17);
    m_Button->SetFocusControl(this);
    m_Button->OnUpClick = [this] { UpClick(); };
    m_Button->OnDownClick = [this] { DownClick(); };
    // textChanged also fires for text set by code, so steps and SetValue report through OnChange
    // just as typing does.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(this);
        else
            setModified(true);
    });
    setText(QStringLiteral("0"));
    setMinimumHeight(MinimumEditHeight());
    LayoutButton();
}

QString TCVCustomSpinEdit::FormatValue(double value) const
{
    if (m_ValueFormat == vfFloat)
        return FormatFloatDigits(value, m_Digits);
    // Halves go to the even neighbour in the default rounding mode, so 2.5 shows as 2 and 3.5 as
    // 4, unlike the float format.
    const double rounded = std::nearbyint(value);
    // Close to the 64-bit limit the cast below could overflow, so such values are formatted as
    // doubles.
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18)
        return QString::number(rounded, 'f', 0);
    return QString::number(static_cast<qlonglong>(rounded));
}

// Parses the text anew on every call. Currency symbol, spaces and group separators are dropped
// first, and text that is still no number counts as the minimum.
double TCVCustomSpinEdit::Value() const
{
    QString t = text();
    if (t.isEmpty())
        return m_AllowEmpty ? m_DefaultValue : m_MinValue;
    const QLocale locale;
    const QString currency = locale.currencySymbol();
    if (!currency.isEmpty())
        t.remove(currency);
    t.remove(QLatin1Char(' '));
    const QString group = locale.groupSeparator();
    if (!group.isEmpty())
        t.remove(group);
    bool ok = false;
    double value = 0.0;
    const qsizetype open = t.indexOf(QLatin1Char('('));
    // Parentheses mean a negative amount: in a locale grouping with commas, "(1,250)" is reduced
    // to "1250" and read as -1250.
    if (open >= 0) {
        t.remove(open, 1);
        const qsizetype close = t.indexOf(QLatin1Char(')'));
        if (close >= 0)
            t.remove(close, 1);
        value = -locale.toDouble(t, &ok);
    } else {
        value = locale.toDouble(t, &ok);
    }
    // NaN would slip through both range comparisons below, so it is caught here.
    if (!ok || std::isnan(value))
        return m_MinValue;
    if (value < m_MinValue)
        value = m_MinValue;
    if (value > m_MaxValue)
        value = m_MaxValue;
    return value;
}

void TCVCustomSpinEdit::SetValue(double value)
{
    if (m_MinValue != m_MaxValue) {
        if (value < m_MinValue)
            value = m_MinValue;
        else if (value > m_MaxValue)
            value = m_MaxValue;
    }
    // Later reads see only this text: at two digits 1.239 is written as 1.24 and comes back as
    // 1.24.
    setText(FormatValue(value));
}

int64_t TCVCustomSpinEdit::GetRoundedValue() const
{
    const double rounded = std::nearbyint(Value());
    // Values too large for the cast saturate at the 64-bit limits. The negated comparison also
    // catches NaN.
    if (!(std::fabs(rounded) < 9.2e18))
        return rounded < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(rounded);
}

void TCVCustomSpinEdit::SetDefaultValue(double value)
{
    m_DefaultValue = value;
    if (m_DefaultValue < m_MinValue)
        m_DefaultValue = m_MinValue;
    if (m_DefaultValue > m_MaxValue)
        m_DefaultValue = m_MaxValue;
    // Setting the default also replaces the value shown.
    SetValue(value);
}

void TCVCustomSpinEdit::SetDigits(int32_t digits)
{
    m_Digits = std::max(0, digits);
    // Fewer digits round the value for good: 1.256 cut to two digits becomes 1.26, and going back
    // to three does not restore it.
    setText(FormatValue(Value()));
}

void TCVCustomSpinEdit::SetAllowEmpty(bool allow)
{
    m_AllowEmpty = allow;
    ApplyEmpty();
}

void TCVCustomSpinEdit::SetEmpty(bool empty)
{
    m_Empty = empty;
    ApplyEmpty();
}

void TCVCustomSpinEdit::ApplyEmpty()
{
    ApplyEmptyState(this, m_AllowEmpty, m_Empty, FormatValue(m_DefaultValue));
}

bool TCVCustomSpinEdit::IsValidChar(QChar key) const
{
    return IsSpinEditChar(key, m_EditorEnabled, m_ValueFormat == vfFloat);
}

void TCVCustomSpinEdit::Step(double delta)
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    // An empty text steps from the default, even where Value() would read it as the minimum:
    // default 5 and increment 1 give 6.
    if (text().isEmpty())
        setText(FormatValue(m_DefaultValue));
    SetValue(Value() + delta);
}

void TCVCustomSpinEdit::UpClick()
{
    Step(m_Increment);
}

void TCVCustomSpinEdit::DownClick()
{
    Step(-m_Increment);
}

void TCVCustomSpinEdit::BigUpClick()
{
    Step(m_BigIncrement);
}

void TCVCustomSpinEdit::BigDownClick()
{
    Step(-m_BigIncrement);
}

void TCVCustomSpinEdit::WheelUp()
{
    Step(m_Increment);
}

void TCVCustomSpinEdit::WheelDown()
{
    Step(-m_Increment);
}

void TCVCustomSpinEdit::keyPressEvent(QKeyEvent* event)
{
    // The stepping keys carry no text, so after the step they pass the checks below and still
    // reach QLineEdit.
    switch (event->key()) {
    case Qt::Key_PageUp:
        BigUpClick();
        break;
    case Qt::Key_PageDown:
        BigDownClick();
        break;
    case Qt::Key_Up:
        UpClick();
        break;
    case Qt::Key_Down:
        DownClick();
        break;
    default:
        break;
    }
    // Enter goes on to the dialog (its default button), as the key never
    // reaches an edit there.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (ClipboardKeyRefused(event, PasteAllowed(), CutAllowed())) {
        event->accept();
        return;
    }
    // Pasting is done here because QLineEdit's own paste knows nothing of m_MaxLength.
    if (event->matches(QKeySequence::Paste)) {
        PasteWithin(this, QGuiApplication::clipboard()->text(), m_MaxLength);
        event->accept();
        return;
    }
    const QChar key = TypedChar(event);
    if (!key.isNull() && !IsValidChar(key)) {
        Beep();
        event->accept();
        return;
    }
    // Control codes insert nothing, so only printable characters are measured. A full edit
    // swallows them without a beep.
    if (!key.isNull() && key.unicode() >= 32 && TypedTextTooLong(this, m_MaxLength, 1)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCVCustomSpinEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!HandleSelectionPaste(this, event, PasteAllowed(), m_MaxLength))
        QLineEdit::mouseReleaseEvent(event);
}

void TCVCustomSpinEdit::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (isReadOnly()) {
        Beep();
        event->accept();
        return;
    }
    // Without the focus the wheel is passed on, so a scrolling parent can use it.
    if (!hasFocus() || delta == 0) {
        event->ignore();
        return;
    }
    // Only the direction counts: one event makes one step, however large its delta.
    if (delta > 0)
        WheelUp();
    else
        WheelDown();
    event->accept();
}

void TCVCustomSpinEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A click places the cursor itself, so the text is selected only when the focus arrives
    // without the left button held.
    if (m_AutoSelect && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TCVCustomSpinEdit::focusOutEvent(QFocusEvent* event)
{
    const bool wasEmpty = text().isEmpty();
    if (wasEmpty) {
        // An edit left empty gets its default, raised to the minimum if lower, and is cleared
        // again where emptiness is both allowed and set. This precedes the base handler, so
        // editingFinished sees the final text.
        setText(FormatValue(std::max(m_DefaultValue, m_MinValue)));
        if (m_Empty && m_AllowEmpty)
            clear();
    }
    QLineEdit::focusOutEvent(event);
}

void TCVCustomSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    ShowEditMenu(this, event, PasteAllowed(), CutAllowed(), m_MaxLength);
}

int32_t TCVCustomSpinEdit::MinimumEditHeight() const
{
    return SpinEditMinimumHeight(this, 1);
}

void TCVCustomSpinEdit::LayoutButton()
{
    const QRect bounds = SpinEditButtonRect(this, m_Button->width());
    m_Button->setGeometry(bounds);
    // The right margin keeps the text from running under the buttons.
    setTextMargins(0, 0, bounds.width(), 0);
}

void TCVCustomSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    LayoutButton();
}

void TCVCustomSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The minimum height is derived from the font, so it has to follow a font change.
    if (event->type() == QEvent::FontChange)
        setMinimumHeight(MinimumEditHeight());
}
