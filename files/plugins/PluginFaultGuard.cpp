#include "files/plugins/PluginFaultGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstring>
#include <memory>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int GuardedSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE};
constexpr int GuardedSignalCount = int(sizeof GuardedSignals / sizeof GuardedSignals[0]);

struct TGuardFrame
{
    sigjmp_buf Jump;
    volatile sig_atomic_t Signal = 0;
    TGuardFrame* Outer = nullptr;
};

thread_local TGuardFrame* t_Frame = nullptr;

// The actions that were in place before the main thread's outermost guarded
// call; only the main thread installs and removes.
struct sigaction g_Previous[GuardedSignalCount];

bool IsMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

int SignalIndex(int signal)
{
    for (int i = 0; i < GuardedSignalCount; ++i)
        if (GuardedSignals[i] == signal)
            return i;
    return -1;
}

void FaultHandler(int signal, siginfo_t*, void*)
{
    TGuardFrame* frame = t_Frame;
    if (frame == nullptr) {
        // Not a guarded call on this thread: the fault is handed to whatever
        // handled it before (the instruction runs again, or abort raises anew).
        const int index = SignalIndex(signal);
        if (index >= 0)
            ::sigaction(signal, &g_Previous[index], nullptr);
        else
            ::signal(signal, SIG_DFL);
        return;
    }
    frame->Signal = signal;
    siglongjmp(frame->Jump, 1);
}

// A stack of its own for the handler, so that a plug-in that ran out of
// stack can still be stopped. Kept when something else set one already.
void EnsureAlternateStack()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        return;
    constexpr size_t size = 256 * 1024;
    static std::unique_ptr<char[]> memory(new char[size]);
    stack_t stack {};
    stack.ss_sp = memory.get();
    stack.ss_size = size;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);
}

void InstallHandlers()
{
    EnsureAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = &FaultHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < GuardedSignalCount; ++i)
        ::sigaction(GuardedSignals[i], &action, &g_Previous[i]);
}

void RemoveHandlers()
{
    for (int i = 0; i < GuardedSignalCount; ++i)
        ::sigaction(GuardedSignals[i], &g_Previous[i], nullptr);
}

} // namespace

bool RunGuardedPluginCode(void (*routine)(void* context), void* context, int* signal)
{
    TGuardFrame frame;
    frame.Outer = t_Frame;
    const bool install = frame.Outer == nullptr && IsMainThread();
    if (install)
        InstallHandlers();
    t_Frame = &frame;
    if (sigsetjmp(frame.Jump, 1) == 0) {
        try {
            routine(context);
        } catch (...) {
            t_Frame = frame.Outer;
            if (install)
                RemoveHandlers();
            throw;
        }
    }
    t_Frame = frame.Outer;
    if (install)
        RemoveHandlers();
    if (signal != nullptr)
        *signal = frame.Signal;
    return frame.Signal == 0;
}

void FillPluginBufferGuard(uint8_t* buffer, size_t size)
{
    std::memset(buffer + size, kPluginBufferGuardByte, kPluginBufferGuardBytes);
}

bool PluginBufferGuardIntact(const uint8_t* buffer, size_t size)
{
    const uint8_t* guard = buffer + size;
    for (size_t i = 0; i < kPluginBufferGuardBytes; ++i)
        if (guard[i] != kPluginBufferGuardByte)
            return false;
    return true;
}
