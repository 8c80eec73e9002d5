#pragma once

// The gradient picker: a picker button whose pop-up shows a big working
// preview (its mouse events go to the owner), the working angle, six glyphs
// for the gradient kind and a strip preview above the list of gradients. It
// stays open while the user works in it; its button preview is painted by the
// owner.

#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVTrackBar.h"

#include <QImage>
#include <QLabel>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

// A picture of the pop-up with its own bitmap, painted by the owner and
// passing its mouse events on.
class TCVWorkingImage : public QWidget
{
    Q_OBJECT

public:
    TCVWorkingImage(QWidget* parent, const QSize& size);

    QImage& Bitmap() { return m_Bitmap; }
    // Framed one pixel (0, 0) to (24, 24) in this colour when valid.
    void SetFrameColor(const QColor& colour);
    QColor FrameColor() const { return m_FrameColor; }

    TCVMouseEvent OnMouseDown;
    TCVMouseEvent OnMouseMove;
    TCVMouseEvent OnMouseUp;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_Bitmap;
    QColor m_FrameColor;
    bool m_Pressed = false;
};

class TCVCustomGradientSelectorBtn : public TCVCustomResourceBtn
{
    Q_OBJECT

public:
    static constexpr int32_t KindCount = 6;

    explicit TCVCustomGradientSelectorBtn(QWidget* parent = nullptr);

    int32_t WorkingAngle() const { return m_WorkingAngle; }
    // Stores the angle; while open the label shows it followed by "°".
    void SetWorkingAngle(int32_t angle);
    int32_t WorkingKind() const { return m_WorkingKind; }
    // Stores the kind; while open frames its glyph in red and the others in
    // grey (all grey for a kind outside 0..5).
    void SetWorkingKind(int32_t kind);
    bool WorkingPreviewsEnabled() const { return m_WorkingPreviewsEnabled; }
    void SetWorkingPreviewsEnabled(bool on) { m_WorkingPreviewsEnabled = on; }
    // Asks the owner to paint the big and the strip preview (while allowed
    // and present); refresh redraws the button preview.
    void UpdateWorkingPreviews(bool big, bool small, bool refresh);

    // The pop-up's controls while it is open.
    TCVWorkingImage* PopupBigPreview() const { return m_BigPreview; }
    TCVWorkingImage* PopupStripPreview() const { return m_StripPreview; }
    QLabel* PopupAngleLabel() const { return m_AngleLabel; }
    TCVWorkingImage* PopupKindGlyph(int32_t kind) const { return m_Glyphs[size_t(kind)]; }

    // The user chose another gradient (sender: the list).
    std::function<void(QObject* sender)> OnSelectItem;
    std::function<void(QObject* sender, QImage& buffer)> OnDrawPreview;
    // The user clicked the glyph of this kind.
    std::function<void(QObject* sender, int32_t btnIndex)> OnWorkingBtnChange;
    std::function<void(QObject* sender, QImage& buffer)> OnWorkingBigPreviewUpdate;
    std::function<void(QObject* sender, QImage& buffer)> OnWorkingSmallPreviewUpdate;
    TCVMouseEvent OnWorkingBigPreviewMouseDown;
    TCVMouseEvent OnWorkingBigPreviewMouseMove;
    TCVMouseEvent OnWorkingBigPreviewMouseUp;

protected:
    int32_t PopupMinimumHeight() const override { return 248; }
    QPoint ListPanelOrigin() const override { return {8, 140}; }
    int32_t ListPanelHeightLess() const override { return 149; }
    int32_t ContentHeightExtra() const override { return 153; }
    void BuildExtraContent() override;
    void ContentBuilt() override;
    void ListRowSelected(int32_t row) override;
    bool CloseOnListRelease() const override { return false; }
    void HidePanel(QObject*) override {}
    void DrawPreviewImage(QPainter& painter) override;

private:
    // Closing fires no event.
    using TCVCustomResourceBtn::OnHidePanel;

    void GlyphClicked(int32_t kind);

    int32_t m_WorkingAngle = 0;
    int32_t m_WorkingKind = 0;
    bool m_WorkingPreviewsEnabled = true;
    QPointer<TCVWorkingImage> m_BigPreview;
    QPointer<TCVWorkingImage> m_StripPreview;
    QPointer<QLabel> m_AngleLabel;
    std::array<QPointer<TCVWorkingImage>, KindCount> m_Glyphs;
};

class TCVGradientSelectorBtn : public TCVCustomGradientSelectorBtn
{
    Q_OBJECT

public:
    using TCVCustomGradientSelectorBtn::TCVCustomGradientSelectorBtn;
};
