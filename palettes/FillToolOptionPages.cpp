/*
 * Builds the option pages of the gradient and bucket fill tools and keeps them in step with the
 * tools' live options. Build creates the controls, whose handlers write a change straight into the
 * options; Sync goes the other way and shows the stored values. The gradient's kind and the choice
 * of gradient are different: they belong to the active item of the gradient library and run
 * through methods of the frame. Those methods raise the frame's update mark while they work and
 * ignore calls that arrive while it is raised.
 */
#include "palettes/FillToolOptionPages.h"

#include "CVControls/CVGradientSelectorBtn.h"
#include "CVControls/CVLayerPaletteTables.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "foundation/PreferencesManager.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ToolOptionPages.h"
#include "palettes/ToolOptionRecordControls.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/GradientLib.h"
#include "tools/BucketFillTool.h"
#include "tools/GradientTool.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

// The tool is looked up on each call instead of being kept, so callers have to accept null when no
// gradient tool is found.
TCVGradientToolOptions* GradientOptions()
{
    auto* tool = ToolAt<TCVGradientTool>(tiGradient);
    return tool != nullptr ? &tool->LiveOptions : nullptr;
}

TCVBucketFillToolOptions* BucketFillOptions()
{
    auto* tool = ToolAt<TCVBucketFillTool>(tiBucketFill);
    return tool != nullptr ? &tool->LiveOptions : nullptr;
}

// An edit 0..100 showing a byte of the record as a percentage.
template<class Options>
TCVSpinEditEx* PercentEdit(TToolPropertiesPaletteFrame& frame, QWidget* page, const char* name, Options* (*options)(),
                           uint8_t Options::*field)
{
    TCVSpinEditEx* edit = NewOptionEdit(frame, page, QString::fromLatin1(name), 0, 100);
    // The accessor runs when the value changes, not when the page is built. Without a tool at that
    // moment the change is dropped.
    edit->OnChange = [edit, options, field](QObject*) {
        if (Options* o = options())
            StorePercentAsByte(o->*field, edit->Value());
    };
    return edit;
}

// The kind buttons in glyph order (the gradient kinds of GlyphGradientTypes).
constexpr const char* GradientKindButtons[] = {"GradientLinearBtn", "GradientRadialBtn", "GradientSquareBtn",
                                               "GradientBilinearBtn", "GradientSpiralBtn", "GradientConicalBtn"};
// One glyph number indexes both arrays. The assertion checks only their lengths, so a change of
// order in one must be repeated in the other.
static_assert(std::size(GradientKindButtons) == GlyphGradientTypes.size());

// ---- Gradient

class TGradientOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        auto* picker = new TCVResourceBtn(page);
        picker->setObjectName(QStringLiteral("GradientChildSelector"));
        picker->setGeometry(0, 2, 60, 26);
        picker->SetCustomPreviewDraw(true);
        // This handler and the ones below hold the frame by reference, so the frame must outlive
        // the picker.
        picker->OnAllowEdit = [&frame](QObject* sender, bool& allow) { frame.DefaultAllowEditHandler(sender, allow); };
        picker->OnCustomDrawPreview = [&frame](TCVCustomResourceBtn*, QImage& buffer) {
            frame.GradientChildSelectorCustomDrawPreview(buffer);
        };
        picker->OnHidePanel = [&frame](QObject*) { frame.GradientChildSelectorHidePanel(); };
        NewOptionBevel(page, QStringLiteral("GradientBevel1"));
        // The handler receives the position of the button in this list, and GlyphGradientTypes
        // turns it into the stored kind. The entries therefore have to stay in the order of
        // GradientKindButtons.
        NewOptionButtonGroup(page,
                             {{GradientKindButtons[0], "Linear", "L"},
                              {GradientKindButtons[1], "Radial", "R"},
                              {GradientKindButtons[2], "Quadratisch", "Q"},
                              {GradientKindButtons[3], "Bilinear", "B"},
                              {GradientKindButtons[4], "Spirale", "S"},
                              {GradientKindButtons[5], "Kegelförmig", "K"}},
                             [&frame](int32_t glyph) { frame.SetGradientType(GlyphGradientTypes[size_t(glyph)]); });
        NewOptionBevel(page, QStringLiteral("GradientBevel2"));
        NewOptionLabel(page, QStringLiteral("GradientLabel"), QStringLiteral("Deckkraft:"));
        m_Opacity = PercentEdit(frame, page, "GradientOpacityEdit", GradientOptions, &TCVGradientToolOptions::Opacity);
        NewOptionBevel(page, QStringLiteral("GradientBevel3"));
        m_Reverse = OptionBox(page, "GradientReverseBox", "Umkehren", GradientOptions, &TCVGradientToolOptions::Reverse);
        NewOptionBevel(page, QStringLiteral("GradientBevel4"));
    }
    void Init(TToolPropertiesPaletteFrame& frame) override { frame.InitGradientPage(); }
    // Only opacity and the reverse box are read from the tool here. The kind buttons and the
    // picker follow the gradient library and are left alone.
    void Sync(TToolPropertiesPaletteFrame&) override
    {
        const TCVGradientToolOptions* o = GradientOptions();
        if (o == nullptr)
            return;
        TToolPropertiesPaletteFrame::ShowEditValue(m_Opacity, OpacityByteToPercent(o->Opacity));
        m_Reverse->setChecked(o->Reverse != 0);
    }

private:
    // Null until Build has run. Sync uses both pointers without testing them, so Build must come
    // first.
    TCVSpinEditEx* m_Opacity = nullptr;
    QCheckBox* m_Reverse = nullptr;
};

// ---- Bucket fill

class TBucketFillOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        using O = TCVBucketFillToolOptions;
        NewOptionLabel(page, QStringLiteral("BucketFillLabel1"), QStringLiteral("Füllen mit:"));
        // Items in the order of the fill kinds (paper, foreground, background
        // colour, gradient).
        m_Fill = NewOptionComboBox(page, QStringLiteral("BucketFillBox"),
                                   {QStringLiteral("Papierfarbe"), QStringLiteral("Vordergrundfarbe"),
                                    QStringLiteral("Hintergrundfarbe"), QStringLiteral("Verlauf")},
                                   140);
        // Chosen before the change signal is connected further down, so this starting value does
        // not overwrite the fill stored in the tool.
        m_Fill->setCurrentIndex(bfForegroundColor);
        NewOptionBevel(page, QStringLiteral("BucketFillBevel1"));
        NewOptionLabel(page, QStringLiteral("BucketFillLabel2"), QStringLiteral("Deckkraft:"));
        m_Opacity = PercentEdit(frame, page, "BucketFillOpacityEdit", BucketFillOptions, &O::Opacity);
        NewOptionBevel(page, QStringLiteral("BucketFillBevel2"));
        NewOptionLabel(page, QStringLiteral("BucketFillLabel3"), QStringLiteral("Toleranz:"));
        m_Tolerance = ByteEdit(frame, page, "BucketFillToleranceEdit", BucketFillOptions, &O::Tolerance);
        NewOptionBevel(page, QStringLiteral("BucketFillBevel3"));
        m_Continous = OptionBox(page, "BucketFillContinousBox", "Benachbart", BucketFillOptions, &O::Continous);
        NewOptionBevel(page, QStringLiteral("BucketFillBevel4"));
        // An empty selection is reported as -1. The range test keeps that from being stored, where
        // it would turn into 255 as a byte.
        QObject::connect(m_Fill, &QComboBox::currentIndexChanged, m_Fill, [](int item) {
            if (item >= bfPaperColor && item <= bfGradient)
                StoreOption(BucketFillOptions, &O::Fill, uint8_t(item));
        });
    }
    void Sync(TToolPropertiesPaletteFrame&) override
    {
        const TCVBucketFillToolOptions* o = BucketFillOptions();
        if (o == nullptr)
            return;
        // A stored kind beyond the last item leaves the box as it was, while the other controls
        // are still updated. A changed index also runs the handler connected in Build, which
        // writes the same value back.
        if (o->Fill <= bfGradient)
            m_Fill->setCurrentIndex(o->Fill);
        TToolPropertiesPaletteFrame::ShowEditValue(m_Opacity, OpacityByteToPercent(o->Opacity));
        TToolPropertiesPaletteFrame::ShowEditValue(m_Tolerance, o->Tolerance);
        m_Continous->setChecked(o->Continous != 0);
    }

private:
    QComboBox* m_Fill = nullptr;
    TCVSpinEditEx* m_Opacity = nullptr;
    TCVSpinEditEx* m_Tolerance = nullptr;
    QCheckBox* m_Continous = nullptr;
};

} // namespace

std::unique_ptr<TToolOptionPage> NewGradientOptionPage()
{
    return std::make_unique<TGradientOptionPage>();
}

std::unique_ptr<TToolOptionPage> NewBucketFillOptionPage()
{
    return std::make_unique<TBucketFillOptionPage>();
}

// There are 256 bytes but only 101 percentages, so several bytes share one display. Byte 103 shows
// as 40; storing 40 again keeps 103, where a fresh conversion would give 102.
void StorePercentAsByte(uint8_t& stored, int32_t percent)
{
    if (OpacityByteToPercent(stored) != percent)
        stored = OpacityPercentToByte(percent);
}

// ---- Operations of the gradient page

void TToolPropertiesPaletteFrame::InitGradientPage()
{
    // Found by the object name given in Build, so nothing is set up when the page has no such
    // picker.
    auto* picker = Control<TCVResourceBtn>(QStringLiteral("GradientChildSelector"));
    if (picker == nullptr)
        return;
    if (BrushPaletteFrame != nullptr) {
        // The link has to exist before the list-change event is raised below, because that event
        // reaches this picker through the selector of the brushes palette.
        BrushPaletteFrame->GradientSelector->SetChildResourceBtn(picker);
        picker->SetPopupMenu(BrushPaletteFrame->GradientSelectorPopupMenu);
        picker->SetMenuButton(true);
    }
    picker->SetListViewCursor(Qt::OpenHandCursor);
    if (GradientLibrary != nullptr)
        picker->SetListImageList(&GradientLibrary->PreviewImages());
    // The picker's present height is passed as the fallback for the stored setting.
    if (PreferencesManager != nullptr)
        picker->SetPopupHeight(PreferencesManager->ReadInteger(
            QStringLiteral("PalettesWindow"), QStringLiteral("ToolPropertiesGradientPopupHeight"), picker->PopupHeight()));
    if (GradientLibrary == nullptr)
        return;
    // The list-change event fills the pickers (the brushes palette's and,
    // through it, this one).
    if (GradientLibrary->OnChange)
        GradientLibrary->OnChange(GradientLibrary);
    // The kind buttons start at the active gradient's kind.
    if (const TCVGradientItem* active = GradientLibrary->GetActiveItem()) {
        // With the update mark raised, SetGradientType returns at once should checking the button
        // reach it, so showing the kind does not write it back.
        BeginUpdate();
        SetGradientKindButton(GlyphOfGradientType(active->GradientType));
        EndUpdate();
    }
}

void TToolPropertiesPaletteFrame::GradientChildSelectorCustomDrawPreview(QImage& bitmap)
{
    DrawActiveGradientPreview(bitmap);
}

// The choice is taken over when the picker's panel closes. An empty library, or a panel closed
// during an update, changes nothing.
void TToolPropertiesPaletteFrame::GradientChildSelectorHidePanel()
{
    auto* picker = Control<TCVResourceBtn>(QStringLiteral("GradientChildSelector"));
    if (Updating() || picker == nullptr || GradientLibrary == nullptr || GradientLibrary->GetCount() == 0)
        return;
    BeginUpdate();
    RunBarHandler([picker] { GradientLibrary->SetActiveIndex(picker->ActiveItem()); });
    EndUpdate();
}

// Changes the kind of the library's active gradient itself, not an option of the tool, so other
// users of that gradient see the new kind too.
void TToolPropertiesPaletteFrame::SetGradientType(uint8_t type)
{
    if (Updating())
        return;
    BeginUpdate();
    RunBarHandler([this, type] {
        TCVGradientItem* active = GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr;
        // This leaves only the inner function; EndUpdate below still runs and the update mark
        // stays balanced.
        if (active == nullptr)
            return;
        active->GradientType = type;
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->GradientSelector->UpdateWorkingPreviews(true, true, true);
        // The preview on the button is custom drawn from the active gradient, so it needs a
        // repaint to show the new kind.
        if (QWidget* picker = Control(QStringLiteral("GradientChildSelector")))
            picker->update();
    });
    EndUpdate();
}

void TToolPropertiesPaletteFrame::SetGradientKindButton(int32_t glyph)
{
    // A glyph number outside the array is ignored and the checked button stays as it is. The test
    // for negative numbers must come before the cast to size_t, which would turn them into huge
    // indexes.
    if (glyph < 0 || glyph >= int32_t(std::size(GradientKindButtons)))
        return;
    if (auto* button = Control<TCVSpeedButton>(QString::fromLatin1(GradientKindButtons[size_t(glyph)])))
        button->setChecked(true);
}
