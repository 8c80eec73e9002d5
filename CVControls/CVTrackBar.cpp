/*
 * Maps the track bar's settings onto QSlider. The thumb size travels through a style shared by the
 * bars: SetThumbLength stores the length and asks for a new layout, and the slider reads it back
 * through pixelMetric. Tick side and tick style are stored apart and merged by ApplyTicks into the
 * one position QSlider knows. Mouse handlers run after the slider's own handling, key handlers
 * before it.
 */
#include "CVControls/CVTrackBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// The application's style with the thumb sized by the bar's ThumbLength.
class TTrackBarStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // The slider asks some metrics without the widget, with its option.
        const QObject* object = widget != nullptr ? widget : option != nullptr ? option->styleObject : nullptr;
        if (const auto* bar = qobject_cast<const TCVTrackBar*>(object)) {
            if (metric == PM_SliderThickness || metric == PM_SliderControlThickness)
                return bar->ThumbLength();
            // Half the thumb length plus one, in whole numbers: 20 gives 11, 15 gives 8, and the
            // minimum of 1 still gives 1.
            if (metric == PM_SliderLength)
                return bar->ThumbLength() / 2 + 1;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle* TrackBarStyle()
{
    static TTrackBarStyle* style = nullptr;
    if (style == nullptr) {
        // One instance serves every bar, because setStyle takes no ownership; the application
        // object as parent deletes it.
        style = new TTrackBarStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

TCVTrackBar::TCVTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent), m_FocusPolicy(focusPolicy())
{
    setStyle(TrackBarStyle());
    setRange(0, 10);
    setSingleStep(1);
    setPageStep(2);
    setTickInterval(1);
    ApplyTicks();
    connect(this, &QSlider::valueChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TCVTrackBar::SetThumbLength(int32_t length)
{
    m_ThumbLength = std::max(1, length);
    updateGeometry();
    update();
}

void TCVTrackBar::SetTickMarks(TTickMark marks)
{
    m_TickMarks = marks;
    ApplyTicks();
}

void TCVTrackBar::SetTickStyle(TTickStyle style)
{
    m_TickStyle = style;
    ApplyTicks();
}

void TCVTrackBar::ApplyTicks()
{
    if (m_TickStyle == tsNone)
        setTickPosition(QSlider::NoTicks);
    else if (m_TickMarks == tmBoth)
        setTickPosition(QSlider::TicksBothSides);
    else
        setTickPosition(m_TickMarks == tmTopLeft ? QSlider::TicksAbove : QSlider::TicksBelow);
}

void TCVTrackBar::SetShowFocusFrame(bool show)
{
    m_ShowFocusFrame = show;
    // Focus already held outlasts a change of policy, so it is given up here. Turning the frame on
    // again restores the policy saved by the constructor.
    if (!show && hasFocus())
        clearFocus();
    setFocusPolicy(show ? m_FocusPolicy : Qt::NoFocus);
}

void TCVTrackBar::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    if (OnMouseDown)
        OnMouseDown(this, event);
}

void TCVTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp(this, event);
}

void TCVTrackBar::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown)
        OnKeyDown(this, event);
    QSlider::keyPressEvent(event);
}

void TCVTrackBar::keyReleaseEvent(QKeyEvent* event)
{
    if (OnKeyUp)
        OnKeyUp(this, event);
    QSlider::keyReleaseEvent(event);
}
