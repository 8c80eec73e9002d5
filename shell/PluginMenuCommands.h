#pragma once

// The main window's side of the plug-in menu items: the resolver that picks
// an item's click handler by its menu-path keyword, the six plug-in handlers
// with their preparation sets, Filter > Run Last Filter and the last-filter
// bookkeeping, and the enabling of plug-in items by the active layer.

#include "shell/PluginMenuCreator.h"

#include <QString>

#include <cstdint>

class QAction;
class TCVLayer;
class TMainForm;

// The keyword table (index 0 to 19) of ChoosePluginMenuHandler.
inline constexpr int32_t kPluginMenuKeywordCount = 20;
const char* PluginMenuKeyword(int32_t index);

// The handler of a plug-in menu item by its keyword: the table is searched
// from index 19 down to 0, exact and case-sensitive; the filter handler when
// none matches. The handler is bound to the main window.
TCVPluginMenuHandler ChoosePluginMenuHandler(TMainForm* form, const QString& keyword);
// The handler's name as the table gives it (for tests and the resolver).
QString ChoosePluginMenuHandlerName(const QString& keyword);

// Preparation sets of the handlers.
inline constexpr uint16_t kPrepareFilter = 0x007D;
inline constexpr uint16_t kPrepareMisc = 0x0008;
inline constexpr uint16_t kPrepareImport = 0x008A;
inline constexpr uint16_t kPrepareSelection = 0x0149;

// The six handlers: each runs the plug-in whose index is the item's tag.
void PluginAboutMenuItemClick(TMainForm* form, QAction* sender);
void PluginFilterMenuItemClick(TMainForm* form, QAction* sender);
void PluginMiscMenuItemClick(TMainForm* form, QAction* sender);
void PluginMiscNoEventMenuItemClick(TMainForm* form, QAction* sender);
void PluginImportMenuItemClick(TMainForm* form, QAction* sender);
void PluginSelectionMenuItemClick(TMainForm* form, QAction* sender);
void MenuRunLastFilterClick(TMainForm* form);

// The plug-in index an item carries as its tag; -1 when it carries none.
int32_t PluginMenuItemTag(const QAction* item);
// Whether the item lies directly in the Filter menu or in one of its direct submenus.
bool IsDirectFilterMenuItem(TMainForm* form, const QAction* item);

// Suitability flags: 1 RGB, 2 BGRA, 4 RGB with impasto, 8 BGRA with impasto.
bool PluginSuitsLayer(const TCVLayer* layer, uint8_t flags);
// Visits the menu's children first..last (inclusive) with the layer flags
// (bit 1: bitmap layers, bit 2: text layers; 0: the plug-ins decide).
void EnablePluginMenuItems(QAction* menuItem, int32_t first, int32_t last, uint8_t layerFlags);
void EnableAllPluginMenuItems(QAction* menuItem, uint8_t layerFlags);
