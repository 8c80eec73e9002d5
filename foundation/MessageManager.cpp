/*
 * Passes window input and other messages to subscribed methods in the form of Windows messages.
 * The event filter watches Qt windows, translates mouse, wheel and key events into a TCVMessage
 * and hands it to the global MessageManager, which calls the subscribers of that message number.
 * The subscriber lists are shared state guarded by m_Lock. The manager has to exist before
 * anything is dispatched; the filter and DispatchToMessageManager do nothing without it.
 */
#include "foundation/MessageManager.h"

#include "platform/VirtualKeys.h"

#include <QCoreApplication>
#include <QCursor>
#include <QInputEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

TCVMessageManager* MessageManager = nullptr;

// Packs x into the low and y into the high 16 bits, in two's complement: (-5, 10) gives
// 0x000AFFFB. Going through uint32_t keeps the upper half of the result zero for a negative y.
// Coordinates outside the int16_t range wrap.
int64_t MakeMessagePoint(int32_t x, int32_t y)
{
    return int64_t(uint32_t(uint16_t(int16_t(x))) | uint32_t(uint16_t(int16_t(y))) << 16);
}

// Reverses MakeMessagePoint. The int16_t casts restore the sign, so 0xFFFB becomes -5 and not
// 65531.
QPoint MessagePointOf(int64_t lParam)
{
    return {int16_t(uint16_t(lParam & 0xFFFF)), int16_t(uint16_t((lParam >> 16) & 0xFFFF))};
}

// Takes no lock itself; callers must already hold m_Lock. Items are held by unique_ptr, so the
// returned pointer stays valid when m_Items grows.
TCVMessageItem* TCVMessageManager::FindItem(uint32_t message)
{
    for (const auto& item : m_Items)
        if (item->Message == message)
            return item.get();
    return nullptr;
}

void TCVMessageManager::Subscribe(void* object, uint32_t message, TCVMessageMethod method)
{
    std::lock_guard lock(m_Lock);
    TCVMessageItem* item = FindItem(message);
    if (item == nullptr) {
        m_Items.push_back(std::make_unique<TCVMessageItem>());
        item = m_Items.back().get();
        item->Message = message;
    }
    // Duplicates are not filtered: a pair subscribed twice is called twice and needs two
    // Unsubscribe calls, as each removes one match.
    item->Subscribers.push_back({object, method});
}

void TCVMessageManager::Unsubscribe(void* object, uint32_t message, TCVMessageMethod method)
{
    std::lock_guard lock(m_Lock);
    TCVMessageItem* item = FindItem(message);
    if (item == nullptr)
        return;
    const TCVMessageSubscriber pair {object, method};
    const auto it = std::find(item->Subscribers.begin(), item->Subscribers.end(), pair);
    if (it != item->Subscribers.end())
        item->Subscribers.erase(it);
}

void TCVMessageManager::Dispatch(const TCVMessage& message)
{
    // Held during the calls as well. A subscriber that subscribes, unsubscribes or dispatches
    // takes it again on the same thread, so the mutex has to be recursive.
    std::lock_guard lock(m_Lock);
    TCVMessageItem* item = FindItem(message.Message);
    if (item == nullptr)
        return;
    // Fixed before the first call, so a list that grows during the dispatch cannot prolong the
    // loop. The check inside covers a list that has shrunk.
    const size_t count = item->Subscribers.size();
    for (size_t i = 0; i < count; ++i) {
        if (i >= item->Subscribers.size())
            break;
        // Copied: the call may change the list.
        const TCVMessageSubscriber subscriber = item->Subscribers[i];
        subscriber.Method(subscriber.Object, message);
    }
}

void EnsureMessageManager()
{
    if (MessageManager == nullptr)
        MessageManager = new TCVMessageManager;
}

void DispatchToMessageManager(const TCVMessage& message)
{
    if (MessageManager != nullptr)
        MessageManager->Dispatch(message);
}

void FreeMessageManager()
{
    delete MessageManager;
    MessageManager = nullptr;
}

namespace {

uint64_t MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint64_t state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    return state;
}

// The message of a button event; 0 for buttons without one.
uint32_t ButtonMessage(QEvent::Type type, Qt::MouseButton button)
{
    // Windows numbers the down, up and double-click messages of a button consecutively, so adding
    // 1 or 2 to the down message gives the others.
    int base;
    switch (button) {
    case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
    case Qt::RightButton: base = WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
    default: return 0;
    }
    switch (type) {
    case QEvent::MouseButtonPress: return uint32_t(base);
    case QEvent::MouseButtonRelease: return uint32_t(base + 1);
    case QEvent::MouseButtonDblClick: return uint32_t(base + 2);
    default: return 0;
    }
}

// Key-down, key-up and character messages of one key event.
void DispatchKeyEvent(QWindow* window, const QKeyEvent* key)
{
    const bool down = key->type() == QEvent::KeyPress;
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    const uint16_t virtualKey = VirtualKeys::FromQtKey(key->key(), modifiers & Qt::KeypadModifier);
    const bool alt = (modifiers & Qt::AltModifier) || (down && virtualKey == VK_MENU);
    // Alt together with Ctrl is not a system key, so characters typed with AltGr, reported as
    // Ctrl+Alt, arrive as WM_CHAR. The Alt key itself and F10 always count as system keys.
    const bool system = (alt && !(modifiers & Qt::ControlModifier)) || virtualKey == VK_MENU || virtualKey == VK_F10;
    TCVMessage message;
    message.Window = window;
    message.Time = uint32_t(key->timestamp());
    message.Pt = QCursor::pos();
    // The low 1 is the repeat count. The repeat bit means that the key was already down, which
    // holds for auto-repeat and for every release.
    message.LParam = 1 | (alt ? KF_ALTDOWN_BIT : 0) | (!down || key->isAutoRepeat() ? KF_REPEAT_BIT : 0)
                     | (down ? 0 : KF_UP_BIT);
    // A key without a virtual key code sends no key message, but its text still goes out below.
    if (virtualKey != 0) {
        message.Message = down ? (system ? uint32_t(WM_SYSKEYDOWN) : uint32_t(WM_KEYDOWN))
                               : (system ? uint32_t(WM_SYSKEYUP) : uint32_t(WM_KEYUP));
        message.WParam = virtualKey;
        MessageManager->Dispatch(message);
    }
    if (!down)
        return;
    message.Message = system ? uint32_t(WM_SYSCHAR) : uint32_t(WM_CHAR);
    // One message per UTF-16 unit: a character outside the basic plane arrives as two surrogates.
    for (const QChar unit : key->text()) {
        message.WParam = unit.unicode();
        MessageManager->Dispatch(message);
    }
}

} // namespace

bool TCVMessageEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Input reaches the top-level window once and is then passed on to the
    // widgets; taking it at the window dispatches every input event once.
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || MessageManager == nullptr)
        return false;
    TCVMessage message;
    message.Window = window;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        message.Message = event->type() == QEvent::MouseMove ? uint32_t(WM_MOUSEMOVE)
                                                             : ButtonMessage(event->type(), mouse->button());
        if (message.Message == 0)
            return false;
        const QPoint local = mouse->position().toPoint();
        message.WParam = MouseKeyState(mouse->buttons(), mouse->modifiers());
        message.LParam = MakeMessagePoint(local.x(), local.y());
        message.Time = uint32_t(mouse->timestamp());
        message.Pt = mouse->globalPosition().toPoint();
        break;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint global = wheel->globalPosition().toPoint();
        message.Message = WM_MOUSEWHEEL;
        // The wheel delta fills bits 16 to 31 above the key flags; -120 becomes 0xFF88 there. The
        // cast to uint16_t keeps its sign from spilling into higher bits.
        message.WParam = MouseKeyState(wheel->buttons(), wheel->modifiers())
                         | uint64_t(uint16_t(int16_t(wheel->angleDelta().y()))) << 16;
        // Wheel messages carry screen coordinates, unlike the other mouse messages, whose point is
        // relative to the window.
        message.LParam = MakeMessagePoint(global.x(), global.y());
        message.Time = uint32_t(wheel->timestamp());
        message.Pt = global;
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        DispatchKeyEvent(window, static_cast<QKeyEvent*>(event));
        return false;
    default:
        return false;
    }
    MessageManager->Dispatch(message);
    // False lets Qt deliver the event as usual; subscribers observe input but cannot swallow it.
    return false;
}

void InstallMessageEventFilter()
{
    EnsureMessageManager();
    static TCVMessageEventFilter* filter = nullptr;
    // Repeated calls install one filter. Without an application object the pointer stays null, so
    // a later call can still install it.
    if (filter == nullptr && QCoreApplication::instance() != nullptr) {
        filter = new TCVMessageEventFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}
