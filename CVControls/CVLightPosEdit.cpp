/*
 * Composes the disc and marker into m_Back and paints from that picture. A new position or colour
 * only sets m_RebuildBack; the next paintEvent rebuilds the picture and then draws it. Mouse
 * presses and drags go through OnDisc and MoveTo, which turns pixels into the -1 to 1 range, and
 * MarkerCentre turns that range back into pixels for Rebuild. Position changes call repaint before
 * OnPositionChange, so a visible control shows the new marker when the handler runs.
 */
#include "CVControls/CVLightPosEdit.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t EditExtent = 76;
constexpr int32_t MarkerExtent = 9;

// Blends the image into the back bitmap at (left, top) through its 8-bit
// mask, clipped to the back bitmap: each pixel with mask m > 0 becomes
// (back x (255 - m) + image x m) div 255 per channel.
void BlendMasked(QImage& back, const QImage& image, const QImage& mask, int32_t left, int32_t top)
{
    // A missing glyph or a mask of another size draws nothing; equal sizes also keep the mask
    // reads below in bounds.
    if (image.isNull() || mask.size() != image.size())
        return;
    const int32_t x0 = std::max(0, left);
    const int32_t y0 = std::max(0, top);
    const int32_t x1 = std::min(back.width(), left + image.width());
    const int32_t y1 = std::min(back.height(), top + image.height());
    for (int32_t y = y0; y < y1; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y - top));
        const QRgb* alpha = reinterpret_cast<const QRgb*>(mask.constScanLine(y - top));
        QRgb* dst = reinterpret_cast<QRgb*>(back.scanLine(y));
        for (int32_t x = x0; x < x1; ++x) {
            // Only the mask's red channel is read. With m = 128, back 200 and image 100 the result
            // is (200 x 127 + 100 x 128) div 255 = 149.
            const int32_t m = qRed(alpha[x - left]);
            if (m == 0)
                continue;
            const QRgb s = src[x - left];
            const QRgb d = dst[x];
            dst[x] = qRgb((qRed(d) * (255 - m) + qRed(s) * m) / 255, (qGreen(d) * (255 - m) + qGreen(s) * m) / 255,
                          (qBlue(d) * (255 - m) + qBlue(s) * m) / 255);
        }
    }
}

QImage LoadGlyphImage(const char* name)
{
    // The 32-bit format is what lets BlendMasked read the scan lines as QRgb.
    return LoadControlGlyph(QString::fromLatin1(name)).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TCVCustomLightPosEdit::TCVCustomLightPosEdit(QWidget* parent) : QWidget(parent)
{
    setFixedSize(EditExtent, EditExtent);
    setMouseTracking(true);
    m_MoveCursor = cursor().shape();
}

// Setting X and then Y announces twice, and the first handler still sees the old Y; MoveTo changes
// both at once.
void TCVCustomLightPosEdit::SetPositionX(float value)
{
    if (value == m_PositionX)
        return;
    m_PositionX = value;
    m_RebuildBack = true;
    repaint();
    if (OnPositionChange)
        OnPositionChange(this);
}

void TCVCustomLightPosEdit::SetPositionY(float value)
{
    if (value == m_PositionY)
        return;
    m_PositionY = value;
    m_RebuildBack = true;
    repaint();
    if (OnPositionChange)
        OnPositionChange(this);
}

void TCVCustomLightPosEdit::SetColor(TClassColor colour)
{
    m_Color = colour;
    m_RebuildBack = true;
    update();
}

bool TCVCustomLightPosEdit::OnDisc(const QPoint& p) const
{
    const int32_t cx = width() / 2;
    const int32_t cy = height() / 2;
    // At 76 x 76 the limit is 38 x 38 = 1444: (38, 1) gives 1369 and lies on the disc, (38, 0)
    // gives 1444 and does not.
    return (p.x() - cx) * (p.x() - cx) + (p.y() - cy) * (p.y() - cy) < cx * cy;
}

QPoint TCVCustomLightPosEdit::MarkerCentre() const
{
    return {int32_t(std::nearbyint(width() * (m_PositionX + 1.0f) / 2.0f)),
            int32_t(std::nearbyint(height() * (m_PositionY + 1.0f) / 2.0f))};
}

void TCVCustomLightPosEdit::Rebuild()
{
    m_Back = QImage(size(), QImage::Format_RGB32);
    m_Back.fill(ClassColorToQColor(m_Color));
    BlendMasked(m_Back, LoadGlyphImage("1051"), LoadGlyphImage("1052"), 0, 0);
    const QPoint marker = MarkerCentre();
    BlendMasked(m_Back, LoadGlyphImage("1053"), LoadGlyphImage("1054"), marker.x() - MarkerExtent / 2,
                marker.y() - MarkerExtent / 2);
    m_RebuildBack = false;
}

void TCVCustomLightPosEdit::paintEvent(QPaintEvent*)
{
    if (m_RebuildBack || m_Back.size() != size())
        Rebuild();
    QPainter painter(this);
    painter.drawImage(0, 0, m_Back);
}

void TCVCustomLightPosEdit::MoveTo(const QPoint& p)
{
    // Both coordinates are taken before the one announcement.
    const float x = 2.0f * float(p.x()) / float(width()) - 1.0f;
    const float y = 2.0f * float(p.y()) / float(height()) - 1.0f;
    m_PositionX = x;
    m_PositionY = y;
    m_RebuildBack = true;
    repaint();
    if (OnPositionChange)
        OnPositionChange(this);
}

void TCVCustomLightPosEdit::mousePressEvent(QMouseEvent* event)
{
    m_Dragging = false;
    const QPoint p = event->position().toPoint();
    if (!OnDisc(p))
        return;
    MoveTo(p);
    // Set after MoveTo, so Dragging() is still false in the press's own announcement and true in
    // those of the drag.
    m_Dragging = true;
}

void TCVCustomLightPosEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!OnDisc(p)) {
        // Off the disc the marker stays put, but m_Dragging is kept, so the drag goes on when the
        // pointer returns.
        unsetCursor();
        return;
    }
    setCursor(m_MoveCursor);
    if (m_Dragging)
        MoveTo(p);
}

void TCVCustomLightPosEdit::mouseReleaseEvent(QMouseEvent*)
{
    m_Dragging = false;
}
