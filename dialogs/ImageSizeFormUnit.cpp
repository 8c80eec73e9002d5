/*
 * Lets the user choose a new size and resolution for the active document and carries out the
 * resize. The dialog's state is m_Width and m_Height in pixels plus m_Resolution; the edits are
 * views of it, converted by the selected unit. A change handler updates that state and RefillEdits
 * writes it back to the other edits, with m_Updating keeping those writes from being taken as
 * input. ShowModal either runs the dialog or loads a replayed event into the same state. The
 * command then checks the values, records undo, and changes the document in that order.
 */
#include "dialogs/ImageSizeFormUnit.h"

#include "dialogs/DialogControls.h"
#include "engine/FGE_Document.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRecording.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/DocumentGeometryLib.h"
#include "operations/PaintFormHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using namespace image_commands;

namespace {

const QString DialogSectionName = QStringLiteral("ImageSizeDialog");

// Halves go to the even neighbour in the default rounding mode, so 166.5 gives 166; the clamp
// keeps the cast in range.
int32_t RoundEven(double value)
{
    return int32_t(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}


} // namespace

TImageSizeForm::TImageSizeForm(QWidget* owner) : QDialog(owner)
{
    CreateComponents();
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    m_Window = GetActiveDocumentAccess();
    m_Context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    // Each value is raised to at least 1 because the start sizes and the resolution serve as
    // divisors later. Without a document the members keep their initial values.
    if (m_Context != nullptr && m_Context->Document != nullptr) {
        m_StartWidth = std::max(1, m_Context->Document->Width());
        m_StartHeight = std::max(1, m_Context->Document->Height());
        m_Resolution = std::max(1, m_Context->Document->Resolution());
    }
    m_Width = m_StartWidth;
    m_Height = m_StartHeight;
    // Setting the index in code does not emit activated, so the handler is called by hand to
    // mirror the unit and switch the number format.
    if (const int32_t unit = DefaultUnitOption(); unit != 0) {
        NewWidthFormatBox->setCurrentIndex(unit);
        FormatBoxChange(NewWidthFormatBox);
    }
    ShowStartingValues();
    RefillEdits();
    UpdateEnabledStates();
    ArrangeTabOrder(this);
}

void TImageSizeForm::CreateComponents()
{
    setObjectName(QStringLiteral("ImageSizeForm"));
    setWindowTitle(QStringLiteral("Bildgröße"));
    setFixedSize(380, 388);
    GroupBox1 = MakeGroupBox(this, "GroupBox1", "Aktuelle Größe", QRect(8, 8, 364, 94));
    Label1 = MakeLabel(GroupBox1, "Label1", "Breite:", 12, 24);
    OrigWidthLabel = MakeLabel(GroupBox1, "OrigWidthLabel", "", 110, 24);
    Label2 = MakeLabel(GroupBox1, "Label2", "Höhe:", 12, 46);
    OrigHeightLabel = MakeLabel(GroupBox1, "OrigHeightLabel", "", 110, 46);
    Label3 = MakeLabel(GroupBox1, "Label3", "Auflösung:", 12, 68);
    OrigDPILabel = MakeLabel(GroupBox1, "OrigDPILabel", "", 110, 68);

    GroupBox2 = MakeGroupBox(this, "GroupBox2", "Neue Größe", QRect(8, 108, 364, 236));
    const TSizeRows rows = MakeSizeRows(GroupBox2, "Label4", "Label5", 110);
    Label4 = rows.WidthLabel;
    NewWidthEdit = rows.Width;
    NewWidthFormatBox = rows.WidthBox;
    Label5 = rows.HeightLabel;
    NewHeightEdit = rows.Height;
    NewHeightFormatBox = rows.HeightBox;
    // The bracket beside the two rows is shown while their proportions are tied together.
    ConstrainSizeImage = new QLabel(QStringLiteral("]"), GroupBox2);
    ConstrainSizeImage->setObjectName(QStringLiteral("ConstrainSizeImage"));
    ConstrainSizeImage->setGeometry(322, 30, 20, 48);
    Label6 = MakeLabel(GroupBox2, "Label6", "Auflösung:", 12, 92);
    NewDPIEdit = MakeSpinEdit(GroupBox2, "NewDPIEdit", QRect(110, 88, 96, 26), 1, 1000, 72);
    Label7 = MakeLabel(GroupBox2, "Label7", "Pixel/Zoll", 214, 92);
    Label8 = MakeLabel(GroupBox2, "Label8", "Prozent:", 12, 124);
    PercentEdit = MakeSpinEdit(GroupBox2, "PercentEdit", QRect(110, 120, 96, 26), 1, 10000, 100);
    PercentEdit->SetValueFormat(vfInteger);
    Label9 = MakeLabel(GroupBox2, "Label9", "%", 214, 124);
    ConstrainProportionsBox = new QCheckBox(QStringLiteral("Proportionen erhalten"), GroupBox2);
    ConstrainProportionsBox->setObjectName(QStringLiteral("ConstrainProportionsBox"));
    ConstrainProportionsBox->setGeometry(12, 154, 300, 20);
    ConstrainProportionsBox->setChecked(true);
    RescaleBox = new QCheckBox(QStringLiteral("Bild neu berechnen:"), GroupBox2);
    RescaleBox->setObjectName(QStringLiteral("RescaleBox"));
    RescaleBox->setGeometry(12, 180, 160, 20);
    RescaleBox->setChecked(true);
    QualityBox = MakeComboBox(GroupBox2, "QualityBox", QRect(176, 178, 170, 24));
    // The item order is the quality index 0, 1, 2 that Filter() and SetFilter() convert, so
    // entries cannot be reordered on their own.
    QualityBox->addItem(QStringLiteral("Pixelwiederholung"));
    QualityBox->addItem(QStringLiteral("Bilinear"));
    QualityBox->addItem(QStringLiteral("Bikubisch"));
    QualityBox->setCurrentIndex(1);

    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(196, 352, 84, 28));
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(288, 352, 84, 28));

    // The handlers are attached after the edits have their first values, so building the form does
    // not run them while controls are still being created.
    NewWidthEdit->OnChange = [this](TCVCustomSpinEdit*) { SizeEditChange(NewWidthEdit); };
    NewHeightEdit->OnChange = [this](TCVCustomSpinEdit*) { SizeEditChange(NewHeightEdit); };
    NewDPIEdit->OnChange = [this](TCVCustomSpinEdit*) { DPIEditChange(); };
    PercentEdit->OnChange = [this](TCVCustomSpinEdit*) { PercentEditChange(); };
    // activated and clicked report user actions, so setCurrentIndex and setChecked elsewhere in
    // the form do not start these handlers.
    connect(NewWidthFormatBox, &QComboBox::activated, this, [this] { FormatBoxChange(NewWidthFormatBox); });
    connect(NewHeightFormatBox, &QComboBox::activated, this, [this] { FormatBoxChange(NewHeightFormatBox); });
    connect(RescaleBox, &QCheckBox::clicked, this, [this] { RescaleBoxClick(); });
    connect(ConstrainProportionsBox, &QCheckBox::clicked, this, [this] { ConstrainProportionsBoxClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int32_t TImageSizeForm::Unit() const
{
    // An empty selection, index -1, is read as pixels.
    return std::clamp(NewWidthFormatBox->currentIndex(), 0, 3);
}

bool TImageSizeForm::ProportionsKept() const
{
    // A ticked but disabled box does not count, which is how switching off resampling releases the
    // proportions without losing the tick.
    return ConstrainProportionsBox->isEnabled() && ConstrainProportionsBox->isChecked();
}

bool TImageSizeForm::Rescale() const
{
    return RescaleBox->isChecked();
}

int32_t TImageSizeForm::NewWidth() const
{
    // m_Width may hold whatever was typed, such as 0, so the limits are applied on reading: 0
    // gives 1, and too large a value gives kMaxDocumentSide.
    return std::clamp(m_Width, 1, kMaxDocumentSide);
}

int32_t TImageSizeForm::NewHeight() const
{
    return std::clamp(m_Height, 1, kMaxDocumentSide);
}

int32_t TImageSizeForm::Filter() const
{
    return FilterOfResampleQuality(QualityBox->currentIndex());
}

void TImageSizeForm::SetFilter(int32_t filter)
{
    // A negative quality means the filter has no entry in the box, and the current choice stays.
    const int32_t quality = ResampleQualityOfFilter(filter);
    if (quality >= 0)
        QualityBox->setCurrentIndex(quality);
}

void TImageSizeForm::ShowStartingValues()
{
    SetLabelText(OrigWidthLabel, FormatSizeWithUnit(m_StartWidth, m_Resolution, Unit()));
    SetLabelText(OrigHeightLabel, FormatSizeWithUnit(m_StartHeight, m_Resolution, Unit()));
    // Read from the document because m_Resolution follows the resolution edit.
    const int32_t resolution =
        m_Context != nullptr && m_Context->Document != nullptr ? m_Context->Document->Resolution() : m_Resolution;
    SetLabelText(OrigDPILabel, QString::number(resolution) + QLatin1Char(' ') + TranslateText(QStringLiteral("Dpi")));
}

// Writes the pixel state into the edits in the current unit. If typing names the width or height
// edit, that one is left alone so that the user's text is not replaced in mid-entry.
void TImageSizeForm::RefillEdits(const TCVSpinEdit* typing)
{
    const TNestingGuard guard(m_Updating);
    const std::pair<TCVSpinEdit*, int32_t> edits[] = {{NewWidthEdit, m_Width}, {NewHeightEdit, m_Height}};
    for (const auto& [edit, pixels] : edits)
        if (edit != typing && !edit->text().isEmpty())
            edit->SetValue(PixelsToUnit(pixels, m_Resolution, Unit()));
    // The percentage is taken from the width alone: 400 pixels from a start of 800 show 50.
    if (!PercentEdit->text().isEmpty())
        PercentEdit->SetValue(RoundEven(double(m_Width) / double(m_StartWidth) * 100.0));
    if (!NewDPIEdit->text().isEmpty())
        NewDPIEdit->SetValue(m_Resolution);
}

void TImageSizeForm::UpdateEnabledStates()
{
    const bool rescale = RescaleBox->isChecked();
    QualityBox->setEnabled(rescale);
    // Must precede ProportionsKept(), which reads this box's enabled state.
    ConstrainProportionsBox->setEnabled(rescale);
    const bool kept = ProportionsKept();
    PercentEdit->setEnabled(kept);
    Label8->setEnabled(kept);
    Label9->setEnabled(kept);
    ConstrainSizeImage->setVisible(kept);
}

void TImageSizeForm::RescaleBoxClick()
{
    UpdateEnabledStates();
    // Switching resampling back on ties the sizes together again, so the height is realigned; when
    // it is switched off the call returns before changing them.
    ConstrainProportionsBoxClick();
}

void TImageSizeForm::ConstrainProportionsBoxClick()
{
    UpdateEnabledStates();
    if (!ProportionsKept())
        return;
    // The width decides: from a start of 800 x 600, a state of 400 x 500 gives r = 0.5 and becomes
    // 400 x 300.
    const float r = float(m_Width) / float(m_StartWidth);
    m_Width = RoundEven(double(float(m_StartWidth) * r));
    m_Height = RoundEven(double(r * float(m_StartHeight)));
    RefillEdits();
}

void TImageSizeForm::SizeEditChange(TCVSpinEdit* edit)
{
    // Writes by RefillEdits and FormatBoxChange arrive here too and must not be taken for typing.
    if (m_Updating > 0)
        return;
    const int32_t width = UnitToPixels(NewWidthEdit->Value(), m_Resolution, Unit());
    const int32_t height = UnitToPixels(NewHeightEdit->Value(), m_Resolution, Unit());
    if (!ProportionsKept()) {
        m_Width = width;
        m_Height = height;
        return;
    }
    // The ratio comes from the edited side and is applied to both start sizes, so rounding errors
    // do not build up over successive edits. With a start of 800 x 600, a height of 300 gives r =
    // 0.5 and a width of 400.
    const float r = edit == NewWidthEdit ? float(width) / float(m_StartWidth) : float(height) / float(m_StartHeight);
    m_Width = RoundEven(double(float(m_StartWidth) * r));
    m_Height = RoundEven(double(float(m_StartHeight) * r));
    RefillEdits(edit);
}

void TImageSizeForm::PercentEditChange()
{
    if (m_Updating > 0 || !ProportionsKept())
        return;
    // Percentages refer to the start size, not the current one: 150 on 800 x 600 gives 1200 x 900,
    // however often it is entered.
    const float r = float(PercentEdit->Value() / 100.0);
    m_Width = RoundEven(double(float(m_StartWidth) * r));
    m_Height = RoundEven(double(float(m_StartHeight) * r));
    RefillEdits(PercentEdit);
}

void TImageSizeForm::DPIEditChange()
{
    if (m_Updating > 0)
        return;
    // The pixel counts stay and the sizes in other units change: 720 pixels are 10 inches at 72
    // and 5 inches at 144. The lower bound of 1 protects the conversions, which divide by the
    // resolution.
    m_Resolution = std::max(1, int32_t(NewDPIEdit->GetRoundedValue()));
    RefillEdits(NewDPIEdit);
}

void TImageSizeForm::FormatBoxChange(QComboBox* box)
{
    if (m_Updating > 0)
        return;
    {
        // Changing the number format may touch the edits' contents, so their handlers are held
        // off; the refill below then writes the pixel state in the new unit.
        const TNestingGuard guard(m_Updating);
        MirrorUnitBoxes(box, NewWidthEdit, NewHeightEdit, NewWidthFormatBox, NewHeightFormatBox);
    }
    ShowStartingValues();
    RefillEdits();
}

void TImageSizeForm::RecordEvent()
{
    // Stores the clamped sizes, the ones the command applies, not the raw input.
    m_Event.Width = NewWidth();
    m_Event.Height = NewHeight();
    m_Event.Resolution = m_Resolution;
    m_Event.Rescale = Rescale();
    m_Event.Filter = Filter();
    if (ImageCommandServices.RecordImageSizeEvent)
        ImageCommandServices.RecordImageSizeEvent(m_Event);
}

int TImageSizeForm::ShowModal()
{
    const TCVImageSizeEventData* played = PlaybackActive() && ImageCommandServices.PlayedImageSizeEvent
                                              ? ImageCommandServices.PlayedImageSizeEvent()
                                              : nullptr;
    if (played == nullptr)
        return exec();
    // The recorded width and height need not share the start size's ratio, so the proportions are
    // released before both are taken over.
    ConstrainProportionsBox->setChecked(false);
    m_Width = std::max(1, played->Width);
    m_Height = std::max(1, played->Height);
    m_Resolution = std::max(1, played->Resolution);
    RescaleBox->setChecked(played->Rescale);
    SetFilter(played->Filter);
    UpdateEnabledStates();
    RefillEdits();
    // Leaves the same result as a confirmed dialog, though no window was run.
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void TImageSizeForm::done(int result)
{
    // Both OK and Cancel pass through done(), so the position is kept either way; a replay returns
    // from ShowModal without reaching it.
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

// ---- the command

void ImageSizeCommand(QWidget* owner)
{
    TCVDocumentWindowAccess* window = GetActiveDocumentAccess();
    TCVDocumentContext* context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    if (window == nullptr || context == nullptr || context->Document == nullptr)
        return;
    // Asked before the dialog opens, but the text layers are not rasterised until the new size has
    // been confirmed and checked.
    if (!ConfirmRasterizeText(window))
        return;
    TImageSizeForm dialog(owner);
    if (dialog.ShowModal() != QDialog::Accepted)
        return;
    const TFGEDocument* document = context->Document;
    const int32_t width = dialog.NewWidth(), height = dialog.NewHeight(), resolution = dialog.NewResolution();
    const bool rescale = dialog.Rescale();
    // Unchanged values end the command here, before an undo step or an event is recorded.
    if (rescale && width == document->Width() && height == document->Height() &&
        resolution == document->Resolution())
        return;
    // Without resampling the size fields are left out of the comparison, and an equal resolution
    // means nothing to do.
    if (!rescale && resolution == document->Resolution())
        return;
    // The memory estimate is made after the size has passed its check, thanks to the
    // short-circuit.
    if (rescale && (!CheckDocumentSize(width, height) ||
                    !CheckMemoryForCommand(2, ResizeImageMemory(context, width, height))))
        return;
    {
        const TWaitCursor wait;
        // Must come before the rasterising and resizing, since undo needs the document as it was.
        RecordImageSizeUndo(window, TranslateText(QStringLiteral("Bildgröße")),
                            ResizeChangesResolutionOnly(context, width, height, rescale));
        RasterizeAllTextLayers(context);
        ResizeImage(context, width, height, resolution, rescale, dialog.Filter());
        // The view is laid out again once the document has its new size.
        DocumentResized(window);
        dialog.RecordEvent();
        MarkModified(window, 3);
    }
    // The wait cursor's scope has closed by now, so the repaint and the palette update run after
    // it has ended.
    Refresh(window, 1);
    UpdatePalettes(window, 31, 7);
}
