#pragma once

// The amount dialog of the Select menu's "Auswahl erweitern" command, in pixels.

#include "dialogs/SelectionDialogsLib.h"

class TExpandSelectionForm : public TSelectionAmountForm
{
    Q_OBJECT

public:
    explicit TExpandSelectionForm(QWidget* owner = nullptr);
};
