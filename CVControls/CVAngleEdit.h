#pragma once

// A small round dial that sets a whole-degree angle: the pointer follows the
// mouse around the dial's centre while a button is held, and the arrow and
// page keys step it. 0 points right and the angle grows clockwise on screen.

#include "CVControls/CVControlsLib.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

enum TCVAngleEditSize : uint8_t { aeSmall, aeBig };

class TCVCustomAngleEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TCVCustomAngleEdit(QWidget* parent = nullptr);

    int32_t Angle() const { return m_Angle; }
    // A value equal to the current angle does nothing; otherwise the value is
    // clamped to 0..360 and, outside MinAngle..MaxAngle, replaced by MinAngle
    // when above 180 and by MaxAngle otherwise; then stored, painted and
    // announced through AngleChanged.
    void SetAngle(int32_t value);
    int32_t MinAngle() const { return m_MinAngle; }
    void SetMinAngle(int32_t value) { m_MinAngle = value; }
    int32_t MaxAngle() const { return m_MaxAngle; }
    void SetMaxAngle(int32_t value) { m_MaxAngle = value; }
    int32_t Increment() const { return m_Increment; }
    void SetIncrement(int32_t value) { m_Increment = value; }
    int32_t BigIncrement() const { return m_BigIncrement; }
    void SetBigIncrement(int32_t value) { m_BigIncrement = value; }
    TCVAngleEditSize Size() const { return m_Size; }
    // 28 x 28 for aeSmall, 38 x 38 for aeBig; the dial image is built anew.
    void SetSize(TCVAngleEditSize size);
    TClassColor BackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(TClassColor colour);
    TClassColor LineColor() const { return m_LineColor; }
    void SetLineColor(TClassColor colour);
    TClassColor AngleColor() const { return m_AngleColor; }
    void SetAngleColor(TClassColor colour);
    TClassColor FrameColor() const { return m_FrameColor; }
    void SetFrameColor(TClassColor colour);
    bool Dragging() const { return m_Dragging; }

    // The angle of the offset (dx, dy) from the centre in degrees, 0..360,
    // before rounding: to the right gives 360, straight down 90.
    static double PointAngle(int32_t dx, int32_t dy);

    std::function<void(QObject* sender)> AngleChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildDial();

    int32_t m_Angle = 0;
    int32_t m_MinAngle = 0;
    int32_t m_MaxAngle = 360;
    int32_t m_Increment = 1;
    int32_t m_BigIncrement = 10;
    TCVAngleEditSize m_Size = aeBig;
    TClassColor m_BackgroundColor = clBtnFace;
    TClassColor m_LineColor = clBlack;
    TClassColor m_AngleColor = TClassColor(0xECEFF0);
    TClassColor m_FrameColor = TClassColor(0x808080);
    QImage m_Dial;
    bool m_DialValid = false;
    bool m_Dragging = false;
};

class TCVAngleEdit : public TCVCustomAngleEdit
{
    Q_OBJECT

public:
    using TCVCustomAngleEdit::TCVCustomAngleEdit;
};
