/*
 * Paints a lowered or raised bevel from two colours and reports left clicks. The setters store a
 * value and request a repaint only when it changes; paintEvent then either hands the painter to
 * the host or calls PaintBevel. The lowered look puts shadow before highlight, and the raised look
 * swaps them, so the shape code needs no case for the style.
 */
#include "CVControls/CVCustomizeBevel.h"

#include "CVControls/CVControlsLib.h"

#include <QMouseEvent>
#include <QPainter>

TCVCustomizeBevel::TCVCustomizeBevel(QWidget* parent) : QWidget(parent)
{
    resize(50, 50);
}

void TCVCustomizeBevel::SetShape(TBevelShape shape)
{
    if (shape == m_Shape)
        return;
    m_Shape = shape;
    update();
}

void TCVCustomizeBevel::SetStyle(TBevelStyle style)
{
    if (style == m_Style)
        return;
    m_Style = style;
    update();
}

void TCVCustomizeBevel::SetCustomDraw(bool on)
{
    if (on == m_CustomDraw)
        return;
    m_CustomDraw = on;
    update();
}

void TCVCustomizeBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_CustomDraw) {
        // With custom drawing on and no handler set, nothing is painted; the bevel is not a
        // fallback.
        if (OnCustomDraw)
            OnCustomDraw(painter);
        return;
    }
    PaintBevel(painter);
}

void TCVCustomizeBevel::PaintBevel(QPainter& painter)
{
    // The first colour lies on the top and left, the second on the bottom and right.
    QColor first = ClassColorToQColor(clBtnShadow);
    QColor second = ClassColorToQColor(clBtnHighlight);
    if (m_Style == bsRaised)
        std::swap(first, second);
    const int32_t w = width();
    const int32_t h = height();
    auto line = [&](const QColor& colour, int x1, int y1, int x2, int y2) {
        painter.setPen(colour);
        painter.drawLine(x1, y1, x2, y2);
    };
    switch (m_Shape) {
    case bsBox:
        Draw3DFrame(painter, rect(), first, second);
        break;
    case bsFrame:
        // A groove: two frames of swapped colours, one pixel apart.
        Draw3DFrame(painter, QRect(0, 0, w - 1, h - 1), first, first);
        // In a 50 x 50 widget the first frame spans pixels 0 to 48 and this one 1 to 49, so
        // together they reach every edge.
        Draw3DFrame(painter, QRect(1, 1, w - 1, h - 1), second, second);
        break;
    case bsTopLine:
        line(first, 0, 0, w - 1, 0);
        line(second, 0, 1, w - 1, 1);
        break;
    case bsBottomLine:
        line(first, 0, h - 2, w - 1, h - 2);
        line(second, 0, h - 1, w - 1, h - 1);
        break;
    case bsLeftLine:
        line(first, 0, 0, 0, h - 1);
        line(second, 1, 0, 1, h - 1);
        break;
    case bsRightLine:
        line(first, w - 2, 0, w - 2, h - 1);
        line(second, w - 1, 0, w - 1, h - 1);
        break;
    case bsSpacer:
        break;
    }
}

void TCVCustomizeBevel::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The release must lie inside the widget, so dragging out before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}
