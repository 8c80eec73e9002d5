#pragma once

// The top of every thread of the program: an exception that a thread's work
// lets escape does not end the process; it goes to the handler (the shell
// shows the crash report on the main thread; its stack was recorded when it
// was thrown) and the thread's work ends.

#include <QString>

#include <exception>
#include <functional>
#include <utility>

// threadName: which thread (for the report); message: the exception's text.
using TThreadExceptionHandler = std::function<void(const QString& threadName, const QString& message)>;

// Sets the handler (any thread may report at any time; the handler is
// called on the reporting thread). Without one the report goes to stderr.
void SetThreadExceptionHandler(TThreadExceptionHandler handler);

// Hands the exception to the handler; never raises.
void ReportThreadException(const char* threadName, std::exception_ptr error) noexcept;

// Runs a thread's work and reports whatever escapes it.
template<class Work>
void RunThreadTopLevel(const char* threadName, Work&& work) noexcept
{
    try {
        std::forward<Work>(work)();
    } catch (...) {
        ReportThreadException(threadName, std::current_exception());
    }
}
