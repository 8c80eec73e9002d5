#pragma once
// Throttled refresh of the document view while a stroke paints: the
// rectangles that dabs change are collected and passed on at most once per
// 66 units of the view time counter (6.6 ms: the counter counts tenths of a
// millisecond). A rectangle held back is shown when the interval has passed
// even when no later dab comes (a timer of the main thread's event loop).

#include <functional>
#include <memory>

#include "engine/FGE_Types.h"
#include "paintcore/PaintCore_TimeCounter.h"

// Refreshes an image rectangle (document pixels) of the current view; the
// document view sets it to its image-rectangle update. May be empty.
extern std::function<void(const TFGERect&)> ViewUpdateHook;

inline constexpr int32_t kViewUpdateInterval = 66;

// Creates the view time counter (CreateTimeCounter unless one is given) and
// empties the pending rectangle.
void InitViewUpdate(std::unique_ptr<TCVPaintCoreCustomTimer> counter = CreateTimeCounter());
// Empties the pending rectangle and frees the counter.
void DoneViewUpdate();
// At every down point: the counter restarts at 0, so the first dab of the
// stroke refreshes the view at once; the pending rectangle is emptied.
void ResetViewUpdate();
// After every dab written back into the layer: refreshes the view with the
// pending rectangle and the dab rectangle when the interval has passed,
// otherwise merges the dab rectangle into the pending one and arms the
// timer that shows it once the interval has passed.
void UpdateViewForDab(const TFGERect& dab);
// At every up point: refreshes what is still pending and empties it.
void FlushDirtyRect();

TFGERect PendingViewRect();
