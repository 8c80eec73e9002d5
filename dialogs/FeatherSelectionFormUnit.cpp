/*
 * Supplies the captions, section name and radius limits to TSelectionAmountForm, with no further
 * behaviour.
 */
#include "dialogs/FeatherSelectionFormUnit.h"

TFeatherSelectionForm::TFeatherSelectionForm(QWidget* owner)
    : TSelectionAmountForm(owner, "FeatherSelectionForm", "Weiche Auswahlkante", "Radius:", "FeatherEdit",
                           QStringLiteral("FeatherSelectionDialog"), kFeatherRadiusMin, kFeatherRadiusMax, 2)
{
}
