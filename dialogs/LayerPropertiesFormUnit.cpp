#include "dialogs/LayerPropertiesFormUnit.h"

#include "dialogs/DialogControls.h"
#include "dialogs/LayerColorLabelControls.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QLineEdit>
#include <QPushButton>

TLayerPropertiesFormServices LayerPropertiesFormServices;

namespace {
const QString DialogSectionName = QStringLiteral("LayerPropertiesDialog");
}

TLayerPropertiesForm::TLayerPropertiesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LayerPropertiesForm"));
    setWindowTitle(QStringLiteral("Ebeneneigenschaften"));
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

TLayerPropertiesForm::~TLayerPropertiesForm() = default;

void TLayerPropertiesForm::SetLayerName(const QString& name)
{
    m_LayerNameEdit->setText(name);
}

QString TLayerPropertiesForm::GetLayerName() const
{
    return RemoveInvalidFileNameChars(m_LayerNameEdit->text());
}

uint32_t TLayerPropertiesForm::GetColorLabel() const
{
    return m_ColorLabel->GetColorLabel();
}

void TLayerPropertiesForm::SetColorLabel(uint32_t label)
{
    m_ColorLabel->SetColorLabel(label);
}

int TLayerPropertiesForm::ShowModal()
{
    const bool playing = LayerPropertiesFormServices.PlaybackActive && LayerPropertiesFormServices.PlaybackActive();
    if (!playing)
        return exec();
    const TCVLayerPropertiesEventData* played = LayerPropertiesFormServices.PlayedLayerPropertiesEvent
                                                    ? LayerPropertiesFormServices.PlayedLayerPropertiesEvent()
                                                    : nullptr;
    if (played != nullptr) {
        SetLayerName(played->Name);
        SetColorLabel(played->ColorLabel);
    }
    m_Event = {GetLayerName(), GetColorLabel()};
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void TLayerPropertiesForm::done(int result)
{
    if (result == QDialog::Accepted)
        m_Event = {GetLayerName(), GetColorLabel()};
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
