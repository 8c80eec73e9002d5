/*
 * Fills the picker's pop-up with three spin edits, an invert box and a preview, and passes the
 * user's changes on to the owner. The values live in m_Values and m_InvertValue and outlast the
 * pop-up, whose controls are built anew by BuildExtraContent and watched through QPointers. A
 * change made in the pop-up is stored first, then announced; then UpdateWorkingPreview has the
 * owner repaint m_WorkingBitmap and redraws the button.
 */
#include "CVControls/CVPaperSelectorBtn.h"

#include "CVControls/CVSpinEditEx.h"
#include "foundation/CVUtilsLib.h"

#include <QFrame>
#include <QPainter>

namespace {

struct TWorkingEdit
{
    const char* caption;
    int32_t top;
    int32_t minValue;
    int32_t maxValue;
};

// The order is the working value's index: it must match m_Values, m_SpinEdits and the event table
// in SpinChanged.
constexpr std::array<TWorkingEdit, 3> WorkingEdits {{
    {"Skalierung:", 8, 25, 400},
    {"Kontrast:", 34, -200, 400},
    {"Helligkeit:", 60, -100, 100},
}};

constexpr int32_t WorkingPreviewExtent = 74;

} // namespace

namespace {

// A label right-aligned so that it ends at x = right, measured as the pop-up
// measures its captions.
QLabel* MakeRightAlignedLabel(QWidget* parent, const QString& caption, int32_t right, int32_t top)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    // The one-pixel image only gives the painter a device to measure text on.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measure(&scratch);
    measure.setFont(parent->font());
    const int32_t width = CanvasTextWidth(measure, caption);
    label->setGeometry(right - width, top, width, label->sizeHint().height());
    return label;
}

} // namespace

TCVCustomPaperSelectorBtn::TCVCustomPaperSelectorBtn(QWidget* parent) : TCVCustomResourceBtn(parent)
{
    SetPopupHeight(222);
}

void TCVCustomPaperSelectorBtn::SetWorkingValue(int32_t index, int32_t value)
{
    if (index < 0 || index > 2 || m_Values[size_t(index)] == value)
        return;
    m_Values[size_t(index)] = value;
    if (Popup() != nullptr && m_SpinEdits[size_t(index)] != nullptr)
        m_SpinEdits[size_t(index)]->SetValue(value);
}

void TCVCustomPaperSelectorBtn::SetInvertValue(bool value)
{
    if (m_InvertValue == value)
        return;
    m_InvertValue = value;
    // setChecked does not emit clicked, so a value set by code runs neither InvertClicked nor its
    // event.
    if (Popup() != nullptr && m_InvertBox != nullptr)
        m_InvertBox->setChecked(value);
}

QImage* TCVCustomPaperSelectorBtn::GetWorkingPreviewBitmap()
{
    return Popup() != nullptr && m_WorkingPreview != nullptr ? &m_WorkingBitmap : nullptr;
}

void TCVCustomPaperSelectorBtn::UpdateWorkingPreview()
{
    if (m_DoUpdateWorkingPreview && Popup() != nullptr && m_WorkingPreview != nullptr && OnWorkingPreviewUpdate) {
        OnWorkingPreviewUpdate(this);
        // The label holds a pixmap made from the bitmap, so what the owner has just painted shows
        // only after this call.
        ShowWorkingPreview();
    }
    // Also runs with the pop-up closed or m_DoUpdateWorkingPreview off; only the repaint of the
    // working preview is conditional.
    RedrawPreview();
}

void TCVCustomPaperSelectorBtn::ShowWorkingPreview()
{
    if (m_WorkingPreview != nullptr)
        m_WorkingPreview->setPixmap(QPixmap::fromImage(m_WorkingBitmap));
}

QString TCVCustomPaperSelectorBtn::Translated(const QString& text)
{
    QString result = text;
    if (OnTranslate)
        OnTranslate(this, result);
    return result;
}

void TCVCustomPaperSelectorBtn::BuildExtraContent()
{
    TPopupForm* popup = Popup();
    m_WorkingBitmap = QImage(WorkingPreviewExtent, WorkingPreviewExtent, QImage::Format_RGB32);
    m_WorkingBitmap.fill(ClassColorToQColor(clBtnFace));
    auto* preview = new QLabel(popup);
    m_WorkingPreview = preview;
    preview->setGeometry(16, 8, WorkingPreviewExtent, WorkingPreviewExtent);
    ShowWorkingPreview();

    for (size_t i = 0; i < WorkingEdits.size(); ++i) {
        const TWorkingEdit& spec = WorkingEdits[i];
        // Captions end at x = 164, four pixels before the edits at 168.
        MakeRightAlignedLabel(popup, Translated(QString::fromUtf8(spec.caption)), 164, spec.top + 2);
        auto* edit = new TCVSpinEditEx(popup);
        m_SpinEdits[i] = edit;
        edit->setGeometry(168, spec.top, 45, 20);
        edit->SetMinValue(spec.minValue);
        edit->SetMaxValue(spec.maxValue);
        edit->SetMaxLength(3);
        // The limits come before the value, and OnChange is set only afterwards, so this first
        // filling does not reach SpinChanged.
        edit->SetValue(m_Values[i]);
        edit->SetPopupBoundsForm(popup);
        edit->SetPopupBoundsMargin(8);
        edit->OnChange = [this, i](QObject*) { SpinChanged(int32_t(i)); };
    }

    auto* invert = new QCheckBox(Translated(QStringLiteral("Umkehren")), popup);
    m_InvertBox = invert;
    invert->setGeometry(16, 86, 150, invert->sizeHint().height());
    invert->setChecked(m_InvertValue);
    connect(invert, &QCheckBox::clicked, this, [this] { InvertClicked(); });

    auto* bevel = new QFrame(popup);
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setGeometry(6, 106, popup->width() - 12, 2);
}

void TCVCustomPaperSelectorBtn::SpinChanged(int32_t index)
{
    TCVSpinEditEx* edit = m_SpinEdits[size_t(index)];
    if (edit == nullptr)
        return;
    m_Values[size_t(index)] = edit->Value();
    // Index 1, for example, picks OnWorkingContrastChange. The event comes before the preview
    // update, so the owner can take over the new value before it paints.
    const std::function<void(QObject*)>* events[3] = {&OnWorkingScaleChange, &OnWorkingContrastChange,
                                                      &OnWorkingBrightnessChange};
    if (*events[index])
        (*events[index])(this);
    UpdateWorkingPreview();
}

void TCVCustomPaperSelectorBtn::InvertClicked()
{
    if (m_InvertBox == nullptr)
        return;
    m_InvertValue = m_InvertBox->isChecked();
    if (OnWorkingInvertChange)
        OnWorkingInvertChange(this);
    UpdateWorkingPreview();
}

void TCVCustomPaperSelectorBtn::ListRowSelected(int32_t row)
{
    if (row == ActiveItem())
        return;
    // The row is stored before OnSelectItem runs, and the previews are redrawn after it, so they
    // show what the handler changed. Choosing the active row again does nothing.
    StoreActiveItem(row);
    if (OnSelectItem)
        OnSelectItem(PopupList());
    UpdateWorkingPreview();
}

void TCVCustomPaperSelectorBtn::DrawPreviewImage(QPainter& painter)
{
    DrawOwnerPreview(painter, OnDrawPreview);
}
