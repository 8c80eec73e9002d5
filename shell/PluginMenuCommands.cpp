/*
 * Decides what a plug-in's menu item does and runs the plug-in when it is clicked. A MENUPATH
 * keyword selects one of six handlers; on a click the handler reads the plug-in's index from the
 * item's data and calls RunPlugin with the command, the event recording and the preparation that
 * suit the menu. Filters also feed the last filter kept in PluginManager, which
 * MenuRunLastFilterClick runs again. EnablePluginMenuItems matches the items to the active layer.
 */
#include "shell/PluginMenuCommands.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "operations/PaintFormHelper.h"
#include "shell/CVMenus.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"

#include <QMenu>

namespace {

// The order is that of the names array in ChoosePluginMenuHandlerName, which is indexed by these
// values.
enum THandler : uint8_t { hAbout, hFilter, hMisc, hMiscNoEvent, hImport, hSelection };

struct TKeyword
{
    const char* Keyword;
    THandler Handler;
};

// Needs exactly kPluginMenuKeywordCount rows: with fewer, the last ones would have a null Keyword,
// which PluginMenuKeyword would hand out within its range.
constexpr TKeyword Keywords[kPluginMenuKeywordCount] = {
    {"MENUPATH_INTERNALABOUT", hAbout},      {"MENUPATH_FILE", hMiscNoEvent},
    {"MENUPATH_IMPORT", hImport},            {"MENUPATH_EXPORT", hMiscNoEvent},
    {"MENUPATH_EDIT", hMisc},                {"MENUPATH_IMAGE", hMisc},
    {"MENUPATH_IMAGEADJUSTMENTS", hFilter},  {"MENUPATH_LAYER", hFilter},
    {"MENUPATH_SELECT", hSelection},         {"MENUPATH_FILTER", hFilter},
    {"MENUPATH_FILTERRENDER", hFilter},      {"MENUPATH_FILTERSHARPEN", hFilter},
    {"MENUPATH_FILTERSTYLIZE", hFilter},     {"MENUPATH_FILTERNOISE", hFilter},
    {"MENUPATH_FILTERTEXTURE", hFilter},     {"MENUPATH_FILTERDISTORT", hFilter},
    {"MENUPATH_FILTERBLUR", hFilter},        {"MENUPATH_FILTEROTHER", hFilter},
    {"MENUPATH_VIEW", hMiscNoEvent},         {"MENUPATH_HELP", hMiscNoEvent},
};

THandler HandlerOf(const QString& keyword)
{
    for (int32_t i = kPluginMenuKeywordCount - 1; i >= 0; --i)
        if (keyword == QLatin1String(Keywords[i].Keyword))
            return Keywords[i].Handler;
    // A keyword that is not in the table is treated as a filter.
    return hFilter;
}

// Runs the plug-in of the item's tag through a plug-in run; the run's result code.
int32_t RunPlugin(TCVDocumentWindowAccess* window, int32_t index, int32_t command, bool record, uint16_t prepare,
                  bool* succeeded = nullptr)
{
    TCVPlugInProcessor run(window);
    const bool ok = run.Execute(index, command, record, prepare);
    if (succeeded != nullptr)
        *succeeded = ok;
    return run.ResultCode();
}

TCVDocumentWindowAccess* ActiveWindow()
{
    return GetActiveDocumentForm();
}

uint8_t PixelFormatOf(const TCVLayer* layer)
{
    return layer != nullptr && layer->Bitmap() != nullptr ? layer->Bitmap()->Format() : 0;
}

} // namespace

const char* PluginMenuKeyword(int32_t index)
{
    return index >= 0 && index < kPluginMenuKeywordCount ? Keywords[index].Keyword : nullptr;
}

QString ChoosePluginMenuHandlerName(const QString& keyword)
{
    static const char* const names[] = {"PluginAboutMenuItemClick",       "PluginFilterMenuItemClick",
                                        "PluginMiscMenuItemClick",        "PluginMiscNoEventMenuItemClick",
                                        "PluginImportMenuItemClick",      "PluginSelectionMenuItemClick"};
    return QString::fromLatin1(names[HandlerOf(keyword)]);
}

// The returned handler keeps form as a plain pointer, so the form must outlive the menu item that
// uses it.
TCVPluginMenuHandler ChoosePluginMenuHandler(TMainForm* form, const QString& keyword)
{
    switch (HandlerOf(keyword)) {
    case hAbout:
        return [form](QAction* sender) { PluginAboutMenuItemClick(form, sender); };
    case hMisc:
        return [form](QAction* sender) { PluginMiscMenuItemClick(form, sender); };
    case hMiscNoEvent:
        return [form](QAction* sender) { PluginMiscNoEventMenuItemClick(form, sender); };
    case hImport:
        return [form](QAction* sender) { PluginImportMenuItemClick(form, sender); };
    case hSelection:
        return [form](QAction* sender) { PluginSelectionMenuItemClick(form, sender); };
    case hFilter:
    default:
        return [form](QAction* sender) { PluginFilterMenuItemClick(form, sender); };
    }
}

int32_t PluginMenuItemTag(const QAction* item)
{
    // The type is tested because toInt() gives 0 for missing data, and 0 would pass as the index
    // of a plug-in. With -1 the item counts as having none.
    if (item == nullptr || item->data().typeId() != QMetaType::Int)
        return -1;
    return item->data().toInt();
}

bool IsDirectFilterMenuItem(TMainForm* form, const QAction* item)
{
    QAction* filter = form != nullptr ? form->FindMenuItem(QStringLiteral("MenuFilter")) : nullptr;
    if (filter == nullptr || filter->menu() == nullptr || item == nullptr)
        return false;
    // Looks one submenu deep: an item in Filter or in a submenu of Filter is found, one in a
    // submenu below that is not. The const_cast only serves contains(), which compares pointers.
    const QList<QAction*> direct = filter->menu()->actions();
    if (direct.contains(const_cast<QAction*>(item)))
        return true;
    for (QAction* child : direct)
        if (child->menu() != nullptr && child->menu()->actions().contains(const_cast<QAction*>(item)))
            return true;
    return false;
}

// The about command works without a document, so it passes no window, no preparation and no
// recording.
void PluginAboutMenuItemClick(TMainForm*, QAction* sender)
{
    RunPlugin(nullptr, PluginMenuItemTag(sender), CV_COMMAND_ABOUT, false, 0);
}

// A failed run stores -1, so MenuRunLastFilterClick returns early until another filter succeeds.
void PluginFilterMenuItemClick(TMainForm* form, QAction* sender)
{
    const int32_t tag = PluginMenuItemTag(sender);
    bool succeeded = false;
    RunPlugin(ActiveWindow(), tag, CV_COMMAND_RUN, true, kPrepareFilter, &succeeded);
    // Only filters of the Filter menu itself count as the last filter.
    if (PluginManager != nullptr && IsDirectFilterMenuItem(form, sender))
        PluginManager->SetLastFilter(succeeded ? tag : -1);
}

void PluginMiscMenuItemClick(TMainForm*, QAction* sender)
{
    RunPlugin(ActiveWindow(), PluginMenuItemTag(sender), CV_COMMAND_RUN, true, kPrepareMisc);
}

void PluginMiscNoEventMenuItemClick(TMainForm*, QAction* sender)
{
    RunPlugin(ActiveWindow(), PluginMenuItemTag(sender), CV_COMMAND_RUN, false, kPrepareMisc);
}

void PluginImportMenuItemClick(TMainForm*, QAction* sender)
{
    RunPlugin(ActiveWindow(), PluginMenuItemTag(sender), CV_COMMAND_RUN, false, kPrepareImport);
}

void PluginSelectionMenuItemClick(TMainForm*, QAction* sender)
{
    RunPlugin(ActiveWindow(), PluginMenuItemTag(sender), CV_COMMAND_RUN, true, kPrepareSelection);
}

void MenuRunLastFilterClick(TMainForm*)
{
    TCVPluginManager* manager = PluginManager;
    TCVDocumentWindowAccess* window = ActiveWindow();
    if (manager == nullptr || window == nullptr || manager->LastFilter() < 0)
        return;
    const int32_t last = manager->LastFilter();
    // The stored index no longer names a plug-in; it is forgotten, so later calls stop at the test
    // above.
    if (manager->Plugins().GetItem(last) == nullptr) {
        manager->SetLastFilter(-1);
        return;
    }
    bool succeeded = false;
    const int32_t result = RunPlugin(window, last, CV_COMMAND_RUN_AGAIN, true, kPrepareFilter, &succeeded);
    // A run its preparation declined (-3) keeps the last filter.
    if (!succeeded && result != kRunNotCalled)
        manager->SetLastFilter(-1);
}

// Each format has one bit for layers without impasto and one for layers with it: format 2 uses 1
// and 4, format 3 uses 2 and 8. With flags 5 a format 2 layer fits either way, and a format 3
// layer does not fit. A missing layer and other formats are accepted.
bool PluginSuitsLayer(const TCVLayer* layer, uint8_t flags)
{
    if (layer == nullptr)
        return true;
    const uint8_t format = PixelFormatOf(layer);
    const bool impasto = layer->HasImpasto();
    if (format == 2)
        return (flags & (impasto ? 4 : 1)) != 0;
    if (format == 3)
        return (flags & (impasto ? 8 : 2)) != 0;
    return true;
}

void EnablePluginMenuItems(QAction* menuItem, int32_t first, int32_t last, uint8_t layerFlags)
{
    const int32_t count = MenuItemCount(menuItem);
    if (count == 0 || last < first)
        return;
    TCVPluginManager* manager = PluginManager;
    TPaintForm* window = GetActiveDocumentForm();
    const TCVLayer* layer = window != nullptr ? GetActiveLayer(window->Context()) : nullptr;
    // Clamps the range to the menu: first -2 and last 99 on five items visit 0 to 4.
    for (int32_t i = std::max(first, 0); i <= std::min(last, count - 1); ++i) {
        QAction* item = MenuItemAt(menuItem, i);
        if (MenuItemCount(item) > 0) {
            // A submenu stays usable whatever its items allow, and its whole content is visited,
            // not just first to last.
            item->setEnabled(true);
            EnablePluginMenuItems(item, 0, MenuItemCount(item) - 1, layerFlags);
            continue;
        }
        const int32_t tag = PluginMenuItemTag(item);
        const TCVPluginItem* plugin = manager != nullptr ? manager->Plugins().GetItem(tag) : nullptr;
        if (plugin == nullptr)
            continue;
        // Bit 1 admits bitmap layers and bit 2 text layers. With neither bit set, or without an
        // active layer, the item's state is left alone and the plug-in still gets its menu
        // command.
        if ((layerFlags & 3) != 0 && layer != nullptr) {
            const bool kindFits = ((layerFlags & 1) && layer->Kind() == kLayerKindBitmap)
                                  || ((layerFlags & 2) && layer->Kind() == kLayerKindText);
            const bool enabled = kindFits && PluginSuitsLayer(layer, plugin->LayerFormats);
            if (item->isEnabled() != enabled)
                item->setEnabled(enabled);
            if (!enabled)
                continue;
        }
        // Not reached for items switched off above. manager is not null here, since plugin was
        // found through it.
        manager->RunMenuCommand(CV_COMMAND_MENU_OPENING, tag);
    }
}

void EnableAllPluginMenuItems(QAction* menuItem, uint8_t layerFlags)
{
    EnablePluginMenuItems(menuItem, 0, MenuItemCount(menuItem) - 1, layerFlags);
}
