/*
 * Throws from real threads inside RunThreadTopLevel and checks that the installed handler receives
 * the thread's name and the exception's text, or a fixed text when the thrown value is no
 * exception object.
 */
#include "foundation/CVExceptions.h"
#include "foundation/ThreadTopLevel.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

TEST(ThreadTopLevel, AnExceptionThatEscapesAThreadReachesTheHandlerAndTheProcessGoesOn)
{
    std::mutex lock;
    QStringList reports;
    SetThreadExceptionHandler([&](const QString& thread, const QString& message) {
        // The handler runs on the thread that failed, so the shared list is guarded.
        std::lock_guard guard(lock);
        reports << thread + QStringLiteral(": ") + message;
    });
    bool after = false;
    std::thread worker([&] {
        RunThreadTopLevel("worker", [] { throw ECVException(std::string("Kachel fehlt")); });
        // Reached only if RunThreadTopLevel returns normally; an exception leaving the thread
        // function would end the process through std::terminate.
        after = true;
    });
    worker.join();
    std::thread other([] { RunThreadTopLevel("other", [] { throw 42; }); });
    other.join();
    std::thread fine([] { RunThreadTopLevel("fine", [] {}); });
    fine.join();
    EXPECT_TRUE(after);
    EXPECT_EQ(reports, QStringList({"worker: Kachel fehlt", "other: Unknown exception"}));

    // A handler that raises itself does not take the thread down either.
    SetThreadExceptionHandler([](const QString&, const QString&) { throw std::runtime_error("handler"); });
    std::thread again([] { RunThreadTopLevel("again", [] { throw std::runtime_error("x"); }); });
    again.join();
    SetThreadExceptionHandler(nullptr);
}
