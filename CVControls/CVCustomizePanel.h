#pragma once

// A panel whose painting a host can take over with CustomDraw.

#include <QFrame>

#include <functional>

class QPainter;

using TCVCustomizePanelDrawEvent = std::function<void(QPainter& canvas)>;

class TCVCustomizePanel : public QFrame
{
    Q_OBJECT

public:
    explicit TCVCustomizePanel(QWidget* parent = nullptr);

    bool CustomDraw() const { return m_CustomDraw; }
    void SetCustomDraw(bool on);

    TCVCustomizePanelDrawEvent OnCustomDraw;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_CustomDraw = false;
};
