#pragma once

// Creates the main-menu items of the filter plug-ins and the about entries
// of plug-ins. A plug-in names where its item goes by a menu path: one of
// twenty fixed path names, each bound to a main-menu item or to a category
// submenu of the Filter menu; any other text becomes a category submenu of
// its own in the Filter menu. An item's tag (its data) is the plug-in's list
// index; its click handler comes from the main window's resolver.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
#include "shell/CVMenus.h"

// A plug-in item's click handler; it gets the clicked item.
using TCVPluginMenuHandler = std::function<void(QAction* sender)>;

struct TMenuPathConstant
{
    const char* Path;
    uint32_t Hash;
    QString Caption;        // a category submenu's caption, translated
    const char* MenuItemName;
    const char* InsertBeforeName;
};

class TCVPluginMenuCreator
{
public:
    TCVPluginMenuCreator();

    TCVMainMenu* MainMenu() const { return m_MainMenu.data(); }
    void SetMainMenu(TCVMainMenu* menu) { m_MainMenu = menu; }
    int32_t Counter() const { return m_Counter; }

    void PrepareMenuPaths();
    // Exact, case included; -1 when the path is not a table path.
    int32_t IndexOfMenuPath(const QString& path) const;
    void AddPluginMenuItem(const QString& path, const QString& caption, int32_t pluginIndex);
    // A top-level item of that name, or the first direct child of a
    // top-level item with that name; nullptr when none.
    QAction* FindMenuItem(const QString& name) const;
    TCVPluginMenuHandler GetClickHandler(const QString& path) const;
    static QString StripAmpersand(const QString& caption);
    static const TMenuPathConstant& MenuPath(int32_t index);
    static constexpr int32_t MenuPathCount = 20;

private:
    void AddToCategory(const QString& categoryCaption, QAction* item, const char* insertBeforeName);

    QPointer<TCVMainMenu> m_MainMenu;
    int32_t m_Counter = 0;
};

// The main window's resolver of a menu path keyword to a click handler; set
// at the plug-in start-up step, empty without a plug-in manager.
extern std::function<TCVPluginMenuHandler(const QString& keyword)> PluginMenuHandlerResolver;

// The one creator, made with the plug-in wiring.
extern TCVPluginMenuCreator* PluginMenuCreator;
