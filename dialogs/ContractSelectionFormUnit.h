#pragma once

// The amount dialog of the Select menu's "Auswahl verkleinern" command, in pixels.

#include "dialogs/SelectionDialogsLib.h"

class TContractSelectionForm : public TSelectionAmountForm
{
    Q_OBJECT

public:
    explicit TContractSelectionForm(QWidget* owner = nullptr);
};
