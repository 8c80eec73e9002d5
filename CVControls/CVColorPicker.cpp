/*
 * Lets the user pick a colour either from a hue ring around a saturation and value triangle or
 * from a square with a hue strip. The mouse handlers choose a zone, ApplyZone writes the integer
 * m_HSV, DeriveColor packs it into m_Color, and FireChange tells the listener. Painting goes
 * through Picture, which calls Render only when m_PictureValid is false or the pixel ratio
 * changed. In the triangle style m_FullRedraw decides between a whole rendering and moving just
 * the marker, so a change that affects more than the marker must set it.
 */
#include "CVControls/CVColorPicker.h"

#include "engine/viewer/FGE_RangeBars.h"
#include "foundation/ColorConversionLib.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Both angles are in radians, and the float precision shows in the corners: this value lies
// slightly above a quarter turn, so its sine is just under 1 and a radius of 44 truncates to 43.
constexpr float kCornerAngle = 1.5707964f;
constexpr long double kThirdTurn = 2.0943951023931954923L;

TClassColor PackClassColor(const TPickerRGB& c)
{
    // Red goes into the low byte here, while PickerRGBToHSV below packs a TEngineColor with red in
    // bits 16 to 23. The two layouts must not be swapped.
    return TClassColor(uint32_t(c.R) | (uint32_t(c.G) << 8) | (uint32_t(c.B) << 16));
}

TPickerRGB UnpackClassColor(TClassColor colour)
{
    const QColor c = ClassColorToQColor(colour);
    return {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())};
}

TPickerRGB Mix(const TPickerRGB& over, const TPickerRGB& under, uint8_t w)
{
    return {MixChannel(over.R, under.R, w), MixChannel(over.G, under.G, w), MixChannel(over.B, under.B, w)};
}

TPickerRGB MarkerColorFor(const TPickerRGB& reference)
{
    return PickerLuminance(reference.R, reference.G, reference.B) > 127.0f ? TPickerRGB{0, 0, 0}
                                                                          : TPickerRGB{255, 255, 255};
}

int32_t Nearest(double x)
{
    // Under the default rounding mode ties go to the even number: 12.5 gives 12 and 13.5 gives 14.
    return int32_t(std::nearbyint(x));
}

QPoint Corner(int32_t radius, long double angle)
{
    // Sine gives x and cosine gives y, so angles run clockwise from the top with y upward. For
    // radius 44 the picker gets A (43, 0), B (-21, 38) and C (-22, -38).
    return QPoint(int32_t(std::trunc(radius * std::sin(angle))), int32_t(std::trunc(radius * std::cos(angle))));
}

double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

double Dot(double ax, double ay, double bx, double by)
{
    return ax * bx + ay * by;
}

double Clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

// A component as the picker hands it to the conversion: the integer percentage as a fraction.
float Fraction(int32_t percent)
{
    return static_cast<float>(percent / 100.0);
}

} // namespace

// Reduces a colour to whole degrees and percentages, so converting back need not give the same
// bytes: grey 128 has V 50, which PickerHSVToRGB turns into 127. SetColor therefore stores the
// given colour itself next to the HSV values.
TPickerHSV PickerRGBToHSV(uint8_t r, uint8_t g, uint8_t b)
{
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    RGBToHSV(TEngineColor((uint32_t(r) << 16) | (uint32_t(g) << 8) | b), hue, saturation, value);
    const int32_t mx = std::max({r, g, b});
    TPickerHSV result;
    result.H = int32_t(std::trunc(double(hue)));
    result.S = int32_t(std::trunc(double(saturation) * 100.0));
    // V comes from the largest byte in integer arithmetic, not from the converted value: 128 * 100
    // / 255 gives 50.
    result.V = mx * 100 / 255;
    return result;
}

TPickerRGB PickerHSVToRGB(float hue, float saturation, float value)
{
    auto channel = [](float x) { return uint8_t(std::clamp(int32_t(std::trunc(double(x) * 255.0)), 0, 255)); };
    // Without saturation the hue has no influence, so the three channels are equal.
    if (saturation == 0.0f) {
        const uint8_t grey = channel(value);
        return {grey, grey, grey};
    }
    double h = hue;
    while (h < 0.0)
        h += 360.0;
    // The hue strip can deliver 360, which must wrap to 0 to stay within the six sectors.
    while (h >= 360.0)
        h -= 360.0;
    h /= 60.0;
    // The whole part selects a 60-degree sector, the rest is the position in it. Hue 120 gives
    // sector 2 with f = 0, so t equals p and, at full saturation and value, the result is pure
    // green.
    const int32_t i = int32_t(std::trunc(h));
    const float f = float(h - i);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (i) {
    case 0: return {channel(value), channel(t), channel(p)};
    case 1: return {channel(q), channel(value), channel(p)};
    case 2: return {channel(p), channel(value), channel(t)};
    case 3: return {channel(p), channel(q), channel(value)};
    case 4: return {channel(t), channel(p), channel(value)};
    default: return {channel(value), channel(p), channel(q)};
    }
}

float PickerLuminance(uint8_t r, uint8_t g, uint8_t b)
{
    // The small constant lifts a borderline grey: 127 yields about 127.001 and already counts as
    // light in MarkerColorFor.
    return 0.3f * r + 0.59f * g + 0.11f * b + 0.001f;
}

// --- TCVCustomColorPicker ---------------------------------------------------

TCVCustomColorPicker::TCVCustomColorPicker(QWidget* parent)
    : QWidget(parent), m_BackgroundColor(clBtnFace), m_Bg(UnpackClassColor(clBtnFace))
{
    // The picture covers the widget, so Qt need not erase it first. Mouse tracking delivers moves
    // without a pressed button, which the colour report in mouseMoveEvent relies on.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    TCVCustomColorPicker::SetDefaultSize();
    TCVCustomColorPicker::LoadRingImage();
    SetColor(clBlack);
}

TCVCustomColorPicker::~TCVCustomColorPicker() = default;

void TCVCustomColorPicker::SetDefaultSize()
{
    SetGeometryValues(134, 132, 44, 65, 6, 12);
}

void TCVCustomColorPicker::LoadRingImage()
{
    SetRingImage(QImage(QStringLiteral(":/controls/115.png")));
}

void TCVCustomColorPicker::SetGeometryValues(int32_t width, int32_t height, int32_t inner, int32_t outer,
                                             int32_t gap, int32_t strip)
{
    resize(width, height);
    m_InnerRadius = inner;
    m_OuterRadius = outer;
    m_Gap = gap;
    m_StripWidth = strip;
    const long double a = kCornerAngle;
    // The corners follow from the inner radius: A is the pure hue, B black and C white. Rendering,
    // marker placement and hit testing share them, so they must be recomputed with the radius.
    m_A = Corner(inner, a);
    m_B = Corner(inner, a - kThirdTurn);
    m_C = Corner(inner, a + kThirdTurn);
    m_FullRedraw = true;
    m_PictureValid = false;
}

void TCVCustomColorPicker::SetRingImage(const QImage& image)
{
    // RingAt reads scan lines as QRgb with plain, not premultiplied, alpha, so this format is
    // required. A picture that failed to load has no pixels and leaves just the background where
    // the ring would be.
    m_Ring = image.convertToFormat(QImage::Format_ARGB32);
    m_FullRedraw = true;
    m_PictureValid = false;
}

void TCVCustomColorPicker::SetStyle(TCVColorPickerStyle style)
{
    m_Style = style;
    m_FullRedraw = true;
    m_PictureValid = false;
    if (!m_Buffer.isNull()) {
        // The triangle rendering skips pixels outside the circle, so what the box style drew there
        // has to be cleared here.
        m_Buffer.fill(ClassColorToQColor(m_BackgroundColor));
        // The picture mixes its edges into the new background too.
        const QRgb p = m_Buffer.pixel(0, 0);
        m_Bg = {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))};
    }
    update();
}

void TCVCustomColorPicker::SetAlpha(uint8_t alpha)
{
    m_Alpha = alpha;
    m_FullRedraw = true;
    m_PictureValid = false;
    update();
}

void TCVCustomColorPicker::SetColor(TClassColor colour)
{
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    m_Color = colour;
    // Inside a change handler the HSV values are kept. A handler that writes back black, for
    // example, would otherwise lose the hue the user chose. The change is announced in nested
    // calls too, so a handler that sets a colour needs a condition that ends the recursion.
    if (m_Nesting == 0) {
        const TPickerRGB c = UnpackClassColor(colour);
        m_HSV = PickerRGBToHSV(c.R, c.G, c.B);
    }
    m_PictureValid = false;
    m_FullRedraw = true;
    update();
    FireChange();
}

void TCVCustomColorPicker::DeriveColor()
{
    if (m_Nesting > 0)
        return;
    m_Color = PackClassColor(PickerHSVToRGB(float(m_HSV.H), Fraction(m_HSV.S), Fraction(m_HSV.V)));
}

void TCVCustomColorPicker::FireChange()
{
    // The guard counts rather than flags, because handlers can nest, and its destructor restores
    // the count even if a handler throws.
    struct Guard {
        int32_t& n;
        explicit Guard(int32_t& count) : n(count) { ++n; }
        ~Guard() { --n; }
    } guard(m_Nesting);
    if (OnColorPickerChange)
        OnColorPickerChange(this);
}

const QImage& TCVCustomColorPicker::Picture(qreal ratio)
{
    // Ratios up to 1 or above 8 are drawn as 1; 1.5 is used as it is.
    const qreal r = ratio > 1.0 && ratio <= 8.0 ? ratio : 1.0;
    if (!m_PictureValid || m_Buffer.devicePixelRatio() != r)
        Render(r);
    return m_Buffer;
}

// --- rendering ---------------------------------------------------------------

void TCVCustomColorPicker::PutPixel(int32_t column, int32_t row, const TPickerRGB& c)
{
    // Clipping here lets markers near an edge run past the buffer without checks in the callers.
    if (column < 0 || row < 0 || column >= m_Buffer.width() || row >= m_Buffer.height())
        return;
    const TPickerRGB out = Mix(c, m_Bg, m_Alpha);
    reinterpret_cast<QRgb*>(m_Buffer.scanLine(row))[column] = qRgb(out.R, out.G, out.B);
}

QRgb TCVCustomColorPicker::RingAt(double column, double row) const
{
    const auto at = [this](int32_t c, int32_t r) -> QRgb {
        // Positions outside the ring picture count as fully transparent, so the blending below can
        // read one pixel past the edge.
        if (c < 0 || r < 0 || c >= m_Ring.width() || r >= m_Ring.height())
            return 0;
        return reinterpret_cast<const QRgb*>(m_Ring.constScanLine(r))[c];
    };
    const double fc = std::floor(column), fr = std::floor(row);
    const int32_t c = int32_t(fc), r = int32_t(fr);
    const double wx = column - fc, wy = row - fr;
    // On a picture of ratio 1 the positions are whole, and the stored pixel is returned unchanged.
    if (wx == 0.0 && wy == 0.0)
        return at(c, r);
    // Between pixels (a high-density picture): weighted with premultiplied colours.
    double sum[4] = {0, 0, 0, 0};
    const QRgb p[4] = {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)};
    const double w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
    for (int32_t i = 0; i < 4; ++i) {
        // Weighting by alpha keeps transparent neighbours from darkening the edge. Halfway between
        // opaque red 255 and a transparent pixel, the red stays 255 and the alpha becomes 128.
        const double a = qAlpha(p[i]) * w[i];
        sum[0] += qRed(p[i]) * a;
        sum[1] += qGreen(p[i]) * a;
        sum[2] += qBlue(p[i]) * a;
        sum[3] += a;
    }
    // With no coverage at all there is nothing to divide by.
    if (sum[3] <= 0.0)
        return 0;
    const auto channel = [&](double v) { return std::clamp(int(std::lround(v / sum[3])), 0, 255); };
    return qRgba(channel(sum[0]), channel(sum[1]), channel(sum[2]), std::clamp(int(std::lround(sum[3])), 0, 255));
}

TPickerRGB TCVCustomColorPicker::RingOverBg(double x, double y) const
{
    const int32_t q = m_OuterRadius;
    const double column = q + x;
    // Picture rows run downward, so y is turned over. With q = 65, buffer row 0 has y = 64 and
    // reads ring row 1.
    const double row = q - y;
    if (column <= -1.0 || row <= -1.0 || column >= m_Ring.width() || row >= m_Ring.height())
        return m_Bg;
    const QRgb p = RingAt(column, row);
    return Mix({uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))}, m_Bg, uint8_t(qAlpha(p)));
}

// Outside the inner radius this gives the ring or the background. Inside, it solves point = B + t
// * (C - B) + t * u * (A - C), where t is the value and u the saturation.
TPickerRGB TCVCustomColorPicker::TrianglePixel(double x, double y) const
{
    const int32_t q = m_OuterRadius;
    const int32_t s = m_InnerRadius;
    const double d2 = x * x + y * y;
    if (d2 > double(s) * s)
        return d2 <= double(q) * q ? RingOverBg(x, y) : m_Bg;
    // The cross product with A - C removes the u term, leaving t alone. For the small picker the
    // point (0, 0) gives 3268 / 4902, about 0.667, and then u = 0.5.
    const double t = Cross(x - m_B.x(), y - m_B.y(), m_A.x() - m_C.x(), m_A.y() - m_C.y()) /
                     Cross(m_C.x() - m_B.x(), m_C.y() - m_B.y(), m_A.x() - m_C.x(), m_A.y() - m_C.y());
    // t = 0 is excluded because u is divided by t next. The negated form also sends a NaN to the
    // background.
    if (!(t > 0.0 && t <= 1.0))
        return m_Bg;
    const double u = ((y - m_B.y()) - t * (m_C.y() - m_B.y())) / (t * (m_A.y() - m_C.y()));
    if (!(u >= 0.0 && u <= 1.0))
        return m_Bg;
    const TPickerRGB colour = PickerHSVToRGB(float(m_HSV.H), float(u), float(t));
    const double column = q + x;
    const double row = q - y;
    uint8_t alpha = 0;
    // Within the inner radius the ring picture's alpha serves as the triangle's coverage.
    if (column > -1.0 && row > -1.0 && column < m_Ring.width() && row < m_Ring.height())
        alpha = uint8_t(qAlpha(RingAt(column, row)));
    return Mix(colour, m_Bg, alpha);
}

// The reverse of the equation in TrianglePixel: s = 1 and v = 1 give corner A, and v = 0 gives
// corner B whatever s is.
QPoint TCVCustomColorPicker::MarkerCentre(double s, double v) const
{
    const double ax = m_A.x(), ay = m_A.y(), bx = m_B.x(), by = m_B.y(), cx = m_C.x(), cy = m_C.y();
    return QPoint(int32_t(std::trunc((cx - bx) * v + bx + v * ((ax - cx) * s))),
                  int32_t(std::trunc((cy - by) * v + by + v * ((ay - cy) * s))));
}

void TCVCustomColorPicker::Render(qreal ratio)
{
    // Rounded up so that a fractional size is covered: 181 logical pixels at ratio 1.25 need 227.
    const QSize pixels(int32_t(std::ceil(width() * ratio)), int32_t(std::ceil(height() * ratio)));
    if (m_Buffer.size() != pixels || m_Buffer.devicePixelRatio() != ratio) {
        m_Buffer = QImage(pixels, QImage::Format_RGB32);
        m_Buffer.setDevicePixelRatio(ratio);
        m_FullRedraw = true;
        m_Buffer.fill(ClassColorToQColor(m_BackgroundColor));
        if (!m_Buffer.isNull()) {
            // The background is read back from the buffer, so blended edges use exactly the colour
            // that was filled in.
            const QRgb p = m_Buffer.pixel(0, 0);
            m_Bg = {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))};
        }
    }
    if (m_Buffer.isNull())
        return;
    if (m_Style == psBox) {
        RenderBox();
    } else {
        // Without a full redraw, the square at the old marker position is first restored, and only
        // then are m_MarkerS and m_MarkerV overwritten. Storing the new position first would leave
        // the old marker standing.
        if (m_FullRedraw)
            RenderTriangleFull();
        else
            RenderTriangleSquare(m_MarkerS, m_MarkerV, false, {});
        m_FullRedraw = false;
        m_MarkerS = m_HSV.S / 100.0;
        m_MarkerV = m_HSV.V / 100.0;
        RenderTriangleSquare(m_MarkerS, m_MarkerV, true, MarkerColorFor(UnpackClassColor(m_Color)));
    }
    m_PictureValid = true;
}

// Device pixels and picker points (y upward, in logical pixels): a pixel's
// centre maps to the point; on a picture of ratio 1 every pixel is one point.
void TCVCustomColorPicker::PointOfPixel(int32_t column, int32_t row, double& x, double& y) const
{
    // At ratio 2 with q = 65, columns 0 and 1 map to x = -65.25 and -64.75, on either side of the
    // logical pixel at -65.
    const double ratio = m_Buffer.devicePixelRatio();
    const int32_t q = m_OuterRadius;
    x = (column + 0.5) / ratio - 0.5 - q;
    y = q - 1 - ((row + 0.5) / ratio - 0.5);
}

void TCVCustomColorPicker::RenderTriangleFull()
{
    const int32_t q = m_OuterRadius;
    for (int32_t row = 0; row < m_Buffer.height(); ++row) {
        double x = 0.0, y = 0.0;
        PointOfPixel(0, row, x, y);
        if (y > q || y < -q)
            continue;
        // Half the chord of the outer circle at this height. Pixels beyond it are skipped and keep
        // the background that Render or SetStyle filled in.
        const double v = std::sqrt(std::abs(double(q) * q - y * y));
        auto* out = reinterpret_cast<QRgb*>(m_Buffer.scanLine(row));
        for (int32_t column = 0; column < m_Buffer.width(); ++column) {
            PointOfPixel(column, row, x, y);
            if (std::abs(x) > v)
                continue;
            const TPickerRGB c = Mix(TrianglePixel(x, y), m_Bg, m_Alpha);
            out[column] = qRgb(c.R, c.G, c.B);
        }
    }

    // The hue marker on the ring, coloured for the ring's lowest point.
    const double r = (q - m_InnerRadius - 1) * 0.5 + m_InnerRadius;
    const double angle = m_HSV.H * std::numbers::pi / 180.0;
    const QPoint m(int32_t(std::trunc(std::sin(angle) * r + 0.5)), int32_t(std::trunc(std::cos(angle) * r + 0.5)));
    RenderMarkerSquare(m, true, MarkerColorFor(TrianglePixel(0, -q)), false);
}

void TCVCustomColorPicker::RenderMarkerSquare(const QPoint& m, bool withMarker, const TPickerRGB& marker,
                                              bool triangle)
{
    // The 9 x 9 logical pixels around the marker point m; its ring is where
    // the squared distance runs from 6 to 20.
    const double ratio = m_Buffer.devicePixelRatio();
    const int32_t q = m_OuterRadius;
    // The right and bottom bounds are exclusive. At ratio 1 with q = 65 and m = (0, 0), columns 61
    // to 69 and rows 60 to 68 are drawn.
    const int32_t left = int32_t(std::floor((q + m.x() - 4) * ratio));
    const int32_t right = int32_t(std::ceil((q + m.x() + 5) * ratio));
    const int32_t top = int32_t(std::floor((q - 1 - m.y() - 4) * ratio));
    const int32_t bottom = int32_t(std::ceil((q - 1 - m.y() + 5) * ratio));
    for (int32_t row = top; row < bottom; ++row)
        for (int32_t column = left; column < right; ++column) {
            double x = 0.0, y = 0.0;
            PointOfPixel(column, row, x, y);
            const double dx = x - m.x(), dy = y - m.y();
            const double d2 = dx * dx + dy * dy;
            const bool ring = withMarker && d2 >= 6.0 && d2 <= 20.0;
            // Pixels off the marker ring are computed anew, so the same loop both draws a marker
            // and, with withMarker false, erases one.
            PutPixel(column, row, ring ? marker : triangle ? TrianglePixel(x, y) : RingOverBg(x, y));
        }
}

void TCVCustomColorPicker::RenderTriangleSquare(double s, double v, bool withMarker, const TPickerRGB& marker)
{
    RenderMarkerSquare(MarkerCentre(s, v), withMarker, marker, true);
}

void TCVCustomColorPicker::RenderBox()
{
    // In device pixels: lines are as wide as one logical pixel holds, the
    // gradients get every device pixel.
    const qreal ratio = m_Buffer.devicePixelRatio();
    const int32_t L = std::max(1, int32_t(std::lround(ratio)));
    const int32_t W = m_Buffer.width();
    const int32_t Hb = m_Buffer.height();
    const int32_t g = int32_t(std::lround(m_Gap * ratio));
    const int32_t w = int32_t(std::lround(m_StripWidth * ratio));
    // The column of the square's right frame. The default size at ratio 1 gives 134 - 6 - 12 - 2 =
    // 114, and h = 130.
    const int32_t a = W - g - w - 2 * L;
    const int32_t h = Hb - 2 * L;
    // Too little room for a square: the buffer keeps what it held.
    if (a < 2 || h < 1)
        return;

    // Frames and the gap.
    const TPickerRGB frame {0x80, 0x80, 0x80};
    const TPickerRGB face = UnpackClassColor(clBtnFace);
    auto frameRect = [&](int32_t left, int32_t right) {
        for (int32_t i = 0; i < L; ++i) {
            for (int32_t x = left; x <= right + L - 1; ++x) {
                PutPixel(x, i, frame);
                PutPixel(x, Hb - 1 - i, frame);
            }
            for (int32_t y = 0; y < Hb; ++y) {
                PutPixel(left + i, y, frame);
                PutPixel(right + i, y, frame);
            }
        }
    };
    frameRect(0, a);
    // At the default size the strip's frame lines stand at columns 119 and 133, and the gap fills
    // 115 to 118.
    frameRect(a + g - L, W - L);
    for (int32_t y = 0; y < Hb; ++y)
        for (int32_t x = a + L; x <= a + g - L - 1; ++x)
            PutPixel(x, y, face);

    // The square and the strip, row by row.
    std::vector<float> saturation(static_cast<size_t>(a));
    for (int32_t i = L; i < a; ++i)
        saturation[size_t(i)] = Fraction(Nearest(double(i) / a * 100.0));
    for (int32_t r = L; r <= Hb - 1 - L; ++r) {
        auto* out = reinterpret_cast<QRgb*>(m_Buffer.scanLine(r));
        const float value = Fraction(100 - Nearest(double(r) / h * 100.0));
        for (int32_t i = L; i < a; ++i) {
            const TPickerRGB c = Mix(PickerHSVToRGB(float(m_HSV.H), saturation[size_t(i)], value), m_Bg, m_Alpha);
            out[i] = qRgb(c.R, c.G, c.B);
        }
        // The hue falls from top to bottom: row 65 of 130 gives 180, row 130 gives 0.
        const TPickerRGB hue = Mix(PickerHSVToRGB(float(360 - Nearest(double(r) / h * 360.0)), 1.0f, 1.0f), m_Bg,
                                   m_Alpha);
        for (int32_t x = a + g; x <= W - 1 - L; ++x)
            out[x] = qRgb(hue.R, hue.G, hue.B);
    }

    // The markers: 9 x 9 glyphs (fuchsia transparent) centred on a pixel. On a
    // high-density picture the glyph's ring is drawn at device resolution: the
    // pixels whose centres lie between 2.5 and 4.6 logical pixels from the
    // marker's centre, which is the glyph's own shape.
    auto drawGlyph = [&](const QString& name, int32_t column, int32_t row) {
        const QImage glyph = LoadControlGlyph(name).toImage().convertToFormat(QImage::Format_RGB32);
        // At ratio 1 the glyph is copied pixel by pixel; the offset of 4 centres its 9 x 9 pixels.
        if (L == 1 && ratio == 1.0) {
            for (int32_t y = 0; y < glyph.height(); ++y) {
                const auto* in = reinterpret_cast<const QRgb*>(glyph.constScanLine(y));
                for (int32_t x = 0; x < glyph.width(); ++x)
                    if ((in[x] & 0xFFFFFFu) != 0xFF00FFu)
                        PutPixel(column - 4 + x, row - 4 + y,
                                 {uint8_t(qRed(in[x])), uint8_t(qGreen(in[x])), uint8_t(qBlue(in[x]))});
            }
            return;
        }
        QRgb ink = 0;
        bool found = false;
        for (int32_t y = 0; y < glyph.height() && !found; ++y)
            for (int32_t x = 0; x < glyph.width() && !found; ++x) {
                const QRgb p = glyph.pixel(x, y);
                // The first pixel that is not fuchsia supplies the colour of the whole drawn ring;
                // a glyph without one draws nothing.
                if ((p & 0xFFFFFFu) != 0xFF00FFu) {
                    ink = p;
                    found = true;
                }
            }
        if (!found)
            return;
        const TPickerRGB c {uint8_t(qRed(ink)), uint8_t(qGreen(ink)), uint8_t(qBlue(ink))};
        // The marker is centred on the block of device pixels that makes up one logical pixel, not
        // on its first pixel.
        const double cx = column + ratio / 2.0;
        const double cy = row + ratio / 2.0;
        const int32_t reach = int32_t(std::ceil(5.0 * ratio));
        for (int32_t y = int32_t(cy) - reach; y <= int32_t(cy) + reach; ++y)
            for (int32_t x = int32_t(cx) - reach; x <= int32_t(cx) + reach; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / ratio;
                if (d > 2.5 && d <= 4.6)
                    PutPixel(x, y, c);
            }
    };
    const TPickerRGB current = UnpackClassColor(m_Color);
    const bool black = PickerLuminance(current.R, current.G, current.B) > 127.0f;
    drawGlyph(black ? QStringLiteral("MARKERBLACK") : QStringLiteral("MARKERWHITE"), Nearest(a * m_HSV.S / 100.0),
              Nearest(h * (100 - m_HSV.V) / 100.0));
    // At the default size the column is 114 + 6 + 6 = 126, the middle of the strip's columns 120
    // to 132.
    drawGlyph(QStringLiteral("MARKERBLACK"), a + g + w / 2, Nearest(h * (360 - m_HSV.H) / 360.0));
}

void TCVCustomColorPicker::paintEvent(QPaintEvent*)
{
    // Rendering waits until a paint needs it, so several changes between two paints cost one
    // rendering.
    const QImage& picture = Picture(devicePixelRatioF());
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

// --- mouse -------------------------------------------------------------------

int32_t TCVCustomColorPicker::RingHueAt(double x, double y) const
{
    // The swapped arguments measure clockwise from the top, as the hue marker does. The point (-1,
    // 0) gives -90 + 360 = 270, and the remainder keeps the result in 0..359.
    return int32_t(std::trunc(std::atan2(x, y) * 180.0 / std::numbers::pi + 360.0)) % 360;
}

// Finds saturation u and value t for a point that may lie outside the triangle. The corners
// surround the origin, so the vector to a corner points away from the opposite edge, and a
// negative dot product means the point is beyond that edge. It is then projected onto the edge and
// clamped to its ends.
void TCVCustomColorPicker::TrianglePointToSV(double x, double y, double& u, double& t) const
{
    const double ax = m_A.x(), ay = m_A.y(), bx = m_B.x(), by = m_B.y(), cx = m_C.x(), cy = m_C.y();
    if (Dot(cx, cy, x - bx, y - by) < 0.0) {
        t = Clamp01(Dot(x - bx, y - by, ax - bx, ay - by) / Dot(ax - bx, ay - by, ax - bx, ay - by));
        u = 1.0;
    } else if (Dot(ax, ay, x - bx, y - by) < 0.0) {
        // Past the edge from black to white: in the small picker (-30, 0) gives t = 2897 / 5777,
        // about 0.50, with no saturation.
        t = Clamp01(Dot(x - bx, y - by, cx - bx, cy - by) / Dot(cx - bx, cy - by, cx - bx, cy - by));
        u = 0.0;
    } else if (Dot(bx, by, x - ax, y - ay) < 0.0) {
        u = Clamp01(Dot(x - cx, y - cy, ax - cx, ay - cy) / Dot(ax - cx, ay - cy, ax - cx, ay - cy));
        t = 1.0;
    } else {
        // Inside the triangle this is the solution used by TrianglePixel, so a pick matches the
        // colour drawn there up to rounding.
        t = Cross(x - bx, y - by, ax - cx, ay - cy) / Cross(cx - bx, cy - by, ax - cx, ay - cy);
        if (t > 0.0) {
            t = std::min(t, 1.0);
            u = Clamp01(((y - by) - t * (cy - by)) / (t * (ay - cy)));
        } else {
            // At the black corner u has no meaning and would be divided by zero.
            t = u = 0.0;
        }
    }
}

void TCVCustomColorPicker::BoxSquareToSV(int32_t X, int32_t Y, int32_t& s, int32_t& v) const
{
    const int32_t Hb = height();
    // Mouse positions are logical pixels, so no ratio enters here. At the default size e is 113,
    // and X = 57 gives 50. A drag beyond the square is clamped: X = 200 still gives 100.
    const int32_t e = width() - m_Gap - m_StripWidth - 3;
    X = std::max(X, 1);
    Y = std::max(Y, 1);
    s = Nearest(double(std::min(e, X)) / e * 100.0);
    v = 100 - Nearest(double(std::min(Hb - 1, Y)) / (Hb - 1) * 100.0);
}

int32_t TCVCustomColorPicker::BoxStripToHue(int32_t Y) const
{
    const int32_t Hb = height();
    Y = std::max(Y, 1);
    // At height 132, Y = 131 or more gives hue 0, and Y = 65 gives 360 - 179 = 181.
    return 360 - Nearest(double(std::min(Hb - 1, Y)) / (Hb - 1) * 360.0);
}

// Zone numbers depend on the style: in the box 0 is the square and 1 the strip, in the triangle
// style 1 is the ring and 2 the area within it. The colour is derived before FireChange so that
// the handler sees the new one.
void TCVCustomColorPicker::ApplyZone(int32_t zone, int32_t X, int32_t Y)
{
    if (m_Style == psBox) {
        if (zone == 0)
            BoxSquareToSV(X, Y, m_HSV.S, m_HSV.V);
        else
            m_HSV.H = BoxStripToHue(Y);
        DeriveColor();
        m_PictureValid = false;
        update();
        FireChange();
        return;
    }
    const int32_t q = m_OuterRadius;
    // Moves the origin to the ring's centre with y upward; with q = 65 the mouse position (66, 66)
    // becomes (0, 0).
    const double x = X - q - 1;
    const double y = q + 1 - Y;
    if (zone == 1) {
        m_HSV.H = RingHueAt(x, y);
        DeriveColor();
        // A new hue recolours the whole triangle. A new saturation or value just moves the marker,
        // so the other branch leaves the flag alone.
        m_FullRedraw = true;
    } else {
        double u = 0.0, t = 0.0;
        TrianglePointToSV(x, y, u, t);
        m_HSV.S = int32_t(std::trunc(u * 100.0 + 0.5));
        m_HSV.V = int32_t(std::trunc(t * 100.0 + 0.5));
        DeriveColor();
    }
    m_PictureValid = false;
    update();
    FireChange();
}

void TCVCustomColorPicker::mousePressEvent(QMouseEvent* event)
{
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    const QPoint p = event->position().toPoint();
    m_Pressed = event->button() == Qt::LeftButton;
    if (m_Style == psBox) {
        const int32_t W = width(), Hb = height();
        // QRect takes both corners as inclusive, and the bounds leave out the frame lines.
        const QRect square(QPoint(1, 1), QPoint(W - m_Gap - m_StripWidth - 4, Hb - 2));
        const QRect strip(QPoint(W - m_StripWidth - 2, 1), QPoint(W - 2, Hb - 2));
        if (m_Pressed && square.contains(p))
            m_BoxZone = 0;
        else if (m_Pressed && strip.contains(p))
            m_BoxZone = 1;
        else {
            m_Pressed = false;
            return;
        }
        // The zone is fixed at the press, so a drag that leaves the square or strip goes on
        // changing the same component.
        ApplyZone(m_BoxZone, p.x(), p.y());
        return;
    }
    const int32_t q = m_OuterRadius;
    const int32_t dx = p.x() - q, dy = p.y() - q;
    if (m_Pressed && dx * dx + dy * dy < (q + 1) * (q + 1)) {
        const double x = p.x() - q - 1, y = q + 1 - p.y();
        // The whole inner disc belongs to the triangle zone; TrianglePointToSV brings points
        // outside the triangle to an edge.
        m_TriangleZone = std::sqrt(x * x + y * y) <= m_InnerRadius ? 2 : 1;
        ApplyZone(m_TriangleZone, p.x(), p.y());
    } else {
        m_Pressed = false;
    }
}

void TCVCustomColorPicker::mouseMoveEvent(QMouseEvent* event)
{
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    const QPoint p = event->position().toPoint();
    if (m_Pressed)
        ApplyZone(m_Style == psBox ? m_BoxZone : m_TriangleZone, p.x(), p.y());
    if (!OnColorPickerMouseMove)
        return;
    // From here on the colour under the pointer is computed with the same conversions as in
    // ApplyZone, but without touching m_HSV. A colour is reported even when hit is false, so a
    // listener must look at hit first.
    bool hit = false;
    TPickerRGB colour;
    if (m_Style == psBox) {
        const int32_t W = width(), Hb = height();
        const QRect square(QPoint(1, 1), QPoint(W - m_Gap - m_StripWidth - 4, Hb - 2));
        const QRect strip(QPoint(W - m_StripWidth - 2, 1), QPoint(W - 2, Hb - 2));
        const bool inSquare = square.contains(p);
        hit = inSquare || strip.contains(p);
        if (inSquare) {
            int32_t s = 0, v = 0;
            BoxSquareToSV(p.x(), p.y(), s, v);
            colour = PickerHSVToRGB(float(m_HSV.H), Fraction(s), Fraction(v));
        } else {
            colour = PickerHSVToRGB(float(BoxStripToHue(p.y())), Fraction(m_HSV.S), Fraction(m_HSV.V));
        }
    } else {
        const int32_t q = m_OuterRadius;
        const int32_t dx = p.x() - q, dy = p.y() - q;
        hit = dx * dx + dy * dy < (q + 1) * (q + 1);
        const double x = p.x() - q - 1, y = q + 1 - p.y();
        if (std::sqrt(x * x + y * y) <= m_InnerRadius) {
            double u = 0.0, t = 0.0;
            TrianglePointToSV(x, y, u, t);
            colour = PickerHSVToRGB(float(m_HSV.H), Fraction(int32_t(std::trunc(u * 100.0 + 0.5))),
                                    Fraction(int32_t(std::trunc(t * 100.0 + 0.5))));
        } else {
            colour = PickerHSVToRGB(float(RingHueAt(x, y)), Fraction(m_HSV.S), Fraction(m_HSV.V));
        }
    }
    OnColorPickerMouseMove(this, hit, PackClassColor(colour));
}

void TCVCustomColorPicker::mouseReleaseEvent(QMouseEvent*)
{
    // Cleared before permission is asked, so a refused edit cannot leave the drag running.
    m_Pressed = false;
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    if (m_Style == psTriangle) {
        // After the marker-only updates of a drag, the next paint renders the triangle and ring
        // completely once.
        m_FullRedraw = true;
        m_PictureValid = false;
    }
    update();
}

void TCVCustomColorPicker::leaveEvent(QEvent*)
{
    // Leaving the widget is reported as no hit, with colour 0 as a filler.
    if (OnColorPickerMouseMove)
        OnColorPickerMouseMove(this, false, 0);
}

// --- the two sizes -----------------------------------------------------------

TCVColorPicker::TCVColorPicker(QWidget* parent) : TCVCustomColorPicker(parent) {}

TCVBigColorPicker::TCVBigColorPicker(QWidget* parent) : TCVCustomColorPicker(parent)
{
    // The base constructor has already applied the small geometry and ring, since a constructor
    // does not reach overrides of a derived class. Both are replaced here and must change
    // together, because the ring picture is addressed from the outer radius.
    TCVBigColorPicker::SetDefaultSize();
    TCVBigColorPicker::LoadRingImage();
}

void TCVBigColorPicker::SetDefaultSize()
{
    // The width and height are 2 * 90 + 1, one pixel for the centre and the outer radius on either
    // side.
    SetGeometryValues(181, 181, 66, 90, 6, 14);
}

void TCVBigColorPicker::LoadRingImage()
{
    SetRingImage(QImage(QStringLiteral(":/controls/116.png")));
}
