/*
 * Implements a whole-number edit with a button that drops a track bar below it. The text is the
 * only store of the number: Value() parses and clamps it on each read, and setText() is how code
 * changes it. Arrow keys, Page Up/Down and the wheel go through Step() to SetValue(), and the
 * track bar calls SetValue() directly, so these paths share the clamping and the OnEnterPressed
 * notice. OpenPopup() builds the pop-up and ClosePopup() undoes it; m_Popup and m_TrackBar are set
 * only between the two.
 */
#include "CVControls/CVSpinEditEx.h"

#include "CVControls/CVSpinEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace {

void Beep()
{
    // Calling an empty std::function throws, so an unset beep has to be skipped.
    if (SpinEditBeep)
        SpinEditBeep();
}

constexpr QChar CarriageReturn = QChar(13);
constexpr int32_t PopupHeight = 21;

} // namespace

// ---- TCVSpinButton

TCVSpinButton::TCVSpinButton(QWidget* parent) : TCVExpandButton(parent)
{
    // A child widget without a cursor of its own shows its parent's, here the text cursor of the
    // edit.
    setCursor(Qt::ArrowCursor);
}

// ---- TCVCustomSpinEditEx

TCVCustomSpinEditEx::TCVCustomSpinEditEx(QWidget* parent) : QLineEdit(parent), m_Button(new TCVSpinButton(this))
{
    InstallPopupMessageFilter();
    // Dropped text would enter the edit without passing the key filter or the typing limit.
    setAcceptDrops(false);
    m_Button->resize(15, 17);
    m_Button->OnClick = [this] { DropDown(); };
    // Runs for each change of the text, typed or set by code. OnChange is looked up at that
    // moment, so it may be assigned later.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(this);
        else
            setModified(true);
    });
    setText(QStringLiteral("0"));
    setMinimumHeight(SpinEditMinimumHeight(this, -1));
    const QRect bounds = SpinEditButtonRect(this, m_Button->width());
    m_Button->setGeometry(bounds);
    // The right margin keeps the text from running under the button.
    setTextMargins(0, 0, bounds.width(), 0);
}

TCVCustomSpinEditEx::~TCVCustomSpinEditEx()
{
    // Ends the message subscription too, so no closing message reaches a destroyed edit.
    ClosePopup();
}

// Never fails: with a range of 1..100, "250" gives 100 and "abc" gives 1. A number too large for
// 32 bits does not parse either, so it gives the minimum and not the maximum.
int32_t TCVCustomSpinEditEx::Value() const
{
    const QString t = text();
    int32_t value;
    if (t.isEmpty()) {
        // An empty text stands for the default where it is allowed, otherwise for the minimum;
        // both still pass through the clamping below.
        value = m_AllowEmpty ? m_DefaultValue : m_MinValue;
    } else {
        bool ok = false;
        value = t.toInt(&ok);
        if (!ok)
            return m_MinValue;
    }
    if (value < m_MinValue)
        value = m_MinValue;
    if (value > m_MaxValue)
        value = m_MaxValue;
    return value;
}

QString TCVCustomSpinEditEx::ShownText(int32_t value) const
{
    // Equal bounds mean no range here: with 0 and 0, a value of 50 is shown as "50". Value() makes
    // no such exception and reads that text as 0.
    if (m_MinValue != m_MaxValue) {
        if (value < m_MinValue)
            value = m_MinValue;
        else if (value > m_MaxValue)
            value = m_MaxValue;
    }
    return QString::number(value);
}

// An accepted value raises OnEnterPressed whether it came from code, a step or the track bar, so a
// handler that sets Value again without a condition would recurse. When editing is refused the
// argument is dropped and the text is merely normalised to the current Value().
void TCVCustomSpinEditEx::SetValue(int32_t value)
{
    if (AllowEdit()) {
        setText(ShownText(value));
        if (OnEnterPressed)
            OnEnterPressed(this);
    } else {
        setText(QString::number(Value()));
    }
}

// The default is clamped once, here, so the range has to be set first: with 1..10, a 50 is stored
// and shown as 10. The text changes as well, but unlike SetValue() this raises no OnEnterPressed.
void TCVCustomSpinEditEx::SetDefaultValue(int32_t value)
{
    m_DefaultValue = value;
    if (m_DefaultValue < m_MinValue)
        m_DefaultValue = m_MinValue;
    if (m_DefaultValue > m_MaxValue)
        m_DefaultValue = m_MaxValue;
    setText(AllowEdit() ? ShownText(value) : QString::number(Value()));
}

void TCVCustomSpinEditEx::SetEditorEnabled(bool enabled)
{
    m_EditorEnabled = enabled;
    m_Button->setEnabled(enabled);
}

void TCVCustomSpinEditEx::SetAllowEmpty(bool allow)
{
    m_AllowEmpty = allow;
    ApplyEmpty();
}

void TCVCustomSpinEditEx::SetEmpty(bool empty)
{
    m_Empty = empty;
    ApplyEmpty();
}

// Both setters end here, so their order does not matter: SetEmpty(true) takes effect once
// SetAllowEmpty(true) follows.
void TCVCustomSpinEditEx::ApplyEmpty()
{
    ApplyEmptyState(this, m_AllowEmpty, m_Empty, QString::number(m_DefaultValue));
}

// No minus sign passes, so a negative number comes from stepping, the track bar, a paste or code
// rather than from typing.
bool TCVCustomSpinEditEx::IsValidChar(QChar key) const
{
    return IsSpinEditChar(key, m_EditorEnabled, false);
}

void TCVCustomSpinEditEx::Step(int32_t delta)
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    if (!AllowEdit())
        return;
    // Stepping from an empty edit starts at the default: with a default of 5 and an increment of
    // 1, the first step up gives 6.
    if (text().isEmpty())
        setText(QString::number(m_DefaultValue));
    // Saturated rather than wrapped at the ends of the integer range.
    const int64_t next = std::clamp<int64_t>(int64_t(Value()) + delta, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max());
    SetValue(int32_t(next));
    // Checked after SetValue(), whose handlers may have closed the pop-up. The bar gets Value()
    // rather than next, which may lie outside the range; m_MovingBar stops the bar's change from
    // setting the value and raising OnEnterPressed a second time.
    if (m_TrackBar != nullptr) {
        m_MovingBar = true;
        m_TrackBar->SetPosition(Value());
        m_MovingBar = false;
    }
}

void TCVCustomSpinEditEx::UpClick()
{
    Step(m_Increment);
}

void TCVCustomSpinEditEx::DownClick()
{
    Step(-m_Increment);
}

void TCVCustomSpinEditEx::BigUpClick()
{
    Step(m_BigIncrement);
}

void TCVCustomSpinEditEx::BigDownClick()
{
    Step(-m_BigIncrement);
}

void TCVCustomSpinEditEx::WheelUp()
{
    Step(m_Increment);
}

void TCVCustomSpinEditEx::WheelDown()
{
    Step(-m_Increment);
}

void TCVCustomSpinEditEx::keyPressEvent(QKeyEvent* event)
{
    // A refused key does nothing at all.
    if (!AllowEdit()) {
        event->accept();
        return;
    }
    // Stepping keys return before the typing part below, so they leave an open pop-up open and its
    // bar follows.
    switch (event->key()) {
    case Qt::Key_PageUp: BigUpClick(); event->accept(); return;
    case Qt::Key_PageDown: BigDownClick(); event->accept(); return;
    case Qt::Key_Up: UpClick(); event->accept(); return;
    case Qt::Key_Down: DownClick(); event->accept(); return;
    default: break;
    }
    const QChar key = TypedChar(event);
    if (!key.isNull()) {
        ClosePopup();
        if (!AllowEdit()) {
            event->accept();
            return;
        }
        if (key == CarriageReturn) {
            // Enter is no character of the edit: it commits the clamped value.
            Beep();
            // Typed text may lie outside the range until now: with 1..100, a typed 250 becomes
            // "100".
            setText(QString::number(Value()));
            if (OnEnterPressed)
                OnEnterPressed(this);
            // A dialog still sees it (its default button).
            event->ignore();
            return;
        }
        if (!IsValidChar(key)) {
            Beep();
            event->accept();
            return;
        }
    }
    // Ctrl+V and Ctrl+X type control characters, which the filter above lets through, so whether
    // they are allowed is decided here.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        ClosePopup();
        if (ClipboardKeyRefused(event, PasteAllowed() && AllowEdit(), CutAllowed())) {
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            // The base class knows nothing of m_MaxLength, so the paste must not reach it.
            PasteWithin(this, QGuiApplication::clipboard()->text(), m_MaxLength);
            event->accept();
            return;
        }
    }
    // Control characters and keys that type nothing skip the limit, otherwise Backspace would stop
    // working in a full edit.
    if (!key.isNull() && key.unicode() >= 32 && TypedTextTooLong(this, m_MaxLength, 1)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCVCustomSpinEditEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        ClosePopup();
    // A handled middle click must not go on to QLineEdit, which would paste again without the
    // limit.
    if (!HandleSelectionPaste(this, event, event->button() == Qt::MiddleButton && PasteAllowed() && AllowEdit(),
                              m_MaxLength))
        QLineEdit::mouseReleaseEvent(event);
}

void TCVCustomSpinEditEx::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (isReadOnly()) {
        Beep();
        event->accept();
        return;
    }
    // An ignored event passes on to the parent, so a wheel turned over an unfocused edit can
    // scroll the form and leaves the number alone.
    if (delta == 0 || !AllowEdit() || !hasFocus()) {
        event->ignore();
        return;
    }
    // Only the sign counts: a delta of 240 makes one step, just as 120 does.
    if (delta > 0)
        WheelUp();
    else
        WheelDown();
    event->accept();
}

void TCVCustomSpinEditEx::contextMenuEvent(QContextMenuEvent* event)
{
    ClosePopup();
    ShowEditMenu(this, event, PasteAllowed() && AllowEdit(), CutAllowed(), m_MaxLength);
}

void TCVCustomSpinEditEx::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // With the left button down the focus comes from a click, which places the caret itself.
    if (m_AutoSelect && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TCVCustomSpinEditEx::focusOutEvent(QFocusEvent* event)
{
    // The focus going to the pop-up or to another window is no leaving.
    const Qt::FocusReason reason = event->reason();
    // OpenPopup() hands the focus to the bar with PopupFocusReason; without this return the pop-up
    // would be closed as it opens.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    ClosePopup();
    const bool wasEmpty = text().isEmpty();
    if (wasEmpty)
        setText(QString::number(m_DefaultValue));
    // An edit meant to be empty goes back to empty and raises no OnEnterPressed. Otherwise leaving
    // raises it, even if the text did not change.
    if (wasEmpty && m_Empty && m_AllowEmpty)
        clear();
    else if (AllowEdit() && OnEnterPressed)
        OnEnterPressed(this);
    QLineEdit::focusOutEvent(event);
}

void TCVCustomSpinEditEx::resizeEvent(QResizeEvent* event)
{
    // The pop-up was placed by the old size of the edit and does not follow it.
    ClosePopup();
    QLineEdit::resizeEvent(event);
    const QRect bounds = SpinEditButtonRect(this, m_Button->width());
    m_Button->setGeometry(bounds);
    setTextMargins(0, 0, bounds.width(), 0);
}

void TCVCustomSpinEditEx::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setMinimumHeight(SpinEditMinimumHeight(this, -1));
}

// ---- the pop-up track bar

void TCVCustomSpinEditEx::DropDown()
{
    if (m_DroppedDown)
        ClosePopup();
    else
        OpenPopup();
}

void TCVCustomSpinEditEx::OpenPopup()
{
    if (!AllowEdit()) {
        m_DroppedDown = false;
        return;
    }
    auto* popup = new TPopupForm(this);
    m_Popup = popup;
    popup->OnPaint = [popup](QPainter& painter) { DrawPopupFrame(painter, popup->width(), popup->height()); };
    popup->OnPressOutside = [this](const QPoint& global, Qt::MouseButton button) { PressOutsidePopup(global, button); };
    popup->OnClosedBySystem = [this] { ClosePopup(); };
    popup->setFixedSize(m_BarWidth, PopupHeight);
    // Hanging below the edit: the client point (-2, 2) is the widget's
    // (0, 4) inside the 2-pixel edge.
    popup->move(mapToGlobal(QPoint(0, 4)) + QPoint(0, height() - 4));

    auto* bar = new TCVTrackBar(popup);
    m_TrackBar = bar;
    // Leaves 2 pixels on each side for the frame; of the height of 21 the bar gets 17.
    bar->setGeometry(2, 2, popup->width() - 4, popup->height() - 4);
    bar->SetMin(m_MinValue);
    bar->SetMax(m_MaxValue);
    bar->SetPosition(Value());
    bar->SetTickMarks(tmBoth);
    bar->SetTickStyle(tsNone);
    bar->SetThumbLength(14);
    // Hooked up after the range and position are set, so that opening the pop-up cannot itself run
    // SetValue() and OnEnterPressed.
    bar->OnChange = [this](QObject*) { TrackBarChanged(); };
    // These forwarders look up the edit's handler at each event, so it may be assigned or removed
    // while the pop-up is open.
    bar->OnMouseDown = [this](QObject* sender, QMouseEvent* event) {
        if (OnTrackBarMouseDown)
            OnTrackBarMouseDown(sender, event);
    };
    bar->OnMouseUp = [this](QObject* sender, QMouseEvent* event) {
        if (OnTrackBarMouseUp)
            OnTrackBarMouseUp(sender, event);
    };
    bar->OnKeyDown = [this](QObject* sender, QKeyEvent* event) {
        if (OnTrackBarKeyDown)
            OnTrackBarKeyDown(sender, event);
    };
    bar->OnKeyUp = [this](QObject* sender, QKeyEvent* event) {
        if (OnTrackBarKeyUp)
            OnTrackBarKeyUp(sender, event);
    };

    if (m_PopupBoundsForm != nullptr) {
        const int32_t margin = m_PopupBoundsMargin;
        // The form's frame shrunk by the margin on each side: 400 pixels wide with a margin of 10
        // leaves 380.
        const QRect area = m_PopupBoundsForm->frameGeometry().adjusted(margin, margin, -margin, -margin);
        popup->move(FitRectToWorkArea(popup->geometry(), area));
    } else {
        FitPopupToMonitor(popup);
    }

    // ClosePopup() has to name the same method to end this subscription.
    SubscribePopupMessages(this, &MessageMethod<TCVCustomSpinEditEx, &TCVCustomSpinEditEx::ClosingMessage>);
    popup->show();
    bar->setFocus(Qt::PopupFocusReason);
    m_DroppedDown = true;
}

void TCVCustomSpinEditEx::TrackBarChanged()
{
    // m_MovingBar is set while Step() moves the bar to a value the edit already shows.
    if (m_TrackBar == nullptr || m_MovingBar)
        return;
    SetValue(m_TrackBar->Position());
}

// May be called at any time; with nothing open it just resets the flag.
void TCVCustomSpinEditEx::ClosePopup()
{
    if (m_Popup != nullptr) {
        UnsubscribePopupMessages(this, &MessageMethod<TCVCustomSpinEditEx, &TCVCustomSpinEditEx::ClosingMessage>);
        TPopupForm* popup = m_Popup;
        // Both pointers are cleared before the pop-up is freed, so a callback that leads back here
        // meanwhile finds nothing left to close.
        m_Popup = nullptr;
        m_TrackBar = nullptr;
        FreePopup(popup);
    }
    m_DroppedDown = false;
}

void TCVCustomSpinEditEx::ClosingMessage(const TCVMessage& message)
{
    if (parentWidget() == nullptr || m_Popup == nullptr)
        return;
    // An exception ends here instead of passing into the code that delivers the messages.
    try {
        if (PopupKeepsOpen(QCursor::pos(), m_Popup->geometry(), this, m_Button->width()))
            return;
        // Has to be asked before closing, which clears m_Popup. The press is replayed only after
        // the pop-up is gone.
        const bool taken = PressTakenByPopup(message, m_Popup);
        ClosePopup();
        if (taken)
            ReplayPress(message);
    } catch (...) {
    }
}

void TCVCustomSpinEditEx::PressOutsidePopup(const QPoint& global, Qt::MouseButton button)
{
    // The pop-up holds the mouse, so a press on the drop-down button reaches
    // it instead of the button: it closes the pop-up as the button's click.
    const QRect area(m_Button->mapToGlobal(QPoint(0, 0)), m_Button->size());
    // Both the press and the rectangle are in screen coordinates. Other presses have no effect
    // here.
    if (button == Qt::LeftButton && area.contains(global) && m_Button->isEnabled())
        ClosePopup();
}
