#pragma once

// The program's menu classes. A menu item is an action; an item with
// sub-items carries a menu of its own, whose actions are its children in
// order. Every item the main menu creates is a TCVMenuItem, so that the
// keyboard-shortcut manager can read its shortcut mode.

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>

#include <cstdint>

class QMenu;

enum TCVMenuShortcutMode : uint8_t {
    msDynamic = 0,
    msStatic = 1,
    msNone = 2,
};

class TCVMenuItem : public QAction
{
    Q_OBJECT

public:
    explicit TCVMenuItem(QObject* owner = nullptr);

    TCVMenuShortcutMode ShortcutMode() const { return m_ShortcutMode; }
    void SetShortcutMode(TCVMenuShortcutMode mode) { m_ShortcutMode = mode; }

private:
    TCVMenuShortcutMode m_ShortcutMode = msDynamic;
};

class TCVMainMenu : public QMenuBar
{
    Q_OBJECT

public:
    explicit TCVMainMenu(QWidget* owner = nullptr);

    // A new item owned by the menu.
    TCVMenuItem* CreateMenuItem();

    bool OwnShortcutHandling() const { return m_OwnShortcutHandling; }
    void SetOwnShortcutHandling(bool value) { m_OwnShortcutHandling = value; }

    // False while the menu's own shortcut handling is off. Otherwise the
    // first enabled item of the menu tree that carries the key runs, and the
    // answer is whether one did.
    bool IsShortCut(const QKeySequence& key);

    // Sets the enabled state of every top-level item, then redraws the bar
    // once when it belongs to a window.
    void SetAllItemsEnabled(bool enabled);
    // Both swallow every exception.
    void EnableAllItems();
    void DisableAllItems();

private:
    bool m_OwnShortcutHandling = true;
};

// The children of an item: the actions of its menu, none without a menu.
int32_t MenuItemCount(const QAction* item);
QAction* MenuItemAt(const QAction* item, int32_t index);
// The position of the child within the item's menu; -1 when it is not there.
int32_t MenuItemIndexOf(const QAction* item, const QAction* child);
// Moves the child to the position among the item's children.
void MoveMenuItem(QAction* item, QAction* child, int32_t index);
