#pragma once

// The resize grip of palettes and resizable dialogs: a 16 x 16 control that
// tells its host when the mouse is pressed on it; the host resizes from there.

#include <QWidget>

#include <functional>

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
