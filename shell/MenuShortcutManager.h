#pragma once

// The keyboard-shortcut sets: the current set of the program, the shortcut-set
// files (".cvk"), the shortcuts of the main menu's items, the shortcuts of the
// tools and of the commands that have no menu item, and the display text of a
// shortcut with the translated key names.
//
// A set file, little-endian: "CVK", version byte 4, int32 item count, then
// 9 bytes an item: kind (byte), id (int32), virtual key (uint16), modifier
// code (uint16).

#include "engine/FGE_Layers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenuBar;
class QObject;

// Shortcut kinds.
enum : uint8_t {
    skMenuCommand = 0,
    skTool = 1,
    skCustomCommand = 2,
};

struct TCVShortcutItem
{
    uint8_t Kind = skMenuCommand;
    int32_t Id = 0;
    uint16_t Key = 0;       // virtual-key code
    uint16_t Modifiers = 0; // modifier code 0-7
    bool operator==(const TCVShortcutItem&) const = default;
};

using TCVShortcutList = std::vector<TCVShortcutItem>;

// A command without a menu item: its translated name and its handler.
struct TCVCustomShortcutItem
{
    QString Name;
    std::function<void()> Handler;
};

inline const QByteArray ShortcutFileTag = QByteArrayLiteral("CVK");
inline constexpr uint8_t ShortcutFileVersion = 4;
inline constexpr int32_t ShortcutFileHeadSize = 8;
inline constexpr int32_t ShortcutFileItemSize = 9;

// Modifier codes: 0 none, 1 Shift, 2 Ctrl, 3 Alt, 4 Shift+Ctrl, 5 Shift+Alt,
// 6 Shift+Ctrl+Alt, 7 Ctrl+Alt. Shift states are the engine's ssShift,
// ssAlt and ssCtrl bits; other bits are ignored. A code above 7 gives none.
uint16_t ShiftToModifiers(TShiftState shift);
TShiftState ModifiersToShift(uint16_t modifiers);

// The shortcut word of the menu system: the virtual key in the low byte,
// 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
inline constexpr uint16_t scShift = 0x2000;
inline constexpr uint16_t scCtrl = 0x4000;
inline constexpr uint16_t scAlt = 0x8000;
uint16_t MakeShortCut(uint16_t key, TShiftState shift);

// Ids of the targets.
int32_t MenuItemShortcutId(const QString& componentName);
int32_t ToolShortcutId(const QString& toolName);
int32_t CustomCommandShortcutId(int32_t index);

// The set file's bytes as a list. False, with the reason in error and the
// list untouched, when the data is damaged (too short, or the count does not
// match the size). A wrong tag or version is no error: the set is empty.
bool ParseShortcutData(const QByteArray& data, TCVShortcutList& list, QString& error);
QByteArray ShortcutDataOf(const TCVShortcutList& list);

class TCVMenuShortcutManager
{
public:
    TCVMenuShortcutManager();
    TCVMenuShortcutManager(const TCVMenuShortcutManager&) = delete;
    TCVMenuShortcutManager& operator=(const TCVMenuShortcutManager&) = delete;

    TCVShortcutList& Items() { return m_Items; }
    const TCVShortcutList& Items() const { return m_Items; }

    // Set while the sets are read at start-up: a missing default set ends the program.
    bool Startup() const { return m_Startup; }
    void SetStartup(bool value) { m_Startup = value; }

    // "Corvenna Default.cvk" in the program folder's "Standard/Keyboard Shortcuts".
    static QString DefaultSetFile();
    // "Keyboard Shortcuts.cvk" in the profile folder.
    static QString UserSetFile();
    // The profile's "Keyboard Shortcuts" folder, where saved sets live.
    static QString UserSetFolder();
    static QString StandardSetFolder();

    // With the option CheckForRequiredFiles on and the default set missing: the
    // message, ending the program during start-up.
    void CheckDefaultFile();
    // Reads the user's set, made from the default set when it does not exist.
    // A damaged user's set is replaced by the default set, with a warning.
    void LoadUserSet();

    // False when the file does not exist or cannot be read (the list is then
    // untouched; a damaged file is reported).
    bool LoadShortcutFile(const QString& path, TCVShortcutList& list);
    // Writes the list (an empty list gives an empty set) through a temporary
    // file; false, with a file error, when it cannot be written.
    bool SaveShortcutFile(const QString& path, const TCVShortcutList& list);
    bool SaveShortcuts(const QString& path) { return SaveShortcutFile(path, m_Items); }

    // Lookups in the current set: an index or -1.
    int32_t IndexOfId(int32_t id) const;
    int32_t IndexOfWideName(const QString& name) const;
    int32_t IndexOfAnsiName(const QByteArray& name) const;
    int32_t IndexOfKey(uint16_t key, uint16_t modifiers) const;
    int32_t IndexOfShiftKey(uint16_t key, TShiftState shift) const;
    static int32_t IndexOfId(const TCVShortcutList& list, int32_t id);
    static int32_t IndexOfKey(const TCVShortcutList& list, uint16_t key, uint16_t modifiers);

    // Puts the set's shortcuts on the items of the menu (a bar or a menu item
    // with sub-items): a dynamic leaf gets its shortcut or loses any it had;
    // static items and items without shortcut keep theirs.
    void ApplyToMainMenu(QMenuBar* menu);
    void ApplyToMenuItem(QAction* item);

    // A key pressed in the running program: a tool's shortcut selects the tool,
    // a command's shortcut runs it. True when the key was used. Menu commands
    // are left to the menu, which carries their shortcuts.
    bool HandleShortCut(uint16_t key, TShiftState shift);
    // Whether the focused control keeps its keys (edits, buttons, lists and
    // the layer selector).
    static bool ControlKeepsKeys(const QObject* control);

    bool IsCustomCommandKey(int32_t index, uint16_t key, TShiftState shift) const;
    void RegisterCustomCommand(int32_t index, const QString& name, std::function<void()> handler);
    // The index is clamped to the array.
    QString GetCustomCommandName(int32_t index) const;
    int32_t GetCustomCommandCount() const { return int32_t(m_CustomCommands.size()); }

    bool ShortcutsEnabled() const { return m_Enabled; }
    // Switches the shortcuts and the main menu's own shortcut handling together.
    void SetShortcutsEnabled(bool enabled);

    // Texts of a shortcut with the translated key names.
    QString ShortCutToText(uint16_t shortcut) const;
    QString ItemShortCutText(int32_t index) const;
    QString KeyShiftText(uint16_t key, TShiftState shift) const;
    QString KeyModifiersText(uint16_t key, uint16_t modifiers) const;
    // The translated name of a key-name table entry (0 "Rück" .. 17 "Alt+").
    const QString& KeyName(int32_t index) const { return m_KeyNames.at(size_t(index)); }

    // How the manager reports: kind 0 a warning, 1 a read error (17), 2 a
    // write error (10001, the file's name). Empty: the program's message boxes.
    std::function<void(int32_t kind, const QString& text)> OnReport;

private:
    void Report(int32_t kind, const QString& text, const QString& fileName);

    TCVShortcutList m_Items;
    std::vector<TCVCustomShortcutItem> m_CustomCommands;
    std::array<QString, 18> m_KeyNames;
    bool m_Startup = false;
    bool m_Enabled = true;
};

// The one instance (created among the process-wide managers).
extern TCVMenuShortcutManager* MenuShortcutManager;

// The manager's ShortCutToText, or empty without the manager.
QString TranslatedShortCutText(uint16_t shortcut);
// Makes the menus show the translated key names of their shortcuts.
void InstallShortCutTextHook();

// Creates the global manager and connects the shell's and the presets'
// shortcut calls to it; the reverse.
void CreateMenuShortcutManager();
void FreeMenuShortcutManager();
