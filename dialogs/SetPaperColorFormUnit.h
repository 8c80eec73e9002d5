#pragma once

// The paper-colour dialog: the document's current paper colour beside the new
// one, which comes from a short list (foreground, background, black, white,
// a custom colour) or from the colour selection. During event playback it
// takes the colour of the paper-colour event being replayed and answers OK
// unseen. RecordPaperColorUndo records the step the command opens before it
// changes the colour.

#include "foundation/ColorConversionLib.h"
#include "history/EventPaperColorEvent.h"

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QFrame;
class TCVDocumentWindowAccess;

struct TSetPaperColorFormServices
{
    // The colour selection (the colour manager's); empty: nothing is chosen.
    std::function<bool(const QString& caption, TRGBTriple& colour)> SelectColor;
    // Whether recorded events play back: false.
    std::function<bool()> PlaybackActive;
};

extern TSetPaperColorFormServices SetPaperColorFormServices;

class TSetPaperColorForm : public QDialog
{
    Q_OBJECT

public:
    // current: the active document's paper colour (white without a document).
    explicit TSetPaperColorForm(const TRGBTriple& current, QWidget* owner = nullptr);
    ~TSetPaperColorForm() override;

    const TRGBTriple& ChosenColor() const { return m_Chosen; }
    // Filled with the chosen colour when the dialog closes with OK.
    TCVPaperColorEvent& Event() { return m_Event; }

    void NewColorBoxChange();
    void NewColorPanelClick();
    int ShowModal();
    void done(int result) override;

    QComboBox* NewColorBox() const { return m_NewColorBox; }
    QFrame* NewColorPanel() const { return m_NewColorPanel; }
    QFrame* CurrentColorPanel() const { return m_CurrentColorPanel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowColor(QFrame* panel, const TRGBTriple& colour);

    QComboBox* m_NewColorBox;
    QFrame* m_NewColorPanel;
    QFrame* m_CurrentColorPanel;
    TRGBTriple m_Chosen;
    TRGBTriple m_Custom;
    TCVPaperColorEvent m_Event;
};

// Opens a step with the caption holding the window's image properties (the
// paper colour among them) and closes it; nothing without an undo manager.
void RecordPaperColorUndo(TCVDocumentWindowAccess* window, const QString& caption);
