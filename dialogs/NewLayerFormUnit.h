#pragma once

// The new-layer dialog: name, blend mode, opacity and colour label of a new
// bitmap layer. It only collects the values; the layer palette applies them.

#include "dialogs/LayerColorLabelControls.h"
#include "engine/FGE_Types.h"

#include <cstdint>

class QComboBox;
class TCVSpinEdit;

class TNewLayerForm : public TLayerNameColorForm
{
    Q_OBJECT

public:
    explicit TNewLayerForm(QWidget* owner = nullptr);
    ~TNewLayerForm() override;

    // The percent times 2.55, rounded, 0..255.
    uint8_t GetOpacity() const;
    TFGEBlendMode GetBlendMode() const;

    QComboBox* LayerBlendModeBox() const { return m_LayerBlendModeBox; }
    TCVSpinEdit* LayerOpacityEdit() const { return m_LayerOpacityEdit; }

private:
    QComboBox* m_LayerBlendModeBox;
    TCVSpinEdit* m_LayerOpacityEdit;
};
