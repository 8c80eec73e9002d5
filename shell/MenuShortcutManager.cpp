/*
 * Keeps one list of key assignments in a global manager and brings it to the two places where keys
 * take effect. LoadUserSet fills the list from the user's file, and ApplyToMainMenu then copies
 * the menu assignments onto the menu items, which react through Qt's own shortcut events. Tool and
 * custom commands go another way: an application-wide event filter turns a key press into a
 * virtual key and HandleShortCut looks it up. A target is stored as the hash of its name, so
 * lookups compare numbers. CreateMenuShortcutManager has to run before the shell's calls work, and
 * FreeMenuShortcutManager disconnects them again.
 */
#include "shell/MenuShortcutManager.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVAnsiStrings.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/MessageDialogs.h"
#include "platform/CVSaveFile.h"
#include "platform/VirtualKeys.h"
#include "presets/PresetServices.h"
#include "shell/CVMenus.h"
#include "shell/MainFormUnit.h"
#include "shell/MenuShortcutEditorFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QThread>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTranslator>
#include <QWindow>

#include <QtEndian>

#include <algorithm>
#include <cstring>

TCVMenuShortcutManager* MenuShortcutManager = nullptr;

namespace {

// Modifier code -> shift state.
constexpr TShiftState ModifierShift[8] = {
    0, ssShift, ssCtrl, ssAlt, ssShift | ssCtrl, ssShift | ssAlt, ssShift | ssCtrl | ssAlt, ssCtrl | ssAlt,
};

// Key-name table, German source texts in table order.
const char* const KeyNameSources[18] = {
    "Rück", "Tab", "Esc", "Enter", "Leertaste", "BildAuf", "BildAb", "Ende", "Pos1",
    "Links", "Nach oben", "Rechts", "Nach unten", "Einfg", "Entf", "Umsch+", "Strg+", "Alt+",
};

// Virtual key -> key-name table entry.
struct TNamedKey
{
    // Compared with the low byte of a shortcut word in ShortCutToText.
    uint16_t Key;
    // Index into KeyNameSources and, in the same order, into the manager's translated names.
    int32_t Name;
};
// The two tables are ordered differently: key 13 takes name 3, "Enter", while key 27 takes name 2,
// "Esc". Names 15 to 17 have no key here because they are the modifier prefixes.
constexpr TNamedKey NamedKeys[] = {
    {8, 0}, {9, 1}, {13, 3}, {27, 2}, {32, 4}, {33, 5}, {34, 6}, {35, 7},
    {36, 8}, {37, 9}, {38, 10}, {39, 11}, {40, 12}, {45, 13}, {46, 14},
};

// The parts are joined without a separator, so ProfileBaseFolder has to end with one.
// ProgramFolder is handled the other way: StandardSetFolder adds the slash itself.
QString ProfileFolder()
{
    return AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0");
}

QKeySequence KeySequenceOf(uint16_t key, uint16_t modifiers)
{
    const VirtualKeys::TQtKey qtKey = VirtualKeys::ToQtKey(key);
    // An empty sequence means no shortcut, so an item whose key has no Qt counterpart ends up
    // without one.
    if (qtKey.Key == 0)
        return {};
    const TShiftState shift = ModifiersToShift(modifiers);
    Qt::KeyboardModifiers mods;
    if (shift & ssShift)
        mods |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        mods |= Qt::ControlModifier;
    if (shift & ssAlt)
        mods |= Qt::AltModifier;
    // Qt tells a number-pad key from its main-keyboard twin by this modifier alone, so without it
    // the sequence would stand for the other key.
    if (qtKey.Keypad)
        mods |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(qtKey.Key)));
}

// Feeds the key presses that reach a top-level window to the shortcut
// manager, as the main window's application-wide shortcut handler; a key the
// manager uses goes no further.
class TCVShortcutKeyFilter : public QObject
{
public:
    using QObject::QObject;

    // Returning true swallows the event. Two kinds matter: shortcut events aimed at main menu
    // actions, which are blocked while the menu's own handling is off, and key presses, which are
    // offered to the manager. Everything else passes through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The main menu's items run by the menu system's shortcut events;
        // while its own shortcut handling is off, they do not.
        if (event->type() == QEvent::Shortcut) {
            auto* bar = watched->parent() != nullptr ? qobject_cast<TCVMainMenu*>(watched->parent()) : nullptr;
            return bar != nullptr && qobject_cast<QAction*>(watched) != nullptr && !bar->OwnShortcutHandling();
        }
        // A key press reaches the window first and is then handed on to its widgets, and an
        // application filter sees both deliveries. Taking the one for the window looks the key up
        // once, before the focused widget can consume it.
        if (event->type() != QEvent::KeyPress || qobject_cast<QWindow*>(watched) == nullptr
            || MenuShortcutManager == nullptr)
            return false;
        // An open menu takes its keys (Escape, arrows, Enter) itself, as
        // menus do on any desktop.
        if (QApplication::activePopupWidget() != nullptr)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        // The keypad flag goes along because Qt uses the same key code for a digit on either part
        // of the keyboard, while virtual keys differ.
        const uint16_t virtualKey = VirtualKeys::FromQtKey(key->key(), modifiers & Qt::KeypadModifier);
        if (virtualKey == 0)
            return false;
        TShiftState shift = 0;
        if (modifiers & Qt::ShiftModifier)
            shift |= ssShift;
        if (modifiers & Qt::ControlModifier)
            shift |= ssCtrl;
        if (modifiers & Qt::AltModifier)
            shift |= ssAlt;
        // Tool selection and command handlers run inside this call, and an exception must not
        // travel through Qt's event dispatch. The key counts as used after a failure, so nothing
        // else acts on it.
        try {
            return MenuShortcutManager->HandleShortCut(virtualKey, shift);
        } catch (...) {
            ShowCommandError();
            return true;
        }
    }
};

TCVShortcutKeyFilter* ShortcutKeyFilter = nullptr;

// Gives the menus the translated key names: the menu system composes the text
// of a shortcut from the names it looks up here.
class TCVShortcutTextTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // No translation file is loaded, so the base class would report an empty translator and Qt
    // would not treat its installation as successful.
    bool isEmpty() const override { return false; }

    // A null string tells Qt to ask the next installed translator, so texts outside the table keep
    // their usual translation. The manager is read at call time, which lets this object outlive
    // it.
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // Qt asks installed translators from any thread (a network or report
        // thread too); the key names live with the shortcut manager, which
        // only the main thread may read.
        if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread())
            return {};
        if (MenuShortcutManager == nullptr || context == nullptr || qstrcmp(context, "QShortcut") != 0)
            return {};
        // Qt's English names, paired with entries of the key-name table. "Return" and "Enter" are
        // separate keys in Qt but share entry 3.
        static const std::pair<const char*, int32_t> names[] = {
            {"Backspace", 0}, {"Tab", 1}, {"Esc", 2}, {"Return", 3}, {"Enter", 3}, {"Space", 4},
            {"PgUp", 5}, {"PgDown", 6}, {"End", 7}, {"Home", 8}, {"Left", 9}, {"Up", 10},
            {"Right", 11}, {"Down", 12}, {"Ins", 13}, {"Del", 14}, {"Shift", 15}, {"Ctrl", 16},
            {"Alt", 17},
        };
        for (const auto& [source, index] : names)
            if (qstrcmp(sourceText, source) == 0) {
                QString text = MenuShortcutManager->KeyName(index);
                // The modifier names carry a trailing plus for ShortCutToText, but Qt puts its own
                // between the parts. "Strg+" becomes "Strg" here; otherwise Ctrl+S would read
                // "Strg++S".
                if (index >= 15 && text.endsWith(QLatin1Char('+')))
                    text.chop(1);
                return text;
            }
        return {};
    }
};

TCVShortcutTextTranslator* ShortcutTextTranslator = nullptr;

} // namespace

// ---- Codes and ids

uint16_t ShiftToModifiers(TShiftState shift)
{
    // Masking drops the other state bits, which would otherwise defeat the exact comparison. The
    // table holds all eight combinations of the three bits, so a match is found: Shift with Ctrl
    // gives 4.
    const TShiftState wanted = shift & (ssShift | ssCtrl | ssAlt);
    for (uint16_t code = 0; code < 8; ++code)
        if (ModifierShift[code] == wanted)
            return code;
    return 0;
}

TShiftState ModifiersToShift(uint16_t modifiers)
{
    return modifiers < 8 ? ModifierShift[modifiers] : 0;
}

uint16_t MakeShortCut(uint16_t key, TShiftState shift)
{
    // The high byte is cut off because the modifier bits live there. Key 112 with Ctrl gives
    // 0x0070 | 0x4000 = 0x4070.
    uint16_t word = key & 0xFF;
    if (shift & ssShift)
        word |= scShift;
    if (shift & ssCtrl)
        word |= scCtrl;
    if (shift & ssAlt)
        word |= scAlt;
    return word;
}

// The set files store this hash and not the name, so renaming a menu item's component cuts it off
// from the shortcuts in saved sets. ApplyToMenuItem computes the same value through
// IndexOfAnsiName.
int32_t MenuItemShortcutId(const QString& componentName)
{
    return int32_t(HashAnsiString(WideToWin1252(componentName)));
}

// Hashes the wide text, unlike the other two id functions. IndexOfWideName looks up ids made this
// way.
int32_t ToolShortcutId(const QString& toolName)
{
    return int32_t(HashWideString(toolName));
}

// The index is part of the hashed text, as in "CustomMenuShortcut3", so giving a command another
// index makes saved sets point to the wrong command or to none.
int32_t CustomCommandShortcutId(int32_t index)
{
    return int32_t(HashAnsiString(QByteArrayLiteral("CustomMenuShortcut") + QByteArray::number(index)));
}

// ---- The set file

bool ParseShortcutData(const QByteArray& data, TCVShortcutList& list, QString& error)
{
    // This check comes first because the tag, version and count are read from the head without
    // further tests.
    if (data.size() < ShortcutFileHeadSize) {
        error = QStringLiteral("the file is shorter than its %1-byte head").arg(ShortcutFileHeadSize);
        return false;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    if (data.left(3) != ShortcutFileTag || uint8_t(bytes[3]) != ShortcutFileVersion) {
        list.clear();
        return true;
    }
    const int32_t count = qFromLittleEndian<int32_t>(bytes + 4);
    const int64_t rest = int64_t(data.size()) - ShortcutFileHeadSize;
    // The product is formed in 64 bits, since a large count from the file could overflow 32. Two
    // items need exactly 18 bytes after the head, a file of 26; missing and surplus bytes are both
    // refused. A count of zero with nothing after the head is a valid empty set.
    if (count < 0 || int64_t(count) * ShortcutFileItemSize != rest) {
        error = QStringLiteral("the item count %1 does not match the %2 bytes that follow the head").arg(count).arg(rest);
        return false;
    }
    // Items are gathered in a local list and moved over at the end, so the caller's list changes
    // in one step.
    TCVShortcutList read;
    read.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const uchar* item = bytes + ShortcutFileHeadSize + int64_t(i) * ShortcutFileItemSize;
        TCVShortcutItem entry;
        // An unknown kind is read as a menu command, which HandleShortCut does not run.
        entry.Kind = item[0] <= skCustomCommand ? uint8_t(item[0]) : uint8_t(skMenuCommand);
        entry.Id = qFromLittleEndian<int32_t>(item + 1);
        entry.Key = qFromLittleEndian<uint16_t>(item + 5);
        entry.Modifiers = qFromLittleEndian<uint16_t>(item + 7);
        read.push_back(entry);
    }
    list = std::move(read);
    return true;
}

// Has to mirror ParseShortcutData field by field: kind at offset 0, id at 1, key at 5, modifiers
// at 7. The fields are unaligned, hence the endian helpers instead of a struct copy.
QByteArray ShortcutDataOf(const TCVShortcutList& list)
{
    QByteArray data(ShortcutFileHeadSize + qsizetype(list.size()) * ShortcutFileItemSize, '\0');
    auto* bytes = reinterpret_cast<uchar*>(data.data());
    std::memcpy(bytes, ShortcutFileTag.constData(), 3);
    bytes[3] = ShortcutFileVersion;
    qToLittleEndian<int32_t>(int32_t(list.size()), bytes + 4);
    uchar* item = bytes + ShortcutFileHeadSize;
    for (const TCVShortcutItem& entry : list) {
        item[0] = entry.Kind <= skCustomCommand ? entry.Kind : uint8_t(skMenuCommand);
        qToLittleEndian<int32_t>(entry.Id, item + 1);
        qToLittleEndian<uint16_t>(entry.Key, item + 5);
        qToLittleEndian<uint16_t>(entry.Modifiers, item + 7);
        item += ShortcutFileItemSize;
    }
    return data;
}

// ---- The manager

TCVMenuShortcutManager::TCVMenuShortcutManager() : m_CustomCommands(1)
{
    // The names are translated once, here, so the interface language has to be set before the
    // manager is created.
    for (size_t i = 0; i < m_KeyNames.size(); ++i)
        m_KeyNames[i] = TranslateText(QString::fromUtf8(KeyNameSources[i]));
}

QString TCVMenuShortcutManager::StandardSetFolder()
{
    return AppEnvironment.ProgramFolder + QStringLiteral("/Standard/Keyboard Shortcuts");
}

QString TCVMenuShortcutManager::DefaultSetFile()
{
    return StandardSetFolder() + QStringLiteral("/Corvenna Default.cvk");
}

QString TCVMenuShortcutManager::UserSetFile()
{
    return ProfileFolder() + QStringLiteral("/Keyboard Shortcuts.cvk");
}

QString TCVMenuShortcutManager::UserSetFolder()
{
    return ProfileFolder() + QStringLiteral("/Keyboard Shortcuts");
}

// A callback in OnReport replaces the message boxes entirely. It gets no separate file name, so
// callers that need one there put it into the text.
void TCVMenuShortcutManager::Report(int32_t kind, const QString& text, const QString& fileName)
{
    if (OnReport) {
        OnReport(kind, text);
        return;
    }
    switch (kind) {
    case 0: MessageDlg(text, mtWarning, Btn(mbOK)); break;
    case 1: ShowUnknownError(false, 17); break;
    default: ShowFileError(feCannotCreateFile, fileName); break;
    }
}

void TCVMenuShortcutManager::CheckDefaultFile()
{
    const TCVPreferences* options = PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
    if (options == nullptr || !options->CheckForRequiredFiles || QFileInfo::exists(DefaultSetFile()))
        return;
    const QString text = TranslateText(QStringLiteral(
        "Die Datei \"%s\" kann nicht geöffnet werden. Die Datei\rist wahrscheinlich beschädigt oder nicht "
        "vorhanden.\r\rBitte installieren Sie Corvenna neu, wenn dieses Problem weiterhin besteht."));
    ShowUnknownErrorText(QString(text).replace(QStringLiteral("%s"),
                                               QStringLiteral("/Standard/Keyboard Shortcuts/Corvenna Default.cvk")),
                         m_Startup);
}

void TCVMenuShortcutManager::LoadUserSet()
{
    const QString user = UserSetFile();
    // On the first run the profile folder may not exist yet, so it is created before the default
    // set is copied into it.
    if (!QFileInfo::exists(user)) {
        ForceFoldersChecked(ProfileFolder());
        CopyFileChecked(DefaultSetFile(), user, true);
    }
    QFile file(user);
    // Reached without a file when the copy did not produce one; the current items then stay as
    // they are, with no warning about damage.
    if (!file.exists())
        return;
    QString error;
    TCVShortcutList read;
    // A file that cannot be opened is treated like a damaged one. A file with another tag or
    // version parses to an empty set, so it is accepted and left in place.
    if (file.open(QIODevice::ReadOnly) && ParseShortcutData(file.readAll(), read, error)) {
        m_Items = std::move(read);
        return;
    }
    // Releases the file before the copy below replaces it.
    file.close();
    // A damaged set never stops the program: the default set takes its place.
    Report(0,
           TranslateText(QStringLiteral("Die Tastaturbefehle in \"%s\" sind beschädigt. Die Standard-Tastaturbefehle "
                                        "werden wiederhergestellt."))
               .replace(QStringLiteral("%s"), QFileInfo(user).fileName()),
           user);
    // Cleared before the copy, so that if the default set cannot be copied or read either, the
    // program runs with an empty set.
    m_Items.clear();
    if (CopyFileChecked(DefaultSetFile(), user, false)) {
        QFile fresh(user);
        if (fresh.open(QIODevice::ReadOnly) && ParseShortcutData(fresh.readAll(), read, error))
            m_Items = std::move(read);
    }
}

bool TCVMenuShortcutManager::LoadShortcutFile(const QString& path, TCVShortcutList& list)
{
    QFile file(path);
    if (!file.exists())
        return false;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !ParseShortcutData(file.readAll(), list, error)) {
        // The parser's reason is empty when the file could not be opened, and the file's own error
        // text is used then.
        Report(1, error.isEmpty() ? file.errorString() : error, QFileInfo(path).fileName());
        return false;
    }
    return true;
}

bool TCVMenuShortcutManager::SaveShortcutFile(const QString& path, const TCVShortcutList& list)
{
    if (!SaveFileWhole(path, ShortcutDataOf(list))) {
        Report(2, FileErrorText(feCannotCreateFile, QFileInfo(path).fileName()), QFileInfo(path).fileName());
        return false;
    }
    return true;
}

// The first match wins, and the kind is not compared: menu, tool and custom ids share one number
// space.
int32_t TCVMenuShortcutManager::IndexOfId(const TCVShortcutList& list, int32_t id)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Id == id)
            return int32_t(i);
    return -1;
}

// If two items hold the same key and modifiers, the earlier one wins and the later one cannot be
// reached by its key.
int32_t TCVMenuShortcutManager::IndexOfKey(const TCVShortcutList& list, uint16_t key, uint16_t modifiers)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Key == key && list[i].Modifiers == modifiers)
            return int32_t(i);
    return -1;
}

int32_t TCVMenuShortcutManager::IndexOfId(int32_t id) const
{
    return IndexOfId(m_Items, id);
}

int32_t TCVMenuShortcutManager::IndexOfWideName(const QString& name) const
{
    return IndexOfId(int32_t(HashWideString(name)));
}

int32_t TCVMenuShortcutManager::IndexOfAnsiName(const QByteArray& name) const
{
    return IndexOfId(int32_t(HashAnsiString(name)));
}

int32_t TCVMenuShortcutManager::IndexOfKey(uint16_t key, uint16_t modifiers) const
{
    return IndexOfKey(m_Items, key, modifiers);
}

int32_t TCVMenuShortcutManager::IndexOfShiftKey(uint16_t key, TShiftState shift) const
{
    return IndexOfKey(key, ShiftToModifiers(shift));
}

void TCVMenuShortcutManager::ApplyToMainMenu(QMenuBar* menu)
{
    // An empty set leaves the menu untouched, including shortcuts applied earlier. A dynamic item
    // is cleared only when the set has items but none for it.
    if (menu == nullptr || menu->actions().isEmpty() || m_Items.empty())
        return;
    for (QAction* item : menu->actions())
        ApplyToMenuItem(item);
}

void TCVMenuShortcutManager::ApplyToMenuItem(QAction* item)
{
    // An item whose submenu is empty is not a group here and goes on to the leaf checks.
    if (item->menu() != nullptr && !item->menu()->actions().isEmpty()) {
        for (QAction* child : item->menu()->actions())
            ApplyToMenuItem(child);
        return;
    }
    auto* menuItem = qobject_cast<TCVMenuItem*>(item);
    if (menuItem == nullptr || menuItem->ShortcutMode() != msDynamic || item->isSeparator())
        return;
    const int32_t index = IndexOfAnsiName(WideToWin1252(item->objectName()));
    if (index < 0) {
        // Removes what an earlier set may have put here, so switching sets leaves no stale
        // shortcut behind.
        item->setShortcut(QKeySequence());
        return;
    }
    item->setShortcut(KeySequenceOf(m_Items[size_t(index)].Key, m_Items[size_t(index)].Modifiers));
}

// Needs a non-null control, because the last test calls a method on it. The layer selector is
// recognised by its class name, which spares this code its type.
bool TCVMenuShortcutManager::ControlKeepsKeys(const QObject* control)
{
    return qobject_cast<const QLineEdit*>(control) != nullptr || qobject_cast<const QTextEdit*>(control) != nullptr
           || qobject_cast<const QPlainTextEdit*>(control) != nullptr
           || qobject_cast<const QAbstractSpinBox*>(control) != nullptr
           || qobject_cast<const QAbstractButton*>(control) != nullptr
           || qobject_cast<const QAbstractItemView*>(control) != nullptr
           || qobject_cast<const QComboBox*>(control) != nullptr || control->inherits("TCVLayerSelector");
}

// Returning false passes the key on to the focused widget. The assignment is looked up after the
// state and focus checks, so typing in an edit field cannot switch tools.
bool TCVMenuShortcutManager::HandleShortCut(uint16_t key, TShiftState shift)
{
    QWidget* active = QApplication::focusWidget();
    if (!m_Enabled || active == nullptr || SessionManager == nullptr || SessionManager->ApplicationState() != 1)
        return false;
    // An open pop-up panel is a window of its own: its keys (Escape closes
    // it) are its own, as those of the controls that keep their keys.
    if (ControlKeepsKeys(active) || QApplication::activePopupWidget() != nullptr)
        return false;
    const int32_t index = IndexOfShiftKey(key, shift);
    if (index < 0)
        return false;
    // A copy, so the item stays valid even if selecting a tool or running a handler changes the
    // list.
    const TCVShortcutItem item = m_Items[size_t(index)];
    if (item.Kind == skTool) {
        // While the program is busy the key is not consumed and the tool stays as it is.
        if (SessionManager->ToolOperationBusy() || !IsReadyForUserAction() || ToolManager == nullptr)
            return false;
        const int32_t tool = ToolManager->IndexOfToolHash(uint32_t(item.Id));
        if (tool >= 0)
            ToolManager->SelectTool(tool);
        // The key counts as used even when no tool has this id, so it does not reach the focused
        // widget.
        return true;
    }
    if (item.Kind == skCustomCommand) {
        // The hash cannot be turned back into an index, so the id of each registered index is
        // computed and compared until one fits.
        for (size_t i = 0; i < m_CustomCommands.size(); ++i)
            if (CustomCommandShortcutId(int32_t(i)) == item.Id) {
                if (m_CustomCommands[i].Handler)
                    m_CustomCommands[i].Handler();
                break;
            }
        return true;
    }
    return false;
}

// Asks what the key would find in the list, not whether the command has a shortcut: an earlier
// item with the same key hides the command. The enabled state plays no part.
bool TCVMenuShortcutManager::IsCustomCommandKey(int32_t index, uint16_t key, TShiftState shift) const
{
    const int32_t found = IndexOfShiftKey(key, shift);
    return found >= 0 && m_Items[size_t(found)].Kind == skCustomCommand
           && m_Items[size_t(found)].Id == CustomCommandShortcutId(index);
}

void TCVMenuShortcutManager::RegisterCustomCommand(int32_t index, const QString& name, std::function<void()> handler)
{
    if (index < 0)
        return;
    // Commands may register in any order. Index 4 on a list of one entry grows it to five, leaving
    // 1 to 3 with no name and no handler; HandleShortCut tests for a missing handler. Registering
    // an index again replaces its entry.
    if (m_CustomCommands.size() < size_t(index) + 1)
        m_CustomCommands.resize(size_t(index) + 1);
    m_CustomCommands[size_t(index)] = {name, std::move(handler)};
}

QString TCVMenuShortcutManager::GetCustomCommandName(int32_t index) const
{
    const int32_t last = int32_t(m_CustomCommands.size()) - 1;
    // Clamping needs at least one entry, which the constructor provides. With three entries, index
    // 5 gives the name of entry 2.
    return m_CustomCommands[size_t(std::clamp(index, 0, last))].Name;
}

void TCVMenuShortcutManager::SetShortcutsEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // Both paths have to switch together: the flag stops HandleShortCut, while the menu's setting
    // makes the event filter block its shortcut events.
    if (MainForm != nullptr && MainForm->MainMenu() != nullptr)
        MainForm->MainMenu()->SetOwnShortcutHandling(enabled);
}

QString TCVMenuShortcutManager::ShortCutToText(uint16_t shortcut) const
{
    const uint16_t key = shortcut & 0xFF;
    QString text;
    for (const TNamedKey& named : NamedKeys)
        if (named.Key == key)
            text = m_KeyNames[size_t(named.Name)];
    // Keys without a table name are worked out by range. Number-pad digits 96 to 105 move down by
    // 48, so 101 becomes "5", and 112 to 135 become F1 to F24. What is left takes Qt's
    // untranslated name.
    if (text.isEmpty()) {
        if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
            text = QChar(key);
        else if (key >= 96 && key <= 105)
            text = QChar(key - 48);
        else if (key >= 112 && key <= 135)
            text = QStringLiteral("F") + QString::number(key - 111);
        else if (const VirtualKeys::TQtKey qtKey = VirtualKeys::ToQtKey(key); qtKey.Key != 0)
            text = QKeySequence(qtKey.Key).toString(QKeySequence::PortableText).left(256);
    }
    // Without a key name the result is empty, even if modifier bits are set, so a bare "Strg+"
    // does not appear.
    if (text.isEmpty())
        return {};
    // The names bring their own plus signs, and the order is fixed: 0x6053 gives the Shift name,
    // the Ctrl name and then "S", in German "Umsch+Strg+S".
    QString prefix;
    if (shortcut & scShift)
        prefix += m_KeyNames[15];
    if (shortcut & scCtrl)
        prefix += m_KeyNames[16];
    if (shortcut & scAlt)
        prefix += m_KeyNames[17];
    return prefix + text;
}

QString TCVMenuShortcutManager::ItemShortCutText(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_Items.size()))
        return {};
    return KeyModifiersText(m_Items[size_t(index)].Key, m_Items[size_t(index)].Modifiers);
}

QString TCVMenuShortcutManager::KeyShiftText(uint16_t key, TShiftState shift) const
{
    return ShortCutToText(MakeShortCut(key, shift));
}

QString TCVMenuShortcutManager::KeyModifiersText(uint16_t key, uint16_t modifiers) const
{
    return KeyShiftText(key, ModifiersToShift(modifiers));
}

// ---- Program-wide

QString TranslatedShortCutText(uint16_t shortcut)
{
    return MenuShortcutManager != nullptr ? MenuShortcutManager->ShortCutToText(shortcut) : QString();
}

void InstallShortCutTextHook()
{
    // Installed at most once. The translator belongs to the application object and stays installed
    // after the manager is freed.
    if (ShortcutTextTranslator != nullptr || QCoreApplication::instance() == nullptr)
        return;
    ShortcutTextTranslator = new TCVShortcutTextTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(ShortcutTextTranslator);
}

void CreateMenuShortcutManager()
{
    MenuShortcutManager = new TCVMenuShortcutManager();
    auto& units = ShellSeams.Units;
    // The functions read the global pointer when called instead of capturing it, so they must not
    // be called once the manager is gone; FreeMenuShortcutManager clears them first.
    units.SetShortcutsEnabled = [](bool enabled) { MenuShortcutManager->SetShortcutsEnabled(enabled); };
    units.RegisterCustomCommand = [](int32_t index, const QString& name, std::function<void()> handler) {
        MenuShortcutManager->RegisterCustomCommand(index, name, std::move(handler));
    };
    PresetServices.RegisterCustomCommand = units.RegisterCustomCommand;
    units.LoadShortcuts = [] {
        // The flag turns a missing default set into a fatal message. It is taken back on both the
        // normal and the failing path, so a later check does not end the program.
        MenuShortcutManager->SetStartup(true);
        try {
            // Comes before loading because LoadUserSet may need the default set as its source.
            MenuShortcutManager->CheckDefaultFile();
            MenuShortcutManager->LoadUserSet();
        } catch (...) {
            MenuShortcutManager->SetStartup(false);
            throw;
        }
        MenuShortcutManager->SetStartup(false);
    };
    units.ApplyShortcutsToMainMenu = [] {
        if (MainForm != nullptr)
            MenuShortcutManager->ApplyToMainMenu(MainForm->MainMenu());
    };
    units.ShortcutEditorCommand = [](TMainForm* form) { RunMenuShortcutEditor(form, form->MainMenu()); };
    if (ShortcutKeyFilter == nullptr && QCoreApplication::instance() != nullptr) {
        // The application owns the filter, but FreeMenuShortcutManager deletes it earlier, so that
        // has to happen while the application object still exists.
        ShortcutKeyFilter = new TCVShortcutKeyFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(ShortcutKeyFilter);
    }
    InstallShortCutTextHook();
}

void FreeMenuShortcutManager()
{
    auto& units = ShellSeams.Units;
    units.SetShortcutsEnabled = nullptr;
    units.RegisterCustomCommand = nullptr;
    units.LoadShortcuts = nullptr;
    units.ApplyShortcutsToMainMenu = nullptr;
    units.ShortcutEditorCommand = nullptr;
    // The presets hold their own copy of the registration function, which clearing the shell's
    // entry does not reach.
    PresetServices.RegisterCustomCommand = nullptr;
    delete ShortcutKeyFilter;
    ShortcutKeyFilter = nullptr;
    TCVMenuShortcutManager* manager = MenuShortcutManager;
    // The global is cleared before the delete, so code that tests it during destruction finds no
    // manager, not a half-destroyed one.
    MenuShortcutManager = nullptr;
    delete manager;
}
