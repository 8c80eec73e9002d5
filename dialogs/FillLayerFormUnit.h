#pragma once

// The Fill command and its dialog: fills one bitmap layer of the active
// document with a colour (paper, foreground, background, black, grey, white)
// or with the current gradient preset, at an opacity, optionally keeping the
// layer's empty pixels empty, under one undo step. During event playback the
// dialog takes its settings from the fill event being replayed and answers
// OK without being shown.

#include "CVControls/CVSpinEdit.h"
#include "foundation/ColorConversionLib.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TCVDocumentContext;
class TCVDocumentWindowAccess;
struct TCVGradientRecord;

// The settings a fill event carries: the dialog's settings and the
// foreground and background colours at the time of the fill.
struct TCVFillLayerEventData
{
    int32_t LayerIndex = 0;
    int32_t FillSource = 1;
    uint8_t Opacity = 255;
    bool PreserveOpacity = false;
    TRGBTriple ForegroundColor {0, 0, 0};
    TRGBTriple BackgroundColor {255, 255, 255};
};

// What the command and the dialog need of the layers above them and of
// subsystems that are wired later. An empty entry does nothing and answers
// the value noted beside it.
struct TFillLayerFormServices
{
    // Whether recorded events play back: false.
    std::function<bool()> PlaybackActive;
    // The fill event being replayed: nullptr (none).
    std::function<const TCVFillLayerEventData*()> PlayedFillEvent;
    // The gradient of the event playback data: nullptr (none).
    std::function<TCVGradientRecord*()> PlaybackGradient;
    // The event recorder: a preset-info event (preset kind, name) and the
    // fill event. Empty: nothing is recorded.
    std::function<void(uint8_t presetKind, const QString& name)> RecordPresetInfoEvent;
    std::function<void(const TCVFillLayerEventData& event)> RecordFillEvent;
    // The wait cursor.
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    // The document window's change flags, view and palettes.
    std::function<void(TCVDocumentWindowAccess* window, uint8_t bits)> MarkDocumentModified;
    std::function<void(TCVDocumentWindowAccess* window, int32_t mode)> RefreshDocumentView;
    std::function<void(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t rebuild)> UpdatePalettesForDocument;
};

extern TFillLayerFormServices FillLayerFormServices;

class TFillLayerForm : public QDialog
{
    Q_OBJECT

public:
    // Takes the active document window and its active layer.
    explicit TFillLayerForm(QWidget* owner);
    ~TFillLayerForm() override;

    // The item index of the fill source list (below 0 counts as white).
    int32_t GetFillSource() const;
    void SetFillSource(int32_t index);
    int32_t LayerIndex() const { return m_LayerIndex; }
    void SetLayerIndex(int32_t index) { m_LayerIndex = index; }
    // The percent times 2.55, rounded with halves to even (50 % gives 128).
    uint8_t GetOpacity() const;
    // percent := round(opacity / 2.55).
    void SetOpacity(uint8_t opacity);
    bool GetPreserveOpacity() const;
    void SetPreserveOpacity(bool preserve);
    // The colour of the sources 0 to 5: blue, green, red.
    TRGBTriple GetFillColor() const;
    bool IsGradientFill() const { return GetFillSource() >= 6; }
    // The window the dialog was opened for (may be none).
    TCVDocumentWindowAccess* DocumentWindow() const { return m_Window; }
    TCVDocumentContext* DocumentContext() const { return m_Context; }
    // Records the fill: for a gradient fill first the preset-info event of
    // the gradient's name, then the fill event with the dialog's settings and
    // the current colours.
    void RecordEvent(const QString& gradientName);
    const TCVFillLayerEventData& FillEvent() const { return m_FillEvent; }

    // Shows the dialog modally, or during the playback of a fill event fills
    // it from the event and answers OK unseen.
    int ShowModal();

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QComboBox* ColorBox;
    QGroupBox* GroupBox2;
    QLabel* Label2;
    QCheckBox* PreserveOpacityCheckBox;
    TCVSpinEdit* OpacityEdit;
    QLabel* Label3;

protected:
    void done(int result) override;

private:
    void CreateComponents();

    TCVDocumentWindowAccess* m_Window = nullptr;
    TCVDocumentContext* m_Context = nullptr;
    int32_t m_LayerIndex = 0;
    TCVFillLayerEventData m_FillEvent;
};

// The Fill command on the active document window (run inside the main
// window's command bracket, which reports exceptions).
void FillImageCommand(QWidget* owner);
