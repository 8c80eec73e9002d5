/*
 * Draws a 16 x 16 resize grip and reports mouse presses on it through two optional callbacks; the
 * control itself resizes nothing. The face is painted by a free function, so other widgets can
 * show the same grip without this control.
 */
#include "CVControls/CVSizeGrip.h"

#include "CVControls/CVControlsLib.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSizeGrip>

TCVSizeGrip::TCVSizeGrip(QWidget* parent) : QWidget(parent)
{
    resize(16, 16);
    setCursor(Qt::SizeVerCursor);
    setAutoFillBackground(true);
}

void TCVSizeGrip::mousePressEvent(QMouseEvent* event)
{
    if (OnResizeForm)
        OnResizeForm(this);
    if (OnMouseDown)
        OnMouseDown(this, event);
    // The base handler runs last and ignores the press, so it also travels on to the parent
    // widget.
    QWidget::mousePressEvent(event);
}

void DrawSizeGrip(QPainter& painter, const QRect& grip, const QWidget* widget)
{
    if (ThemeServicesEnabled()) {
        QStyleOptionSizeGrip option;
        option.initFrom(widget);
        option.rect = grip;
        option.corner = Qt::BottomRightCorner;
        widget->style()->drawControl(QStyle::CE_SizeGrip, &option, &painter, widget);
        return;
    }
    // The plain grip: three diagonal ridges toward the bottom-right corner,
    // each two shadow lines under one highlight line.
    const QColor light = ClassColorToQColor(clBtnHighlight);
    const QColor dark = ClassColorToQColor(clBtnShadow);
    const int32_t right = grip.right();
    const int32_t bottom = grip.bottom();
    // With right and bottom at 15, start 12 puts the highlight from (3, 15) to (15, 3) and the
    // shadows one and two pixels nearer the corner.
    for (const int32_t start : {12, 8, 4}) {
        painter.setPen(light);
        painter.drawLine(right - start, bottom, right, bottom - start);
        painter.setPen(dark);
        painter.drawLine(right - start + 1, bottom, right, bottom - start + 1);
        painter.drawLine(right - start + 2, bottom, right, bottom - start + 2);
    }
}

void TCVSizeGrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawSizeGrip(painter, QRect(0, 0, 16, 16), this);
}
