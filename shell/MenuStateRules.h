#pragma once

// The state of the main window's menu items, decided when a menu opens:
// each top-level menu's handler enables, checks and captions its items from
// the application state, the active document window, its active layer,
// selection and history, the clipboard and the recorded events; the tools'
// context menus do the same when they pop up; and the recent files, the
// Window menu's document list, the clone sources and the brush variants are
// rebuilt each time they open. Called with a null sender, a handler sets its
// own items only and leaves the plug-in items alone (nothing is sent to a
// plug-in).

class QAction;
class QMenu;
class QObject;
class TMainForm;

// Every direct child of the menu item / pop-up menu, touching only the items
// whose state differs.
void SetMenuItemsEnabled(QAction* menuItem, bool enabled);
void SetPopupMenuItemsEnabled(QMenu* menu, bool enabled);

void MenuFileClick(TMainForm* form, QObject* sender);
void MenuEditClick(TMainForm* form, QObject* sender);
void MenuImageClick(TMainForm* form, QObject* sender);
void MenuAdjustmentsClick(TMainForm* form, QObject* sender);
void MenuLayerClick(TMainForm* form, QObject* sender);
void MenuSelectClick(TMainForm* form, QObject* sender);
void MenuFilterClick(TMainForm* form, QObject* sender);
void MenuViewClick(TMainForm* form, QObject* sender);
void MenuWindowClick(TMainForm* form, QObject* sender);
void MenuHelpClick(TMainForm* form, QObject* sender);
void MenuImportClick(TMainForm* form, QObject* sender);
void MenuExportClick(TMainForm* form, QObject* sender);

void SelectionToolPopupMenuPopup(TMainForm* form);
void ShapeToolPopupMenuPopup(TMainForm* form);
void DropperToolPopupMenuPopup(TMainForm* form);
void ChildStatusBarInfoPopupMenuPopup(TMainForm* form);
void BrushToolPopupMenuPopup(TMainForm* form);

void RebuildWindowMenuDocuments(TMainForm* form);
// False (the item stays disabled) while the clone-stamp tool is active or no
// document window exists.
bool RebuildCloneSourceMenu(TMainForm* form);

// Runs the state handler of the top-level menu the item belongs to, with a
// null sender; nothing for an item outside the main menu.
void UpdateMenuStateOf(TMainForm* form, const QAction* item);
// Every top-level handler with a null sender (a palette button asks this
// before running an item).
void UpdateAllMenuStates(TMainForm* form);

// Connects the handlers to the menus' opening and makes the owning menu's
// handler run before a shortcut of the main menu fires (which it then does
// only when its item is enabled); also connects Filter > Run Last Filter.
void ConnectMenuStateHandlers(TMainForm* form);
