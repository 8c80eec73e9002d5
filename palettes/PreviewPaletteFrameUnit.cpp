/*
 * Draws a document navigator, a thumbnail with a frame around the visible area plus zoom controls,
 * and supplies the checkerboard, thumbnail and zoom-table functions behind it. The document's
 * image is rendered into m_Thumbnail, which is composed with the frame into m_Preview, and the
 * preview control paints that and passes mouse input back. Zoom requests from the edit, bar and
 * buttons meet in ZoomDocument, which hands them to the document hooks. m_Window selects the
 * document, so it must be set before viewer-dependent work runs. While m_UpdateCount is not zero,
 * display updates do not turn into new zoom commands.
 */
#include "palettes/PreviewPaletteFrameUnit.h"

#include "CVControls/CVSizeGrip.h"
#include "CVControls/CVTrackBar.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Utils.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "palettes/DocumentPaletteHooks.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/PreviewPaletteOptionsFormUnit.h"
#include "tools/CursorLib.h"

#include <QContextMenuEvent>
#include <QIODevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <vector>

// Set at the end of the constructor and reset by the destructor only if it still points at that
// frame, so callers have to test it for null.
TPreviewPaletteFrame* PreviewPaletteFrame = nullptr;

namespace {

const QString PalettesSection = QStringLiteral("PalettesWindow");

// The result is a shift, not a size: cells are 1 << shift pixels wide, so the clamped range 0 to 3
// means 1 to 8 pixels and the fallback 2 means 4. The clamp keeps a stray preference value from
// becoming an invalid shift count.
int32_t CheckerShift()
{
    return PreferencesManager != nullptr ? std::clamp(PreferencesManager->GetPreferences()->TransparentSquareSize, 0, 3)
                                         : 2;
}

int32_t CheckerStyle()
{
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->TransparentSquareColor : 0;
}

} // namespace

// ---- Document thumbnails

void FillTransparencyCheckerboard(TFGEBackBuffer* buffer, int32_t sizeShift, int32_t style)
{
    if (buffer == nullptr || buffer->IsEmpty())
        return;
    const uint32_t c1 = GetCheckerColor1(style);
    const uint32_t c2 = GetCheckerColor2(style);
    for (int32_t y = 0; y < buffer->Height(); ++y) {
        uint32_t* row = buffer->ScanLine(y);
        // Row and column parity of the cell decide the colour. With shift 2, pixel (5, 1) lies in
        // cell column 1 and row 0; the parities differ, so it gets c2.
        const int32_t by = (y >> sizeShift) & 1;
        for (int32_t x = 0; x < buffer->Width(); ++x)
            row[x] = ((x >> sizeShift) & 1) == by ? c1 : c2;
    }
}

// Flattens straight-alpha pixels onto the checkerboard in place and leaves them opaque. A second
// call therefore changes nothing, because opaque pixels are skipped.
void BlendOverCheckerboard(TFGEBackBuffer* buffer, int32_t sizeShift, int32_t style)
{
    if (buffer == nullptr || buffer->IsEmpty())
        return;
    // The cells are greys: one channel value each.
    const int32_t e1 = int32_t(GetCheckerColor1(style) & 0xFF);
    const int32_t e2 = int32_t(GetCheckerColor2(style) & 0xFF);
    for (int32_t y = 0; y < buffer->Height(); ++y) {
        uint32_t* row = buffer->ScanLine(y);
        const int32_t by = (y >> sizeShift) & 1;
        for (int32_t x = 0; x < buffer->Width(); ++x) {
            const uint32_t pixel = row[x];
            const int32_t a = int32_t(pixel >> 24);
            if (a == 255)
                continue;
            const int32_t e = ((x >> sizeShift) & 1) == by ? e1 : e2;
            uint32_t result = 0xFF000000u;
            for (int32_t shift = 0; shift <= 16; shift += 8) {
                const int32_t d = int32_t((pixel >> shift) & 0xFF);
                // The index stays within 0 to 65280: the 256 * e term outweighs the most negative
                // (d - e) * a, which is -255 * e. For d = 200, e = 100 and a = 128 it is 12800 +
                // 25600 = 38400.
                result |= uint32_t(Div255Table[(d - e) * a + 256 * e]) << shift;
            }
            row[x] = result;
        }
    }
}

void FillTransparencyCheckerboard(TFGEBackBuffer* buffer)
{
    FillTransparencyCheckerboard(buffer, CheckerShift(), CheckerStyle());
}

void BlendOverCheckerboard(TFGEBackBuffer* buffer)
{
    BlendOverCheckerboard(buffer, CheckerShift(), CheckerStyle());
}

// Renders the document into a new buffer owned by the caller, or returns null without a document.
// The alpha of background picks the path: 0xFFFFFFFF is a plain clear, 0x80FFFFFF is a clear whose
// result is then blended over the checkerboard, and alpha 0 uses the checkerboard in both steps.
std::unique_ptr<TFGEBackBuffer> CreateDocumentThumbnail(TCVDocumentContext* context, int32_t width, int32_t height,
                                                        uint32_t background, bool fromView)
{
    if (context == nullptr || context->Document == nullptr)
        return nullptr;
    auto buffer = std::make_unique<TFGEBackBuffer>(true);
    buffer->SetSize(width, height, pfRGBA);
    if (background > 0x00FFFFFFu)
        buffer->Clear(background);
    else
        FillTransparencyCheckerboard(buffer.get());
    RenderImageToBackBuffer(context, buffer.get(), fromView ? kRenderViewComposite : kRenderFreshComposite);
    // Runs after the rendering because pixels may still be translucent then; with an opaque
    // background this step is left out.
    if (background < 0xFF000000u)
        BlendOverCheckerboard(buffer.get());
    return buffer;
}

// Writes rows from top to bottom without padding or header, so the reader must know size and mode.
// Mode 0 gives three bytes per pixel and mode 1 adds the alpha; another mode writes nothing. The
// low byte goes first: 0xFF112233 becomes 33 22 11, followed by FF in mode 1.
void WriteThumbnailPixels(const TFGEBackBuffer* buffer, QIODevice& stream, int32_t mode)
{
    if (buffer == nullptr || buffer->IsEmpty() || (mode != 0 && mode != 1))
        return;
    const int32_t w = buffer->Width();
    std::vector<uint8_t> row(size_t(w) * (mode == 0 ? 3 : 4));
    for (int32_t y = 0; y < buffer->Height(); ++y) {
        const uint32_t* pixels = buffer->ScanLine(y);
        if (mode == 1) {
            for (int32_t x = 0; x < w; ++x)
                for (int32_t k = 0; k < 4; ++k)
                    row[size_t(x) * 4 + size_t(k)] = uint8_t(pixels[x] >> (8 * k));
        } else {
            for (int32_t x = 0; x < w; ++x)
                for (int32_t k = 0; k < 3; ++k)
                    row[size_t(x) * 3 + size_t(k)] = uint8_t(pixels[x] >> (8 * k));
        }
        stream.write(reinterpret_cast<const char*>(row.data()), qint64(row.size()));
    }
}

// ---- Zoom table

const std::array<float, 601>& PreviewZoomTable()
{
    // Built once on first use. Positions 2 to 299 rise by 0.003125 each, up to 0.996875, and
    // positions 301 to 599 by 0.05, up to 15.95. Positions 1, 300 and 600 are set exactly, so 1.0
    // and both limits can be reached without rounding. Entry 0 stays 0 and is no usable zoom.
    static const std::array<float, 601> table = [] {
        std::array<float, 601> z {};
        z[1] = 0.0625f;
        for (int32_t p = 2; p <= 299; ++p)
            z[size_t(p)] = 0.0625f + float(p) * 0.003125f;
        z[300] = 1.0f;
        for (int32_t p = 301; p <= 599; ++p)
            z[size_t(p)] = 1.0f + float(p - 300) * 0.05f;
        z[600] = 16.0f;
        return z;
    }();
    return table;
}

// The stops of the zoom buttons, ascending in both columns, which GetZoomStep relies on. Each
// position has to match what ZoomBarPositionForScale returns for its factor, otherwise a step
// could find the same stop again: 2.0 lies at the upper end of the interval from 319 to 320, so
// its position is 319. Position 0 lies below the bar's minimum of 1, so stepping down from 1 still
// finds a stop.
const std::array<TPreviewZoomStep, 16>& PreviewZoomSteps()
{
    static const std::array<TPreviewZoomStep, 16> steps = {{{0, 0.0625f},
                                                            {19, 0.125f},
                                                            {59, 0.25f},
                                                            {86, 0.333f},
                                                            {139, 0.5f},
                                                            {193, 0.666f},
                                                            {300, 1.0f},
                                                            {319, 2.0f},
                                                            {339, 3.0f},
                                                            {359, 4.0f},
                                                            {379, 5.0f},
                                                            {399, 6.0f},
                                                            {419, 7.0f},
                                                            {439, 8.0f},
                                                            {519, 12.0f},
                                                            {600, 16.0f}}};
    return steps;
}

int32_t ZoomBarPositionForScale(float scale, int32_t current)
{
    if (scale <= 0.0625f)
        return 1;
    if (scale >= 16.0f)
        return 600;
    // Without this case the search would stop at 299, whose interval ends at exactly 1.0.
    if (scale == 1.0f)
        return 300;
    const std::array<float, 601>& z = PreviewZoomTable();
    for (int32_t p = 1; p <= 599; ++p) {
        if (z[size_t(p)] <= scale && scale <= z[size_t(p) + 1])
            return p;
    }
    // Reached when no comparison holds, as with a NaN scale; the bar then keeps its position.
    return current;
}

// Sets the shorter side of the preview against the longer side of the document, so the picture
// fits in either orientation. A 230 x 174 preview and a 3480 x 1000 document give 174 / 3480 =
// 0.05, or 0.025 with oversize. Small documents are not enlarged, and an empty one gives 0.
float PreviewThumbnailFactor(int32_t pw, int32_t ph, int32_t dw, int32_t dh, bool oversize)
{
    const int32_t longer = std::max(dw, dh);
    if (longer <= 0)
        return 0.0f;
    float r = float(std::min(pw, ph)) / float(longer);
    if (oversize)
        r *= 0.5f;
    return std::min(r, 1.0f);
}

// ---- The preview control

// Paints the navigator's picture and hands the mouse to the frame.
class TPreviewImage : public QWidget
{
public:
    explicit TPreviewImage(TPreviewPaletteFrame* frame) : QWidget(frame), m_Frame(frame)
    {
        setObjectName(QStringLiteral("PreviewImg"));
        // Move events are needed without a pressed button too, because the frame changes the
        // cursor as the mouse passes over the thumbnail.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The picture is null until the first PaintPreview gets through. Afterwards it has the
        // size this control had at that time, so it is drawn unscaled at the origin.
        if (m_Frame->PreviewBitmap().isNull())
            painter.fillRect(rect(), palette().color(QPalette::Button));
        else
            painter.drawImage(0, 0, m_Frame->PreviewBitmap());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_Frame->PreviewImgMouseDown(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_Frame->PreviewImgMouseMove(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_Frame->PreviewImgMouseUp();
    }

private:
    TPreviewPaletteFrame* m_Frame;
};

// ---- The navigator

TPreviewPaletteFrame::TPreviewPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("PreviewPaletteFrame"));
    SetPaletteID(PaletteIdPreview);
    SetPaletteCaption(TranslateText(QStringLiteral("Navigator")));
    SetPaletteResizeable(true);
    SetPaletteDragable(true);
    SetPaletteMinWidth(150);
    SetPaletteMinHeight(100);
    // Comes before the child controls exist. Qt holds the resize event of a hidden widget back
    // until it is shown, so resizeEvent finds the controls and m_Thumbnail created.
    resize(230, 200);

    m_PreviewImg = new TPreviewImage(this);
    m_ZoomEdit = new QLineEdit(this);
    m_ZoomEdit->setObjectName(QStringLiteral("ZoomEdit"));
    // With this policy Qt leaves the request to the parent, so a right click in the edit opens the
    // palette menu rather than the edit's own.
    m_ZoomEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_ZoomEdit->installEventFilter(this);
    m_ZoomEdit->setFixedSize(52, 16);
    m_ZoomEdit->setFrame(false);
    // This button carries the minus sign and steps the zoom down; m_ZoomOutBtn carries the plus
    // sign and steps it up.
    m_ZoomInBtn = new QToolButton(this);
    m_ZoomInBtn->setObjectName(QStringLiteral("ZoomInBtn"));
    m_ZoomInBtn->setText(QStringLiteral("-"));
    m_ZoomInBtn->setAutoRaise(true);
    m_ZoomInBtn->setFixedSize(16, 16);
    m_ZoomOutBtn = new QToolButton(this);
    m_ZoomOutBtn->setObjectName(QStringLiteral("ZoomOutBtn"));
    m_ZoomOutBtn->setText(QStringLiteral("+"));
    m_ZoomOutBtn->setAutoRaise(true);
    m_ZoomOutBtn->setFixedSize(16, 16);
    m_ZoomBar = new TCVTrackBar(this);
    m_ZoomBar->setObjectName(QStringLiteral("ZoomBar"));
    m_ZoomBar->setOrientation(Qt::Horizontal);
    m_ZoomBar->SetTickStyle(tsNone);
    m_ZoomBar->SetMin(1);
    m_ZoomBar->SetMax(600);
    m_ZoomBar->SetPosition(300);
    m_ZoomBar->setFixedHeight(16);
    m_ZoomBevel = new QWidget(this);
    m_ZoomBevel->setObjectName(QStringLiteral("ZoomBevel"));
    m_ZoomBevel->installEventFilter(this);
    m_SizeGrip = new TCVSizeGrip(this);
    m_SizeGrip->setObjectName(QStringLiteral("FrameSizeGrip"));
    m_SizeGrip->OnResizeForm = [this](QObject*) {
        if (PaletteManager != nullptr)
            PaletteManager->StartFrameResize(this);
    };
    connect(m_ZoomInBtn, &QToolButton::clicked, this, [this] { ZoomInBtnClick(); });
    connect(m_ZoomOutBtn, &QToolButton::clicked, this, [this] { ZoomOutBtnClick(); });
    // Only changes made by the user may zoom. The bar is coarser than the real scale, so reacting
    // to a position set by the program would alter the zoom: 0.333 shows as position 86, which
    // would come back as 0.33125.
    m_ZoomBar->OnChange = [this](QObject*) {
        if (m_UpdateCount == 0)
            ZoomDocument(0, PreviewZoomTable()[size_t(std::clamp(m_ZoomBar->Position(), 1, 600))]);
    };

    m_Menu = CreatePaletteOptionsMenu(this, QStringLiteral("PreviewPopupMenu"), [this] { MenuPaletteOptionsClick(); });
    SetPaletteMenu(m_Menu);

    if (PreferencesManager != nullptr) {
        // Any stored value other than 0 counts as 1, the wide frame.
        m_FrameSize = PreferencesManager->ReadInteger(PalettesSection, QStringLiteral("PreviewFrameSize"), 1) == 0 ? 0
                                                                                                                  : 1;
        // Stored with red in the low byte, as DrawViewRectangle unpacks it: the default 16733258
        // is 0xFF544A, thus red 74, green 84 and blue 255.
        m_FrameColor = uint32_t(
            PreferencesManager->ReadInteger(PalettesSection, QStringLiteral("PreviewFrameColor"), 16733258));
        m_OversizeOption = PreferencesManager->ReadBool(PalettesSection, QStringLiteral("PreviewImageOversize"), true);
    }
    m_Thumbnail = std::make_unique<TFGEBackBuffer>(true);
    // The command looks up the global pointer instead of capturing this, so it does nothing once
    // the frame has been destroyed.
    RunDocumentPaletteHook(DocumentPaletteHooks.RegisterCustomCommand, 9,
                           TranslateText(QStringLiteral("Bild zentrieren")), [] {
                               if (PreviewPaletteFrame != nullptr)
                                   PreviewPaletteFrame->CenterView();
                           });
    setTabOrder(m_ZoomEdit, m_ZoomBar);
    SetZoomControlsEnabled(false);
    m_ZoomEdit->setText(TranslateText(QStringLiteral("%s%%")).replace(QStringLiteral("%s"), QStringLiteral("100"))
                            .replace(QStringLiteral("%%"), QStringLiteral("%")));
    PreviewPaletteFrame = this;
    AfterConstruction();
}

TPreviewPaletteFrame::~TPreviewPaletteFrame()
{
    if (PreviewPaletteFrame == this)
        PreviewPaletteFrame = nullptr;
    if (PreferencesManager != nullptr) {
        PreferencesManager->WriteInteger(PalettesSection, QStringLiteral("PreviewFrameSize"), m_FrameSize);
        PreferencesManager->WriteInteger(PalettesSection, QStringLiteral("PreviewFrameColor"), int32_t(m_FrameColor));
        PreferencesManager->WriteBool(PalettesSection, QStringLiteral("PreviewImageOversize"), m_OversizeOption);
    }
}

QWidget* TPreviewPaletteFrame::PreviewImg() const
{
    return m_PreviewImg;
}

// Asks the hook on each call rather than keeping the pointer, so callers must expect null whenever
// no document is attached or the hook is not set.
TFGERotableImageViewer* TPreviewPaletteFrame::Viewer() const
{
    if (m_Window == nullptr || !DocumentPaletteHooks.Viewer)
        return nullptr;
    return DocumentPaletteHooks.Viewer(m_Window);
}

// The gate for view changes: a document is attached, no recorded events are playing, and no update
// is in progress. The last condition also stops a control that reacts during ZoomDocument from
// starting a second zoom.
bool TPreviewPaletteFrame::CanChangeView() const
{
    const bool playing = DocumentPaletteHooks.PlayingEvents && DocumentPaletteHooks.PlayingEvents();
    return m_Window != nullptr && !playing && m_UpdateCount == 0;
}

void TPreviewPaletteFrame::SetZoomControlsEnabled(bool enabled)
{
    for (QWidget* control : {static_cast<QWidget*>(m_ZoomEdit), static_cast<QWidget*>(m_ZoomBar),
                             static_cast<QWidget*>(m_ZoomInBtn), static_cast<QWidget*>(m_ZoomOutBtn)})
        control->setEnabled(enabled);
}

// Keeps a 26 pixel strip at the bottom for the controls. At 230 x 200 the preview gets 230 x 174,
// the separator lies at y = 181 and the controls start at y = 184.
void TPreviewPaletteFrame::resizeEvent(QResizeEvent* event)
{
    TCVPaletteFrame::resizeEvent(event);
    const int32_t h = height();
    m_PreviewImg->setGeometry(0, 0, width(), std::max(0, h - 26));
    const int32_t top = h - 16;
    m_ZoomEdit->move(2, top);
    m_ZoomInBtn->move(58, top);
    // The two 18s reserve room for the plus button and the size grip, with 2 pixels of gap each.
    // At width 230 the bar is 118 wide, the button covers 196 to 211 and the grip starts at 214.
    m_ZoomBar->setGeometry(76, top, std::max(10, width() - 76 - 18 - 18), 16);
    m_ZoomOutBtn->move(m_ZoomBar->x() + m_ZoomBar->width() + 2, top);
    m_ZoomBevel->setGeometry(0, top - 3, width(), 2);
    m_SizeGrip->setGeometry(width() - 16, h - 16, 16, 16);
    RebuildPreview();
}

void TPreviewPaletteFrame::showEvent(QShowEvent* event)
{
    TCVPaletteFrame::showEvent(event);
    // Nothing is drawn while the navigator is hidden.
    RebuildPreview();
}

// Returning true swallows the event. The separator line is painted here in place of the widget's
// own painting, and in the zoom edit Enter applies the text, Escape restores the current zoom, and
// characters that cannot belong to a number are dropped.
bool TPreviewPaletteFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ZoomBevel && event->type() == QEvent::Paint) {
        QPainter painter(m_ZoomBevel);
        painter.setPen(QColor(129, 129, 129));
        painter.drawLine(0, 0, m_ZoomBevel->width() - 1, 0);
        return true;
    }
    if (watched == m_ZoomEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const QChar c = text.isEmpty() ? QChar() : text.at(0);
        // The locale's decimal separator passes beside the comma.
        const QString separator = QLocale().decimalPoint();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ApplyZoomEdit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            UpdateZoomDisplay();
            return true;
        }
        const bool passes = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left
                            || key->key() == Qt::Key_Right || key->key() == Qt::Key_Delete
                            || key->key() == Qt::Key_Home || key->key() == Qt::Key_End
                            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',')
                            || (!separator.isEmpty() && c == separator.at(0));
        return !passes;
    }
    return TCVPaletteFrame::eventFilter(watched, event);
}

void TPreviewPaletteFrame::contextMenuEvent(QContextMenuEvent* event)
{
    m_Menu->popup(event->globalPos());
    event->accept();
}

// m_Window has to be set first, since both the zoom display and the preview find their viewer
// through it.
void TPreviewPaletteFrame::AttachActiveDocument()
{
    m_Window = DocumentPaletteHooks.ActiveDocument ? DocumentPaletteHooks.ActiveDocument() : nullptr;
    SetZoomControlsEnabled(m_Window != nullptr);
    UpdateZoomDisplay();
    RebuildPreview();
}

// m_Window is still set while the bar is moved back to 300, so the update bracket is what keeps
// this reset from zooming the document being detached to 100%.
void TPreviewPaletteFrame::DetachDocument()
{
    SetZoomControlsEnabled(false);
    BeginUpdate();
    m_ZoomEdit->setText(TranslateText(QStringLiteral("%s%%")).replace(QStringLiteral("%s"), QStringLiteral("100"))
                            .replace(QStringLiteral("%%"), QStringLiteral("%")));
    m_ZoomBar->SetPosition(300);
    EndUpdate();
    ClearPreview();
    m_Window = nullptr;
}

void TPreviewPaletteFrame::ClearPreview()
{
    // An empty thumbnail also switches the mouse handling off, as the handlers test for it before
    // they scroll.
    m_Thumbnail->SetSize(0, 0, pfRGBA);
    if (!m_Preview.isNull())
        m_Preview.fill(palette().color(QPalette::Button));
    m_PreviewImg->update();
}

void TPreviewPaletteFrame::RebuildPreview()
{
    PaintPreview(true, false);
}

// Leaves the cached thumbnail as it is and redraws only the frame and the zoom display, which
// suffices for scrolling and zooming. Changed image content needs RebuildPreview.
void TPreviewPaletteFrame::ViewChanged(bool force)
{
    PaintPreview(false, force);
    UpdateZoomDisplay();
}

bool TPreviewPaletteFrame::OversizeActive() const
{
    TFGERotableImageViewer* viewer = Viewer();
    return m_OversizeOption && viewer != nullptr && viewer->Oversize();
}

// The space around the thumbnail that counts as reachable in oversize mode. It goes with the
// halved factor: the longer side takes at most half of the shorter preview side, leaving a quarter
// on either side. For 230 x 174 this is 43.5, rounded to 44.
int32_t TPreviewPaletteFrame::OversizeMargin() const
{
    if (!OversizeActive())
        return 0;
    return int32_t(std::nearbyint(float(std::min(m_PreviewImg->width(), m_PreviewImg->height())) * 0.25f));
}

// The area where a drag may start, in preview coordinates: the centred thumbnail widened by the
// oversize margin. QRect includes its right and bottom points, hence the - 1. A 174 pixel wide
// thumbnail in a 230 pixel preview without margin covers x = 28 to 201.
QRect TPreviewPaletteFrame::HitRect() const
{
    const int32_t pw = m_PreviewImg->width();
    const int32_t ph = m_PreviewImg->height();
    const int32_t tw = m_Thumbnail->Width();
    const int32_t th = m_Thumbnail->Height();
    const int32_t q = OversizeMargin();
    const int32_t left = (pw - tw) / 2 - q;
    const int32_t top = (ph - th) / 2 - q;
    // Right and bottom as the edges lying outside.
    return QRect(QPoint(left, top), QPoint((pw - tw) / 2 + tw + q - 1, (ph - th) / 2 + th + q - 1));
}

// Composes m_Preview from background, thumbnail, grey outline and view frame. With rebuild the
// thumbnail is rendered anew first, otherwise the cached one is reused. The early returns leave
// the previous picture in place.
void TPreviewPaletteFrame::PaintPreview(bool rebuild, bool force)
{
    if (!isVisible())
        return;
    TFGERotableImageViewer* viewer = Viewer();
    if (viewer == nullptr || viewer->Document() == nullptr)
        return;
    const int32_t dw = viewer->Document()->Width();
    const int32_t dh = viewer->Document()->Height();
    if (dw < 1 || dh < 1)
        return;
    // A viewer in the middle of an update may hold half-changed offsets and scale; force draws
    // regardless.
    if (!force && viewer->UpdateCount() > 0)
        return;
    const int32_t pw = m_PreviewImg->width();
    const int32_t ph = m_PreviewImg->height();
    if (pw <= 0 || ph <= 0)
        return;
    const float r = PreviewThumbnailFactor(pw, ph, dw, dh, OversizeActive());
    // The minimum of 2 keeps very flat documents visible: at 4000 x 10 in a 174 pixel preview the
    // height would be 0.435, which rounds to 0.
    const int32_t tw = std::max(2, int32_t(std::nearbyint(float(dw) * r)));
    const int32_t th = std::max(2, int32_t(std::nearbyint(float(dh) * r)));
    if (rebuild) {
        if (m_Thumbnail->Width() != tw || m_Thumbnail->Height() != th)
            m_Thumbnail->SetSize(tw, th, pfRGBA);
        // Clearing to transparent matters because the blend afterwards puts the checkerboard
        // wherever the rendering left alpha below 255.
        m_Thumbnail->Clear(0);
        if (DocumentPaletteHooks.Context)
            RenderImageToBackBuffer(DocumentPaletteHooks.Context(m_Window), m_Thumbnail.get(), kRenderViewComposite);
        BlendOverCheckerboard(m_Thumbnail.get());
    }
    if (m_Preview.size() != QSize(pw, ph))
        m_Preview = QImage(pw, ph, QImage::Format_ARGB32);
    m_Preview.fill(palette().color(QPalette::Button));
    const int32_t ox = (pw - m_Thumbnail->Width()) / 2;
    const int32_t oy = (ph - m_Thumbnail->Height()) / 2;
    {
        QPainter painter(&m_Preview);
        if (!m_Thumbnail->IsEmpty()) {
            // This image only wraps the thumbnail's memory, so the buffer must not be resized
            // while it is in use, and its rows must follow each other without gaps. The enclosing
            // block ends the painter before DrawViewRectangle opens its own on m_Preview, as Qt
            // allows one painter per image at a time.
            const QImage thumbnail(reinterpret_cast<const uchar*>(m_Thumbnail->Pixels()), m_Thumbnail->Width(),
                                   m_Thumbnail->Height(), m_Thumbnail->Width() * 4, QImage::Format_ARGB32);
            painter.drawImage(ox, oy, thumbnail);
        }
        painter.setPen(QColor(129, 129, 129));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ox, oy, m_Thumbnail->Width(), m_Thumbnail->Height());
    }
    DrawViewRectangle(ox, oy, r);
    m_PreviewImg->update();
}

// Converts the viewport from screen to document pixels by dividing by the scale, shifts it by the
// scroll offset, then scales it by r to thumbnail pixels and adds the origin. With scale 2, x from
// 0 to 800, offset -200, r = 0.1 and ox = 28, it goes through 0 to 400 and 100 to 500 to 10 to 50,
// and ends at 38 to 78.
void TPreviewPaletteFrame::DrawViewRectangle(int32_t ox, int32_t oy, float r)
{
    TFGERotableImageViewer* viewer = Viewer();
    if (viewer == nullptr || viewer->Scale() <= 0.0f)
        return;
    const int32_t q = OversizeMargin();
    const int32_t w = m_FrameSize != 0 ? 1 : 0;
    const float inverse = 1.0f / viewer->Scale();
    TFGERect view = viewer->GetViewportRect();
    // The pointers stay valid through the assignments to view below, since these replace the
    // values and not the object.
    int32_t* coordinates[] = {&view.Left, &view.Top, &view.Right, &view.Bottom};
    for (int32_t* c : coordinates)
        *c = int32_t(float(*c) * inverse);
    const int32_t dx = -int32_t(std::nearbyint(viewer->OffsetX() / viewer->Scale()));
    const int32_t dy = -int32_t(std::nearbyint(viewer->OffsetY() / viewer->Scale()));
    view = {view.Left + dx, view.Top + dy, view.Right + dx, view.Bottom + dy};
    for (int32_t* c : coordinates)
        *c = int32_t(float(*c) * r);
    view = {view.Left + ox, view.Top + oy, view.Right + ox, view.Bottom + oy};
    // Limits the frame to the thumbnail plus the oversize margin. The extra w on the top and left
    // makes room for the 2 pixel pen, which also covers the pixel before the coordinate.
    view.Top = std::max(view.Top, oy + w - q);
    view.Left = std::max(view.Left, ox + w - q);
    view.Right = std::min(view.Right, ox + m_Thumbnail->Width() + q);
    view.Bottom = std::min(view.Bottom, oy + m_Thumbnail->Height() + q);
    QPainter painter(&m_Preview);
    QPen pen(QColor(int(m_FrameColor & 0xFF), int((m_FrameColor >> 8) & 0xFF), int((m_FrameColor >> 16) & 0xFF)));
    pen.setWidth(w + 1);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(view.Left, view.Top), QPoint(view.Right - 1, view.Bottom - 1)));
}

// Starts a drag only over the hit area. The selection outline is hidden for its duration, and
// PreviewImgMouseUp shows it again.
void TPreviewPaletteFrame::PreviewImgMouseDown(const QPoint& point)
{
    m_Dragging = false;
    if (!CanChangeView() || Viewer() == nullptr || m_Thumbnail->IsEmpty())
        return;
    if (!HitRect().contains(point))
        return;
    m_Dragging = true;
    m_LastPoint = point;
    RunDocumentPaletteHook(DocumentPaletteHooks.SetSelectionOutlineVisible, m_Window, false);
}

void TPreviewPaletteFrame::PreviewImgMouseMove(const QPoint& point)
{
    TFGERotableImageViewer* viewer = Viewer();
    if (m_Window == nullptr || viewer == nullptr || m_Thumbnail->IsEmpty() || viewer->Document() == nullptr) {
        m_PreviewImg->unsetCursor();
        return;
    }
    const QRect hit = HitRect();
    if (m_Dragging) {
        // Measured from the last point kept, separately for each axis. Once the mouse has left the
        // thumbnail that point stands still, so each further move scrolls by the whole distance
        // again and the view keeps travelling.
        const int32_t dx = point.x() - m_LastPoint.x();
        const int32_t dy = point.y() - m_LastPoint.y();
        // The point is kept only while it lies over the thumbnail (edges included).
        if (hit.left() <= point.x() && point.x() <= hit.right() + 1)
            m_LastPoint.setX(point.x());
        if (hit.top() <= point.y() && point.y() <= hit.bottom() + 1)
            m_LastPoint.setY(point.y());
        // Screen pixels of the view per thumbnail pixel. A 3480 pixel wide document with a 174
        // pixel thumbnail at scale 0.5 gives 20 * 0.5 = 10, so a drag of 3 pixels scrolls by 30.
        const float f = float(viewer->Document()->Width()) / float(m_Thumbnail->Width()) * viewer->Scale();
        viewer->ScrollBy(float(std::nearbyint(float(dx) * f)), float(std::nearbyint(float(dy) * f)));
        viewer->Repaint();
    }
    if (hit.contains(point))
        m_PreviewImg->setCursor(CursorById(9991));
    else
        m_PreviewImg->unsetCursor();
}

void TPreviewPaletteFrame::PreviewImgMouseUp()
{
    // A release without a started drag must not touch the outline, since nothing was hidden for
    // it.
    if (!m_Dragging)
        return;
    m_Dragging = false;
    RunDocumentPaletteHook(DocumentPaletteHooks.SetSelectionOutlineVisible, m_Window, true);
}

void TPreviewPaletteFrame::UpdateZoomDisplay()
{
    if (m_Window == nullptr)
        return;
    BeginUpdate();
    if (TFGERotableImageViewer* viewer = Viewer()) {
        m_ZoomEdit->setText(TranslateText(QStringLiteral("%s%%"))
                                .replace(QStringLiteral("%s"), FormatFloatTwoPlaces(double(viewer->Scale()) * 100.0))
                                .replace(QStringLiteral("%%"), QStringLiteral("%")));
        SetZoomBarFromScale(viewer->Scale());
    }
    RunDocumentPaletteHook(DocumentPaletteHooks.UpdateZoomEdit, m_Window);
    EndUpdate();
}

void TPreviewPaletteFrame::SetZoomBarFromScale(float scale)
{
    BeginUpdate();
    m_ZoomBar->SetPosition(ZoomBarPositionForScale(scale, m_ZoomBar->Position()));
    EndUpdate();
}

// Reads the text as a percentage in the user's locale, with or without the percent sign: "150%"
// becomes the factor 1.5. An empty edit gets the current zoom back, while text that is not a
// number changes nothing.
void TPreviewPaletteFrame::ApplyZoomEdit()
{
    if (m_UpdateCount != 0 || m_Window == nullptr)
        return;
    QString text = m_ZoomEdit->text();
    if (text.isEmpty()) {
        UpdateZoomDisplay();
        return;
    }
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (ok)
        ZoomDocument(0, float(value / 100.0));
}

// Searches the stops by bar position and not by scale, which avoids comparing rounded floats. From
// 319 (2.0) the next stop down is 300 (1.0) and the next up is 339 (3.0). Beyond the last stop the
// current scale is returned.
float TPreviewPaletteFrame::GetZoomStep(bool down) const
{
    TFGERotableImageViewer* viewer = Viewer();
    if (viewer == nullptr)
        return 1.0f;
    const int32_t p = m_ZoomBar->Position();
    const std::array<TPreviewZoomStep, 16>& steps = PreviewZoomSteps();
    if (down) {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
            if (step->Position < p)
                return step->Factor;
    } else {
        for (const TPreviewZoomStep& step : steps)
            if (step.Position > p)
                return step.Factor;
    }
    return viewer->Scale();
}

void TPreviewPaletteFrame::ZoomInBtnClick()
{
    ZoomDocument(0, GetZoomStep(true));
}

void TPreviewPaletteFrame::ZoomOutBtnClick()
{
    ZoomDocument(0, GetZoomStep(false));
}

// Kind 0 goes through the zoom tool's hook, kinds 1 and 2 through SetDocumentZoom with a flag that
// is true for 1. Exceptions are caught here so that EndUpdate and EndCommand still run and both
// brackets stay balanced.
void TPreviewPaletteFrame::ZoomDocument(int32_t kind, float factor)
{
    if (!CanChangeView())
        return;
    RunDocumentPaletteHook(DocumentPaletteHooks.BeginCommand);
    BeginUpdate();
    try {
        if (kind == 0)
            RunDocumentPaletteHook(DocumentPaletteHooks.ApplyZoomToolScale, m_Window, factor);
        else if (kind == 1 || kind == 2)
            RunDocumentPaletteHook(DocumentPaletteHooks.SetDocumentZoom, m_Window, kind == 1, factor);
    } catch (...) {
        ShowCommandError();
    }
    EndUpdate();
    RunDocumentPaletteHook(DocumentPaletteHooks.EndCommand);
}

static bool HasDocumentWindows()
{
    return DocumentPaletteHooks.HasDocumentWindows && DocumentPaletteHooks.HasDocumentWindows();
}

void TPreviewPaletteFrame::SetDocumentZoom(int32_t kind, float factor)
{
    if (!HasDocumentWindows() || !CanChangeView())
        return;
    ZoomDocument(kind, factor);
    // Works only after ZoomDocument has closed its update bracket, because CenterView checks
    // CanChangeView itself.
    CenterView();
}

void TPreviewPaletteFrame::CenterView()
{
    if (!CanChangeView())
        return;
    if (TFGERotableImageViewer* viewer = Viewer())
        ViewerCenterImage(viewer);
    RunDocumentPaletteHook(DocumentPaletteHooks.RefreshDocumentView, m_Window, 0);
}

void TPreviewPaletteFrame::FitToWindow()
{
    if (!CanChangeView())
        return;
    RunDocumentPaletteHook(DocumentPaletteHooks.FitDocumentWindow, m_Window);
    CenterView();
}

// Takes 72 pixels per inch as the screen's measure, so a document at 300 gets 72 / 300 = 0.24, and
// one without a valid resolution gets 1.0. If the scale already matches, the view is not centred
// either.
void TPreviewPaletteFrame::ZoomToPrintSize()
{
    TFGERotableImageViewer* viewer = Viewer();
    if (!CanChangeView() || viewer == nullptr || viewer->Document() == nullptr)
        return;
    const int32_t resolution = viewer->Document()->Resolution();
    const float factor = resolution > 0 ? 72.0f / float(resolution) : 1.0f;
    if (viewer->Scale() != factor)
        SetDocumentZoom(1, factor);
}

void TPreviewPaletteFrame::MenuPaletteOptionsClick()
{
    RunDocumentPaletteHook(DocumentPaletteHooks.BeginCommand);
    try {
        TPreviewPaletteOptionsForm dialog(this);
        dialog.SetColor(m_FrameColor);
        dialog.SetFrameSize(m_FrameSize);
        if (dialog.exec() == QDialog::Accepted) {
            m_FrameColor = dialog.Color();
            m_FrameSize = dialog.FrameSize();
            // Colour and width affect only the view frame, so the cached thumbnail is reused. The
            // values reach the preferences when the frame is destroyed.
            PaintPreview(false, false);
        }
    } catch (...) {
        ShowCommandError();
    }
    RunDocumentPaletteHook(DocumentPaletteHooks.EndCommand);
}
