/*
 * Turns the points of a stroke into evenly spaced dabs. BeginStroke resets the state from
 * CurrentPoint; AddPoint then updates direction and speed and walks from PrevPoint to
 * CurrentPoint, either directly or along a smoothed curve built from buffered points. Both walks
 * count steps in StepCounter and call OneDab, which prepares, paints and finishes a dab.
 * CurrentPoint is input and working storage at once: the walks overwrite it with each dab's
 * values. Dwell tells whether the stroke can go on, and EndStroke draws out the buffered curve and
 * deals with a missing brush tip.
 */
#include "paintcore/PaintCore_GenericCategory.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "paintcore/PaintCore_FixedMath.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_InputControllers.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "paintcore/RandomLib.h"

// When set, AfterDab calls this in place of Qt's own event processing.
std::function<void()> PaintCoreProcessMessagesHook;
// One smoothing state serves all the categories, so two smoothed strokes can't be interleaved;
// StrokeStartHook resets it.
TCVPaintCoreSmoothState PaintCoreSmoothState;

namespace {

constexpr int32_t kDialogYes = 6;

// rint rounds as nearbyint does (ties to even in the default mode) without
// saving and restoring the floating-point state, which costs more than the
// rest of a walk step.
int32_t RoundFixed(long double value)
{
    const long double r = std::rint(value);
    // Limited before the cast, because converting a floating-point value outside the int32_t range
    // is undefined.
    return static_cast<int32_t>(std::clamp<long double>(r, -2147483648.0L, 2147483647.0L));
}

// Euclidean length in pixels of a 16.16 difference.
long double PixelLength(int64_t dx, int64_t dy)
{
    const long double x = static_cast<long double>(dx) / 65536.0L;
    const long double y = static_cast<long double>(dy) / 65536.0L;
    return std::sqrt(x * x + y * y);
}

TFixed ClampUnit(TFixed v) { return std::clamp<TFixed>(v, 0, 0x10000); }

// Serves both as the least distance in pixels between smoothed points and as the number of curve
// steps per segment. The lower limit of 1 matters: with 0 steps CatmullRomWalk would draw nothing.
uint8_t InterpolateStrength()
{
    const uint8_t strength = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->InterpolateStrength : 3;
    return std::clamp<uint8_t>(strength, 1, 3);
}

}  // namespace

// --- generic category ---------------------------------------------------------

TCVPaintCoreGenericCategory::TCVPaintCoreGenericCategory(TCVPaintCoreLink* core)
    : Core(core), WorkingSettings(core->GetWorkingSettings()), BaseSettings(core->GetBaseSettings())
{
}

void TCVPaintCoreGenericCategory::Register()
{
    Id = -1;
    RegisterCaption();
    StepCounter = 0;
    LayerRect = {};
    DabCount = 0;
    Core->AddCategory(*this);
}

bool TCVPaintCoreGenericCategory::PrepareDab() { return true; }
void TCVPaintCoreGenericCategory::AfterDab() {}
void TCVPaintCoreGenericCategory::PaintDab() {}

void TCVPaintCoreGenericCategory::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Generic Category"));
    Key = QStringLiteral("Generic");
}

uint32_t TCVPaintCoreGenericCategory::GetCapabilities() { return 0; }
void TCVPaintCoreGenericCategory::PrepareStroke() {}

void TCVPaintCoreGenericCategory::BeginStroke()
{
    StrokeStartX = static_cast<float>(CurrentPoint.X);
    StrokeStartY = static_cast<float>(CurrentPoint.Y);
    LastDabX = LastDabY = -1000000.0f;
    // Makes the first walk start at the stroke's first point instead of where the previous stroke
    // ended.
    PrevPoint = CurrentPoint;
    StepCounter = 0;
    SelectionActive = Core->GetSelectionActive() ? 1 : 0;
    LayerRect = Core->GetLayerRect();
    DabCount = 0;
}

void TCVPaintCoreGenericCategory::EndStroke() {}

// A dab refused by PrepareDab is neither painted nor counted. The position is recorded after
// PrepareDab, which may have moved the point by jitter.
void TCVPaintCoreGenericCategory::OneDab()
{
    if (!PrepareDab())
        return;
    LastDabX = static_cast<float>(CurrentPoint.X);
    LastDabY = static_cast<float>(CurrentPoint.Y);
    PaintDab();
    AfterDab();
    ++DabCount;
}

bool TCVPaintCoreGenericCategory::Dwell()
{
    TCVPaintCoreGenericMethod* method = Core->GetMethod();
    return method == nullptr || method->IsReady();
}

void TCVPaintCoreGenericCategory::AddPoint()
{
    OneDab();
    PrevPoint = CurrentPoint;
}

bool TCVPaintCoreGenericCategory::BuildBaseTip(const TCVBrushSettings&, TCVBrushTip&, uint8_t&) { return false; }

// --- extended category ----------------------------------------------------------

TCVPaintCoreGenericCategoryEx::TCVPaintCoreGenericCategoryEx(TCVPaintCoreLink* core)
    : TCVPaintCoreGenericCategory(core)
{
    // One entry per whole degree, sine first and cosine second, as 16.16: entry 30 starts with
    // 32768 (0.5), entry 90 with 65536 (1.0). PrepareDab draws its index from 0..359 to match.
    for (int k = 0; k < 360; ++k) {
        const long double radians = static_cast<long double>(k) * std::numbers::pi_v<long double> / 180.0L;
        Trig[k][0] = RoundFixed(std::sin(radians) * 65536.0L);
        Trig[k][1] = RoundFixed(std::cos(radians) * 65536.0L);
    }
}

bool TCVPaintCoreGenericCategoryEx::PrepareDab()
{
    // Comes first because jitter, size and opacity are read below from the working settings handed
    // to it.
    ApplyInputControllers(CurrentPoint, *BaseSettings, *WorkingSettings);
    const int32_t j = WorkingSettings->JitterRate;
    if (j != 0) {
        const int32_t a = RandomRangeInt(-j, j);
        const int32_t b = RandomRangeInt(-j, j);
        const int32_t k = RandomRangeInt(0, 359);
        // The two axes share an angle but have distances of their own, each at most j pixels. With
        // a = 3 and k = 30 the x offset is 196608 * 32768 >> 16 = 98304, or 1.5 pixels. The
        // product a * 65536 is formed in 32 bits, so the rate must not exceed 32767.
        CurrentPoint.X += FixedMul(a * 65536, Trig[k][0]);
        CurrentPoint.Y += FixedMul(b * 65536, Trig[k][1]);
    }
    Core->ComputeDabColor(CurrentPoint);
    // A size or opacity of 0 would leave no mark, so the caller skips the dab.
    return WorkingSettings->Size != 0 && WorkingSettings->Opacity != 0;
}

void TCVPaintCoreGenericCategoryEx::AfterDab()
{
    // Lets the application handle events at the 5th, 9th, 13th dab and so on: the counter is reset
    // to 0 and at once raised to 1, giving a period of four. Event handlers can therefore run in
    // the middle of a walk.
    if (AfterDabCount > 3) {
        if (PaintCoreProcessMessagesHook)
            PaintCoreProcessMessagesHook();
        else if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents();
        AfterDabCount = 0;
    }
    ++AfterDabCount;
}

void TCVPaintCoreGenericCategoryEx::BeginStroke()
{
    TCVPaintCoreGenericCategory::BeginStroke();
    StoredSpeed = 0;
    StoredDirection = 0;
    DirX = CurrentPoint.X;
    DirY = CurrentPoint.Y;
    AfterDabCount = 0;
    StrokeStartHook();
}

void TCVPaintCoreGenericCategoryEx::EndStroke()
{
    StrokeEndHook();
    TCVPaintCoreGenericCategory::EndStroke();
}

void TCVPaintCoreGenericCategoryEx::StrokeStartHook()
{
    if (!(WalkFlags & kWalkSmoothing))
        return;
    TCVPaintCoreSmoothState& s = PaintCoreSmoothState;
    s.SmoothAnchor = CurrentPoint;
    // Every slot gets the first point, so the first curve has valid neighbours. A count of 1 means
    // slot 0 is taken and two more points are needed for a flush.
    for (TCVPaintCorePoint& entry : s.SmoothBuffer)
        entry = s.SmoothAnchor;
    s.SmoothCount = 1;
}

void TCVPaintCoreGenericCategoryEx::StrokeEndHook()
{
    if (!(WalkFlags & kWalkSmoothing))
        return;
    TCVPaintCoreSmoothState& s = PaintCoreSmoothState;
    // With the current point in both slots their midpoint is that point itself, so the last curve
    // reaches it instead of stopping halfway, as the curves of SmoothFlush otherwise do.
    s.SmoothBuffer[1] = CurrentPoint;
    s.SmoothBuffer[2] = CurrentPoint;
    s.SmoothCount = 3;
    SmoothFlush();
}

bool TCVPaintCoreGenericCategoryEx::UpdateDirection()
{
    const int64_t dx = static_cast<int64_t>(CurrentPoint.X) - DirX;
    const int64_t dy = static_cast<int64_t>(CurrentPoint.Y) - DirY;
    // DirX and DirY stay put on a short move, so several short moves add up until their total is
    // long enough to give a steady angle.
    if (std::llrint(PixelLength(dx, dy) * 65536.0L) < kDirectionMinDistance) {
        CurrentPoint.Direction = StoredDirection;
        return false;
    }
    if (dx == 0 || dy == 0) {
        // A purely horizontal or vertical move keeps the last direction.
        CurrentPoint.Direction = StoredDirection;
    } else {
        const TFixed slope = FixedDiv(static_cast<TFixed>(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX)),
                                      static_cast<TFixed>(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)));
        const int32_t radians = RoundFixed(std::atan(static_cast<long double>(slope) / 65536.0L) * 65536.0L);
        const TFixed a = RoundFixed(static_cast<long double>(radians) * 180.0L / std::numbers::pi_v<long double>);
        // The arctangent covers -90..90 degrees, so the signs of the move pick the half turn to
        // add. For dx = 10, dy = -10 the slope is -1, a is about -45 and the direction about 315
        // degrees; for dx = -10, dy = 10 it is about 135.
        if (dx > 0 && dy > 0)
            CurrentPoint.Direction = a;
        else if (dx < 0)
            CurrentPoint.Direction = (180 << 16) + a;
        else
            CurrentPoint.Direction = (360 << 16) + a;
    }
    // Horizontal and vertical moves get here too: they keep the old angle, yet count as measured
    // and move the reference point on.
    DirX = CurrentPoint.X;
    DirY = CurrentPoint.Y;
    StoredDirection = CurrentPoint.Direction;
    return true;
}

void TCVPaintCoreGenericCategoryEx::UpdateSpeed()
{
    // No time has passed, so there is no speed to compute; the stored one also avoids a division
    // by zero.
    if (CurrentPoint.Time == 0) {
        CurrentPoint.Speed = StoredSpeed;
        return;
    }
    const int64_t length = std::llrint(PixelLength(static_cast<int64_t>(CurrentPoint.X) - PrevPoint.X,
                                                   static_cast<int64_t>(CurrentPoint.Y) - PrevPoint.Y) *
                                       65536.0L);
    // Pixels per time unit as 16.16; the divisor Time * 65536 is formed in
    // 64 bits (a pause of over 3.2 s would overflow 32).
    const long double v = std::rint(static_cast<long double>(length) /
                                    (static_cast<long double>(CurrentPoint.Time) * 65536.0L) * 65536.0L);
    const int64_t sum = static_cast<int64_t>(std::clamp<long double>(v, -2147483648.0L, 2147483647.0L)) + StoredSpeed;
    // Half the sum of the new and the stored speed, which evens out jumps. For 4 pixels in 8 time
    // units v is 32768; with 16384 stored the mean is 24576, or 0.375. The result is capped at
    // 1.0.
    const int64_t mean = (sum * 0x8000) >> 16;
    const TFixed speed = static_cast<TFixed>(std::min<int64_t>(mean, 0x10000));
    CurrentPoint.Speed = speed;
    StoredSpeed = speed;
}

void TCVPaintCoreGenericCategoryEx::AddPoint()
{
    // These points paint one dab where they are, without a walk; PrevPoint and StepCounter stay as
    // they were.
    if (CurrentPoint.Flag == pfFirstMove || CurrentPoint.Flag == pfTimerMove) {
        if (PrepareDab()) {
            PaintDab();
            AfterDab();
            ++DabCount;
        }
        return;
    }
    // Both updates come before the walk, which interpolates direction and speed and then moves
    // PrevPoint, from which UpdateSpeed measures.
    UpdateDirection();
    UpdateSpeed();
    if (WalkFlags & kWalkSmoothing)
        SmoothStep();
    else
        DabWalk();
}

void TCVPaintCoreGenericCategoryEx::DabWalk()
{
    // StepCounter holds 16.16 pixels in the sub-pixel walk and whole steps in the other, so a
    // count left by one walk means nothing to the other.
    if ((WalkFlags & kWalkSubPixel) && WorkingSettings->AntiAlias)
        SubPixelWalk();
    else
        WholePixelWalk();
}

void TCVPaintCoreGenericCategoryEx::SubPixelWalk()
{
    const int64_t size = WorkingSettings->Size;
    const int64_t spacing = std::min<int64_t>(WorkingSettings->Spacing * size, 32767) * 65536;
    const int64_t minSpacing = WorkingSettings->MinSpacing * size * 65536;
    // The distance to exceed between dabs, in 16.16 like StepCounter: the larger of the normal and
    // the minimum spacing. The products are formed in 64 bits because they can pass the 32-bit
    // range.
    const int64_t t = std::max((spacing * kSpacingFactor) >> 16, (minSpacing * kSpacingFactor) >> 16);

    const int64_t dX = static_cast<int64_t>(CurrentPoint.X) - PrevPoint.X;
    const int64_t dY = static_cast<int64_t>(CurrentPoint.Y) - PrevPoint.Y;
    const int64_t len64 = std::llrint(PixelLength(dX, dY) * 65536.0L);
    // A length of 0 can't be divided by, and one above INT32_MAX doesn't fit TFixed.
    if (len64 < 1 || len64 > INT32_MAX)
        return;
    const TFixed len = static_cast<TFixed>(len64);
    if (len - 0x8000 <= 0)
        return;  // at most half a pixel: adds up with the next moves

    // Change of a value per pixel of path. A move of 3 by 4 pixels has length 5, so incX is 39322
    // (0.6) and incY 52429 (0.8).
    auto increment = [len](int64_t difference) {
        return FixedDiv(static_cast<TFixed>(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX)), len);
    };
    const TFixed incX = increment(dX);
    const TFixed incY = increment(dY);
    const TFixed incP = increment(static_cast<int64_t>(CurrentPoint.Pressure) - PrevPoint.Pressure);
    const TFixed incD = increment(static_cast<int64_t>(CurrentPoint.Direction) - PrevPoint.Direction);
    const TFixed incS = increment(static_cast<int64_t>(CurrentPoint.Speed) - PrevPoint.Speed);
    int64_t x = static_cast<int64_t>(PrevPoint.X) + incX;
    int64_t y = static_cast<int64_t>(PrevPoint.Y) + incY;
    int64_t p = static_cast<int64_t>(PrevPoint.Pressure) + incP;
    int64_t d = static_cast<int64_t>(PrevPoint.Direction) + incD;
    int64_t s = static_cast<int64_t>(PrevPoint.Speed) + incS;
    // Takes one step per pixel of length, rounded to the nearest count: 4.4 pixels give 4 steps,
    // 4.6 give 5.
    for (int64_t k = 0; k < len - 0x8000; k += 0x10000) {
        StepCounter += 0x10000;
        if (StepCounter > t) {
            CurrentPoint.X = static_cast<TFixed>(x);
            CurrentPoint.Y = static_cast<TFixed>(y);
            // The first step after a short move lies beyond its end point:
            // pressure and speed stay inside 0..1.
            CurrentPoint.Pressure = ClampUnit(static_cast<TFixed>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX)));
            CurrentPoint.Direction = static_cast<TFixed>(d);
            CurrentPoint.Speed = ClampUnit(static_cast<TFixed>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX)));
            OneDab();
            StepCounter = 0;
        }
        x += incX;
        y += incY;
        p += incP;
        d += incD;
        s += incS;
    }
    PrevPoint = CurrentPoint;
}

void TCVPaintCoreGenericCategoryEx::WholePixelWalk()
{
    const long double size = WorkingSettings->Size;
    // The step count to exceed between dabs. With spacing 20, size 50 and a smaller minimum
    // spacing it is 5, so a dab falls on every 6th step.
    const float t = static_cast<float>(std::max(WorkingSettings->Spacing * size * 0.005L,
                                                WorkingSettings->MinSpacing * size * 0.005L));
    int32_t x = FixedToInt(PrevPoint.X);
    int32_t y = FixedToInt(PrevPoint.Y);
    const int32_t x1 = FixedToInt(CurrentPoint.X);
    const int32_t y1 = FixedToInt(CurrentPoint.Y);
    const int32_t dx = x1 - x;
    const int32_t dy = y1 - y;
    const float l = static_cast<float>(std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
    // A move inside one pixel leaves PrevPoint alone, so such moves add up until a pixel border is
    // crossed.
    if (l <= 0.0f)
        return;
    const float incP = static_cast<float>((CurrentPoint.Pressure - static_cast<long double>(PrevPoint.Pressure)) / 65536.0L / l);
    const float incD = static_cast<float>((CurrentPoint.Direction - static_cast<long double>(PrevPoint.Direction)) / 65536.0L / l);
    const float incS = static_cast<float>((CurrentPoint.Speed - static_cast<long double>(PrevPoint.Speed)) / 65536.0L / l);
    float p = static_cast<float>(PrevPoint.Pressure / 65536.0L);
    float d = static_cast<float>(PrevPoint.Direction / 65536.0L);
    float s = static_cast<float>(PrevPoint.Speed / 65536.0L);

    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int32_t ax2 = 2 * ax, ay2 = 2 * ay;
    const bool yLeads = ay2 >= ax2;
    // Integer line stepping: the longer axis moves at each step, the other when the error e is not
    // negative. For dx = 4, dy = 2, e starts at 0 and y moves at steps 1 and 3, ending exactly on
    // (4, 2).
    int32_t e = yLeads ? ax2 - ay : ay2 - ax;
    while (yLeads ? y != y1 : x != x1) {
        if (yLeads) {
            if (e >= 0) {
                x += sx;
                e -= ay2;
            }
            y += sy;
            e += ax2;
        } else {
            if (e >= 0) {
                y += sy;
                e -= ax2;
            }
            x += sx;
            e += ay2;
        }
        ++StepCounter;
        if (static_cast<float>(StepCounter) > t) {
            // Shifted as unsigned so that negative coordinates avoid a left shift of a negative
            // signed value.
            CurrentPoint.X = static_cast<TFixed>(static_cast<uint32_t>(x) << 16);
            CurrentPoint.Y = static_cast<TFixed>(static_cast<uint32_t>(y) << 16);
            CurrentPoint.Pressure = ClampUnit(RoundFixed(static_cast<long double>(p) * 65536.0L));
            CurrentPoint.Direction = RoundFixed(static_cast<long double>(d) * 65536.0L);
            CurrentPoint.Speed = ClampUnit(RoundFixed(static_cast<long double>(s) * 65536.0L));
            OneDab();
            StepCounter = 0;
        }
        p = static_cast<float>(p + incP);
        d = static_cast<float>(d + incD);
        s = static_cast<float>(s + incS);
    }
    PrevPoint = CurrentPoint;
}

void TCVPaintCoreGenericCategoryEx::SmoothStep()
{
    TCVPaintCoreSmoothState& s = PaintCoreSmoothState;
    const double scale = Core->GetViewerScale();
    double minimum = InterpolateStrength();
    // Zoomed in, the distance shrinks to stay the same on screen: strength 3 at scale 2 gives 1.5
    // pixels.
    if (scale > 1.0)
        minimum /= scale;
    const TCVPaintCorePoint& last = s.SmoothBuffer[std::clamp(s.SmoothCount - 1, 0, 2)];
    const long double distance = PixelLength(static_cast<int64_t>(CurrentPoint.X) - last.X,
                                             static_cast<int64_t>(CurrentPoint.Y) - last.Y);
    if (distance < minimum)
        return;
    // Keeps the index below within slots 1 and 2, whatever count was left behind.
    if (s.SmoothCount < 1 || s.SmoothCount > 2)
        s.SmoothCount = 1;
    s.SmoothBuffer[s.SmoothCount] = CurrentPoint;
    ++s.SmoothCount;
    if (s.SmoothCount == 3)
        SmoothFlush();
}

void TCVPaintCoreGenericCategoryEx::SmoothFlush()
{
    TCVPaintCoreSmoothState& s = PaintCoreSmoothState;
    auto midpoint = [](TCVPaintCorePoint target, const TCVPaintCorePoint& a, const TCVPaintCorePoint& b) {
        target.X = FixedLerp(0x8000, b.X, a.X);
        target.Y = FixedLerp(0x8000, b.Y, a.Y);
        target.Pressure = FixedLerp(0x8000, b.Pressure, a.Pressure);
        target.Direction = FixedLerp(0x8000, b.Direction, a.Direction);
        target.Speed = FixedLerp(0x8000, b.Speed, a.Speed);
        return target;
    };
    // The curve runs through midpoints, with the buffered points shaping it. Points at x = 0, 10,
    // 20 with the anchor at 0 give 0, 5, 15. The anchor then becomes 15 and slot 0 becomes 20, so
    // points at 30 and 40 continue with 15, 25, 35 and leave no gap. Fields that are not averaged
    // come from the later point.
    const TCVPaintCorePoint q[3] = {s.SmoothAnchor, midpoint(s.SmoothBuffer[1], s.SmoothBuffer[0], s.SmoothBuffer[1]),
                                    midpoint(s.SmoothBuffer[2], s.SmoothBuffer[1], s.SmoothBuffer[2])};
    CatmullRomWalk(q, InterpolateStrength());
    s.SmoothAnchor = q[2];
    s.SmoothBuffer[0] = s.SmoothBuffer[2];
    s.SmoothCount = 1;
}

void TCVPaintCoreGenericCategoryEx::CatmullRomWalk(const TCVPaintCorePoint (&q)[3], int32_t steps)
{
    CurrentPoint = q[0];
    for (int i = 0; i < 2; ++i) {
        // A missing neighbour at either end of the three points is replaced by the end point
        // itself.
        const TCVPaintCorePoint& r = q[i == 0 ? 0 : i - 1];
        const TCVPaintCorePoint& a = q[i];
        const TCVPaintCorePoint& b = q[i + 1];
        const TCVPaintCorePoint& sNext = q[i + 2 <= 2 ? i + 2 : 2];
        // Starts at 1 because t = 0 is where the previous piece ended.
        for (int32_t j = 1; j <= steps; ++j) {
            const float t = static_cast<float>(std::rint(static_cast<long double>(j) / steps * 65536.0L) / 65536.0L);
            const float t2 = t * t, t3 = t2 * t;
            // The four weights sum to 1. At t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625;
            // at t = 1 b alone counts, so the curve passes through it. The negative weights can
            // overshoot, hence the limits on pressure and speed below.
            const float cr = (-t3 + 2 * t2 - t) / 2;
            const float ca = (3 * t3 - 5 * t2 + 2) / 2;
            const float cb = (-3 * t3 + 4 * t2 + t) / 2;
            const float cs = (t3 - t2) / 2;
            auto blend = [&](TFixed TCVPaintCorePoint::*field) {
                const float v = static_cast<float>(r.*field / 65536.0L * cr + a.*field / 65536.0L * ca +
                                                   b.*field / 65536.0L * cb + sNext.*field / 65536.0L * cs);
                return RoundFixed(static_cast<long double>(v) * 65536.0L);
            };
            CurrentPoint.X = blend(&TCVPaintCorePoint::X);
            CurrentPoint.Y = blend(&TCVPaintCorePoint::Y);
            CurrentPoint.Pressure = ClampUnit(blend(&TCVPaintCorePoint::Pressure));
            CurrentPoint.Direction = blend(&TCVPaintCorePoint::Direction);
            CurrentPoint.Speed = ClampUnit(blend(&TCVPaintCorePoint::Speed));
            DabWalk();
        }
    }
}

bool TCVPaintCoreGenericCategoryEx::Dwell()
{
    if (!TCVPaintCoreGenericCategory::Dwell())
        return false;
    // Runs before the tests below because it also sets the point's direction when the answer is
    // true at once.
    const bool measured = UpdateDirection();
    if (!SessionPointerDragBusy() || CurrentPoint.Flag == pfTimerMove)
        return true;
    // During a drag the stroke waits until the pointer has moved far enough to give a direction.
    if (!measured)
        return false;
    // The first dabs get the direction of the stroke's first long move.
    if (TCVPaintCorePointsHolder* holder = Core->GetPointsHolder()) {
        // Held for the whole pass over the queued points, so that the queue can't change under it
        // for code taking the same lock.
        std::lock_guard lock(holder->Points->LockObject());
        const TFixed direction = CurrentPoint.Direction;
        holder->Points->ForEach([direction](TCVPaintCorePoint& point) {
            if (point.Kind == pkUp)
                return false;
            point.Direction = direction;
            return true;
        });
    }
    return true;
}

// --- brush category -----------------------------------------------------------------

TCVPaintCoreGenericBrushCategory::TCVPaintCoreGenericBrushCategory(TCVPaintCoreLink* core)
    : TCVPaintCoreGenericCategoryEx(core)
{
}

bool TCVPaintCoreGenericBrushCategory::Dwell()
{
    if (Core->WaitForTip())
        return TCVPaintCoreGenericCategoryEx::Dwell();
    // Without a tip the stroke is called off through the holder, and TipMissing leaves the message
    // to EndStroke.
    if (TCVPaintCorePointsHolder* holder = Core->GetPointsHolder())
        holder->Abort.store(1);
    TipMissing = 1;
    return false;
}

void TCVPaintCoreGenericBrushCategory::EndStroke()
{
    // The stroke is finished, smoothing included, before the message can appear.
    TCVPaintCoreGenericCategoryEx::EndStroke();
    if (!TipMissing)
        return;
    if (Core->ShowPaintCoreMessage(0) == kDialogYes) {
        // The brush library's current brush; without one, the brush of the
        // stroke that could not start.
        TCVBrushSettings settings;
        if (!Core->GetLibraryBrushSettings(settings))
            CopyBrushSettings(*BaseSettings, settings);
        Core->RequestTip(0, settings);
    }
    // Cleared whatever the answer, so one failed stroke brings up one message.
    TipMissing = 0;
}
