#pragma once

// The HTML page of the shortcut set in use: the main menu's commands, the
// tools and the commands without a menu item, each with its shortcut.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class QAction;
class QMenuBar;

// A caption without its "&" hot-key marks ("&&" stands for one "&").
QString StripHotKeyMarks(const QString& caption);

// The menu commands a shortcut can be given to, as the editor and the page
// list them: per top-level menu its dynamic leaves (captions other than "-")
// and its items with sub-items, each holding its own dynamic leaves.
struct TShortcutMenuEntry
{
    QString Caption;            // without hot-key marks
    int32_t Id = 0;             // of a command
    bool Group = false;         // an item with sub-items
    std::vector<TShortcutMenuEntry> Items;
};
std::vector<TShortcutMenuEntry> ListShortcutMenus(const QMenuBar* menu);
// Whether the item is a command that can carry a set's shortcut.
bool IsShortcutMenuCommand(const QAction* item);

// A command without a menu item or a tool, as the editor and the page list them.
struct TShortcutCommandEntry
{
    QString Caption;
    int32_t Id = 0;
};
// The tools that offer a shortcut, in tool order.
std::vector<TShortcutCommandEntry> ListShortcutTools();
// The registered commands without a menu item, in index order.
std::vector<TShortcutCommandEntry> ListShortcutCustomCommands();

class TMenuShortcutHTMLExport
{
public:
    // The text as the page carries it: '&', '"', '<', '>' and the German
    // umlauts and sharp s as entities.
    static QString EscapeText(const QString& text);
    // The page's lines for the manager's current set and the menu.
    static QList<QByteArray> BuildPage(const QMenuBar* menu);
    // Writes the page (Windows-1252, CR LF) through a temporary file; throws on failure.
    static void Export(const QString& fileName, const QMenuBar* menu);
};
