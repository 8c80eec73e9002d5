#pragma once

// A shaded disc on which a marker shows where the light comes from: a press
// or a drag on the disc moves the marker, and the position is reported as two
// numbers from -1 (left, top edge) to 1 (right, bottom edge).

#include "CVControls/CVControlsLib.h"

#include <QImage>
#include <QWidget>

#include <functional>

class TCVCustomLightPosEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TCVCustomLightPosEdit(QWidget* parent = nullptr);

    float PositionX() const { return m_PositionX; }
    float PositionY() const { return m_PositionY; }
    // A different value is stored, painted at once and announced.
    void SetPositionX(float value);
    void SetPositionY(float value);
    Qt::CursorShape MoveCursor() const { return m_MoveCursor; }
    void SetMoveCursor(Qt::CursorShape shape) { m_MoveCursor = shape; }
    TClassColor Color() const { return m_Color; }
    void SetColor(TClassColor colour);
    bool Dragging() const { return m_Dragging; }

    // Whether the point lies on the disc: (x - cx)^2 + (y - cy)^2 < cx * cy.
    bool OnDisc(const QPoint& p) const;
    // The marker's centre in the control.
    QPoint MarkerCentre() const;

    std::function<void(QObject* sender)> OnPositionChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void MoveTo(const QPoint& p);
    void Rebuild();

    float m_PositionX = 0.25f;
    float m_PositionY = 0.25f;
    Qt::CursorShape m_MoveCursor;
    TClassColor m_Color = clBtnFace;
    QImage m_Back;
    bool m_RebuildBack = true;
    bool m_Dragging = false;
};

class TCVLightPosEdit : public TCVCustomLightPosEdit
{
    Q_OBJECT

public:
    using TCVCustomLightPosEdit::TCVCustomLightPosEdit;
};
