/*
 * Draws a scroll bar in three looks and turns mouse, timer and wheel input into a position within
 * Min and Max. TCVArrowBar chooses between Mac, plain and style drawing, passing the last to its
 * base class. TCVCustomGaugeBar converts between position and pixels: GetHandleRect maps a
 * position to the handle, and mouseMoveEvent maps a drag back. Every change ends in SetPosition,
 * which limits the value, repaints and calls Change; drags and timer steps go through
 * SetUserPosition, which marks them as the user's.
 */
#include "CVControls/CVGaugeBar.h"

#include "CVControls/CVControlsLib.h"

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

QColor Sys(TClassColor colour)
{
    return ClassColorToQColor(colour);
}

QColor RefColor(TColorRef ref)
{
    // The mask clears the top byte, where the system colours carry their marker, so the value is
    // read as a plain colour.
    return ClassColorToQColor(TClassColor(ref & 0xFFFFFF));
}

// The rectangle inside a one-pixel outline that is open on one side (0 left,
// 1 top, 2 right, 3 bottom): it takes the open side's pixels.
QRect InsideOpenFrame(const QRect& r, int32_t open)
{
    // For a 16 x 16 rectangle at 0,0 open on the right, the result spans x 1 to 15 and y 1 to 14.
    switch (open) {
    case 0: return r.adjusted(0, 1, -1, -1);
    case 1: return r.adjusted(1, 0, -1, -1);
    case 2: return r.adjusted(1, 1, 0, -1);
    default: return r.adjusted(1, 1, -1, 0);
    }
}

// The side of an arrow button that faces the track.
int32_t ArrowFacingSide(int32_t direction)
{
    switch (direction) {
    case TArrowBar::dirLeft: return 2;
    case TArrowBar::dirUp: return 3;
    case TArrowBar::dirRight: return 0;
    default: return 1;
    }
}

} // namespace

// ---- TCVArrowBar

TCVArrowBar::TCVArrowBar(QWidget* parent) : TArrowBar(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TCVArrowBar::FillChecker(QPainter& canvas, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    // Cells alternate by the parity of x + y, and the even size lets the tiles join without a
    // seam.
    QImage pattern(8, 8, QImage::Format_RGB32);
    const QRgb light = Sys(clBtnHighlight).rgb();
    const QRgb track = Sys(Color()).rgb();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.setPixel(x, y, ((x + y) & 1) == 0 ? light : track);
    canvas.fillRect(rect, QBrush(pattern));
}

void TCVArrowBar::DrawClassicArrow(QPainter& canvas, const QRect& rect, int32_t direction, bool enabled,
                                   bool pressed)
{
    canvas.fillRect(rect, Sys(clBtnFace));
    QRect glyph = rect.adjusted(2, 2, -2, -2);
    if (pressed && enabled) {
        // Pushed and flat: one shadow line around the face, the glyph moved.
        canvas.setPen(Sys(clBtnShadow));
        // QPainter::drawRect with a one-pixel pen covers one pixel more than the given width and
        // height, hence the reduction.
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
        glyph.translate(1, 1);
    } else {
        Draw3DFrame(canvas, rect, Sys(cl3DLight), Sys(cl3DDkShadow));
        Draw3DFrame(canvas, rect.adjusted(1, 1, -1, -1), Sys(clBtnHighlight), Sys(clBtnShadow));
    }
    if (enabled) {
        DrawArrowTriangle(canvas, glyph, direction, Sys(clBtnText));
    } else {
        // A disabled arrow looks engraved: the highlight copy lies one pixel down and right, and
        // the shadow copy is drawn over it.
        DrawArrowTriangle(canvas, glyph.translated(1, 1), direction, Sys(clBtnHighlight));
        DrawArrowTriangle(canvas, glyph, direction, Sys(clBtnShadow));
    }
}

void TCVArrowBar::DrawMacArrow(QPainter& canvas, const QRect& rect, int32_t direction, bool enabled, bool pressed)
{
    // The outline on every side, the face then covering the side toward the track.
    canvas.setPen(Sys(enabled ? clWindowFrame : clBtnShadow));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(rect.adjusted(0, 0, -1, -1));
    // On a left arrow the open side is the right one, so the fill below covers the outline there
    // and the button merges with the track.
    const QRect inner = InsideOpenFrame(rect, ArrowFacingSide(direction));
    if (inner.isEmpty())
        return;
    canvas.fillRect(inner, Sys(clBtnFace));
    if (!enabled) {
        const QRect glyph = inner.adjusted(1, 1, -1, -1);
        DrawArrowTriangle(canvas, glyph.translated(1, 1), direction, Sys(clBtnHighlight));
        DrawArrowTriangle(canvas, glyph, direction, Sys(clBtnShadow));
        return;
    }
    if (pressed) {
        DrawArrowTriangle(canvas, inner.adjusted(1, 1, -1, -1).translated(1, 1), direction, Sys(clBtnText));
        return;
    }
    Draw3DFrame(canvas, inner, Sys(clBtnHighlight), Sys(clBtnShadow));
    DrawArrowTriangle(canvas, inner, direction, Sys(clBtnText));
}

void TCVArrowBar::DrawMacHandle(QPainter& canvas, const QRect& rect, bool horizontal, bool pressed)
{
    canvas.setPen(Sys(clWindowFrame));
    canvas.drawRect(rect.adjusted(0, 0, -1, -1));
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;
    const QColor handle = Sys(HandleColor());
    const QColor light = RefColor(ShiftColor(HandleColor(), pressed ? -24 : 24));
    // While pressed, the lower and right edges take the handle's own colour and the other edges a
    // darker one, so the handle looks pushed in.
    const QColor dark = pressed ? handle : RefColor(BlendColors(clWindowFrame, HandleColor(), 96));
    Draw3DFrame(canvas, inner, light, dark);
    canvas.fillRect(inner.adjusted(1, 1, -1, -1), handle);
    if (!ShowHandleGrip())
        return;
    // Right and bottom exclusive, as the handle's edges are counted.
    const int32_t length = horizontal ? rect.width() : rect.height();
    const int32_t mid = horizontal ? (2 * rect.left() + rect.width()) / 2 : (2 * rect.top() + rect.height()) / 2;
    const int32_t shift = pressed ? 1 : 0;
    const QColor markLight = RefColor(ShiftColor(HandleColor(), 24));
    const QColor markDark = RefColor(BlendColors(clWindowFrame, HandleColor(), 96));
    // Four marks, each 2 pixels thick and 3 apart. A handle 20 long starting at 0 has mid = 10 and
    // marks at 5, 8, 11 and 14; one of 10 or less keeps just the middle two.
    for (const int32_t offset : {-5, -2, 1, 4}) {
        if (length <= 10 && (offset == -5 || offset == 4))
            continue;
        const int32_t at = mid + offset + shift;
        const QRect mark = horizontal ? QRect(at, inner.top() + 2 + shift, 2, inner.height() - 4)
                                      : QRect(inner.left() + 2 + shift, at, inner.width() - 4, 2);
        Draw3DFrame(canvas, mark, markLight, markDark);
    }
}

void TCVArrowBar::DoDrawButton(QPainter& canvas, const QRect& rect, int32_t direction, bool hot, bool enabled,
                               bool pressed)
{
    if (rect.isEmpty())
        return;
    // The Mac look is tested first, so it ignores the theme switch.
    if (Style() == rbsMac) {
        DrawMacArrow(canvas, rect, direction, enabled, pressed);
        return;
    }
    if (!ThemeServicesEnabled()) {
        DrawClassicArrow(canvas, rect, direction, enabled, pressed);
        return;
    }
    // The style's parts, as the document view's bars draw them, on an opaque
    // face (styles round their panels' corners).
    canvas.fillRect(rect, Sys(clBtnFace));
    TArrowBar::DoDrawButton(canvas, rect, direction, hot, enabled, pressed);
}

void TCVArrowBar::DoDrawHandle(QPainter& canvas, const QRect& rect, bool horizontal, bool hot, bool pressed)
{
    if (rect.isEmpty())
        return;
    if (Style() == rbsMac) {
        DrawMacHandle(canvas, rect, horizontal, pressed);
        return;
    }
    if (!ThemeServicesEnabled()) {
        canvas.fillRect(rect, Sys(clBtnFace));
        Draw3DFrame(canvas, rect, Sys(cl3DLight), Sys(cl3DDkShadow));
        Draw3DFrame(canvas, rect.adjusted(1, 1, -1, -1), Sys(clBtnHighlight), Sys(clBtnShadow));
        return;
    }
    canvas.fillRect(rect, Sys(clBtnFace));
    TArrowBar::DoDrawHandle(canvas, rect, horizontal, hot, pressed);
}

void TCVArrowBar::DoDrawTrack(QPainter& canvas, const QRect& rect, int32_t direction, bool hot, bool enabled,
                              bool pressed)
{
    if (rect.isEmpty())
        return;
    // The Mac track also goes to the base class, whether themes are on or off.
    if (Style() != rbsMac && !ThemeServicesEnabled()) {
        if (pressed)
            canvas.fillRect(rect, Sys(clWindowFrame));
        else
            FillChecker(canvas, rect);
        return;
    }
    // The document view's bars draw the flat track and the style's track the
    // same way.
    TArrowBar::DoDrawTrack(canvas, rect, direction, hot, enabled, pressed);
}

// ---- TCVCustomGaugeBar

TCVCustomGaugeBar::TCVCustomGaugeBar(QWidget* parent) : TCVArrowBar(parent) {}

void TCVCustomGaugeBar::SetMin(int32_t value)
{
    // Keeps Min below Max: with Max at 100, asking for 150 stores 99. While m_Loading is set the
    // check is skipped, so the two limits can arrive in either order.
    if (!m_Loading && value >= m_Max)
        value = m_Max - 1;
    // Stored before SetPosition, which limits against the new value; a position moved by this also
    // calls Change.
    m_Min = value;
    if (m_Position < m_Min)
        SetPosition(m_Min);
    else if (m_Position > m_Max)
        SetPosition(m_Max);
    update();
}

void TCVCustomGaugeBar::SetMax(int32_t value)
{
    if (!m_Loading && value <= m_Min)
        value = m_Min + 1;
    m_Max = value;
    if (m_Position > m_Max)
        SetPosition(m_Max);
    else if (m_Position < m_Min)
        SetPosition(m_Min);
    update();
}

void TCVCustomGaugeBar::SetPosition(int32_t value)
{
    // If Min exceeds Max during loading, this order yields Max; std::clamp would be undefined
    // there.
    value = std::min(std::max(value, m_Min), m_Max);
    if (value == m_Position)
        return;
    // Stored before Change, so whatever reads the position from there sees the new value.
    m_Position = value;
    update();
    Change();
}

void TCVCustomGaugeBar::SetSmallChange(int32_t value)
{
    // The floor of 1 ensures that an arrow step always asks for a different position.
    m_SmallChange = std::max(value, 1);
}

void TCVCustomGaugeBar::SetLargeChange(int32_t value)
{
    m_LargeChange = std::max(value, 1);
}

void TCVCustomGaugeBar::SetHandleSize(int32_t value)
{
    value = std::max(value, 0);
    if (value == m_HandleSize)
        return;
    m_HandleSize = value;
    update();
}

int32_t TCVCustomGaugeBar::TrackLength() const
{
    // A bar too short for its two buttons has a track of 0, never a negative one.
    return std::max(ClientLength() - 2 * GetButtonSize(), 0);
}

int32_t TCVCustomGaugeBar::HandleLength() const
{
    // A size of 0 means a square handle, as long as the bar is thick.
    int32_t h = m_HandleSize != 0 ? m_HandleSize : ClientThickness();
    const int32_t track = TrackLength();
    // Leaves one pixel of travel when the track is too short; with no track at all, the result is
    // 0.
    if (track <= h)
        h = track - 1;
    return std::max(h, 0);
}

QRect TCVCustomGaugeBar::GetHandleRect() const
{
    const int32_t h = HandleLength();
    const int32_t track = TrackLength();
    const int32_t range = m_Max - m_Min;
    int32_t offset = 0;
    if (range != 0) {
        // The handle's free travel is shared out over the range. With a track of 68, a handle of
        // 16, a range of 0 to 100 and position 25, the offset is 52 * 25 / 100 = 13. The product
        // is 64-bit because travel times range can exceed 32 bits.
        const int64_t product = int64_t(track - h) * (int64_t(m_Position) - m_Min);
        offset = int32_t(std::nearbyint(double(product) / double(range)));
    }
    const int32_t start = GetButtonSize() + offset;
    if (Kind() == sbVertical)
        return QRect(0, start, ClientThickness(), h);
    return QRect(start, 0, h, ClientThickness());
}

void TCVCustomGaugeBar::SetUserPosition(int32_t value)
{
    // The flag covers the Change call inside SetPosition. It is cleared before an exception passes
    // on, so a throwing handler cannot make later program changes look like the user's.
    FUserChanging = true;
    try {
        SetPosition(value);
    } catch (...) {
        FUserChanging = false;
        throw;
    }
    FUserChanging = false;
}

QPoint TCVCustomGaugeBar::CursorInClient() const
{
    const QPoint p = ToClient(mapFromGlobal(QCursor::pos()));
    const QRect c = ClientRect();
    // A pointer outside the bar counts as the nearest point in it. An empty rectangle has right
    // below left, and the inner std::max keeps the bounds in the order std::clamp requires.
    return {std::clamp(p.x(), c.left(), std::max(c.left(), c.right())),
            std::clamp(p.y(), c.top(), std::max(c.top(), c.bottom()))};
}

void TCVCustomGaugeBar::TimerHandler()
{
    TCVArrowBar::TimerHandler();
    const int32_t before = m_Position;
    switch (FDragZone) {
    case bpFirstArrow:
    case bpSecondArrow:
        SetUserPosition(int32_t(int64_t(m_Position) + (FDragZone == bpFirstArrow ? -m_SmallChange : m_SmallChange)));
        if (m_Position == before)
            StartHoverWatch(); // the end of the range ends the repeat
        break;
    case bpFirstTrack: {
        const QPoint c = CursorInClient();
        const int32_t part = HitTest(c.x(), c.y());
        // Paging goes on only while the pointer is still in this track part or beyond it, so the
        // handle stops once it reaches the pointer.
        if (part == bpFirstArrow || part == bpFirstTrack)
            SetUserPosition(int32_t(std::max<int64_t>(int64_t(m_Position) - m_LargeChange, INT32_MIN)));
        break;
    }
    case bpSecondTrack: {
        const QPoint c = CursorInClient();
        const int32_t part = HitTest(c.x(), c.y());
        // The mirror case: the sum is formed in 64 bits and capped before the cast, and
        // SetPosition then applies Max.
        if (part == bpSecondTrack || part == bpSecondArrow)
            SetUserPosition(int32_t(std::min<int64_t>(int64_t(m_Position) + m_LargeChange, INT32_MAX)));
        break;
    }
    default:
        break;
    }
}

void TCVCustomGaugeBar::mousePressEvent(QMouseEvent* event)
{
    TCVArrowBar::mousePressEvent(event);
    // The zone is tested after the base class has handled the press.
    if (event->button() == Qt::LeftButton && FDragZone == bpHandle) {
        StartHoverWatch();
        m_DragStart = float(m_Position);
    }
}

void TCVCustomGaugeBar::mouseMoveEvent(QMouseEvent* event)
{
    if (FDragZone != bpHandle) {
        TCVArrowBar::mouseMoveEvent(event);
        return;
    }
    const QPoint p = ToClient(event->position().toPoint());
    FMousePos = p;
    // Measured from the press point and added to the position at the press, so rounding errors do
    // not build up from move to move.
    const int32_t delta = Kind() == sbVertical ? p.y() - FDownY : p.x() - FDownX;
    // A handle as long as the track cannot move.
    const int32_t free = TrackLength() - HandleLength();
    if (free <= 0)
        return;
    // The inverse of GetHandleRect: with 52 pixels free and a range of 100, dragging 13 pixels
    // from position 25 gives 25 + 100 * 13 / 52 = 50.
    const double value = double(m_DragStart) + double(int64_t(m_Max) - m_Min) * delta / free;
    // Limited before the cast, because converting a double outside the int32_t range is undefined.
    SetUserPosition(int32_t(std::clamp(std::nearbyint(value), double(INT32_MIN), double(INT32_MAX))));
}

void TCVCustomGaugeBar::wheelEvent(QWheelEvent* event)
{
    // The horizontal angle counts only when there is no vertical one.
    const int32_t delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // A usual wheel notch is 120, so with a small change of 5 one notch forward adds 5 and two
    // back subtract 10.
    const int64_t step = int64_t(m_SmallChange) * delta / 120;
    SetPosition(int32_t(std::clamp<int64_t>(int64_t(m_Position) + step, INT32_MIN, INT32_MAX)));
    // Accepted even at the end of the range, so the parent does not scroll instead.
    event->accept();
}
