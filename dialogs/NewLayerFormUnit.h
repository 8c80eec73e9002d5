#pragma once

// The new-layer dialog: name, blend mode, opacity and colour label of a new
// bitmap layer. It only collects the values; the layer palette applies them.

#include "engine/FGE_Types.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCVSpinEdit;
class TLayerColorLabelControls;

class TNewLayerForm : public QDialog
{
    Q_OBJECT

public:
    explicit TNewLayerForm(QWidget* owner = nullptr);
    ~TNewLayerForm() override;

    void SetLayerName(const QString& name);
    // The text without the characters file names may not contain, trimmed.
    QString GetLayerName() const;
    uint32_t GetColorLabel() const;
    // The percent times 2.55, rounded, 0..255.
    uint8_t GetOpacity() const;
    TFGEBlendMode GetBlendMode() const;

    QLineEdit* LayerNameEdit() const { return m_LayerNameEdit; }
    QComboBox* LayerBlendModeBox() const { return m_LayerBlendModeBox; }
    TCVSpinEdit* LayerOpacityEdit() const { return m_LayerOpacityEdit; }
    TLayerColorLabelControls* ColorLabel() const { return m_ColorLabel; }

    void done(int result) override;

private:
    QLineEdit* m_LayerNameEdit;
    QComboBox* m_LayerBlendModeBox;
    TCVSpinEdit* m_LayerOpacityEdit;
    TLayerColorLabelControls* m_ColorLabel;
};
