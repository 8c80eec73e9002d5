#pragma once
// The document view's own scroll bars: a custom-painted bar with two arrow
// buttons, a track and auto-repeat, and the range bar that adds a floating
// position over an integer range with a visible window (the handle). Two
// looks: the style's scroll-bar parts, or a flat look in the bar's own colours.

#include "engine/FGE_Types.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

enum TRBStyle : uint8_t { rbsDefault, rbsMac };
enum TRBBackgnd : uint8_t { bgPattern, bgSolid };

// System colours in the class-library packing (the index in the low byte).
inline constexpr TClassColor clScrollBar = TClassColor(0x80000000u);
inline constexpr TClassColor clWindowFrame = TClassColor(0x80000006u);
inline constexpr TClassColor clBtnFace = TClassColor(0x8000000Fu);
inline constexpr TClassColor clBtnShadow = TClassColor(0x80000010u);
inline constexpr TClassColor clBtnHighlight = TClassColor(0x80000014u);

// Each channel + delta, kept to 0..255 (system colours resolved first).
TColorRef ShiftColor(TClassColor colour, int32_t delta);
// Each channel (a * w + b * (255 - w)) shr 8.
TColorRef BlendColors(TClassColor a, TClassColor b, int32_t w);

class TArrowBar : public QWidget {
public:
    // Directions of arrows and track parts.
    enum { dirLeft = 0, dirUp = 1, dirRight = 2, dirDown = 3 };
    // Zones of the bar.
    enum { zNone = 0, zFirstButton = 1, zTrackBefore = 2, zHandle = 3, zTrackAfter = 4, zSecondButton = 5 };
    // Timer modes.
    enum { tmFirstDelay = 1, tmRepeat = 2, tmHover = 3 };

    explicit TArrowBar(QWidget* parent = nullptr);
    ~TArrowBar() override;

    TRBBackgnd Backgnd() const { return FBackgnd; }
    void SetBackgnd(TRBBackgnd value);
    uint8_t BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(uint8_t value);
    int32_t ButtonSize() const { return FButtonSize; }
    void SetButtonSize(int32_t value);
    TClassColor Color() const { return FColor; }
    void SetColor(TClassColor value);
    TClassColor HandleColor() const { return FHandleColor; }
    void SetHandleColor(TClassColor value);
    TClassColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TClassColor value);
    TClassColor HighLightColor() const { return FHighLightColor; }
    void SetHighLightColor(TClassColor value);
    TClassColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TClassColor value);
    TClassColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TClassColor value);
    // 0 horizontal, 1 vertical.
    uint8_t Kind() const { return FKind; }
    void SetKind(uint8_t value);
    bool ShowArrows() const { return FShowArrows; }
    void SetShowArrows(bool value);
    bool ShowHandleGrip() const { return FShowHandleGrip; }
    void SetShowHandleGrip(bool value);
    TRBStyle Style() const { return FStyle; }
    void SetStyle(TRBStyle value);

    bool UserChanging() const { return FUserChanging; }
    int32_t DragZone() const { return FDragZone; }
    int32_t HotZone() const { return FHotZone; }
    int32_t TimerMode() const { return FTimerMode; }
    QTimer* Timer() const { return FTimer; }

    // The client area (inside the border) in client coordinates.
    QRect ClientRect() const;
    int32_t GetButtonSize() const;
    // The zone at a client point.
    int32_t HitTest(int32_t X, int32_t Y) const;
    // The rectangle of a zone in client coordinates (for painting).
    QRect GetZoneRect(int32_t zone) const;

    virtual void DoChange();
    virtual void DoDrawButton(QPainter& canvas, const QRect& rect, int32_t direction, bool hot, bool enabled,
                              bool pressed);
    virtual void DoDrawHandle(QPainter& canvas, const QRect& rect, bool horizontal, bool hot, bool pressed);
    virtual void DoDrawTrack(QPainter& canvas, const QRect& rect, int32_t direction, bool hot, bool enabled,
                             bool pressed);
    virtual bool DrawEnabled() const;
    // Client coordinates; empty here.
    virtual QRect GetHandleRect() const;
    virtual void MouseLeft();
    virtual void TimerHandler();

    std::function<void(TArrowBar* sender)> OnChange;
    std::function<void(TArrowBar* sender)> OnUserChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Client length along the axis and thickness across it.
    int32_t ClientLength() const;
    int32_t ClientThickness() const;
    QPoint ToClient(const QPoint& widgetPoint) const;
    // Starts the timer in a mode with an interval.
    void StartTimer(int32_t mode, int32_t interval);
    void StartHoverWatch() { StartTimer(tmHover, 150); }
    // The last pointer position seen (client coordinates).
    QPoint LastMousePos() const { return FMousePos; }

    bool FUserChanging = false;
    int32_t FDragZone = zNone;
    int32_t FHotZone = zNone;
    int32_t FTimerMode = 0;
    int32_t FDownX = 0;
    int32_t FDownY = 0;
    QPoint FMousePos;

private:
    void DrawMacButton(QPainter& canvas, const QRect& rect, int32_t direction, bool enabled, bool pressed);
    void DrawMacHandle(QPainter& canvas, const QRect& rect, bool horizontal, bool pressed);
    void DrawMacTrack(QPainter& canvas, const QRect& rect, int32_t direction, bool enabled, bool pressed);
    void DrawStyledPart(QPainter& canvas, const QRect& rect, int part, bool hot, bool enabled, bool pressed);
    void FillPattern(QPainter& canvas, const QRect& rect, TClassColor a, TClassColor b);

    QTimer* FTimer;
    TRBBackgnd FBackgnd = bgPattern;
    uint8_t FBorderStyle = 1;
    int32_t FButtonSize = 0;
    TClassColor FColor = clScrollBar;
    TClassColor FHandleColor = clBtnShadow;
    TClassColor FButtonColor = clBtnFace;
    TClassColor FHighLightColor = clBtnHighlight;
    TClassColor FShadowColor = clBtnShadow;
    TClassColor FBorderColor = clWindowFrame;
    uint8_t FKind = 0;
    bool FShowArrows = true;
    bool FShowHandleGrip = true;
    TRBStyle FStyle = rbsDefault;
};

class TCustomRangeBar : public TArrowBar {
public:
    explicit TCustomRangeBar(QWidget* parent = nullptr);

    bool Centered() const { return FCentered; }
    void SetCentered(bool value) { FCentered = value; }
    // Window when above 0, otherwise the control's length along its axis.
    int32_t EffectiveWindow() const;
    uint16_t Increment() const { return FIncrement; }
    void SetIncrement(uint16_t value) { FIncrement = value; }
    float Position() const { return FPosition; }
    void SetPosition(float value);
    int32_t Range() const { return FRange; }
    void SetRange(int32_t value) { SetParams(value, FWindow); }
    int32_t Window() const { return FWindow; }
    void SetWindow(int32_t value) { SetParams(FRange, value); }
    float PosBeforeDrag() const { return FPosBeforeDrag; }
    // Sets range and window together, keeping the window's centre when
    // Centered; sends no change notification.
    void SetParams(int32_t range, int32_t window);

    bool DrawEnabled() const override;
    QRect GetHandleRect() const override;
    void TimerHandler() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void AdjustPosition();
    // Position for a new window that keeps the old window's centre.
    void KeepCentre(int32_t oldRange, int32_t oldWindow);

    float FPosBeforeDrag = 0.0f;
    bool FCentered = false;
    uint16_t FIncrement = 8;
    float FPosition = 0.0f;
    int32_t FRange = 0;
    int32_t FWindow = 0;
};

// One set of look properties over a master bar, mirrored to a slave bar.
class TArrowBarAccess {
public:
    TArrowBarAccess(TArrowBar* master = nullptr, TArrowBar* slave = nullptr) : FMaster(master), FSlave(slave) {}
    virtual ~TArrowBarAccess() = default;

    TArrowBar* Master() const { return FMaster; }
    TArrowBar* Slave() const { return FSlave; }
    // Copies every published property from another set.
    virtual void Assign(const TArrowBarAccess& source);

    TClassColor Color() const { return FMaster->Color(); }
    void SetColor(TClassColor v) { Set(&TArrowBar::SetColor, v); }
    TRBBackgnd Backgnd() const { return FMaster->Backgnd(); }
    void SetBackgnd(TRBBackgnd v) { Set(&TArrowBar::SetBackgnd, v); }
    int32_t ButtonSize() const { return FMaster->ButtonSize(); }
    void SetButtonSize(int32_t v) { Set(&TArrowBar::SetButtonSize, v); }
    TClassColor HandleColor() const { return FMaster->HandleColor(); }
    void SetHandleColor(TClassColor v) { Set(&TArrowBar::SetHandleColor, v); }
    TClassColor ButtonColor() const { return FMaster->ButtonColor(); }
    void SetButtonColor(TClassColor v) { Set(&TArrowBar::SetButtonColor, v); }
    TClassColor HighLightColor() const { return FMaster->HighLightColor(); }
    void SetHighLightColor(TClassColor v) { Set(&TArrowBar::SetHighLightColor, v); }
    TClassColor ShadowColor() const { return FMaster->ShadowColor(); }
    void SetShadowColor(TClassColor v) { Set(&TArrowBar::SetShadowColor, v); }
    TClassColor BorderColor() const { return FMaster->BorderColor(); }
    void SetBorderColor(TClassColor v) { Set(&TArrowBar::SetBorderColor, v); }
    bool ShowArrows() const { return FMaster->ShowArrows(); }
    void SetShowArrows(bool v) { Set(&TArrowBar::SetShowArrows, v); }
    bool ShowHandleGrip() const { return FMaster->ShowHandleGrip(); }
    void SetShowHandleGrip(bool v) { Set(&TArrowBar::SetShowHandleGrip, v); }
    TRBStyle Style() const { return FMaster->Style(); }
    void SetStyle(TRBStyle v) { Set(&TArrowBar::SetStyle, v); }

protected:
    template <typename T>
    void Set(void (TArrowBar::*setter)(T), T value)
    {
        (FMaster->*setter)(value);
        if (FSlave)
            (FSlave->*setter)(value);
    }

    TArrowBar* FMaster;
    TArrowBar* FSlave;
};
