/*
 * Gives the controls common ways to ask for edit permission, report exceptions, resolve colours,
 * load glyphs and paint small parts. State that lives between calls is the theme switch, the
 * exception handler, Qt's pixmap cache and the drag window held by the caller. The theme switch is
 * only stored here; the controls read it and choose their own drawing. The painting helpers work
 * on a painter the caller has opened: DrawArrowTriangle restores it, while Draw3DFrame leaves its
 * pen changed.
 */
#include "CVControls/CVControlsLib.h"

#include <QBitmap>
#include <QLabel>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmapCache>
#include <QPolygon>
#include <QRect>

#include <algorithm>

namespace {

bool g_ThemeServices = true;

} // namespace

std::function<void(const QString& message)> ApplicationExceptionHandler;

void HandleApplicationException(const QString& message)
{
    if (ApplicationExceptionHandler)
        ApplicationExceptionHandler(message);
    else
        qWarning("Unhandled exception: %s", qPrintable(message));
}

bool AskAllowEdit(const TAllowEditEvent& handler, QObject* sender)
{
    // The handler gets this by reference, so one that leaves it untouched allows the edit.
    bool allow = true;
    if (handler)
        handler(sender, allow);
    return allow;
}

QColor ClassColorToQColor(TClassColor colour)
{
    // QColor::fromRgb ignores the alpha byte, so the result is opaque.
    return QColor::fromRgb(ColorToARGB(colour));
}

bool ThemeServicesEnabled()
{
    return g_ThemeServices;
}

void SetThemeServicesEnabled(bool enabled)
{
    g_ThemeServices = enabled;
}

QPixmap LoadControlGlyph(const QString& name)
{
    const QString path = QStringLiteral(":/controls/") + name + QStringLiteral(".xpm");
    QPixmap glyph;
    // A cache hit fills glyph and skips the load. A failed load is not cached, so an unknown name
    // is tried again on the next call.
    if (!QPixmapCache::find(path, &glyph) && glyph.load(path))
        QPixmapCache::insert(path, glyph);
    return glyph;
}

void DrawArrowTriangle(QPainter& painter, const QRect& area, int32_t direction, const QColor& colour)
{
    const int32_t left = area.left();
    const int32_t top = area.top();
    const int32_t right = area.left() + area.width();
    const int32_t bottom = area.top() + area.height();
    const int32_t cx = (left + right - 1) / 2;
    const int32_t cy = (top + bottom - 1) / 2;
    // The shorter half of the area sets the size. A 16 x 16 area at 0,0 gives cx = cy = 7, s = 7
    // and d = 21 / 4 - 1 = 4; pointing left, f = 1 and the corners are (4,7), (8,3) and (8,11).
    const int32_t s = std::min(cx - left, cy - top);
    int32_t d = 3 * s / 4 - 1;
    if (d == 0)
        d = 1;
    const bool backward = direction == 0 || direction == 1;
    const int32_t f = backward ? (d + 1) / 3 : d / 3;
    QPolygon points;
    switch (direction) {
    case 0: points << QPoint(cx + f - d, cy) << QPoint(cx + f, cy - d) << QPoint(cx + f, cy + d); break;
    case 1: points << QPoint(cx, cy + f - d) << QPoint(cx - d, cy + f) << QPoint(cx + d, cy + f); break;
    case 2: points << QPoint(cx - f + d, cy) << QPoint(cx - f, cy - d) << QPoint(cx - f, cy + d); break;
    default: points << QPoint(cx, cy - f + d) << QPoint(cx - d, cy - f) << QPoint(cx + d, cy - f); break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(points);
    painter.restore();
}

void DrawButtonStateTint(QPainter& painter, const QRect& face, bool hot, bool pressed)
{
    if (pressed) {
        painter.fillRect(face, QColor(0, 0, 0, 48));
    } else if (hot) {
        QColor tint = QGuiApplication::palette().color(QPalette::Highlight);
        tint.setAlpha(56);
        painter.fillRect(face, tint);
    }
}

void Draw3DFrame(QPainter& painter, const QRect& rect, const QColor& light, const QColor& dark)
{
    if (rect.isEmpty())
        return;
    painter.setPen(light);
    painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    painter.setPen(dark);
    // The dark lines come second, so the top-right and bottom-left corner pixels, shared with the
    // light lines, end up dark.
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

void MoveDragImageWindow(std::unique_ptr<QWidget>& window, const QPixmap& image, const QPoint& global)
{
    if (image.isNull())
        return;
    // The image is used only while the window is made; later calls just move it. The caller must
    // reset the pointer to show another image.
    if (!window) {
        auto* label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                                              | Qt::WindowDoesNotAcceptFocus);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        label->setPixmap(image);
        label->resize(image.size());
        // A shaped window shows only the outline without a compositor.
        if (image.hasAlpha())
            label->setMask(image.mask());
        window.reset(label);
    }
    window->move(global);
    if (!window->isVisible())
        window->show();
}

QPixmap ProgramBadgePixmap(int32_t size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn at 20 x 20 and scaled to the size asked for.
    painter.scale(size / 24.0, size / 24.0);
    // Coordinates lie on a 24-unit grid: a size of 48 doubles them, leaving a margin of 2 units,
    // or 4 pixels, on each side.
    const QRectF badge(2.0, 2.0, 20.0, 20.0);
    QLinearGradient fill(badge.topLeft(), badge.bottomRight());
    fill.setColorAt(0.0, QColor(0xE0, 0x6A, 0x2C));
    fill.setColorAt(1.0, QColor(0x9C, 0x2E, 0x18));
    painter.setPen(QPen(QColor(0x5A, 0x1E, 0x10), 1.0));
    painter.setBrush(fill);
    painter.drawEllipse(badge);
    QPainterPath stroke;
    // One curve from (17,8) to (17,16), pulled left by control points at x = 3, forms an arc open
    // to the right.
    stroke.moveTo(badge.center().x() + 5.0, badge.top() + 6.0);
    stroke.cubicTo(badge.left() + 1.0, badge.top() + 2.0, badge.left() + 1.0, badge.bottom() - 2.0,
                   badge.center().x() + 5.0, badge.bottom() - 6.0);
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);
    return pixmap;
}
