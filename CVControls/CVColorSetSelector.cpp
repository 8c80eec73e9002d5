/*
 * Lays out, scrolls, paints and hit-tests a grid of swatches. A new swatch size, count or widget
 * size goes through Relayout, which sets the bar's range and returns to the top; a move of the bar
 * sets m_ScrollOffset and renders again. RenderBuffer asks OnSwatchDraw for the colours and keeps
 * the pixels, and painting only copies them, so after the owner's colours change update() alone
 * still shows the old ones. Cell rectangles are in content coordinates; subtracting m_ScrollOffset
 * gives buffer coordinates.
 */
#include "CVControls/CVColorSetSelector.h"

#include "CVControls/CVGaugeBar.h"
#include "engine/viewer/FGE_RangeBars.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int32_t kGaugeWidth = 16;

} // namespace

TCVCustomColorSetSelector::TCVCustomColorSetSelector(QWidget* parent) : QWidget(parent), m_Color(clBtnFace)
{
    setMouseTracking(true);
    m_GaugeBar = new TCVGaugeBar(this);
    m_GaugeBar->SetKind(sbVertical);
    m_GaugeBar->SetBorderStyle(bsNone);
    m_GaugeBar->SetBackgnd(bgPattern);
    m_GaugeBar->SetShowHandleGrip(true);
    m_GaugeBar->SetLoading(true); // the range 0..0 of an empty grid
    m_GaugeBar->SetMax(0);
    m_GaugeBar->SetLoading(false);
    m_GaugeBar->setEnabled(false);
    m_GaugeBar->setGeometry(width() - kGaugeWidth - 1, 1, kGaugeWidth, std::max(0, height() - 2));
    // Attached after the setup calls above. Relayout raises m_UpdateCount while it adjusts the
    // bar, so its own changes do not render a half-finished layout from here.
    m_GaugeBar->OnChange = [this](TArrowBar*) {
        if (m_UpdateCount > 0)
            return;
        m_ScrollOffset = m_GaugeBar->Position();
        RenderBuffer();
        update();
    };
}

TCVCustomColorSetSelector::~TCVCustomColorSetSelector() = default;

void TCVCustomColorSetSelector::SetSwatchSize(int32_t size)
{
    m_SwatchSize = size;
    Relayout(true);
}

void TCVCustomColorSetSelector::SetSwatchCount(int32_t count)
{
    m_SwatchCount = count;
    // There is no test for an unchanged count: setting the same one again fetches the colours
    // anew, but also scrolls to the top. SetColor renders again and keeps the offset.
    Relayout(true);
}

void TCVCustomColorSetSelector::SetBorderColor(TClassColor colour)
{
    m_BorderColor = colour;
    update();
}

void TCVCustomColorSetSelector::SetColor(TClassColor colour)
{
    m_Color = colour;
    RenderBuffer();
    update();
}

int32_t TCVCustomColorSetSelector::VisibleWidth() const
{
    // Two pixels are left of the picture, and the bar and one more pixel right of it: a width of
    // 200 leaves 181, ending where the bar begins.
    return width() - kGaugeWidth - 3;
}

int32_t TCVCustomColorSetSelector::Columns() const
{
    // A control narrower than one swatch still shows one column, not a division by zero.
    if (m_SwatchCount <= 0 || m_SwatchSize <= 0)
        return 0;
    return std::max(1, VisibleWidth() / m_SwatchSize);
}

int32_t TCVCustomColorSetSelector::ContentHeight() const
{
    const int32_t columns = Columns();
    if (columns <= 0)
        return 0;
    const int32_t rows = m_SwatchCount / columns + (m_SwatchCount % columns != 0 ? 1 : 0);
    // Neighbouring rows share one line: 40 swatches of size 12 in 15 columns take 3 rows, so 3 *
    // 11 + 1 = 34.
    return rows * (m_SwatchSize - 1) + 1;
}

QRect TCVCustomColorSetSelector::CellRect(int32_t index, int32_t columns) const
{
    const int32_t x = (index % columns) * m_SwatchSize;
    // With size 12 and 15 columns, index 17 is column 2 of row 1, at (24, 11).
    const int32_t y = (index / columns) * (m_SwatchSize - 1);
    return QRect(x, y, m_SwatchSize, m_SwatchSize);
}

QRect TCVCustomColorSetSelector::ColourRect(int32_t index, int32_t columns) const
{
    const QRect cell = CellRect(index, columns);
    // For that cell the colour covers 11 by 10 pixels from (24, 12). The cell's bottom line stays
    // white as the top line of the next row.
    return QRect(cell.x(), cell.y() + 1, m_SwatchSize - 1, m_SwatchSize - 2);
}

QRect TCVCustomColorSetSelector::VisibleBand() const
{
    return QRect(0, m_ScrollOffset, VisibleWidth(), height() - 2);
}

void TCVCustomColorSetSelector::Relayout(bool repaint)
{
    const int32_t content = ContentHeight();
    ++m_UpdateCount;
    if (height() - 2 < content) {
        // Content of 34 in a control 22 high shows 20 lines, so the maximum is 14 and the last
        // position ends exactly at the content's end.
        m_GaugeBar->SetMax(content - height() + 2);
        m_GaugeBar->setEnabled(true);
    } else {
        m_GaugeBar->setEnabled(false);
        m_GaugeBar->SetLoading(true);
        m_GaugeBar->SetMax(0);
        m_GaugeBar->SetLoading(false);
    }
    m_GaugeBar->SetPosition(0);
    // Set directly, because OnChange ignores the bar while m_UpdateCount is raised.
    m_ScrollOffset = 0;
    --m_UpdateCount;
    if (repaint) {
        RenderBuffer();
        update();
    }
}

void TCVCustomColorSetSelector::RenderBuffer()
{
    const QSize size(std::max(0, VisibleWidth()), std::max(0, height() - 2));
    if (m_Buffer.size() != size)
        m_Buffer = QImage(size, QImage::Format_RGB32);
    if (m_Buffer.isNull())
        return;
    m_Buffer.fill(ClassColorToQColor(m_Color));
    const int32_t columns = Columns();
    if (m_SwatchCount < 1 || columns <= 0)
        return;
    const QRect band = VisibleBand();
    QPainter painter(&m_Buffer);
    // Only the rows that meet the visible band.
    const int32_t step = std::max(1, m_SwatchSize - 1);
    // May start a row early, which the empty intersections below skip: at offset 40 and size 12,
    // 28 / 11 gives row 2, though row 3 is the first visible. The step is at least 1, so one-pixel
    // swatches do not divide by zero.
    const int32_t firstRow = std::max(0, (band.top() - m_SwatchSize) / step);
    for (int32_t i = firstRow * columns; i < m_SwatchCount; ++i) {
        const QRect cell = CellRect(i, columns) & band;
        // Cell tops never decrease with the index, so the remaining swatches lie below the band
        // too.
        if (CellRect(i, columns).top() > band.bottom())
            break;
        if (!cell.isEmpty())
            painter.fillRect(cell.translated(0, -m_ScrollOffset), Qt::white);
        const QRect colour = ColourRect(i, columns) & band;
        // The owner is asked only for swatches with a visible coloured part.
        if (colour.isEmpty())
            continue;
        uint8_t r = 0, g = 0, b = 0;
        if (OnSwatchDraw)
            OnSwatchDraw(this, i, r, g, b);
        painter.fillRect(colour.translated(0, -m_ScrollOffset), QColor(r, g, b));
    }
}

const QImage& TCVCustomColorSetSelector::Picture()
{
    if (m_Buffer.size() != QSize(std::max(0, VisibleWidth()), std::max(0, height() - 2)))
        RenderBuffer();
    return m_Buffer;
}

int32_t TCVCustomColorSetSelector::SwatchAt(int32_t x, int32_t y) const
{
    const int32_t columns = Columns();
    if (m_SwatchCount <= 0 || columns <= 0)
        return -1;
    const QRect band = VisibleBand();
    // Uses the same clipped rectangles as the drawing, so white lines and swatches scrolled out of
    // view give -1.
    for (int32_t i = 0; i < m_SwatchCount; ++i)
        if ((ColourRect(i, columns) & band).translated(0, -m_ScrollOffset).contains(x, y))
            return i;
    return -1;
}

void TCVCustomColorSetSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ClassColorToQColor(m_Color));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ClassColorToQColor(m_BorderColor));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawImage(2, 1, Picture());
}

void TCVCustomColorSetSelector::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // Undoes the (2, 1) offset at which paintEvent draws the picture.
    const int32_t index = SwatchAt(p.x() - 2, p.y() - 1);
    if (index != -1 && OnSwatchSelect)
        OnSwatchSelect(this, index);
}

void TCVCustomColorSetSelector::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int32_t index = SwatchAt(p.x() - 2, p.y() - 1);
    // Misses are reported as well, so the owner can clear what it showed for the last swatch.
    if (OnSwatchMouseMove)
        OnSwatchMouseMove(this, index != -1, index);
}

void TCVCustomColorSetSelector::leaveEvent(QEvent*)
{
    if (OnSwatchMouseMove)
        OnSwatchMouseMove(this, false, -1);
}

void TCVCustomColorSetSelector::resizeEvent(QResizeEvent*)
{
    m_GaugeBar->setGeometry(width() - kGaugeWidth - 1, 1, kGaugeWidth, std::max(0, height() - 2));
    // Nothing is rendered here; Picture() rebuilds the buffer at the next paint when its size no
    // longer fits.
    Relayout(false);
}
