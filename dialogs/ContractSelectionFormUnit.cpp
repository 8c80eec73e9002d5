/*
 * Supplies the shared amount dialog with the names, captions, position section and limits for
 * shrinking a selection.
 */
#include "dialogs/ContractSelectionFormUnit.h"

TContractSelectionForm::TContractSelectionForm(QWidget* owner)
    : TSelectionAmountForm(owner, "ContractSelectionForm", "Auswahl verkleinern", "Verkleinern um:", "ContractEdit",
                           QStringLiteral("ContractSelectionDialog"), kModifySelectionMin, kModifySelectionMax, 1)
{
}
