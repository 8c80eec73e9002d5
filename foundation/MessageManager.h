#pragma once

// The program-wide dispatcher of window messages: controls that must see input
// not addressed to them (a drop-down closing on a click elsewhere, the mouse
// input device) subscribe a method for a message number instead of installing
// hooks of their own. The application's event filter turns every input event a
// top-level window receives into a message record and dispatches it before the
// event is processed as usual.

#include <QObject>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QWindow;

// Message numbers the event filter produces.
enum : uint32_t {
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
};

// Key and button state bits of a mouse message's wParam.
enum : uint32_t {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// Key messages: wParam is the virtual-key code (platform/VirtualKeys.h) or,
// for the character messages, one UTF-16 unit of the typed text. lParam holds
// the repeat count (1) in bits 0-15, bit 29 while Alt is held, bit 30 when the
// key was down before (an auto-repeat, or any key-up) and bit 31 on key-up. A
// key pressed or released while Alt is held without Ctrl, and Alt itself and
// F10, give the SYS messages, as on the platform whose codes these are.
inline constexpr int64_t KF_ALTDOWN_BIT = int64_t(1) << 29;
inline constexpr int64_t KF_REPEAT_BIT = int64_t(1) << 30;
inline constexpr int64_t KF_UP_BIT = int64_t(1) << 31;

// One message as the application retrieved it. For mouse messages lParam holds
// the position in the window (x in the low 16 bits, y in the high 16 bits, each
// signed); the wheel message has the wheel delta in the high 16 bits of wParam
// and the screen position in lParam.
struct TCVMessage
{
    QWindow* Window = nullptr;
    uint32_t Message = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
    uint32_t Time = 0;
    QPoint Pt; // cursor position on the screen
};

// Packs a position as a mouse message's lParam.
int64_t MakeMessagePoint(int32_t x, int32_t y);
// The position a mouse message's lParam holds.
QPoint MessagePointOf(int64_t lParam);

// A subscribed method: called with the subscriber's object and the message.
using TCVMessageMethod = void (*)(void* object, const TCVMessage& message);

// Calls a member function as a TCVMessageMethod:
// Subscribe(this, WM_MOUSEMOVE, &MessageMethod<TMyControl, &TMyControl::MouseMoved>).
template<class T, void (T::*Method)(const TCVMessage&)>
void MessageMethod(void* object, const TCVMessage& message)
{
    (static_cast<T*>(object)->*Method)(message);
}

struct TCVMessageSubscriber
{
    void* Object = nullptr;
    TCVMessageMethod Method = nullptr;
    bool operator==(const TCVMessageSubscriber&) const = default;
};

struct TCVMessageItem
{
    uint32_t Message = 0;
    std::vector<TCVMessageSubscriber> Subscribers;
};

class TCVMessageManager
{
public:
    TCVMessageManager() = default;
    TCVMessageManager(const TCVMessageManager&) = delete;
    TCVMessageManager& operator=(const TCVMessageManager&) = delete;

    // Appends the pair to the message's list (a pair subscribed twice is called twice).
    void Subscribe(void* object, uint32_t message, TCVMessageMethod method);
    // Removes the first equal pair; nothing when there is none.
    void Unsubscribe(void* object, uint32_t message, TCVMessageMethod method);
    // Calls the message's subscribers in order. The lock stays held while they
    // run; it admits this thread again, so a subscriber may subscribe or
    // unsubscribe from inside its call. The walk stops when the list has become
    // shorter than the current position.
    void Dispatch(const TCVMessage& message);

private:
    TCVMessageItem* FindItem(uint32_t message);

    std::recursive_mutex m_Lock;
    // Entries are never removed, so the list of an entry stays where it is
    // while subscribers run.
    std::vector<std::unique_ptr<TCVMessageItem>> m_Items;
};

// The one instance; created by EnsureMessageManager.
extern TCVMessageManager* MessageManager;

void EnsureMessageManager();
// Dispatch on the global instance when it exists.
void DispatchToMessageManager(const TCVMessage& message);
// Frees the global instance (at exit).
void FreeMessageManager();

// Turns the input events of top-level windows into messages for the global
// dispatcher. Installed once on the application object.
class TCVMessageEventFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the filter on the application (once) and ensures the dispatcher.
void InstallMessageEventFilter();
