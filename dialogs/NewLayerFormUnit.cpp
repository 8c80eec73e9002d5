/*
 * Extends the shared name-and-colour form with a blend mode list and an opacity box, and converts
 * both entries to engine values when they are read.
 */
#include "dialogs/NewLayerFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/DialogControls.h"
#include "CVControls/CVLayerPaletteTables.h"

#include <QComboBox>

TNewLayerForm::TNewLayerForm(QWidget* owner)
    : TLayerNameColorForm(owner, "NewLayerForm", "Neue Ebene", QStringLiteral("NewLayerDialog"), 100)
{
    MakeLabel(this, "Label2", "Füllmethode:", 10, 44);
    m_LayerBlendModeBox = MakeComboBox(this, "LayerBlendModeBox", QRect(100, 40, 210, 22));
    m_LayerBlendModeBox->addItems(BlendModeListCaptions());
    m_LayerBlendModeBox->setCurrentIndex(0);
    MakeLabel(this, "Label3", "Deckkraft (%):", 10, 74);
    m_LayerOpacityEdit = MakeSpinEdit(this, "LayerOpacityEdit", QRect(100, 70, 70, 22), 0, 100, 100);
    MakeLabel(this, "Label4", "Farbe:", 10, 104);
    FinishCreation();
}

TNewLayerForm::~TNewLayerForm() = default;

uint8_t TNewLayerForm::GetOpacity() const
{
    // The spin box holds 0 to 100; 40 percent, for example, gives 102.
    return OpacityPercentToByte(int32_t(m_LayerOpacityEdit->GetRoundedValue()));
}

TFGEBlendMode TNewLayerForm::GetBlendMode() const
{
    // Relies on the list keeping the order in which BlendModeListCaptions filled it.
    return ListIndexToBlendMode(m_LayerBlendModeBox->currentIndex());
}
