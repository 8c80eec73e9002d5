/*
 * Declares a widget that keeps a shape, a style and a switch, and leaves both clicks and optional
 * painting to callbacks the host assigns.
 */
#pragma once

// A bevel (box, frame or line in the lowered or raised look) whose painting a
// host can take over with CustomDraw.

#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

// The four line shapes use two adjacent pixel rows or columns along one edge; bsSpacer paints
// nothing.
enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };

using TCVCustomizeBevelDrawEvent = std::function<void(QPainter& canvas)>;

class TCVCustomizeBevel : public QWidget
{
    Q_OBJECT

public:
    explicit TCVCustomizeBevel(QWidget* parent = nullptr);

    TBevelShape Shape() const { return m_Shape; }
    void SetShape(TBevelShape shape);
    TBevelStyle Style() const { return m_Style; }
    void SetStyle(TBevelStyle style);
    bool CustomDraw() const { return m_CustomDraw; }
    void SetCustomDraw(bool on);

    // Runs inside paintEvent, so the painter is valid only until the handler returns.
    TCVCustomizeBevelDrawEvent OnCustomDraw;
    std::function<void(QObject* sender)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PaintBevel(QPainter& painter);

    TBevelShape m_Shape = bsBox;
    TBevelStyle m_Style = bsLowered;
    bool m_CustomDraw = false;
};
