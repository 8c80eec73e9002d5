/*
 * Puts its own __cxa_throw in front of the C++ runtime's: while tracking is on, it saves the
 * throwing thread's call stack, then hands the exception to the real routine found through dlsym.
 * One buffer guarded by a mutex serves all threads, so each recorded throw overwrites the one
 * before. Addresses become module and routine names only when the lines are asked for.
 */
#include "shell/ExceptionStackTracker.h"

#include <QFileInfo>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <typeinfo>

namespace {

constexpr int kMaxFrames = 48;

std::atomic<bool> g_Tracking{false};
std::mutex g_StackLock;
void* g_Frames[kMaxFrames] = {};
int g_FrameCount = 0;

using TThrowRoutine = void (*)(void*, std::type_info*, void (*)(void*));

TThrowRoutine RealThrow()
{
    // Threads racing here may each do the lookup, but they store the same address.
    static std::atomic<TThrowRoutine> routine{nullptr};
    TThrowRoutine found = routine.load(std::memory_order_acquire);
    if (found == nullptr) {
        found = reinterpret_cast<TThrowRoutine>(dlsym(RTLD_NEXT, "__cxa_throw"));
        routine.store(found, std::memory_order_release);
    }
    return found;
}

void RecordStack()
{
    // One slot more than is kept, so 48 frames remain after the first is dropped.
    void* frames[kMaxFrames + 1];
    const int count = backtrace(frames, kMaxFrames + 1);
    std::lock_guard guard(g_StackLock);
    // Frame 0 is this routine's caller, the throw hook itself.
    g_FrameCount = count > 1 ? count - 1 : 0;
    for (int i = 0; i < g_FrameCount; ++i)
        g_Frames[i] = frames[i + 1];
}

} // namespace

// Every throw of the program passes here first.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (_GLIBCXX_CDTOR_CALLABI* destructor)(void*))
{
    if (g_Tracking.load(std::memory_order_relaxed))
        RecordStack();
    RealThrow()(object, type, destructor);
    // The real routine does not return, and neither may this one.
    std::abort();
}
} // namespace __cxxabiv1

void StartExceptionTracking()
{
    // Looks up the real routine before the first tracked throw needs it.
    RealThrow();
    g_Tracking = true;
}

void StopExceptionTracking()
{
    g_Tracking = false;
}

bool IsExceptionTrackingActive()
{
    return g_Tracking;
}

void ClearTrackedStack()
{
    std::lock_guard guard(g_StackLock);
    g_FrameCount = 0;
}

QStringList TrackedStackLines()
{
    // Names are resolved from a copy, outside the lock: a throw while holding it would make
    // RecordStack lock the same mutex again.
    void* frames[kMaxFrames];
    int count = 0;
    {
        std::lock_guard guard(g_StackLock);
        count = g_FrameCount;
        for (int i = 0; i < count; ++i)
            frames[i] = g_Frames[i];
    }
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr)
            continue;
        QString line = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        if (info.dli_sname != nullptr) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            line += QStringLiteral("  ") + QString::fromLatin1(status == 0 && demangled ? demangled : info.dli_sname);
            std::free(demangled);
        }
        lines.append(line);
    }
    return lines;
}
