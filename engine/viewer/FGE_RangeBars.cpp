/*
 * Paints and hit-tests a scroll bar as zones along one axis, first as a base bar without a handle,
 * then as a range bar that maps a float position onto one. Mouse presses store the zone and
 * pointer; a single timer then either repeats the step through the virtual TimerHandler or watches
 * for the pointer leaving. Steps, drags and wheel turns end in SetPosition, which clamps, repaints
 * and notifies. Painting and hit testing share the button size and handle rectangle in client
 * coordinates, so a change to that geometry affects both. The class at the end applies look
 * settings to a pair of bars.
 */
#include "engine/viewer/FGE_RangeBars.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Turns either kind of colour into a plain 24-bit value. The top bit marks a system colour and
// makes the signed value negative, so the sign test separates the two kinds; the low byte is then
// the system colour's index.
uint32_t ResolveRef(TClassColor colour)
{
    if (colour < 0)
        return SystemColorRef(colour & 0xFF);
    return uint32_t(colour) & 0xFFFFFF;
}

// Red sits in the low byte and blue in the third, the reverse of QRgb, so the channels are
// unpacked one by one: 0x0000FF becomes pure red.
QColor ToQColor(TClassColor colour)
{
    const uint32_t ref = ResolveRef(colour);
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

// The mask clears the top byte, so a computed colour can't come out negative and be looked up as a
// system colour.
QColor RefToQColor(TColorRef ref) { return ToQColor(TClassColor(ref & 0xFFFFFF)); }

// Rounds to the nearest integer, halves to even.
int32_t RoundEven(double v) { return int32_t(std::nearbyint(v)); }

}  // namespace

// Works on the three channels separately so that a carry can't run into the next one. With delta
// 24 a channel of 100 becomes 124, and one of 240 stops at 255.
TColorRef ShiftColor(TClassColor colour, int32_t delta)
{
    const uint32_t ref = ResolveRef(colour);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(ClampByte(int32_t((ref >> shift) & 0xFF) + delta)) << shift;
    return out;
}

// w is the weight of a and is expected in 0..255. The weights add up to 255 but the shift divides
// by 256, so results land slightly low: two channels of 255 blend to 254 for any such w.
TColorRef BlendColors(TClassColor a, TClassColor b, int32_t w)
{
    const uint32_t ra = ResolveRef(a), rb = ResolveRef(b);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t ca = (ra >> shift) & 0xFF, cb = (rb >> shift) & 0xFF;
        out |= uint32_t(((ca * w + cb * (255 - w)) >> 8) & 0xFF) << shift;
    }
    return out;
}

// --- TArrowBar ---------------------------------------------------------------

TArrowBar::TArrowBar(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this))
{
    resize(100, 16);
    // Qt doesn't erase the background before paintEvent with this attribute, so the drawing
    // methods have to cover the bar themselves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // Without tracking, Qt sends move events only while a button is down, and the hot zone would
    // not follow a hovering pointer.
    setMouseTracking(true);
    // Matches the initial FBorderStyle of 1; SetBorderStyle keeps the margins in step from then
    // on.
    setContentsMargins(1, 1, 1, 1);
    // The lambda calls a virtual method, so a tick reaches the override in a derived bar. The
    // timer is a child of the widget and is deleted with it.
    QObject::connect(FTimer, &QTimer::timeout, this, [this] { TimerHandler(); });
}

TArrowBar::~TArrowBar() = default;

// Setting an equal value returns early and costs no repaint. A new value needs just update(),
// because button sizes and zones are worked out afresh on each call and not cached.
#define ARROWBAR_SETTER(Name, Type, Field) \
    void TArrowBar::Set##Name(Type value)  \
    {                                      \
        if (Field == value)                \
            return;                        \
        Field = value;                     \
        update();                          \
    }
ARROWBAR_SETTER(Backgnd, TRBBackgnd, FBackgnd)
ARROWBAR_SETTER(ButtonSize, int32_t, FButtonSize)
ARROWBAR_SETTER(Color, TClassColor, FColor)
ARROWBAR_SETTER(HandleColor, TClassColor, FHandleColor)
ARROWBAR_SETTER(ButtonColor, TClassColor, FButtonColor)
ARROWBAR_SETTER(HighLightColor, TClassColor, FHighLightColor)
ARROWBAR_SETTER(ShadowColor, TClassColor, FShadowColor)
ARROWBAR_SETTER(BorderColor, TClassColor, FBorderColor)
ARROWBAR_SETTER(Kind, uint8_t, FKind)
ARROWBAR_SETTER(ShowArrows, bool, FShowArrows)
ARROWBAR_SETTER(ShowHandleGrip, bool, FShowHandleGrip)
ARROWBAR_SETTER(Style, TRBStyle, FStyle)
#undef ARROWBAR_SETTER

void TArrowBar::SetBorderStyle(uint8_t value)
{
    if (FBorderStyle == value)
        return;
    FBorderStyle = value;
    // One pixel on each side. ClientRect takes off the same two pixels in total and ToClient
    // shifts by the same one, so the three have to change together.
    const int m = value == 1 ? 1 : 0;
    setContentsMargins(m, m, m, m);
    update();
}

// The origin stays at 0,0 even with a border; ToClient and the translate in paintEvent supply the
// one-pixel offset. A 100 x 16 widget with a border has a 98 x 14 client area, and a tiny widget
// gives 0, not a negative size.
QRect TArrowBar::ClientRect() const
{
    const int m = FBorderStyle == 1 ? 2 : 0;
    return QRect(0, 0, std::max(0, width() - m), std::max(0, height() - m));
}

int32_t TArrowBar::ClientLength() const
{
    const QRect c = ClientRect();
    return FKind == 1 ? c.height() : c.width();
}

int32_t TArrowBar::ClientThickness() const
{
    const QRect c = ClientRect();
    return FKind == 1 ? c.width() : c.height();
}

// Mouse positions arrive in widget coordinates and have to pass through here before HitTest, or
// zones would be off by the border's pixel.
QPoint TArrowBar::ToClient(const QPoint& p) const
{
    return FBorderStyle == 1 ? p - QPoint(1, 1) : p;
}

// Gives the button length along the axis, where FButtonSize 0 means as long as the bar is thick,
// up to 32. A client area of 98 x 14 gives 14, or 13 in the rbsMac look. If two buttons would fill
// the bar they get half each: length 20 and thickness 14 give 10. A result of 1 or less becomes 0,
// which callers take as no buttons.
int32_t TArrowBar::GetButtonSize() const
{
    if (!FShowArrows)
        return 0;
    const int32_t L = ClientLength(), T = ClientThickness();
    int32_t s = FButtonSize != 0 ? FButtonSize : std::min(T, 32);
    if (2 * s >= L)
        s = L / 2;
    if (FStyle == rbsMac)
        --s;
    return s <= 1 ? 0 : s;
}

// The base bar has no handle. An empty rectangle makes GetZoneRect and HitTest split the track at
// its centre.
QRect TArrowBar::GetHandleRect() const { return QRect(); }

bool TArrowBar::DrawEnabled() const { return isEnabled(); }

// The zones adjoin without gaps: button, track, handle, track, button. Spans are half-open, so
// `to` is the first pixel of the next zone. An unknown zone or one of no length gives an empty
// rectangle, which the drawing methods skip.
QRect TArrowBar::GetZoneRect(int32_t zone) const
{
    const int32_t L = ClientLength(), T = ClientThickness(), b = GetButtonSize();
    auto axisRect = [&](int32_t from, int32_t to) {
        return FKind == 1 ? QRect(0, from, T, to - from) : QRect(from, 0, to - from, T);
    };
    // Handle span along the axis; the track's centre point when there is none.
    int32_t hs, he;
    QRect h = GetHandleRect();
    if (!DrawEnabled() || h.isEmpty()) {
        // No handle is drawn: the track parts meet at its centre.
        h = QRect();
        // For length 98 and buttons of 14 this is 14 + 70 / 2 = 49, so the track parts cover
        // 14..48 and 49..83.
        hs = he = b + (L - 2 * b) / 2;
    } else {
        hs = FKind == 1 ? h.top() : h.left();
        he = hs + (FKind == 1 ? h.height() : h.width());
    }
    switch (zone) {
    case zFirstButton: return axisRect(0, b);
    case zSecondButton: return axisRect(L - b, L);
    case zTrackBefore: return axisRect(b, hs);
    case zHandle: return h;
    case zTrackAfter: return axisRect(he, L - b);
    default: return QRect();
    }
}

// Buttons are tested first, then the handle, then the track on either side of it. The split point
// must be computed as in GetZoneRect, or clicks would not match the picture.
int32_t TArrowBar::HitTest(int32_t X, int32_t Y) const
{
    if (!ClientRect().contains(X, Y))
        return zNone;
    const int32_t a = FKind == 1 ? Y : X;
    const int32_t L = ClientLength(), b = GetButtonSize();
    if (b > 0 && a < b)
        return zFirstButton;
    if (b > 0 && a >= L - b)
        return zSecondButton;
    // The handle is tested without asking DrawEnabled. A range bar whose window covers the range
    // therefore reports zHandle along its track although none is painted; its press handler avoids
    // this by not hit-testing in that state.
    const QRect h = GetHandleRect();
    if (!h.isEmpty() && h.contains(X, Y))
        return zHandle;
    int32_t hs, he;
    if (!DrawEnabled() || h.isEmpty()) {
        hs = he = b + (L - 2 * b) / 2;
    } else {
        hs = FKind == 1 ? h.top() : h.left();
        he = hs + (FKind == 1 ? h.height() : h.width());
    }
    // The limits 1 and L - 2 matter when there are no buttons: the outermost pixel at each end
    // then belongs to no zone.
    if (a >= 1 && a < hs)
        return zTrackBefore;
    if (a >= he && a <= L - 2)
        return zTrackAfter;
    return zNone;
}

// OnChange comes first and is sent for any change; OnUserChange follows only while FUserChanging
// is set, which the range bar does around timer steps and drags.
void TArrowBar::DoChange()
{
    if (OnChange)
        OnChange(this);
    if (FUserChanging && OnUserChange)
        OnUserChange(this);
}

// Auto-repeat and the hover watch share this one timer, so starting either mode ends the other.
void TArrowBar::StartTimer(int32_t mode, int32_t interval)
{
    FTimerMode = mode;
    FTimer->setInterval(interval);
    FTimer->start();
}

void TArrowBar::MouseLeft()
{
    FTimer->stop();
    FTimerMode = 0;
    FHotZone = zNone;
    update();
}

// After the first delay the ticks come every 100 ms. In hover mode the cursor is polled, because
// leaveEvent does nothing while a zone is pressed and the hot zone could otherwise stay lit after
// the pointer has gone.
void TArrowBar::TimerHandler()
{
    if (FTimerMode == tmFirstDelay) {
        FTimerMode = tmRepeat;
        FTimer->setInterval(100);
    } else if (FTimerMode == tmHover) {
        const QPoint p = ToClient(mapFromGlobal(QCursor::pos()));
        if (!ClientRect().contains(p)) {
            MouseLeft();
            update();
        }
    }
}

void TArrowBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = ToClient(event->position().toPoint());
    FMousePos = p;
    // The zone and pointer must be stored before TimerHandler runs below, since the range bar's
    // override reads both to decide on the step.
    FDragZone = HitTest(p.x(), p.y());
    update();
    FDownX = p.x();
    FDownY = p.y();
    // Auto-repeat: one step at once, the next after the first delay.
    FTimer->setInterval(600);
    // tmRepeat is set just for this direct call: the base handler leaves that mode alone, whereas
    // tmFirstDelay would be used up at once and the long first pause lost.
    FTimerMode = tmRepeat;
    TimerHandler();
    FTimerMode = tmFirstDelay;
    FTimer->start();
}

void TArrowBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = ToClient(event->position().toPoint());
    FMousePos = p;
    // The hot zone is frozen while the left button is down, so a drag across other zones doesn't
    // light them up.
    if (!(event->buttons() & Qt::LeftButton) && DrawEnabled()) {
        const int32_t zone = HitTest(p.x(), p.y());
        if (zone != FHotZone) {
            FHotZone = zone;
            if (zone != zNone)
                StartHoverWatch();
        }
        update();
    }
}

void TArrowBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Ends the press, so later ticks make no more steps. The hover watch replaces auto-repeat and
    // clears the hot zone if the button was released outside the bar.
    FDragZone = zNone;
    update();
    StartHoverWatch();
}

void TArrowBar::leaveEvent(QEvent*)
{
    // While a zone is pressed the timer must go on running, so that auto-repeat or a drag survives
    // the pointer leaving the widget.
    if (FDragZone == zNone)
        MouseLeft();
}

void TArrowBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void TArrowBar::FillPattern(QPainter& canvas, const QRect& rect, TClassColor a, TClassColor b)
{
    const QColor ca = ToQColor(a), cb = ToQColor(b);
    if (ca == cb) {
        canvas.fillRect(rect, ca);
        return;
    }
    // A checkered pattern of single pixels.
    QImage tile(2, 2, QImage::Format_RGB32);
    // Equal colours lie on the diagonals, so the repeated 2 x 2 tile alternates in both
    // directions.
    tile.setPixel(0, 0, ca.rgb());
    tile.setPixel(1, 1, ca.rgb());
    tile.setPixel(1, 0, cb.rgb());
    tile.setPixel(0, 1, cb.rgb());
    canvas.fillRect(rect, QBrush(tile));
}

// Draws the rbsDefault look. Of the bar's own colours it uses only FColor, in the track; `hot` and
// `enabled` affect the buttons and handle but not the track.
void TArrowBar::DrawStyledPart(QPainter& canvas, const QRect& rect, int part, bool hot, bool enabled, bool pressed)
{
    if (rect.isEmpty())
        return;
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = rect;
    // initFrom describes the widget as a whole, for instance hovered anywhere. These flags are
    // cleared and set again from the arguments so that one zone can be hot or pressed alone.
    opt.state &= ~(QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_Raised);
    if (FKind != 1)
        opt.state |= QStyle::State_Horizontal;
    if (enabled)
        opt.state |= QStyle::State_Enabled;
    if (hot)
        opt.state |= QStyle::State_MouseOver;
    opt.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (part == QStyle::SC_ScrollBarSubPage || part == QStyle::SC_ScrollBarAddPage) {
        // The track: a pattern of the highlight and the bar's colour, the
        // frame colour while pressed.
        if (pressed)
            canvas.fillRect(rect, ToQColor(clWindowFrame));
        else
            FillPattern(canvas, rect, clBtnHighlight, FColor);
        return;
    }
    // Buttons and the handle are the style's push-button panels.
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &canvas, this);
    if (part == QStyle::SC_ScrollBarSlider)
        return;
    QStyle::PrimitiveElement arrow;
    if (part == QStyle::SC_ScrollBarSubLine)
        arrow = FKind == 1 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowLeft;
    else
        arrow = FKind == 1 ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight;
    // Moves the arrow, but not the panel already drawn, one pixel down and right to look pushed
    // in.
    if (pressed)
        opt.rect.translate(1, 1);
    style()->drawPrimitive(arrow, &opt, &canvas, this);
}

void TArrowBar::DoDrawButton(QPainter& canvas, const QRect& rect, int32_t direction, bool hot, bool enabled,
                             bool pressed)
{
    // Overriding this method, DoDrawHandle or DoDrawTrack replaces both looks of that part, as the
    // choice by FStyle is made inside them.
    if (FStyle == rbsMac) {
        DrawMacButton(canvas, rect, direction, enabled, pressed);
        return;
    }
    const bool first = direction == dirLeft || direction == dirUp;
    DrawStyledPart(canvas, rect, first ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, hot, enabled,
                   pressed);
}

void TArrowBar::DoDrawHandle(QPainter& canvas, const QRect& rect, bool horizontal, bool hot, bool pressed)
{
    if (FStyle == rbsMac) {
        DrawMacHandle(canvas, rect, horizontal, pressed);
        return;
    }
    DrawStyledPart(canvas, rect, QStyle::SC_ScrollBarSlider, hot, DrawEnabled(), pressed);
}

void TArrowBar::DoDrawTrack(QPainter& canvas, const QRect& rect, int32_t direction, bool hot, bool enabled,
                            bool pressed)
{
    if (FStyle == rbsMac) {
        DrawMacTrack(canvas, rect, direction, enabled, pressed);
        return;
    }
    const bool first = direction == dirLeft || direction == dirUp;
    DrawStyledPart(canvas, rect, first ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage, hot, enabled,
                   pressed);
}

namespace {

// Outline of a one-pixel frame on the sides of `rect` other than `open`
// (0 left, 1 top, 2 right, 3 bottom; -1 none left open).
void FrameSides(QPainter& canvas, const QRect& r, const QColor& colour, int open)
{
    // QRect's right and bottom are the last pixels inside it and drawLine includes both ends, so
    // the frame lies wholly within r.
    canvas.setPen(colour);
    if (open != 0)
        canvas.drawLine(r.left(), r.top(), r.left(), r.bottom());
    if (open != 1)
        canvas.drawLine(r.left(), r.top(), r.right(), r.top());
    if (open != 2)
        canvas.drawLine(r.right(), r.top(), r.right(), r.bottom());
    if (open != 3)
        canvas.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

// The side of a button or track part that faces the rest of the track.
int FacingSide(int32_t direction, bool button)
{
    // A button of direction left faces right, and so on; a track part of
    // direction left (before the handle) faces the handle on its right too.
    (void)button;
    switch (direction) {
    case TArrowBar::dirLeft: return 2;
    case TArrowBar::dirUp: return 3;
    case TArrowBar::dirRight: return 0;
    default: return 1;
    }
}

void DrawArrow(QPainter& canvas, const QRect& r, int32_t direction, const QColor& colour, int dx, int dy)
{
    // Exclusive right and bottom as in the control's own rectangles.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    // The centre includes the offset, while m, the room from the centre to the nearer edge, takes
    // it out again, so a shifted arrow keeps its size.
    const int cx = (left + right - 1) / 2 + dx, cy = (top + bottom - 1) / 2 + dy;
    const int m = std::min(cx - dx - left, cy - dy - top);
    int d = 3 * m / 4 - 1;
    if (d == 0)
        d = 1;
    // d is both the arrow's length and half its base; f moves the base off centre so that the
    // triangle looks balanced. A 12 x 12 area at 1,1 with direction left gives centre 6,6, m = 5,
    // d = 15 / 4 - 1 = 2 and f = 1, hence the points 7,8, 5,6 and 7,4.
    const int f = (direction == TArrowBar::dirLeft || direction == TArrowBar::dirUp) ? (d + 1) / 3 : d / 3;
    QPoint pts[3];
    switch (direction) {
    case TArrowBar::dirLeft: pts[0] = {cx + f, cy + d}; pts[1] = {cx + f - d, cy}; pts[2] = {cx + f, cy - d}; break;
    case TArrowBar::dirUp: pts[0] = {cx + d, cy + f}; pts[1] = {cx, cy + f - d}; pts[2] = {cx - d, cy + f}; break;
    case TArrowBar::dirRight: pts[0] = {cx - f, cy + d}; pts[1] = {cx - f + d, cy}; pts[2] = {cx - f, cy - d}; break;
    default: pts[0] = {cx + d, cy - f}; pts[1] = {cx, cy - f + d}; pts[2] = {cx - d, cy - f}; break;
    }
    canvas.setPen(colour);
    canvas.setBrush(colour);
    canvas.drawPolygon(pts, 3);
    canvas.setBrush(Qt::NoBrush);
}

}  // namespace

void TArrowBar::DrawMacButton(QPainter& canvas, const QRect& rect, int32_t direction, bool enabled, bool pressed)
{
    if (rect.isEmpty())
        return;
    FrameSides(canvas, rect, ToQColor(enabled ? FBorderColor : FShadowColor), FacingSide(direction, true));
    // The area inside the frame reaches to the edge on the open side, where no frame line was
    // drawn.
    QRect inner = rect;
    switch (FacingSide(direction, true)) {
    case 0: inner.adjust(0, 1, -1, -1); break;
    case 1: inner.adjust(1, 0, -1, -1); break;
    case 2: inner.adjust(1, 1, 0, -1); break;
    default: inner.adjust(1, 1, -1, 0); break;
    }
    if (enabled && pressed) {
        canvas.fillRect(inner, ToQColor(FButtonColor));
        DrawArrow(canvas, inner, direction, ToQColor(FBorderColor), 1, 1);
    } else if (enabled) {
        canvas.setPen(ToQColor(FHighLightColor));
        canvas.drawLine(inner.topLeft(), inner.topRight());
        canvas.drawLine(inner.topLeft(), inner.bottomLeft());
        // Shadow lines come after the highlight and so take the two corners they share, top right
        // and bottom left.
        canvas.setPen(ToQColor(FShadowColor));
        canvas.drawLine(inner.bottomLeft(), inner.bottomRight());
        canvas.drawLine(inner.topRight(), inner.bottomRight());
        canvas.fillRect(inner.adjusted(1, 1, -1, -1), ToQColor(FButtonColor));
        DrawArrow(canvas, inner, direction, ToQColor(FBorderColor), 0, 0);
    } else {
        canvas.fillRect(inner, ToQColor(FButtonColor));
        // The highlight copy lies one pixel down and right and must be drawn first; the shadow
        // arrow then covers most of it and leaves an engraved edge.
        DrawArrow(canvas, inner, direction, ToQColor(FHighLightColor), 1, 1);
        DrawArrow(canvas, inner, direction, ToQColor(FShadowColor), 0, 0);
    }
}

// Builds the handle from the outside in: a closed frame, a one-pixel bevel, the fill and, if there
// is room, the grip. Handles too small for a layer stop early.
void TArrowBar::DrawMacHandle(QPainter& canvas, const QRect& rect, bool horizontal, bool pressed)
{
    if (rect.isEmpty())
        return;
    FrameSides(canvas, rect, ToQColor(FBorderColor), -1);
    const QRect in = rect.adjusted(1, 1, -1, -1);
    if (in.isEmpty())
        return;
    const QColor light = RefToQColor(ShiftColor(FHandleColor, 24));
    const QColor dark = RefToQColor(ShiftColor(FHandleColor, -24));
    const QColor topLeft = pressed ? dark : light;
    const QColor bottomRight = pressed ? ToQColor(FHandleColor) : RefToQColor(BlendColors(FBorderColor, FHandleColor, 96));
    canvas.setPen(topLeft);
    canvas.drawLine(in.topLeft(), in.topRight());
    canvas.drawLine(in.topLeft(), in.bottomLeft());
    canvas.setPen(bottomRight);
    canvas.drawLine(in.bottomLeft(), in.bottomRight());
    canvas.drawLine(in.topRight(), in.bottomRight());
    const QRect fill = in.adjusted(1, 1, -1, -1);
    canvas.fillRect(fill, ToQColor(FHandleColor));
    if (!FShowHandleGrip || fill.isEmpty())
        return;
    const int length = horizontal ? fill.width() : fill.height();
    const int count = length > 10 ? 4 : 2;
    const int shift = pressed ? 1 : 0;
    const int mid = (horizontal ? fill.left() + fill.right() : fill.top() + fill.bottom()) / 2 + shift;
    // Grip lines are pairs of light and dark pixels, 3 apart, centred on mid. A fill from 10 to 29
    // has length 20, so 4 pairs: mid = 39 / 2 = 19, first = 19 - 6 + 1 = 14, with pairs starting
    // at 14, 17, 20 and 23.
    const int first = mid - (count / 2) * 3 + 1;
    for (int i = 0; i < count; ++i) {
        const int at = first + 3 * i;
        if (horizontal) {
            canvas.setPen(light);
            canvas.drawLine(at, fill.top() + 2 + shift, at, fill.bottom() - 2 + shift);
            canvas.setPen(dark);
            canvas.drawLine(at + 1, fill.top() + 2 + shift, at + 1, fill.bottom() - 2 + shift);
        } else {
            canvas.setPen(light);
            canvas.drawLine(fill.left() + 2 + shift, at, fill.right() - 2 + shift, at);
            canvas.setPen(dark);
            canvas.drawLine(fill.left() + 2 + shift, at + 1, fill.right() - 2 + shift, at + 1);
        }
    }
}

void TArrowBar::DrawMacTrack(QPainter& canvas, const QRect& rect, int32_t direction, bool enabled, bool pressed)
{
    if (rect.isEmpty())
        return;
    // Track parts face the handle: before the handle on its far side.
    const bool before = direction == dirLeft || direction == dirUp;
    const bool horizontal = FKind != 1;
    const int open = horizontal ? (before ? 2 : 0) : (before ? 3 : 1);
    FrameSides(canvas, rect, ToQColor(enabled ? FBorderColor : FShadowColor), open);
    QRect in = rect;
    switch (open) {
    case 0: in.adjust(0, 1, -1, -1); break;
    case 1: in.adjust(1, 0, -1, -1); break;
    case 2: in.adjust(1, 1, 0, -1); break;
    default: in.adjust(1, 1, -1, 0); break;
    }
    if (in.isEmpty())
        return;
    // The pressed state is checked before the disabled one and fills the part with the border
    // colour.
    if (pressed) {
        canvas.fillRect(in, ToQColor(FBorderColor));
        return;
    }
    if (!enabled) {
        canvas.fillRect(in, ToQColor(FButtonColor));
        return;
    }
    // Mixes the highlight and bar colours about equally, then adds roughly an eighth of the border
    // colour for the soft shade line along the track's edge.
    const TColorRef inner = BlendColors(FHighLightColor, FColor, 127);
    canvas.setPen(RefToQColor(BlendColors(FBorderColor, TClassColor(inner), 32)));
    QRect rest = in;
    // The shade falls from the top left. A horizontal track has it along the top in both parts, a
    // vertical one along the left; the other line appears only before the handle, as the part
    // after it starts at the handle. `rest` shrinks so that the fill spares these lines.
    if (before || horizontal) {
        canvas.drawLine(in.topLeft(), in.topRight());
        rest.setTop(in.top() + 1);
    }
    if (before || !horizontal) {
        canvas.drawLine(in.topLeft(), in.bottomLeft());
        rest.setLeft(in.left() + 1);
    }
    if (FBackgnd == bgSolid)
        canvas.fillRect(rest, ToQColor(FColor));
    else
        FillPattern(canvas, rest, FHighLightColor, FColor);
}

void TArrowBar::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    if (FBorderStyle == 1) {
        // The sunken outer edge of the frame.
        const QRect r = rect();
        canvas.setPen(ToQColor(clBtnShadow));
        canvas.drawLine(r.topLeft(), r.topRight());
        canvas.drawLine(r.topLeft(), r.bottomLeft());
        canvas.setPen(ToQColor(clBtnHighlight));
        canvas.drawLine(r.bottomLeft(), r.bottomRight());
        canvas.drawLine(r.topRight(), r.bottomRight());
        // The frame above is drawn in widget coordinates; from here on the origin is the client
        // area's, as GetZoneRect expects, and the clip protects the frame.
        canvas.translate(1, 1);
        canvas.setClipRect(ClientRect());
    }
    const bool enabled = DrawEnabled();
    const bool horizontal = FKind != 1;
    const int32_t firstDir = horizontal ? dirLeft : dirUp, secondDir = horizontal ? dirRight : dirDown;
    if (FShowArrows) {
        DoDrawButton(canvas, GetZoneRect(zFirstButton), firstDir, FHotZone == zFirstButton, enabled,
                     FDragZone == zFirstButton);
        DoDrawButton(canvas, GetZoneRect(zSecondButton), secondDir, FHotZone == zSecondButton, enabled,
                     FDragZone == zSecondButton);
    }
    DoDrawTrack(canvas, GetZoneRect(zTrackBefore), firstDir, FHotZone == zTrackBefore, enabled,
                FDragZone == zTrackBefore);
    DoDrawTrack(canvas, GetZoneRect(zTrackAfter), secondDir, FHotZone == zTrackAfter, enabled,
                FDragZone == zTrackAfter);
    // Empty whenever DrawEnabled is false, so a bar with nothing to scroll shows its track parts
    // and no handle.
    const QRect h = GetZoneRect(zHandle);
    if (!h.isEmpty())
        DoDrawHandle(canvas, h, horizontal, FHotZone == zHandle, FDragZone == zHandle);
}

// --- TCustomRangeBar -----------------------------------------------------------

TCustomRangeBar::TCustomRangeBar(QWidget* parent) : TArrowBar(parent) {}

int32_t TCustomRangeBar::EffectiveWindow() const
{
    if (FWindow > 0)
        return FWindow;
    // Uses the full widget size with the border, not ClientLength: 100 for a bar 100 pixels long.
    return Kind() == 1 ? height() : width();
}

// Keeps the position within 0 and range minus window. The lower limit must come last: range 50 and
// window 100 give an upper limit of -50, which the second test lifts to 0.
void TCustomRangeBar::AdjustPosition()
{
    const float most = float(int64_t(FRange) - EffectiveWindow());
    if (FPosition > most)
        FPosition = most;
    if (FPosition < 0)
        FPosition = 0;
}

void TCustomRangeBar::SetPosition(float value)
{
    if (value == FPosition)
        return;
    const float old = FPosition;
    FPosition = value;
    AdjustPosition();
    // Compared after clamping, so a push against a limit neither repaints nor notifies.
    // TimerHandler also relies on the unchanged position to notice the limit.
    if (FPosition != old) {
        update();
        DoChange();
    }
}

// Expects the new range and window to be set already and the old ones as arguments. With range
// 1000, window 100 and position 450 the centre is at 500 / 1000 = 0.5; a range of 2000 then gives
// 1000 - 50 = 950. If the old window covered the old range, the middle is used. The result is not
// clamped, so callers run AdjustPosition next.
void TCustomRangeBar::KeepCentre(int32_t oldRange, int32_t oldWindow)
{
    if (!FCentered || EffectiveWindow() >= FRange)
        return;
    double x = 0.5;
    if (oldWindow < oldRange && oldRange != 0)
        x = (oldWindow * 0.5 + FPosition) / oldRange;
    FPosition = float(FRange * x - EffectiveWindow() * 0.5);
}

void TCustomRangeBar::SetParams(int32_t range, int32_t window)
{
    range = std::max(range, 0);
    window = std::max(window, 0);
    if (range == FRange && window == EffectiveWindow())
        return;
    // Must be read before the fields change, since KeepCentre needs the old proportions. A window
    // of 0 is replaced here by the bar's length.
    const int32_t oldRange = FRange, oldWindow = EffectiveWindow();
    FRange = range;
    FWindow = window;
    KeepCentre(oldRange, oldWindow);
    AdjustPosition();
    update();
}

void TCustomRangeBar::resizeEvent(QResizeEvent* event)
{
    TArrowBar::resizeEvent(event);
    // The window follows the bar's length only while no window is set.
    if (FWindow <= 0 && event->oldSize().isValid()) {
        const int32_t oldWindow = Kind() == 1 ? event->oldSize().height() : event->oldSize().width();
        if (oldWindow != EffectiveWindow())
            KeepCentre(FRange, oldWindow);
    }
    AdjustPosition();
}

// Strictly less: a window equal to the range leaves nothing to scroll.
bool TCustomRangeBar::DrawEnabled() const { return isEnabled() && EffectiveWindow() < FRange; }

// A track of 17 pixels or less has no room for the smallest handle and gets none. A window
// covering the range yields the whole track; past that test both divisors are at least 1.
QRect TCustomRangeBar::GetHandleRect() const
{
    const int32_t b = GetButtonSize();
    const int32_t d = ClientLength() - 2 * b;
    if (d <= 17)
        return QRect();
    const int32_t T = ClientThickness();
    auto axisRect = [&](int32_t offset, int32_t length) {
        return Kind() == 1 ? QRect(0, b + offset, T, length) : QRect(b + offset, 0, length, T);
    };
    if (EffectiveWindow() >= FRange)
        return axisRect(0, d);
    // The handle takes the window's share of the track, but at least 17 pixels. Track 70, range
    // 200 and window 100 give 35, and position 100 puts it at 35..69. Range 1000 gives 7, so 17 is
    // used and the travel is 70 - 17 = 53: position 900 is offset 53, and the handle still ends at
    // the track's end.
    const int32_t f = RoundEven(double(d) * EffectiveWindow() / FRange);
    if (f <= 16)
        return axisRect(RoundEven(double(d - 17) * FPosition / (int64_t(FRange) - EffectiveWindow())), 17);
    return axisRect(RoundEven(double(FPosition) * d / FRange), f);
}

// Runs on timer ticks and once directly from the press, making one step for the pressed zone. The
// base call comes first to advance the timer mode, so that a hover watch started below isn't
// handled in the same tick.
void TCustomRangeBar::TimerHandler()
{
    TArrowBar::TimerHandler();
    FUserChanging = true;
    const float before = FPosition;
    const QRect c = ClientRect();
    // A pointer dragged outside is moved to the nearest client point so that HitTest still finds a
    // zone. An empty area has right below left, which std::clamp doesn't allow, hence the max.
    const QPoint p(std::clamp(FMousePos.x(), c.left(), std::max(c.left(), c.right())),
                   std::clamp(FMousePos.y(), c.top(), std::max(c.top(), c.bottom())));
    switch (FDragZone) {
    case zFirstButton:
        SetPosition(FPosition - FIncrement);
        if (FPosition == before)
            StartHoverWatch();
        break;
    case zSecondButton:
        SetPosition(FPosition + FIncrement);
        if (FPosition == before)
            StartHoverWatch();
        break;
    case zTrackBefore: {
        // Pages only while the pointer is still on this side of the handle. Once the handle
        // reaches it, HitTest gives another zone and the paging pauses, so the handle doesn't jump
        // to and fro around the pointer.
        const int32_t zone = HitTest(p.x(), p.y());
        if (zone == zFirstButton || zone == zTrackBefore)
            SetPosition(FPosition - EffectiveWindow());
        break;
    }
    case zTrackAfter: {
        const int32_t zone = HitTest(p.x(), p.y());
        if (zone == zTrackAfter || zone == zSecondButton)
            SetPosition(FPosition + EffectiveWindow());
        break;
    }
    default: break;
    }
    FUserChanging = false;
}

void TCustomRangeBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (EffectiveWindow() < FRange) {
        TArrowBar::mousePressEvent(event);
    } else {
        // With nothing to scroll the press is recorded but starts no drag, step or timer.
        FDragZone = zNone;
        const QPoint p = ToClient(event->position().toPoint());
        FMousePos = p;
        FDownX = p.x();
        FDownY = p.y();
        update();
    }
    // A held handle needs no auto-repeat, so the hover watch replaces the timer mode the base has
    // just started.
    if (FDragZone == zHandle) {
        StartHoverWatch();
        FPosBeforeDrag = FPosition;
    }
}

void TCustomRangeBar::mouseMoveEvent(QMouseEvent* event)
{
    TArrowBar::mouseMoveEvent(event);
    if (FDragZone != zHandle || EffectiveWindow() >= FRange || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = ToClient(event->position().toPoint());
    const int32_t delta = Kind() == 1 ? p.y() - FDownY : p.x() - FDownX;
    int32_t n = ClientLength() - 2 * GetButtonSize();
    if (BorderStyle() == 1)
        n -= 2;
    double change = 0;
    // Reverses the scaling of GetHandleRect. For a handle above 16 pixels, n pixels stand for the
    // whole range: with n = 68, range 680 and window 340, a move of 10 changes the position by
    // 100. A handle of minimum size has n - 17 pixels of travel for range minus window.
    if (n > 0 && RoundEven(double(EffectiveWindow()) * n / FRange) > 16)
        change = double(FRange) * delta / n;
    else if (n > 17)
        change = RoundEven(double(delta) * (int64_t(FRange) - EffectiveWindow()) / (n - 17));
    FUserChanging = true;
    // Counts from the position at the press, not from the last move, so rounding and clamping
    // don't add up and moving back to the start point restores the position.
    SetPosition(float(FPosBeforeDrag + change));
    FUserChanging = false;
}

void TCustomRangeBar::wheelEvent(QWheelEvent* event)
{
    // A horizontal bar prefers the sideways wheel and falls back on the ordinary one when there is
    // no sideways movement.
    const int delta = Kind() == 1 || event->angleDelta().x() == 0 ? event->angleDelta().y() : event->angleDelta().x();
    // A delta of 120 is one usual wheel notch and changes the position by one increment; finer
    // devices give fractions, so 60 with the default increment of 8 is 4.
    SetPosition(FPosition + float(delta) * FIncrement / 120.0f);
    event->accept();
}

// --- TArrowBarAccess -----------------------------------------------------------

void TArrowBarAccess::Assign(const TArrowBarAccess& source)
{
    // Values are read from the source's master and each setter passes them to this set's master
    // and, if there is one, its slave. Both sets therefore need a master. Kind and border style
    // are not copied, so a horizontal and a vertical bar can share one look.
    SetColor(source.Color());
    SetBackgnd(source.Backgnd());
    SetButtonSize(source.ButtonSize());
    SetHandleColor(source.HandleColor());
    SetButtonColor(source.ButtonColor());
    SetHighLightColor(source.HighLightColor());
    SetShadowColor(source.ShadowColor());
    SetBorderColor(source.BorderColor());
    SetShowArrows(source.ShowArrows());
    SetShowHandleGrip(source.ShowHandleGrip());
    SetStyle(source.Style());
}
