/*
 * Adds a colour caption to the shared name-and-colour form, then lets the base finish the
 * creation.
 */
#include "dialogs/NewLayerGroupFormUnit.h"

#include "dialogs/DialogControls.h"

TNewLayerGroupForm::TNewLayerGroupForm(QWidget* owner)
    : TLayerNameColorForm(owner, "NewLayerGroupForm", "Neue Ebenengruppe", QStringLiteral("NewLayerGroupDialog"), 40)
{
    MakeLabel(this, "Label2", "Farbe:", 10, 44);
    FinishCreation();
}

TNewLayerGroupForm::~TNewLayerGroupForm() = default;
