#pragma once

// The small close button in the top-right corner of the palette windows: the
// style's small close button while themes are on, else a raised button face
// with a cross glyph.

#include <QAbstractButton>
#include <QPixmap>

#include <cstdint>
#include <functional>

class TCVCustomFormCloseButton : public QAbstractButton
{
    Q_OBJECT

public:
    // The face the style's close button takes.
    enum TCloseButtonState : uint8_t { cbsNormal, cbsHot, cbsPushed, cbsDisabled };

    explicit TCVCustomFormCloseButton(QWidget* parent = nullptr);

    // Themed: flat, 13 x 13; plain: raised, 12 x 12 (chosen when created).
    bool Flat() const { return m_Flat; }
    // -1 centres the glyph, else its distance from the left edge.
    int32_t Margin() const { return m_Margin; }
    void SetMargin(int32_t margin);
    bool MouseInControl() const { return m_MouseInControl; }
    TCloseButtonState ThemedState() const;

    // Moves the button into its parent's top-right corner.
    void PlaceInCorner();

    std::function<void(QObject* sender)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintPlain(QPainter& painter);

    bool m_Flat = true;
    int32_t m_Margin = -1;
    bool m_MouseInControl = false;
    QPixmap m_Glyph;
};

class TCVFormCloseButton : public TCVCustomFormCloseButton
{
    Q_OBJECT

public:
    using TCVCustomFormCloseButton::TCVCustomFormCloseButton;
};
