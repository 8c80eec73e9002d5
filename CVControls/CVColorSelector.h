#pragma once

// The colour swatch panel: the front and the back working colour as two
// overlapping squares (the front one at the bottom right, drawn last), a red
// frame on the active one, a click to make either active and double-clicks
// reported per swatch.

#include "CVControls/CVControlsLib.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

// Paints a swatch's inside into the panel's buffer.
using TCVColorSelectorDrawEvent = std::function<void(QImage& dst, const QRect& dstRect)>;

class TCVCustomColorSelectorPanel : public QWidget
{
public:
    explicit TCVCustomColorSelectorPanel(QWidget* parent = nullptr);
    ~TCVCustomColorSelectorPanel() override;

    TClassColor FrontColor() const { return m_FrontColor; }
    void SetFrontColor(TClassColor colour);
    TClassColor BackColor() const { return m_BackColor; }
    void SetBackColor(TClassColor colour);
    // 0 the front colour is active, 1 the back colour.
    int32_t ActiveColor() const { return m_ActiveColor; }
    void SetActiveColor(int32_t value);
    TClassColor BorderColor() const { return m_BorderColor; }
    void SetBorderColor(TClassColor colour);
    bool ShowColorBorder() const { return m_ShowColorBorder; }
    void SetShowColorBorder(bool on);
    uint8_t Alpha() const { return m_Alpha; }
    void SetAlpha(uint8_t alpha);
    TClassColor Color() const { return m_Color; }
    void SetColor(TClassColor colour);
    bool FrontNoise() const { return m_FrontNoise; }
    void SetFrontNoise(bool on);

    // Edge of each swatch: two thirds of the width, to the nearest pixel (halves to even).
    int32_t SwatchSize() const;
    QRect BackRect() const;
    QRect FrontRect() const;
    // The rendered picture (rendered first when it is out of date).
    const QImage& Picture();

    TCVColorSelectorDrawEvent OnFrontColorDraw;
    TCVColorSelectorDrawEvent OnBackColorDraw;
    std::function<void(QObject* sender)> OnActiveColorChange;
    std::function<void(QObject* sender)> OnFrontColorDblClick;
    std::function<void(QObject* sender)> OnBackColorDblClick;
    TAllowEditEvent OnAllowEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Invalidate();
    void Render();
    void DrawSwatch(const QRect& rect, TClassColor fill, const TCVColorSelectorDrawEvent& draw, bool active);

    TClassColor m_FrontColor = TClassColor(0xFFFFFF);
    TClassColor m_BackColor = clBlack;
    int32_t m_ActiveColor = 0;
    TClassColor m_BorderColor = clBlack;
    TClassColor m_ActiveBorderColor = TClassColor(0x0000FF);
    bool m_ShowColorBorder = false;
    uint8_t m_Alpha = 255;
    TClassColor m_Color;
    bool m_FrontNoise = false;
    QImage m_Buffer;
    bool m_PictureValid = false;
};

class TCVColorSelectorPanel : public TCVCustomColorSelectorPanel
{
public:
    using TCVCustomColorSelectorPanel::TCVCustomColorSelectorPanel;
};
