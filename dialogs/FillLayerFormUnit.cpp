/*
 * Fills a layer with a colour or gradient chosen in a dialog and records the fill for undo and for
 * event playback. The dialog captures the active window, context and layer index when it is
 * constructed, and FillImageCommand works on those captured values after it closes. During
 * playback ShowModal loads the recorded settings into the same widgets, so the command reads its
 * input through the same getters either way. The order undo step, fill, event, modified mark,
 * repaint must be kept. Calls to other subsystems go through FillLayerFormServices, whose entries
 * may be empty.
 */
#include "dialogs/FillLayerFormUnit.h"

#include "engine/AreaIteratorLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRecording.h"
#include "operations/FillLayerLib.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "presets/ColorManager.h"
#include "presets/GradientLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

// Shared by the dialog and the command. Entries that return a value are tested before the call;
// the others go through Run.
TFillLayerFormServices FillLayerFormServices;

namespace {

const QString DialogSectionName = QStringLiteral("FillDialog");
// The preset kind of gradients in preset-info events.
constexpr uint8_t GradientPresetKind = 3;

// The fill sources in item order; index 6 and above fill with the gradient.
const char* const FillSourceNames[] = {"Papierfarbe", "Vordergrundfarbe", "Hintergrundfarbe", "Schwarz",
                                       "50% Grau",    "Weiß",             "Verlauf"};

// An unset hook counts as no playback.
bool PlaybackActive()
{
    return FillLayerFormServices.PlaybackActive && FillLayerFormServices.PlaybackActive();
}

// Calls the hook if it is set and does nothing otherwise, which suits only hooks whose result
// isn't needed.
template<class F, class... Args>
void Run(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// Packs the colour as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0xFF8000.
uint32_t TripleToLayerColor(const TRGBTriple& colour)
{
    return uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
}

// The wait cursor for one scope.
class TWaitCursor
{
public:
    // The destructor ends the wait cursor, so it is also restored when an exception leaves the
    // scope.
    TWaitCursor() { Run(FillLayerFormServices.BeginWaitCursor); }
    ~TWaitCursor() { Run(FillLayerFormServices.EndWaitCursor); }
    // A copy would end the same wait cursor a second time.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

// ---- TFillLayerForm

TFillLayerForm::TFillLayerForm(QWidget* owner) : QDialog(owner)
{
    // Must come first, as the steps below work on the created widgets.
    CreateComponents();
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    m_FillEvent = TCVFillLayerEventData {};
    m_Window = GetActiveDocumentAccess();
    m_Context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    // Without a context the index stays 0; FillImageCommand doesn't open the dialog in that case.
    m_LayerIndex = m_Context != nullptr ? GetActiveLayerIndex(m_Context) : 0;
    ArrangeTabOrder(this);
}

TFillLayerForm::~TFillLayerForm() = default;

void TFillLayerForm::CreateComponents()
{
    setObjectName(QStringLiteral("FillLayerForm"));
    setWindowTitle(QStringLiteral("Füllen"));
    setFixedSize(330, 196);

    GroupBox1 = new QGroupBox(QStringLiteral("Inhalt"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 314, 60);
    Label1 = new QLabel(QStringLiteral("Verwenden:"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(12, 28);
    Label1->adjustSize();
    ColorBox = new QComboBox(GroupBox1);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    ColorBox->setGeometry(100, 24, 200, 24);
    for (const char* name : FillSourceNames)
        ColorBox->addItem(QString::fromUtf8(name));
    // Foreground colour, the same default as FillSource in the event data.
    ColorBox->setCurrentIndex(1);

    GroupBox2 = new QGroupBox(QStringLiteral("Füllmethode"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 76, 314, 76);
    Label2 = new QLabel(QStringLiteral("Deckkraft:"), GroupBox2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(12, 26);
    Label2->adjustSize();
    PreserveOpacityCheckBox = new QCheckBox(QStringLiteral("Transparente Bereiche schützen"), GroupBox2);
    PreserveOpacityCheckBox->setObjectName(QStringLiteral("PreserveOpacityCheckBox"));
    PreserveOpacityCheckBox->setGeometry(12, 50, 290, 20);
    OpacityEdit = new TCVSpinEdit(GroupBox2);
    OpacityEdit->setObjectName(QStringLiteral("OpacityEdit"));
    OpacityEdit->setGeometry(100, 22, 70, 24);
    OpacityEdit->SetValueFormat(vfInteger);
    OpacityEdit->SetMinValue(0);
    OpacityEdit->SetMaxValue(100);
    OpacityEdit->SetIncrement(1);
    OpacityEdit->SetBigIncrement(10);
    OpacityEdit->SetMaxLength(3);
    OpacityEdit->SetValue(100);
    Label3 = new QLabel(QStringLiteral("%"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // The percent sign is a child of the dialog, not of GroupBox2, so the group's origin is added:
    // 176, 26 inside the group becomes 184, 102.
    Label3->move(8 + 176, 76 + 26);
    Label3->adjustSize();

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(146, 160, 84, 28);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(238, 160, 84, 28);
    // Otherwise Cancel would become the default button on receiving focus, and Enter would press
    // it instead of OK.
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int32_t TFillLayerForm::GetFillSource() const
{
    return ColorBox->currentIndex();
}

void TFillLayerForm::SetFillSource(int32_t index)
{
    // Keeps a recorded index within the list: 9 selects item 6, the gradient, and -1 selects item
    // 0.
    ColorBox->setCurrentIndex(std::clamp(index, 0, ColorBox->count() - 1));
}

uint8_t TFillLayerForm::GetOpacity() const
{
    // The tables have to be filled before they are read; SetOpacity does the same.
    InitOpacityTables();
    return PercentToByte[std::clamp<int64_t>(OpacityEdit->GetRoundedValue(), 0, 100)];
}

void TFillLayerForm::SetOpacity(uint8_t opacity)
{
    InitOpacityTables();
    // Goes through whole percents. 128 shows as 50 and reads back as 128, so a value that
    // GetOpacity produced survives the trip, while 127 also shows as 50 and comes back as 128.
    OpacityEdit->SetValue(double(std::lrint(PercentFloatTable[opacity])));
}

bool TFillLayerForm::GetPreserveOpacity() const
{
    return PreserveOpacityCheckBox->isChecked();
}

void TFillLayerForm::SetPreserveOpacity(bool preserve)
{
    PreserveOpacityCheckBox->setChecked(preserve);
}

TRGBTriple TFillLayerForm::GetFillColor() const
{
    // The case numbers are positions in FillSourceNames. The triples are written blue, green, red,
    // and the colours are read at the time of the call, not when the dialog opened.
    switch (GetFillSource()) {
    case 0:
        if (m_Window != nullptr) {
            const TCVPaperColor paper = m_Window->PaperColor();
            return {paper.Blue, paper.Green, paper.Red};
        }
        return {255, 255, 255};
    case 1: return ColorManager != nullptr ? ColorManager->Foreground() : TRGBTriple {0, 0, 0};
    case 2: return ColorManager != nullptr ? ColorManager->Background() : TRGBTriple {255, 255, 255};
    case 3: return {0, 0, 0};
    case 4: return {127, 127, 127};
    // White for item 5 and for a box without a selection. A gradient fill would land here too, so
    // callers test IsGradientFill first.
    default: return {255, 255, 255};
    }
}

void TFillLayerForm::RecordEvent(const QString& gradientName)
{
    // The preset event goes ahead of the fill event, so the gradient's name is already known when
    // the fill is played back.
    if (IsGradientFill())
        Run(FillLayerFormServices.RecordPresetInfoEvent, GradientPresetKind, gradientName);
    m_FillEvent.LayerIndex = m_LayerIndex;
    m_FillEvent.FillSource = GetFillSource();
    m_FillEvent.Opacity = GetOpacity();
    m_FillEvent.PreserveOpacity = GetPreserveOpacity();
    // Without a colour manager the event keeps its default black and white.
    if (ColorManager != nullptr) {
        m_FillEvent.ForegroundColor = ColorManager->Foreground();
        m_FillEvent.BackgroundColor = ColorManager->Background();
    }
    Run(FillLayerFormServices.RecordFillEvent, m_FillEvent);
}

int TFillLayerForm::ShowModal()
{
    const TCVFillLayerEventData* played = PlaybackActive() && FillLayerFormServices.PlayedFillEvent
                                              ? FillLayerFormServices.PlayedFillEvent()
                                              : nullptr;
    // Also taken while playback runs but no fill event is being played, so the user is asked as
    // usual.
    if (played == nullptr)
        return exec();
    SetLayerIndex(played->LayerIndex);
    SetFillSource(played->FillSource);
    SetOpacity(played->Opacity);
    SetPreserveOpacity(played->PreserveOpacity);
    // Sets the result directly instead of calling accept, so done isn't run and the stored dialog
    // position stays as it was.
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void TFillLayerForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

// ---- the command

void FillImageCommand(QWidget* owner)
{
    // Checked before the dialog is built, so the user isn't asked for settings that couldn't be
    // applied.
    if (GetActiveDocumentAccess() == nullptr || ActiveDocumentContextHook == nullptr ||
        ActiveDocumentContextHook() == nullptr)
        return;
    TFillLayerForm dialog(owner);
    // Both refusals come before the undo step, so they leave the document and its history
    // unchanged.
    if (dialog.ShowModal() != QDialog::Accepted || !CheckMemoryForCommand(1, 0))
        return;
    TCVDocumentWindowAccess* window = dialog.DocumentWindow();
    TCVDocumentContext* context = dialog.DocumentContext();
    // During playback the index comes from the recorded event and need not match a layer of this
    // document.
    TCVLayer* layer = GetLayer(context, dialog.LayerIndex());
    // Only a damaged recorded event names a layer that is not there: nothing
    // to fill, nothing to record.
    if (layer == nullptr)
        return;
    {
        const TWaitCursor wait;
        // Must precede the fill, since the step has to hold the pixels as they were.
        RecordLayerContentUndo(window, layer, TranslateText(QStringLiteral("Bild füllen")), kUndoColorPixels);
        TCVGradientItem* active = GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr;
        TCVFillSource source;
        bool fill = true;
        if (dialog.IsGradientFill()) {
            // Playback uses the gradient carried by the event data, not the one now active in the
            // library. With neither available, nothing is filled.
            source.Gradient = PlaybackActive() ? (FillLayerFormServices.PlaybackGradient
                                                      ? FillLayerFormServices.PlaybackGradient()
                                                      : nullptr)
                                               : active;
            fill = source.Gradient != nullptr;
        } else {
            source.Color = TripleToLayerColor(dialog.GetFillColor());
        }
        // A text or group layer keeps its pixels; the step and the event are
        // recorded all the same.
        if (fill)
            FillLayerArea(context, dialog.LayerIndex(), source, dialog.GetOpacity(), dialog.GetPreserveOpacity(),
                          kAreaLayerBitmap);
        // The name matters only for a gradient fill; RecordEvent ignores it for plain colours.
        dialog.RecordEvent(active != nullptr ? active->Name : QString());
        Run(FillLayerFormServices.MarkDocumentModified, window, uint8_t(2));
    }
    // Repainted after the block, once the pixels are final and the wait cursor has ended.
    Run(FillLayerFormServices.RefreshDocumentView, window, 1);
    Run(FillLayerFormServices.UpdatePalettesForDocument, window, uint8_t(19), uint8_t(5));
}
