// Draws the artwork of the About window and start-up splash (414 x 292, 24 bits)
// and writes it as a PNG: a sheet of paper with watercolour strokes and a paint
// splash rising above its top edge. Everything outside the sheet has the key
// colour of the top-left pixel, which the window cuts away, so the sheet's
// outline is drawn without smoothing and no pixel of the sheet has the key
// colour. Every value comes from fixed seeds: each run writes the same image.
//
// The program keeps the result in resources/dialogs/ABOUT10000.png; run
// "MakeAboutArtwork resources/dialogs/ABOUT10000.png" after changing this file.

#include "FactoryHash.h"
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int Width = 414;
constexpr int Height = 292;
constexpr QRgb KeyColor = 0xFFFF00FF;  // magenta: never a colour of the artwork

double Unit(uint32_t x, uint32_t y, uint32_t seed)
{
    return (Hash(x, y, seed) & 0xFFFF) / 65535.0;
}

// Smooth value noise with the given cell size.
double Noise(double x, double y, double cell, uint32_t seed)
{
    const double fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(fx - ix), ty = smooth(fy - iy);
    auto at = [&](int a, int b) { return Unit(uint32_t(a), uint32_t(b), seed); };
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// The sheet: a rounded card below a margin, with a round splash of paint that
// rises above the card's top edge on the right.
QPainterPath SheetOutline()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(6, 34, Width - 12, Height - 40), 22, 22);
    QPainterPath splash;
    splash.addEllipse(QPointF(318, 58), 56, 54);
    splash.addEllipse(QPointF(262, 40), 16, 16);
    splash.addEllipse(QPointF(372, 22), 10, 10);
    splash.addEllipse(QPointF(228, 24), 6, 6);
    return path.united(splash);
}

void PaintPaper(QImage& image)
{
    for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const double grain = Noise(x, y, 3.0, 11) * 0.6 + Noise(x, y, 9.0, 12) * 0.4;
            const double fibre = Noise(x * 0.25, y * 2.0, 6.0, 13);
            const double shade = 0.93 + grain * 0.05 + fibre * 0.02;
            row[x] = qRgb(int(252 * shade), int(246 * shade), int(232 * shade));
        }
    }
}

// A broad stroke along a curve: overlapping soft dabs whose size and strength
// wander along the way, as a wet brush leaves them.
void PaintStroke(QPainter& painter, const QPainterPath& curve, const QColor& colour, double size, uint32_t seed)
{
    const int dabs = 260;
    for (int i = 0; i <= dabs; ++i) {
        const double t = double(i) / dabs;
        const QPointF point = curve.pointAtPercent(t);
        const double wobble = Noise(t * 40.0, 0, 4.0, seed);
        const double radius = size * (0.55 + 0.45 * std::sin(t * 3.14159265358979)) * (0.8 + 0.4 * wobble);
        QRadialGradient dab(point, radius);
        QColor inner = colour, outer = colour;
        inner.setAlphaF(0.10 + 0.06 * wobble);
        outer.setAlphaF(0.0);
        dab.setColorAt(0.0, inner);
        dab.setColorAt(0.7, inner);
        dab.setColorAt(1.0, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dab);
        painter.drawEllipse(point, radius, radius);
    }
}

void PaintArtwork(QImage& image)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath wash;
    wash.moveTo(-20, 150);
    wash.cubicTo(90, 80, 180, 170, 300, 110);
    wash.cubicTo(360, 80, 400, 120, 440, 100);
    PaintStroke(painter, wash, QColor(70, 120, 170), 46, 21);

    QPainterPath ochre;
    ochre.moveTo(20, 70);
    ochre.cubicTo(80, 40, 150, 100, 230, 66);
    PaintStroke(painter, ochre, QColor(214, 150, 60), 26, 22);

    QPainterPath green;
    green.moveTo(60, 170);
    green.cubicTo(130, 130, 200, 190, 270, 150);
    PaintStroke(painter, green, QColor(96, 150, 96), 18, 23);

    // The splash: a deep red pool, darker at its rim where the pigment settled.
    QRadialGradient pool(QPointF(318, 58), 58);
    pool.setColorAt(0.0, QColor(205, 70, 58));
    pool.setColorAt(0.8, QColor(184, 52, 46));
    pool.setColorAt(1.0, QColor(140, 34, 34));
    painter.setPen(Qt::NoPen);
    painter.setBrush(pool);
    painter.drawEllipse(QPointF(318, 58), 56, 54);
    painter.setBrush(QColor(184, 52, 46));
    painter.drawEllipse(QPointF(262, 40), 16, 16);
    painter.drawEllipse(QPointF(372, 22), 10, 10);
    painter.drawEllipse(QPointF(228, 24), 6, 6);
    // A brush lying across the splash: the handle and the ferrule.
    painter.setBrush(QColor(92, 58, 36));
    painter.save();
    painter.translate(318, 58);
    painter.rotate(-32);
    painter.drawRoundedRect(QRectF(-6, -5, 96, 10), 5, 5);
    painter.setBrush(QColor(190, 190, 196));
    painter.drawRect(QRectF(-26, -6, 20, 12));
    painter.setBrush(QColor(60, 40, 30));
    QPainterPath tip;
    tip.moveTo(-26, -6);
    tip.cubicTo(-40, -6, -52, -1, -58, 0);
    tip.cubicTo(-52, 1, -40, 6, -26, 6);
    tip.closeSubpath();
    painter.drawPath(tip);
    painter.restore();

    // A quiet band at the bottom for the texts the window writes on it.
    QLinearGradient band(0, 196, 0, 286);
    band.setColorAt(0.0, QColor(255, 252, 244, 0));
    band.setColorAt(0.25, QColor(255, 252, 244, 200));
    band.setColorAt(1.0, QColor(255, 252, 244, 230));
    painter.setBrush(band);
    painter.drawRect(QRectF(0, 196, Width, 96));
    painter.setBrush(QColor(150, 120, 90));
    painter.drawRect(QRectF(24, 206, 366, 1));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeAboutArtwork <file.png>\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    QImage paper(Width, Height, QImage::Format_RGB32);
    PaintPaper(paper);
    PaintArtwork(paper);

    // The outline without smoothing: inside the sheet the artwork, outside it
    // the key colour, and never the key colour inside.
    QImage mask(Width, Height, QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(SheetOutline(), Qt::white);
    }
    QImage out(Width, Height, QImage::Format_RGB888);
    for (int y = 0; y < Height; ++y) {
        const auto* art = reinterpret_cast<const QRgb*>(paper.constScanLine(y));
        const auto* inside = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        uint8_t* target = out.scanLine(y);
        for (int x = 0; x < Width; ++x) {
            QRgb colour = (inside[x] & 0xFFFFFF) != 0 ? art[x] : KeyColor;
            if ((inside[x] & 0xFFFFFF) != 0 && (colour | 0xFF000000) == KeyColor)
                colour = qRgb(254, 0, 255);
            target[x * 3] = uint8_t(qRed(colour));
            target[x * 3 + 1] = uint8_t(qGreen(colour));
            target[x * 3 + 2] = uint8_t(qBlue(colour));
        }
    }
    if (!out.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "MakeAboutArtwork: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
