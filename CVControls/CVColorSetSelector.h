#pragma once

// A framed grid of colour swatches with a vertical gauge bar for scrolling.
// The owner supplies the count and, through OnSwatchDraw, each swatch's
// colour. Cells step SwatchSize across and SwatchSize - 1 down, each with a
// white column on its right and a white line on its top.

#include "CVControls/CVControlsLib.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

class TCVGaugeBar;

using TCVSwatchDrawEvent = std::function<void(QObject* sender, int32_t index, uint8_t& r, uint8_t& g, uint8_t& b)>;
using TCVSwatchSelectEvent = std::function<void(QObject* sender, int32_t index)>;
using TCVColorSetSelectorMouseMoveEvent = std::function<void(QObject* sender, bool hit, int32_t index)>;

class TCVCustomColorSetSelector : public QWidget
{
public:
    explicit TCVCustomColorSetSelector(QWidget* parent = nullptr);
    ~TCVCustomColorSetSelector() override;

    int32_t SwatchSize() const { return m_SwatchSize; }
    void SetSwatchSize(int32_t size);
    TClassColor BorderColor() const { return m_BorderColor; }
    void SetBorderColor(TClassColor colour);
    TClassColor Color() const { return m_Color; }
    void SetColor(TClassColor colour);
    int32_t SwatchCount() const { return m_SwatchCount; }
    void SetSwatchCount(int32_t count);
    int32_t ScrollOffset() const { return m_ScrollOffset; }
    TCVGaugeBar* GaugeBar() const { return m_GaugeBar; }

    // Visible width, swatches a row and the content height.
    int32_t VisibleWidth() const;
    int32_t Columns() const;
    int32_t ContentHeight() const;
    // The swatch whose colour rectangle holds the buffer point, or -1.
    int32_t SwatchAt(int32_t x, int32_t y) const;
    // The rendered swatch buffer (rendered first when its size is out of date).
    const QImage& Picture();

    TCVSwatchDrawEvent OnSwatchDraw;
    TCVSwatchSelectEvent OnSwatchSelect;
    TCVColorSetSelectorMouseMoveEvent OnSwatchMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout(bool repaint);
    void RenderBuffer();
    QRect CellRect(int32_t index, int32_t columns) const;
    QRect ColourRect(int32_t index, int32_t columns) const;
    QRect VisibleBand() const;

    int32_t m_SwatchSize = 12;
    TClassColor m_BorderColor = TClassColor(0x808080);
    TClassColor m_Color;
    int32_t m_SwatchCount = 0;
    int32_t m_ScrollOffset = 0;
    int32_t m_UpdateCount = 0;
    QImage m_Buffer;
    TCVGaugeBar* m_GaugeBar = nullptr;
};

class TCVColorSetSelector : public TCVCustomColorSetSelector
{
public:
    using TCVCustomColorSetSelector::TCVCustomColorSetSelector;
};
