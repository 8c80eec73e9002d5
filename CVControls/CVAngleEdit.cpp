/*
 * Draws a round dial with a pointer and turns mouse drags and key steps into a whole-degree angle.
 * Both inputs end in SetAngle, which limits the value, repaints and calls AngleChanged. The dial
 * picture is blended once by BuildDial and kept until m_DialValid is cleared, while the pointer is
 * drawn afresh in each paint.
 */
#include "CVControls/CVAngleEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

int32_t DialExtent(TCVAngleEditSize size)
{
    return size == aeSmall ? 28 : 38;
}

} // namespace

TCVCustomAngleEdit::TCVCustomAngleEdit(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(DialExtent(m_Size), DialExtent(m_Size));
}

void TCVCustomAngleEdit::SetAngle(int32_t value)
{
    // This test sees the raw value, before the limits. From 360 a step of 10 asks for 370, passes
    // the test, is clamped to 360 and is announced again; the angle does not wrap round to 10.
    if (value == m_Angle)
        return;
    value = std::clamp(value, 0, 360);
    // With a range of 30..90, a value of 200 becomes 30 and a value of 100 becomes 90.
    if (value > m_MaxAngle || value < m_MinAngle)
        value = value > 180 ? m_MinAngle : m_MaxAngle;
    m_Angle = value;
    // Painting at once shows the new angle before the handler runs.
    repaint();
    if (AngleChanged)
        AngleChanged(this);
}

void TCVCustomAngleEdit::SetSize(TCVAngleEditSize size)
{
    m_Size = size;
    setFixedSize(DialExtent(size), DialExtent(size));
    m_DialValid = false;
    repaint();
}

void TCVCustomAngleEdit::SetBackgroundColor(TClassColor colour)
{
    m_BackgroundColor = colour;
    repaint();
}

void TCVCustomAngleEdit::SetLineColor(TClassColor colour)
{
    m_LineColor = colour;
    repaint();
}

void TCVCustomAngleEdit::SetAngleColor(TClassColor colour)
{
    m_AngleColor = colour;
    repaint();
}

void TCVCustomAngleEdit::SetFrameColor(TClassColor colour)
{
    m_FrameColor = colour;
    repaint();
}

void TCVCustomAngleEdit::BuildDial()
{
    // The dial artwork is a colour image with its alpha kept beside it.
    const QString name = m_Size == aeSmall ? QStringLiteral("868") : QStringLiteral("869");
    const QImage colour = LoadControlGlyph(name).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage alpha = LoadControlGlyph(name + QStringLiteral("_ALPHA")).toImage().convertToFormat(QImage::Format_RGB32);
    const int32_t extent = DialExtent(m_Size);
    const QColor back = ClassColorToQColor(m_BackgroundColor);
    m_Dial = QImage(extent, extent, QImage::Format_RGB32);
    m_Dial.fill(back);
    // If either glyph has another size than the dial, the plain background fill stays.
    if (colour.size() == m_Dial.size() && alpha.size() == m_Dial.size()) {
        const int32_t br = back.red(), bg = back.green(), bb = back.blue();
        for (int32_t y = 0; y < extent; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
            const QRgb* mask = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
            QRgb* dst = reinterpret_cast<QRgb*>(m_Dial.scanLine(y));
            for (int32_t x = 0; x < extent; ++x) {
                // The mask's red channel is the coverage. A source of 200 over a background of 100
                // with coverage 51 gives (200 * 51 + 204 * 100) / 255 = 120.
                const int32_t a = qRed(mask[x]);
                dst[x] = qRgb((qRed(src[x]) * a + (255 - a) * br) / 255, (qGreen(src[x]) * a + (255 - a) * bg) / 255,
                              (qBlue(src[x]) * a + (255 - a) * bb) / 255);
            }
        }
    }
    m_DialValid = true;
}

void TCVCustomAngleEdit::paintEvent(QPaintEvent*)
{
    if (!m_DialValid)
        BuildDial();
    QPainter painter(this);
    painter.drawImage(0, 0, m_Dial);
    const int32_t cx = width() / 2;
    const int32_t cy = height() / 2;
    const QColor line = ClassColorToQColor(m_LineColor);
    painter.fillRect(cx - 1, cy - 1, 3, 3, line);
    const double radians = m_Angle * std::numbers::pi / 180.0;
    // Screen y grows downward, so adding the sine turns clockwise. On the 38-pixel dial the centre
    // is 19 and the reach 17: 90 degrees ends at (19, 36).
    const int32_t ex = cx + int32_t(std::nearbyint(std::cos(radians) * (cx - 2)));
    const int32_t ey = cy + int32_t(std::nearbyint(std::sin(radians) * (cy - 2)));
    painter.setPen(line);
    painter.drawLine(cx, cy, ex, ey);
}

double TCVCustomAngleEdit::PointAngle(int32_t dx, int32_t dy)
{
    // The axes are settled first, which also keeps the division below from a zero dx.
    if (dx == 0)
        return dy > 0 ? 90.0 : 270.0;
    if (dy == 0)
        return dx > 0 ? 360.0 : 180.0;
    // The arctangent covers only -90..90, so the quadrant is restored from the signs: (-10, 10)
    // has slope -45 and gives 135, (10, -10) gives 315.
    const double slope = std::atan(double(dy) / double(dx)) * 180.0 / std::numbers::pi;
    if (dx > 0 && dy > 0)
        return slope;
    if (dx < 0)
        return 180.0 + slope;
    return 360.0 + slope;
}

void TCVCustomAngleEdit::mousePressEvent(QMouseEvent*)
{
    // A press only arms the drag; the angle first changes when the mouse moves.
    m_Dragging = true;
}

void TCVCustomAngleEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_Dragging)
        return;
    const QPoint p = event->position().toPoint();
    const int32_t dx = p.x() - width() / 2;
    const int32_t dy = p.y() - height() / 2;
    // The centre itself has no direction, so the angle is kept.
    if (dx == 0 && dy == 0)
        return;
    SetAngle(int32_t(std::nearbyint(PointAngle(dx, dy))));
}

void TCVCustomAngleEdit::mouseReleaseEvent(QMouseEvent*)
{
    m_Dragging = false;
}

void TCVCustomAngleEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        SetAngle(m_Angle + m_BigIncrement);
        break;
    case Qt::Key_PageDown:
        SetAngle(m_Angle - m_BigIncrement);
        break;
    case Qt::Key_Up:
        SetAngle(m_Angle + m_Increment);
        break;
    case Qt::Key_Down:
        SetAngle(m_Angle - m_Increment);
        break;
    default:
        break;
    }
    // The base class receives every key, the handled ones included.
    QWidget::keyPressEvent(event);
}
