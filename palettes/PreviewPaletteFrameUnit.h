#pragma once
// The navigator: a thumbnail of the active document with a rectangle around
// the part its window shows (dragging the rectangle scrolls the view), a zoom
// edit, a zoom bar and two zoom buttons; it also carries the view commands of
// the View menu. The unit also builds the document thumbnails: a small
// picture of a document over the transparency checkerboard or a solid
// background, and its pixels written row by row.

#include "palettes/CVPaletteFrame.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>

class QIODevice;
class QLineEdit;
class QMenu;
class QToolButton;
class TCVDocumentContext;
class TCVDocumentWindowAccess;
class TCVSizeGrip;
class TCVTrackBar;
class TFGEBackBuffer;
class TFGERotableImageViewer;

// ---- Document thumbnails

// Every pixel gets its checkerboard colour (cells of 2^sizeShift pixels, the
// colours of the style), opaque.
void FillTransparencyCheckerboard(TFGEBackBuffer* buffer, int32_t sizeShift, int32_t style);
// Every pixel that is not fully opaque is put over its checkerboard colour
// and made opaque.
void BlendOverCheckerboard(TFGEBackBuffer* buffer, int32_t sizeShift, int32_t style);
// The same with the options TransparentSquareSize and TransparentSquareColor.
void FillTransparencyCheckerboard(TFGEBackBuffer* buffer);
void BlendOverCheckerboard(TFGEBackBuffer* buffer);
// A thumbnail of width x height (BGRA, plain memory): over the background
// when any of its alpha bits is set, else over the checkerboard; from the
// view's own picture or a fresh composite. Nil without a document.
std::unique_ptr<TFGEBackBuffer> CreateDocumentThumbnail(TCVDocumentContext* context, int32_t width, int32_t height,
                                                        uint32_t background, bool fromView);
// Rows from the top: mode 0 blue, green, red per pixel; mode 1 the pixels as
// stored; other modes and an empty buffer write nothing.
void WriteThumbnailPixels(const TFGEBackBuffer* buffer, QIODevice& stream, int32_t mode);

// ---- The navigator

// The zoom bar's factors Z[1..600] and the zoom buttons' steps.
struct TPreviewZoomStep
{
    int32_t Position;
    float Factor;
};
const std::array<float, 601>& PreviewZoomTable();
const std::array<TPreviewZoomStep, 16>& PreviewZoomSteps();
// The zoom bar position for a scale; current when none fits.
int32_t ZoomBarPositionForScale(float scale, int32_t current);
// The thumbnail's factor for a preview of pw x ph and a document of dw x dh.
float PreviewThumbnailFactor(int32_t pw, int32_t ph, int32_t dw, int32_t dh, bool oversize);

class TPreviewImage;

class TPreviewPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TPreviewPaletteFrame(QWidget* parent = nullptr);
    // Writes the three options back.
    ~TPreviewPaletteFrame() override;

    void AttachActiveDocument();
    void DetachDocument();
    void RebuildPreview();
    void ViewChanged(bool force);
    float GetZoomStep(bool down) const;
    void ZoomInBtnClick();
    void ZoomOutBtnClick();
    void ZoomDocument(int32_t kind, float factor);
    void SetDocumentZoom(int32_t kind, float factor);
    void FitToWindow();
    void ZoomToPrintSize();
    void CenterView();
    void UpdateZoomDisplay();
    void SetZoomBarFromScale(float scale);
    void ApplyZoomEdit();
    void PaintPreview(bool rebuild, bool force);
    void MenuPaletteOptionsClick();

    TCVDocumentWindowAccess* DocumentWindow() const { return m_Window; }
    QLineEdit* ZoomEdit() const { return m_ZoomEdit; }
    TCVTrackBar* ZoomBar() const { return m_ZoomBar; }
    QToolButton* ZoomInBtn() const { return m_ZoomInBtn; }
    QToolButton* ZoomOutBtn() const { return m_ZoomOutBtn; }
    QWidget* PreviewImg() const;
    const QImage& PreviewBitmap() const { return m_Preview; }
    const TFGEBackBuffer* Thumbnail() const { return m_Thumbnail.get(); }
    bool Dragging() const { return m_Dragging; }
    int32_t FrameSize() const { return m_FrameSize; }
    void SetFrameSize(int32_t size) { m_FrameSize = size; }
    uint32_t FrameColor() const { return m_FrameColor; }
    void SetFrameColor(uint32_t colour) { m_FrameColor = colour; }
    bool Oversize() const { return m_OversizeOption; }
    void SetOversize(bool value) { m_OversizeOption = value; }

    // The mouse over the preview (its coordinates).
    void PreviewImgMouseDown(const QPoint& point);
    void PreviewImgMouseMove(const QPoint& point);
    void PreviewImgMouseUp();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TFGERotableImageViewer* Viewer() const;
    bool CanChangeView() const;
    void BeginUpdate() { ++m_UpdateCount; }
    void EndUpdate() { --m_UpdateCount; }
    void SetZoomControlsEnabled(bool enabled);
    void ClearPreview();
    void DrawViewRectangle(int32_t ox, int32_t oy, float r);
    // The hit rectangle of the thumbnail (grown in oversize mode).
    QRect HitRect() const;
    int32_t OversizeMargin() const;
    bool OversizeActive() const;

    TPreviewImage* m_PreviewImg = nullptr;
    QLineEdit* m_ZoomEdit = nullptr;
    TCVTrackBar* m_ZoomBar = nullptr;
    QWidget* m_ZoomBevel = nullptr;
    QToolButton* m_ZoomInBtn = nullptr;
    QToolButton* m_ZoomOutBtn = nullptr;
    TCVSizeGrip* m_SizeGrip = nullptr;
    QMenu* m_Menu = nullptr;
    TCVDocumentWindowAccess* m_Window = nullptr;
    bool m_Dragging = false;
    QPoint m_LastPoint;
    int32_t m_UpdateCount = 0;
    int32_t m_FrameSize = 1;
    // Red low, as the options keep colours.
    uint32_t m_FrameColor = 16733258;
    bool m_OversizeOption = true;
    std::unique_ptr<TFGEBackBuffer> m_Thumbnail;
    QImage m_Preview;
};

extern TPreviewPaletteFrame* PreviewPaletteFrame;
