#pragma once

// The option pages of the move, hand, zoom, dropper, perspective-grid, crop,
// eraser, clone-stamp and view-rotation tools, and the helpers every page
// unit builds its controls with. Each control gets the name the bar's name
// lists and handlers know; its left position comes from the name lists.

#include "tools/ToolManager.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;
class TCVCustomizeBevel;
class TCVGenericTool;
class TCVSpeedButton;
class TCVSpinEditEx;
class TToolOptionColorPanel;
class TToolPropertiesPaletteFrame;

// Controls of one height on a bar page (tops centred in the strip).
QLabel* NewOptionLabel(QWidget* page, const QString& name, const QString& caption);
TCVCustomizeBevel* NewOptionBevel(QWidget* page, const QString& name);
// A speed button; the checkable buttons of one page are exclusive among
// themselves (a page with several button groups puts each in a QButtonGroup).
TCVSpeedButton* NewOptionButton(QWidget* page, const QString& name, const QString& hint, int32_t width = 24,
                                bool checkable = false);
QCheckBox* NewOptionCheckBox(QWidget* page, const QString& name, const QString& caption);
// The edit asks the bar's DefaultAllowEditHandler before a user change.
TCVSpinEditEx* NewOptionEdit(TToolPropertiesPaletteFrame& frame, QWidget* page, const QString& name, int32_t minimum,
                             int32_t maximum, int32_t width = 52);
QComboBox* NewOptionComboBox(QWidget* page, const QString& name, const QStringList& items, int32_t width);
// A back panel with a colour panel inside (named name + "BackPanel" style by
// the caller).
TToolOptionColorPanel* NewOptionColorPanel(QWidget* page, const QString& backName, const QString& panelName);

// The tool of the manager index; nullptr without the manager or when the
// index is out of range (ToolAt: also when it is not of class T).
TCVGenericTool* OptionPageTool(int32_t index);
template<class T>
T* ToolAt(int32_t index)
{
    return dynamic_cast<T*>(OptionPageTool(index));
}

// The edit's pair of handlers: with ConfirmEdits only Enter applies, without
// it only the change does; neither while the bar writes its values.
void OnConfirmedValue(TToolPropertiesPaletteFrame& frame, TCVSpinEditEx* edit, std::function<void(int32_t)> apply);

// Presses the button of the stored code among the group's buttons (in code
// order); any other code leaves the group as it is.
void PressOptionButton(const QList<TCVSpeedButton*>& group, int32_t code);

// The buttons of one setting that stores a code: button i stores code i.
// They are checkable and kept exclusive by a group of their own (a page may
// hold several such groups); the first is down. A click on button i calls
// click(i).
struct TOptionButtonSpec
{
    const char* Name;
    const char* Hint;
    const char* Text;
};
QList<TCVSpeedButton*> NewOptionButtonGroup(QWidget* page, std::initializer_list<TOptionButtonSpec> buttons,
                                            std::function<void(int32_t code)> click);

// The clone edge modes of the stamp's clone-mode box: item 0 gives mode 0,
// item 1 mode 1, any other item mode 2; the item shown for a mode is the mode
// for 0..2 and none for any other.
uint8_t StampCloneModeOfItem(int32_t item);
int32_t StampCloneItemOfMode(int32_t mode);

// A view angle as the rotation edit shows it: + 360 when negative.
int32_t ShownViewAngle(int32_t degrees);
