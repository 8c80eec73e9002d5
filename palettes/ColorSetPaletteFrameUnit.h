#pragma once

// The colour-set palette: the colour set as a grid of swatches. A click on a
// swatch makes its colour the active colour; one button adds the active
// colour, another removes the last one. Its pop-up menu loads, appends,
// saves, resets and sorts colour sets, takes a new set from the image or the
// active layer, sets the swatch size and lists every colour-set file of the
// factory and the user folder for quick loading.

#include "palettes/CVPaletteFrame.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class TCVColorSetSelector;
class TCVOpenDialog;
class TCVSaveDialog;
class TCVSizeGrip;
class TCVSpeedButtonEx;

// What the palette reaches of units above it. Each stays empty (and its call
// does nothing) until the shell sets it.
struct TColorSetPaletteHooks
{
    // Whether a tool's pointer action runs: false.
    std::function<bool()> PointerActionRunning;
    // The info palette's colour values (shown false: hidden).
    std::function<void(uint8_t red, uint8_t green, uint8_t blue, bool shown)> ShowColorValues;
};
extern TColorSetPaletteHooks ColorSetPaletteHooks;

// The factory colour sets (program folder, "Standard/Color Sets") and the
// user's (profile folder, "Color Sets").
QString FactoryColorSetFolder();
QString UserColorSetFolder();
// Every ".aco" file (extension compared ignoring case) of the factory
// folder and its sub-folders, then those of the user folder.
QStringList FindColorSetFiles();
// The menu caption of a colour-set file: its name without folder and
// extension, every "&" doubled so that the menu shows it.
QString ColorSetMenuCaption(const QString& path);

class TColorSetPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TColorSetPaletteFrame(QWidget* parent = nullptr);
    ~TColorSetPaletteFrame() override;

    TCVColorSetSelector* ColorSetSelector() const { return m_Selector; }
    TCVSpeedButtonEx* AddSwatchButton() const { return m_AddButton; }
    TCVSpeedButtonEx* DeleteSwatchButton() const { return m_DeleteButton; }
    TCVSizeGrip* FrameSizeGrip() const { return m_SizeGrip; }
    QMenu* ColorSetPopupMenu() const { return m_PopupMenu; }
    TCVOpenDialog* OpenDialog() const { return m_OpenDialog; }
    TCVSaveDialog* SaveDialog() const { return m_SaveDialog; }
    // A menu item by its name, nullptr when none.
    QAction* MenuItem(const QString& name) const;
    // The generated items after "MenuSeperator4", in order.
    QList<QAction*> ColorSetMenuItems() const;
    // The files behind the generated items, in item order.
    const QStringList& ColorSetFiles() const { return m_ColorSetFiles; }

    // Handlers.
    void CVPaletteFrameResize();
    void CVPaletteFrameConstrainedResize(int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth,
                                         int32_t& maxHeight);
    void FrameSizeGripResizeForm();
    void ColorSetSelectorSwatchDraw(int32_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
    void ColorSetSelectorSwatchSelect(int32_t index);
    void ColorSetSelectorSwatchMouseMove(bool hit, int32_t index);
    void AddSwatchButtonClick();
    void DeleteSwatchButtonClick();
    void ColorSetPopupMenuPopup();
    void MenuNewColorClick();
    void MenuNewColorSetFromImageClick();
    void MenuNewColorSetFromLayerClick();
    void MenuResetColorSetClick();
    // The preset manager's import and export of colour sets run these too.
    void MenuLoadColorSetClick();
    void MenuSaveColorSetClick();
    void MenuReplaceColorSetClick();
    void MenuSortColorSetClick();
    void MenuPaletteOptionsClick();

    // The load and save behind the commands; a failure is reported.
    void LoadColorSetFrom(const QString& file, bool append);
    // Lists the saved file in the menu.
    void SaveColorSetTo(const QString& file);

    void UpdateSwatchCount();
    void BuildColorSetMenu();
    void LoadListedColorSet(QAction* item);

private:
    void BuildComponents();
    void BuildPopupMenu();
    void CVPaletteFrameCreate();
    void CVPaletteFrameDestroy();
    // Inside the main window's command bracket; an exception goes to the
    // command error dialog.
    void RunCommand(const std::function<void()>& command);
    bool PointerActionRunning() const;
    // Asks for the tolerance (nothing more when cancelled) and whether the
    // new colours replace the set or are appended, then captures under the
    // wait cursor.
    // cancelled answers true once Esc was pressed while the capture runs.
    void CaptureColorSet(
        const std::function<void(float tolerance, bool append, const std::function<bool()>& cancelled)>& capture);
    void LoadColorSetFile(bool append);

    TCVColorSetSelector* m_Selector = nullptr;
    TCVSpeedButtonEx* m_AddButton = nullptr;
    TCVSpeedButtonEx* m_DeleteButton = nullptr;
    TCVSizeGrip* m_SizeGrip = nullptr;
    QMenu* m_PopupMenu = nullptr;
    TCVOpenDialog* m_OpenDialog = nullptr;
    TCVSaveDialog* m_SaveDialog = nullptr;
    QStringList m_ColorSetFiles;
};

// The palette while it exists.
extern TColorSetPaletteFrame* ColorSetPaletteFrame;
