/*
 * Supplies the captions, section name and limits to TSelectionAmountForm and adds no behaviour of
 * its own.
 */
#include "dialogs/ExpandSelectionFormUnit.h"

TExpandSelectionForm::TExpandSelectionForm(QWidget* owner)
    : TSelectionAmountForm(owner, "ExpandSelectionForm", "Auswahl erweitern", "Erweitern um:", "ExpandEdit",
                           QStringLiteral("ExpandSelectionDialog"), kModifySelectionMin, kModifySelectionMax, 1)
{
}
