#pragma once

// The colour picker: a hue ring around a saturation/value triangle, or a
// saturation/value square with a hue strip beside it. The picture is rendered
// row by row into a buffer of the control's size; a drag inside the triangle
// redraws only the two small squares of the old and the new marker.
//
// The picker keeps its own integer hue (degrees), saturation and value
// (percentages) and converts with truncation, so a colour set from outside
// and read back may move by one level.

#include "CVControls/CVControlsLib.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

enum TCVColorPickerStyle : uint8_t { psTriangle = 0, psBox = 1 };

using TCVColorPickerMouseMoveEvent = std::function<void(QObject* sender, bool colorHit, TClassColor color)>;

struct TPickerHSV
{
    int32_t H = 0; // degrees 0..359
    int32_t S = 0; // percent 0..100
    int32_t V = 0; // percent 0..100
};

struct TPickerRGB
{
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
};

// Hue, saturation and value of a colour, each truncated to an integer.
TPickerHSV PickerRGBToHSV(uint8_t r, uint8_t g, uint8_t b);
// hue in degrees (any value; brought into 0..360), saturation and value 0..1;
// each channel truncated.
TPickerRGB PickerHSVToRGB(float hue, float saturation, float value);
// (w a + (255 - w) b) div 256.
inline uint8_t MixChannel(uint8_t a, uint8_t b, uint8_t w)
{
    return uint8_t((uint32_t(w) * a + uint32_t(255 - w) * b) >> 8);
}
float PickerLuminance(uint8_t r, uint8_t g, uint8_t b);

class TCVCustomColorPicker : public QWidget
{
public:
    explicit TCVCustomColorPicker(QWidget* parent = nullptr);
    ~TCVCustomColorPicker() override;

    TCVColorPickerStyle Style() const { return m_Style; }
    void SetStyle(TCVColorPickerStyle style);
    TClassColor BackgroundColor() const { return m_BackgroundColor; }
    // Taken into use when the buffer is resized or the style set.
    void SetBackgroundColor(TClassColor colour) { m_BackgroundColor = colour; }
    uint8_t Alpha() const { return m_Alpha; }
    void SetAlpha(uint8_t alpha);

    // Red in the low byte.
    TClassColor Color() const { return m_Color; }
    void SetColor(TClassColor colour);
    int32_t H() const { return m_HSV.H; }
    int32_t S() const { return m_HSV.S; }
    int32_t V() const { return m_HSV.V; }

    // Geometry: inner and outer ring radius, gap and hue-strip width of the box style.
    int32_t InnerRadius() const { return m_InnerRadius; }
    int32_t OuterRadius() const { return m_OuterRadius; }
    int32_t Gap() const { return m_Gap; }
    int32_t StripWidth() const { return m_StripWidth; }
    // The triangle's corners (picker coordinates, y upward): pure hue, black, white.
    QPoint CornerA() const { return m_A; }
    QPoint CornerB() const { return m_B; }
    QPoint CornerC() const { return m_C; }

    // The rendered picture (rendered first when it is out of date), at the given
    // device pixel ratio (that many pixels per logical pixel).
    const QImage& Picture(qreal ratio = 1.0);

    std::function<void(QObject* sender)> OnColorPickerChange;
    TCVColorPickerMouseMoveEvent OnColorPickerMouseMove;
    TAllowEditEvent OnAllowEdit;

protected:
    virtual void SetDefaultSize();
    virtual void LoadRingImage();
    void SetGeometryValues(int32_t width, int32_t height, int32_t inner, int32_t outer, int32_t gap,
                           int32_t strip);
    void SetRingImage(const QImage& image);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Saturation (u) and value (t) of a triangle point, clamped onto the triangle.
    void TrianglePointToSV(double x, double y, double& u, double& t) const;
    int32_t RingHueAt(double x, double y) const;
    void BoxSquareToSV(int32_t X, int32_t Y, int32_t& s, int32_t& v) const;
    int32_t BoxStripToHue(int32_t Y) const;
    void ApplyZone(int32_t zone, int32_t X, int32_t Y);
    void DeriveColor();
    void FireChange();

    void Render(qreal ratio);
    void RenderTriangleFull();
    // The 9 x 9 square around a saturation/value marker position; with a marker colour its ring.
    void RenderTriangleSquare(double s, double v, bool withMarker, const TPickerRGB& marker);
    void RenderBox();
    // The triangle colour, the ring or the background at one picker point, before the final mixing.
    TPickerRGB TrianglePixel(double x, double y) const;
    TPickerRGB RingOverBg(double x, double y) const;
    // The ring image at a fractional position (between pixels on a high-density picture).
    QRgb RingAt(double column, double row) const;
    void PointOfPixel(int32_t column, int32_t row, double& x, double& y) const;
    // The 9 x 9 square around marker point m (triangle or ring below), with the marker's ring.
    void RenderMarkerSquare(const QPoint& m, bool withMarker, const TPickerRGB& marker, bool triangle);
    void PutPixel(int32_t column, int32_t row, const TPickerRGB& c);
    QPoint MarkerCentre(double s, double v) const;

    TCVColorPickerStyle m_Style = psTriangle;
    TClassColor m_BackgroundColor;
    uint8_t m_Alpha = 255;
    TClassColor m_Color = 0;
    TPickerHSV m_HSV;

    int32_t m_InnerRadius = 44;
    int32_t m_OuterRadius = 65;
    int32_t m_Gap = 6;
    int32_t m_StripWidth = 12;
    QPoint m_A, m_B, m_C;

    QImage m_Buffer;
    QImage m_Ring;
    bool m_PictureValid = false;
    bool m_FullRedraw = true;
    TPickerRGB m_Bg;
    double m_MarkerS = 0.0;
    double m_MarkerV = 0.0;
    bool m_Pressed = false;
    int32_t m_TriangleZone = 2;
    int32_t m_BoxZone = 0;
    int32_t m_Nesting = 0;
};

class TCVColorPicker : public TCVCustomColorPicker
{
public:
    explicit TCVColorPicker(QWidget* parent = nullptr);
};

class TCVBigColorPicker : public TCVCustomColorPicker
{
public:
    explicit TCVBigColorPicker(QWidget* parent = nullptr);

protected:
    void SetDefaultSize() override;
    void LoadRingImage() override;
};
