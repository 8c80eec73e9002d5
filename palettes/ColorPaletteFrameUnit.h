#pragma once

// The colour palette: shows and edits the colour manager's active colour with
// a hue/saturation/value picker (triangle or box) and one of four slider
// pages (RGB, HSL, web hexadecimal, CMYK), shows and swaps the foreground and
// background swatches and switches the clone-colour mode. It listens to the
// colour manager and mirrors what it shows into the tools palette's swatches.

#include "palettes/CVPaletteFrame.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class TCVClickImage;
class TCVColorPicker;
class TCVColorSelectorPanel;
class TCVCustomizeBevel;
class TCVSpeedButton;
class TCVSpinEditEx;

// What the palette reaches of units above or beside it. Each stays empty
// (and its call does nothing) until its owner sets it.
struct TColorPaletteHooks
{
    // False while a tool's pointer action runs or the program is closing.
    std::function<bool()> AllowEdit;
    // Whether a tool's pointer action runs (the pop-up menu is disabled then).
    std::function<bool()> PointerActionRunning;
    // The current brush record's clone-colour flag.
    std::function<bool()> CurrentBrushCloneColor;
    std::function<void(bool on)> SetCurrentBrushCloneColor;
    // The brushes palette: its clone-settings button and its gradient picker;
    // the current paint-core method's mask.
    std::function<void(bool visible)> ShowCloneSettingsButton;
    std::function<uint32_t()> CurrentMethodMask;
    std::function<void()> RepaintBrushGradientPicker;
    // The tool options bar: the text tool's colour follows the foreground.
    std::function<void()> TakeTextColorFromForeground;
    // The info palette's colour values (shown false: hidden).
    std::function<void(uint8_t red, uint8_t green, uint8_t blue, bool shown)> ShowColorValues;
};
extern TColorPaletteHooks ColorPaletteHooks;

// "1FF" -> 255: the text read as hexadecimal, only the low byte counting;
// an empty or invalid text gives 0.
uint8_t WebChannelValue(const QString& text);
// Upper-case hexadecimal without leading zeros ("0" for zero).
QString WebChannelText(uint8_t value);

class TColorPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TColorPaletteFrame(QWidget* parent = nullptr);
    ~TColorPaletteFrame() override;

    enum : int32_t { PageRGB = 0, PageHSL = 1, PageWeb = 2, PageCMYK = 3 };

    TCVColorSelectorPanel* ColorSelector() const { return m_ColorSelector; }
    TCVColorPicker* ColorPicker() const { return m_ColorPicker; }
    TCVSpeedButton* CloneModeBtn() const { return m_CloneModeBtn; }
    TCVClickImage* SwapColorsBtn() const { return m_SwapColorsBtn; }
    QStackedWidget* SlidersNotebook() const { return m_Notebook; }
    TCVCustomizeBevel* SlidersFrameBox() const { return m_FrameBox; }
    // 0..2 red, green, blue; 3..5 hue, saturation, lightness; 6..9 cyan,
    // magenta, yellow, black.
    TCVSpinEditEx* Slider(int32_t index) const { return m_Sliders.at(size_t(index)); }
    TCVSpinEditEx* RSlider() const { return m_Sliders[0]; }
    TCVSpinEditEx* GSlider() const { return m_Sliders[1]; }
    TCVSpinEditEx* BSlider() const { return m_Sliders[2]; }
    TCVSpinEditEx* HSlider() const { return m_Sliders[3]; }
    TCVSpinEditEx* SSlider() const { return m_Sliders[4]; }
    TCVSpinEditEx* LSlider() const { return m_Sliders[5]; }
    TCVSpinEditEx* CSlider() const { return m_Sliders[6]; }
    TCVSpinEditEx* MSlider() const { return m_Sliders[7]; }
    TCVSpinEditEx* YSlider() const { return m_Sliders[8]; }
    TCVSpinEditEx* KSlider() const { return m_Sliders[9]; }
    QLineEdit* WebSlider(int32_t channel) const { return m_WebSliders.at(size_t(channel)); }
    QMenu* ColorPopupMenu() const { return m_PopupMenu; }
    QAction* MenuItem(const QString& name) const;
    int32_t UpdateLock() const { return m_UpdateLock; }
    int32_t CMYKLock() const { return m_CMYKLock; }

    // The colour manager's events.
    void ShowColors();
    void ShowActiveSlot();
    void ShowSliders();
    void ShowCloneColorMode();
    void ShowColorVariation();
    // The clone-colour mode from the current brush.
    void UpdateColors();

    // Handlers.
    void ColorPickerColorPickerChange();
    void ColorPickerColorPickerMouseMove(bool hit, int32_t color);
    void ColorSelectorActiveColorChange();
    void ColorSelectorFrontColorDblClick();
    void ColorSelectorBackColorDblClick();
    void SwapColorsBtnClick();
    void CloneModeBtnClick();
    void RGBSliderChange();
    void HSLSliderChange();
    void WebSliderChange(QLineEdit* changed);
    // True when the character passes into a web field.
    bool WebSliderKeyPress(QChar key) const;
    void CMYKSliderChange();
    void ColorPopupMenuPopup();
    void SetPage(int32_t page);
    void SlidersNotebookPageChanged();
    bool DefaultAllowEditHandler() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CVPaletteFrameCreate();
    void CVPaletteFrameDestroy();
    void BuildComponents();
    void BuildPopupMenu();
    void TakePickerBackground();
    void RaiseLock() { ++m_UpdateLock; }
    void LowerLock()
    {
        if (m_UpdateLock > 0)
            --m_UpdateLock;
    }
    // The lock raised by one page's editors, which keep what was typed.
    void BeginPageEdit(int32_t page)
    {
        RaiseLock();
        m_EditingPage = page;
    }
    void EndPageEdit()
    {
        m_EditingPage = -1;
        LowerLock();
    }

    TCVColorSelectorPanel* m_ColorSelector = nullptr;
    TCVColorPicker* m_ColorPicker = nullptr;
    TCVSpeedButton* m_CloneModeBtn = nullptr;
    TCVClickImage* m_SwapColorsBtn = nullptr;
    QStackedWidget* m_Notebook = nullptr;
    TCVCustomizeBevel* m_FrameBox = nullptr;
    std::array<TCVSpinEditEx*, 10> m_Sliders {};
    std::array<QLineEdit*, 3> m_WebSliders {};
    std::array<QLabel*, 16> m_Labels {};
    QMenu* m_PopupMenu = nullptr;
    int32_t m_UpdateLock = 0;
    int32_t m_CMYKLock = 0;
    int32_t m_EditingPage = -1;
};

// The one colour palette while it exists.
extern TColorPaletteFrame* ColorPaletteFrame;
