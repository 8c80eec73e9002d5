#pragma once

// The colour-label choice the layer dialogs share: a list of the ten
// colour labels (the last one the user's own colour) and a panel showing the
// chosen colour, which opens the colour selection when clicked.

#include "foundation/ColorConversionLib.h"

#include <QObject>

#include <cstdint>
#include <functional>

class QComboBox;
class QFrame;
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
