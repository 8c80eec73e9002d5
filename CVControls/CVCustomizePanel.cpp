/*
 * Draws a raised one-pixel panel itself, or leaves the whole surface to the host's handler while
 * custom drawing is on.
 */
#include "CVControls/CVCustomizePanel.h"

#include <QPainter>

TCVCustomizePanel::TCVCustomizePanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
}

void TCVCustomizePanel::SetCustomDraw(bool on)
{
    if (on == m_CustomDraw)
        return;
    m_CustomDraw = on;
    // The host paints every pixel while it draws the panel.
    setAutoFillBackground(!on);
    update();
}

void TCVCustomizePanel::paintEvent(QPaintEvent* event)
{
    if (!m_CustomDraw) {
        QFrame::paintEvent(event);
        return;
    }
    // No frame is drawn here either, so without a handler the panel stays unpainted.
    if (!OnCustomDraw)
        return;
    QPainter painter(this);
    OnCustomDraw(painter);
}
