/*
 * Runs a modal dialog that lists brush variants, papers, stamps, tips, gradients, colours or
 * shapes, one kind at a time, and passes import, export, rename and delete on to functions held in
 * PresetManagerServices. SetKind picks the kind, RebuildList asks the selector for new rows, and
 * the selector calls back into FillList, DrawItem and SelectItem. These share m_Kind,
 * m_ShownCategory and m_Remembered, which holds one row number per kind. Commands go through
 * RunAction, which rebuilds the list afterwards. Moving a variant is the exception: MoveVariant
 * works on BrushLibrary directly and refreshes the dialog itself.
 */
#include "dialogs/PresetManagerFormUnit.h"

#include "CVControls/CVPresetSelector.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSizeGrip.h"
#include "dialogs/BrushVariantMoveFormUnit.h"
#include "dialogs/DialogControls.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "foundation/ui/MessageDialogs.h"
#include "presets/BrushLib.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/ColorSetLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

// The functions in here may be empty. Every use below tests for that first, so a command whose
// function is not set does nothing.
TPresetManagerServices PresetManagerServices;

namespace {

// Preferences section for both the window bounds and the height of the category popup. Reading and
// writing must use the same name, or the saved values are not found again.
const QString DialogSection = QStringLiteral("PresetManagerDialog");

// Packs red into bits 16 to 23, green into 8 to 15 and blue into the lowest byte. Red 255, green
// 128, blue 0 gives 0xFF8000.
TEngineColor TripleToEngine(const TRGBTriple& c)
{
    return TEngineColor(uint32_t(c.Blue) | (uint32_t(c.Green) << 8) | (uint32_t(c.Red) << 16));
}

} // namespace

// Builds the controls at fixed positions, connects them, then translates and restores the saved
// size. It does not fill the preset list; that waits for SetKind or SetShownCategory.
TPresetManagerForm::TPresetManagerForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PresetManagerForm"));
    setWindowTitle(QStringLiteral("Vorgaben-Manager"));
    setMinimumSize(FixedWidth, MinimumHeight);
    setMaximumWidth(FixedWidth);
    resize(FixedWidth, 360);

    Label1 = MakeLabel(this, "Label1", "Vorgaben:", 8, 12);
    PresetBox = MakeComboBox(this, "PresetBox", QRect(80, 8, 160, 24));
    // The order of the captions is tied to the kind numbers: SetKind selects entry kind - 1 and
    // PresetBoxChange adds 1 again. Inserting or reordering a caption here means changing the
    // kinds as well.
    for (const char* caption : {"Pinselvarianten", "Papiere", "Bildstempel", "Pinselspitzen", "Verläufe",
                                "Farbset", "Eigene Formen"})
        PresetBox->addItem(QString::fromUtf8(caption));
    BrushTypeSelector = new TCVResourceBtn(this);
    BrushTypeSelector->setObjectName(QStringLiteral("BrushTypeSelector"));
    BrushTypeSelector->setGeometry(244, 8, 160, 24);
    BrushMenuBtn = MakeButton(this, "BrushMenuBtn", "...", QRect(408, 8, 28, 24));
    BrushTypeSelectorPopup = new QMenu(this);
    BrushTypeSelectorPopup->setObjectName(QStringLiteral("BrushTypeSelectorPopup"));
    MenuRenameBrushType = BrushTypeSelectorPopup->addAction(QStringLiteral("Kategorie umbenennen..."));
    MenuRenameBrushType->setObjectName(QStringLiteral("MenuRenameBrushType"));
    MenuDeleteBrushType = BrushTypeSelectorPopup->addAction(QStringLiteral("Kategorie löschen"));
    MenuDeleteBrushType->setObjectName(QStringLiteral("MenuDeleteBrushType"));

    SelectorFrame = new QWidget(this);
    SelectorFrame->setObjectName(QStringLiteral("SelectorFrame"));
    // The 43 here and the 16 below are repeated in resizeEvent and must stay equal there. A dialog
    // height of 360 gives a frame of 317 and a selector of 301.
    SelectorFrame->setGeometry(8, 36, 460, height() - 43);
    PresetSelector = new TCVPresetSelector(SelectorFrame);
    PresetSelector->setObjectName(QStringLiteral("PresetSelector"));
    PresetSelector->setGeometry(0, 8, 460, SelectorFrame->height() - 16);
    PresetSelector->ListView()->viewport()->setCursor(Qt::OpenHandCursor);

    ImportBtn = MakeButton(this, "ImportBtn", "Importieren...", QRect(476, 44, 100, 26));
    ExportBtn = MakeButton(this, "ExportBtn", "Exportieren...", QRect(476, 74, 100, 26));
    RenameBtn = MakeButton(this, "RenameBtn", "Umbenennen...", QRect(476, 104, 100, 26));
    DeleteBtn = MakeButton(this, "DeleteBtn", "Löschen", QRect(476, 134, 100, 26));
    MoveBtn = MakeButton(this, "MoveBtn", "Verschieben...", QRect(476, 164, 100, 26));
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(476, 204, 100, 26));
    OKBtn->setDefault(true);
    PresetSelectorPopup = new QMenu(this);
    PresetSelectorPopup->setObjectName(QStringLiteral("PresetSelectorPopup"));
    MenuRenamePreset = PresetSelectorPopup->addAction(QStringLiteral("Umbenennen..."));
    MenuRenamePreset->setObjectName(QStringLiteral("MenuRenamePreset"));
    MenuDeletePreset = PresetSelectorPopup->addAction(QStringLiteral("Löschen"));
    MenuDeletePreset->setObjectName(QStringLiteral("MenuDeletePreset"));
    SizeGrip = new TCVSizeGrip(this);
    SizeGrip->setObjectName(QStringLiteral("SizeGrip"));
    SizeGrip->setGeometry(FixedWidth - 16, height() - 16, 16, 16);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex call in
    // SetKind does not lead back into PresetBoxChange.
    connect(PresetBox, &QComboBox::activated, this, [this] { PresetBoxChange(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(RenameBtn, &QPushButton::clicked, this, [this] { RenameBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(MoveBtn, &QPushButton::clicked, this, [this] { MoveBtnClick(); });
    connect(MenuRenamePreset, &QAction::triggered, this, [this] { RenameBtnClick(); });
    connect(MenuDeletePreset, &QAction::triggered, this, [this] { DeleteBtnClick(); });
    connect(MenuRenameBrushType, &QAction::triggered, this, [this] { MenuRenameBrushTypeClick(); });
    connect(MenuDeleteBrushType, &QAction::triggered, this, [this] { MenuDeleteBrushTypeClick(); });
    // Opens the menu on press rather than on click. The popup takes over the mouse, so the button
    // might not see the release; setDown(false) keeps it from staying drawn as pressed.
    connect(BrushMenuBtn, &QPushButton::pressed, this, [this] {
        BrushMenuBtn->setDown(false);
        BrushTypeSelectorPopup->popup(QCursor::pos());
    });
    // The menu entries copy the state of the buttons just before the menu shows, so the buttons
    // are the one place where enabling is decided.
    connect(PresetSelectorPopup, &QMenu::aboutToShow, this, [this] {
        MenuDeletePreset->setEnabled(DeleteBtn->isEnabled());
        MenuRenamePreset->setEnabled(RenameBtn->isEnabled());
    });

    // The selector owns the rows but not their content. These callbacks turn its items into row
    // numbers, which index the libraries and image lists directly, so rows must keep library
    // order.
    PresetSelector->OnListViewRebuild = [this](QObject*) { FillList(); };
    PresetSelector->OnListViewDrawItem = [this](QObject*, TCVSelectorItem* item, TCustomDrawState, QPainter& canvas,
                                                const QRect& rect) {
        DrawItem(canvas, rect, PresetSelector->ListView()->row(item), item->text());
    };
    PresetSelector->OnListViewSelectItem = [this](QObject*, TCVSelectorItem* item, TCVSelectorItem*, const QPoint&) {
        if (item != nullptr)
            SelectItem(PresetSelector->ListView()->row(item));
    };
    PresetSelector->OnListViewContextPopup = [this](QObject*, TCVSelectorItem* item, const QPoint& pos) {
        if (item != nullptr)
            PresetSelectorPopup->popup(PresetSelector->ListView()->viewport()->mapToGlobal(pos));
    };
    SizeGrip->OnMouseDown = [this](QObject*, QMouseEvent*) {
        if (QWindow* window = windowHandle())
            window->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    };
    // Reacts when the category popup closes. No active item (a negative number) or the category
    // already shown leaves the list alone, which avoids a needless rebuild.
    BrushTypeSelector->OnHidePanel = [this](QObject*) {
        const int32_t item = BrushTypeSelector->ActiveItem();
        if (item >= 0 && item != m_ShownCategory) {
            m_ShownCategory = item;
            RebuildList();
        }
    };

    // Comes after all captions are set, so that there is text to translate, and before
    // PlaceControlsRightOfLabel, because the translated label can have a different width.
    TranslateForm(this);
    if (PreferencesManager != nullptr) {
        // Top, left and client size; the width stays fixed, the height at least the minimum.
        TCVWidgetPlacedWindow placed(this);
        PreferencesManager->LoadFormBounds(placed, DialogSection);
        resize(FixedWidth, std::max(MinimumHeight, height()));
    }
    // The view starts at the library's active category. From here on m_ShownCategory is the
    // dialog's own, and browsing categories does not change the one active in the library.
    m_ShownCategory = BrushLibrary != nullptr ? BrushLibrary->CategoryIndex() : -1;
    FillCategoryPicker();
    PlaceControlsRightOfLabel({PresetBox, BrushTypeSelector, BrushMenuBtn}, Label1);
    ArrangeTabOrder(this);
}

TPresetManagerForm::~TPresetManagerForm() = default;

// Gives -1 for a kind outside the array as well as for a kind whose row has not been set yet.
// Callers that need a real row must handle -1.
int32_t TPresetManagerForm::RememberedIndex(int32_t kind) const
{
    return kind >= 0 && kind < int32_t(m_Remembered.size()) ? m_Remembered[size_t(kind)] : -1;
}

// The number is stored first because both the picker and the list read m_ShownCategory. It is not
// checked here; FillList shows no rows when the library returns no category for it.
void TPresetManagerForm::SetShownCategory(int32_t category)
{
    m_ShownCategory = category;
    FillCategoryPicker();
    RebuildList();
}

// An unknown kind is ignored and the current one stays. Choosing the same kind again skips the
// control setup but still rebuilds the list, so this also serves as a refresh.
void TPresetManagerForm::SetKind(int32_t kind)
{
    if (kind < pmkBrushVariants || kind > pmkCustomShapes)
        return;
    if (kind != m_Kind) {
        m_Kind = kind;
        const bool brushes = kind == pmkBrushVariants;
        BrushTypeSelector->setVisible(brushes);
        BrushMenuBtn->setVisible(brushes);
        // KindImages looks at m_Kind, so the new kind must already be stored. The images are
        // handed over before RebuildList so that the new rows do not meet the old kind's list.
        PresetSelector->SetImages(KindImages());
        // Only brush variants and the colour set can be exported; the other kinds have the button
        // disabled.
        ExportBtn->setEnabled(kind == pmkBrushVariants || kind == pmkColorSet);
        MoveBtn->setEnabled(brushes);
        ImportBtn->setEnabled(true);
        RenameBtn->setEnabled(true);
        DeleteBtn->setEnabled(true);
        PresetBox->setCurrentIndex(kind - 1);
    }
    RebuildList();
}

void TPresetManagerForm::PresetBoxChange()
{
    // With nothing selected the index is -1, which gives kind 0, and SetKind ignores that.
    SetKind(PresetBox->currentIndex() + 1);
    PresetSelector->ListView()->setFocus();
}

// Brush variants and the colour set yield null because they are not read through the generic
// library interface. FillList and KindImages therefore deal with those two before calling this.
TCVGenericPresetLibrary* TPresetManagerForm::KindLibrary() const
{
    switch (m_Kind) {
    case pmkPapers: return PaperLibrary;
    case pmkImageStamps: return ImageStampLibrary;
    case pmkCapturedTips: return CapturedLibrary;
    case pmkGradients: return GradientLibrary;
    case pmkCustomShapes: return CustomShapeLibrary;
    default: return nullptr;
    }
}

// The result points into a library or into m_BrushVariantImages and is not owned by the caller. It
// is null when the library concerned does not exist.
const TCVPresetImageList* TPresetManagerForm::KindImages() const
{
    if (m_Kind == pmkBrushVariants)
        return &m_BrushVariantImages;
    // The colour set uses only the gradient list's image size; a swatch is drawn.
    if (m_Kind == pmkColorSet)
        return GradientLibrary != nullptr ? &GradientLibrary->PreviewImages() : nullptr;
    const TCVGenericPresetLibrary* library = KindLibrary();
    return library != nullptr ? &library->PreviewImages() : nullptr;
}

// The remembered row is read after Rebuild, since FillList may have just set or clamped it. The
// maximum with 0 covers a kind that still has -1.
void TPresetManagerForm::RebuildList()
{
    PresetSelector->Rebuild();
    PresetSelector->ScrollRows(std::max(0, RememberedIndex(m_Kind)));
    PresetSelector->ListView()->viewport()->update();
}

// Collects the captions first, then settles the remembered row, then adds the items. It is reached
// only through the selector's rebuild callback; use RebuildList to refresh the view.
void TPresetManagerForm::FillList()
{
    // A reference into the array, so the assignments below change the remembered row itself. The
    // clamp keeps the index within slots 0 to 7, with slot 0 used while no kind is chosen.
    int32_t& r = m_Remembered[size_t(std::clamp(m_Kind, 0, 7))];
    int32_t count = 0;
    QStringList captions;
    if (m_Kind == pmkBrushVariants) {
        const TCVBrushTypeItem* category = BrushLibrary != nullptr ? BrushLibrary->GetCategory(m_ShownCategory) : nullptr;
        if (category != nullptr) {
            // The value -1 means no row was set for this kind yet, and only then is the library's
            // active variant taken. Afterwards the row number is kept, even when another category
            // is shown.
            if (r == -1)
                r = category->VariantIndex;
            for (const auto& variant : category->Variants)
                captions << variant->Name;
        }
    } else if (m_Kind == pmkColorSet) {
        if (r == -1)
            r = 0;
        if (ColorSetLibrary != nullptr)
            for (int32_t i = 0; i < ColorSetLibrary->GetCount(); ++i) {
                const TRGBTriple c = ColorSetLibrary->GetColor(i);
                captions << FormatMessageText(TranslateText(QStringLiteral("R: %d G: %d B: %d")),
                                              {QString::number(c.Red), QString::number(c.Green),
                                               QString::number(c.Blue)});
            }
    } else if (const TCVGenericPresetLibrary* library = KindLibrary()) {
        if (r == -1)
            r = library->GetActiveIndex();
        for (int32_t i = 0; i < library->GetCount(); ++i)
            captions << library->GetItem(i)->Name;
    }
    count = int32_t(captions.size());
    // Keeps the row inside the new list: row 7 in a category with 4 variants becomes 3, and an
    // empty list gives 0. The inner maximum keeps the upper bound from falling below the lower
    // one.
    r = std::clamp(r, 0, std::max(0, count - 1));
    PresetSelector->BeginUpdate();
    for (int32_t i = 0; i < count; ++i)
        PresetSelector->AddItem(captions[i], i);
    // Refills the same image list that SetKind gave to the selector, and does so before EndUpdate,
    // so that DrawItem finds the icons matching the new rows.
    if (m_Kind == pmkBrushVariants && BrushLibrary != nullptr)
        BrushLibrary->FillVariantIcons(m_ShownCategory, &m_BrushVariantImages);
    PresetSelector->EndUpdate();
}

QStringList TPresetManagerForm::ItemCaptions() const
{
    QStringList captions;
    for (int32_t i = 0; i < PresetSelector->ListView()->count(); ++i)
        captions << PresetSelector->ListView()->item(i)->text();
    return captions;
}

// Paints background, caption and picture of one row. The highlight follows the remembered row, not
// the list widget's own selection.
void TPresetManagerForm::DrawItem(QPainter& canvas, const QRect& rect, int32_t index, const QString& caption)
{
    const TCVPresetImageList* images = KindImages();
    // Without an image list the layout falls back to a width of 32 and the height of the row.
    const int32_t w = images != nullptr ? images->ImageSize.width() : 32;
    const int32_t h = images != nullptr ? images->ImageSize.height() : rect.height();
    const bool current = index == RememberedIndex(m_Kind);
    const QPalette& p = palette();
    canvas.fillRect(QRect(rect.left(), rect.top(), PresetSelector->ListView()->width() - 17 - rect.left(), h),
                    current ? p.color(QPalette::Highlight) : p.color(QPalette::Base));
    canvas.setPen(current ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text));
    // The gap is a sixth of the image width: at width 48 the text starts 56 pixels from the left,
    // and its top is 8 below the row's top.
    canvas.drawText(rect.left() + w + w / 6, rect.top() + w / 6 + canvas.fontMetrics().ascent(), caption);
    const int32_t x = rect.left();
    const int32_t y = rect.top();
    if (m_Kind == pmkColorSet) {
        canvas.setPen(Qt::black);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(x + 4, y + 4, 15, 15);
        if (ColorSetLibrary != nullptr && index >= 0 && index < ColorSetLibrary->GetCount()) {
            const TRGBTriple c = ColorSetLibrary->GetColor(index);
            // The one-pixel outline covers offsets 4 to 19, so a fill of 14 pixels from offset 5
            // ends at 18 and leaves the frame visible.
            canvas.fillRect(QRect(x + 5, y + 5, 14, 14), QColor(c.Red, c.Green, c.Blue));
        }
    } else if (images != nullptr && index >= 0 && index < int32_t(images->Images.size())) {
        canvas.drawImage(QPoint(x, y), images->Images[size_t(index)]);
    }
}

// Stores the row and repaints; no rebuild is needed because only the highlight moves. The
// library's active preset is not touched. Without a chosen kind there is no slot to write to.
void TPresetManagerForm::SelectItem(int32_t index)
{
    if (m_Kind < 1)
        return;
    m_Remembered[size_t(m_Kind)] = index;
    PresetSelector->ListView()->viewport()->update();
}

// Reloads the category names and icons from the library. It must run whenever categories may have
// been added, renamed or removed, since the picker holds its own list of names.
void TPresetManagerForm::FillCategoryPicker()
{
    QStringList names;
    if (BrushLibrary != nullptr)
        for (int32_t i = 0; i < BrushLibrary->GetCategoryCount(); ++i)
            names << TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(i));
    BrushTypeSelector->SetListImageList(BrushLibrary != nullptr ? BrushLibrary->CategoryIcons() : nullptr);
    BrushTypeSelector->SetListViewCursor(Qt::OpenHandCursor);
    // done() writes this value under the same key when the dialog closes. The current height is
    // passed along as the fallback.
    if (PreferencesManager != nullptr)
        BrushTypeSelector->SetPopupHeight(PreferencesManager->ReadInteger(
            DialogSection, QStringLiteral("BrushTypePopupHeight"), BrushTypeSelector->PopupHeight()));
    BrushTypeSelector->SetItems(names);
    // Set after SetItems, because the number refers to a position in the new list.
    BrushTypeSelector->SetActiveItem(m_ShownCategory);
}

// Tells whether the palettes a command relies on exist. An unset function counts as "no", so the
// commands stay inactive until the services are filled in.
bool TPresetManagerForm::CanAct(bool needsToolOptions) const
{
    const auto ask = [](const std::function<bool()>& f) { return f && f(); };
    if (!ask(PresetManagerServices.ActionPalettesExist))
        return false;
    return !needsToolOptions || ask(PresetManagerServices.ToolOptionsPaletteExists);
}

// Runs a command at once and catches whatever it throws, since an exception must not escape
// through Qt's event handling. The list is rebuilt after a failure too, as the command may have
// changed part of the data.
void TPresetManagerForm::RunAction(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        if (PresetManagerServices.ShowCommandError)
            PresetManagerServices.ShowCommandError();
    }
    RebuildList();
}

// The colour set has a load function of its own; the other kinds share Import, which is told the
// kind.
void TPresetManagerForm::ImportBtnClick()
{
    if (!CanAct(true))
        return;
    if (m_Kind == pmkColorSet) {
        if (PresetManagerServices.LoadColorSet)
            RunAction(PresetManagerServices.LoadColorSet);
        return;
    }
    if (!PresetManagerServices.Import)
        return;
    RunAction([this] {
        PresetManagerServices.Import(m_Kind);
        // An import can bring new categories. The picker is refilled inside the action, so it is
        // skipped when Import throws and otherwise done before RunAction rebuilds the list.
        if (m_Kind == pmkBrushVariants)
            FillCategoryPicker();
    });
}

// Needs only the action palettes, whereas import, rename and delete also ask for the tool options
// palette.
void TPresetManagerForm::ExportBtnClick()
{
    if (!CanAct(false))
        return;
    if (m_Kind == pmkColorSet) {
        if (PresetManagerServices.SaveColorSet)
            RunAction(PresetManagerServices.SaveColorSet);
        return;
    }
    if (PresetManagerServices.Export)
        RunAction([this] { PresetManagerServices.Export(m_Kind, m_ShownCategory, RememberedIndex(m_Kind)); });
}

void TPresetManagerForm::RenameBtnClick()
{
    if (!CanAct(true))
        return;
    const int32_t r = RememberedIndex(m_Kind);
    if (m_Kind == pmkColorSet) {
        // A new colour for the entry.
        RunAction([r] {
            // Checked inside the action, where a plain return still lets RunAction rebuild the
            // list. The range test covers a remembered row of -1 and an empty colour set, for
            // which FillList leaves row 0.
            if (ColorSetLibrary == nullptr || ColorManager == nullptr || r < 0 || r >= ColorSetLibrary->GetCount())
                return;
            TRGBTriple colour = ColorSetLibrary->GetColor(r);
            // The colour goes in as the starting value and comes back changed through the same
            // variable, so it is stored only when SelectColor returns true.
            if (ColorManager->SelectColor(QString(), colour, 0))
                ColorSetLibrary->SetColor(r, TripleToEngine(colour));
        });
        return;
    }
    if (PresetManagerServices.Rename)
        RunAction([this, r] { PresetManagerServices.Rename(m_Kind, m_ShownCategory, r); });
}

// The row number is not adjusted here. The rebuild in RunAction clamps it: after deleting the last
// of 5 rows, row 4 becomes 3, while a deletion further up leaves the highlight on the entry that
// moved into its place.
void TPresetManagerForm::DeleteBtnClick()
{
    if (!CanAct(true))
        return;
    const int32_t r = RememberedIndex(m_Kind);
    if (m_Kind == pmkColorSet) {
        RunAction([r] {
            if (ColorSetLibrary != nullptr)
                ColorSetLibrary->DeleteColor(r);
        });
        return;
    }
    if (PresetManagerServices.Delete)
        RunAction([this, r] { PresetManagerServices.Delete(m_Kind, m_ShownCategory, r); });
}

void TPresetManagerForm::MenuRenameBrushTypeClick()
{
    if (!PresetManagerServices.RenameBrushCategory)
        return;
    RunAction([this] {
        PresetManagerServices.RenameBrushCategory(m_ShownCategory);
        FillCategoryPicker();
    });
}

void TPresetManagerForm::MenuDeleteBrushTypeClick()
{
    if (!PresetManagerServices.DeleteBrushCategory)
        return;
    RunAction([this] {
        PresetManagerServices.DeleteBrushCategory(m_ShownCategory);
        // The old number may now belong to another category or to none, so the view returns to the
        // library's active one. This must precede FillCategoryPicker, which selects
        // m_ShownCategory.
        m_ShownCategory = BrushLibrary != nullptr ? BrushLibrary->CategoryIndex() : -1;
        FillCategoryPicker();
    });
}

// Only asks for the target; MoveVariant does the work and can be called without the dialog.
void TPresetManagerForm::MoveBtnClick()
{
    if (m_Kind != pmkBrushVariants || BrushLibrary == nullptr)
        return;
    TBrushVariantMoveForm dialog(this);
    dialog.Setup(m_ShownCategory, RememberedIndex(m_Kind));
    if (dialog.exec() != QDialog::Accepted)
        return;
    MoveVariant(dialog.GetTarget(), dialog.GetNewCategoryName());
}

// Moves the remembered variant of the shown category and returns false, after a message, when the
// library refuses. The row is read for brush variants explicitly, so the result does not depend on
// the kind on display.
bool TPresetManagerForm::MoveVariant(int32_t target, const QString& newCategoryName)
{
    if (BrushLibrary == nullptr)
        return false;
    const int32_t r = RememberedIndex(pmkBrushVariants);
    // Fetched before the move, while category and row still point at this variant; the error
    // message needs it.
    const QString name = BrushLibrary->GetVariantName(m_ShownCategory, r);
    if (!BrushLibrary->MoveVariant(m_ShownCategory, r, target, newCategoryName)) {
        MessageDlg(FormatMessageText(TranslateText(QStringLiteral("Variante \"%s\" kann nicht verschoben werden.")), {name}),
                   mtError, Btn(mbOK));
        return false;
    }
    // The active category and variant are noted before Reload and selected again after it, so that
    // reloading does not lose them. The picker and list are refreshed last, from the reloaded
    // library.
    const int32_t category = BrushLibrary->CategoryIndex();
    const int32_t variant = BrushLibrary->GetActiveVariantIndex();
    BrushLibrary->Reload(false);
    BrushLibrary->SelectBrush(category, variant, false);
    FillCategoryPicker();
    RebuildList();
    return true;
}

// Only heights and the grip's vertical position follow the window, as the width is fixed. The
// controls are used unchecked, so they must exist before the first resize event, which Qt holds
// back until a hidden window is shown.
void TPresetManagerForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    SelectorFrame->resize(SelectorFrame->width(), height() - 43);
    PresetSelector->resize(PresetSelector->width(), SelectorFrame->height() - 16);
    SizeGrip->move(SizeGrip->x(), height() - 16);
}

void TPresetManagerForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}

// OK, Escape and closing the window all end here, so the bounds and popup height are saved however
// the dialog is left. Saving comes first, while the window is still open.
void TPresetManagerForm::done(int result)
{
    if (PreferencesManager != nullptr) {
        PreferencesManager->WriteInteger(DialogSection, QStringLiteral("BrushTypePopupHeight"),
                                         BrushTypeSelector->PopupHeight());
        const TCVWidgetPlacedWindow placed(this);
        PreferencesManager->SaveFormBounds(placed, DialogSection);
    }
    QDialog::done(result);
}

// Blocks until the dialog is closed. SetKind comes before exec so that the list is filled when the
// window appears.
void ShowPresetManagerDialog(QWidget* owner, int32_t kind)
{
    TPresetManagerForm form(owner);
    form.SetKind(kind);
    form.exec();
}
