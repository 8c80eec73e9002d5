#pragma once
// The impasto lighting page of the brushes palette: the light direction disc
// and the highlight, diffuse and specular edits for the relief lighting of
// the active document's view. Every change goes to the view, is shown again,
// recorded as an impasto event and made visible; switching documents only
// shows that document's lighting.

#include "history/EventImpastoEvent.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;
class TCVDocumentWindowAccess;
class TCVLightPosEdit;
class TCVSpinEditEx;

class TBrushImpastoLightingPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TBrushImpastoLightingPanel(QWidget* parent = nullptr);
    ~TBrushImpastoLightingPanel() override;

    // Shows the values with the lock raised (nothing is written back).
    void SetImpastoLighting(float lightX, float lightY, float highlight, float diffuse, float specular);
    // Shows the defaults (no document left).
    void ShowDefaultLighting();
    // Rebuilds the window's lighting tables, shows the values, records the
    // impasto event and, with refresh, repaints the view and the navigator.
    void RecordImpastoLighting(TCVDocumentWindowAccess* window, bool showWaitCursor, bool refresh);
    // 0 highlight, 1 diffuse, 2 specular.
    void ApplyImpastoCoefficient(int32_t which);
    void ReplayImpasto();

    void BrushImpastoLightEditPositionChange();
    void MenuResetImpastoClick();

    TCVLightPosEdit* BrushImpastoLightEdit() const { return m_Light; }
    TCVSpinEditEx* BrushImpastoHighlightEdit() const { return m_Highlight; }
    TCVSpinEditEx* BrushImpastoDiffuseEdit() const { return m_Diffuse; }
    TCVSpinEditEx* BrushImpastoSpecularEdit() const { return m_Specular; }
    bool Locked() const { return m_Lock > 0; }

    // The light disc on the left, the edits at the right edge; the labels
    // end 4 px left of their edits, or, where the captions do not fit there,
    // stand above them (the panel is then 124 px high). Runs on every resize;
    // a hidden panel's owner calls it after placing the panel.
    void ArrangeControls();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The active document window whose view has a lighting model; nil else.
    TCVDocumentWindowAccess* LitDocument() const;
    void EditChanged(int32_t which, bool enterPressed);

    TCVLightPosEdit* m_Light = nullptr;
    TCVSpinEditEx* m_Highlight = nullptr;
    TCVSpinEditEx* m_Diffuse = nullptr;
    TCVSpinEditEx* m_Specular = nullptr;
    QLabel* m_HighlightLabel = nullptr;
    QLabel* m_DiffuseLabel = nullptr;
    QLabel* m_SpecularLabel = nullptr;
    int32_t m_Lock = 0;
    std::unique_ptr<TCVImpastoEvent> m_Event;
};

// The one panel, nil while none exists.
extern TBrushImpastoLightingPanel* BrushImpastoLightingPanel;
