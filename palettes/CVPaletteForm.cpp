/*
 * Draws and runs a frameless tool window that supplies its own border, caption and size grip,
 * since the frameless hint leaves it none from the system. A mouse press on the caption or grip
 * stores the starting pointer and geometry, each move works from those stored values, and the
 * release ends the drag. Size changes made through SetClientSize are clamped by ConstrainedResize,
 * and both they and Qt's resize events end in HandleResize, which calls ResizeHandler once per new
 * size. The form reports its creation, activation and destruction to PaletteFormMgr and its moves,
 * presses and resizes to optional callbacks.
 */
#include "palettes/CVPaletteForm.h"

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVSizeGrip.h"
#include "foundation/CVUtilsLib.h"
#include "palettes/CVPaletteFormMgr.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>
#include <limits>

namespace {

constexpr TClassColor clGradientActiveCaption = TClassColor(0x8000001Bu);

// The desktop here always draws window captions with a gradient.
constexpr bool GradientCaptions = true;

// Linear bands from start to end along extent pixels: n + 1 bands with
// n = min(extent - 1, 255), band i taking each channel start - i (start - end) / n.
void FillCaptionGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end, bool vertical)
{
    const int32_t extent = vertical ? rect.height() : rect.width();
    if (extent <= 0)
        return;
    // There are never more bands than pixels: 600 pixels give n = 255 and 256 bands, 3 pixels give
    // n = 2 and 3 bands. A single pixel gives n = 0, which must leave here because n is the
    // divisor below.
    const int32_t n = std::min(extent - 1, 255);
    if (n <= 0) {
        painter.fillRect(rect, start);
        return;
    }
    // Band 0 yields the start value and band n exactly the end value: from 200 to 100 with n = 4,
    // band 1 gives 200 - 25 = 175.
    auto channel = [n](int32_t from, int32_t to, int32_t i) { return from - MulDivRound(i, from - to, n); };
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t from = MulDivRound(i, extent, n + 1);
        // Each band ends where the next begins, so rounding leaves no gaps between them, and the
        // lower bound keeps a band at least one pixel thick.
        const int32_t to = std::max(MulDivRound(i + 1, extent, n + 1), from + 1);
        const QColor colour(channel(start.red(), end.red(), i), channel(start.green(), end.green(), i),
                            channel(start.blue(), end.blue(), i));
        if (vertical)
            painter.fillRect(QRect(rect.left(), rect.top() + from, rect.width(), to - from), colour);
        else
            painter.fillRect(QRect(rect.left() + from, rect.top(), to - from, rect.height()), colour);
    }
}

} // namespace

TCVCustomPaletteForm::TCVCustomPaletteForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // when the pointer merely hovers over the grip.
    setMouseTracking(true);
    QFont face = font();
    SetDefaultGUIFont(face);
    face.setBold(false);
    face.setItalic(false);
    face.setUnderline(false);
    face.setStrikeOut(false);
    setFont(face);
    // Derived constructors have not run yet at this point, so the manager gets a form of which
    // only this base part exists.
    PaletteFormMgr.FormCreated(this);
}

TCVCustomPaletteForm::~TCVCustomPaletteForm()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    PaletteFormMgr.FormDestroyed(this);
}

void TCVCustomPaletteForm::SetShowSizeGrip(bool value)
{
    m_ShowSizeGrip = value;
    update();
}

void TCVCustomPaletteForm::SetShown(bool value)
{
    // The wish to be shown is kept apart from Qt's visibility: after a close hides the window,
    // ShowIfShown can bring it back.
    m_Shown = value;
    setVisible(value);
}

void TCVCustomPaletteForm::ShowIfShown()
{
    if (m_Shown)
        show();
}

void TCVCustomPaletteForm::SetPaletteEnabled(bool value)
{
    // Only the flag is stored; the widget's own enabled state does not change here.
    m_PaletteEnabled = value;
}

void TCVCustomPaletteForm::SetCaptionOrientation(int32_t orientation)
{
    if (orientation == m_CaptionOrientation)
        return;
    m_CaptionOrientation = orientation;
    // Orientation 1 puts the caption strip at the left and moves the content right; any other
    // value keeps it on top and moves the content down.
    if (orientation == 1)
        m_ContentOrigin = QPoint(m_BorderWidth + m_CaptionSize, m_BorderWidth);
    else
        m_ContentOrigin = QPoint(m_BorderWidth, m_BorderWidth + m_CaptionSize);
    update();
}

QRect TCVCustomPaletteForm::CaptionRect() const
{
    if (m_CaptionOrientation == 1)
        return QRect(QPoint(3, 3), QPoint(17, height() - 4));
    // Both corners are inclusive, so the strip is 15 pixels thick; a form 200 wide has its caption
    // from x = 3 to x = 196.
    return QRect(QPoint(3, 3), QPoint(width() - 4, 17));
}

QRect TCVCustomPaletteForm::SizeGripRect() const
{
    return QRect(width() - 20, height() - 20, 16, 16);
}

void TCVCustomPaletteForm::SetClientSize(int32_t width, int32_t height)
{
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = std::numeric_limits<int32_t>::max();
    int32_t maxHeight = std::numeric_limits<int32_t>::max();
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    // The minimum is applied last and wins if the limits conflict. With a minimum of 120, a
    // request for 50 gives 120.
    width = std::max(std::min(width, maxWidth), minWidth);
    height = std::max(std::min(height, maxHeight), minHeight);
    if (size() != QSize(width, height))
        resize(width, height);
    // A hidden form gets no resize event yet, so the handling is started here; if the event
    // already ran, the size matches and this does nothing.
    HandleResize();
}

void TCVCustomPaletteForm::BeginSizing()
{
    m_Sizing = true;
    m_DragStart = QCursor::pos();
    m_StartSize = size();
    // The press that starts this may belong to another widget, so the explicit grab brings the
    // following moves and the release here.
    grabMouse();
}

void TCVCustomPaletteForm::Activate()
{
    PaletteFormMgr.FormActivated(this);
    if (OnActivate)
        OnActivate(this);
}

void TCVCustomPaletteForm::ConstrainedResize(int32_t&, int32_t&, int32_t&, int32_t&) {}

void TCVCustomPaletteForm::ResizeHandler()
{
    if (OnResize)
        OnResize(this);
    update();
}

void TCVCustomPaletteForm::HandleResize()
{
    // A hidden window gets its resize events only when shown; the handling
    // runs at once for every change of size, and once per size.
    if (size() == m_HandledSize)
        return;
    // Recorded before the handler runs, so a handler that sets the same size again does not
    // re-enter it.
    m_HandledSize = size();
    ResizeHandler();
}

void TCVCustomPaletteForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    HandleResize();
}

void TCVCustomPaletteForm::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window; Shown keeps its value.
    hide();
    // Ignoring the event also stops Qt from deleting the form as part of the close.
    event->ignore();
}

void TCVCustomPaletteForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The change is signalled on losing activation too, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Activate();
}

void TCVCustomPaletteForm::FireMove(TCVPaletteMoveStatus status)
{
    if (OnPaletteMove)
        OnPaletteMove(this, status);
}

void TCVCustomPaletteForm::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (CaptionRect().contains(at)) {
        m_CaptionMoving = true;
        // Global coordinates are needed because the window moves under the pointer, which would
        // shift local ones.
        m_DragStart = event->globalPosition().toPoint();
        m_StartPos = pos();
    } else if (m_ShowSizeGrip && event->button() == Qt::LeftButton && SizeGripRect().contains(at)) {
        m_Sizing = true;
        m_DragStart = event->globalPosition().toPoint();
        m_StartSize = size();
    }
    if (OnMouseDown)
        OnMouseDown(this, event);
}

void TCVCustomPaletteForm::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_CaptionMoving) {
        // Computed from the stored start, so no error builds up: start (100, 100) and a pointer
        // shift of (20, -5) give (120, 95).
        move(m_StartPos + (global - m_DragStart));
        FireMove(msMoving);
        return;
    }
    if (m_Sizing) {
        const QPoint delta = global - m_DragStart;
        SetClientSize(m_StartSize.width() + delta.x(), m_StartSize.height() + delta.y());
        return;
    }
    // The grip shows the north-south arrow, not the diagonal one.
    if (m_ShowSizeGrip && SizeGripRect().contains(event->position().toPoint()))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void TCVCustomPaletteForm::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    if (m_Sizing) {
        m_Sizing = false;
        // Only BeginSizing takes an explicit grab; a press on the grip relies on Qt's implicit
        // one, which ends by itself.
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
        return;
    }
    if (!m_CaptionMoving)
        return;
    // The move ends, then the press that began it is reported: the owner
    // reacts to the end only.
    m_CaptionMoving = false;
    FireMove(msEnd);
    FireMove(msBegin);
}

void TCVCustomPaletteForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The order matters: the themed caption is painted over part of the frame, and the grip goes
    // on top of the background.
    PaintFrame(painter);
    PaintCaption(painter);
    if (m_ShowSizeGrip)
        PaintSizeGrip(painter);
}

void TCVCustomPaletteForm::PaintFrame(QPainter& painter)
{
    const int32_t w = width();
    const int32_t h = height();
    if (ThemeServicesEnabled()) {
        const QColor edge = palette().color(QPalette::Mid);
        // The side where the caption lies gets no edge strip: the left one is skipped for
        // orientation 1, the top one is drawn only then.
        if (m_CaptionOrientation != 1)
            painter.fillRect(QRect(QPoint(0, m_ContentOrigin.y()), QPoint(2, h - 4)), edge);
        painter.fillRect(QRect(QPoint(w - 3, m_ContentOrigin.y()), QPoint(w - 1, h - 4)), edge);
        painter.fillRect(QRect(QPoint(0, h - 3), QPoint(w - 1, h - 1)), edge);
        if (m_CaptionOrientation == 1)
            painter.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, 2)), edge);
        return;
    }
    painter.setPen(ClassColorToQColor(cl3DDkShadow));
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.setPen(ClassColorToQColor(clBtnShadow));
    painter.drawLine(w - 2, 1, w - 2, h - 2);
    painter.drawLine(1, h - 2, w - 2, h - 2);
    painter.setPen(ClassColorToQColor(clBtnHighlight));
    // The highlight stops at w - 3 and h - 3 so that it does not overwrite the shadow lines at w -
    // 2 and h - 2.
    painter.drawLine(1, 1, w - 3, 1);
    painter.drawLine(1, 1, 1, h - 3);
}

void TCVCustomPaletteForm::PaintCaption(QPainter& painter)
{
    const QRect caption = CaptionRect();
    const QColor active = ClassColorToQColor(clActiveCaption);
    const QColor gradient = ClassColorToQColor(clGradientActiveCaption);
    if (ThemeServicesEnabled()) {
        // The themed caption covers the border as well, so this area is larger than CaptionRect,
        // which still decides where a press starts a move.
        const QRect area = m_CaptionOrientation == 1 ? QRect(0, 1, m_CaptionSize + m_BorderWidth, height() - 2)
                                                     : QRect(0, 0, width(), m_CaptionSize + m_BorderWidth);
        FillCaptionGradient(painter, area, active, gradient, m_CaptionOrientation == 1);
    } else if (GradientCaptions) {
        if (m_CaptionOrientation == 1)
            FillCaptionGradient(painter, caption, gradient, active, true);
        else
            FillCaptionGradient(painter, caption, active, gradient, false);
    } else {
        painter.fillRect(caption, active);
        painter.setPen(ClassColorToQColor(clBtnShadow));
        if (m_CaptionOrientation == 1)
            painter.drawLine(caption.right(), caption.top(), caption.right(), caption.bottom());
        else
            painter.drawLine(caption.left(), caption.bottom(), caption.right(), caption.bottom());
    }
    // Only orientation 0 shows a title; no rotated text is drawn for a caption at the side.
    if (m_CaptionOrientation != 0 || windowTitle().isEmpty())
        return;
    QFont face = font();
    face.setBold(true);
    painter.setFont(face);
    painter.setPen(Qt::white);
    const QFontMetrics metrics(face);
    // drawText takes the baseline, so the ascent is added to place the top of the text just below
    // the border.
    painter.drawText(m_BorderWidth + 2, m_BorderWidth + 1 + metrics.ascent(), windowTitle());
}

void TCVCustomPaletteForm::PaintSizeGrip(QPainter& painter)
{
    // The grip is drawn in the same rectangle that the mouse handlers test, so picture and hit
    // area stay together.
    DrawSizeGrip(painter, SizeGripRect(), this);
}
