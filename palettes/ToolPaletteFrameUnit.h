#pragma once

// The tools palette: one button per tool of the tool manager (the transform
// tool has none), the foreground and background swatches with a swap button,
// the paper picker with its working panel and the logo. Docked in a side dock
// the buttons stand in one column, floating in two.

#include "palettes/CVPaletteFrame.h"

#include <QLabel>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QImage;
class QMenu;
class TCVColorSelectorPanel;
class TCVCustomizeBevel;
class TCVCustomResourceBtn;
class TCVPaperSelectorBtn;
class TCVSpeedButton;
struct TCVPresetPixelBuffer;

// A small picture that reports clicks (the swap button and the logo).
class TCVClickImage : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
    std::function<void(QObject* sender)> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// What the palette reaches of units above or beside it. Each stays empty
// (and its call does nothing) until its owner sets it.
struct TToolPaletteHooks
{
    // False while a tool's pointer action runs or the program is closing.
    std::function<bool()> AllowEdit;
    // The brushes palette's paper picker, the child of this palette's picker.
    std::function<TCVCustomResourceBtn*()> ChildPaperSelector;
    // When set, these take the place of the palette's own paper commands
    // (by the menu item's name, "MenuCapturePaper", ...) and of the menu's
    // opening handler.
    std::function<void(const QString& item)> PaperCommand;
    std::function<void(QMenu* menu)> PaperMenuPopup;
};
extern TToolPaletteHooks ToolPaletteHooks;

// The address behind the logo. Only a fixed http or https address is ever
// opened; false (and nothing opened) for anything else.
extern const QString ProductWebAddress;
bool OpenWebAddress(const QString& address, const std::function<bool(const QString&)>& open = {});

class TToolPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TToolPaletteFrame(QWidget* parent = nullptr);
    ~TToolPaletteFrame() override;

    // The buttons in the order of the tool table below.
    static constexpr int32_t ToolButtonCount = 17;
    // Button name and the tool manager position it selects.
    struct TToolButtonEntry
    {
        const char* Name;
        int32_t Position;
    };
    static const std::array<TToolButtonEntry, ToolButtonCount> ToolButtonTable;

    TCVSpeedButton* ToolButton(int32_t index) const { return m_ToolButtons.at(size_t(index)); }
    // The button of a tool manager position; nullptr for the transform tool.
    TCVSpeedButton* ButtonOfTool(int32_t position) const;
    TCVSpeedButton* FindToolButton(const QString& name) const;
    TCVCustomizeBevel* ToolSeperator(int32_t index) const { return m_Seperators.at(size_t(index)); }
    TCVColorSelectorPanel* ColorSelector() const { return m_ColorSelector; }
    TCVClickImage* SwapColorsBtn() const { return m_SwapColorsBtn; }
    TCVPaperSelectorBtn* PaperSelector() const { return m_PaperSelector; }
    QMenu* PaperSelectorPopupMenu() const { return m_PaperMenu; }
    TCVClickImage* LogoImage() const { return m_LogoImage; }

    // The current tool's button goes down (nothing for the transform tool).
    void SyncToolButton();
    bool Docked() const { return m_Docked; }
    void SetDockedLayout(bool docked);
    void ArrangeButtons();

    // The working paper tiled from the bitmap's origin over the rectangle
    // (right and bottom edges excluded); the bitmap becomes 24-bit.
    static void DrawPaperTiled(QImage& bitmap, const QRect& rect);
    static void DrawPaperTiled(QImage& bitmap, const QRect& rect, const TCVPresetPixelBuffer& paper);

    void FillPaperList();
    void SyncPaperPicker();

    // Handlers.
    void ToolButtonClick(int32_t index);
    void ColorSelectorActiveColorChange();
    void ColorSelectorFrontColorDblClick();
    void ColorSelectorBackColorDblClick();
    void SwapColorsBtnClick();
    void LogoImageClick();
    bool PaperSelectorAllowEdit() const;
    void PaperSelectorDrawPreview(QImage& buffer);
    void PaperSelectorSelectItem();
    void PaperSelectorShowPanel();
    void PaperSelectorWorkingPreviewUpdate();

    // The paper commands of the shared menu.
    void PaperSelectorPopupMenuPopup();
    void MenuCapturePaperClick();
    void MenuEditPaperClick();
    void MenuSavePaperClick();
    void MenuRenamePaperClick();
    void MenuDeletePaperClick();
    void MenuPresetManagerClick();
    void MenuImportPaperClick();
    void RenamePaper(int32_t index);
    void DeletePaper(int32_t index);
    // The replay of the edit-preset event of a paper.
    void ReplayNewPaper();
    // Runs the command of the menu item's name.
    void RunPaperCommand(const QString& item);

    // Opens web addresses for the logo; the desktop's handler when empty.
    std::function<bool(const QString& address)> OpenUrl;

private:
    void CVPaletteFrameCreate();
    void CVPaletteFrameDestroy();
    void BuildComponents();
    void BuildPaperMenu();
    void ClosePaperPickers();

    std::array<TCVSpeedButton*, ToolButtonCount> m_ToolButtons {};
    std::array<TCVCustomizeBevel*, 5> m_Seperators {};
    TCVColorSelectorPanel* m_ColorSelector = nullptr;
    TCVClickImage* m_SwapColorsBtn = nullptr;
    TCVPaperSelectorBtn* m_PaperSelector = nullptr;
    QMenu* m_PaperMenu = nullptr;
    TCVClickImage* m_LogoImage = nullptr;
    bool m_Docked = false;
};

// The one tools palette while it exists.
extern TToolPaletteFrame* ToolPaletteFrame;

// The swap button's glyph (two bent arrows), shared with the colour palette.
QPixmap SwapColorsGlyph();
