#pragma once

// The radius dialog of the Select menu's "Weiche Auswahlkante" command, in pixels.

#include "dialogs/SelectionDialogsLib.h"

class TFeatherSelectionForm : public TSelectionAmountForm
{
    Q_OBJECT

public:
    explicit TFeatherSelectionForm(QWidget* owner = nullptr);
};
