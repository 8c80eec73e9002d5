#include "dialogs/NewLayerGroupFormUnit.h"

#include "dialogs/DialogControls.h"
#include "dialogs/LayerColorLabelControls.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
const QString DialogSectionName = QStringLiteral("NewLayerGroupDialog");
}

TNewLayerGroupForm::TNewLayerGroupForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NewLayerGroupForm"));
    setWindowTitle(QStringLiteral("Neue Ebenengruppe"));
    resize(320, 110);
    MakeLabel(this, "Label1", "Name:", 10, 14);
    m_LayerNameEdit = new QLineEdit(this);
    m_LayerNameEdit->setObjectName(QStringLiteral("LayerNameEdit"));
    m_LayerNameEdit->setGeometry(100, 10, 210, 22);
    MakeLabel(this, "Label2", "Farbe:", 10, 44);
    m_ColorLabel = new TLayerColorLabelControls(this, 100, 40);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(150, 76, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(235, 76, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

TNewLayerGroupForm::~TNewLayerGroupForm() = default;

void TNewLayerGroupForm::SetLayerName(const QString& name)
{
    m_LayerNameEdit->setText(name);
}

QString TNewLayerGroupForm::GetLayerName() const
{
    return RemoveInvalidFileNameChars(m_LayerNameEdit->text());
}

uint32_t TNewLayerGroupForm::GetColorLabel() const
{
    return m_ColorLabel->GetColorLabel();
}

void TNewLayerGroupForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
