#pragma once

// The colour-label choice the layer dialogs share: a list of the ten
// colour labels (the last one the user's own colour) and a panel showing the
// chosen colour, which opens the colour selection when clicked.

#include "foundation/ColorConversionLib.h"

#include <QDialog>
#include <QObject>

#include <cstdint>
#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QWidget;

// The program's colour choice (the colour manager's SelectColor); empty:
// nothing is chosen.
extern std::function<bool(const QString& caption, TRGBTriple& colour)> LayerDialogSelectColorHook;

class TLayerColorLabelControls : public QObject
{
    Q_OBJECT

public:
    // Builds LayerColorBox, LayerColorBackground and LayerColorPanel on the form.
    TLayerColorLabelControls(QWidget* form, int x, int y);

    QComboBox* LayerColorBox() const { return m_Box; }
    QFrame* LayerColorBackground() const { return m_Background; }
    QFrame* LayerColorPanel() const { return m_Panel; }
    // The colour the panel shows (class-library packing, red low).
    uint32_t PanelColor() const { return m_PanelColor; }
    uint32_t CustomLabel() const { return m_Custom; }

    uint32_t GetColorLabel() const;
    void SetColorLabel(uint32_t label);
    void LayerColorBoxChange();
    void LayerColorPanelClick();

private:
    void ShowPanelColor(uint32_t colour);

    QComboBox* m_Box;
    QFrame* m_Background;
    QFrame* m_Panel;
    uint32_t m_PanelColor = 0;
    uint32_t m_Custom;
};

// What the new-layer, new-group and layer-properties dialogs share: the name
// edit at the top, the colour label row at colourY, OK and Cancel below it,
// and the stored position under their section.
class TLayerNameColorForm : public QDialog
{
    Q_OBJECT

public:
    void SetLayerName(const QString& name);
    // The text without the characters file names may not contain, trimmed.
    QString GetLayerName() const;
    uint32_t GetColorLabel() const;

    QLineEdit* LayerNameEdit() const { return m_LayerNameEdit; }
    TLayerColorLabelControls* ColorLabel() const { return m_ColorLabel; }

    void done(int result) override;

protected:
    TLayerNameColorForm(QWidget* owner, const char* name, const char* title, const QString& section, int colourY);
    // Restores the position, translates and orders the tab stops (after the
    // derived form added its controls).
    void FinishCreation();

private:
    QString m_Section;
    QLineEdit* m_LayerNameEdit;
    TLayerColorLabelControls* m_ColorLabel;
};
