/*
 * Runs the print preview on a working copy of the document's print settings, which goes back to
 * the document on Done or Print and is dropped on Cancel. Position is held in whole millimetres
 * and scale in whole percent; the edits and the preview get these converted to dots or units. A
 * control handler changes the copy, then redraws, and the preview pulls paper size, image and
 * position through its callbacks; dragging in the preview comes back the same way. The printer
 * must be measured before anything is centred or fitted, since both calculate in printer dots.
 */
#include "dialogs/PrintPreviewFormUnit.h"

#include "dialogs/DialogControls.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Core.h"
#include "engine/FGE_Document.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/UnitConversionLib.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "presets/ColorManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString DialogSectionName = QStringLiteral("PrintPreviewDialog");

// Narrows to 32 bits by sticking at the limits: 3000000000 becomes 2147483647 instead of wrapping
// to a negative length.
int32_t Saturate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A length in dots shown in a unit (0 pixels, 1 inches, 2 centimetres,
// 3 millimetres) at a resolution.
double DotsInUnit(int32_t dots, int32_t unit, int32_t resolution)
{
    switch (unit) {
    case 1: return PixelsToInches(dots, resolution);
    case 2: return PixelsToCentimeters(dots, resolution);
    case 3: return PixelsToMillimeters(dots, resolution);
    default: return dots;
    }
}

// The value of an edit in a unit back in dots (pixels to the nearest integer).
int32_t UnitToDots(double value, int32_t unit, int32_t resolution)
{
    switch (unit) {
    case 1: return Saturate(InchesToPixels(resolution, value));
    case 2: return Saturate(CentimetersToPixels(resolution, value));
    case 3: return Saturate(MillimetersToPixels(resolution, value));
    // The clamp comes before the rounding because llrint has no defined result for a value beyond
    // the 64-bit range; Saturate then brings the number down to 32 bits.
    default: return Saturate(std::llrint(std::clamp(value, -1e15, 1e15)));
    }
}

// A box without a selection has index -1 and counts as pixels.
int32_t UnitOf(const QComboBox* box)
{
    return std::max(0, box->currentIndex());
}

// The box's index is used directly as the unit number, so the order in which the names are added
// must match the cases of DotsInUnit and UnitToDots.
QComboBox* MakeUnitBox(QWidget* parent, const char* name, const QRect& bounds)
{
    QComboBox* box = MakeComboBox(parent, name, bounds);
    AddUnitNames(box);
    return box;
}

TCVSpinEdit* MakeEdit(QWidget* parent, const char* name, const QRect& bounds, double minimum, double maximum)
{
    TCVSpinEdit* edit = MakeSpinEdit(parent, name, bounds, minimum, maximum, 0);
    // Holds for the pixel unit the edits start with; SetEditUnit sets a new limit when the unit
    // changes.
    edit->SetMaxLength(5);
    return edit;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* text, int x, int y)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->move(x, y);
    box->adjustSize();
    return box;
}

} // namespace

// The control handlers do nothing while the dialog sets its own controls.
class TPrintPreviewForm::TBusy
{
public:
    // A counter, not a flag, because guards nest: ScaleToPaperBoxClick holds one while
    // UpdatePositionEdits takes and releases another, and the handlers must stay off until the
    // outer one ends.
    explicit TBusy(TPrintPreviewForm* form) : m_Form(form) { ++m_Form->m_Busy; }
    ~TBusy() { --m_Form->m_Busy; }
    // A copy would count down twice for a single count up and leave m_Busy negative.
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TPrintPreviewForm* m_Form;
};

TPrintPreviewForm::TPrintPreviewForm(QWidget* owner, const TCVPrintDocument& document)
    : QDialog(owner), m_Document(document)
{
    CreateComponents();
    FormCreate();
}

TPrintPreviewForm::~TPrintPreviewForm()
{
    // Saving in the destructor covers every way of closing the dialog, Cancel included.
    SaveDialogPosition(this, DialogSectionName);
}

void TPrintPreviewForm::CreateComponents()
{
    setObjectName(QStringLiteral("PrintPreviewForm"));
    setWindowTitle(QStringLiteral("Druckvorschau"));
    // Starts at the full height with the extended group at the bottom. FormCreate cuts that strip
    // off and LoadSettings adds it again if the stored flag asks for it.
    setFixedSize(664, 396 + ExtendedHeight);

    Preview = new TCVPrintPreview(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setGeometry(8, 8, 380, 380);

    PositionGroup = new QGroupBox(QStringLiteral("Position"), this);
    PositionGroup->setObjectName(QStringLiteral("PositionGroup"));
    PositionGroup->setGeometry(396, 4, 260, 116);
    MakeLabel(PositionGroup, "TopLabel", "Oben:", 10, 28);
    TopEdit = MakeEdit(PositionGroup, "TopEdit", QRect(70, 24, 90, 24), -49999, 49999);
    TopFormatBox = MakeUnitBox(PositionGroup, "TopFormatBox", QRect(166, 24, 84, 24));
    MakeLabel(PositionGroup, "LeftLabel", "Links:", 10, 58);
    LeftEdit = MakeEdit(PositionGroup, "LeftEdit", QRect(70, 54, 90, 24), -49999, 49999);
    LeftFormatBox = MakeUnitBox(PositionGroup, "LeftFormatBox", QRect(166, 54, 84, 24));
    CenterImageBox = MakeCheckBox(PositionGroup, "CenterImageBox", "Bild zentrieren", 10, 86);

    SizeGroup = new QGroupBox(QStringLiteral("Skalierte Ausgabegröße"), this);
    SizeGroup->setObjectName(QStringLiteral("SizeGroup"));
    SizeGroup->setGeometry(396, 124, 260, 190);
    MakeLabel(SizeGroup, "ScaleLabel", "Skalierung:", 10, 28);
    ScaleEdit = MakeEdit(SizeGroup, "ScaleEdit", QRect(90, 24, 70, 24), 1, 10000);
    MakeLabel(SizeGroup, "PercentLabel", "%", 166, 28);
    MakeLabel(SizeGroup, "WidthLabel", "Breite:", 10, 58);
    WidthEdit = MakeEdit(SizeGroup, "WidthEdit", QRect(70, 54, 90, 24), 0, 24999);
    WidthFormatBox = MakeUnitBox(SizeGroup, "WidthFormatBox", QRect(166, 54, 84, 24));
    MakeLabel(SizeGroup, "HeightLabel", "Höhe:", 10, 88);
    HeightEdit = MakeEdit(SizeGroup, "HeightEdit", QRect(70, 84, 90, 24), 0, 24999);
    HeightFormatBox = MakeUnitBox(SizeGroup, "HeightFormatBox", QRect(166, 84, 84, 24));
    ScaleToPaperBox = MakeCheckBox(SizeGroup, "ScaleToPaperBox", "An Papiergröße anpassen", 10, 116);
    ShowFrameBox = MakeCheckBox(SizeGroup, "ShowFrameBox", "Begrenzungsrahmen anzeigen", 10, 140);
    ExtendedOptionsBox = MakeCheckBox(SizeGroup, "ExtendedOptionsBox", "Weitere Optionen", 10, 164);

    PrintBtn = MakeButton(this, "PrintBtn", "Drucken...", QRect(396, 322, 126, 28));
    PrintBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(530, 322, 126, 28));
    DoneBtn = MakeButton(this, "DoneBtn", "Fertig", QRect(396, 356, 126, 28));
    PageSetupBtn = MakeButton(this, "PageSetupBtn", "Seite einrichten...", QRect(530, 356, 126, 28));

    ExtendedGroup = new QGroupBox(QStringLiteral("Weitere Optionen"), this);
    ExtendedGroup->setObjectName(QStringLiteral("ExtendedGroup"));
    ExtendedGroup->setGeometry(8, 396, 648, 78);
    CutMarksBox = MakeCheckBox(ExtendedGroup, "CutMarksBox", "Schnittmarken", 10, 32);
    NegativeBox = MakeCheckBox(ExtendedGroup, "NegativeBox", "Negativ", 170, 32);
    CaptionBox = MakeCheckBox(ExtendedGroup, "CaptionBox", "Beschriftung", 330, 32);
    BackgroundBtn = MakeButton(ExtendedGroup, "BackgroundBtn", "Hintergrund...", QRect(500, 28, 136, 28));

    // The preview is given no copies of the settings but asks for them through these callbacks, so
    // changing m_Settings and redrawing is enough to update it.
    Preview->OnGetPaperSize = [this] { return PreviewGetPaperSize(); };
    Preview->OnGetImage = [this](QSize& size) { return PreviewGetImage(size); };
    Preview->OnGetImagePosition = [this] { return PreviewGetImagePosition(); };
    Preview->OnGetImageSize = [this] { return PreviewGetImageSize(); };
    Preview->OnGetFontSize = [this] { return PreviewGetFontSize(); };
    Preview->OnGetCaption = [this] { return PreviewGetCaption(); };
    Preview->OnSetImagePosition = [this](QPoint position, bool centered) { PreviewSetImagePosition(position, centered); };
    Preview->OnSetImageScale = [this](float factor) { PreviewSetImageScale(factor); };
    Preview->OnBeginAdjusting = [this] { PreviewBeginAdjusting(); };
    Preview->OnStartScalePreview = [this](int32_t width, int32_t height) { PreviewStartScalePreview(width, height); };
    // Nothing to release: the scaled image stays for reuse until another size is asked for.
    Preview->OnEndScalePreview = [] {};

    TopEdit->OnChange = [this](TCVCustomSpinEdit*) { PositionEditChange(); };
    LeftEdit->OnChange = [this](TCVCustomSpinEdit*) { PositionEditChange(); };
    WidthEdit->OnChange = [this](TCVCustomSpinEdit*) { WidthEditChange(); };
    HeightEdit->OnChange = [this](TCVCustomSpinEdit*) { HeightEditChange(); };
    ScaleEdit->OnChange = [this](TCVCustomSpinEdit*) { ScaleEditChange(); };
    // QCheckBox emits clicked for the user's click but not for setChecked, so code that sets a box
    // must bring the settings and the dialog's height in line itself.
    connect(ScaleToPaperBox, &QCheckBox::clicked, this, [this] { ScaleToPaperBoxClick(); });
    connect(CenterImageBox, &QCheckBox::clicked, this, [this] { CenterImageBoxClick(); });
    connect(ShowFrameBox, &QCheckBox::clicked, this, [this] { FlagBoxClick(ShowFrameBox, kPrintShowFrame); });
    connect(CutMarksBox, &QCheckBox::clicked, this, [this] { FlagBoxClick(CutMarksBox, kPrintCutMarks); });
    connect(CaptionBox, &QCheckBox::clicked, this, [this] { FlagBoxClick(CaptionBox, kPrintCaption); });
    connect(NegativeBox, &QCheckBox::clicked, this, [this] { FlagBoxClick(NegativeBox, kPrintNegative); });
    connect(ExtendedOptionsBox, &QCheckBox::clicked, this, [this] { ExtendedOptionsBoxClick(); });
    connect(BackgroundBtn, &QPushButton::clicked, this, [this] { BackgroundBtnClick(); });
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so matching the
    // partner box does not call the handler again.
    for (QComboBox* box : {TopFormatBox, LeftFormatBox})
        connect(box, &QComboBox::activated, this, [this, box] { PositionFormatBoxChange(box); });
    for (QComboBox* box : {WidthFormatBox, HeightFormatBox})
        connect(box, &QComboBox::activated, this, [this, box] { SizeFormatBoxChange(box); });
    connect(PageSetupBtn, &QPushButton::clicked, this, [this] { PageSetupBtnClick(); });
    connect(DoneBtn, &QPushButton::clicked, this, [this] { DoneButtonClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintPreviewForm::FormCreate()
{
    setFixedHeight(height() - ExtendedHeight);
    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);
    // Must precede LoadSettings, which may centre or fit the image and needs the paper size and
    // resolution for it.
    MeasurePrinter();
    m_Busy = 0;
    LoadSettings();
    ApplyOptionsToPreview();
    Preview->SetCursorFor(kPreviewHitImage,
                          ImagePrintServices.MoveCursor ? ImagePrintServices.MoveCursor() : QCursor(Qt::SizeAllCursor));
    Preview->Redraw();
    const int32_t defaultUnit = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->DefaultUnit : 0;
    // Index 0 is pixels and needs no change; a preference outside 1 to 3 is ignored. As
    // setCurrentIndex does not emit activated, the handlers are called by hand; they also set the
    // partner boxes, the edit formats and the shown values.
    if (defaultUnit > 0 && defaultUnit <= 3) {
        TopFormatBox->setCurrentIndex(defaultUnit);
        PositionFormatBoxChange(TopFormatBox);
        WidthFormatBox->setCurrentIndex(defaultUnit);
        SizeFormatBoxChange(WidthFormatBox);
    }
    ArrangeTabOrder(this);
}

void TPrintPreviewForm::MeasurePrinter()
{
    m_Printer.Measure(CurrentPrinterCaps());
}

void TPrintPreviewForm::LoadSettings()
{
    const TBusy busy(this);
    m_Caption = PrintFileTitle(m_Document.FileName);
    // From here on the dialog changes its own copy, which is what lets Cancel leave the document's
    // settings as they were.
    m_Settings = *m_Document.Settings;
    // Set is 0 for settings not filled in yet: they get the defaults, and the image starts
    // centred.
    if (m_Settings.Set == 0) {
        InitPrintSettings(m_Settings);
        SetCentered(true);
    }
    m_KeptScale = m_Settings.Scale;
    // PreviewGetImage dereferences m_ScaledImage, so the buffers have to exist before the preview
    // is first drawn.
    BuildPreviewImage();
    CenterImageBox->setChecked(m_Settings.Flags & kPrintCentered);
    UpdatePositionEdits(true);
    CutMarksBox->setChecked(m_Settings.Flags & kPrintCutMarks);
    CaptionBox->setChecked(m_Settings.Flags & kPrintCaption);
    NegativeBox->setChecked(m_Settings.Flags & kPrintNegative);
    ExtendedOptionsBox->setChecked(m_Settings.Flags & kPrintExtendedOptions);
    if (ExtendedOptionsBox->isChecked())
        setFixedHeight(height() + ExtendedHeight);
    // The box shows the opposite of kPrintCustomScale. When it is checked, the stored scale is not
    // relied on but calculated anew, as printer or paper may have changed since it was saved.
    ScaleToPaperBox->setChecked((m_Settings.Flags & kPrintCustomScale) == 0);
    if (ScaleToPaperBox->isChecked())
        SetScaleToPaper(true);
    // Reads ScaleToPaperBox to decide which edits are enabled, so it has to follow the lines that
    // set the box and the scale.
    UpdateSizeEdits(true);
    ShowFrameBox->setChecked(m_Settings.Flags & kPrintShowFrame);
}

// Renders the document once into a thumbnail whose longer side fills the preview; later sizes are
// scaled from it without rendering the document again. A document of 760 by 380 pixels in a
// preview 380 wide gets the factor 0.5 and a thumbnail of 380 by 190.
void TPrintPreviewForm::BuildPreviewImage()
{
    const TFGEDocument* document = m_Document.Context != nullptr ? m_Document.Context->Document : nullptr;
    m_Thumbnail = std::make_unique<TFGEBackBuffer>(false);
    m_ScaledImage = std::make_unique<TFGEBackBuffer>(false);
    // Leaves two empty buffers rather than null pointers, so the callbacks still have something to
    // read.
    if (document == nullptr || document->Width() <= 0 || document->Height() <= 0)
        return;
    const int32_t side = document->Width() >= document->Height() ? Preview->width() : Preview->height();
    const double factor = double(side) / double(std::max(document->Width(), document->Height()));
    const int32_t width = std::max(1, TruncToInt(document->Width() * factor));
    // Very narrow images would truncate to nothing: 10000 by 10 pixels at the factor 0.038 gives
    // 0.38, which is raised to 1.
    const int32_t height = std::max(1, TruncToInt(document->Height() * factor));
    m_Thumbnail->SetSize(width, height, pfRGBA);
    const TRGBTriple& paper = m_Document.PaperColor;
    // Fills the thumbnail with the opaque paper colour before the image is rendered onto it. The
    // colour is packed as alpha, red, green, blue: 255, 128, 0 becomes 0xFFFF8000.
    m_Thumbnail->Clear(0xFF000000u | uint32_t(paper.Red) << 16 | uint32_t(paper.Green) << 8 | paper.Blue);
    RenderImageToBackBuffer(m_Document.Context, m_Thumbnail.get(), kRenderViewComposite);
}

void TPrintPreviewForm::ApplyOptionsToPreview()
{
    TCVPrintPreviewOptions options = 0;
    if (m_Settings.Flags & kPrintCentered)
        options |= ppoCentered;
    // One flag drives two options: without the frame the preview also loses ppoAdjustment.
    if (m_Settings.Flags & kPrintShowFrame)
        options |= ppoFrame | ppoAdjustment;
    if (m_Settings.Flags & kPrintCutMarks)
        options |= ppoCutMarks;
    if (m_Settings.Flags & kPrintCaption)
        options |= ppoCaption;
    Preview->SetOptions(options);
    Preview->SetPaperColor(QColor(m_Settings.BackgroundRed, m_Settings.BackgroundGreen, m_Settings.BackgroundBlue));
}

void TPrintPreviewForm::Redraw()
{
    ApplyOptionsToPreview();
    Preview->Redraw();
}

// ---- the preview's events

QSize TPrintPreviewForm::PreviewGetPaperSize() const
{
    return QSize(m_Printer.PrintableWidth(), m_Printer.PrintableHeight());
}

const QImage* TPrintPreviewForm::PreviewGetImage(QSize& size) const
{
    // The returned pointer leads into m_ScaledImage and is stale once that buffer is replaced, so
    // the receiver should fetch it anew for each drawing.
    size = QSize(m_ScaledImage->Width(), m_ScaledImage->Height());
    return &m_ScaledImage->Image();
}

QPoint TPrintPreviewForm::PreviewGetImagePosition() const
{
    // Each axis uses its own resolution, since a printer may differ across and down. 10 mm at 600
    // dpi is 236 dots.
    return QPoint(Saturate(MillimetersToPixels(m_Printer.DpiX(), m_Settings.Left)),
                  Saturate(MillimetersToPixels(m_Printer.DpiY(), m_Settings.Top)));
}

QSize TPrintPreviewForm::PreviewGetImageSize() const
{
    const TFGEDocument* document = m_Document.Context != nullptr ? m_Document.Context->Document : nullptr;
    if (document == nullptr)
        return QSize();
    const float resolution = float(document->Resolution());
    // The scale is applied to the document's pixels first and the result converted to printer
    // dots: 3000 pixels at 50 percent enter ToDeviceX as 1500, together with the document's
    // resolution.
    return QSize(TruncToInt(m_Printer.ToDeviceX(float(document->Width()) * float(m_Settings.Scale) / 100, resolution)),
                 TruncToInt(m_Printer.ToDeviceY(float(document->Height()) * float(m_Settings.Scale) / 100, resolution)));
}

int32_t TPrintPreviewForm::PreviewGetFontSize() const
{
    return PrintCaptionFontSize(m_Printer);
}

void TPrintPreviewForm::PreviewSetImagePosition(QPoint position, bool centered)
{
    // When centred is set, SetCentered calculates the position and the one passed in is ignored.
    // Otherwise the dots are cut to whole millimetres, 50.8 becoming 50.
    SetCentered(centered);
    if (!centered) {
        m_Settings.Top = TruncToInt(PixelsToMillimeters(position.y(), m_Printer.DpiY()));
        m_Settings.Left = TruncToInt(PixelsToMillimeters(position.x(), m_Printer.DpiX()));
    }
    UpdatePositionEdits(false);
    UpdateSizeEdits(false);
}

void TPrintPreviewForm::PreviewSetImageScale(float factor)
{
    // The factor is relative to the scale at the start of the drag, not to the current one, so
    // repeated calls do not add up: from 80, a factor of 1.5 gives 120 and a following 1.25 gives
    // 100, not 150. The edits are not refreshed here; PreviewSetImagePosition does that. While the
    // image is fitted to the paper, the scale stays as it is.
    if (m_Settings.Flags & kPrintCustomScale)
        m_Settings.Scale = TruncToInt(m_DragStartScale * double(factor));
}

void TPrintPreviewForm::PreviewBeginAdjusting()
{
    m_DragStartScale = m_Settings.Scale;
}

void TPrintPreviewForm::PreviewStartScalePreview(int32_t width, int32_t height)
{
    // Redraws at an unchanged size, as after moving the image, keep the existing picture.
    if (width == m_ScaledImage->Width() && height == m_ScaledImage->Height())
        return;
    // An empty size gets a fresh empty buffer, so the old picture is not shown for it.
    if (width <= 0 || height <= 0) {
        m_ScaledImage = std::make_unique<TFGEBackBuffer>(false);
        return;
    }
    m_ScaledImage->SetSize(width, height, pfRGBA);
    TFGEDrawRecord record;
    record.DestRect = {0, 0, width, height};
    record.ClipRect = record.DestRect;
    record.SourceRect = {0, 0, m_Thumbnail->Width(), m_Thumbnail->Height()};
    DrawMapToBackBuffer(m_ScaledImage.get(), m_Thumbnail.get(), record);
}

// ---- geometry of the settings

void TPrintPreviewForm::SetCentered(bool on)
{
    // Calculates the offset from the current scale, so callers set the scale first. Paper 4800
    // dots wide and an image of 2400 leave 1200 at the left, which at 600 dpi is 50.8 mm, stored
    // as 50. An image larger than the paper gets a negative offset and overhangs on both sides.
    // Switching off clears the flag and leaves the image where it is.
    if (on) {
        m_Settings.Flags |= kPrintCentered;
        const QSize paper = PreviewGetPaperSize();
        const QSize image = PreviewGetImageSize();
        m_Settings.Top = TruncToInt(PixelsToMillimeters((paper.height() - image.height()) / 2, m_Printer.DpiY()));
        m_Settings.Left = TruncToInt(PixelsToMillimeters((paper.width() - image.width()) / 2, m_Printer.DpiX()));
    } else {
        // The operator ~ widens to int; the cast brings the mask back to the 16 bits of the flags.
        m_Settings.Flags &= uint16_t(~kPrintCentered);
    }
}

void TPrintPreviewForm::SetScaleToPaper(bool on)
{
    if (on) {
        // kPrintCustomScale and kPrintFitToPaper are opposites and have to be changed together;
        // the handlers of the size edits test the first.
        m_Settings.Flags &= uint16_t(~kPrintCustomScale);
        m_Settings.Flags |= kPrintFitToPaper;
        // The other branch puts this scale back when fitting is switched off.
        m_KeptScale = m_Settings.Scale;
        const TFGEDocument* document = m_Document.Context != nullptr ? m_Document.Context->Document : nullptr;
        if (document != nullptr) {
            // Measures the image in printer dots at 100 percent and compares it with the paper. An
            // image of 6000 by 3000 on paper of 4500 by 6600 gives the factors 0.75 and 2.2, hence
            // 75 percent. Small images are enlarged beyond 100, and cutting the fraction off keeps
            // the result from exceeding the paper. Without a document or with an empty side the
            // scale stays unchanged.
            const float resolution = float(document->Resolution());
            const int32_t width = TruncToInt(m_Printer.ToDeviceX(float(document->Width()), resolution));
            const int32_t height = TruncToInt(m_Printer.ToDeviceY(float(document->Height()), resolution));
            const QSize paper = PreviewGetPaperSize();
            // The smaller factor keeps the whole image on the paper.
            if (width > 0 && height > 0)
                m_Settings.Scale = TruncToInt(
                    std::min(double(paper.width()) / width, double(paper.height()) / height) * 100);
        }
    } else {
        m_Settings.Flags |= kPrintCustomScale;
        m_Settings.Flags &= uint16_t(~kPrintFitToPaper);
        m_Settings.Scale = m_KeptScale;
    }
    // Comes last because the offset depends on the scale just set. Both directions centre, so an
    // earlier free position is not restored.
    SetCentered(true);
}

void TPrintPreviewForm::SetEditUnit(TCVSpinEdit* edit, int32_t unit)
{
    edit->SetValueFormat(unit == 0 ? vfInteger : vfFloat);
    // In units with decimals the text needs room for the separator and the fraction: with 2 digits
    // the limit is 8 characters, enough for 24999.99.
    edit->SetMaxLength(unit == 0 ? 5 : edit->Digits() + 6);
}

void TPrintPreviewForm::UpdatePositionEdits(bool enable)
{
    // Keeps the values written here from coming back through PositionEditChange and being cut to
    // whole millimetres once more.
    const TBusy busy(this);
    const QPoint dots = PreviewGetImagePosition();
    const int32_t unit = UnitOf(TopFormatBox);
    TopEdit->SetValue(DotsInUnit(dots.y(), unit, m_Printer.DpiY()));
    LeftEdit->SetValue(DotsInUnit(dots.x(), unit, m_Printer.DpiX()));
    if (enable) {
        const bool movable = (m_Settings.Flags & kPrintCentered) == 0;
        TopEdit->setEnabled(movable);
        LeftEdit->setEnabled(movable);
    }
}

void TPrintPreviewForm::UpdateSizeEdits(bool enable)
{
    const TBusy busy(this);
    ScaleEdit->SetValue(m_Settings.Scale);
    const TFGEDocument* document = m_Document.Context != nullptr ? m_Document.Context->Document : nullptr;
    if (document != nullptr) {
        const int32_t unit = UnitOf(WidthFormatBox);
        // The size is converted with the document's resolution, not the printer's: 3000 pixels at
        // 50 percent are 1500, shown as 5 inches at 300 dpi.
        WidthEdit->SetValue(
            DotsInUnit(TruncToInt(double(document->Width()) * m_Settings.Scale / 100), unit, document->Resolution()));
        HeightEdit->SetValue(
            DotsInUnit(TruncToInt(double(document->Height()) * m_Settings.Scale / 100), unit, document->Resolution()));
    }
    if (enable) {
        // Fitting determines both scale and position, so it locks the size edits and the centring
        // box. The position edits need a scale of the user's own and centring switched off.
        const bool custom = !ScaleToPaperBox->isChecked();
        for (QWidget* control : {static_cast<QWidget*>(ScaleEdit), static_cast<QWidget*>(WidthEdit),
                                 static_cast<QWidget*>(HeightEdit), static_cast<QWidget*>(CenterImageBox)})
            control->setEnabled(custom);
        const bool movable = custom && (m_Settings.Flags & kPrintCentered) == 0;
        TopEdit->setEnabled(movable);
        LeftEdit->setEnabled(movable);
    }
}

// ---- control handlers

void TPrintPreviewForm::PositionEditChange()
{
    if (m_Busy > 0 || (m_Settings.Flags & kPrintCentered))
        return;
    // One unit serves both edits, as PositionFormatBoxChange keeps the two boxes on the same
    // index.
    const int32_t unit = UnitOf(TopFormatBox);
    const int32_t top = UnitToDots(TopEdit->Value(), unit, m_Printer.DpiY());
    const int32_t left = UnitToDots(LeftEdit->Value(), unit, m_Printer.DpiX());
    m_Settings.Top = TruncToInt(PixelsToMillimeters(top, m_Printer.DpiY()));
    m_Settings.Left = TruncToInt(PixelsToMillimeters(left, m_Printer.DpiX()));
    // The edits are not refreshed here, so the number being typed stays: 2.54 cm is stored as 25
    // mm and would otherwise turn into about 2.5 under the user's hands.
    Redraw();
}

void TPrintPreviewForm::WidthEditChange()
{
    SizeEditChange(true);
}

void TPrintPreviewForm::HeightEditChange()
{
    SizeEditChange(false);
}

void TPrintPreviewForm::SizeEditChange(bool width)
{
    if (m_Busy > 0 || (m_Settings.Flags & kPrintCustomScale) == 0)
        return;
    const TFGEDocument* document = m_Document.Context != nullptr ? m_Document.Context->Document : nullptr;
    if (document == nullptr)
        return;
    {
        const TBusy busy(this);
        const int32_t unit = UnitOf(WidthFormatBox);
        const int32_t resolution = document->Resolution();
        TCVSpinEdit* edited = width ? WidthEdit : HeightEdit;
        TCVSpinEdit* other = width ? HeightEdit : WidthEdit;
        const int32_t pixels = UnitToDots(edited->Value(), unit, resolution);
        const int32_t side = width ? document->Width() : document->Height();
        const int32_t otherSide = width ? document->Height() : document->Width();
        // Width and height share one scale, cut to whole percent, so the proportions are kept.
        // Typing 1000 for a width of 3000 gives 33, and a height of 2000 is then shown as 660. The
        // edited field keeps the typed 1000, although 33 percent amounts to 990.
        m_Settings.Scale = TruncToInt(double(pixels) / side * 100);
        ScaleEdit->SetValue(m_Settings.Scale);
        other->SetValue(DotsInUnit(TruncToInt(double(otherSide) * m_Settings.Scale / 100), unit, resolution));
        // With the box checked the new size needs a new offset; without it the position stays.
        SetCentered(CenterImageBox->isChecked());
        Redraw();
    }
    UpdatePositionEdits(false);
}

void TPrintPreviewForm::ScaleEditChange()
{
    if (m_Busy > 0 || (m_Settings.Flags & kPrintCustomScale) == 0)
        return;
    {
        const TBusy busy(this);
        m_Settings.Scale = Saturate(ScaleEdit->GetRoundedValue());
        SetCentered(CenterImageBox->isChecked());
        Redraw();
    }
    UpdatePositionEdits(false);
    // Derives width and height from the new scale; the guard inside keeps this from starting
    // SizeEditChange.
    UpdateSizeEdits(false);
}

void TPrintPreviewForm::ScaleToPaperBoxClick()
{
    if (m_Busy > 0)
        return;
    const TBusy busy(this);
    SetScaleToPaper(ScaleToPaperBox->isChecked());
    Redraw();
    UpdatePositionEdits(true);
    UpdateSizeEdits(true);
    // SetScaleToPaper centres the image whether fitting goes on or off, so the box has to follow.
    CenterImageBox->setChecked(true);
}

void TPrintPreviewForm::CenterImageBoxClick()
{
    if (m_Busy > 0)
        return;
    const TBusy busy(this);
    SetCentered(CenterImageBox->isChecked());
    Redraw();
    // Passes true so that the position edits open for typing when centring is switched off,
    // starting from the centred position.
    UpdatePositionEdits(true);
}

void TPrintPreviewForm::FlagBoxClick(QCheckBox* box, uint16_t flag)
{
    if (m_Busy > 0)
        return;
    const TBusy busy(this);
    if (box->isChecked())
        m_Settings.Flags |= flag;
    else
        m_Settings.Flags &= uint16_t(~flag);
    Redraw();
}

void TPrintPreviewForm::ExtendedOptionsBoxClick()
{
    if (m_Busy > 0)
        return;
    const TBusy busy(this);
    if (ExtendedOptionsBox->isChecked()) {
        m_Settings.Flags |= kPrintExtendedOptions;
        // The extended group is never hidden itself: it lies below the normal height and is cut
        // off or uncovered by the change.
        setFixedHeight(height() + ExtendedHeight);
    } else {
        m_Settings.Flags &= uint16_t(~kPrintExtendedOptions);
        setFixedHeight(height() - ExtendedHeight);
    }
}

void TPrintPreviewForm::BackgroundBtnClick()
{
    if (m_Busy > 0 || ColorManager == nullptr)
        return;
    const TBusy busy(this);
    // The members are in the order blue, green, red; listing them the other way round would swap
    // red and blue. SelectColor gets the current colour and changes it in place, and the settings
    // take it over after a confirmed choice.
    TRGBTriple colour {m_Settings.BackgroundBlue, m_Settings.BackgroundGreen, m_Settings.BackgroundRed};
    if (!ColorManager->SelectColor(TranslateText(QStringLiteral("Hintergrundfarbe wählen:")), colour, 0))
        return;
    m_Settings.BackgroundBlue = colour.Blue;
    m_Settings.BackgroundGreen = colour.Green;
    m_Settings.BackgroundRed = colour.Red;
    Redraw();
}

void TPrintPreviewForm::PositionFormatBoxChange(QComboBox* box)
{
    if (m_Busy > 0)
        return;
    {
        const TBusy busy(this);
        QComboBox* partner = box == TopFormatBox ? LeftFormatBox : TopFormatBox;
        // Both boxes must agree, because the position code reads TopFormatBox for either edit.
        partner->setCurrentIndex(box->currentIndex());
        SetEditUnit(TopEdit, UnitOf(box));
        SetEditUnit(LeftEdit, UnitOf(box));
    }
    // Rewrites the numbers in the new unit after the formats are set; the stored millimetres do
    // not change.
    UpdatePositionEdits(false);
}

void TPrintPreviewForm::SizeFormatBoxChange(QComboBox* box)
{
    if (m_Busy > 0)
        return;
    {
        const TBusy busy(this);
        QComboBox* partner = box == WidthFormatBox ? HeightFormatBox : WidthFormatBox;
        // The size code reads WidthFormatBox for both edits, so the height box has to carry the
        // same unit.
        partner->setCurrentIndex(box->currentIndex());
        SetEditUnit(WidthEdit, UnitOf(box));
        SetEditUnit(HeightEdit, UnitOf(box));
    }
    UpdateSizeEdits(false);
}

void TPrintPreviewForm::PageSetupBtnClick()
{
    try {
        if (!RunPageSetup())
            return;
        // Another paper or printer changes the dots everything is calculated in, so centring and
        // fitting are repeated. A free position is stored in millimetres and stays at the same
        // place on the paper.
        MeasurePrinter();
        SetCentered(CenterImageBox->isChecked());
        if (ScaleToPaperBox->isChecked())
            SetScaleToPaper(true);
        Redraw();
        UpdatePositionEdits(false);
        UpdateSizeEdits(false);
    } catch (...) {
        // Reports the exception here, since it must not travel through Qt's event handling.
        ShowCommandError();
    }
}

// Stores the settings but closes with the same result as Cancel, so a caller that prints on
// acceptance does not print.
void TPrintPreviewForm::DoneButtonClick()
{
    *m_Document.Settings = m_Settings;
    reject();
}

// The settings are written back before accept, so they are in place when the caller sees the
// result.
void TPrintPreviewForm::PrintButtonClick()
{
    *m_Document.Settings = m_Settings;
    accept();
}
