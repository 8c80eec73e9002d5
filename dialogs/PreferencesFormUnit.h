#pragma once

// The preferences dialog: one page at a time, chosen from a list or with
// Previous and Next; the main window applies every page after OK
// (ApplyPreferences). Nearly all values go into the options object, which
// writes them at the end of the program; the checker options go straight
// into the options store (the running program keeps what it read at start).

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TCVLanguageFileManager;
class TCVSpinEdit;
class TCVTrackbarEdit;

// What the dialog needs of the layers above it; the shell sets them.
struct TPreferencesServices
{
    // The largest memory limit the image memory manager accepts, in bytes
    // (empty: no limit of its own).
    std::function<uint64_t()> MaxAllowedMemoryBytes;
    // Every open document window takes the grid size and the grid and guide
    // colours and is repainted where it shows them; then the palettes of the
    // active document are told (the last step of applying).
    std::function<void()> ApplyGridToDocuments;
    // The folder-browse dialog starting at a folder: the chosen folder, or
    // empty when cancelled (empty entry: the standard folder dialog).
    std::function<QString(QWidget* owner, const QString& start)> BrowseFolder;
};

extern TPreferencesServices PreferencesServices;

class TPreferencesForm : public QDialog
{
    Q_OBJECT

public:
    // programFolder: where the "Languages" folder is looked for (empty: the
    // program's own folder).
    explicit TPreferencesForm(QWidget* owner = nullptr, const QString& programFolder = QString());
    ~TPreferencesForm() override;

    // Applies the pages in their order (called by the main window after OK).
    void ApplyPreferences();
    void ShowRestartHint();
    bool RestartHintShown() const;
    uint64_t TotalPhysicalMemory() const { return m_TotalMemory; }
    void SetTotalPhysicalMemory(uint64_t bytes);
    bool ProxyPasswordChanged() const { return m_PasswordChanged; }
    int32_t LanguageIndexAtOpening() const { return m_IndexAtOpening; }
    const QImage& CalibrationPicture() const { return m_CalibrationImage; }
    const QImage& CheckerPicture() const { return m_CheckerImage; }

    // Page selection
    QComboBox* SelectorBox;
    QStackedWidget* SelectorNotebook;
    QPushButton* PreviousBtn;
    QPushButton* NextBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* RestartImg;
    QLabel* RestartLabel;
    // General
    QComboBox* GeneralMainClickBox;
    QComboBox* GeneralColorSelectorBox;
    QComboBox* GeneralInterpolationBox;
    QCheckBox* GeneralPalettePosBox;
    QCheckBox* GeneralFontPreviewBox;
    QCheckBox* GeneralExportClipboardBox;
    QCheckBox* GeneralZoomWheelBox;
    QCheckBox* GeneralThirdMouseBtnBox;
    QCheckBox* GeneralScaleImgBox;
    QCheckBox* GeneralInvertWheelBox;
    QCheckBox* GeneralViewportOversizeBox;
    QPushButton* GeneralResetWarningsBtn;
    // Painting
    QComboBox* PaintingCursorBox;
    QCheckBox* PaintingShowOutlineBox;
    QComboBox* PaintingBrushOutlineBox;
    QCheckBox* PaintingIgnoreFirstPointBox;
    QCheckBox* PaintingShowCloneSrcBox;
    QComboBox* PaintingInterpolationBox;
    // Calibration
    TCVTrackbarEdit* CalibrationValueEdit;
    TCVTrackbarEdit* CalibrationMinEdit;
    TCVTrackbarEdit* CalibrationMaxEdit;
    QLabel* CalibrationPreview;
    QPushButton* CalibrationDefaultBtn;
    // File handling
    QComboBox* FileHandlingFileExtBox;
    TCVSpinEdit* FileHandlingMRUCountBox;
    QLineEdit* FileHandlingOpenDirEdit;
    QPushButton* FileHandlingBrowseOpenBtn;
    QLineEdit* FileHandlingSaveDirEdit;
    QPushButton* FileHandlingBrowseSaveBtn;
    QLabel* FileHandlingLabel3;
    QLabel* FileHandlingLabel6;
    QComboBox* FileHandlingCVDModeBox;
    // Speed
    TCVSpinEdit* SpeedHistoryCountEdit;
    TCVTrackbarEdit* SpeedMemUsageEdit;
    QLabel* SpeedLabel3;
    QLineEdit* SpeedTempDirEdit;
    QPushButton* SpeedTempDirBtn;
    QCheckBox* SpeedUseLevelsBox;
    // Guides and grid
    QLabel* GuidesGridLineColorPanel;
    QComboBox* GuidesGridLineColorBox;
    QLabel* GuidesGridColorPanel;
    QComboBox* GuidesGridColorBox;
    TCVTrackbarEdit* GuidesGridSizeBar;
    // Network
    QCheckBox* NetworkUseProxyBox;
    QLabel* NetworkLab1;
    QLabel* NetworkLab2;
    QLabel* NetworkLab3;
    QLabel* NetworkLab4;
    QLineEdit* NetworkProxyServerEdit;
    QLineEdit* NetworkProxyPortEdit;
    QLineEdit* NetworkProxyUserEdit;
    QLineEdit* NetworkProxyPassEdit;
    QCheckBox* NetworkAutoUpdateBox;
    QWidget* NetworkBevel;
    // Language
    QComboBox* LanguageSelectBox;
    QLineEdit* LanguageAuthorEdit;
    QLineEdit* LanguageCommentEdit;
    QLineEdit* LanguageVersionEdit;
    QLineEdit* LanguageDateEdit;
    // Units
    QComboBox* TransUnitSquaresSizeBox;
    QComboBox* TransUnitSquaresColorBox;
    QComboBox* TransUnitDefaultUnitBox;
    QLabel* TransUnitSquaresPreview;

    // Handlers the tests drive
    void SelectorBoxChange();
    void PreviousBtnClick();
    void NextBtnClick();
    void GeneralResetWarningsBtnClick();
    void CalibrationDefaultBtnClick();
    void SpeedMemUsageEditChange();
    void GuidesGridColorPanelClick();
    void GuidesGridLineColorPanelClick();
    void NetworkUseProxyBoxClick();
    void LanguageSelectBoxChange();
    void TransUnitSquaresBoxChange();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillPages();
    void FillLanguagePage();
    void ShowLanguageDetails();
    void RedrawCalibration();
    void RedrawChecker();
    void SetPanelColor(QLabel* panel, int32_t colour);
    int32_t PanelColor(const QLabel* panel) const;
    void GridColorBoxChange(QComboBox* box, QLabel* panel, bool grid);
    void PanelClick(QLabel* panel, QComboBox* box, bool grid);
    void BrowseInto(QLineEdit* edit);
    void BeginUpdate() { ++m_UpdateCount; }
    void EndUpdate() { m_UpdateCount = m_UpdateCount > 0 ? m_UpdateCount - 1 : 0; }
    bool Updating() const { return m_UpdateCount > 0; }

    int32_t m_UpdateCount = 0;
    uint64_t m_TotalMemory = 0;
    std::unique_ptr<TCVLanguageFileManager> m_Languages;
    int32_t m_IndexAtOpening = -1;
    bool m_LanguagePageUsable = false;
    bool m_PasswordChanged = false;
    QImage m_CalibrationImage;
    QImage m_CheckerImage;
};

// The main window's Preferences command: the dialog, and after OK the pages
// applied under the wait cursor. True when applied.
bool ShowPreferencesDialog(QWidget* owner);
