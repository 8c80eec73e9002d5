/*
 * Rotates or flips the whole document, or mirrors a single layer, each under one undo step and
 * with an event for playback. The commands share a pattern: find the active target, ask about text
 * layers where needed, check size and memory, and only then change anything. Whole-image changes
 * pass through RunOrientationChange, which fixes the order of the steps. The angle dialog only
 * delivers a signed whole number of degrees; ArbitraryRotateImageCommand sends quarter turns to
 * RotateImageCommand and other angles to ArbitraryRotateCommand.
 */
#include "dialogs/FreeRotateImageFormUnit.h"

#include "dialogs/DialogControls.h"
#include "dialogs/ImageCommandServices.h"
#include "engine/CVLayers.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRecording.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/DocumentGeometryLib.h"
#include "operations/PaintFormHelper.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using namespace image_commands;

namespace {

const QString DialogSectionName = QStringLiteral("FreeRotateImageDialog");

// Image rotation event kinds of the flips.
constexpr uint8_t kFlipEventKind = 4;
// Layer-task events of the layer mirrors.
constexpr uint8_t kMirrorLayerTask = 16;

// Shared by the image flips and the layer mirrors, so both name their undo steps alike.
QString FlipCaption(uint8_t mode)
{
    return TranslateText(mode == 0 ? QStringLiteral("Vertikal spiegeln") : QStringLiteral("Horizontal spiegeln"));
}

// Either both pointers are set or both are null, so callers need to test Window alone.
struct TCommandTarget {
    TCVDocumentWindowAccess* Window = nullptr;
    TCVDocumentContext* Context = nullptr;
};

TCommandTarget ActiveTarget()
{
    TCommandTarget target;
    target.Window = GetActiveDocumentAccess();
    target.Context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    // A context without a document counts as no target, so the commands can use the context
    // without testing it again.
    if (target.Window == nullptr || target.Context == nullptr || target.Context->Document == nullptr)
        return {};
    return target;
}

// The frame of the whole-image orientation commands: undo step, text layers
// rasterised, the change, the view laid out, the event, the change flags,
// the repaint and the palettes.
template<typename Change, typename Record>
void RunOrientationChange(const TCommandTarget& target, const QString& caption, Change&& change, Record&& record)
{
    {
        const TWaitCursor wait;
        // Taken before the text layers are rasterised, so the step starts from the document as it
        // was before both alterations. The function checks nothing itself: target, text question
        // and memory are the caller's job.
        RecordImageOrientationUndo(target.Window, caption);
        RasterizeAllTextLayers(target.Context);
        change();
        // Needed after the change, because a quarter turn swaps width and height and a free angle
        // can alter both.
        DocumentResized(target.Window);
        record();
        MarkModified(target.Window, 3);
    }
    Refresh(target.Window, 1);
    UpdatePalettes(target.Window, 31, 7);
}

// The kind tells the events apart: 0 to 2 are the fixed turns, 3 a free angle, 4 and 5 the flips.
// The angle carries information for kind 3 alone; the others pass 0.
void RecordRotation(uint8_t kind, int16_t angle)
{
    if (ImageCommandServices.RecordImageRotationEvent)
        ImageCommandServices.RecordImageRotationEvent(kind, angle);
}

} // namespace

// ---- TFreeRotateImageForm

TFreeRotateImageForm::TFreeRotateImageForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FreeRotateImageForm"));
    setWindowTitle(QStringLiteral("Arbeitsfläche drehen"));
    setFixedSize(380, 124);
    Label1 = MakeLabel(this, "Label1", "Winkel:", 12, 18);
    AngleEdit = MakeSpinEdit(this, "AngleEdit", QRect(80, 14, 80, 26), -360, 360, 0);
    // Fractions can be typed, but Angle rounds them: 44.6 turns the image by 45 degrees.
    AngleEdit->SetValueFormat(vfFloat);
    CWBox = new QRadioButton(QStringLiteral("° im Uhrzeigersinn"), this);
    CWBox->setObjectName(QStringLiteral("CWBox"));
    CWBox->setGeometry(170, 8, 200, 20);
    CWBox->setChecked(true);
    CCWBox = new QRadioButton(QStringLiteral("° gegen den Uhrzeigersinn"), this);
    CCWBox->setObjectName(QStringLiteral("CCWBox"));
    CCWBox->setGeometry(170, 32, 200, 20);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(196, 86, 84, 28));
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(288, 86, 84, 28));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

int32_t TFreeRotateImageForm::Angle() const
{
    const auto angle = int32_t(AngleEdit->GetRoundedValue());
    // Positive means clockwise. 90 with the counter-clockwise button gives -90, and a typed -90
    // with that button gives 90 again.
    return CCWBox->isChecked() ? -angle : angle;
}

void TFreeRotateImageForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

// ---- the commands

void RotateImageCommand(uint8_t Kind, bool AskAboutText)
{
    const TCommandTarget target = ActiveTarget();
    // Kind is unsigned, so one comparison rejects all values outside 0 to 2.
    if (target.Window == nullptr || Kind > 2)
        return;
    // Callers that have already put the question pass false, so the user isn't asked twice.
    if (AskAboutText && !ConfirmRasterizeText(target.Window))
        return;
    if (!CheckMemoryForCommand(2, OrientationMemory(target.Context)))
        return;
    RunOrientationChange(
        target, TranslateText(QStringLiteral("Ausrichtung")), [&] { RotateLayers(target.Context, Kind); },
        [&] { RecordRotation(Kind, 0); });
}

void ArbitraryRotateImageCommand(QWidget* owner)
{
    const TCommandTarget target = ActiveTarget();
    // Asked before the dialog opens; the quarter turns below therefore pass false.
    if (target.Window == nullptr || !ConfirmRasterizeText(target.Window))
        return;
    int32_t angle = 0;
    {
        // The block destroys the dialog before the rotation starts; only the angle outlives it.
        TFreeRotateImageForm dialog(owner);
        if (dialog.exec() != QDialog::Accepted)
            return;
        angle = dialog.Angle();
    }
    // Equivalent turns share a command: 90 and -270 are kind 0, a half turn in either direction is
    // kind 1, 270 and -90 are kind 2. An angle of 0 returns without an undo step or event.
    switch (angle) {
    case 0: return;
    case 90:
    case -270: RotateImageCommand(0, false); return;
    case 180:
    case -180: RotateImageCommand(1, false); return;
    case 270:
    case -90: RotateImageCommand(2, false); return;
    default: ArbitraryRotateCommand(angle); return;
    }
}

void ArbitraryRotateCommand(int32_t Angle)
{
    const TCommandTarget target = ActiveTarget();
    if (target.Window == nullptr)
        return;
    // The rotated picture must stay a document this program can hold.
    int32_t width = 0, height = 0;
    RotatedDocumentSize(target.Context, Angle, width, height);
    // The size is tested first, so memory is estimated only for dimensions that were accepted.
    if (!CheckDocumentSize(width, height) || !CheckMemoryForCommand(2, ArbitraryRotationMemory(target.Context, Angle)))
        return;
    const TCVPaperColor paper = target.Window->PaperColor();
    // Packed with red in the high byte: red 255, green 128, blue 0 becomes 0xFF8000.
    const uint32_t paperColor = uint32_t(paper.Red) << 16 | uint32_t(paper.Green) << 8 | paper.Blue;
    // The event stores the angle in 16 bits, so it is clamped before the cast: 40000 is recorded
    // as 32767 instead of wrapping to a negative angle. Angles from the dialog, within 360 either
    // way, pass unchanged.
    RunOrientationChange(
        target, TranslateText(QStringLiteral("Ausrichtung")),
        [&] {
            RotateImageByAngle(target.Context, Angle, CountArbitraryRotationBlocks(target.Context, Angle), paperColor,
                               FilterOfResampleQuality(ResampleQuality()));
        },
        [&] { RecordRotation(3, int16_t(std::clamp(Angle, -32768, 32767))); });
}

void FlipImageCommand(uint8_t Mode)
{
    const TCommandTarget target = ActiveTarget();
    if (target.Window == nullptr || Mode > 1)
        return;
    if (!ConfirmRasterizeText(target.Window) || !CheckMemoryForCommand(2, OrientationMemory(target.Context)))
        return;
    // Mode is added to the flip base, so the vertical flip is recorded as kind 4 and the
    // horizontal one as kind 5.
    RunOrientationChange(
        target, FlipCaption(Mode), [&] { FlipLayers(target.Context, Mode); },
        [&] { RecordRotation(uint8_t(kFlipEventKind + Mode), 0); });
}

void MirrorLayerCommand(TCVLayer* Layer, uint8_t Mode)
{
    const TCommandTarget target = ActiveTarget();
    // Layers other than bitmaps are left alone, which is why no question about rasterising text is
    // needed here.
    if (target.Window == nullptr || Layer == nullptr || Layer->Kind() != kLayerKindBitmap || Mode > 1)
        return;
    const int64_t bytes = MirrorLayerMemory(target.Context, Layer);
    if (!CheckMemoryForCommand(2, bytes))
        return;
    {
        const TWaitCursor wait;
        // Mirroring a layer removes the selection; undo brings it back.
        RecordLayerContentUndo(target.Window, Layer, FlipCaption(Mode), kUndoColorPixels | kUndoReliefPixels, true);
        // Follows the undo step, which has to keep the layer's colour and relief pixels from
        // before the mirroring.
        MirrorLayer(target.Context, Layer, Mode);
        // Mode selects the task: 16 for vertical, 17 for horizontal.
        if (ImageCommandServices.RecordLayerTaskEvent)
            ImageCommandServices.RecordLayerTaskEvent(uint8_t(kMirrorLayerTask + Mode), GetActiveLayerIndex(target.Context));
        MarkModified(target.Window, 2);
    }
    Refresh(target.Window, 1);
    UpdatePalettes(target.Window, 31, 7);
}

void MirrorActiveLayerCommand(uint8_t Mode)
{
    const TCommandTarget target = ActiveTarget();
    if (target.Window == nullptr)
        return;
    // A missing active layer needs no test here, as MirrorLayerCommand returns on null.
    MirrorLayerCommand(GetActiveLayer(target.Context), Mode);
}
