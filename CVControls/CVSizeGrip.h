#pragma once

// The resize grip of palettes and resizable dialogs: a 16 x 16 control that
// tells its host when the mouse is pressed on it; the host resizes from there.

#include <QWidget>

#include <functional>

class QPainter;

class TCVSizeGrip : public QWidget
{
    Q_OBJECT

public:
    explicit TCVSizeGrip(QWidget* parent = nullptr);

    std::function<void(QObject* sender)> OnResizeForm;
    // The press as a mouse-down event, after OnResizeForm.
    std::function<void(QObject* sender, QMouseEvent* event)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The grip's face over the rectangle: the style's size grip while themes are
// on, else three diagonal ridges toward the bottom-right corner.
void DrawSizeGrip(QPainter& painter, const QRect& grip, const QWidget* widget);
