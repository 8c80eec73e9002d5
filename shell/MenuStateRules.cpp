/*
 * Decides which commands of the main window can be used, and what they are called, from the state
 * at the moment a menu opens or a shortcut key is pressed. ConnectMenuStateHandlers ties the
 * handlers to the menus and installs the key filter; the table TopMenus links each top-level menu
 * with its handler for opening, for shortcuts and for a full update. A handler takes a TState
 * snapshot, sets a broad default for its menu and then corrects single items by object name. Items
 * keep their state between calls, so a handler has to write both outcomes of a condition.
 */
#include "shell/MenuStateRules.h"

#include "foundation/ui/ErrorDialogs.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginManager.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "history/StoredSelectionLib.h"
#include "history/UndoRedoManager.h"
#include "operations/LayerMergeLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "shell/CVMenus.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/PluginMenuCommands.h"
#include "shell/SessionManager.h"
#include "shell/FileMRUManager.h"
#include "shell/ShellSeams.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace {

// The clone-stamp tool's index in the tool manager.
constexpr int32_t kCloneStampToolIndex = 15;

QAction* Item(TMainForm* form, const char* name)
{
    return form->FindMenuItem(QString::fromLatin1(name));
}

// A name without an item is ignored, so handlers need not check that every item exists. An item
// already in the wanted state is not touched.
void Enable(TMainForm* form, const char* name, bool enabled)
{
    if (QAction* item = Item(form, name); item != nullptr && item->isEnabled() != enabled)
        item->setEnabled(enabled);
}

void Check(TMainForm* form, const char* name, bool checked)
{
    if (QAction* item = Item(form, name)) {
        // A check mark only takes effect on a checkable action, so this comes before setChecked.
        item->setCheckable(true);
        item->setChecked(checked);
    }
}

// The German text is what goes into the translation lookup, so a changed literal also changes what
// is looked up.
void Caption(TMainForm* form, const char* name, const QString& german)
{
    if (QAction* item = Item(form, name))
        item->setText(TranslateText(german));
}

bool ToolBusy()
{
    return SessionManager != nullptr && SessionManager->ToolOperationBusy();
}

// No tool operation is busy and the program runs.
bool Ready()
{
    return SessionManager != nullptr && !ToolBusy() && SessionManager->ApplicationState() == 1;
}

bool Locked()
{
    return SeamCall(ShellSeams.MenuState.ActiveEventsLocked, false);
}

int32_t IndexOf(TMainForm* form, const char* menu, const char* child)
{
    return MenuItemIndexOf(Item(form, menu), Item(form, child));
}

// The plug-in items of a menu after the named separator up to the end.
void RefreshPluginsAfter(TMainForm* form, const char* menu, const char* separator, uint8_t layerFlags)
{
    // Both bounds are inclusive. With the separator at index 4 of a menu of 9 items, the range is
    // 5 to 8.
    QAction* item = Item(form, menu);
    EnablePluginMenuItems(item, IndexOf(form, menu, separator) + 1, MenuItemCount(item) - 1, layerFlags);
}

// ... between two separators.
void RefreshPluginsBetween(TMainForm* form, const char* menu, const char* from, const char* to, uint8_t layerFlags)
{
    // Both separators are left out: at indexes 3 and 7 they give the range 4 to 6.
    EnablePluginMenuItems(Item(form, menu), IndexOf(form, menu, from) + 1, IndexOf(form, menu, to) - 1, layerFlags);
}

// What the rules read of the active document window.
struct TState
{
    TPaintForm* Doc = nullptr;
    TCVDocumentContext* Context = nullptr;
    TCVLayer* Layer = nullptr;
    // Stays -1 while there is no active layer. A handler that finds a specific kind here can
    // therefore use Layer without a null check.
    int32_t Kind = -1;
    uint8_t Format = 0;
    bool Sel = false;
    int32_t LayerCount = 0;

    TState()
    {
        // The constructor reads everything once, so a handler decides all its items on the same
        // values. Without a document window it stops here and the defaults remain: null pointers,
        // no selection and zero layers.
        Doc = GetActiveDocumentForm();
        if (Doc == nullptr)
            return;
        Context = Doc->Context();
        Layer = GetActiveLayer(Context);
        if (Layer != nullptr) {
            Kind = Layer->Kind();
            // A layer without a bitmap reports format 0, the same as no layer at all.
            Format = Layer->Bitmap() != nullptr ? Layer->Bitmap()->Format() : 0;
        }
        Sel = HasSelection(Context);
        LayerCount = GetLayerCount(Context);
    }
};

void ConnectOpening(TMainForm* form, const char* name, void (*handler)(TMainForm*, QObject*))
{
    QAction* item = Item(form, name);
    if (item == nullptr || item->menu() == nullptr)
        return;
    // The action may be destroyed before its menu emits the signal, and the guarded pointer then
    // turns null and the handler is not called. Passing the action as sender is what tells the
    // handler that the menu is really opening, so that it also refreshes the plug-in items.
    QPointer<QAction> guarded(item);
    QObject::connect(item->menu(), &QMenu::aboutToShow, form, [form, guarded, handler] {
        if (guarded != nullptr)
            handler(form, guarded);
    });
}

// Context menus are looked up as pop-up menus rather than as items, and their handlers take no
// sender. Using the form as context object ends the connection when the form is destroyed.
void ConnectPopup(TMainForm* form, const char* name, void (*handler)(TMainForm*))
{
    if (QMenu* menu = form->FindPopupMenu(QString::fromLatin1(name)))
        QObject::connect(menu, &QMenu::aboutToShow, form, [form, handler] { handler(form); });
}

struct TTopMenu
{
    const char* Name;
    void (*Handler)(TMainForm*, QObject*);
};

// The names must equal the object names of the top-level actions, because UpdateMenuStateOf finds
// the handler by comparing them.
const TTopMenu TopMenus[] = {
    {"MenuFile", &MenuFileClick},     {"MenuEdit", &MenuEditClick},     {"MenuImage", &MenuImageClick},
    {"MenuLayer", &MenuLayerClick},   {"MenuSelect", &MenuSelectClick}, {"MenuFilter", &MenuFilterClick},
    {"MenuView", &MenuViewClick},     {"MenuWindow", &MenuWindowClick}, {"MenuHelp", &MenuHelpClick},
};

// The top-level item the item lies below; nullptr when it is not in the main menu.
QAction* TopLevelOf(TMainForm* form, const QAction* item)
{
    // Searches depth first through submenus of any depth. The lambda calls itself through the
    // std::function, which it captures by reference, so it must not outlive this call.
    std::function<bool(const QAction*)> contains = [&](const QAction* parent) {
        for (int32_t i = 0; i < MenuItemCount(parent); ++i) {
            const QAction* child = MenuItemAt(parent, i);
            if (child == item || contains(child))
                return true;
        }
        return false;
    };
    for (QAction* top : form->MainMenu()->actions())
        if (top == item || contains(top))
            return top;
    return nullptr;
}

// An item of the main menu that carries the key, enabled or not.
QAction* FindShortcutItem(const QList<QAction*>& items, const QKeySequence& key)
{
    for (QAction* item : items) {
        // An item with a submenu is only descended into and its own shortcut is not compared. The
        // first match in menu order wins.
        if (item->menu() != nullptr) {
            if (QAction* found = FindShortcutItem(item->menu()->actions(), key))
                return found;
            continue;
        }
        if (!item->isSeparator() && !item->shortcut().isEmpty() && item->shortcut() == key)
            return item;
    }
    return nullptr;
}

// Before the shortcut system looks for the action of a key, the state of the
// menu that holds it is brought up to date, so that a disabled command does
// not run by its key.
class TMenuStateShortcutFilter : public QObject
{
public:
    // The form becomes the parent, so the filter is deleted together with the form that it points
    // to.
    explicit TMenuStateShortcutFilter(TMainForm* form) : QObject(form), m_Form(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride before it looks for a matching shortcut, which leaves time to
        // correct the enabled state of the item.
        if (event->type() == QEvent::ShortcutOverride && m_Form->MainMenu() != nullptr) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Keys of the numeric pad carry an extra modifier that a menu shortcut normally lacks.
            // Removing it lets Ctrl and the pad's plus key match a shortcut stored as Ctrl++.
            const QKeySequence sequence(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
            if (QAction* item = FindShortcutItem(m_Form->MainMenu()->actions(), sequence)) {
                // An exception must not travel through Qt's event delivery, so a failed update is
                // dropped and the item keeps the state it had.
                try {
                    UpdateMenuStateOf(m_Form, item);
                } catch (...) {
                }
            }
        }
        // The event is passed on in every case: this class only updates state and leaves running
        // the command to Qt.
        return QObject::eventFilter(watched, event);
    }

private:
    TMainForm* m_Form;
};

} // namespace

void SetMenuItemsEnabled(QAction* menuItem, bool enabled)
{
    for (int32_t i = 0; i < MenuItemCount(menuItem); ++i)
        if (QAction* child = MenuItemAt(menuItem, i); child->isEnabled() != enabled)
            child->setEnabled(enabled);
}

void SetPopupMenuItemsEnabled(QMenu* menu, bool enabled)
{
    if (menu == nullptr)
        return;
    // Separators are actions too and are switched along with the other items.
    for (QAction* child : menu->actions())
        if (child->isEnabled() != enabled)
            child->setEnabled(enabled);
}

void MenuFileClick(TMainForm* form, QObject* sender)
{
    QAction* file = Item(form, "MenuFile");
    if (!Ready()) {
        SetMenuItemsEnabled(file, false);
        return;
    }
    const TState s;
    const bool doc = s.Doc != nullptr;
    const bool locked = Locked();
    // These need no document. They are enabled explicitly because an earlier call in the state
    // that is not ready may have disabled the whole menu, and this handler does not enable
    // everything first as most others do.
    for (const char* name : {"MenuNew", "MenuOpen", "MenuOpenEvent", "MenuPageSetup", "MenuQuit"})
        Enable(form, name, true);
    Enable(form, "MenuRecentFiles", SessionManager != nullptr && SessionManager->FileMRU()->Count() > 0);
    for (const char* name : {"MenuClone", "MenuCloseChild", "MenuPrintWithPreview", "MenuPrint"})
        Enable(form, name, doc);
    // The call refills the submenu as a side effect, and its result says whether the submenu can
    // be used.
    Enable(form, "MenuCloneSource", RebuildCloneSourceMenu(form));
    // The order of the conditions matters: the modified state is asked only for an existing
    // document. Save and iterative save share the result, while Save As also works on an
    // unmodified document.
    const bool save = !locked && doc && IsDocumentModified(s.Doc) != 0;
    Enable(form, "MenuSave", save);
    Enable(form, "MenuSaveAs", !locked && doc);
    Enable(form, "MenuIterativeSave", save);
    Enable(form, "MenuSaveEvent", !locked && doc && SeamCall(ShellSeams.MenuState.HasSavableEvents, false));
    Enable(form, "MenuImport", MenuItemCount(Item(form, "MenuImport")) > 0);
    Enable(form, "MenuExport", !locked && doc && MenuItemCount(Item(form, "MenuExport")) > 0);
    // Only a real opening of the menu reaches the plug-ins; updates for a shortcut or a palette
    // button pass null and stop before this.
    if (sender != nullptr)
        RefreshPluginsBetween(form, "MenuFile", "MenuSeperator35", "MenuSeperator11", 0);
}

void MenuEditClick(TMainForm* form, QObject* sender)
{
    QAction* edit = Item(form, "MenuEdit");
    const TState s;
    TCVUndoRedoManager* history = GetDocumentUndoManager(s.Doc);
    if (s.Doc == nullptr || history == nullptr || !Ready()) {
        SetMenuItemsEnabled(edit, false);
        // These three commands need neither a document nor a history, so they are switched back on
        // after the whole menu was disabled, unless a tool operation is busy.
        const bool idle = !ToolBusy();
        for (const char* name : {"MenuShortcutsEditor", "MenuPresetManager", "MenuPreferences"})
            Enable(form, name, idle);
        return;
    }
    const bool locked = Locked();
    // Everything starts enabled and the code below turns off what does not apply. An item not
    // named below therefore stays enabled, as do Undo and Redo in the branches that only set their
    // text.
    SetMenuItemsEnabled(edit, true);
    // Undo names the step at the current index and Redo the one after it. With 5 steps and index
    // 2, Undo shows step 2 and Redo step 3. At index 4 the next index 5 is not below the count, so
    // Redo is disabled; at index 0 Undo is.
    const int32_t current = history->CurrentIndex();
    if (current <= 0) {
        Enable(form, "MenuUndo", false);
        Caption(form, "MenuUndo", QStringLiteral("Rückgängig"));
    } else if (QAction* undo = Item(form, "MenuUndo")) {
        const TCVHistoryItem* step = history->GetStep(current);
        undo->setText(FormatMessageText(TranslateText(QStringLiteral("Rückgängig: %s")),
                                        {step != nullptr ? step->Caption : QString()}));
    }
    if (const TCVHistoryItem* next = history->GetStep(current + 1); next != nullptr && current + 1 < history->StepCount()) {
        if (QAction* redo = Item(form, "MenuRedo"))
            redo->setText(FormatMessageText(TranslateText(QStringLiteral("Wiederherstellen: %s")), {next->Caption}));
    } else {
        // The plain caption has to be restored, otherwise the name of an earlier step would remain
        // in the menu.
        Enable(form, "MenuRedo", false);
        Caption(form, "MenuRedo", QStringLiteral("Wiederherstellen"));
    }
    const bool cut = !locked && s.Sel && s.Kind == kLayerKindBitmap;
    Enable(form, "MenuCut", cut);
    // Copy accepts layer kinds that Cut refuses, but not groups. It also needs a selection that
    // covers some area of the layer: bounds with Left 10 and Right 10 have no width, so Copy is
    // disabled.
    bool copy = !locked && s.Sel && s.Layer != nullptr && s.Kind != kLayerKindGroup;
    if (copy) {
        TFGERect bounds {};
        GetLayerSelectionBoundsOf(s.Context, s.Layer, bounds);
        copy = bounds.Left < bounds.Right && bounds.Top < bounds.Bottom;
    }
    Enable(form, "MenuCopy", copy);
    Enable(form, "MenuCopyImage", s.Sel && s.LayerCount > 1);
    // Delete needs what Cut needs, and a layer of format 3 must also have neither lock bit 2 nor 4
    // set. Locks of 1 give 1 & 6 = 0 and allow it; locks of 5 give 4 and forbid it. The Cut
    // condition already implies a layer, so the pointer can be used here.
    Enable(form, "MenuDelete", cut && (s.Format != 3 || (s.Layer->Locks() & (2 | 4)) == 0));
    const bool clipboard = SeamCall(ShellSeams.MenuState.ClipboardHasContent, false);
    Enable(form, "MenuPaste", clipboard);
    Enable(form, "MenuPurgeClipboard", clipboard);
    // A single step does not count as history to purge. The combined purge command needs just one
    // of its two parts to be available.
    const bool purgeHistory = history->StepCount() > 1;
    Enable(form, "MenuPurgeHistory", purgeHistory);
    Enable(form, "MenuPurgeAll", clipboard || purgeHistory);
    if (sender != nullptr)
        RefreshPluginsBetween(form, "MenuEdit", "MenuSeperator36", "MenuSeperator17", 0);
}

void MenuImageClick(TMainForm* form, QObject* sender)
{
    QAction* image = Item(form, "MenuImage");
    const TState s;
    if (s.Doc == nullptr || !Ready()) {
        SetMenuItemsEnabled(image, false);
        return;
    }
    SetMenuItemsEnabled(image, true);
    const bool bitmap = s.Kind == kLayerKindBitmap;
    // A submenu of plug-in items only is usable when it has items, as the
    // File menu's Import and Export.
    Enable(form, "MenuAdjustments", bitmap && MenuItemCount(Item(form, "MenuAdjustments")) > 0);
    Enable(form, "MenuFillImage", bitmap);
    Enable(form, "MenuDuplicateImage", !Locked());
    Enable(form, "MenuCropImage", s.Sel);
    if (sender != nullptr) {
        // The submenu's plug-ins are asked only if the code above left the submenu enabled; the
        // Image menu's own plug-in items follow in either case.
        if (QAction* adjustments = Item(form, "MenuAdjustments"); adjustments != nullptr && adjustments->isEnabled())
            EnableAllPluginMenuItems(adjustments, 1);
        RefreshPluginsAfter(form, "MenuImage", "MenuSeperator22", 1);
    }
}

void MenuAdjustmentsClick(TMainForm* form, QObject* sender)
{
    QAction* adjustments = Item(form, "MenuAdjustments");
    // With a null sender the plug-ins are not asked and every item stays enabled. The owning Image
    // item still depends on the layer, which MenuImageClick decides.
    SetMenuItemsEnabled(adjustments, true);
    if (sender != nullptr && GetDocumentCount() > 0)
        EnableAllPluginMenuItems(adjustments, 1);
}

void MenuLayerClick(TMainForm* form, QObject* sender)
{
    QAction* layerMenu = Item(form, "MenuLayer");
    const TState s;
    if (s.Doc == nullptr || !Ready()) {
        SetMenuItemsEnabled(layerMenu, false);
        return;
    }
    SetMenuItemsEnabled(layerMenu, true);
    const TCVLayer* layer = s.Layer;
    const int32_t index = GetActiveLayerIndex(s.Context);
    const int32_t count = s.LayerCount;
    // A layer of format 2 can be neither deleted nor given properties, even when there are others;
    // any other layer can be deleted as long as it is not the last one.
    const bool background = s.Format == 2;
    Enable(form, "MenuDeleteLayer", !background && count > 1);
    Enable(form, "MenuLayerProperties", !background);
    Enable(form, "MenuRasterize", s.Kind == kLayerKindText);
    Enable(form, "MenuClearImpasto", layer != nullptr && s.Kind != kLayerKindGroup && layer->HasImpasto());
    // The kind is tested first, which guarantees a layer before its visibility is read.
    const bool transform = s.Kind == kLayerKindBitmap && s.Format == 3 && layer->Visible();
    Enable(form, "MenuFreeTransform", transform);
    Enable(form, "MenuTransform", transform);
    // Both branches write the same set of items, because each must undo what the other left behind
    // when the active layer changes between a group and another kind.
    if (s.Kind == kLayerKindGroup) {
        // The cast relies on the kind checked just above.
        const auto* group = static_cast<const TCVGroupLayer*>(layer);
        // One answer serves two commands: a layer that can move one place down can also be sent to
        // the back, and the same holds upwards.
        const bool toBack = CanMoveLayerDown(s.Context, index);
        const bool toFront = CanMoveLayerUp(s.Context, index);
        const bool members = group->ChildCount() > 0;
        Enable(form, "MenuMoveLayerToBack", toBack);
        Enable(form, "MenuMoveLayerToFront", toFront);
        Enable(form, "MenuMoveLayerOneDown", toBack);
        Enable(form, "MenuMoveLayerOneUp", toFront);
        Enable(form, "MenuUngroupLayers", members);
        Enable(form, "MenuLockLayersInGroup", members);
        // A single menu item serves both kinds of merge, so its caption changes with the layer:
        // reducing a group to one layer here, merging with the layer below in the other branch.
        Caption(form, "MenuMergeDown", QStringLiteral("Ebenengruppe auf eine Ebene reduzieren"));
        Enable(form, "MenuMergeDown", CanMergeDown(s.Context, index));
    } else {
        const bool toBack = CanMoveLayerDown(s.Context, index);
        const bool toFront = CanMoveLayerUp(s.Context, index);
        Enable(form, "MenuMoveLayerToBack", toBack);
        Enable(form, "MenuMoveLayerToFront", toFront);
        Enable(form, "MenuMoveLayerOneDown", toBack);
        Enable(form, "MenuMoveLayerOneUp", toFront);
        Enable(form, "MenuUngroupLayers", false);
        Enable(form, "MenuLockLayersInGroup", false);
        Caption(form, "MenuMergeDown", QStringLiteral("Mit darunter liegender auf eine Ebene reduzieren"));
        Enable(form, "MenuMergeDown", CanMergeDown(s.Context, index));
    }
    Enable(form, "MenuMergeVisible", count > 1);
    Enable(form, "MenuFlatten", count > 1);
    if (sender != nullptr)
        RefreshPluginsAfter(form, "MenuLayer", "MenuSeperator8", 3);
}

void MenuSelectClick(TMainForm* form, QObject* sender)
{
    QAction* select = Item(form, "MenuSelect");
    const TState s;
    if (s.Doc == nullptr || !Ready()) {
        SetMenuItemsEnabled(select, false);
        return;
    }
    SetMenuItemsEnabled(select, true);
    // Select All is offered only while nothing is selected, and the commands that work on a
    // selection only while there is one.
    Enable(form, "MenuSelectAll", !s.Sel);
    for (const char* name : {"MenuDeselect", "MenuInvertSelection", "MenuFeatherSelection", "MenuModifySelection",
                             "MenuGrowSelection", "MenuSaveSelection"})
        Enable(form, name, s.Sel);
    Enable(form, "MenuLoadSelection", GetStoredSelectionCount(s.Doc) > 0);
    if (sender != nullptr)
        RefreshPluginsBetween(form, "MenuSelect", "MenuSeperator24", "MenuSeperator25", 3);
}

void MenuFilterClick(TMainForm* form, QObject* sender)
{
    QAction* filter = Item(form, "MenuFilter");
    const TState s;
    // A group as active layer disables the whole menu, including the command that repeats the last
    // filter. A document without an active layer passes this test, since its kind is -1.
    if (s.Doc == nullptr || !Ready() || s.Kind == kLayerKindGroup) {
        SetMenuItemsEnabled(filter, false);
        return;
    }
    SetMenuItemsEnabled(filter, true);
    const TCVPluginItem* last =
        PluginManager != nullptr ? PluginManager->Plugins().GetItem(PluginManager->LastFilter()) : nullptr;
    if (PluginManager != nullptr && PluginManager->LastFilter() >= 0 && last != nullptr) {
        // Dots and outer spaces are removed from the plug-in's name, so a filter called "Blur ..."
        // appears as "Blur". This text is not sent through the translation.
        if (QAction* run = Item(form, "MenuRunLastFilter"))
            run->setText(QString(last->Name).remove(QLatin1Char('.')).trimmed());
        // The last filter may not suit the layer that is active now, so it is tested again each
        // time.
        Enable(form, "MenuRunLastFilter", PluginSuitsLayer(s.Layer, last->LayerFormats));
    } else {
        Caption(form, "MenuRunLastFilter", QStringLiteral("Letzter Filter"));
        Enable(form, "MenuRunLastFilter", false);
    }
    if (sender != nullptr)
        RefreshPluginsAfter(form, "MenuFilter", "MenuSeperator38", 3);
}

void MenuViewClick(TMainForm* form, QObject* sender)
{
    QAction* view = Item(form, "MenuView");
    const TState s;
    if (s.Doc == nullptr || !Ready()) {
        SetMenuItemsEnabled(view, false);
        return;
    }
    SetMenuItemsEnabled(view, true);
    // The caption names what a click will do, not the present state: a visible grid gets the text
    // for hiding it.
    Caption(form, "MenuShowHideGrid",
            IsGridVisible(s.Doc) ? QStringLiteral("Raster ausblenden") : QStringLiteral("Raster einblenden"));
    Caption(form, "MenuShowHidePerspectiveGrid",
            IsPerspectiveGridVisible(s.Doc) ? QStringLiteral("Perspektivraster ausblenden")
                                            : QStringLiteral("Perspektivraster einblenden"));
    // Without guides the item is disabled and falls back to the text for showing them, whatever
    // the visibility flag says.
    const bool guides = GetGuideCount(s.Doc) > 0;
    Enable(form, "MenuShowHideGuides", guides);
    Caption(form, "MenuShowHideGuides", guides && AreGuidesVisible(s.Doc) ? QStringLiteral("Hilfslinien ausblenden")
                                                                           : QStringLiteral("Hilfslinien einblenden"));
    // Two separate facts are needed: whether the document has an impasto layer enables the item,
    // while the viewer's switch only chooses the caption. The viewer and its impasto object may
    // both be null, which counts as not shown.
    const bool impasto = s.Doc->Document() != nullptr && s.Doc->Document()->HasImpastoLayer();
    const TFGERotableImageViewer* viewer = GetDocumentViewer(s.Doc);
    const bool shown = viewer != nullptr && viewer->Impasto() != nullptr && viewer->Impasto()->Enabled;
    Enable(form, "MenuShowHideImpasto", impasto);
    Caption(form, "MenuShowHideImpasto",
            impasto && shown ? QStringLiteral("Impasto ausblenden") : QStringLiteral("Impasto einblenden"));
    // Both marks come from the same flag, so exactly one of the two modes is checked.
    Check(form, "MenuStandardScreenMode", !form->FullScreen().On);
    Check(form, "MenuFullScreenMode", form->FullScreen().On);
    Check(form, "MenuLockGuides", AreGuidesLocked(s.Doc));
    Enable(form, "MenuClearGuides", guides);
    if (sender != nullptr)
        RefreshPluginsAfter(form, "MenuView", "MenuSeperator31", 1);
}

void MenuWindowClick(TMainForm* form, QObject*)
{
    QAction* window = Item(form, "MenuWindow");
    if (!Ready()) {
        SetMenuItemsEnabled(window, false);
        return;
    }
    SetMenuItemsEnabled(window, true);
    SeamRun(ShellSeams.MenuState.UpdateWindowMenu, window);
    // This comes after the general enabling, and the document items it creates are enabled from
    // the start. No open document is needed for this menu.
    RebuildWindowMenuDocuments(form);
}

void MenuHelpClick(TMainForm* form, QObject*)
{
    SetMenuItemsEnabled(Item(form, "MenuHelp"), Ready());
    // One item a plug-in: nothing to show without plug-ins.
    if (Ready())
        Enable(form, "MenuAboutPlugins", MenuItemCount(Item(form, "MenuAboutPlugins")) > 0);
}

void MenuImportClick(TMainForm* form, QObject* sender)
{
    if (sender != nullptr)
        EnableAllPluginMenuItems(Item(form, "MenuImport"), 0);
}

void MenuExportClick(TMainForm* form, QObject* sender)
{
    // Export requires an open document before the plug-ins are asked; Import has no such
    // condition.
    if (sender != nullptr && GetDocumentCount() > 0)
        EnableAllPluginMenuItems(Item(form, "MenuExport"), 0);
}

void SelectionToolPopupMenuPopup(TMainForm* form)
{
    const TState s;
    Enable(form, "MenuSelectAll2", !s.Sel);
    Enable(form, "MenuSelectLayerContent", s.Layer != nullptr && s.Kind == kLayerKindBitmap && s.Format == 3);
    Enable(form, "MenuDeselect2", s.Sel);
    Enable(form, "MenuInvertSelection2", s.Sel);
}

void ShapeToolPopupMenuPopup(TMainForm* form)
{
    const char* const names[] = {"MenuShapeLine",    "MenuShapeRect",    "MenuShapeRoundRect",
                                 "MenuShapeEllipse", "MenuShapePolygon", "MenuShapeCustom"};
    // The position in the name table is the shape number passed to the hook, so shape 2 sets
    // MenuShapeRoundRect and the order must be kept. A negative answer ends the loop and leaves
    // the remaining marks as they are; 0 clears a mark and a positive value sets it.
    for (int32_t shape = 0; shape < 6; ++shape) {
        const int32_t down = SeamCall(ShellSeams.MenuState.ShapeButtonDown, -1, shape);
        if (down < 0)
            return;
        Check(form, names[shape], down != 0);
    }
}

void DropperToolPopupMenuPopup(TMainForm* form)
{
    // A negative mode leaves the marks alone. Otherwise exactly one is set: mode 0 marks 1 pixel,
    // mode 1 marks 3 pixels, and 2 or more marks 5 pixels.
    const int32_t mode = SeamCall(ShellSeams.MenuState.DropperModeIndex, -1);
    if (mode < 0)
        return;
    Check(form, "MenuDropper1Pixel", mode == 0);
    Check(form, "MenuDropper3Pixel", mode == 1);
    Check(form, "MenuDropper5Pixel", mode >= 2);
}

void ChildStatusBarInfoPopupMenuPopup(TMainForm* form)
{
    const char* const names[] = {"MenuFileSizes", "MenuDocumentSizes", "MenuCurrentTool"};
    // All marks are cleared first, so none remains when there is no document. The mode indexes the
    // name table, hence the limit of 3.
    for (const char* name : names)
        Check(form, name, false);
    if (TPaintForm* doc = GetActiveDocumentForm(); doc != nullptr && doc->InfoMode() < 3)
        Check(form, names[doc->InfoMode()], true);
}

void BrushToolPopupMenuPopup(TMainForm* form)
{
    QMenu* menu = form->FindPopupMenu(QStringLiteral("BrushToolPopupMenu"));
    if (menu == nullptr)
        return;
    bool after = false;
    // The loop runs over a copy of the action list, so items can be deleted on the way; a deleted
    // action leaves its menu by itself. Everything up to and including the separator is kept.
    for (QAction* item : menu->actions()) {
        if (after)
            delete item;
        else if (item->objectName() == QLatin1String("MenuSeperator44"))
            after = true;
    }
    const QStringList names = SeamCall(ShellSeams.MenuState.BrushVariantNames, QStringList());
    // The default -1 equals no index, so no variant is marked when none is active.
    const int32_t active = SeamCall(ShellSeams.MenuState.ActiveBrushVariant, -1);
    for (int32_t index = 0; index < names.size(); ++index) {
        auto* item = new TCVMenuItem(menu);
        item->setObjectName(QStringLiteral("MenuBrushToolPopup") + QString::number(index));
        item->setText(names.at(index));
        item->setCheckable(true);
        item->setChecked(index == active);
        // The index is the position in the name list just read. It is also captured for the click,
        // which stays valid because the list is rebuilt at each opening.
        item->setData(index);
        QObject::connect(item, &QAction::triggered, form,
                         [index] { SeamRun(ShellSeams.MenuState.SelectBrushVariant, index); });
        menu->addAction(item);
    }
}

void RebuildWindowMenuDocuments(TMainForm* form)
{
    QAction* window = Item(form, "MenuWindow");
    // The separator divides the fixed items from the documents. Without it the deletion would
    // start at index 0 and take the fixed items too, so the function gives up.
    const int32_t separator = IndexOf(form, "MenuWindow", "MenuSeperator3");
    if (window == nullptr || window->menu() == nullptr || separator < 0)
        return;
    // A copy of the list keeps the indexes stable while the actions are deleted.
    const QList<QAction*> children = window->menu()->actions();
    for (qsizetype i = separator + 1; i < children.size(); ++i)
        delete children.at(i);
    TPaintForm* active = GetActiveDocumentForm();
    const QList<TPaintForm*> documents = form->DocumentWindows();
    for (int32_t index = 0; index < documents.size(); ++index) {
        TPaintForm* doc = documents.at(index);
        auto* item = new TCVMenuItem(window->menu());
        item->setData(index);
        item->SetShortcutMode(msNone);
        item->setText(doc->windowTitle());
        item->setCheckable(true);
        item->setChecked(doc == active);
        // The document window can be closed while its menu item still exists; the guarded pointer
        // then is null and a click does nothing.
        QPointer<TPaintForm> guarded(doc);
        // MenuMDIItemClick: a minimized window is maximized, any other is
        // brought to the front.
        QObject::connect(item, &QAction::triggered, form, [form, guarded] {
            try {
                QMdiSubWindow* sub = guarded != nullptr ? guarded->SubWindow() : nullptr;
                if (sub == nullptr)
                    return;
                if (sub->isMinimized())
                    sub->showMaximized();
                // Activation follows maximizing, so a window restored from its minimized state
                // also becomes the active one.
                form->MdiArea()->setActiveSubWindow(sub);
            } catch (...) {
                ShowCommandError();
            }
        });
        window->menu()->addAction(item);
    }
}

bool RebuildCloneSourceMenu(TMainForm* form)
{
    QAction* sources = Item(form, "MenuCloneSource");
    if (sources == nullptr || sources->menu() == nullptr)
        return false;
    // The old entries go first, so the submenu is empty whenever one of the later tests returns
    // false.
    for (QAction* item : sources->menu()->actions())
        delete item;
    const QList<TPaintForm*> documents = form->DocumentWindows();
    if (SeamCall(ShellSeams.Tools.ActiveToolIndex, -1) == kCloneStampToolIndex || documents.isEmpty())
        return false;
    // The active document stands in both when no hook is set and when the hook returns null, so a
    // source can be marked in either case.
    TPaintForm* source = ShellSeams.MenuState.CloneSourceForm ? ShellSeams.MenuState.CloneSourceForm()
                                                              : GetActiveDocumentForm();
    if (source == nullptr)
        source = GetActiveDocumentForm();
    for (TPaintForm* doc : documents) {
        auto* item = new TCVMenuItem(sources->menu());
        // The data holds the document's id, unlike the Window menu, whose items store the position
        // in the window list.
        item->setData(GetDocumentId(doc));
        item->SetShortcutMode(msNone);
        item->setText(QFileInfo(GetDocumentFileName(doc)).fileName());
        item->setCheckable(true);
        item->setChecked(doc == source);
        QPointer<TPaintForm> guarded(doc);
        // MenuCloneSourceItemClick: the window becomes the clone source.
        QObject::connect(item, &QAction::triggered, form, [guarded] {
            if (guarded != nullptr)
                SeamRun(ShellSeams.MenuState.SetCloneSourceForm, guarded.data());
        });
        sources->menu()->addAction(item);
    }
    return true;
}

void UpdateMenuStateOf(TMainForm* form, const QAction* item)
{
    const QAction* top = TopLevelOf(form, item);
    for (const TTopMenu& menu : TopMenus)
        if (top != nullptr && top->objectName() == QLatin1String(menu.Name)) {
            // The null sender keeps plug-ins out of a mere key press. The whole menu is updated
            // rather than the one item, since its rules are written per menu.
            menu.Handler(form, nullptr);
            // The Image menu's submenu decides its own items.
            if (top->objectName() == QLatin1String("MenuImage"))
                MenuAdjustmentsClick(form, nullptr);
            return;
        }
}

void UpdateAllMenuStates(TMainForm* form)
{
    for (const TTopMenu& menu : TopMenus)
        menu.Handler(form, nullptr);
}

void ConnectMenuStateHandlers(TMainForm* form)
{
    // The menus are looked up now, so they must exist before this function is called; a missing
    // one is silently left unconnected. A second call for the same form would connect everything
    // twice, and each handler would then run twice per opening.
    for (const TTopMenu& menu : TopMenus)
        ConnectOpening(form, menu.Name, menu.Handler);
    // These submenus have handlers of their own because they open separately from the menu that
    // contains them.
    ConnectOpening(form, "MenuAdjustments", &MenuAdjustmentsClick);
    ConnectOpening(form, "MenuImport", &MenuImportClick);
    ConnectOpening(form, "MenuExport", &MenuExportClick);
    ConnectPopup(form, "SelectionToolPopupMenu", &SelectionToolPopupMenuPopup);
    ConnectPopup(form, "ShapeToolPopupMenu", &ShapeToolPopupMenuPopup);
    ConnectPopup(form, "DropperToolPopupMenu", &DropperToolPopupMenuPopup);
    ConnectPopup(form, "ChildStatusBarInfoPopupMenu", &ChildStatusBarInfoPopupMenuPopup);
    ConnectPopup(form, "BrushToolPopupMenu", &BrushToolPopupMenuPopup);
    if (QAction* run = Item(form, "MenuRunLastFilter"))
        QObject::connect(run, &QAction::triggered, form, [form] { MenuRunLastFilterClick(form); });
    // The filter sits on the application object because the key event goes to whichever widget has
    // the focus, not to the form.
    qApp->installEventFilter(new TMenuStateShortcutFilter(form));
}
