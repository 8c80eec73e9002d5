/*
 * Lets the user pick a target palette and either a brush variant or a menu command, and adds the
 * pick to that palette on OK. The constructor builds two notebook pages and fills their lists;
 * after that the selection handlers keep the chosen category, variant and menu action in members,
 * which OKBtnClick reads. Two boxes carry meaning by position: the CommandBox index is also the
 * notebook page, and the TargetBox index is the palette index, with one extra last entry for a new
 * palette. m_Updating silences the brush handlers while code fills the lists.
 */
#include "palettes/AddCustomPaletteFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "palettes/CustomPaletteFrameUnit.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "presets/BrushLib.h"
#include "tools/CursorLib.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

constexpr TCursor HandDragCursor = 9991;

// A menu caption without its accelerator mark ("&&" stays one "&").
QString StripAccelerator(const QString& caption)
{
    // "Datei && &Neu" becomes "Datei & Neu": the pair yields one "&" and the single mark is
    // dropped, as is a lone "&" at the end.
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // The comma keeps both steps under the if: the second "&" has to be skipped, or it
            // would be read as a mark of its own.
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                text += u'&', ++i;
            continue;
        }
        text += caption[i];
    }
    return text;
}

// With no hook set, every action counts as assignable.
bool DynamicShortcut(QAction* item)
{
    return !CustomPaletteHooks.HasDynamicShortcut || CustomPaletteHooks.HasDynamicShortcut(item);
}

// An action whose submenu is empty has no sub-items here, so it can still be offered as a command.
bool HasSubItems(const QAction* item) { return item->menu() != nullptr && !item->menu()->actions().isEmpty(); }

// A command the shortcut tree offers: assignable, no sub-items, no separator.
bool OfferedCommand(QAction* item)
{
    return DynamicShortcut(item) && !HasSubItems(item) && !item->isSeparator() && item->text() != u"-";
}

// Fills the first two "%s" in order; a format with fewer placeholders ignores the surplus text.
QString FormatTwo(QString format, const QString& first, const QString& second)
{
    const qsizetype at = format.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        format.replace(at, 2, first);
    // The search resumes behind the inserted text, so a "%s" inside the first name is left alone.
    // For "%s von %s" with "Rund" it starts at 4 and finds the second placeholder at 9.
    const qsizetype next = format.indexOf(QStringLiteral("%s"), at >= 0 ? at + first.size() : 0);
    if (next >= 0)
        format.replace(next, 2, second);
    return format;
}

} // namespace

TAddCustomPaletteForm::TAddCustomPaletteForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AddCustomPaletteForm"));
    setFixedSize(420, 420);
    TargetLabel = MakeLabel(this, "TargetLabel", "Eigene Palette:", 12, 14);
    TargetBox = MakeComboBox(this, "TargetBox", QRect(130, 10, 278, 24));
    CommandBox = MakeComboBox(this, "CommandBox", QRect(130, 42, 278, 24));
    // The order of these entries has to match the order in which the pages join the Notebook, and
    // the 0 and 1 that OKBtnClick tests.
    CommandBox->addItem(QStringLiteral("Pinselvariante"));
    CommandBox->addItem(QStringLiteral("Menübefehl"));
    MakeLabel(this, "CommandLabel", "Hinzufügen:", 12, 46);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->setGeometry(12, 76, 396, 292);

    auto* brushPage = new QWidget(Notebook);
    CategoryView = new QListWidget(brushPage);
    CategoryView->setObjectName(QStringLiteral("CategoryView"));
    CategoryView->setGeometry(0, 0, 194, 262);
    VariantView = new QListWidget(brushPage);
    VariantView->setObjectName(QStringLiteral("VariantView"));
    VariantView->setGeometry(202, 0, 194, 262);
    BrushLabel = new QLabel(brushPage);
    BrushLabel->setObjectName(QStringLiteral("BrushLabel"));
    BrushLabel->setGeometry(0, 268, 396, 20);
    for (QListWidget* view : {CategoryView, VariantView})
        view->viewport()->setCursor(CursorById(HandDragCursor));
    Notebook->addWidget(brushPage);

    auto* commandPage = new QWidget(Notebook);
    ShortcutView = new QTreeWidget(commandPage);
    ShortcutView->setObjectName(QStringLiteral("ShortcutView"));
    ShortcutView->setGeometry(0, 0, 396, 262);
    ShortcutView->setHeaderHidden(true);
    ShortcutView->viewport()->setCursor(CursorById(HandDragCursor));
    ShortcutLabel = new QLabel(commandPage);
    ShortcutLabel->setObjectName(QStringLiteral("ShortcutLabel"));
    ShortcutLabel->setGeometry(0, 268, 396, 20);
    Notebook->addWidget(commandPage);

    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(228, 380, 86, 28));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(322, 380, 86, 28));
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A combo box without a selection reports -1, which is raised to 0 so that a page stays
    // visible.
    connect(CommandBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { Notebook->setCurrentIndex(std::max(index, 0)); });
    connect(CategoryView, &QListWidget::currentRowChanged, this, [this](int row) { CategoryViewChange(row); });
    connect(VariantView, &QListWidget::currentRowChanged, this, [this](int row) { VariantViewChange(row); });
    connect(ShortcutView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { ShortcutViewChange(node); });

    // Runs while the form holds only its fixed captions; palette, category and menu names are
    // filled in afterwards.
    TranslateForm(this);
    // The handlers are already connected, so the counter is raised while the lists fill. Otherwise
    // selecting the library's current rows would count as a choice by the user.
    ++m_Updating;
    SetMode(2);
    FillBrushViews();
    FillTargetBox();
    FillShortcutView();
    m_Updating = 0;
    ArrangeTabOrder(this);
}

// Any value other than 0 and 1 acts as mode 2. Mode 1 picks the last entry present at the time of
// the call, so it needs a filled TargetBox. That entry is the one for a new palette, so OK then
// creates one. Changing back to another mode enables the box again but leaves its index alone.
void TAddCustomPaletteForm::SetMode(int32_t mode)
{
    m_Mode = mode;
    switch (mode) {
    case 0:
        setWindowTitle(TranslateText(QStringLiteral("Eigene Palette")));
        TargetLabel->setEnabled(true);
        TargetBox->setEnabled(true);
        break;
    case 1:
        setWindowTitle(TranslateText(QStringLiteral("Kommando hinzufügen")));
        TargetLabel->setEnabled(false);
        TargetBox->setEnabled(false);
        TargetBox->setCurrentIndex(TargetBox->count() - 1);
        break;
    default:
        setWindowTitle(TranslateText(QStringLiteral("Eigene Palette erstellen")));
        TargetLabel->setEnabled(true);
        TargetBox->setEnabled(true);
        break;
    }
}

void TAddCustomPaletteForm::SelectTarget(int32_t index)
{
    // With three entries, both -1 and 5 select entry 2.
    TargetBox->setCurrentIndex(index >= 0 && index < TargetBox->count() ? index : TargetBox->count() - 1);
}

void TAddCustomPaletteForm::FillTargetBox()
{
    TargetBox->clear();
    if (PaletteManager != nullptr) {
        TCVCustomPaletteManager& palettes = PaletteManager->CustomPalettes();
        // Entries are added in palette order without gaps, because OKBtnClick hands the row
        // straight to GetPalette.
        for (int32_t i = 0; i < palettes.Count(); ++i)
            TargetBox->addItem(palettes.GetPalette(i)->PaletteCaption());
    }
    TargetBox->addItem(TranslateText(QStringLiteral("Neue Eigene Palette erstellen")));
    // Preselects the first custom palette; when there is none, entry 0 is already the one for a
    // new palette.
    TargetBox->setCurrentIndex(0);
}

// Starts from the category and variant active in the brush library. Without a library the lists
// stay empty and both members keep -1.
void TAddCustomPaletteForm::FillBrushViews()
{
    CategoryView->clear();
    if (BrushLibrary == nullptr)
        return;
    m_Category = BrushLibrary->CategoryIndex();
    m_Variant = BrushLibrary->GetActiveVariantIndex();
    const TCVPresetImageList* icons = BrushLibrary->CategoryIcons();
    for (int32_t i = 0; i < BrushLibrary->GetCategoryCount(); ++i) {
        auto* row = new QListWidgetItem(TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(i)),
                                        CategoryView);
        // The icon list may be shorter than the category list; the rows beyond it go without an
        // icon.
        if (icons != nullptr && i < static_cast<int32_t>(icons->Images.size()))
            row->setIcon(QIcon(QPixmap::fromImage(icons->Images[static_cast<size_t>(i)])));
    }
    if (icons != nullptr)
        CategoryView->setIconSize(icons->ImageSize);
    if (m_Category >= 0 && m_Category < CategoryView->count()) {
        // Even without m_Updating this would not reset the variant, since CategoryViewChange
        // ignores a row equal to m_Category.
        CategoryView->setCurrentRow(m_Category);
        CategoryView->scrollToItem(CategoryView->item(m_Category), QAbstractItemView::PositionAtTop);
    }
    FillVariantView();
    UpdateBrushLabel();
}

void TAddCustomPaletteForm::FillVariantView()
{
    // A counter rather than a flag, because the constructor has already raised it when it gets
    // here: 1 goes to 2 and back to 1, so the handlers stay silent until the constructor is done.
    ++m_Updating;
    VariantView->clear();
    // The images live in a member because OKBtnClick passes them on with the chosen variant; they
    // therefore have to belong to the category on show.
    BrushVariantImages = {};
    if (BrushLibrary != nullptr && m_Category >= 0) {
        if (const TCVPresetImageList* variants = BrushLibrary->VariantIcons())
            BrushVariantImages.ImageSize = variants->ImageSize;
        BrushLibrary->FillVariantIcons(m_Category, &BrushVariantImages);
        VariantView->setIconSize(BrushVariantImages.ImageSize);
        // The rows end at the first index for which the library has no variant, so row numbers
        // equal variant indices.
        for (int32_t i = 0; BrushLibrary->GetVariant(m_Category, i) != nullptr; ++i) {
            auto* row = new QListWidgetItem(BrushLibrary->GetVariantName(m_Category, i), VariantView);
            if (i < static_cast<int32_t>(BrushVariantImages.Images.size()))
                row->setIcon(QIcon(QPixmap::fromImage(BrushVariantImages.Images[static_cast<size_t>(i)])));
        }
        // An index outside the list selects no row, but m_Variant keeps its value.
        if (m_Variant >= 0 && m_Variant < VariantView->count()) {
            VariantView->setCurrentRow(m_Variant);
            VariantView->scrollToItem(VariantView->item(m_Variant), QAbstractItemView::PositionAtTop);
        }
    }
    --m_Updating;
}

void TAddCustomPaletteForm::UpdateBrushLabel()
{
    // Stays empty when the indices name no variant, and the label then shows its caption alone.
    // Both phrases are translated with their placeholders still in them and filled only
    // afterwards.
    QString name;
    if (BrushLibrary != nullptr && BrushLibrary->GetVariant(m_Category, m_Variant) != nullptr)
        name = FormatTwo(TranslateText(QStringLiteral("%s von %s")), BrushLibrary->GetVariantName(m_Category, m_Variant),
                         TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(m_Category)));
    QString text = TranslateText(QStringLiteral("Ausgewählte Pinselvariante: %s"));
    text.replace(QStringLiteral("%s"), name);
    BrushLabel->setText(text);
}

void TAddCustomPaletteForm::CategoryViewChange(int32_t row)
{
    if (m_Updating > 0 || row < 0 || row == m_Category)
        return;
    m_Category = row;
    // The old variant index belonged to another category's list, so the choice starts again at the
    // first variant. It has to be set before FillVariantView, which selects that row.
    m_Variant = 0;
    FillVariantView();
    UpdateBrushLabel();
}

void TAddCustomPaletteForm::VariantViewChange(int32_t row)
{
    // A list without a current row reports -1, which leaves the last choice in place.
    if (m_Updating > 0 || row < 0)
        return;
    m_Variant = row;
    UpdateBrushLabel();
}

// Builds one root per main menu, with its commands below it and one further level for submenus. A
// submenu inside a submenu is neither offered nor opened, as OfferedCommand rejects it and the
// walk goes no deeper.
void TAddCustomPaletteForm::FillShortcutView()
{
    ShortcutView->clear();
    if (!CustomPaletteHooks.MainMenuItems)
        return;
    QTreeWidgetItem* first = nullptr;
    const auto addCommand = [&](QTreeWidgetItem* parent, QAction* item) {
        auto* node = new QTreeWidgetItem(parent, QStringList(StripAccelerator(item->text())));
        // Only command nodes carry their action. Roots and groups have no data here, which is how
        // ShortcutViewChange tells a childless heading from a command.
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(item)));
        if (first == nullptr)
            first = node;
    };
    for (QAction* top : CustomPaletteHooks.MainMenuItems()) {
        if (top == nullptr)
            continue;
        auto* root = new QTreeWidgetItem(ShortcutView, QStringList(StripAccelerator(top->text())));
        if (top->menu() == nullptr)
            continue;
        for (QAction* item : top->menu()->actions()) {
            if (OfferedCommand(item)) {
                addCommand(root, item);
            } else if (HasSubItems(item)) {
                auto* group = new QTreeWidgetItem(root, QStringList(StripAccelerator(item->text())));
                for (QAction* sub : item->menu()->actions()) {
                    if (OfferedCommand(sub))
                        addCommand(group, sub);
                }
            }
        }
    }
    // ShortcutViewChange does not look at m_Updating, so the first command becomes the current
    // choice even while the constructor fills the form.
    if (first != nullptr) {
        ShortcutView->setCurrentItem(first);
        ShortcutViewChange(first);
    }
}

void TAddCustomPaletteForm::ShortcutViewChange(QTreeWidgetItem* node)
{
    // Clicking a heading changes nothing: the command chosen before stays in m_MenuItem and in the
    // label.
    if (node == nullptr || node->childCount() > 0)
        return;
    auto* item = qobject_cast<QAction*>(node->data(0, Qt::UserRole).value<QObject*>());
    if (item == nullptr)
        return;
    m_MenuItem = item;
    QString text = TranslateText(QStringLiteral("Ausgewählter Tastaturbefehl: %s"));
    text.replace(QStringLiteral("%s"), node->text(0));
    ShortcutLabel->setText(text);
}

void TAddCustomPaletteForm::OKBtnClick()
{
    if (PaletteManager != nullptr) {
        TCVCustomPaletteManager& palettes = PaletteManager->CustomPalettes();
        TCustomPaletteFrame* target = nullptr;
        // With two palettes the box has three entries: index 2 creates a palette, index 1 takes
        // the existing palette 1. A box with one entry or none can only mean a new palette.
        if (TargetBox->count() <= 1 || TargetBox->currentIndex() == TargetBox->count() - 1) {
            target = palettes.GetPalette(palettes.NewDefaultCustomPalette());
            if (target != nullptr)
                PaletteManager->ClickPaletteMenuItem(target->PaletteID());
        } else {
            target = palettes.GetPalette(TargetBox->currentIndex());
        }
        if (target != nullptr) {
            // The visible page decides what is added, so a choice made on the other page is
            // ignored.
            if (CommandBox->currentIndex() == 0 && m_Category >= 0 && m_Variant >= 0)
                target->AddBrushVariant(m_Category, m_Variant, &BrushVariantImages);
            else if (CommandBox->currentIndex() == 1 && m_MenuItem != nullptr)
                target->AddCommand(m_MenuItem);
        }
    }
    accept();
}

void TAddCustomPaletteForm::keyPressEvent(QKeyEvent* event)
{
    // Enter goes straight to OKBtnClick, ahead of QDialog's own handling, which would press the
    // default button instead.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OKBtnClick();
        return;
    }
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}
