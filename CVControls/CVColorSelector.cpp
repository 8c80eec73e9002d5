/*
 * Draws two overlapping swatches into a cached image and turns clicks on them into changes and
 * events. Setters store a value and mark the picture stale; the next paint, or a direct call of
 * Picture(), runs Render, and later paints reuse the image. Changes of the swatch colours or the
 * active swatch first ask OnAllowEdit, while the setters for the panel's appearance do not.
 * Drawing and hit testing share FrontRect and BackRect, so a change to either moves both.
 */
#include "CVControls/CVColorSelector.h"

#include "engine/viewer/FGE_RangeBars.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

TCVCustomColorSelectorPanel::TCVCustomColorSelectorPanel(QWidget* parent) : QWidget(parent), m_Color(clBtnFace)
{
    // Qt no longer erases the background, so the picture has to cover the whole widget; Render
    // fills the buffer with the panel colour first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(37, 37);
}

int32_t TCVCustomColorSelectorPanel::SwatchSize() const
{
    // In the default 37 by 37 panel this is 24.67, rounded to 25, so the front square starts at 12
    // and overlaps the back one by 13 pixels each way.
    return int32_t(std::nearbyint(width() / 3.0 * 2.0));
}

QRect TCVCustomColorSelectorPanel::BackRect() const
{
    const int32_t a = SwatchSize();
    return QRect(0, 0, a, a);
}

QRect TCVCustomColorSelectorPanel::FrontRect() const
{
    const int32_t a = SwatchSize();
    return QRect(width() - a, height() - a, a, a);
}

TCVCustomColorSelectorPanel::~TCVCustomColorSelectorPanel() = default;

void TCVCustomColorSelectorPanel::Invalidate()
{
    m_PictureValid = false;
    update();
}

void TCVCustomColorSelectorPanel::SetActiveColor(int32_t value)
{
    if (!AskAllowEdit(OnAllowEdit, this) || value == m_ActiveColor)
        return;
    m_ActiveColor = value;
    // Marked stale before the handler runs, so a handler that calls Picture() already gets the new
    // active frame.
    m_PictureValid = false;
    if (OnActiveColorChange)
        OnActiveColorChange(this);
    update();
}

void TCVCustomColorSelectorPanel::SetFrontColor(TClassColor colour)
{
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    m_FrontColor = colour;
    Invalidate();
}

void TCVCustomColorSelectorPanel::SetBackColor(TClassColor colour)
{
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    m_BackColor = colour;
    Invalidate();
}

void TCVCustomColorSelectorPanel::SetBorderColor(TClassColor colour)
{
    m_BorderColor = colour;
    Invalidate();
}

void TCVCustomColorSelectorPanel::SetShowColorBorder(bool on)
{
    m_ShowColorBorder = on;
    Invalidate();
}

void TCVCustomColorSelectorPanel::SetAlpha(uint8_t alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = alpha;
    Invalidate();
}

void TCVCustomColorSelectorPanel::SetColor(TClassColor colour)
{
    m_Color = colour;
    Invalidate();
}

void TCVCustomColorSelectorPanel::SetFrontNoise(bool on)
{
    if (on == m_FrontNoise)
        return;
    m_FrontNoise = on;
    Invalidate();
}

const QImage& TCVCustomColorSelectorPanel::Picture()
{
    // The size is compared too because a hidden widget gets its resize event only once it is
    // shown.
    if (!m_PictureValid || m_Buffer.size() != size())
        Render();
    return m_Buffer;
}

void TCVCustomColorSelectorPanel::DrawSwatch(const QRect& rect, TClassColor fill,
                                             const TCVColorSelectorDrawEvent& draw, bool active)
{
    if (draw) {
        // No painter is open here, since Qt allows one at a time on an image and the handler may
        // need its own. The frame drawn afterwards covers the handler's edge pixels.
        draw(m_Buffer, rect);
    } else {
        QPainter painter(&m_Buffer);
        painter.fillRect(rect, ClassColorToQColor(fill));
    }
    QPainter painter(&m_Buffer);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ClassColorToQColor(active ? m_ActiveBorderColor : m_BorderColor));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    if (m_ShowColorBorder) {
        painter.setPen(Qt::white);
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
    }
}

void TCVCustomColorSelectorPanel::Render()
{
    if (m_Buffer.size() != size())
        m_Buffer = QImage(size(), QImage::Format_RGB32);
    // With no pixels to draw, the picture stays stale and the next call tries again.
    if (m_Buffer.isNull())
        return;
    m_Buffer.fill(ClassColorToQColor(m_Color));
    DrawSwatch(BackRect(), m_BackColor, OnBackColorDraw, m_ActiveColor == 1);
    const QRect front = FrontRect();
    DrawSwatch(front, m_FrontColor, OnFrontColorDraw, m_ActiveColor == 0);

    if (m_FrontNoise) {
        // A fresh bright grain over the front swatch, leaving its two outer pixel rings.
        const QRect area = m_ShowColorBorder ? front.adjusted(1, 1, -1, -1) : front;
        const QColor base = ClassColorToQColor(m_FrontColor);
        auto* random = QRandomGenerator::global();
        // A 25-pixel square starting at row 12 gets grain on rows 14 to 34. The clamps keep
        // scanLine inside the buffer when the panel is lower than a swatch.
        const int32_t top = std::max(0, area.top() + 2);
        const int32_t bottom = std::min(m_Buffer.height() - 1, area.top() + area.height() - 3);
        const int32_t left = std::max(0, area.left() + 2);
        const int32_t right = std::min(m_Buffer.width() - 1, area.left() + area.width() - 3);
        for (int32_t y = top; y <= bottom; ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_Buffer.scanLine(y));
            for (int32_t x = left; x <= right; ++x) {
                // The range is 0 to 91. A zero leaves the pixel as drawn; other values replace it
                // with the brightened front colour, even over a handler's drawing.
                const int32_t r = int32_t(random->bounded(92));
                if (r > 0)
                    line[x] = qRgb(std::min(255, base.red() + r), std::min(255, base.green() + r),
                                   std::min(255, base.blue() + r));
            }
        }
    }
    m_PictureValid = true;

    if (m_Alpha < 255) {
        // Toward the panel's colour, as shown at the top-right pixel.
        const QRgb panel = m_Buffer.pixel(m_Buffer.width() - 1, 0);
        const uint32_t a = m_Alpha, b = 255u - m_Alpha;
        // Taken out before the loop, which also rewrites the pixel they came from.
        const uint32_t pr = qRed(panel), pg = qGreen(panel), pb = qBlue(panel);
        for (int32_t y = 0; y < m_Buffer.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_Buffer.scanLine(y));
            for (int32_t x = 0; x < m_Buffer.width(); ++x) {
                const QRgb p = line[x];
                // The weights add up to 255 but the shift divides by 256, so results lean slightly
                // dark: alpha 128 with 200 over 240 gives 56080 >> 8 = 219.
                line[x] = qRgb(int((a * qRed(p) + b * pr) >> 8), int((a * qGreen(p) + b * pg) >> 8),
                               int((a * qBlue(p) + b * pb) >> 8));
            }
        }
    }
}

void TCVCustomColorSelectorPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Picture());
}

void TCVCustomColorSelectorPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // SetActiveColor asks again, so one click can call OnAllowEdit twice.
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    const QPoint p = event->position().toPoint();
    // The front swatch is tested first because it is drawn on top and so owns the overlap.
    if (FrontRect().contains(p))
        SetActiveColor(0);
    else if (BackRect().contains(p))
        SetActiveColor(1);
}

void TCVCustomColorSelectorPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !AskAllowEdit(OnAllowEdit, this))
        return;
    const QPoint p = event->position().toPoint();
    if (FrontRect().contains(p)) {
        if (OnFrontColorDblClick)
            OnFrontColorDblClick(this);
    } else if (BackRect().contains(p)) {
        if (OnBackColorDblClick)
            OnBackColorDblClick(this);
    }
}

void TCVCustomColorSelectorPanel::resizeEvent(QResizeEvent*)
{
    Invalidate();
}
