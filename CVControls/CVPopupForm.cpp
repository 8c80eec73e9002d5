/*
 * Holds what the pop-up buttons share: the rules for closing a pop-up, its placing on the monitor,
 * its window class and the small expand button. A button subscribes its handler while its pop-up
 * is open, and the event filter here adds menu, shortcut and deactivation events to the messages
 * that MessageManager dispatches. The handler then asks PopupKeepsOpen, notes PressTakenByPopup
 * while the pop-up still exists, closes through FreePopup and last calls ReplayPress if the pop-up
 * had caught the press. The window itself decides little: it passes input on to the owner's
 * callbacks.
 */
#include "CVControls/CVPopupForm.h"

#include "CVControls/CVControlsLib.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWindow>

#include <algorithm>

namespace {

// Feeds the dispatcher what the input filter does not see.
class TCVPopupMessageFilter : public QObject
{
public:
    using QObject::QObject;

    // Only observes: each path returns false, so the event still reaches its receiver. Installed
    // on the application, it sees events of many kinds of objects, hence the tests on the receiver
    // below.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (MessageManager == nullptr)
            return false;
        uint32_t id = 0;
        QWindow* window = nullptr;
        switch (event->type()) {
        case QEvent::Show:
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                id = WM_INITMENUPOPUP;
                window = menu->windowHandle();
            }
            break;
        case QEvent::Shortcut:
            if (qobject_cast<QAction*>(watched) != nullptr)
                id = WM_COMMAND;
            break;
        case QEvent::ApplicationDeactivate:
            if (watched == QCoreApplication::instance())
                id = CM_DEACTIVATE;
            break;
        default:
            break;
        }
        if (id == 0)
            return false;
        TCVMessage message;
        message.Window = window;
        message.Message = id;
        // These events carry no pointer position of their own, so the current one is used.
        message.Pt = QCursor::pos();
        MessageManager->Dispatch(message);
        return false;
    }
};

} // namespace

void InstallPopupMessageFilter()
{
    InstallMessageEventFilter();
    // One filter serves however many buttons call this. Without an application object the pointer
    // stays null, and a later call tries again.
    static TCVPopupMessageFilter* filter = nullptr;
    if (filter == nullptr && QCoreApplication::instance() != nullptr) {
        filter = new TCVPopupMessageFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

void SubscribePopupMessages(void* object, TCVMessageMethod method)
{
    // The manager must exist before the loop uses it. The filter above, by contrast, does nothing
    // while there is none.
    EnsureMessageManager();
    for (const uint32_t id : PopupCloseMessages)
        MessageManager->Subscribe(object, id, method);
}

void UnsubscribePopupMessages(void* object, TCVMessageMethod method)
{
    if (MessageManager == nullptr)
        return;
    for (const uint32_t id : PopupCloseMessages)
        MessageManager->Unsubscribe(object, id, method);
}

bool PopupKeepsOpen(const QPoint& cursor, const QRect& popupRect, const QWidget* control, int32_t buttonWidth)
{
    if (popupRect.contains(cursor))
        return true;
    const QPoint s = control->mapToGlobal(QPoint(0, 0));
    // With the control at x = 100, 80 wide, and buttonWidth 15, the area starts at 161 and ends at
    // 175. A press there must not close the pop-up by message, because the button's own click
    // does: after an earlier close that click would open it again.
    const QRect arrowArea(s.x() + control->width() - 4 - buttonWidth, s.y(), buttonWidth, control->height());
    return arrowArea.contains(cursor);
}

QPoint FitRectToWorkArea(const QRect& window, const QRect& workArea)
{
    int32_t left = window.left();
    int32_t top = window.top();
    // Edges are left + width, one past the last pixel, since QRect::right() is one less.
    const int32_t workRight = workArea.left() + workArea.width();
    const int32_t workBottom = workArea.top() + workArea.height();
    if (left < workArea.left())
        left = workArea.left();
    // With a work area from 0 to 1000, a window 250 wide at 900 moves back by 150 to 750. This
    // test follows the left one, so a window wider than the area ends flush right and sticks out
    // on the left; the same holds for top and bottom.
    if (left + window.width() > workRight)
        left -= left + window.width() - workRight;
    if (top < workArea.top())
        top = workArea.top();
    if (top + window.height() > workBottom)
        top -= top + window.height() - workBottom;
    return {left, top};
}

void FitPopupToMonitor(QWidget* popup)
{
    const QList<TCVMonitorInfo>& monitors = MonitorList();
    if (QGuiApplication::screens().isEmpty() || monitors.isEmpty())
        return;
    // Through uint8_t a result of -1 would become 255 and be clamped to the last monitor. The list
    // is known not to be empty here, which clamp needs for a valid range.
    const int32_t index = std::clamp(int32_t(uint8_t(GetWindowMonitorIndex(popup))), 0,
                                     int32_t(monitors.size()) - 1);
    const QScreen* screen = monitors[index].Screen;
    // The available geometry leaves out task bars and the like; without a screen the monitor's
    // whole rectangle has to do.
    const QRect workArea = screen != nullptr ? screen->availableGeometry() : monitors[index].Rect;
    popup->move(FitRectToWorkArea(popup->geometry(), workArea));
}

bool PressTakenByPopup(const TCVMessage& message, const QWidget* popup)
{
    const bool press = message.Message == WM_LBUTTONDOWN || message.Message == WM_RBUTTONDOWN
                       || message.Message == WM_MBUTTONDOWN;
    // The test for a null message window matters: a pop-up without a native window has a null
    // handle too, and the two would match.
    return press && popup != nullptr && message.Window != nullptr && message.Window == popup->windowHandle();
}

namespace {

// Sends a button event to the top-level window under the global point, in
// that window's coordinates. False when no window of the program is there.
bool SendButtonEvent(QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::widgetAt(global);
    QWindow* window = target != nullptr ? target->window()->windowHandle() : nullptr;
    if (window == nullptr)
        return false;
    const QPointF local = window->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, local, QPointF(global), button, buttons, modifiers);
    // Sent to the window rather than the widget, so that Qt's own routing finds the child and ties
    // the later release to it. Qt routes mouse input to an open pop-up first, so the pop-up must
    // be hidden before this is called.
    QCoreApplication::sendEvent(window, &event);
    return true;
}

// The press that closed a pop-up has been handed to the window under the
// pointer. The pop-up's window must not take it as well (the window system
// would then send the release to the closed pop-up), and a release that the
// window system still sends to the pop-up's window (it held the pointer when
// the button went down) goes to where the press went.
class TPressRedirect : public QObject
{
public:
    // As a child of the pop-up's window the filter goes away with it, even if no release ever
    // arrives.
    TPressRedirect(QWindow* popupWindow, Qt::MouseButton button) : QObject(popupWindow), m_Button(button)
    {
        popupWindow->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The press being replayed: already delivered.
            if (m_PressTaken)
                return false;
            // Only the first press is swallowed; later ones pass.
            m_PressTaken = true;
            return true;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != m_Button)
                return false;
            // The receiving window is looked up again at the release's own point.
            SendButtonEvent(QEvent::MouseButtonRelease, mouse->globalPosition().toPoint(), m_Button, mouse->buttons(),
                            mouse->modifiers());
            // Its work is done, but it is still running inside its own filter call, so deletion
            // has to wait for the event loop.
            deleteLater();
            return true;
        }
        default:
            return false;
        }
    }

private:
    Qt::MouseButton m_Button;
    bool m_PressTaken = false;
};

} // namespace

void ReplayPress(const TCVMessage& message)
{
    // Whatever is neither left nor right counts as middle, so the message must be a button press,
    // as PressTakenByPopup checks.
    const Qt::MouseButton button = message.Message == WM_LBUTTONDOWN   ? Qt::LeftButton
                                   : message.Message == WM_RBUTTONDOWN ? Qt::RightButton
                                                                       : Qt::MiddleButton;
    // At once, so that it comes before its release, which the window
    // system may already have queued (a quick click).
    if (message.Window != nullptr)
        new TPressRedirect(message.Window, button);
    SendButtonEvent(QEvent::MouseButtonPress, message.Pt, button, button, QGuiApplication::keyboardModifiers());
}

void FreePopup(TPopupForm* popup)
{
    if (popup == nullptr)
        return;
    try {
        // Must come before hide: otherwise hideEvent would report a closing by the system and call
        // back into the owner, which is already closing.
        popup->SetClosingByOwner();
        popup->hide();
        // Deferred because the close can start in the pop-up's own key or mouse handler, which
        // still has to return through the object.
        popup->deleteLater();
    } catch (...) {
    }
}

void DrawPopupFrame(QPainter& painter, int32_t width, int32_t height)
{
    painter.setPen(ClassColorToQColor(cl3DDkShadow));
    // The frame is two pixels deep at the right and bottom. For a width of 250, x = 249 is the
    // dark line, x = 248 the shadow, and the top highlight runs from 1 to 247.
    painter.drawLine(width - 1, 0, width - 1, height - 1);
    painter.drawLine(0, height - 1, width - 1, height - 1);
    // Lines end before their last point, as the platform draws them.
    painter.setPen(ClassColorToQColor(clBtnHighlight));
    painter.drawLine(1, 1, width - 3, 1);
    painter.drawLine(1, 1, 1, height - 3);
    painter.setPen(ClassColorToQColor(clBtnShadow));
    painter.drawLine(width - 2, 1, width - 2, height - 3);
    painter.drawLine(1, height - 2, width - 2, height - 2);
}

// ---- TPopupForm

TPopupForm::TPopupForm(QWidget* owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
{
    // Qt would otherwise replay the press that closed the pop-up, and together with ReplayPress it
    // could arrive twice.
    setAttribute(Qt::WA_NoMouseReplay);
    QFont uiFont = font();
    SetDefaultGUIFont(uiFont);
    setFont(uiFont);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ClassColorToQColor(clBtnFace));
    setPalette(colours);
    setAutoFillBackground(true);
    setMouseTracking(true);
}

void TPopupForm::ButtonPressed()
{
    // Closes without SetClosingByOwner, so hideEvent calls OnClosedBySystem and the owner does its
    // cleaning up there.
    close();
}

void TPopupForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}

void TPopupForm::mousePressEvent(QMouseEvent* event)
{
    // Qt hands a popup every press while it is open; one outside it does not
    // close it here (the dispatcher's rule has already decided).
    if (!rect().contains(event->position().toPoint())) {
        if (OnPressOutside)
            OnPressOutside(event->globalPosition().toPoint(), event->button());
        // The base class handler, which closes a pop-up on an outside press, is deliberately not
        // called.
        event->accept();
        return;
    }
    if (OnMouseDown)
        OnMouseDown(event);
}

void TPopupForm::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
}

void TPopupForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp)
        OnMouseUp(event);
}

void TPopupForm::keyPressEvent(QKeyEvent* event)
{
    // Not Qt's closing of popups on Esc: the owner decides.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && OnEscape) {
        event->accept();
        OnEscape();
        return;
    }
    // Escape with a modifier, or with no OnEscape set, ends here like other keys and leaves the
    // pop-up open.
    event->ignore();
}

void TPopupForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}

void TPopupForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hide that FreePopup did not begin is passed to the owner, so that it can drop its pointer
    // and subscriptions.
    if (!m_ClosingByOwner && OnClosedBySystem)
        OnClosedBySystem();
}

// ---- TCVExpandButton

TCVExpandButton::TCVExpandButton(QWidget* parent) : QWidget(parent)
{
    // Without focus a click on the button leaves the keyboard with the control that has it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCVExpandButton::enterEvent(QEnterEvent* event)
{
    m_MouseInside = true;
    m_HoverState = hsHot;
    update();
    QWidget::enterEvent(event);
}

void TCVExpandButton::leaveEvent(QEvent* event)
{
    m_MouseInside = false;
    m_HoverState = hsNormal;
    update();
    QWidget::leaveEvent(event);
}

void TCVExpandButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_Down = true;
    m_HoverState = hsPressed;
    update();
}

void TCVExpandButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Kept before the reset: a click needs a press that began on this button and a release inside
    // it. OnClick comes last, when the button is already up again and its state settled.
    const bool wasDown = m_Down;
    m_Down = false;
    m_MouseInside = rect().contains(event->position().toPoint());
    m_HoverState = m_MouseInside ? hsHot : hsNormal;
    update();
    if (wasDown && m_MouseInside && OnClick)
        OnClick();
}

void TCVExpandButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void TCVExpandButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool enabled = isEnabled() && (parentWidget() == nullptr || parentWidget()->isEnabled());
    // WA_OpaquePaintEvent promises that the whole area is painted, and this fill keeps the promise
    // before anything else is drawn.
    painter.fillRect(rect(), ClassColorToQColor(clBtnFace));
    if (ThemeServicesEnabled()) {
        // The style's spin-box down arrow over the client area grown by one pixel.
        QStyleOptionSpinBox option;
        option.initFrom(this);
        option.rect = ThemedArrowRect();
        // initFrom sets these flags from the widget; they are cleared and set again so that the
        // picture follows m_HoverState.
        option.state &= ~(QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Sunken);
        if (enabled)
            option.state |= QStyle::State_Enabled;
        if (m_HoverState == hsHot)
            option.state |= QStyle::State_MouseOver;
        else if (m_HoverState == hsPressed)
            option.state |= QStyle::State_Sunken;
        option.subControls = QStyle::SC_SpinBoxDown;
        option.activeSubControls = m_HoverState != hsNormal ? QStyle::SC_SpinBoxDown : QStyle::SC_None;
        option.stepEnabled = enabled ? QAbstractSpinBox::StepDownEnabled : QAbstractSpinBox::StepNone;
        option.frame = false;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        // The tint goes between bevel and arrow, so that it colours the face but not the arrow.
        if (enabled)
            DrawButtonStateTint(painter, rect().adjusted(1, 1, -1, -1), m_HoverState == hsHot,
                                m_HoverState == hsPressed);
        style()->drawPrimitive(QStyle::PE_IndicatorSpinDown, &option, &painter, this);
        return;
    }
    // A speed button with its glyph.
    const QRect r = rect();
    if (m_HoverState == hsPressed) {
        // Pressed, the button has one frame with shadow first, which looks sunken; raised, it has
        // two nested ones.
        Draw3DFrame(painter, r, ClassColorToQColor(clBtnShadow), ClassColorToQColor(clBtnHighlight));
    } else {
        Draw3DFrame(painter, r, ClassColorToQColor(clBtnHighlight), ClassColorToQColor(cl3DDkShadow));
        Draw3DFrame(painter, r.adjusted(1, 1, -1, -1), ClassColorToQColor(cl3DLight), ClassColorToQColor(clBtnShadow));
    }
    const QPixmap glyph = LoadControlGlyph(QStringLiteral("CVSPINEX"));
    if (glyph.isNull())
        return;
    QPoint at((width() - glyph.width()) / 2, (height() - glyph.height()) / 2);
    // The glyph moves with the pressed face.
    if (m_HoverState == hsPressed)
        at += QPoint(1, 1);
    if (enabled) {
        painter.drawPixmap(at, glyph);
    } else {
        // Greyed: the glyph's shape in highlight, offset, then in shadow.
        QPixmap light = glyph;
        light.fill(ClassColorToQColor(clBtnHighlight));
        // fill overwrites the transparent pixels as well, so the glyph's mask is put back to
        // restore its shape.
        light.setMask(glyph.mask());
        QPixmap dark = glyph;
        dark.fill(ClassColorToQColor(clBtnShadow));
        dark.setMask(glyph.mask());
        // Drawn first and one pixel down and right, so that only its rim shows beside the dark
        // copy.
        painter.drawPixmap(at + QPoint(1, 1), light);
        painter.drawPixmap(at, dark);
    }
}
