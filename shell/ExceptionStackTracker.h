#pragma once

// Records the call stack of every C++ exception thrown while tracking is on,
// in whichever thread throws. The hook sits in front of the runtime's throw
// routine; it only copies return addresses into a fixed buffer, so it is safe
// in any thread and allocates nothing.

#include <QStringList>

void StartExceptionTracking();
void StopExceptionTracking();
bool IsExceptionTrackingActive();

// Forgets the last recorded stack.
void ClearTrackedStack();

// The stack of the last exception thrown while tracking was on, one line a
// frame with its module's file name and, where known, its routine
// ("libfoo.so  Routine(int)"); no addresses or offsets. Empty when none was
// recorded.
QStringList TrackedStackLines();
