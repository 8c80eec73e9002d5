/*
 * Edits the name, size, resolution and background of a new image. m_Width and m_Height hold pixels
 * whatever unit is shown, and together with m_Resolution they are the values that count; the edits
 * are a view of them. Typing runs a change handler that updates these fields, then the matching
 * preset. Presets and stored settings go the other way: the fields are set first and the controls
 * follow, with TUpdateGuard keeping the handlers quiet. OK, or a played event without showing the
 * dialog, ends in StoreSettings.
 */
#include "dialogs/NewImageFormUnit.h"

#include "dialogs/DialogControls.h"
#include "engine/FGE_Types.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/UnitConversionLib.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "foundation/ui/MessageDialogs.h"
#include "presets/ImageSizePresetManager.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <limits>

// The hooks may be empty. Each is tested before its call; without it there is an empty name, no
// stored settings, no colour choice or no played event.
TNewImageFormServices NewImageFormServices;

namespace {

const QString DialogSectionName = QStringLiteral("NewImageDialog");
// One more than the largest side a document may have: a larger size typed in
// pixels stops here, and File > New then refuses it with its message instead
// of quietly making a smaller document than was asked for.
constexpr double MaxImageSide = 25000;

// Limits instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn
// negative.
int32_t SaturateToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// The change handlers do nothing while the dialog sets its own controls.
class TNewImageForm::TUpdateGuard
{
public:
    // A counter and not a flag, because guards nest: ImgFormatBoxChange holds one while
    // ShowSizeInUnit takes another, and the end of the inner one must not wake the handlers.
    explicit TUpdateGuard(TNewImageForm* form) : m_Form(form) { ++m_Form->m_Updating; }
    ~TUpdateGuard() { --m_Form->m_Updating; }
    // A copy would count down twice for a single count up.
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TNewImageForm* m_Form;
};

// ---- TCVColorPanel

TCVColorPanel::TCVColorPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void TCVColorPanel::SetColor(TColor colour)
{
    m_Color = colour;
    update();
}

void TCVColorPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must lie inside the panel, so dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
    QFrame::mouseReleaseEvent(event);
}

void TCVColorPanel::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QFrame::paintEvent opens its own; Qt allows one
        // active painter on a widget at a time.
        QPainter painter(this);
        painter.fillRect(contentsRect(), QColor::fromRgb(ColorToARGB(static_cast<int32_t>(m_Color))));
    }
    QFrame::paintEvent(event);
}

// ---- TNewImageForm

TNewImageForm::TNewImageForm(QWidget* owner, TCVImageSizePresetManager* presets)
    : QDialog(owner), m_Presets(presets != nullptr ? presets : ImageSizePresetManager)
{
    // After this block m_Presets points to a manager in every case: the one given, the program's,
    // or one this form owns.
    if (m_Presets == nullptr) {
        // No preset files: only the custom entry.
        m_OwnPresets = std::make_unique<TCVImageSizePresetManager>(QString(), QString());
        m_Presets = m_OwnPresets.get();
    }
    // FormCreate writes to the controls, so they must exist first.
    CreateComponents();
    FormCreate();
}

TNewImageForm::~TNewImageForm() = default;

void TNewImageForm::CreateComponents()
{
    setObjectName(QStringLiteral("NewImageForm"));
    setWindowTitle(QStringLiteral("Neues Bild"));
    setFixedSize(460, 318);

    Label1 = MakeLabel(this, "Label1", "Name:", 14, 16);
    ImgNameEdit = new QLineEdit(this);
    ImgNameEdit->setObjectName(QStringLiteral("ImgNameEdit"));
    ImgNameEdit->setGeometry(100, 12, 346, 24);

    // Left without a title: UpdateMemoryCaption writes it, with the memory size, whenever the size
    // changes.
    ImgSizeGroupBox = new QGroupBox(this);
    ImgSizeGroupBox->setObjectName(QStringLiteral("ImgSizeGroupBox"));
    ImgSizeGroupBox->setGeometry(8, 46, 444, 156);
    Label2 = MakeLabel(ImgSizeGroupBox, "Label2", "Vorgabe:", 10, 30);
    ImgSizePresetBox = MakeComboBox(ImgSizeGroupBox, "ImgSizePresetBox", QRect(92, 26, 180, 24));
    SaveBtn = MakeButton(ImgSizeGroupBox, "SaveBtn", "Speichern", QRect(280, 25, 76, 26));
    DeleteBtn = MakeButton(ImgSizeGroupBox, "DeleteBtn", "Löschen", QRect(360, 25, 76, 26));
    Label3 = MakeLabel(ImgSizeGroupBox, "Label3", "Breite:", 10, 64);
    ImgWidthEdit = MakeSpinEdit(ImgSizeGroupBox, "ImgWidthEdit", QRect(92, 60, 96, 26), 0, MaxImageSide, 800);
    ImgWidthFormatBox = MakeComboBox(ImgSizeGroupBox, "ImgWidthFormatBox", QRect(196, 60, 100, 24));
    Label4 = MakeLabel(ImgSizeGroupBox, "Label4", "Höhe:", 10, 96);
    ImgHeightEdit = MakeSpinEdit(ImgSizeGroupBox, "ImgHeightEdit", QRect(92, 92, 96, 26), 0, MaxImageSide, 600);
    ImgHeightFormatBox = MakeComboBox(ImgSizeGroupBox, "ImgHeightFormatBox", QRect(196, 92, 100, 24));
    Label5 = MakeLabel(ImgSizeGroupBox, "Label5", "Auflösung:", 10, 128);
    ImgDpiEdit = MakeSpinEdit(ImgSizeGroupBox, "ImgDpiEdit", QRect(92, 124, 96, 26), 1, 1000, 72);
    Label6 = MakeLabel(ImgSizeGroupBox, "Label6", "Pixel/Zoll", 196, 128);
    for (QComboBox* box : {ImgWidthFormatBox, ImgHeightFormatBox})
        AddUnitNames(box);

    ImgBackgroundGroup = new QGroupBox(QStringLiteral("Hintergrund"), this);
    ImgBackgroundGroup->setObjectName(QStringLiteral("ImgBackgroundGroup"));
    ImgBackgroundGroup->setGeometry(8, 208, 444, 62);
    Label7 = MakeLabel(ImgBackgroundGroup, "Label7", "Inhalt:", 10, 30);
    ImgBackgroundBox = MakeComboBox(ImgBackgroundGroup, "ImgBackgroundBox", QRect(92, 26, 160, 24));
    // The order counts: the code tests for index 0 as paper colour and index 1 as transparent, not
    // for the texts.
    ImgBackgroundBox->addItem(QStringLiteral("Papierfarbe"));
    ImgBackgroundBox->addItem(QStringLiteral("Transparent"));
    PaperColorBackground = new QFrame(ImgBackgroundGroup);
    PaperColorBackground->setObjectName(QStringLiteral("PaperColorBackground"));
    PaperColorBackground->setGeometry(262, 24, 40, 28);
    PaperColorPanel = new TCVColorPanel(PaperColorBackground);
    PaperColorPanel->setObjectName(QStringLiteral("PaperColorPanel"));
    PaperColorPanel->setGeometry(2, 2, 36, 24);
    PaperColorPanel->SetColor(TColor(0xFFFFFF));

    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(276, 280, 84, 28));
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(368, 280, 84, 28));

    ImgWidthEdit->OnChange = [this](TCVCustomSpinEdit*) { ImageSizeEditChanged(); };
    ImgHeightEdit->OnChange = [this](TCVCustomSpinEdit*) { ImageSizeEditChanged(); };
    ImgDpiEdit->OnChange = [this](TCVCustomSpinEdit*) { ImgDpiEditChange(); };
    // Only the user's choices run the handlers; the dialog's own settings do not.
    connect(ImgWidthFormatBox, &QComboBox::activated, this, [this] { ImgFormatBoxChange(ImgWidthFormatBox); });
    connect(ImgHeightFormatBox, &QComboBox::activated, this, [this] { ImgFormatBoxChange(ImgHeightFormatBox); });
    connect(ImgBackgroundBox, &QComboBox::activated, this, [this] { ImgBackgroundBoxChange(); });
    connect(ImgSizePresetBox, &QComboBox::activated, this, [this] { ImgSizePresetBoxChange(); });
    PaperColorPanel->OnClick = [this] { PaperColorPanelClick(); };
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TNewImageForm::FormCreate()
{
    TranslateForm(this);
    m_NewImageEvent = TCVNewImageEventData {};
    m_Updating = 0;
    LoadDialogPosition(this, DialogSectionName);
    // Comes before LoadLastSettings, which ends by selecting the matching entry in this list.
    FillPresetList();
    ImgNameEdit->setText(NewImageFormServices.MakeUntitledName ? NewImageFormServices.MakeUntitledName() : QString());
    PaperColorPanel->setCursor(Qt::PointingHandCursor);
    for (TCVSpinEdit* edit : {ImgWidthEdit, ImgHeightEdit}) {
        edit->SetMaxValue(MaxImageSide);
        // Five characters hold 25000; ImgFormatBoxChange allows more for units with decimals.
        edit->SetMaxLength(5);
    }
    LoadLastSettings();
    const int32_t defaultUnit = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->DefaultUnit : 0;
    // A preferred unit of 1 to 3 replaces the one from the last settings; 0 or a value out of
    // range leaves that one.
    if (defaultUnit > 0 && defaultUnit <= 3) {
        ImgWidthFormatBox->setCurrentIndex(defaultUnit);
        // setCurrentIndex does not send activated, so the handler is called directly to move the
        // other box and convert the shown size.
        ImgFormatBoxChange(ImgWidthFormatBox);
    }
    ArrangeTabOrder(this);
}

// Entry 0 is the custom size. The presets follow from 1, and the list position is what m_Presets
// takes as the index.
void TNewImageForm::FillPresetList()
{
    const TUpdateGuard guard(this);
    ImgSizePresetBox->clear();
    ImgSizePresetBox->addItems(m_Presets->PresetListItems());
    ImgSizePresetBox->setCurrentIndex(0);
}

void TNewImageForm::LoadLastSettings()
{
    const TCVNewDocumentSettings* settings =
        NewImageFormServices.NewDocumentSettings ? NewImageFormServices.NewDocumentSettings() : nullptr;
    // A negative width marks settings without a stored size; the values the edits were created
    // with are then used.
    if (settings == nullptr || settings->Width < 0) {
        m_Width = SaturateToInt32(ImgWidthEdit->GetRoundedValue());
        m_Height = SaturateToInt32(ImgHeightEdit->GetRoundedValue());
        m_Resolution = SaturateToInt32(ImgDpiEdit->GetRoundedValue());
    } else {
        m_Width = settings->Width;
        m_Height = settings->Height;
        m_Resolution = SaturateToInt32(double(settings->Resolution));
        PaperColorPanel->SetColor(RGBTripleToColor(settings->PaperColor));
        // Lasts to the end of this branch. ImgBackgroundBoxChange therefore skips its preset
        // match, and ImgFormatBoxChange further down, which returns while a guard is held, can do
        // its work.
        const TUpdateGuard guard(this);
        ImgBackgroundBox->setCurrentIndex(settings->BackgroundKind == 1 ? 1 : 0);
        ImgBackgroundBoxChange();
        // Unit 4 leaves the boxes as they are; other values are forced into the list, so 7 becomes
        // 3.
        if (settings->Unit != 4) {
            const int32_t unit = std::clamp(settings->Unit, 0, 3);
            ImgWidthFormatBox->setCurrentIndex(unit);
            ImgHeightFormatBox->setCurrentIndex(unit);
        }
    }
    UpdateMemoryCaption();
    ShowResolution();
    ImgFormatBoxChange(ImgWidthFormatBox);
    SelectMatchingPreset();
}

// The two unit boxes are kept equal, so the width's stands for both. No entry (-1) counts as
// pixels.
int32_t TNewImageForm::UnitEntry() const
{
    return std::max(0, ImgWidthFormatBox->currentIndex());
}

// Converts for display and leaves the pixel fields alone: 800 pixels at 72 per inch show as about
// 11.11 inches. The guard stops the written, rounded values from being read back as a new size.
void TNewImageForm::ShowSizeInUnit()
{
    const TUpdateGuard guard(this);
    switch (UnitEntry()) {
    case 1:
        ImgWidthEdit->SetValue(PixelsToInches(m_Width, m_Resolution));
        ImgHeightEdit->SetValue(PixelsToInches(m_Height, m_Resolution));
        break;
    case 2:
        ImgWidthEdit->SetValue(PixelsToCentimeters(m_Width, m_Resolution));
        ImgHeightEdit->SetValue(PixelsToCentimeters(m_Height, m_Resolution));
        break;
    case 3:
        ImgWidthEdit->SetValue(PixelsToMillimeters(m_Width, m_Resolution));
        ImgHeightEdit->SetValue(PixelsToMillimeters(m_Height, m_Resolution));
        break;
    default:
        ImgWidthEdit->SetValue(m_Width);
        ImgHeightEdit->SetValue(m_Height);
        break;
    }
}

void TNewImageForm::ShowResolution()
{
    const TUpdateGuard guard(this);
    ImgDpiEdit->SetValue(m_Resolution);
}

// Reads both sides again even if one was typed, in the unit shown: 2 inches at 72 give 144 pixels.
// The edits are not rewritten, which would disturb the typing.
void TNewImageForm::ImageSizeEditChanged()
{
    if (m_Updating > 0)
        return;
    const double width = ImgWidthEdit->Value();
    const double height = ImgHeightEdit->Value();
    switch (UnitEntry()) {
    case 1:
        m_Width = SaturateToInt32(InchesToPixels(m_Resolution, width));
        m_Height = SaturateToInt32(InchesToPixels(m_Resolution, height));
        break;
    case 2:
        m_Width = SaturateToInt32(CentimetersToPixels(m_Resolution, width));
        m_Height = SaturateToInt32(CentimetersToPixels(m_Resolution, height));
        break;
    case 3:
        m_Width = SaturateToInt32(MillimetersToPixels(m_Resolution, width));
        m_Height = SaturateToInt32(MillimetersToPixels(m_Resolution, height));
        break;
    default:
        m_Width = SaturateToInt32(ImgWidthEdit->GetRoundedValue());
        m_Height = SaturateToInt32(ImgHeightEdit->GetRoundedValue());
        break;
    }
    UpdateMemoryCaption();
    SelectMatchingPreset();
}

// Keeps the pixels and changes the shown length: 800 pixels go from 11.11 to 5.56 inches when 72
// becomes 144. The memory caption depends on pixels alone and needs no update.
void TNewImageForm::ImgDpiEditChange()
{
    if (m_Updating > 0)
        return;
    m_Resolution = SaturateToInt32(ImgDpiEdit->GetRoundedValue());
    ShowSizeInUnit();
    SelectMatchingPreset();
}

void TNewImageForm::ImgFormatBoxChange(QComboBox* box)
{
    if (m_Updating > 0)
        return;
    const TUpdateGuard guard(this);
    QComboBox* other = box == ImgWidthFormatBox ? ImgHeightFormatBox : ImgWidthFormatBox;
    // Width and height share one unit, so the other box follows the one that was changed.
    other->setCurrentIndex(box->currentIndex());
    const bool pixels = UnitEntry() == 0;
    for (TCVSpinEdit* edit : {ImgWidthEdit, ImgHeightEdit}) {
        // The format and length are set before ShowSizeInUnit writes the values, so that decimals
        // have room.
        edit->SetValueFormat(pixels ? vfInteger : vfFloat);
        // Five digits before the separator, the separator itself and the decimals: with 2 decimals
        // 8 characters, as in 25000.00.
        edit->SetMaxLength(pixels ? 5 : edit->Digits() + 6);
    }
    ShowSizeInUnit();
}

void TNewImageForm::ImgBackgroundBoxChange()
{
    PaperColorBackground->setVisible(ImgBackgroundBox->currentIndex() == 0);
    PaperColorPanel->setVisible(ImgBackgroundBox->currentIndex() == 0);
    // Under a guard other values may still be unset, so matching is left to the caller.
    if (m_Updating == 0)
        SelectMatchingPreset();
}

void TNewImageForm::PaperColorPanelClick()
{
    TRGBTriple colour = GetPaperColor();
    // Without the hook, or when the choice is cancelled, the panel keeps its colour.
    if (!NewImageFormServices.SelectColor
        || !NewImageFormServices.SelectColor(TranslateText(QStringLiteral("Papierfarbe wählen:")), colour))
        return;
    PaperColorPanel->SetColor(RGBTripleToColor(colour));
    SelectMatchingPreset();
}

// The limits themselves belong to the smaller unit: 1024 is still shown in bytes, 1025 in KB. 800
// x 600 at three bytes is 1440000, shown as 1.37 MB.
QString TNewImageForm::MemorySizeText(int64_t bytes)
{
    double amount = double(bytes);
    QString unit = TranslateText(QStringLiteral("bytes"));
    if (bytes > 1048576) {
        amount = double(bytes) / 1048576.0;
        unit = TranslateText(QStringLiteral("MB"));
    } else if (bytes > 1024) {
        amount = double(bytes) / 1024.0;
        unit = TranslateText(QStringLiteral("KB"));
    }
    return FormatFloatDigits(amount, 2) + QLatin1Char(' ') + unit;
}

// Three bytes a pixel here, whatever the background.
void TNewImageForm::UpdateMemoryCaption()
{
    // Widened before multiplying, because lengths can give sides beyond the pixel limit: 100
    // inches at 300 are 30000 pixels, and 30000 x 30000 x 3 = 2700000000 does not fit 32 bits.
    const int64_t bytes = int64_t(m_Width) * int64_t(m_Height) * 3;
    ImgSizeGroupBox->setTitle(FormatMessageText(TranslateText(QStringLiteral("Bildgröße: %s")), {MemorySizeText(bytes)}));
}

// Makes the list follow the values: after an edit it shows the preset that has exactly these, or
// the entry IndexOfValues gives when none fits.
void TNewImageForm::SelectMatchingPreset()
{
    const int32_t index = m_Presets->IndexOfValues(m_Width, m_Height, m_Resolution,
                                                   std::max(0, ImgBackgroundBox->currentIndex()), GetPaperColor());
    {
        const TUpdateGuard guard(this);
        ImgSizePresetBox->setCurrentIndex(index);
    }
    UpdateButtons();
}

void TNewImageForm::UpdateButtons()
{
    const int32_t index = ImgSizePresetBox->currentIndex();
    // The index is tested first, so the custom entry is not looked up as a preset. Presets of
    // another origin than 1 cannot be deleted.
    DeleteBtn->setEnabled(index > 0 && m_Presets->GetPreset(index).Origin == 1);
    // Saving is offered for the custom entry alone, as the values of a selected preset are stored
    // already.
    SaveBtn->setEnabled(index == 0);
}

void TNewImageForm::ImgSizePresetBoxChange()
{
    if (m_Updating > 0)
        return;
    ApplyPreset(ImgSizePresetBox->currentIndex());
}

// Index 0, the custom entry, changes no values and just updates the buttons.
void TNewImageForm::ApplyPreset(int32_t index)
{
    if (index > 0) {
        const TCVImageSizePreset preset = m_Presets->GetPreset(index);
        {
            const TUpdateGuard guard(this);
            m_Width = preset.Width;
            m_Height = preset.Height;
            m_Resolution = preset.Resolution;
            // A preset with isuDefault keeps the unit now chosen.
            if (preset.Unit != isuDefault) {
                const int32_t unit = std::clamp(preset.Unit, 0, 3);
                ImgWidthFormatBox->setCurrentIndex(unit);
                ImgHeightFormatBox->setCurrentIndex(unit);
            }
            ImgBackgroundBox->setCurrentIndex(preset.BackgroundKind == 1 ? 1 : 0);
            PaperColorPanel->SetColor(RGBTripleToColor(preset.PaperColor));
        }
        // Must stand outside the guarded block: the handler returns at once while m_Updating is
        // above zero, and the edits would keep the old size.
        ImgFormatBoxChange(ImgWidthFormatBox);
        // No guard is held here, so this also matches the values again and selects the entry found
        // for them.
        ImgBackgroundBoxChange();
        ShowResolution();
        UpdateMemoryCaption();
    }
    UpdateButtons();
}

void TNewImageForm::SaveBtnClick()
{
    // Exceptions must not escape into Qt's signal code, so they are reported here and the dialog
    // stays open.
    try {
        QString name = QString::number(m_Width) + TranslateText(QStringLiteral("x")) + QString::number(m_Height)
                       + QLatin1Char(' ') + TranslateText(QString::fromUtf8(LengthUnitNames[std::min(UnitEntry(), 3)]));
        if (!InputQueryTrimmed(TranslateText(QStringLiteral("Vorgabe speichern")), TranslateText(QStringLiteral("Name:")),
                               name))
            return;
        // A name already in the list ends the saving after the message; the user has to press the
        // button again.
        if (m_Presets->IndexOfName(name) > 0) {
            MessageDlg(TranslateText(QStringLiteral("Eine Vorgabe mit diesem Namen ist schon vorhanden.\rBitte wählen "
                                                    "Sie einen anderen Namen, um diese Vorgabe zu speichern.")),
                       mtWarning, Btn(mbOK));
            return;
        }
        m_Presets->AddPreset(name, m_Width, m_Height, m_Resolution, UnitEntry(),
                             std::max(0, ImgBackgroundBox->currentIndex()), GetPaperColor());
        FillPresetList();
        {
            const TUpdateGuard guard(this);
            // FillPresetList went back to entry 0; the new preset is taken to be the last of the
            // list.
            ImgSizePresetBox->setCurrentIndex(ImgSizePresetBox->count() - 1);
        }
        UpdateButtons();
    } catch (...) {
        ShowCommandError();
    }
}

void TNewImageForm::DeleteBtnClick()
{
    try {
        // Kept in a local because refilling the list resets the box to 0.
        const int32_t index = ImgSizePresetBox->currentIndex();
        if (index <= 0)
            return;
        const QString text =
            FormatMessageText(TranslateText(QStringLiteral("Möchten Sie die Vorgabe \"%s\" löschen?")),
                          {TCVImageSizePresetManager::GetDisplayName(m_Presets->GetPreset(index).Name)});
        if (MessageDlg(text, mtConfirmation, Btn(mbYes) | Btn(mbNo)) != mrYes)
            return;
        m_Presets->DeletePreset(index);
        FillPresetList();
        // The entry above takes over: deleting 3 selects 2, and deleting 1 selects the custom
        // entry, which leaves the size as it is.
        const int32_t previous = std::max(0, index - 1);
        {
            const TUpdateGuard guard(this);
            ImgSizePresetBox->setCurrentIndex(previous);
        }
        ApplyPreset(previous);
    } catch (...) {
        ShowCommandError();
    }
}

QString TNewImageForm::GetImageName() const
{
    return RemoveInvalidFileNameChars(ImgNameEdit->text());
}

// Gives 3 for transparent and 2 for paper colour. This is not the list index that presets and
// stored settings use as BackgroundKind.
int32_t TNewImageForm::GetBackgroundType() const
{
    return ImgBackgroundBox->currentIndex() == 1 ? 3 : 2;
}

TRGBTriple TNewImageForm::GetPaperColor() const
{
    const TFGEColor argb = ColorToARGB(static_cast<int32_t>(PaperColorPanel->Color()));
    // Blue comes first, from the low byte: 0xFF112233 gives blue 0x33, green 0x22 and red 0x11.
    return {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16)};
}

// Counts by background type, unlike the caption's fixed three bytes: 800 x 600 transparent gives
// 1920000 here and 1440000 there.
int64_t TNewImageForm::GetMemorySize() const
{
    int64_t bytesPerPixel = 0;
    switch (GetBackgroundType()) {
    case 1:
        bytesPerPixel = 1;
        break;
    case 2:
    case 4:
        bytesPerPixel = 3;
        break;
    case 3:
        bytesPerPixel = 4;
        break;
    default:
        break;
    }
    return int64_t(m_Width) * int64_t(m_Height) * bytesPerPixel;
}

void TNewImageForm::StoreSettings()
{
    // Without stored settings to write to, the event below is filled all the same.
    if (TCVNewDocumentSettings* settings =
            NewImageFormServices.NewDocumentSettings ? NewImageFormServices.NewDocumentSettings() : nullptr) {
        settings->Width = m_Width;
        settings->Height = m_Height;
        // The target is unsigned: a negative resolution would wrap to a huge one, so at least 1 is
        // stored.
        settings->Resolution = uint32_t(std::max(1, m_Resolution));
        settings->BackgroundKind = std::max(0, ImgBackgroundBox->currentIndex());
        settings->PaperColor = GetPaperColor();
        settings->Unit = UnitEntry();
    }
    m_NewImageEvent.Name = GetImageName();
    m_NewImageEvent.Width = m_Width;
    m_NewImageEvent.Height = m_Height;
    m_NewImageEvent.Resolution = m_Resolution;
    m_NewImageEvent.BackgroundType = GetBackgroundType();
    m_NewImageEvent.PaperColor = GetPaperColor();
}

void TNewImageForm::FormClose(int result)
{
    // Cancel leaves the stored settings and the event alone, but the position is saved either way.
    if (result == QDialog::Accepted)
        StoreSettings();
    SaveDialogPosition(this, DialogSectionName);
}

void TNewImageForm::done(int result)
{
    FormClose(result);
    QDialog::done(result);
}

int TNewImageForm::ShowModal()
{
    const TCVNewImageEventData* played =
        NewImageFormServices.PlayedNewImageEvent ? NewImageFormServices.PlayedNewImageEvent() : nullptr;
    if (played == nullptr)
        return exec();
    {
        const TUpdateGuard guard(this);
        ImgNameEdit->setText(played->Name);
        // The event's size is in pixels, so both boxes go to entry 0, and StoreSettings then
        // stores pixels as the last unit.
        ImgWidthFormatBox->setCurrentIndex(0);
        ImgHeightFormatBox->setCurrentIndex(0);
        m_Width = played->Width;
        m_Height = played->Height;
        m_Resolution = played->Resolution;
        ImgBackgroundBox->setCurrentIndex(played->BackgroundType == 3 ? 1 : 0);
        PaperColorPanel->SetColor(RGBTripleToColor(played->PaperColor));
    }
    // This path does not pass through done, so the values are stored directly and the dialog
    // position is not saved.
    StoreSettings();
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}
