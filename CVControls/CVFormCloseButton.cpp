/*
 * Draws a small close button in one of two ways and forwards its clicks to OnClick. With themes
 * on, paintEvent turns ThemedState into style flags and lets the style draw its tab close mark;
 * otherwise PaintPlain draws face, edges and glyph. The size, the flat flag and the glyph are
 * settled in the constructor, whereas painting and placement read the theme switch each time.
 */
#include "CVControls/CVFormCloseButton.h"

#include "CVControls/CVControlsLib.h"

#include <QBitmap>
#include <QPainter>
#include <QStyleOption>

TCVCustomFormCloseButton::TCVCustomFormCloseButton(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(false);
    setFocusPolicy(Qt::NoFocus);
    // Keeps Qt from erasing the background first; PaintPlain fills the whole face itself.
    setAttribute(Qt::WA_NoSystemBackground);
    m_Flat = ThemeServicesEnabled();
    const int32_t size = m_Flat ? 13 : 12;
    resize(size, size);
    if (!m_Flat)
        m_Glyph = LoadControlGlyph(QStringLiteral("3847"));
    // OnClick is looked up at each click, so the host may set or replace it after construction.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

void TCVCustomFormCloseButton::SetMargin(int32_t margin)
{
    if (margin == m_Margin)
        return;
    m_Margin = margin;
    update();
}

void TCVCustomFormCloseButton::PlaceInCorner()
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    // The button is moved once and does not follow the parent, so call this again after a resize.
    // In a themed parent 200 wide, a 13-pixel button goes to x = 200 - 13 - 3 = 184.
    const int32_t inset = ThemeServicesEnabled() ? 3 : 4;
    move(parent->width() - width() - inset, inset);
}

TCVCustomFormCloseButton::TCloseButtonState TCVCustomFormCloseButton::ThemedState() const
{
    // The order is the priority: a disabled button never looks hot, and a held one looks pushed
    // though the mouse is over it.
    if (!isEnabled())
        return cbsDisabled;
    if (isDown())
        return cbsPushed;
    if (m_MouseInControl)
        return cbsHot;
    return cbsNormal;
}

void TCVCustomFormCloseButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_MouseInControl = true;
    update();
}

void TCVCustomFormCloseButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_MouseInControl = false;
    update();
}

void TCVCustomFormCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!ThemeServicesEnabled()) {
        PaintPlain(painter);
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    option.rect = rect();
    // initFrom may have set some of these from the widget; clearing them leaves ThemedState as the
    // one source of the look.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_Raised);
    switch (ThemedState()) {
    case cbsDisabled: option.state &= ~QStyle::State_Enabled; break;
    case cbsPushed: option.state |= QStyle::State_Sunken | QStyle::State_MouseOver; break;
    case cbsHot: option.state |= QStyle::State_Raised | QStyle::State_MouseOver; break;
    case cbsNormal: break;
    }
    style()->drawPrimitive(QStyle::PE_IndicatorTabClose, &option, &painter, this);
}

void TCVCustomFormCloseButton::PaintPlain(QPainter& painter)
{
    const QRect face = rect();
    painter.fillRect(face, ClassColorToQColor(clBtnFace));
    const bool down = isDown();
    if (!m_Flat) {
        const QRect inner = face.adjusted(1, 1, -1, -1);
        if (down) {
            Draw3DFrame(painter, face, ClassColorToQColor(cl3DDkShadow), ClassColorToQColor(clBtnHighlight));
            Draw3DFrame(painter, inner, ClassColorToQColor(clBtnShadow), ClassColorToQColor(cl3DLight));
        } else {
            Draw3DFrame(painter, face, ClassColorToQColor(clBtnHighlight), ClassColorToQColor(cl3DDkShadow));
            Draw3DFrame(painter, inner, ClassColorToQColor(cl3DLight), ClassColorToQColor(clBtnShadow));
        }
    }
    if (m_Glyph.isNull())
        return;
    // Any negative margin centres the glyph: 8 pixels in a 12-pixel button start at x = 2, or 3
    // while held down.
    int32_t x = m_Margin < 0 ? (width() - m_Glyph.width()) / 2 : m_Margin;
    int32_t y = (height() - m_Glyph.height()) / 2;
    if (down) {
        ++x;
        ++y;
    }
    if (isEnabled()) {
        painter.drawPixmap(x, y, m_Glyph);
        return;
    }
    // Disabled: the glyph embossed in the highlight and shadow colours.
    const QBitmap mask = m_Glyph.mask();
    QPixmap light(m_Glyph.size());
    light.fill(ClassColorToQColor(clBtnHighlight));
    light.setMask(mask);
    QPixmap dark(m_Glyph.size());
    dark.fill(ClassColorToQColor(clBtnShadow));
    dark.setMask(mask);
    // The light copy goes first, one pixel down and right, so the dark copy covers it except along
    // the lower right edges.
    painter.drawPixmap(x + 1, y + 1, light);
    painter.drawPixmap(x, y, dark);
}
