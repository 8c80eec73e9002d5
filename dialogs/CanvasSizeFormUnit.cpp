/*
 * Asks for a new canvas size, anchor and fill colour and applies them to the active document. The
 * dialog holds the size in pixels in m_Width and m_Height; the edits only show it in the chosen
 * unit and write it back on a change. CanvasSizeCommand runs the dialog through ShowModal, which
 * during playback fills it from the played event, then checks the values, records the undo step,
 * resizes the layers and records the event. The m_Updating counter, shared by the handlers,
 * separates the dialog's own writes from the user's.
 */
#include "dialogs/CanvasSizeFormUnit.h"

#include "dialogs/DialogControls.h"
#include "engine/FGE_Document.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRecording.h"
#include "operations/DocumentGeometryLib.h"
#include "operations/PaintFormHelper.h"
#include "presets/ColorManager.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

using namespace image_commands;

namespace {

const QString DialogSectionName = QStringLiteral("CanvasSizeDialog");

uint32_t TripleToColor(const TRGBTriple& colour)
{
    // Red ends in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 255, 128, 0 gives 0xFF8000.
    return uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
}


} // namespace

TCanvasSizeForm::TCanvasSizeForm(QWidget* owner) : QDialog(owner)
{
    CreateComponents();
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    m_Window = GetActiveDocumentAccess();
    m_Context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    // Without a document the size stays 1 x 1 at resolution 72; the lower limit of 1 also keeps a
    // zero resolution out of the unit conversions.
    if (m_Context != nullptr && m_Context->Document != nullptr) {
        m_Width = std::max(1, m_Context->Document->Width());
        m_Height = std::max(1, m_Context->Document->Height());
        m_Resolution = std::max(1, m_Context->Document->Resolution());
    }
    if (const int32_t unit = DefaultUnitOption(); unit != 0) {
        NewWidthFormatBox->setCurrentIndex(unit);
        // Called by hand because setCurrentIndex does not emit activated, the signal that the
        // boxes are connected to.
        FormatBoxChange(NewWidthFormatBox);
    }
    // The colour choice is open only when the document has a background layer.
    const bool background = m_Context != nullptr && HasBackgroundLayer(m_Context);
    Label1->setEnabled(background);
    NewColorBox->setEnabled(background);
    ShowSizes();
    FillEdits();
    ArrangeTabOrder(this);
}

void TCanvasSizeForm::CreateComponents()
{
    setObjectName(QStringLiteral("CanvasSizeForm"));
    setWindowTitle(QStringLiteral("Arbeitsfläche"));
    setFixedSize(372, 356);
    GroupBox1 = MakeGroupBox(this, "GroupBox1", "Aktuelle Größe", QRect(8, 8, 356, 72));
    Label2 = MakeLabel(GroupBox1, "Label2", "Breite:", 12, 24);
    OrigWidthLabel = MakeLabel(GroupBox1, "OrigWidthLabel", "", 100, 24);
    Label3 = MakeLabel(GroupBox1, "Label3", "Höhe:", 12, 46);
    OrigHeightLabel = MakeLabel(GroupBox1, "OrigHeightLabel", "", 100, 46);

    GroupBox2 = MakeGroupBox(this, "GroupBox2", "Neue Größe", QRect(8, 88, 356, 222));
    const TSizeRows rows = MakeSizeRows(GroupBox2, "Label4", "Label5", 100);
    Label4 = rows.WidthLabel;
    NewWidthEdit = rows.Width;
    NewWidthFormatBox = rows.WidthBox;
    Label5 = rows.HeightLabel;
    NewHeightEdit = rows.Height;
    NewHeightFormatBox = rows.HeightBox;
    Label6 = MakeLabel(GroupBox2, "Label6", "Anker:", 12, 98);
    for (int i = 0; i < 9; ++i) {
        auto* button = new QToolButton(GroupBox2);
        button->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        button->setCheckable(true);
        // Buttons with one parent form an exclusive group, so pressing one anchor releases the
        // previous one.
        button->setAutoExclusive(true);
        // Anchors are numbered row by row from the top left: button 5 has column 2 and row 1 and
        // sits at x = 156, y = 122.
        button->setGeometry(100 + (i % 3) * 28, 94 + (i / 3) * 28, 26, 26);
        AnchorButtons[i] = button;
    }
    AnchorButtons[4]->setChecked(true);
    Label1 = MakeLabel(GroupBox2, "Label1", "Farbe der Arbeitsfläche:", 12, 188);
    NewColorBox = MakeComboBox(GroupBox2, "NewColorBox", QRect(0, 184, 150, 24));
    NewColorBox->addItem(QStringLiteral("Papierfarbe"));
    NewColorBox->addItem(QStringLiteral("Vordergrundfarbe"));
    NewColorBox->addItem(QStringLiteral("Hintergrundfarbe"));
    NewColorBox->setCurrentIndex(0);
    PlaceControlRightOfLabel(NewColorBox, Label1);

    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(188, 318, 84, 28));
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(280, 318, 84, 28));

    NewWidthEdit->OnChange = [this](TCVCustomSpinEdit*) { SizeEditChange(); };
    NewHeightEdit->OnChange = [this](TCVCustomSpinEdit*) { SizeEditChange(); };
    connect(NewWidthFormatBox, &QComboBox::activated, this, [this] { FormatBoxChange(NewWidthFormatBox); });
    connect(NewHeightFormatBox, &QComboBox::activated, this, [this] { FormatBoxChange(NewHeightFormatBox); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int32_t TCanvasSizeForm::Unit() const
{
    // An empty selection has index -1 and becomes 0. Only the width's box is read, so both boxes
    // have to show the same unit.
    return std::clamp(NewWidthFormatBox->currentIndex(), 0, 3);
}

void TCanvasSizeForm::ShowSizes()
{
    if (m_Context == nullptr || m_Context->Document == nullptr)
        return;
    // These labels show the document's present size, not the new one, so only the unit can change
    // them here.
    SetLabelText(OrigWidthLabel, FormatSizeWithUnit(m_Context->Document->Width(), m_Resolution, Unit()));
    SetLabelText(OrigHeightLabel, FormatSizeWithUnit(m_Context->Document->Height(), m_Resolution, Unit()));
}

void TCanvasSizeForm::FillEdits()
{
    // Without the guard, a change reported after the first write would read the height edit while
    // it still holds its old number, perhaps in another unit, and spoil m_Height.
    const TNestingGuard guard(m_Updating);
    NewWidthEdit->SetValue(PixelsToUnit(m_Width, m_Resolution, Unit()));
    NewHeightEdit->SetValue(PixelsToUnit(m_Height, m_Resolution, Unit()));
}

void TCanvasSizeForm::SizeEditChange()
{
    if (m_Updating > 0)
        return;
    // Both sizes are read again whichever edit changed; Unit() must therefore match what the edits
    // show.
    m_Width = UnitToPixels(NewWidthEdit->Value(), m_Resolution, Unit());
    m_Height = UnitToPixels(NewHeightEdit->Value(), m_Resolution, Unit());
}

void TCanvasSizeForm::FormatBoxChange(QComboBox* box)
{
    if (m_Updating > 0)
        return;
    {
        // While the boxes are brought into line, the edits may pass through states that must not
        // reach the pixel sizes. The guard ends with this block, and FillEdits then takes its own.
        const TNestingGuard guard(m_Updating);
        MirrorUnitBoxes(box, NewWidthEdit, NewHeightEdit, NewWidthFormatBox, NewHeightFormatBox);
    }
    ShowSizes();
    // The numbers are worked out anew from the pixels, so changing the unit leaves the new size
    // itself unchanged.
    FillEdits();
}

uint8_t TCanvasSizeForm::Anchor() const
{
    for (int i = 0; i < 9; ++i)
        if (AnchorButtons[i]->isChecked())
            return uint8_t(i);
    return 4;
}

void TCanvasSizeForm::SetAnchor(uint8_t anchor)
{
    if (anchor < 9) {
        AnchorButtons[anchor]->setChecked(true);
        return;
    }
    for (QToolButton* button : AnchorButtons) {
        // An exclusive group refuses to release its checked button, so exclusiveness is lifted for
        // the moment of unchecking. Afterwards no button is down and Anchor() answers 4.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

uint32_t TCanvasSizeForm::NewColor() const
{
    // A played colour goes before the box; the mask drops the bits above the 24 colour bits.
    if (m_Played != nullptr)
        return m_Played->Color & 0xFFFFFFu;
    TCVPaperColor paper;
    if (m_Window != nullptr)
        paper = m_Window->PaperColor();
    uint32_t colour = uint32_t(paper.Red) << 16 | uint32_t(paper.Green) << 8 | paper.Blue;
    // Without a colour manager the paper colour stands, whatever the box says.
    if (ColorManager != nullptr && NewColorBox->currentIndex() == 1)
        colour = TripleToColor(ColorManager->Foreground());
    else if (ColorManager != nullptr && NewColorBox->currentIndex() == 2)
        colour = TripleToColor(ColorManager->Background());
    return colour;
}

void TCanvasSizeForm::RecordEvent()
{
    // The size, anchor and colour are taken at the time of the call; during playback NewColor()
    // hands on the played colour.
    m_Event.Width = m_Width;
    m_Event.Height = m_Height;
    m_Event.Anchor = Anchor();
    m_Event.Color = NewColor();
    if (ImageCommandServices.RecordCanvasSizeEvent)
        ImageCommandServices.RecordCanvasSizeEvent(m_Event);
}

int TCanvasSizeForm::ShowModal()
{
    // Set anew on each call, as NewColor() also relies on it; null means that the user is asked.
    m_Played = PlaybackActive() && ImageCommandServices.PlayedCanvasSizeEvent
                   ? ImageCommandServices.PlayedCanvasSizeEvent()
                   : nullptr;
    if (m_Played == nullptr)
        return exec();
    // The pixels are set directly and the edits filled from them, so the event's size does not go
    // through a unit conversion and its rounding.
    m_Width = m_Played->Width;
    m_Height = m_Played->Height;
    SetAnchor(m_Played->Anchor);
    FillEdits();
    // exec() and done() are not run on this path, so the result is set here and the stored dialog
    // position is left alone.
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void TCanvasSizeForm::done(int result)
{
    // Accepting and rejecting both end in done(), so the position is saved after Cancel too.
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

// ---- the command

void CanvasSizeCommand(QWidget* owner)
{
    // The dialog tolerates a missing document, but the code after it uses the context and document
    // unchecked, so the command stops here.
    if (GetActiveDocumentAccess() == nullptr || ActiveDocumentContextHook == nullptr ||
        ActiveDocumentContextHook() == nullptr || ActiveDocumentContextHook()->Document == nullptr)
        return;
    TCanvasSizeForm dialog(owner);
    if (dialog.ShowModal() != QDialog::Accepted)
        return;
    TCVDocumentWindowAccess* window = dialog.DocumentWindow();
    TCVDocumentContext* context = dialog.DocumentContext();
    const TFGEDocument* document = context->Document;
    const int32_t width = dialog.NewWidth(), height = dialog.NewHeight();
    // An unchanged size ends the command before an undo step or event is recorded.
    if (width == document->Width() && height == document->Height())
        return;
    // One smaller side is enough for the question: going from 800 x 600 to 1000 x 500 asks,
    // although the width grows.
    if ((width < document->Width() || height < document->Height()) &&
        !Confirm(QStringLiteral("Das neue Papierformat ist kleiner als das bestehende Bild.\rTeile des Bildes werden "
                                "so abgeschnitten. Fortfahren?")))
        return;
    // The size and memory checks stand before the undo recording, so a refusal leaves the document
    // as it was.
    if (!CheckDocumentSize(width, height) || !CheckMemoryForCommand(2, CanvasSizeMemory(context)))
        return;
    {
        const TWaitCursor wait;
        // The undo step has to be recorded before the layers are resized, while the old state
        // still exists.
        RecordCanvasSizeUndo(window, TranslateText(QStringLiteral("Papierformat")), 0);
        ResizeCanvasLayers(context, width, height, dialog.Anchor(), dialog.NewColor(), 0, 0);
        DocumentResized(window);
        dialog.RecordEvent();
        MarkModified(window, 3);
    }
    // The block above has ended, and the wait cursor object with it, before the window and
    // palettes are brought up to date.
    Refresh(window, 1);
    UpdatePalettes(window, 31, 7);
}
