/*
 * Asks where a brush variant should go: into one of the library's categories or into a new one.
 * Setup fills the target list and the source caption from the brush library and must run before
 * the dialog is shown. After the dialog closes, GetTarget and GetNewCategoryName give the choice;
 * the code here only reads the library and moves nothing itself.
 */
#include "dialogs/BrushVariantMoveFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "presets/BrushLib.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString DialogSection = QStringLiteral("BrushVariantMoveDialog");

} // namespace

TBrushVariantMoveForm::TBrushVariantMoveForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("BrushVariantMoveForm"));
    setWindowTitle(QStringLiteral("Pinselvariante verschieben"));
    setFixedSize(360, 176);
    Label1 = MakeLabel(this, "Label1", "Variante:", 10, 12);
    SourceLabel = MakeLabel(this, "SourceLabel", "", 110, 12);
    // Names are shown literally; QLabel's automatic format detection could otherwise render markup
    // in a name.
    SourceLabel->setTextFormat(Qt::PlainText);
    Label3 = MakeLabel(this, "Label3", "Verschieben nach:", 10, 44);
    TargetBox = MakeComboBox(this, "TargetBox", QRect(110, 40, 240, 24));
    Label4 = MakeLabel(this, "Label4", "Neue Kategorie:", 10, 78);
    NewCategoryEdit = new QLineEdit(this);
    NewCategoryEdit->setObjectName(QStringLiteral("NewCategoryEdit"));
    NewCategoryEdit->setGeometry(110, 74, 240, 22);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(176, 138, 84, 28));
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(266, 138, 84, 28));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(TargetBox, &QComboBox::currentIndexChanged, this, [this] { TargetBoxChange(); });
    // Runs once all captions exist and before KeepRightOfLabels, because translated labels can
    // differ in width.
    TranslateForm(this);
    KeepRightOfLabels({Label1, Label3, Label4}, {SourceLabel, TargetBox, NewCategoryEdit});
    LoadDialogPosition(this, DialogSection);
    ArrangeTabOrder(this);
}

TBrushVariantMoveForm::~TBrushVariantMoveForm() = default;

void TBrushVariantMoveForm::Setup(int32_t category, int32_t variant)
{
    m_Category = category;
    m_Variant = variant;
    // Clearing and refilling change the current index, which would run TargetBoxChange on a
    // half-filled list; it is called once at the end instead.
    TargetBox->blockSignals(true);
    TargetBox->clear();
    TargetBox->addItem(TranslateText(QStringLiteral("Neue Kategorie erstellen")));
    QString variantName;
    QString categoryName;
    if (BrushLibrary != nullptr) {
        // No category is skipped, not even the source, so row i + 1 stays category i. GetTarget
        // relies on this.
        for (int32_t i = 0; i < BrushLibrary->GetCategoryCount(); ++i)
            TargetBox->addItem(TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(i)));
        variantName = BrushLibrary->GetVariantName(category, variant);
        categoryName = TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(category));
    }
    TargetBox->setCurrentIndex(0);
    TargetBox->blockSignals(false);
    SetLabelText(SourceLabel, FormatMessageText(TranslateText(QStringLiteral("%s von %s")), {variantName, categoryName}));
    SourceLabel->adjustSize();
    TargetBoxChange();
}

// Row 0 gives -1, meaning a new category; row 3 gives category 2. Before Setup the empty list
// gives -2.
int32_t TBrushVariantMoveForm::GetTarget() const
{
    return TargetBox->currentIndex() - 1;
}

// Matters only when GetTarget is -1: text typed earlier stays in the field while it is disabled.
QString TBrushVariantMoveForm::GetNewCategoryName() const
{
    return SanitizeBrushName(NewCategoryEdit->text());
}

void TBrushVariantMoveForm::TargetBoxChange()
{
    const bool create = TargetBox->currentIndex() == 0;
    Label4->setEnabled(create);
    NewCategoryEdit->setEnabled(create);
}

// Accept and reject both end here, so the position is saved on OK and on cancel.
void TBrushVariantMoveForm::done(int result)
{
    SaveDialogPosition(this, DialogSection);
    QDialog::done(result);
}

void TBrushVariantMoveForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}
