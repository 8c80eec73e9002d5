#include "dialogs/NewLayerFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/DialogControls.h"
#include "dialogs/LayerColorLabelControls.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "palettes/LayerPaletteFrameUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString DialogSectionName = QStringLiteral("NewLayerDialog");
}

TNewLayerForm::TNewLayerForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NewLayerForm"));
    setWindowTitle(QStringLiteral("Neue Ebene"));
    resize(320, 170);
    MakeLabel(this, "Label1", "Name:", 10, 14);
    m_LayerNameEdit = new QLineEdit(this);
    m_LayerNameEdit->setObjectName(QStringLiteral("LayerNameEdit"));
    m_LayerNameEdit->setGeometry(100, 10, 210, 22);
    MakeLabel(this, "Label2", "Füllmethode:", 10, 44);
    m_LayerBlendModeBox = MakeComboBox(this, "LayerBlendModeBox", QRect(100, 40, 210, 22));
    m_LayerBlendModeBox->addItems(BlendModeListCaptions());
    m_LayerBlendModeBox->setCurrentIndex(0);
    MakeLabel(this, "Label3", "Deckkraft (%):", 10, 74);
    m_LayerOpacityEdit = MakeSpinEdit(this, "LayerOpacityEdit", QRect(100, 70, 70, 22), 0, 100, 100);
    MakeLabel(this, "Label4", "Farbe:", 10, 104);
    m_ColorLabel = new TLayerColorLabelControls(this, 100, 100);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(150, 136, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(235, 136, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

TNewLayerForm::~TNewLayerForm() = default;

void TNewLayerForm::SetLayerName(const QString& name)
{
    m_LayerNameEdit->setText(name);
}

QString TNewLayerForm::GetLayerName() const
{
    return RemoveInvalidFileNameChars(m_LayerNameEdit->text());
}

uint32_t TNewLayerForm::GetColorLabel() const
{
    return m_ColorLabel->GetColorLabel();
}

uint8_t TNewLayerForm::GetOpacity() const
{
    return OpacityPercentToByte(int32_t(m_LayerOpacityEdit->GetRoundedValue()));
}

TFGEBlendMode TNewLayerForm::GetBlendMode() const
{
    return ListIndexToBlendMode(m_LayerBlendModeBox->currentIndex());
}

void TNewLayerForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
