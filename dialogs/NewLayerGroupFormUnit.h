#pragma once

// The new-layer-group dialog: name and colour label of a new group.

#include "dialogs/LayerColorLabelControls.h"

class TNewLayerGroupForm : public TLayerNameColorForm
{
    Q_OBJECT

public:
    explicit TNewLayerGroupForm(QWidget* owner = nullptr);
    ~TNewLayerGroupForm() override;
};
