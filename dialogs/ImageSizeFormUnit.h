#pragma once

// Image > Image Size: the document's pixel size changes by resampling every
// layer (box, triangle or cubic B-spline, as the quality says), or only its
// resolution. The dialog edits the new width and height in a unit, the
// resolution, a percentage and whether proportions are kept. During event
// playback it takes its values from the ImageSize event being played and
// answers OK without being shown.

#include "CVControls/CVSpinEdit.h"
#include "dialogs/ImageCommandServices.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TCVDocumentContext;
class TCVDocumentWindowAccess;

class TImageSizeForm : public QDialog
{
    Q_OBJECT

public:
    // Takes the active document window; its size is the starting size.
    explicit TImageSizeForm(QWidget* owner);

    // The values read back: width and height at most 24999.
    int32_t NewWidth() const;
    int32_t NewHeight() const;
    int32_t NewResolution() const { return m_Resolution; }
    bool Rescale() const;
    // The filter of the quality: 0 box, 1 triangle, 3 cubic B-spline.
    int32_t Filter() const;
    // Quality from a filter: 0, 1 and 3 map to 0, 1 and 2; others leave it.
    void SetFilter(int32_t filter);
    bool ProportionsKept() const;
    int32_t Unit() const;
    TCVDocumentWindowAccess* DocumentWindow() const { return m_Window; }
    TCVDocumentContext* DocumentContext() const { return m_Context; }
    // Fills the event from the dialog and hands it to the recorder.
    void RecordEvent();

    // Shows the dialog modally, or during the playback of an ImageSize event
    // fills it from the event and answers OK unseen.
    int ShowModal();

    QLabel* OrigWidthLabel;
    QLabel* OrigHeightLabel;
    QLabel* OrigDPILabel;
    TCVSpinEdit* NewWidthEdit;
    TCVSpinEdit* NewHeightEdit;
    QComboBox* NewWidthFormatBox;
    QComboBox* NewHeightFormatBox;
    TCVSpinEdit* NewDPIEdit;
    TCVSpinEdit* PercentEdit;
    QCheckBox* ConstrainProportionsBox;
    QCheckBox* RescaleBox;
    QComboBox* QualityBox;
    QLabel* ConstrainSizeImage;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void done(int result) override;

private:
    void CreateComponents();
    void ShowStartingValues();
    // Writes the size edits (those not empty, and not the one being typed)
    // and the percentage.
    void RefillEdits(const TCVSpinEdit* typing = nullptr);
    void UpdateEnabledStates();
    void RescaleBoxClick();
    void ConstrainProportionsBoxClick();
    void SizeEditChange(TCVSpinEdit* edit);
    void PercentEditChange();
    void DPIEditChange();
    void FormatBoxChange(QComboBox* box);

    TCVDocumentWindowAccess* m_Window = nullptr;
    TCVDocumentContext* m_Context = nullptr;
    int32_t m_StartWidth = 1;
    int32_t m_StartHeight = 1;
    int32_t m_Width = 1;
    int32_t m_Height = 1;
    int32_t m_Resolution = 72;
    // Keeps the change handlers from acting while the dialog writes its edits.
    int32_t m_Updating = 0;
    TCVImageSizeEventData m_Event;
};

// The Image Size command on the active document window (run inside the main
// window's command bracket, which reports exceptions).
void ImageSizeCommand(QWidget* owner);
