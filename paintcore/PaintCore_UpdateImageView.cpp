#include "paintcore/PaintCore_UpdateImageView.h"

#include <algorithm>

std::function<void(const TFGERect&)> ViewUpdateHook;

namespace {

std::unique_ptr<TCVPaintCoreCustomTimer> ViewTimeCounter;
TFGERect PendingRect;

bool IsEmpty(const TFGERect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TFGERect Merge(const TFGERect& a, const TFGERect& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

void Refresh(const TFGERect& r)
{
    if (ViewUpdateHook)
        ViewUpdateHook(r);
}

}  // namespace

void InitViewUpdate(std::unique_ptr<TCVPaintCoreCustomTimer> counter)
{
    ViewTimeCounter = std::move(counter);
    PendingRect = {};
}

void DoneViewUpdate()
{
    PendingRect = {};
    ViewTimeCounter.reset();
}

void ResetViewUpdate()
{
    if (ViewTimeCounter)
        ViewTimeCounter->Restart(0);
    PendingRect = {};
}

void UpdateViewForDab(const TFGERect& dab)
{
    const int32_t elapsed = ViewTimeCounter ? ViewTimeCounter->Elapsed() : kViewUpdateInterval;
    if (elapsed >= kViewUpdateInterval) {
        if (ViewTimeCounter)
            ViewTimeCounter->Commit();
        const TFGERect r = Merge(PendingRect, dab);
        PendingRect = {};
        if (!IsEmpty(r))
            Refresh(r);
    } else {
        PendingRect = Merge(PendingRect, dab);
    }
}

void FlushDirtyRect()
{
    if (!IsEmpty(PendingRect))
        Refresh(PendingRect);
    PendingRect = {};
}

TFGERect PendingViewRect() { return PendingRect; }
