/*
 * Menu items, the menu bar and helpers that treat an action's submenu as its list of children. A
 * key press given to IsShortCut is matched by RunShortcut, which walks the tree depth first in
 * menu order. The enabled state set on the top-level items steers that walk too, because a
 * disabled item hides its whole branch from it.
 */
#include "shell/CVMenus.h"

#include <QMenu>

#include <exception>

TCVMenuItem::TCVMenuItem(QObject* owner) : QAction(owner) {}

TCVMainMenu::TCVMainMenu(QWidget* owner) : QMenuBar(owner)
{
    setObjectName(QStringLiteral("MainMenu"));
}

TCVMenuItem* TCVMainMenu::CreateMenuItem()
{
    return new TCVMenuItem(this);
}

namespace {

bool RunShortcut(const QList<QAction*>& items, const QKeySequence& key)
{
    for (QAction* item : items) {
        if (!item->isEnabled())
            continue;
        // An item with a submenu is only a branch: its own shortcut is not compared and it is not
        // triggered.
        if (item->menu() != nullptr) {
            if (RunShortcut(item->menu()->actions(), key))
                return true;
            continue;
        }
        if (!item->isSeparator() && !item->shortcut().isEmpty() && item->shortcut() == key) {
            item->trigger();
            return true;
        }
    }
    return false;
}

} // namespace

bool TCVMainMenu::IsShortCut(const QKeySequence& key)
{
    if (!m_OwnShortcutHandling)
        return false;
    return RunShortcut(actions(), key);
}

void TCVMainMenu::SetAllItemsEnabled(bool enabled)
{
    const QList<QAction*> items = actions();
    for (QAction* item : items)
        item->setEnabled(enabled);
    if (parentWidget() != nullptr)
        update();
}

void TCVMainMenu::EnableAllItems()
{
    try {
        SetAllItemsEnabled(true);
    } catch (...) {
    }
}

void TCVMainMenu::DisableAllItems()
{
    try {
        SetAllItemsEnabled(false);
    } catch (...) {
    }
}

int32_t MenuItemCount(const QAction* item)
{
    return item != nullptr && item->menu() != nullptr ? int32_t(item->menu()->actions().size()) : 0;
}

QAction* MenuItemAt(const QAction* item, int32_t index)
{
    if (index < 0 || index >= MenuItemCount(item))
        return nullptr;
    return item->menu()->actions().at(index);
}

int32_t MenuItemIndexOf(const QAction* item, const QAction* child)
{
    if (item == nullptr || item->menu() == nullptr)
        return -1;
    // The cast only matches the list's element type; the child is not changed.
    return int32_t(item->menu()->actions().indexOf(const_cast<QAction*>(child)));
}

// The item must carry a menu. The index counts the children left after the removal: with A, B, C,
// moving A to 1 gives B, A, C, and an index of 2 or more, or a negative one, puts A last.
void MoveMenuItem(QAction* item, QAction* child, int32_t index)
{
    QMenu* menu = item->menu();
    menu->removeAction(child);
    const QList<QAction*> rest = menu->actions();
    if (index < 0 || index >= rest.size())
        menu->addAction(child);
    else
        menu->insertAction(rest.at(index), child);
}
