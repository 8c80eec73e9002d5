#pragma once

// Calls into plug-in code that a crash inside must not take the program
// with it. While a guarded call runs on the main thread, handlers for
// SIGSEGV, SIGBUS, SIGABRT and SIGFPE are installed (the previous ones come
// back when the outermost guarded call returns); a fault raised on a thread
// inside a guarded call ends that call there and the call reports the signal.
// Worker threads of a plug-in call (the area iterator's) guard their calls of
// the plug-in's block routine the same way; the handlers are already in place
// then because the plug-in call that started them is guarded.
//
// What is sound after a fault: the plug-in's own state (and whatever it held,
// including locks it took) is lost, so the plug-in is never called again in
// this session and its library stays loaded (freeing it would run its code).
// The host's state is sound as long as the fault happened in the plug-in's
// code, which is where plug-in faults are; host routines the plug-in called
// keep no lock across calling back into the plug-in.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <cstdint>
#include <type_traits>
#include <utility>

// A fault inside plug-in code, as an exception.
class EPluginFault : public std::runtime_error
{
public:
    explicit EPluginFault(int signal)
        : std::runtime_error("fault inside a plug-in (signal " + std::to_string(signal) + ")"), Signal(signal)
    {
    }
    int Signal;
};

// Runs routine(context); false when a fault ended it, with the signal.
// A C++ exception leaving the routine passes through unchanged.
bool RunGuardedPluginCode(void (*routine)(void* context), void* context, int* signal);

template<class F>
bool RunGuardedPluginCall(F&& body, int* signal)
{
    auto trampoline = [](void* context) { (*static_cast<std::remove_reference_t<F>*>(context))(); };
    return RunGuardedPluginCode(trampoline, const_cast<void*>(static_cast<const void*>(&body)), signal);
}

// Calls a routine of a plug-in outside PLGMain (a table it registered) and
// gives its value; a fault inside it is raised as an exception here, for the
// caller's error handling (GuardedPluginCall reports it and gives failure).
template<class F>
auto CallGuardedPluginRoutine(F&& body) -> decltype(body())
{
    decltype(body()) value {};
    int signal = 0;
    if (!RunGuardedPluginCall([&] { value = body(); }, &signal))
        throw EPluginFault(signal);
    return value;
}

// Guard space behind block buffers a plug-in writes into: filled with a
// pattern before the call and checked after it.
inline constexpr size_t kPluginBufferGuardBytes = 4096;
inline constexpr uint8_t kPluginBufferGuardByte = 0xA5;
// Fills the guard space behind size bytes of buffer.
void FillPluginBufferGuard(uint8_t* buffer, size_t size);
// True while the guard space behind size bytes of buffer is untouched.
bool PluginBufferGuardIntact(const uint8_t* buffer, size_t size);
