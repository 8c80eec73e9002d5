/*
 * Lists the commands that can carry a shortcut (menu items, tools and commands without a menu
 * item) and renders them as one HTML table. The listing functions yield captions with shortcut ids
 * and no key text. BuildPage walks these lists and resolves an id to its key text through
 * MenuShortcutManager only when the row is written, so the page shows the set the manager holds at
 * that moment. Lines are gathered as Windows-1252 bytes, and Export writes them to a file.
 */
#include "shell/MenuShortcutExport.h"

#include "foundation/CVAnsiStrings.h"
#include "foundation/LanguageManager.h"
#include "shell/CVMenus.h"
#include "shell/MenuShortcutManager.h"
#include "tools/ToolManager.h"

#include <QMenu>
#include <QMenuBar>

// Drops the single '&' that marks a hot key and turns a doubled "&&" into one literal '&': "Save
// && &Close" becomes "Save & Close". A lone '&' at the end is dropped too.
QString StripHotKeyMarks(const QString& caption)
{
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // The length test keeps the look-ahead inside the string. The increment consumes the
            // second '&' of a pair, so it is not taken for the start of another mark: "&&&x" gives
            // "&x".
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                result += caption[++i];
            continue;
        }
        result += caption[i];
    }
    return result;
}

namespace {

// An action whose submenu is empty counts as having no sub-items, so it can still pass as a
// command.
bool HasSubItems(const QAction* item)
{
    return item->menu() != nullptr && !item->menu()->actions().isEmpty();
}

} // namespace

// Accepts only a TCVMenuItem in msDynamic mode that opens no filled submenu and is no separator,
// whether by flag or by the caption "-". The cast yields null for a plain QAction, so the null
// test has to stay ahead of the ShortcutMode call.
bool IsShortcutMenuCommand(const QAction* item)
{
    const auto* menuItem = qobject_cast<const TCVMenuItem*>(item);
    return menuItem != nullptr && menuItem->ShortcutMode() == msDynamic && !HasSubItems(item) && !item->isSeparator()
           && item->text() != QLatin1String("-");
}

// Covers two levels below the menu bar: items of a top menu and items of their submenus. A deeper
// submenu is left out with its contents, because an item with sub-items fails
// IsShortcutMenuCommand. Top menus and groups are kept even when no command in them qualifies;
// they carry id 0 and the group flag. A null menu gives an empty list.
std::vector<TShortcutMenuEntry> ListShortcutMenus(const QMenuBar* menu)
{
    std::vector<TShortcutMenuEntry> result;
    if (menu == nullptr)
        return result;
    // The id is derived from the object name, not the caption, so changing an action's object name
    // changes the id its shortcut is looked up by.
    auto leaf = [](const QAction* item) {
        return TShortcutMenuEntry {StripHotKeyMarks(item->text()), MenuItemShortcutId(item->objectName()), false, {}};
    };
    for (const QAction* top : menu->actions()) {
        TShortcutMenuEntry entry {StripHotKeyMarks(top->text()), 0, true, {}};
        if (top->menu() != nullptr)
            for (const QAction* item : top->menu()->actions()) {
                if (HasSubItems(item)) {
                    TShortcutMenuEntry group {StripHotKeyMarks(item->text()), 0, true, {}};
                    for (const QAction* child : item->menu()->actions())
                        if (IsShortcutMenuCommand(child))
                            group.Items.push_back(leaf(child));
                    entry.Items.push_back(std::move(group));
                } else if (IsShortcutMenuCommand(item)) {
                    entry.Items.push_back(leaf(item));
                }
            }
        result.push_back(std::move(entry));
    }
    return result;
}

// Keeps the tool manager's order and takes only tools flagged tfShortcut. Without a tool manager
// the list is empty.
std::vector<TShortcutCommandEntry> ListShortcutTools()
{
    std::vector<TShortcutCommandEntry> result;
    if (ToolManager == nullptr)
        return result;
    for (int32_t i = 0; i < ToolManager->Count(); ++i) {
        const TCVGenericTool* tool = ToolManager->Tool(i);
        if (tool->Flags() & tfShortcut)
            result.push_back({tool->Caption(), ToolShortcutId(tool->ToolName())});
    }
    return result;
}

// Ids are made from the slot index, not the position in the result, so skipped slots do not shift
// them: with only slots 0 and 2 named, the two entries carry the ids of slots 0 and 2.
std::vector<TShortcutCommandEntry> ListShortcutCustomCommands()
{
    std::vector<TShortcutCommandEntry> result;
    if (MenuShortcutManager == nullptr)
        return result;
    // Slots that no owner has registered (yet) are not commands.
    for (int32_t i = 0; i < MenuShortcutManager->GetCustomCommandCount(); ++i)
        if (const QString name = MenuShortcutManager->GetCustomCommandName(i); !name.isEmpty())
            result.push_back({name, CustomCommandShortcutId(i)});
    return result;
}

// Works in one pass over the input, so the '&' of an inserted entity is never escaped again: "a<b
// & c" becomes "a&lt;b &amp; c". Text that already holds entities would be escaped a second time.
QString TMenuShortcutHTMLExport::EscapeText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': result += QStringLiteral("&amp;"); break;
        case '"': result += QStringLiteral("&quot;"); break;
        case '<': result += QStringLiteral("&lt;"); break;
        case '>': result += QStringLiteral("&gt;"); break;
        case 0xE4: result += QStringLiteral("&auml;"); break;
        case 0xC4: result += QStringLiteral("&Auml;"); break;
        case 0xF6: result += QStringLiteral("&ouml;"); break;
        case 0xD6: result += QStringLiteral("&Ouml;"); break;
        case 0xFC: result += QStringLiteral("&uuml;"); break;
        case 0xDC: result += QStringLiteral("&Uuml;"); break;
        case 0xDF: result += QStringLiteral("&szlig;"); break;
        default: result += c; break;
        }
    }
    return result;
}

namespace {

// Converts each line to bytes as it is added. The one-argument Add takes finished markup and
// escapes nothing, so captions and other variable text belong in the three-argument form, which
// escapes only the middle part.
class TPageLines
{
public:
    void Add(const QString& line) { m_Lines << WideToWin1252(line); }
    // A line with one text between a fixed head and tail.
    void Add(const char* head, const QString& text, const char* tail)
    {
        Add(QString::fromLatin1(head) + TMenuShortcutHTMLExport::EscapeText(text) + QString::fromLatin1(tail));
    }
    QList<QByteArray> Lines() const { return m_Lines; }

private:
    QList<QByteArray> m_Lines;
};

QString ShortcutTextOf(int32_t id)
{
    if (MenuShortcutManager == nullptr)
        return {};
    return MenuShortcutManager->ItemShortCutText(MenuShortcutManager->IndexOfId(id));
}

// The shortcut cell: the text, or a blank when the command has none.
void AddShortcutCell(TPageLines& page, int32_t id)
{
    const QString text = ShortcutTextOf(id);
    // The blank goes through the unescaped Add, since escaping would turn "&nbsp;" into visible
    // text.
    if (text.isEmpty())
        page.Add(QStringLiteral("\t\t\t<td class=\"shortcutcols\">&nbsp;</td>"));
    else
        page.Add("\t\t\t<td class=\"shortcutcols\">", text, "</td>");
}

// The heading cells span 3 + 1 + 1 columns, matching the five-column title row above them. Rows
// added elsewhere must also total five to stay aligned.
void AddSection(TPageLines& page, const QString& title, const QString& first, const QString& second)
{
    page.Add(QStringLiteral("\t\t<tr>"));
    page.Add(QStringLiteral("\t\t\t<td colspan=\"5\">"));
    page.Add("\t\t\t<h2>&nbsp;</h2><h2>", title, "</h2>");
    page.Add(QStringLiteral("\t\t\t</td>"));
    page.Add(QStringLiteral("\t\t</tr>"));
    page.Add(QStringLiteral("\t\t<tr>"));
    page.Add("\t\t\t<th colspan=\"3\" align=\"left\">", first, "</th>");
    page.Add(QStringLiteral("\t\t\t<th width=\"75\"></th>"));
    page.Add("\t\t\t<th align=\"left\">", second, "</th>");
    page.Add(QStringLiteral("\t\t</tr>"));
}

// Columns add up as 1 indent + 2 caption + 1 spacer + 1 shortcut. The caption spans two because
// rows inside a group use the first of them as a further indent.
void AddFirstLevelRow(TPageLines& page, const QString& caption, int32_t id)
{
    page.Add(QStringLiteral("\t\t<tr>"));
    page.Add(QStringLiteral("\t\t\t<td width=\"40\"></td>"));
    page.Add("\t\t\t<td class=\"shortcutcols\" colspan=\"2\" valign=\"top\">", caption, "</td>");
    page.Add(QStringLiteral("\t\t\t<td class=\"shortcutcols\" width=\"75\">&nbsp;</td>"));
    AddShortcutCell(page, id);
    page.Add(QStringLiteral("\t\t</tr>"));
}

} // namespace

// Builds the whole page in memory, without touching a file. A section with nothing to list, such
// as the menus for a null menu bar, still gets its title and column headings.
QList<QByteArray> TMenuShortcutHTMLExport::BuildPage(const QMenuBar* menu)
{
    TPageLines page;
    const QString title = TranslateText(QStringLiteral("Corvenna Tastaturbefehle"));
    page.Add(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"));
    page.Add(QStringLiteral("<html>"));
    page.Add(QStringLiteral("\t<head>"));
    page.Add(QStringLiteral("\t\t<meta http-equiv=\"content-type\" content=\"text/html;charset=iso-8859-1\">"));
    page.Add(QStringLiteral("\t\t<meta name=\"generator\" content=\"Corvenna Studio\">"));
    page.Add("\t\t<title>", title, "</title>");
    page.Add(QStringLiteral("\t\t<style type=\"text/css\" media=\"screen\"><!-- .shortcutcols {border-bottom: thin solid "
                            "gray }.superscript { font-size:small; vertical-align:super; }body{font-family:Arial, "
                            "Helvetica, Geneva, Swiss, SunSans-Normal} -->"));
    page.Add(QStringLiteral("\t\t</style>"));
    page.Add(QStringLiteral("\t</head>"));
    page.Add(QStringLiteral("\t<body bgcolor=\"#ffffff\">"));
    page.Add("\t\t<h1>", title, "</h1>");
    page.Add(QStringLiteral("\t\t<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"));

    const QString command = TranslateText(QStringLiteral("Befehl"));
    const QString shortcut = TranslateText(QStringLiteral("Tastaturbefehl"));
    AddSection(page, TranslateText(QStringLiteral("Anwendungsmenüs")), command, shortcut);
    for (const TShortcutMenuEntry& top : ListShortcutMenus(menu)) {
        page.Add(QStringLiteral("\t\t<tr>"));
        page.Add("\t\t\t<td colspan=\"5\" bgcolor=\"#cccccc\">", top.Caption, "</td>");
        page.Add(QStringLiteral("\t\t</tr>"));
        for (const TShortcutMenuEntry& item : top.Items) {
            // The flag decides, not whether Items is filled, so a group without commands is still
            // written as a heading row and not as a command with id 0.
            if (!item.Group) {
                AddFirstLevelRow(page, item.Caption, item.Id);
                continue;
            }
            page.Add(QStringLiteral("\t\t<tr>"));
            page.Add(QStringLiteral("\t\t\t<td width=\"40\"></td>"));
            page.Add("\t\t\t<td colspan=\"3\">", item.Caption, "</td>");
            page.Add(QStringLiteral("\t\t\t<td></td>"));
            page.Add(QStringLiteral("\t\t</tr>"));
            // Group members split the caption's two columns into an indent and the text, so they
            // sit one step deeper than first-level commands while their shortcuts stay in the
            // fifth column.
            for (const TShortcutMenuEntry& child : item.Items) {
                page.Add(QStringLiteral("\t\t<tr>"));
                page.Add(QStringLiteral("\t\t\t<td width=\"40\"></td>"));
                page.Add(QStringLiteral("\t\t\t<td align=\"right\" width=\"40\">&nbsp;</td>"));
                page.Add("\t\t\t<td class=\"shortcutcols\">", child.Caption, "</td>");
                page.Add(QStringLiteral("\t\t\t<td class=\"shortcutcols\" width=\"75\">&nbsp;</td>"));
                AddShortcutCell(page, child.Id);
                page.Add(QStringLiteral("\t\t</tr>"));
            }
        }
    }
    AddSection(page, TranslateText(QStringLiteral("Werkzeuge")), TranslateText(QStringLiteral("Werkzeug")), shortcut);
    for (const TShortcutCommandEntry& tool : ListShortcutTools())
        AddFirstLevelRow(page, tool.Caption, tool.Id);
    AddSection(page, TranslateText(QStringLiteral("Sonstige Befehle")), command, shortcut);
    for (const TShortcutCommandEntry& entry : ListShortcutCustomCommands())
        AddFirstLevelRow(page, entry.Caption, entry.Id);
    page.Add(QStringLiteral("\t\t</table>"));
    page.Add(QStringLiteral("\t</body>"));
    page.Add(QStringLiteral("</html>"));
    return page.Lines();
}

// The page is complete before the writer is created, and its lines are already encoded, so they
// are passed on as they are.
void TMenuShortcutHTMLExport::Export(const QString& fileName, const QMenuBar* menu)
{
    const QList<QByteArray> lines = BuildPage(menu);
    TCVAnsiTextFileWriter writer(fileName);
    for (const QByteArray& line : lines)
        writer.WriteLine(line);
    writer.Close();
}
