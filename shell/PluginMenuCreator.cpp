/*
 * Builds plug-in menu items and puts them into the main menu. AddPluginMenuItem tags each item
 * with the plug-in's list index, connects the handler the resolver picks for its path and looks
 * the path up in a static table. The entry found leads either to an existing menu or, through
 * AddToCategory, to a submenu of the Filter menu that is made when first needed. Lookups compare
 * hashes that PrepareMenuPaths stores, so it has to run before them; the constructor sees to that.
 * Until SetMainMenu has supplied a menu, AddPluginMenuItem adds nothing.
 */
#include "shell/PluginMenuCreator.h"

#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginManager.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "presets/GenericPresetLib.h"
#include "shell/CVMenus.h"

#include <QMenu>

#include <array>

std::function<TCVPluginMenuHandler(const QString& keyword)> PluginMenuHandlerResolver;
TCVPluginMenuCreator* PluginMenuCreator = nullptr;

namespace {

constexpr const char* kAboutPath = "MENUPATH_INTERNALABOUT";

std::array<TMenuPathConstant, TCVPluginMenuCreator::MenuPathCount>& MenuPaths()
{
    // The order counts: AddToCategory takes entry 8 as the Filter menu, and SourceCaption uses the
    // same indexes. Entries 9 to 16 have no menu item name and so become category submenus. Hash
    // stays 0 until PrepareMenuPaths fills it.
    static std::array<TMenuPathConstant, TCVPluginMenuCreator::MenuPathCount> paths = {{
        {"MENUPATH_FILE", 0, QString(), "MenuFile", "MenuSeperator11"},
        {"MENUPATH_IMPORT", 0, QString(), "MenuImport", nullptr},
        {"MENUPATH_EXPORT", 0, QString(), "MenuExport", nullptr},
        {"MENUPATH_EDIT", 0, QString(), "MenuEdit", "MenuSeperator17"},
        {"MENUPATH_IMAGE", 0, QString(), "MenuImage", nullptr},
        {"MENUPATH_IMAGEADJUSTMENTS", 0, QString(), "MenuAdjustments", nullptr},
        {"MENUPATH_LAYER", 0, QString(), "MenuLayer", nullptr},
        {"MENUPATH_SELECT", 0, QString(), "MenuSelect", "MenuSeperator25"},
        {"MENUPATH_FILTER", 0, QString(), "MenuFilter", "MenuSeperator39"},
        {"MENUPATH_FILTERRENDER", 0, QStringLiteral("Rendering-Filter"), nullptr, nullptr},
        {"MENUPATH_FILTERSHARPEN", 0, QStringLiteral("Scharfzeichnungsfilter"), nullptr, nullptr},
        {"MENUPATH_FILTERSTYLIZE", 0, QStringLiteral("Stilfilter"), nullptr, nullptr},
        {"MENUPATH_FILTERNOISE", 0, QStringLiteral("Störungsfilter"), nullptr, nullptr},
        {"MENUPATH_FILTERTEXTURE", 0, QStringLiteral("Strukturfilter"), nullptr, nullptr},
        {"MENUPATH_FILTERDISTORT", 0, QStringLiteral("Verzerrungsfilter"), nullptr, nullptr},
        {"MENUPATH_FILTERBLUR", 0, QStringLiteral("Weichzeichnungsfilter"), nullptr, nullptr},
        {"MENUPATH_FILTEROTHER", 0, QStringLiteral("Sonstige Filter"), nullptr, nullptr},
        {"MENUPATH_VIEW", 0, QString(), "MenuView", nullptr},
        {"MENUPATH_HELP", 0, QString(), "MenuHelp", nullptr},
        {kAboutPath, 0, QString(), "MenuAboutPlugins", nullptr},
    }};
    return paths;
}

// The German source captions, kept for translating again.
const QString& SourceCaption(int32_t index)
{
    // Copied once for all entries, on the first call, which PrepareMenuPaths makes before it
    // overwrites a Caption. A later copy would take translated text for the source.
    static const std::array<QString, TCVPluginMenuCreator::MenuPathCount> captions = [] {
        std::array<QString, TCVPluginMenuCreator::MenuPathCount> c;
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = MenuPaths()[i].Caption;
        return c;
    }();
    return captions[size_t(index)];
}

bool IsHiddenSeparator(const QAction* item)
{
    return item != nullptr && item->isSeparator() && !item->isVisible();
}

} // namespace

TCVPluginMenuCreator::TCVPluginMenuCreator()
{
    PrepareMenuPaths();
}

const TMenuPathConstant& TCVPluginMenuCreator::MenuPath(int32_t index)
{
    return MenuPaths()[size_t(index)];
}

// Can run again after a change of language, since it translates from the kept source captions. It
// changes the table only, not submenus already in the menu.
void TCVPluginMenuCreator::PrepareMenuPaths()
{
    for (int32_t i = 0; i < MenuPathCount; ++i) {
        TMenuPathConstant& entry = MenuPaths()[size_t(i)];
        entry.Hash = HashWideString(QString::fromLatin1(entry.Path));
        const QString& source = SourceCaption(i);
        if (!source.isEmpty())
            entry.Caption = TranslateText(source);
    }
}

// Only hashes are compared, and the first equal one wins. The path is hashed as given, without the
// upper-casing that GetClickHandler applies.
int32_t TCVPluginMenuCreator::IndexOfMenuPath(const QString& path) const
{
    const uint32_t hash = HashWideString(path);
    for (int32_t i = 0; i < MenuPathCount; ++i)
        if (MenuPaths()[size_t(i)].Hash == hash)
            return i;
    return -1;
}

// Each top-level item is tested before its own children, and those before the next top-level item.
// Anything deeper is not found, so the names in the table must lie within these two levels.
QAction* TCVPluginMenuCreator::FindMenuItem(const QString& name) const
{
    if (m_MainMenu == nullptr)
        return nullptr;
    for (QAction* top : m_MainMenu->actions()) {
        if (top->objectName() == name)
            return top;
        for (int32_t i = 0; i < MenuItemCount(top); ++i)
            if (QAction* child = MenuItemAt(top, i); child->objectName() == name)
                return child;
    }
    return nullptr;
}

// Gives an empty function without a manager or resolver, and AddPluginMenuItem then leaves the
// item unconnected. The path is upper-cased because ChoosePluginMenuHandler matches its keywords
// case-sensitively.
TCVPluginMenuHandler TCVPluginMenuCreator::GetClickHandler(const QString& path) const
{
    if (PluginManager == nullptr || !PluginMenuHandlerResolver)
        return {};
    return PluginMenuHandlerResolver(UpperCaseUnits(path));
}

QString TCVPluginMenuCreator::StripAmpersand(const QString& caption)
{
    QString text = caption;
    text.remove(QLatin1Char('&'));
    return text;
}

void TCVPluginMenuCreator::AddPluginMenuItem(const QString& path, const QString& caption, int32_t pluginIndex)
{
    if (m_MainMenu == nullptr || PluginManager == nullptr)
        return;
    const TCVPluginItem* plugin = PluginManager->Plugins().GetItem(pluginIndex);
    if (plugin == nullptr)
        return;
    const bool about = path == QLatin1String(kAboutPath);
    // The suffix gives a plug-in's about item a different hash input from its action item. The
    // counter in the object name keeps items with the same hash apart.
    const uint32_t hash = HashAnsiString(about ? plugin->Id + QByteArrayLiteral("_ABOUT") : plugin->Id);
    auto* item = new TCVMenuItem(m_MainMenu);
    item->setObjectName(QStringLiteral("PluginMenuCreator") + QString::number(hash) + QString::number(m_Counter));
    item->setText(caption);
    item->setData(pluginIndex);
    item->SetShortcutMode(msDynamic);
    // The item is also the connection's context, so the connection ends when the item is
    // destroyed.
    if (TCVPluginMenuHandler handler = GetClickHandler(path))
        QObject::connect(item, &QAction::triggered, item, [item, handler] { handler(item); });
    // MenuItem refers to the plug-in's action item; an about item must not replace it.
    if (!about)
        PluginManager->Plugins().GetItem(pluginIndex)->MenuItem = item;

    const int32_t entry = IndexOfMenuPath(path);
    if (entry < 0) {
        AddToCategory(path, item, nullptr);
    } else if (const TMenuPathConstant& constant = MenuPath(entry); constant.MenuItemName != nullptr) {
        if (QAction* parent = FindMenuItem(QString::fromLatin1(constant.MenuItemName));
            parent != nullptr && parent->menu() != nullptr) {
            QMenu* menu = parent->menu();
            int32_t position = -1;
            if (constant.InsertBeforeName != nullptr)
                position = MenuItemIndexOf(parent, FindMenuItem(QString::fromLatin1(constant.InsertBeforeName)));
            const QList<QAction*> children = menu->actions();
            // Without an anchor the item goes to the end. A hidden separator standing last is
            // shown first, so that it divides the plug-in items from those before them.
            if (position < 0) {
                if (!children.isEmpty() && IsHiddenSeparator(children.last()))
                    children.last()->setVisible(true);
                menu->addAction(item);
            } else {
                // With the anchor at 5 and a hidden separator at 4, the separator is shown and the
                // item takes 5, moving the anchor to 6. The next item goes to 6, so items keep the
                // order in which they were added.
                if (position > 0 && IsHiddenSeparator(children.at(position - 1)))
                    children.at(position - 1)->setVisible(true);
                menu->insertAction(children.at(position), item);
            }
        }
        // A main-menu item that is not there: the plug-in item is placed nowhere.
    } else {
        AddToCategory(constant.Caption, item, "MenuSeperator40");
    }
    // Items that found no place are counted too; the early returns above leave the counter alone.
    ++m_Counter;
}

void TCVPluginMenuCreator::AddToCategory(const QString& categoryCaption, QAction* item, const char* insertBeforeName)
{
    QAction* filter = FindMenuItem(QString::fromLatin1(MenuPath(8).MenuItemName));
    if (filter == nullptr || filter->menu() == nullptr)
        return;
    const QString wanted = UpperCaseUnits(categoryCaption);
    QAction* category = nullptr;
    // An ampersand in a Qt menu text marks the mnemonic, so it is removed before the comparison,
    // which also ignores case.
    for (QAction* child : filter->menu()->actions())
        if (UpperCaseUnits(StripAmpersand(child->text())) == wanted) {
            category = child;
            break;
        }
    // An item with the right caption but no submenu cannot hold entries, so a new submenu is made
    // in that case as well.
    if (category == nullptr || category->menu() == nullptr) {
        auto* submenu = new TCVMenuItem(m_MainMenu);
        submenu->setText(categoryCaption);
        submenu->SetShortcutMode(msNone);
        submenu->setMenu(new QMenu(m_MainMenu));
        QAction* before = nullptr;
        if (insertBeforeName != nullptr)
            for (QAction* child : filter->menu()->actions())
                if (child->objectName() == QLatin1String(insertBeforeName)) {
                    before = child;
                    break;
                }
        // The separator may still be hidden and is shown once a category stands before it. Paths
        // outside the table pass no anchor, so their submenus go to the end of the Filter menu.
        if (before != nullptr) {
            before->setVisible(true);
            filter->menu()->insertAction(before, submenu);
        } else {
            filter->menu()->addAction(submenu);
        }
        category = submenu;
    }
    category->menu()->addAction(item);
}
