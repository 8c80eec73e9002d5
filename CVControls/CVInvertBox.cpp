/*
 * Draws a three-state check box and turns mouse, space key and accelerator input into state
 * changes. A left click or the space key goes through Click, which toggles, fires OnClick and
 * takes the focus; the accelerator is handled in event and toggles without OnClick. The setters
 * request a repaint, and paintEvent rebuilds the whole look from the stored state, caption and
 * glyph strips. CaptionRect and paintEvent must pick the same strip, since the glyph's width
 * decides where the caption starts.
 */
#include "CVControls/CVInvertBox.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Indexed by TCheckBoxState, so the order must follow that enum.
const char* const DefaultGlyphNames[3] = {"CVINVERTBOX_UNCHECKED", "CVINVERTBOX_CHECKED", "CVINVERTBOX_GRAYED"};

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

} // namespace

TCVCustomInvertBox::TCVCustomInvertBox(QWidget* parent) : QWidget(parent)
{
    // Qt gives focus here only by the Tab key; Click takes it explicitly for the mouse.
    setFocusPolicy(Qt::TabFocus);
    // Qt does not erase the background for such a widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(97, 17);
    for (int32_t state = cbUnchecked; state <= cbGrayed; ++state)
        m_Strips[state].Bitmap = LoadControlGlyph(QLatin1String(DefaultGlyphNames[state]));
}

void TCVCustomInvertBox::SetState(TCheckBoxState state)
{
    if (m_State == state)
        return;
    m_State = state;
    update();
}

void TCVCustomInvertBox::SetAlignment(TLeftRight alignment)
{
    m_Alignment = alignment;
    update();
}

void TCVCustomInvertBox::SetCaption(const QString& caption)
{
    m_Caption = caption;
    // The old accelerator is released first, or it would go on triggering the box beside the new
    // one. An id of 0 means that none is grabbed.
    if (m_Shortcut != 0)
        releaseShortcut(m_Shortcut);
    m_Shortcut = 0;
    const QKeySequence accelerator = QKeySequence::mnemonic(caption);
    if (!accelerator.isEmpty())
        m_Shortcut = grabShortcut(accelerator);
    update();
}

void TCVCustomInvertBox::SetColor(TClassColor colour)
{
    m_Color = colour;
    update();
}

void TCVCustomInvertBox::SetCtl3D(bool on)
{
    m_Ctl3D = on;
    update();
}

void TCVCustomInvertBox::SetGlyph(TCheckBoxState state, const QPixmap& strip)
{
    TGlyphStrip& target = m_Strips[state];
    target.Bitmap = strip.isNull() ? LoadControlGlyph(QLatin1String(DefaultGlyphNames[state])) : strip;
    const int32_t w = target.Bitmap.width();
    const int32_t h = target.Bitmap.height();
    // The height test avoids a division by zero for an empty pixmap. A 26 x 13 strip gives two
    // glyphs and 39 x 13 gives three, which SetNumGlyphs cuts to two; 20 x 13 leaves the previous
    // count.
    if (h > 0 && w % h == 0)
        SetNumGlyphs(state, w / h);
    update();
}

void TCVCustomInvertBox::SetNumGlyphs(TCheckBoxState state, int32_t count)
{
    // A count of at least 1 is also what keeps the glyph width divisions in CaptionRect and
    // paintEvent valid.
    m_Strips[state].Count = std::clamp(count, 1, 2);
    update();
}

void TCVCustomInvertBox::Toggle()
{
    // With AllowGrayed the cycle is unchecked, grayed, checked; without it a grayed box still
    // leaves that state for checked.
    switch (m_State) {
    case cbUnchecked: SetState(m_AllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TCVCustomInvertBox::Click()
{
    Toggle();
    if (OnClick)
        OnClick(this);
    // Tested after OnClick, so a box that the handler has hidden or disabled does not take the
    // focus.
    if (isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
}

bool TCVCustomInvertBox::event(QEvent* event)
{
    // The caption's accelerator: take the focus, and toggle once it is taken.
    if (event->type() == QEvent::Shortcut) {
        if (isVisible() && isEnabled())
            setFocus(Qt::ShortcutFocusReason);
        // A hidden or disabled box that lacks the focus is not toggled, yet the shortcut still
        // counts as handled.
        if (hasFocus())
            Toggle();
        return true;
    }
    return QWidget::event(event);
}

QRect TCVCustomInvertBox::CaptionRect() const
{
    const QFontMetrics metrics(font());
    const TGlyphStrip& strip = m_Strips[isEnabled() ? m_State : cbGrayed];
    const int32_t glyphWidth = strip.Bitmap.width() / strip.Count;
    const int32_t textHeight = metrics.height();
    int32_t textWidth = metrics.horizontalAdvance(m_Caption);
    // The marker is not drawn as a character, so its width is taken off the measured text.
    if (m_Caption.contains(QLatin1Char('&')))
        textWidth -= metrics.horizontalAdvance(QLatin1Char('&'));
    const int32_t left = m_Alignment == taRightJustify ? glyphWidth + 4 : 1;
    const int32_t top = (height() - textHeight) / 2 - 2;
    // Right and bottom exclusive, as the platform's rectangles.
    const QRect caption(QPoint(left, top), QPoint(left + textWidth - 1, top + textHeight + 3 - 1));
    // The rectangle can exceed the box: at height 17 with text 16 high, top is -2 and the rows -2
    // to 16 are cut to 0 to 16.
    return caption.intersected(rect());
}

void TCVCustomInvertBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ClassColorToQColor(m_Color));
    painter.setFont(font());

    const bool enabled = isEnabled();
    // A disabled box shows the grayed strip whatever its state is.
    const TGlyphStrip& strip = m_Strips[enabled ? m_State : cbGrayed];
    const int32_t glyphWidth = strip.Bitmap.width() / strip.Count;
    const int32_t glyphHeight = strip.Bitmap.height();

    const QRect caption = CaptionRect();
    if (enabled) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption, TextFlags, m_Caption);
    } else {
        // The highlight copy, one pixel down and right, goes first so that the gray text lies over
        // it and looks engraved.
        if (m_Ctl3D) {
            painter.setPen(ClassColorToQColor(clBtnHighlight));
            painter.drawText(caption.translated(1, 1), TextFlags, m_Caption);
        }
        painter.setPen(ClassColorToQColor(clGrayText));
        painter.drawText(caption, TextFlags, m_Caption);
    }
    if (hasFocus() && !caption.isEmpty()) {
        painter.setPen(QPen(ClassColorToQColor(clBlack), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // One less in each direction keeps the outline inside the caption rectangle.
        painter.drawRect(caption.adjusted(0, 0, -1, -1));
    }

    if (glyphWidth <= 0 || glyphHeight <= 0)
        return;
    // The second glyph is used only when disabled and present: in a 26 x 13 strip the copy then
    // starts at x = 13.
    const int32_t source = !enabled && strip.Count == 2 ? 1 : 0;
    QPixmap glyph = strip.Bitmap.copy(source * glyphWidth, 0, glyphWidth, glyphHeight);
    // Only pure white is masked out; nearly white pixels stay visible.
    glyph.setMask(glyph.createMaskFromColor(QColor(0xFF, 0xFF, 0xFF), Qt::MaskInColor));
    const int32_t x = m_Alignment == taRightJustify ? 0 : width() - glyphWidth;
    painter.drawPixmap(x, (height() - glyphHeight) / 2, glyph);
}

void TCVCustomInvertBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_Pressed = true;
    QWidget::mousePressEvent(event);
}

void TCVCustomInvertBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before m_Pressed is cleared. Dragging out and releasing there cancels the click, while
    // returning before the release still counts.
    const bool click = m_Pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_Pressed = false;
    if (click)
        Click();
    QWidget::mouseReleaseEvent(event);
}

void TCVCustomInvertBox::keyPressEvent(QKeyEvent* event)
{
    // Acts on the key press, not the release; other keys go on to the base class.
    if (event->text() == QLatin1String(" ")) {
        Click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCVCustomInvertBox::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus frame depends on hasFocus, so gaining or losing the focus needs a repaint.
    update();
}

void TCVCustomInvertBox::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
