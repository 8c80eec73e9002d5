#pragma once

// The captured-tip generator: builds a tip of bristle dabs from four values
// (base size, dab count, bristle size, clumpiness), shows it as a grey
// preview and adds it to the captured-tip library under a name that is not
// taken yet.

#include <QDialog>
#include <QImage>

#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCVTrackbarEdit;
struct TCVBrushTip;

// The tip of the values, in the brush engine's argument order: base size,
// both profiles 1, clumpiness, bristle size, count.
void BuildGeneratedTip(TCVBrushTip& tip, uint16_t size, uint16_t count, uint16_t bristleSize, uint16_t clumpiness);
// Draws the tip dark on white into the interior of an 8-bit grey preview,
// centred in a 200 x 200 area (the frame of one pixel stays).
void DrawGeneratedTipPreview(QImage& preview, const TCVBrushTip& tip);

class TGenerateCapturedForm : public QDialog
{
    Q_OBJECT

public:
    explicit TGenerateCapturedForm(QWidget* owner = nullptr);
    ~TGenerateCapturedForm() override;

    QLineEdit* NameEdit;
    QLabel* Preview;
    TCVTrackbarEdit* NewSizeBar;
    TCVTrackbarEdit* CountBar;
    TCVTrackbarEdit* SizeBar;
    TCVTrackbarEdit* ClumpinessBar;
    QGroupBox* GroupBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The cleaned, trimmed name ("Neuer Bildteil" when empty), with
    // " (Kopie-n)" added while the captured-tip library has it.
    void GetTipName(QString& name) const;
    // Builds the tip and appends it to the library's user file.
    bool AddToLibrary();

    void CountBarChange();
    const QImage& PreviewBitmap() const { return m_Preview; }
    // How often the preview was drawn.
    int32_t PreviewDrawCount() const { return m_DrawCount; }

protected:
    void done(int result) override;

private:
    void PreparePreviewFrame();
    void DrawPreview();
    void BuildTip(TCVBrushTip& tip) const;

    int32_t m_UpdateCount = 0;
    int32_t m_DrawCount = 0;
    QImage m_Preview;
};
