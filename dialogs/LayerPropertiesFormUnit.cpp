/*
 * Adds a colour caption to the shared name and colour dialog and keeps the answer as an event.
 * Shown normally, the dialog fills m_Event in done when OK closes it; during playback ShowModal
 * puts the played values into the controls and fills m_Event itself, as done does not run there.
 */
#include "dialogs/LayerPropertiesFormUnit.h"

#include "dialogs/DialogControls.h"

TLayerPropertiesFormServices LayerPropertiesFormServices;

TLayerPropertiesForm::TLayerPropertiesForm(QWidget* owner)
    : TLayerNameColorForm(owner, "LayerPropertiesForm", "Ebeneneigenschaften", QStringLiteral("LayerPropertiesDialog"),
                          40)
{
    MakeLabel(this, "Label2", "Farbe:", 10, 44);
    FinishCreation();
}

TLayerPropertiesForm::~TLayerPropertiesForm() = default;

void TLayerPropertiesForm::SetColorLabel(uint32_t label)
{
    ColorLabel()->SetColorLabel(label);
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
    // Read back from the controls, so the name is cleaned as after typing; without a played event
    // the present contents count.
    m_Event = {GetLayerName(), GetColorLabel()};
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void TLayerPropertiesForm::done(int result)
{
    if (result == QDialog::Accepted)
        m_Event = {GetLayerName(), GetColorLabel()};
    TLayerNameColorForm::done(result);
}
