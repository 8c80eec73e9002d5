#pragma once
// The page picture of the print preview: the paper scaled into the control,
// the image on it, its frame with handles, cut marks and caption. The
// control knows no document: it asks its owner through its events for the
// paper size, the image, its position and size in printer dots, and reports
// drags of the image back.

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

// Options (a set: bit masks).
enum TCVPrintPreviewOption : uint8_t {
    ppoFrame = 1,       // the frame and its handles
    ppoCutMarks = 2,
    ppoCaption = 4,
    ppoCentered = 8,    // the image cannot be moved
    ppoAdjustment = 16, // the image can be dragged
};
using TCVPrintPreviewOptions = uint8_t;

// The hit kind of the image rectangle.
inline constexpr int32_t kPreviewHitImage = 5;

class TCVCustomPrintPreview : public QWidget
{
    Q_OBJECT

public:
    explicit TCVCustomPrintPreview(QWidget* parent = nullptr);

    // Paints the page into the control's picture.
    void Redraw();
    // kPreviewHitImage inside the image rectangle unless centred, else 0.
    int32_t HitTest(int32_t x, int32_t y) const;
    void SetCursorFor(int32_t kind, const QCursor& cursor);

    std::function<QSize()> OnGetPaperSize;
    // The image to copy from (nullptr for none); its size in size.
    std::function<const QImage*(QSize& size)> OnGetImage;
    std::function<QPoint()> OnGetImagePosition;
    std::function<QSize()> OnGetImageSize;
    std::function<int32_t()> OnGetFontSize;
    std::function<QString()> OnGetCaption;
    std::function<void(float newScale)> OnSetImageScale;
    std::function<void(QPoint newPosition, bool centered)> OnSetImagePosition;
    std::function<void()> OnBeginAdjusting;
    std::function<void()> OnEndAdjusting;
    std::function<void(int32_t width, int32_t height)> OnStartScalePreview;
    std::function<void()> OnEndScalePreview;

    QColor PaperColor() const { return m_PaperColor; }
    void SetPaperColor(const QColor& colour) { m_PaperColor = colour; }
    TCVPrintPreviewOptions Options() const { return m_Options; }
    void SetOptions(TCVPrintPreviewOptions options) { m_Options = options; }
    QString CaptionFontName() const { return m_CaptionFontName; }
    void SetCaptionFontName(const QString& name) { m_CaptionFontName = name; }

    // What the last Redraw worked out (control pixels; the scale in control
    // pixels per dot).
    float Scale() const { return m_Scale; }
    QRect PaperRect() const { return m_PaperRect; }
    QRect ImageRect() const { return m_ImageRect; }
    bool Dragging() const { return m_Dragging; }
    // The picture as last drawn.
    const QImage& Picture() const { return m_Picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSize m_PaperSize;
    float m_Scale = 0;
    QRect m_PaperRect;
    QRect m_ImageRect;
    bool m_Dragging = false;
    int32_t m_PressKind = 0;
    QPoint m_PressPoint;
    QPoint m_PressImageTopLeft;
    float m_PressScale = 0;
    std::array<QCursor, 6> m_Cursors;
    QColor m_PaperColor = Qt::white;
    TCVPrintPreviewOptions m_Options = 0;
    QString m_CaptionFontName = QStringLiteral("Tahoma");
    QImage m_Picture;
};

class TCVPrintPreview : public TCVCustomPrintPreview
{
    Q_OBJECT

public:
    using TCVCustomPrintPreview::TCVCustomPrintPreview;
};
