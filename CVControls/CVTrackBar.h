#pragma once

// The track bar of the program: the platform's slider with the class
// library's settings (thumb length, tick marks, line and page steps) and
// events, and a switch that keeps it from taking the keyboard focus.

#include <QSlider>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QMouseEvent;

enum TTickMark : uint8_t { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle : uint8_t { tsNone, tsAuto, tsManual };

using TCVMouseEvent = std::function<void(QObject* sender, QMouseEvent* event)>;
using TCVKeyEvent = std::function<void(QObject* sender, QKeyEvent* event)>;

class TCVTrackBar : public QSlider
{
    Q_OBJECT

public:
    explicit TCVTrackBar(QWidget* parent = nullptr);

    int32_t Min() const { return minimum(); }
    void SetMin(int32_t value) { setMinimum(value); }
    int32_t Max() const { return maximum(); }
    void SetMax(int32_t value) { setMaximum(value); }
    int32_t Position() const { return value(); }
    void SetPosition(int32_t value) { setValue(value); }
    int32_t LineSize() const { return singleStep(); }
    void SetLineSize(int32_t size) { setSingleStep(size); }
    int32_t PageSize() const { return pageStep(); }
    void SetPageSize(int32_t size) { setPageStep(size); }

    // The thumb's extent across the bar; its width along the bar follows it.
    int32_t ThumbLength() const { return m_ThumbLength; }
    void SetThumbLength(int32_t length);
    TTickMark TickMarks() const { return m_TickMarks; }
    void SetTickMarks(TTickMark marks);
    TTickStyle TickStyle() const { return m_TickStyle; }
    void SetTickStyle(TTickStyle style);

    // Off: the bar never takes the keyboard focus (not by Tab, not by a click)
    // and so never shows a focus frame.
    bool ShowFocusFrame() const { return m_ShowFocusFrame; }
    void SetShowFocusFrame(bool show);

    // Every change of Position.
    std::function<void(QObject* sender)> OnChange;
    TCVMouseEvent OnMouseDown;
    TCVMouseEvent OnMouseUp;
    TCVKeyEvent OnKeyDown;
    TCVKeyEvent OnKeyUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void ApplyTicks();

    int32_t m_ThumbLength = 20;
    TTickMark m_TickMarks = tmBottomRight;
    TTickStyle m_TickStyle = tsAuto;
    bool m_ShowFocusFrame = true;
    Qt::FocusPolicy m_FocusPolicy;
};
