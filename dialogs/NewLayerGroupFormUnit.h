#pragma once

// The new-layer-group dialog: name and colour label of a new group.

#include <QDialog>

#include <cstdint>

class QLineEdit;
class TLayerColorLabelControls;

class TNewLayerGroupForm : public QDialog
{
    Q_OBJECT

public:
    explicit TNewLayerGroupForm(QWidget* owner = nullptr);
    ~TNewLayerGroupForm() override;

    void SetLayerName(const QString& name);
    QString GetLayerName() const;
    uint32_t GetColorLabel() const;

    QLineEdit* LayerNameEdit() const { return m_LayerNameEdit; }
    TLayerColorLabelControls* ColorLabel() const { return m_ColorLabel; }

    void done(int result) override;

private:
    QLineEdit* m_LayerNameEdit;
    TLayerColorLabelControls* m_ColorLabel;
};
