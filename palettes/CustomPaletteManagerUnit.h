#pragma once

// The user's own palettes: made from the add dialog or re-created from a
// stored layout, registered with the palette manager like any palette.

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QWidget;
class TCVPaletteManager;
class TCustomPaletteFrame;

// What the custom palettes need of the main window. Each hook stays empty
// (and its call does nothing or answers the default) until the shell sets it.
struct TCVCustomPaletteHooks
{
    // The main menu's top-level items, in menu order.
    std::function<QList<QAction*>()> MainMenuItems;
    // Runs the opening handlers of the File, Edit, Image, Layer, Select,
    // Filter, View and Window menus (brings every item's enabled state up to
    // date).
    std::function<void()> UpdateMainMenuStates;
    // Whether a tool's pointer action is under way; false when empty.
    std::function<bool()> ToolActionBusy;
    // Whether the application is closing; false when empty.
    std::function<bool()> ApplicationClosing;
    // Whether a menu item's shortcut is user-assignable (dynamic); true when
    // empty.
    std::function<bool(QAction* item)> HasDynamicShortcut;
    // The add dialog (mode 0, 1 or 2) with the target index preselected.
    std::function<void(int32_t mode, int32_t target)> ShowAddDialog;
};

extern TCVCustomPaletteHooks CustomPaletteHooks;

class TCVCustomPaletteManager
{
public:
    explicit TCVCustomPaletteManager(TCVPaletteManager* manager);
    ~TCVCustomPaletteManager();
    TCVCustomPaletteManager(const TCVCustomPaletteManager&) = delete;
    TCVCustomPaletteManager& operator=(const TCVCustomPaletteManager&) = delete;

    // A new frame with the caption and ID, registered with the palette
    // manager (placed nowhere yet); the Window menu is rebuilt. Returns the
    // palette's index in this manager's list.
    int32_t CreateCustomPalette(const QString& caption, const QString& id);
    // "Custom" + counter; the counter first advances past IDs in use.
    int32_t NewCustomPalette(const QString& caption);
    // Captioned "Eigene Palette %d" with the counter.
    int32_t NewDefaultCustomPalette();
    TCustomPaletteFrame* GetPalette(int32_t index) const;
    int32_t Count() const;
    // Index of the palette whose component name equals the name ignoring
    // case, -1 when none.
    int32_t IndexOfName(const QString& name) const;
    // Unregisters the palette, rebuilds the Window menu and frees the frame
    // once control is back in the event loop (it may be deleting itself
    // from its own menu).
    void DeletePalette(int32_t index);
    int32_t Counter() const { return m_Counter; }

private:
    // The palettes still alive (the palette manager frees every frame at exit).
    std::vector<TCustomPaletteFrame*> Live() const;

    TCVPaletteManager* m_Manager;
    std::vector<QPointer<TCustomPaletteFrame>> m_Palettes;
    int32_t m_Counter = 1;
};
