/*
 * Draws a print page scaled into the control and lets the user drag the image on it. Redraw asks
 * the owner's callbacks for sizes, position and image, composes the page in m_Picture and stores
 * the scale and rectangles; paintEvent only copies that picture. The mouse handlers work from
 * these stored values, turn a drag into printer dots, report it and call Redraw. The option,
 * colour and font setters merely store, so Redraw has to follow them before a change shows.
 */
#include "dialogs/CVPrintPreview.h"

#include "files/PrintingLib.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// The outline of a rectangle (right and bottom exclusive) inverted, each
// dot once.
void InvertFrame(QPainter& painter, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    // White inverts only under the XOR mode that the caller has set; in the normal mode this would
    // paint a white frame.
    painter.fillRect(QRect(left, top, right - left, 1), Qt::white);
    if (bottom - top > 1)
        painter.fillRect(QRect(left, bottom - 1, right - left, 1), Qt::white);
    if (bottom - top > 2) {
        // The side columns leave out the corners already done by the rows, because a second XOR
        // would turn those dots back. A 10 x 10 frame inverts 10 + 10 + 8 + 8 = 36 dots.
        painter.fillRect(QRect(left, top + 1, 1, bottom - top - 2), Qt::white);
        if (right - left > 1)
            painter.fillRect(QRect(right - 1, top + 1, 1, bottom - top - 2), Qt::white);
    }
}

} // namespace

TCVCustomPrintPreview::TCVCustomPrintPreview(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // on mere hovering.
    setMouseTracking(true);
}

void TCVCustomPrintPreview::SetCursorFor(int32_t kind, const QCursor& cursor)
{
    // The kind indexes an array of six cursors; kinds outside 0 to 5 are ignored.
    if (kind >= 0 && kind < int32_t(m_Cursors.size()))
        m_Cursors[size_t(kind)] = cursor;
}

int32_t TCVCustomPrintPreview::HitTest(int32_t x, int32_t y) const
{
    if ((m_Options & ppoCentered) == 0 && m_ImageRect.contains(x, y))
        return kPreviewHitImage;
    return 0;
}

void TCVCustomPrintPreview::Redraw()
{
    const int32_t width = this->width();
    const int32_t height = this->height();
    if (m_Picture.size() != size())
        m_Picture = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const QColor face = palette().color(QPalette::Button);
    QPainter painter(&m_Picture);
    m_PaperSize = OnGetPaperSize ? OnGetPaperSize() : QSize();
    if (m_PaperSize.width() <= 0 || m_PaperSize.height() <= 0) {
        painter.fillRect(m_Picture.rect(), face);
        // Empty rectangles contain no point, so HitTest finds no image left over from an earlier
        // page.
        m_PaperRect = m_ImageRect = QRect();
        update();
        return;
    }
    const double paperWidth = m_PaperSize.width();
    const double paperHeight = m_PaperSize.height();
    // The longer paper side decides the scale, less two pixels for the border. A 2000 x 1000 paper
    // in a 402 x 302 control gets 400 / 2000 = 0.2, thus 400 x 200 pixels with its top left at (1,
    // 51).
    m_Scale = paperHeight > paperWidth ? float(height - 2) / float(paperHeight) : float(width - 2) / float(paperWidth);
    const int32_t w = TruncToInt(paperWidth * double(m_Scale));
    const int32_t h = TruncToInt(paperHeight * double(m_Scale));
    m_PaperRect = QRect((width - w - 2) / 2 + 1, (height - h - 2) / 2 + 1, w, h);
    painter.fillRect(m_PaperRect, m_PaperColor);

    m_ImageRect = QRect();
    if (OnGetImagePosition && OnGetImageSize && OnGetImage) {
        const QPoint position = OnGetImagePosition();
        const QSize imageSize = OnGetImageSize();
        // The position is rounded but the size is cut off: at scale 0.2 with the paper starting at
        // pixel 1, dot 13 lands on 1 + 2.6 = 3.6, so pixel 4.
        const int32_t left = int32_t(std::nearbyint(m_PaperRect.left() + position.x() * double(m_Scale)));
        const int32_t top = int32_t(std::nearbyint(m_PaperRect.top() + position.y() * double(m_Scale)));
        const int32_t right = left + TruncToInt(imageSize.width() * double(m_Scale));
        const int32_t bottom = top + TruncToInt(imageSize.height() * double(m_Scale));
        m_ImageRect = QRect(left, top, right - left, bottom - top);
        // With both scale callbacks set, the owner first learns the target size in pixels and its
        // image is then copied unscaled; otherwise the painter stretches the image into the
        // rectangle. The end callback follows even when no image came.
        if (OnStartScalePreview && OnEndScalePreview) {
            OnStartScalePreview(right - left, bottom - top);
            QSize copySize;
            if (const QImage* image = OnGetImage(copySize); image != nullptr && !image->isNull())
                painter.drawImage(QPoint(left, top), *image, QRect(QPoint(0, 0), copySize));
            OnEndScalePreview();
        } else {
            QSize copySize;
            if (const QImage* image = OnGetImage(copySize); image != nullptr && !image->isNull())
                painter.drawImage(m_ImageRect, *image, QRect(QPoint(0, 0), copySize));
        }
    }
    const int32_t L = m_ImageRect.left();
    const int32_t T = m_ImageRect.top();
    // Left plus width gives the exclusive edge that InvertFrame expects; QRect::right() would be
    // one less.
    const int32_t R = L + m_ImageRect.width();
    const int32_t B = T + m_ImageRect.height();
    if (m_Options & ppoFrame) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        InvertFrame(painter, L, T, R, B);
        // Each handle is a 5 x 5 outline centred on a corner dot: with L = 10 it spans 8 to 12.
        // The image's last column is R - 1, so the right handles span R - 3 to R + 1.
        InvertFrame(painter, L - 2, T - 2, L + 3, T + 3);
        InvertFrame(painter, R - 3, T - 2, R + 2, T + 3);
        InvertFrame(painter, L - 2, B - 3, L + 3, B + 2);
        InvertFrame(painter, R - 3, B - 3, R + 2, B + 2);
        // The marks and the caption below need normal drawing again; under XOR they would mix with
        // the page.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (m_Options & ppoCutMarks) {
        // Each mark is 8 pixels long and leaves two pixels free next to the image, on the right R
        // and R + 1.
        const QLine lines[] = {
            {L - 3, T, L - 10, T},         {L, T - 3, L, T - 10},         {R + 2, T, R + 9, T},
            {R - 1, T - 3, R - 1, T - 10}, {L - 3, B - 1, L - 10, B - 1}, {L, B + 2, L, B + 9},
            {R + 2, B - 1, R + 9, B - 1},  {R - 1, B + 2, R - 1, B + 9},
        };
        for (const QLine& line : lines)
            DrawMarkLine(painter, line, Qt::black);
    }
    if ((m_Options & ppoCaption) && OnGetFontSize && OnGetCaption) {
        QFont font(m_CaptionFontName);
        // A size that comes to nothing leaves the font at its default size.
        if (const int32_t points = TruncToInt(OnGetFontSize() * double(m_Scale)); points > 0)
            font.setPointSize(points);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QString caption = OnGetCaption();
        const QFontMetrics metrics(font, &m_Picture);
        const int32_t x = L + (R - L - metrics.horizontalAdvance(caption)) / 2;
        // drawText wants the baseline, so the ascent is added to put the top of the text 15 pixels
        // above the image.
        painter.drawText(QPoint(x, T - 15 + metrics.ascent()), caption);
    }
    // The black border around the paper and the face colour outside it.
    const QRect border(m_PaperRect.left() - 1, m_PaperRect.top() - 1, m_PaperRect.width() + 2,
                       m_PaperRect.height() + 2);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
    // reduction.
    painter.drawRect(border.adjusted(0, 0, -1, -1));
    // These four strips come last because they cover whatever of the image, frame, marks or
    // caption reaches past the paper's border.
    painter.fillRect(QRect(0, 0, width, border.top()), face);
    painter.fillRect(QRect(0, border.bottom() + 1, width, height - border.bottom() - 1), face);
    painter.fillRect(QRect(0, border.top(), border.left(), border.height()), face);
    painter.fillRect(QRect(border.right() + 1, border.top(), width - border.right() - 1, border.height()), face);
    painter.end();
    update();
}

void TCVCustomPrintPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The picture is null until the first Redraw, which normally comes with the first resize
    // event.
    if (m_Picture.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Button));
    else
        painter.drawImage(QPoint(0, 0), m_Picture);
}

void TCVCustomPrintPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Redraw();
}

void TCVCustomPrintPreview::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_PressKind = HitTest(point.x(), point.y());
    if (m_PressKind == kPreviewHitImage && (m_Options & ppoFrame) && (m_Options & ppoAdjustment)) {
        // The owner is told first, so anything it redraws in the callback is already in the start
        // values saved below.
        if (OnBeginAdjusting)
            OnBeginAdjusting();
        m_PressPoint = point;
        m_PressImageTopLeft = m_ImageRect.topLeft();
        m_PressScale = m_Scale;
        m_Dragging = true;
    }
}

void TCVCustomPrintPreview::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_Dragging) {
        if (m_PressKind == kPreviewHitImage && (m_Options & ppoCentered) == 0 && OnSetImagePosition && m_Scale > 0) {
            // The position is worked out from the press point and not from the previous move, so
            // cut-off fractions do not add up. With the paper at 1, the image at 4, a drag of 10
            // pixels and scale 0.5, the result is (4 - 1 + 10) / 0.5 = 26 dots.
            const QPoint position(
                TruncToInt((m_PressImageTopLeft.x() - m_PaperRect.left() + point.x() - m_PressPoint.x()) / double(m_Scale)),
                TruncToInt((m_PressImageTopLeft.y() - m_PaperRect.top() + point.y() - m_PressPoint.y()) / double(m_Scale)));
            OnSetImagePosition(position, false);
            // Redraw asks the owner for the position again, so the picture shows what the owner
            // made of the report.
            Redraw();
        }
        setCursor(m_Cursors[size_t(m_PressKind)]);
    } else {
        // HitTest gives 0 or 5, both valid indexes here; without the frame option the default
        // cursor is shown.
        setCursor((m_Options & ppoFrame) ? m_Cursors[size_t(HitTest(point.x(), point.y()))] : QCursor());
    }
}

void TCVCustomPrintPreview::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_Dragging)
        return;
    // The flag is cleared before the callback, so Dragging() is already false when the owner asks
    // there.
    m_Dragging = false;
    if (OnEndAdjusting)
        OnEndAdjusting();
}
