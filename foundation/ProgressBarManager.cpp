/*
 * Brings progress calls from any thread to the main thread and turns them into calls on the hooks.
 * The public methods pack a command and value into a message, Send routes it, and
 * HandleProgressMessage passes it to DoBegin, DoSetPosition or DoEnd, which keep the target and
 * the timing. Enable has to run first, because messages are dropped until then. The step counters
 * sit behind m_StepLock and m_Active is atomic, since working threads use them too.
 */
#include "foundation/ProgressBarManager.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cmath>

TCVProgressBarManager* ProgressBarManager = nullptr;

TCVProgressBarManager::TCVProgressBarManager() = default;

uint32_t TCVProgressBarManager::Now() const
{
    if (Hooks.TickCount)
        return Hooks.TickCount();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TCVProgressBarManager::Send(int32_t command, int32_t value)
{
    const TCVProgressMessage message {WM_CVPROGRESS, command, value};
    // The message is captured by value because a queued call runs after Send has returned; the
    // manager itself must still exist by then.
    auto deliver = [this, message] {
        if (Hooks.DeliverMessage)
            Hooks.DeliverMessage(message);
        else
            HandleProgressMessage(message);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread())
        deliver();
    else
        QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
}

void TCVProgressBarManager::BeginProgress(int32_t documentId)
{
    Send(pmBegin, documentId);
}

void TCVProgressBarManager::EndProgress()
{
    Send(pmEnd, 0);
}

void TCVProgressBarManager::SetPosition(uint8_t position)
{
    // m_Active is set when the begin message is handled, not when it is sent, so positions from
    // another thread are dropped until the main thread has got that far.
    if (m_Active)
        Send(pmPosition, position);
}

void TCVProgressBarManager::SetStepCount(int32_t count)
{
    if (count < 1)
        count = 1;
    std::lock_guard lock(m_StepLock);
    m_StepFactor = 100.0f / float(count);
    // Step reports about every 8 percent: a count of 250 gives an interval of 20 and a factor of
    // 0.4, so the 20th step sends 8. For small counts the result rounds to 0 and is raised to 1.
    m_StepInterval = std::max<int32_t>(1, int32_t(std::nearbyint(double(count) / 100.0 * 8.0)));
    m_StepCount = 0;
}

void TCVProgressBarManager::Step()
{
    int32_t position = -1;
    {
        std::lock_guard lock(m_StepLock);
        ++m_StepCount;
        // Without a step count the interval counts as one.
        const int32_t interval = std::max<int32_t>(1, m_StepInterval);
        if (m_StepCount % interval == 0)
            position = int32_t(std::nearbyint(double(m_StepCount) * double(m_StepFactor)));
    }
    // Sent after the lock is released: on the main thread delivery is synchronous and can process
    // events, and code run from there may need the same non-recursive lock.
    if (position >= 0)
        SetPosition(uint8_t(position));
}

void TCVProgressBarManager::HandleProgressMessage(const TCVProgressMessage& message)
{
    if (!m_Enabled || message.Msg != WM_CVPROGRESS)
        return;
    switch (message.WParam) {
    case pmBegin:
        DoBegin(message.LParam);
        break;
    case pmPosition:
        DoSetPosition(uint8_t(message.LParam & 0xFF));
        break;
    case pmEnd:
        DoEnd();
        break;
    default:
        break;
    }
}

void TCVProgressBarManager::Enable()
{
    m_Active = false;
    m_ShowPending = false;
    m_StartTick = 0;
    m_Target = nullptr;
    m_LastPosition = 0;
    m_LastProcessTick = 0;
    {
        std::lock_guard lock(m_StepLock);
        m_StepInterval = 0;
        m_StepFactor = 0.0f;
        m_StepCount = 0;
    }
    m_Enabled = true;
}

void TCVProgressBarManager::DoBegin(int32_t documentId)
{
    if (!m_Enabled)
        return;
    // The old run must be ended before the fields below are set, or its end message would close
    // the new run.
    if (m_Active)
        EndProgress();
    m_StartTick = Now();
    m_Active = true;
    m_ShowPending = true;
    // Differs from 0, so a first position of 0 still counts as a change.
    m_LastPosition = 255;
    {
        std::lock_guard lock(m_StepLock);
        m_StepCount = 0;
        // Discards an earlier factor, so SetStepCount takes effect only when called after the
        // begin has been handled.
        m_StepFactor = 1.0f;
    }
    m_LastProcessTick = m_StartTick;
    m_Target = Hooks.FindTarget ? Hooks.FindTarget(documentId) : nullptr;
    if (m_Target != nullptr && Hooks.IsWaitCursorActive && Hooks.IsWaitCursorActive() && Hooks.SetScreenCursor)
        Hooks.SetScreenCursor(-11);
}

void TCVProgressBarManager::DoSetPosition(uint8_t position)
{
    if (!m_Active || m_Target == nullptr)
        return;
    const uint32_t now = Now();
    // The unsigned difference stays right when the 32-bit tick count wraps: from 0xFFFFFF00 to
    // 0x000003E8 it is 1256.
    if (m_ShowPending && now - m_StartTick >= 1000) {
        if (Hooks.ShowProgress)
            Hooks.ShowProgress(m_Target, 0, position);
        m_ShowPending = false;
    }
    if (position == m_LastPosition)
        return;
    if (Hooks.ShowProgress)
        Hooks.ShowProgress(m_Target, 2, position);
    m_LastPosition = position;
    if (now - m_LastProcessTick > 4999) {
        // Set before the events run, so positions handled inside them do not start another round
        // at once.
        m_LastProcessTick = now;
        if (Hooks.ProcessMessages)
            Hooks.ProcessMessages();
        else
            QCoreApplication::processEvents();
    }
}

void TCVProgressBarManager::DoEnd()
{
    if (!m_Enabled || !m_Active)
        return;
    m_ShowPending = false;
    m_Active = false;
    if (m_Target != nullptr && Hooks.ShowProgress)
        Hooks.ShowProgress(m_Target, 1, 0);
    m_Target = nullptr;
}
