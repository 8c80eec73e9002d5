#pragma once

// The scroll bar of the program's list controls and drop-down pickers: an
// integer position within Min..Max shown as a handle on a track between two
// arrow buttons, with auto-repeat on the arrows and the track, handle
// dragging, the wheel and hot tracking, in the style's look or a flat look.
//
// The geometry, hit testing, the repeat timer and the mouse handling are the
// document view's arrow bar's; this unit adds the value range and paints the
// parts as the controls do. The base's operations carry the control's own
// names as well: Change (DoChange), DrawArrow (DoDrawButton), DrawHandle
// (DoDrawHandle), DrawTrack (DoDrawTrack), IsEnabled (DrawEnabled), StopTimer
// (MouseLeft) and TimerTick (TimerHandler).

#include "engine/viewer/FGE_RangeBars.h"

#include <cstdint>

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
enum TBorderStyle : uint8_t { bsNone, bsSingle };

class TCVArrowBar : public TArrowBar
{
public:
    // Parts of the bar.
    enum : int32_t { bpNone = 0, bpFirstArrow = 1, bpFirstTrack = 2, bpHandle = 3, bpSecondTrack = 4,
                     bpSecondArrow = 5 };

    explicit TCVArrowBar(QWidget* parent = nullptr);

    TScrollBarKind Kind() const { return TScrollBarKind(TArrowBar::Kind()); }
    void SetKind(TScrollBarKind kind) { TArrowBar::SetKind(kind); }
    TBorderStyle BorderStyle() const { return TBorderStyle(TArrowBar::BorderStyle()); }
    void SetBorderStyle(TBorderStyle style) { TArrowBar::SetBorderStyle(style); }
    // The pressed part and the part under the mouse.
    int32_t PressedPart() const { return FDragZone; }
    int32_t HotPart() const { return FHotZone; }
    // 1 waiting for the first repeat, 2 repeating, 3 checking that the mouse is still over the bar.
    int32_t TimerPhase() const { return FTimerMode; }

    void Change() { DoChange(); }
    bool IsEnabled() const { return DrawEnabled(); }
    void StopTimer() { MouseLeft(); }
    void TimerTick() { TimerHandler(); }

    void DoDrawButton(QPainter& canvas, const QRect& rect, int32_t direction, bool hot, bool enabled,
                      bool pressed) override;
    void DoDrawHandle(QPainter& canvas, const QRect& rect, bool horizontal, bool hot, bool pressed) override;
    void DoDrawTrack(QPainter& canvas, const QRect& rect, int32_t direction, bool hot, bool enabled,
                     bool pressed) override;

private:
    void DrawClassicArrow(QPainter& canvas, const QRect& rect, int32_t direction, bool enabled, bool pressed);
    void DrawMacArrow(QPainter& canvas, const QRect& rect, int32_t direction, bool enabled, bool pressed);
    void DrawMacHandle(QPainter& canvas, const QRect& rect, bool horizontal, bool pressed);
    void FillChecker(QPainter& canvas, const QRect& rect);
};

class TCVCustomGaugeBar : public TCVArrowBar
{
public:
    explicit TCVCustomGaugeBar(QWidget* parent = nullptr);

    int32_t Min() const { return m_Min; }
    // A value not below Max stores Max - 1 (unless loading); a position outside
    // the new range moves to the nearer bound.
    void SetMin(int32_t value);
    int32_t Max() const { return m_Max; }
    // A value not above Min stores Min + 1 (unless loading).
    void SetMax(int32_t value);
    int32_t Position() const { return m_Position; }
    // Clamped to Min..Max; a change repaints and fires the change events.
    void SetPosition(int32_t value);
    int32_t SmallChange() const { return m_SmallChange; }
    void SetSmallChange(int32_t value);
    int32_t LargeChange() const { return m_LargeChange; }
    void SetLargeChange(int32_t value);
    // 0 = as thick as the bar.
    int32_t HandleSize() const { return m_HandleSize; }
    void SetHandleSize(int32_t value);
    // While the bar is being loaded from stored properties, Min and Max are
    // taken as they come.
    bool Loading() const { return m_Loading; }
    void SetLoading(bool loading) { m_Loading = loading; }
    float DragStartPosition() const { return m_DragStart; }

    // Length of the track between the arrows and of the handle along the axis.
    int32_t TrackLength() const;
    int32_t HandleLength() const;
    QRect GetHandleRect() const override;
    void TimerHandler() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void SetUserPosition(int32_t value);
    QPoint CursorInClient() const;

    int32_t m_Min = 0;
    int32_t m_Max = 100;
    int32_t m_Position = 0;
    int32_t m_SmallChange = 1;
    int32_t m_LargeChange = 1;
    int32_t m_HandleSize = 0;
    bool m_Loading = false;
    float m_DragStart = 0.0f;
};

class TCVGaugeBar : public TCVCustomGaugeBar
{
public:
    using TCVCustomGaugeBar::TCVCustomGaugeBar;
};
