#pragma once

// Progress of long operations. An operation never touches a window: it sends
// begin, position and end notifications (the progress message with its
// command word and value) to the main window, whose handler passes them back
// to HandleProgressMessage on the main thread; the manager then drives the
// progress bar of the document window concerned. The bar shows only once a
// run has lasted a second, and pending events are processed at most every
// five seconds while positions arrive.
//
// Sending is synchronous on the main thread and queued from other threads.
// SetStepCount and Step may be called from any thread (area iterators and the
// gradient renderer step from their workers).

#include <QObject>
#include <QPointer>

#include <atomic>

#include <cstdint>
#include <functional>
#include <mutex>

// The progress message and its command words.
inline constexpr uint32_t WM_CVPROGRESS = 32874;
enum : int32_t { pmBegin = 100, pmPosition = 200, pmEnd = 300 };

struct TCVProgressMessage
{
    uint32_t Msg = WM_CVPROGRESS;
    int32_t WParam = 0;
    int32_t LParam = 0;
};

// What the manager needs of the program above it. Empty entries do nothing
// and answer the neutral value noted beside them.
struct TCVProgressHooks
{
    // Delivers a message to the main window's handler (which calls
    // HandleProgressMessage); without it messages go straight to the manager.
    std::function<void(const TCVProgressMessage& message)> DeliverMessage;
    // The document window of an id (-1: the active one); nullptr.
    std::function<QObject*(int32_t documentId)> FindTarget;
    // ShowDocumentProgress (window, mode 0 show, 1 hide, 2 position, value).
    std::function<void(QObject* window, int32_t mode, int32_t value)> ShowProgress;
    // Whether the wait cursor is on (false), and the screen cursor setter.
    std::function<bool()> IsWaitCursorActive;
    std::function<void(int16_t cursor)> SetScreenCursor;
    // Milliseconds of a steady clock (the system's by default).
    std::function<uint32_t()> TickCount;
    // Processes pending events (the application's by default).
    std::function<void()> ProcessMessages;
};

class TCVProgressBarManager
{
public:
    TCVProgressBarManager();

    TCVProgressHooks Hooks;

    // Called by operations.
    void BeginProgress(int32_t documentId);
    void EndProgress();
    void SetPosition(uint8_t position);
    void SetStepCount(int32_t count);
    void Step();

    // Called by the main window.
    void HandleProgressMessage(const TCVProgressMessage& message);
    // Clears every field and starts accepting messages.
    void Enable();

    bool Enabled() const { return m_Enabled; }
    bool Active() const { return m_Active; }
    bool ShowPending() const { return m_ShowPending; }
    QObject* Target() const { return m_Target; }

private:
    void Send(int32_t command, int32_t value);
    void DoBegin(int32_t documentId);
    void DoSetPosition(uint8_t position);
    void DoEnd();
    uint32_t Now() const;

    bool m_Enabled = false;
    std::atomic<bool> m_Active = false;
    bool m_ShowPending = false;
    uint32_t m_StartTick = 0;
    QPointer<QObject> m_Target;
    uint8_t m_LastPosition = 255;
    uint32_t m_LastProcessTick = 0;
    // The step fields, changed from any thread.
    std::mutex m_StepLock;
    int32_t m_StepInterval = 0;
    float m_StepFactor = 1.0f;
    int32_t m_StepCount = 0;
};

// The one instance (nil outside the process managers' lifetime).
extern TCVProgressBarManager* ProgressBarManager;
