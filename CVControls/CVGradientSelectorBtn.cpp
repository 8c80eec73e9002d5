/*
 * Fills the gradient picker's pop-up and keeps it in step with the working angle and kind.
 * BuildExtraContent creates the pictures, kind glyphs and angle label; ContentBuilt then frames
 * the current kind and requests the previews, so it needs those controls to exist. Angle and kind
 * live in the button and can be set while the pop-up is closed, whereas the controls are held by
 * QPointers that become null when they are destroyed. The owner's callbacks paint into a picture's
 * bitmap, and an update then brings it to the screen.
 */
#include "CVControls/CVGradientSelectorBtn.h"

#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>

namespace {

struct TKindGlyph
{
    const char* name;
    QPoint place;
};

// The index is the kind number passed to OnWorkingBtnChange, so reordering the rows changes what
// the owner receives. Places are in pop-up coordinates; the step of 28 leaves 4 pixels between
// glyphs 24 wide (127, 155, 183).
constexpr std::array<TKindGlyph, TCVCustomGradientSelectorBtn::KindCount> KindGlyphs {{
    {"CVGRADIENTBTN_LINE", {127, 28}},
    {"CVGRADIENTBTN_CIRC", {155, 28}},
    {"CVGRADIENTBTN_SQUA", {183, 28}},
    {"CVGRADIENTBTN_BILI", {127, 56}},
    {"CVGRADIENTBTN_SPIR", {155, 56}},
    {"CVGRADIENTBTN_ASYM", {183, 56}},
}};

constexpr int32_t GlyphExtent = 24;
constexpr int32_t BigPreviewExtent = 94;

} // namespace

TCVWorkingImage::TCVWorkingImage(QWidget* parent, const QSize& size)
    : QWidget(parent), m_Bitmap(size, QImage::Format_RGB32)
{
    // QImage does not initialise its pixels, so this gives the picture a defined background until
    // something is painted into it.
    m_Bitmap.fill(ClassColorToQColor(clBtnFace));
    resize(size);
}

void TCVWorkingImage::SetFrameColor(const QColor& colour)
{
    m_FrameColor = colour;
    update();
}

void TCVWorkingImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_Bitmap);
    // A default QColor is invalid, so a picture that was not given a frame colour is drawn without
    // a frame.
    if (m_FrameColor.isValid()) {
        painter.setPen(m_FrameColor);
        painter.setBrush(Qt::NoBrush);
        // A one pixel outline reaches one pixel past the given size, so 23 makes the frame cover
        // pixels 0 to 23 of a glyph.
        painter.drawRect(0, 0, GlyphExtent - 1, GlyphExtent - 1);
    }
}

void TCVWorkingImage::mousePressEvent(QMouseEvent* event)
{
    m_Pressed = event->button() == Qt::LeftButton;
    if (OnMouseDown)
        OnMouseDown(this, event);
}

void TCVWorkingImage::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(this, event);
}

void TCVWorkingImage::mouseReleaseEvent(QMouseEvent* event)
{
    // Evaluated before m_Pressed is cleared. A click needs a left press and a left release inside
    // the picture, and OnClick runs after OnMouseUp.
    const bool click = m_Pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_Pressed = false;
    if (OnMouseUp)
        OnMouseUp(this, event);
    if (click && OnClick)
        OnClick();
}

TCVCustomGradientSelectorBtn::TCVCustomGradientSelectorBtn(QWidget* parent) : TCVCustomResourceBtn(parent)
{
    SetPopupHeight(222);
}

void TCVCustomGradientSelectorBtn::SetWorkingAngle(int32_t angle)
{
    m_WorkingAngle = angle;
    if (Popup() != nullptr && m_AngleLabel != nullptr) {
        m_AngleLabel->setText(QString::number(angle) + QChar(0x00B0));
        // The label is placed by move and not by a layout, so it must be resized whenever the text
        // changes, as from 5° to 135°.
        m_AngleLabel->adjustSize();
    }
}

void TCVCustomGradientSelectorBtn::SetWorkingKind(int32_t kind)
{
    m_WorkingKind = kind;
    if (Popup() == nullptr)
        return;
    for (int32_t i = 0; i < KindCount; ++i) {
        if (m_Glyphs[size_t(i)] != nullptr)
            m_Glyphs[size_t(i)]->SetFrameColor(i == kind ? QColor(255, 0, 0) : QColor(0x80, 0x80, 0x80));
    }
}

void TCVCustomGradientSelectorBtn::UpdateWorkingPreviews(bool big, bool small, bool refresh)
{
    // The flag holds back only the two working previews; refresh redraws the button preview either
    // way.
    if (m_WorkingPreviewsEnabled) {
        if (big && m_BigPreview != nullptr && OnWorkingBigPreviewUpdate) {
            OnWorkingBigPreviewUpdate(this, m_BigPreview->Bitmap());
            m_BigPreview->update();
        }
        if (small && m_StripPreview != nullptr && OnWorkingSmallPreviewUpdate) {
            OnWorkingSmallPreviewUpdate(this, m_StripPreview->Bitmap());
            m_StripPreview->update();
        }
    }
    if (refresh)
        RedrawPreview();
}

void TCVCustomGradientSelectorBtn::BuildExtraContent()
{
    TPopupForm* popup = Popup();
    QFont listFont = PopupList()->font();
    listFont.setFamily(QStringLiteral("Tahoma"));
    PopupList()->setFont(listFont);

    auto* big = new TCVWorkingImage(popup, QSize(BigPreviewExtent, BigPreviewExtent));
    m_BigPreview = big;
    big->move(16, 8);
    // The owner's mouse handlers as they are now.
    big->OnMouseDown = OnWorkingBigPreviewMouseDown;
    // The handlers are copied, so assigning a new one to the button later does not reach this
    // picture. They receive the picture as sender, not the button.
    big->OnMouseMove = OnWorkingBigPreviewMouseMove;
    big->OnMouseUp = OnWorkingBigPreviewMouseUp;

    const int32_t panelWidth = PopupList()->parentWidget()->width();
    // The width is kept to at least 1 because a QImage of zero width is null and cannot be painted
    // on. A panel 200 wide gives a strip of 184.
    auto* strip = new TCVWorkingImage(popup, QSize(std::max(1, panelWidth - 16), 18));
    m_StripPreview = strip;
    strip->move(16, 108);

    auto* angle = new QLabel(popup);
    m_AngleLabel = angle;
    angle->setTextFormat(Qt::PlainText);
    angle->setAttribute(Qt::WA_TranslucentBackground);
    angle->move(56, 78);

    for (int32_t kind = 0; kind < KindCount; ++kind) {
        auto* glyph = new TCVWorkingImage(popup, QSize(GlyphExtent, GlyphExtent));
        m_Glyphs[size_t(kind)] = glyph;
        glyph->move(KindGlyphs[size_t(kind)].place);
        QPainter painter(&glyph->Bitmap());
        painter.drawPixmap(0, 0, LoadControlGlyph(QString::fromLatin1(KindGlyphs[size_t(kind)].name)));
        // The kind is captured by value, so each glyph keeps its own number after the loop has
        // moved on.
        glyph->OnClick = [this, kind] { GlyphClicked(kind); };
    }

    auto* bevel = new QFrame(popup);
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setGeometry(6, 132, popup->width() - 12, 2);
    // Stores the same value again just to put the text into the newly created label.
    SetWorkingAngle(m_WorkingAngle);
}

void TCVCustomGradientSelectorBtn::ContentBuilt()
{
    SetWorkingKind(m_WorkingKind);
    UpdateWorkingPreviews(true, true, true);
}

void TCVCustomGradientSelectorBtn::GlyphClicked(int32_t kind)
{
    SetWorkingKind(kind);
    if (OnWorkingBtnChange)
        OnWorkingBtnChange(this, kind);
    // Repaints the big preview directly, whatever m_WorkingPreviewsEnabled says; the strip and the
    // button preview are left as they are.
    if (m_BigPreview != nullptr && OnWorkingBigPreviewUpdate) {
        OnWorkingBigPreviewUpdate(this, m_BigPreview->Bitmap());
        m_BigPreview->update();
    }
}

void TCVCustomGradientSelectorBtn::ListRowSelected(int32_t row)
{
    // Selecting the active row again fires no event and repaints nothing.
    if (row == ActiveItem())
        return;
    StoreActiveItem(row);
    if (OnSelectItem)
        OnSelectItem(PopupList());
    // Comes after OnSelectItem, so the owner can switch to the new gradient before being asked to
    // paint it.
    UpdateWorkingPreviews(true, true, true);
}

void TCVCustomGradientSelectorBtn::DrawPreviewImage(QPainter& painter)
{
    DrawOwnerPreview(painter, OnDrawPreview);
}
