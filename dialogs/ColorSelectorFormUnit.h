#pragma once

// The built-in colour dialog: the big colour picker, the new colour beside
// the colour the dialog was opened with, the colour as red, green and blue,
// as hue, saturation and lightness and as a hexadecimal web value, and a
// button that adds the colour to the colour set.
//
// The picker's change is the one place where the fields are written; a
// nesting counter keeps the edits' own change handlers quiet meanwhile. An
// edit the user has emptied stays empty, and the web value the user types in
// is not rewritten under the cursor.

#include "CVControls/CVColorPicker.h"
#include "foundation/ColorConversionLib.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TCVColorPanel;
class TCVSpinEdit;

// What the dialog reaches of the palettes. Each stays empty (and its call
// does nothing) until the shell sets it.
struct TColorSelectorFormHooks
{
    // The style of the colour palette's picker; the picker keeps the
    // triangle when empty.
    std::function<TCVColorPickerStyle()> PickerStyle;
    // The info palette's colour values (shown false: hidden).
    std::function<void(uint8_t red, uint8_t green, uint8_t blue, bool shown)> ShowColorValues;
};
extern TColorSelectorFormHooks ColorSelectorFormHooks;

// The web value of a colour (red in the low byte): six lower-case
// hexadecimal digits, red first.
QString ColorToWebText(TColor colour);
// Whether a character typed into the web edit passes: backspace and the
// hexadecimal digits in either case.
bool IsWebEditChar(QChar key);

class TColorSelectorForm : public QDialog
{
    Q_OBJECT

public:
    explicit TColorSelectorForm(QWidget* owner = nullptr);

    void SetInitialColor(TColor colour);
    // An empty text keeps the form's own prompt.
    void SetPromptText(const QString& text);
    void SetAddSwatchVisible(bool on);
    // The chosen colour, red in the low byte.
    TColor CurrentColor() const { return m_CurrentColor; }

    // Handlers.
    void ColorPickerColorPickerChange();
    void ColorPickerColorPickerMouseMove(bool colorHit, int32_t colour);
    void RGBEditChange();
    void HSLEditChange();
    void WebEditChange();
    // True when the key press was dealt with here (and goes no further).
    bool WebEditKeyPress(QKeyEvent* event);
    void OriginalColorPanelClick();
    void AddSwatchBtnClick();

    int32_t NestingCount() const { return m_Nesting; }
    bool WebUpdate() const { return m_WebUpdate; }

    QFrame* BigColorPickerBackPanel;
    TCVBigColorPicker* ColorPicker;
    QFrame* ColorPreviewBackPanel;
    TCVColorPanel* PreviewColorPanel;
    TCVColorPanel* OriginalColorPanel;
    TCVSpinEdit* REdit;
    TCVSpinEdit* GEdit;
    TCVSpinEdit* BEdit;
    TCVSpinEdit* HEdit;
    TCVSpinEdit* SEdit;
    TCVSpinEdit* LEdit;
    QLineEdit* WebEdit;
    QPushButton* AddSwatchBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Lable4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void BuildComponents();

    TColor m_CurrentColor {0};
    int32_t m_Nesting = 0;
    bool m_WebUpdate = true;
};

// Runs the dialog owned by the window: starting from the colour, with the
// prompt and the add-swatch button as asked. On OK the colour becomes the
// chosen one and the answer is true; otherwise the colour is left alone.
bool ShowColorDialog(QWidget* owner, const QString& prompt, bool showAddSwatch, TColor& colour);
