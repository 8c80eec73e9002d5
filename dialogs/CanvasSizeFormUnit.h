#pragma once

// Image > Canvas Size: the document's width and height change without
// scaling; the layers are moved by an anchor and the background is rebuilt
// at the new size with the new area in a chosen colour. During event
// playback the dialog takes its values from the CanvasSize event being
// played and answers OK without being shown.

#include "CVControls/CVSpinEdit.h"
#include "dialogs/ImageCommandServices.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TCVDocumentContext;
class TCVDocumentWindowAccess;

class TCanvasSizeForm : public QDialog
{
    Q_OBJECT

public:
    // Takes the active document window.
    explicit TCanvasSizeForm(QWidget* owner);

    // The new size in pixels.
    int32_t NewWidth() const { return m_Width; }
    int32_t NewHeight() const { return m_Height; }
    // The first anchor button that is down; 4 when none is.
    uint8_t Anchor() const;
    void SetAnchor(uint8_t anchor);
    // 0x00RRGGBB: the played event's colour, else the paper colour or the
    // foreground or background colour as NewColorBox says.
    uint32_t NewColor() const;
    int32_t Unit() const;
    TCVDocumentWindowAccess* DocumentWindow() const { return m_Window; }
    TCVDocumentContext* DocumentContext() const { return m_Context; }
    // Fills the event from the dialog and hands it to the recorder.
    void RecordEvent();

    // Shows the dialog modally, or during the playback of a CanvasSize
    // event fills it from the event and answers OK unseen.
    int ShowModal();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLabel* OrigWidthLabel;
    QLabel* OrigHeightLabel;
    TCVSpinEdit* NewWidthEdit;
    TCVSpinEdit* NewHeightEdit;
    QComboBox* NewWidthFormatBox;
    QComboBox* NewHeightFormatBox;
    QComboBox* NewColorBox;
    QToolButton* AnchorButtons[9];
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void done(int result) override;

private:
    void CreateComponents();
    void ShowSizes();
    void FillEdits();
    void SizeEditChange();
    void FormatBoxChange(QComboBox* box);

    TCVDocumentWindowAccess* m_Window = nullptr;
    TCVDocumentContext* m_Context = nullptr;
    int32_t m_Width = 1;
    int32_t m_Height = 1;
    int32_t m_Resolution = 72;
    // Keeps the change handlers from acting while the dialog writes its edits.
    int32_t m_Updating = 0;
    const TCVCanvasSizeEventData* m_Played = nullptr;
    TCVCanvasSizeEventData m_Event;
};

// The Canvas Size command on the active document window (run inside the
// main window's command bracket, which reports exceptions).
void CanvasSizeCommand(QWidget* owner);
