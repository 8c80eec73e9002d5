#pragma once
// The print preview dialog: edits a copy of a document window's print
// settings while showing the page (paper, image, frame, cut marks,
// caption); the image can be placed by dragging or by its position in
// pixels, inches, centimetres or millimetres, scaled by percent or size, or
// fitted to the paper. The copy is stored only by Done and by Print.

#include "CVControls/CVSpinEdit.h"
#include "dialogs/CVPrintPreview.h"
#include "dialogs/ImagePrintLib.h"
#include "files/PrintingLib.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TFGEBackBuffer;

class TPrintPreviewForm : public QDialog
{
    Q_OBJECT

public:
    TPrintPreviewForm(QWidget* owner, const TCVPrintDocument& document);
    ~TPrintPreviewForm() override;

    // The extended options' height.
    static constexpr int32_t ExtendedHeight = 86;

    const TCVPrintSettings& WorkingSettings() const { return m_Settings; }
    const TCVPrinter& Printer() const { return m_Printer; }

    QPushButton* PrintBtn;
    QPushButton* CancelBtn;
    QPushButton* DoneBtn;
    QPushButton* PageSetupBtn;
    QGroupBox* PositionGroup;
    QComboBox* TopFormatBox;
    TCVSpinEdit* TopEdit;
    QComboBox* LeftFormatBox;
    TCVSpinEdit* LeftEdit;
    QCheckBox* CenterImageBox;
    QGroupBox* SizeGroup;
    TCVSpinEdit* ScaleEdit;
    QComboBox* WidthFormatBox;
    TCVSpinEdit* WidthEdit;
    QComboBox* HeightFormatBox;
    TCVSpinEdit* HeightEdit;
    QCheckBox* ScaleToPaperBox;
    QCheckBox* ShowFrameBox;
    QCheckBox* ExtendedOptionsBox;
    QGroupBox* ExtendedGroup;
    QCheckBox* CutMarksBox;
    QCheckBox* NegativeBox;
    QCheckBox* CaptionBox;
    QPushButton* BackgroundBtn;
    TCVPrintPreview* Preview;

    // The preview's events.
    QSize PreviewGetPaperSize() const;
    const QImage* PreviewGetImage(QSize& size) const;
    QPoint PreviewGetImagePosition() const;
    QSize PreviewGetImageSize() const;
    int32_t PreviewGetFontSize() const;
    QString PreviewGetCaption() const { return m_Caption; }
    void PreviewSetImagePosition(QPoint position, bool centered);
    void PreviewSetImageScale(float factor);
    void PreviewBeginAdjusting();
    void PreviewStartScalePreview(int32_t width, int32_t height);

    // The control handlers.
    void PositionEditChange();
    void WidthEditChange();
    void HeightEditChange();
    void ScaleEditChange();
    void ScaleToPaperBoxClick();
    void CenterImageBoxClick();
    void FlagBoxClick(QCheckBox* box, uint16_t flag);
    void ExtendedOptionsBoxClick();
    void BackgroundBtnClick();
    void PositionFormatBoxChange(QComboBox* box);
    void SizeFormatBoxChange(QComboBox* box);
    void PageSetupBtnClick();
    void DoneButtonClick();
    void PrintButtonClick();

    void SetCentered(bool on);
    void SetScaleToPaper(bool on);
    void UpdatePositionEdits(bool enable);
    void UpdateSizeEdits(bool enable);
    void ApplyOptionsToPreview();
    void Redraw();

private:
    class TBusy;

    void CreateComponents();
    void FormCreate();
    void LoadSettings();
    void BuildPreviewImage();
    void MeasurePrinter();
    void SizeEditChange(bool width);
    void SetEditUnit(TCVSpinEdit* edit, int32_t unit);

    TCVPrintDocument m_Document;
    TCVPrinter m_Printer;
    TCVPrintSettings m_Settings;
    QString m_Caption;
    int32_t m_Busy = 0;
    int32_t m_DragStartScale = 0;
    int32_t m_KeptScale = 0;
    std::unique_ptr<TFGEBackBuffer> m_Thumbnail;
    std::unique_ptr<TFGEBackBuffer> m_ScaledImage;
};
