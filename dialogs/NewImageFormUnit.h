#pragma once

// The new image dialog: name, size, resolution and background of a new
// document, with the size presets, the size shown in pixels, inches,
// centimetres or millimetres, the memory the image needs, storing and
// deleting user presets, and the last settings of the session. During event
// playback it takes its values from the new-image event being played and
// answers OK without being shown.

#include "CVControls/CVSpinEdit.h"
#include "foundation/ColorConversionLib.h"

#include <QDialog>
#include <QFrame>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCVImageSizePresetManager;

// The last settings of the dialog, kept by the session (which stores all but
// the name and the flags in its file); a negative width means none is stored.
struct TCVNewDocumentSettings
{
    QString Name;
    int32_t Width = -1;
    int32_t Height = -1;
    uint32_t Resolution = 72;    // dots per inch
    int32_t Unit = 0;            // the unit entry 0..3, or 4: keep the dialog's
    int32_t BackgroundKind = 0;  // the background entry: 0 paper colour, 1 transparent
    TRGBTriple PaperColor {255, 255, 255};
    uint8_t Flags[2] = {0, 0};
};

// What a new-image event carries.
struct TCVNewImageEventData
{
    QString Name;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Resolution = 0;
    int32_t BackgroundType = 2;  // 2 three bytes per pixel, 3 four (transparent)
    TRGBTriple PaperColor {255, 255, 255};
};

// The dialog's calls into the layers above it and into subsystems that are
// wired later. An empty entry does nothing and answers the value noted beside it.
struct TNewImageFormServices
{
    // The shell's next "Unbenannt" name: an empty name.
    std::function<QString()> MakeUntitledName;
    // The session's settings record: nullptr (nothing is remembered).
    std::function<TCVNewDocumentSettings*()> NewDocumentSettings;
    // The colour manager's colour selection: false (nothing chosen).
    std::function<bool(const QString& caption, TRGBTriple& colour)> SelectColor;
    // The new-image event being played back: nullptr outside such a playback.
    std::function<const TCVNewImageEventData*()> PlayedNewImageEvent;
    // The event recorder; the caller of the dialog records its event.
    std::function<void(const TCVNewImageEventData& event)> RecordEvent;
};

extern TNewImageFormServices NewImageFormServices;

// The panel showing the paper colour; a click asks for another.
class TCVColorPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TCVColorPanel(QWidget* parent);
    void SetColor(TColor colour);
    TColor Color() const { return m_Color; }

    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TColor m_Color {0xFFFFFF};
};

class TNewImageForm : public QDialog
{
    Q_OBJECT

public:
    // presets: the size presets (the global manager when not given).
    explicit TNewImageForm(QWidget* owner, TCVImageSizePresetManager* presets = nullptr);
    ~TNewImageForm() override;

    QString GetImageName() const;
    // 3 (four bytes per pixel, transparent) for background entry 1, else 2.
    int32_t GetBackgroundType() const;
    TRGBTriple GetPaperColor() const;
    // width x height x the bytes per pixel of the background type.
    int64_t GetMemorySize() const;
    int32_t ImageWidth() const { return m_Width; }
    int32_t ImageHeight() const { return m_Height; }
    int32_t ImageResolution() const { return m_Resolution; }
    // The event prepared when the dialog closed with OK.
    const TCVNewImageEventData& NewImageEvent() const { return m_NewImageEvent; }

    // Shows the dialog modally, or during the playback of a new-image event
    // fills it from the event and answers OK unseen.
    int ShowModal();

    // The memory caption's text for that many bytes ("2.86 MB").
    static QString MemorySizeText(int64_t bytes);

    QLineEdit* ImgNameEdit;
    QGroupBox* ImgSizeGroupBox;
    QComboBox* ImgSizePresetBox;
    TCVSpinEdit* ImgWidthEdit;
    TCVSpinEdit* ImgHeightEdit;
    TCVSpinEdit* ImgDpiEdit;
    QComboBox* ImgWidthFormatBox;
    QComboBox* ImgHeightFormatBox;
    QGroupBox* ImgBackgroundGroup;
    QComboBox* ImgBackgroundBox;
    QFrame* PaperColorBackground;
    TCVColorPanel* PaperColorPanel;
    QPushButton* SaveBtn;
    QPushButton* DeleteBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;

    void FormCreate();
    void FormClose(int result);
    void ImageSizeEditChanged();
    void ImgDpiEditChange();
    void ImgFormatBoxChange(QComboBox* box);
    void ImgBackgroundBoxChange();
    void ImgSizePresetBoxChange();
    void PaperColorPanelClick();
    void SaveBtnClick();
    void DeleteBtnClick();

protected:
    void done(int result) override;

private:
    class TUpdateGuard;

    void CreateComponents();
    void FillPresetList();
    void LoadLastSettings();
    void StoreSettings();
    void ShowSizeInUnit();
    void ShowResolution();
    void UpdateMemoryCaption();
    void SelectMatchingPreset();
    void UpdateButtons();
    void ApplyPreset(int32_t index);
    int32_t UnitEntry() const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Resolution = 0;
    int32_t m_Updating = 0;
    TCVNewImageEventData m_NewImageEvent;
    TCVImageSizePresetManager* m_Presets;
    std::unique_ptr<TCVImageSizePresetManager> m_OwnPresets;
};
