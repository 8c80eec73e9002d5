/*
 * Tests how messages reach subscribers, first on a local manager with messages dispatched by hand,
 * then through the event filter that turns Qt events into messages for the global manager. The
 * first group appends one letter per call to a shared string, so the order and number of calls can
 * be read from it, including when subscriptions change during a dispatch. The second group
 * collects the messages themselves and compares their fields. Subscriptions to the global manager
 * outlive a test unless removed, so these tests unsubscribe before they check.
 */
#include "foundation/MessageManager.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>

namespace {

// A subscriber that logs its letter and can change the subscriptions from inside its callback. The
// tests fill it by position in braces, so the order of the fields matters.
struct Recorder
{
    std::string* Log = nullptr;
    char Name = '?';
    TCVMessageManager* Manager = nullptr;
    // This request and the next are carried out once and then reset, so a second dispatch shows
    // the effect of the change and does not repeat it.
    bool UnsubscribeSelf = false;
    Recorder* SubscribeOther = nullptr;

    void Received(const TCVMessage& message)
    {
        (void)message;
        Log->push_back(Name);
        if (UnsubscribeSelf) {
            UnsubscribeSelf = false;
            Manager->Unsubscribe(this, WM_MOUSEMOVE, &MessageMethod<Recorder, &Recorder::Received>);
        }
        if (SubscribeOther != nullptr) {
            Manager->Subscribe(SubscribeOther, WM_MOUSEMOVE, &MessageMethod<Recorder, &Recorder::Received>);
            SubscribeOther = nullptr;
        }
    }
};

constexpr TCVMessageMethod kReceived = &MessageMethod<Recorder, &Recorder::Received>;

TCVMessage Move()
{
    TCVMessage message;
    message.Message = WM_MOUSEMOVE;
    return message;
}

} // namespace

TEST(MessageManager, SubscriberUnsubscribingItselfSkipsTheNextForThatMessageOnly)
{
    TCVMessageManager manager;
    std::string log;
    Recorder a {&log, 'a', &manager, true}, b {&log, 'b', &manager}, c {&log, 'c', &manager};
    // Subscription order is call order. During the first dispatch a leaves position 0, b moves
    // there, and the loop goes on to position 1, which now holds c. The second dispatch starts
    // with b and c in place.
    for (Recorder* r : {&a, &b, &c})
        manager.Subscribe(r, WM_MOUSEMOVE, kReceived);
    manager.Dispatch(Move());
    EXPECT_EQ(log, "ac"); // b moved up into a's place and was passed over
    log.clear();
    manager.Dispatch(Move());
    EXPECT_EQ(log, "bc");
}

TEST(MessageManager, SubscribingFromACallbackDoesNotDeadlockAndCountsFromTheNextMessage)
{
    TCVMessageManager manager;
    std::string log;
    // Declared before a, which takes its address. It is not subscribed at first; a adds it during
    // the first dispatch, too late to be called for that message.
    Recorder late {&log, 'z', &manager};
    Recorder a {&log, 'a', &manager, false, &late};
    manager.Subscribe(&a, WM_MOUSEMOVE, kReceived);
    manager.Dispatch(Move());
    EXPECT_EQ(log, "a");
    log.clear();
    manager.Dispatch(Move());
    EXPECT_EQ(log, "az");
}

TEST(MessageManager, DoubleSubscriptionIsCalledTwiceAndUnsubscribedOnce)
{
    TCVMessageManager manager;
    std::string log;
    Recorder a {&log, 'a', &manager};
    // Equal subscriptions are kept as separate entries, and Unsubscribe takes away one of them per
    // call.
    manager.Subscribe(&a, WM_MOUSEMOVE, kReceived);
    manager.Subscribe(&a, WM_MOUSEMOVE, kReceived);
    manager.Unsubscribe(&a, WM_LBUTTONDOWN, kReceived); // other message: nothing
    manager.Dispatch(Move());
    EXPECT_EQ(log, "aa");
    manager.Unsubscribe(&a, WM_MOUSEMOVE, kReceived);
    log.clear();
    manager.Dispatch(Move());
    EXPECT_EQ(log, "a");
    TCVMessage down = Move();
    down.Message = WM_LBUTTONDOWN;
    manager.Dispatch(down);
    EXPECT_EQ(log, "a");
}

TEST(MessageManager, EventFilterTurnsWindowMouseEventsIntoMessages)
{
    InstallMessageEventFilter();
    ASSERT_NE(MessageManager, nullptr);
    // Static because a lambda that captures nothing is needed for conversion to a plain function
    // pointer, and such a lambda cannot reach ordinary locals. The content survives the test,
    // hence the clear.
    static std::vector<TCVMessage> seen;
    seen.clear();
    const TCVMessageMethod record = [](void*, const TCVMessage& m) { seen.push_back(m); };
    // Just the address matters, as the identity of the subscriber; the callback ignores the
    // pointer it is given.
    int token = 0;
    MessageManager->Subscribe(&token, WM_MOUSEMOVE, record);
    MessageManager->Subscribe(&token, WM_RBUTTONDOWN, record);

    QWindow window;
    // The negative x checks that the sign survives packing into LParam. The left button is passed
    // as held and not as the cause, so it shows up in WParam.
    QMouseEvent move(QEvent::MouseMove, QPointF(-3, 40), QPointF(100, 140), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    // sendEvent delivers before it returns, so the message is already recorded and the event on
    // the stack can be sent again below.
    QCoreApplication::sendEvent(&window, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(105, 106), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QObject plain; // not a window: not dispatched
    QCoreApplication::sendEvent(&plain, &move);

    // Done before the assertions, because a failed ASSERT leaves the function and would leave the
    // global manager with the address of a dead local.
    MessageManager->Unsubscribe(&token, WM_MOUSEMOVE, record);
    MessageManager->Unsubscribe(&token, WM_RBUTTONDOWN, record);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Message, uint32_t(WM_MOUSEMOVE));
    EXPECT_EQ(seen[0].Window, &window);
    EXPECT_EQ(seen[0].WParam, uint64_t(MK_LBUTTON | MK_SHIFT));
    // LParam carries the position inside the window, while Pt below carries the one on the screen.
    EXPECT_EQ(MessagePointOf(seen[0].LParam), QPoint(-3, 40));
    EXPECT_EQ(seen[0].Pt, QPoint(100, 140));
    EXPECT_EQ(seen[1].Message, uint32_t(WM_RBUTTONDOWN));
    EXPECT_EQ(seen[1].WParam, uint64_t(MK_RBUTTON));
}

TEST(MessageManager, EventFilterTurnsKeyEventsIntoVirtualKeyMessages)
{
    InstallMessageEventFilter();
    static std::vector<TCVMessage> seen;
    seen.clear();
    const TCVMessageMethod record = [](void*, const TCVMessage& m) { seen.push_back(m); };
    int token = 0;
    const uint32_t messages[] = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR};
    for (uint32_t m : messages)
        MessageManager->Subscribe(&token, m, record);

    QWindow window;
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text,
                          bool repeat = false) {
        QKeyEvent event(type, key, modifiers, text, repeat);
        QCoreApplication::sendEvent(&window, &event);
    };
    // Seven events give ten messages, since a press with text adds a character message to the key
    // message. The release and the presses without text give one each.
    send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    send(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    send(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5");
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, QString());
    send(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, QString());
    send(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier | Qt::ControlModifier, QString());
    for (uint32_t m : messages)
        MessageManager->Unsubscribe(&token, m, record);

    struct Expected { uint32_t message; uint64_t wParam; int64_t flags; };
    // The keypad 5 has its own key code 0x65 but the ordinary character "5". Alt alone and Alt
    // with X arrive as system keys, whereas Ctrl and Alt together give a normal key press that
    // still carries the Alt bit.
    const Expected expected[] = {
        {WM_KEYDOWN, 0x41, 0},
        {WM_CHAR, 'a', 0},
        {WM_KEYDOWN, 0x41, KF_REPEAT_BIT},
        {WM_CHAR, 'a', KF_REPEAT_BIT},
        {WM_KEYUP, 0x41, KF_REPEAT_BIT | KF_UP_BIT},
        {WM_KEYDOWN, 0x65, 0},
        {WM_CHAR, '5', 0},
        {WM_SYSKEYDOWN, 0x12, KF_ALTDOWN_BIT},
        {WM_SYSKEYDOWN, 0x58, KF_ALTDOWN_BIT},
        {WM_KEYDOWN, 0x58, KF_ALTDOWN_BIT},
    };
    // Asserted because the loop uses the same index for both lists.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].Message, expected[i].message) << i;
        EXPECT_EQ(seen[i].WParam, expected[i].wParam) << i;
        // The low part of LParam holds a repeat count of 1, also for the repeated press, which is
        // told apart by its flag alone.
        EXPECT_EQ(seen[i].LParam, 1 | expected[i].flags) << i;
        EXPECT_EQ(seen[i].Window, &window) << i;
    }
}
