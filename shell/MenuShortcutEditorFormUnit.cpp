/*
 * Lets the user view and change the key assigned to each command, on a working copy that reaches
 * the shortcut manager only after OK. The set box fills that copy, m_WorkingItems, from the
 * manager or from a .cvk file; the mode box decides which commands the tree lists; the tree's
 * second column shows the keys found in the copy. Key events on the tree are captured by an event
 * filter, checked against the rules of the current mode and then written into the copy.
 * RunMenuShortcutEditor wraps the modal dialog: it switches the shortcuts off, applies and saves
 * the copy when accepted, and restores the earlier state.
 */
#include "shell/MenuShortcutEditorFormUnit.h"

#include "dialogs/CVFileDialogs.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/MessageDialogs.h"
#include "palettes/PresetCommandsLib.h"
#include "platform/VirtualKeys.h"
#include "presets/BrushLib.h"
#include "shell/MainFormUnit.h"
#include "shell/MenuShortcutExport.h"
#include "tools/CursorLib.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both roles are stored in column 0 of each tree node: the shortcut id, and whether the node is a
// command at all. Headings and groups carry false, so an id of 0 need not serve as a marker.
constexpr int IdRole = Qt::UserRole;
constexpr int CommandRole = Qt::UserRole + 1;

// The constructor loads the window position under this name and done() saves it there, so both
// must use the same text.
const QString PositionName = QStringLiteral("MenuShortcutEditor");

// Keys that never make a shortcut; Escape and Delete only for other commands.
bool IsRefusedKey(uint16_t key, int32_t mode)
{
    // 46 is left out of the range 33 to 45 on purpose of the last test: mode 2 accepts it, modes 0
    // and 1 do not.
    if (key == 0 || key == 3 || key == 8 || key == 13 || key == 16 || key == 17 || key == 32 || (key >= 33 && key <= 45)
        || key == 47 || (key >= 160 && key <= 165) || key == 220 || key == 221)
        return true;
    return mode != 2 && (key == 27 || key == 46);
}

// The characters a tool's shortcut may type (upper-cased).
bool IsToolCharacter(const QString& text)
{
    // Keys that type nothing, such as function keys, arrive with an empty text and are refused
    // here, which also protects the access to text[0].
    if (text.size() != 1)
        return false;
    // The comparison works on capitals, so a typed ä becomes Ä (U+00C4) and is found in the list.
    // The ß has no single-character capital and is listed as it is.
    const QChar c = text[0].toUpper();
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || QStringLiteral("#,.:;>\u00C4\u00D6\u00DC\u00DF").contains(c);
}

// A numeric-keypad key as the key of its main-keyboard character.
uint16_t MainKeyboardKey(uint16_t key)
{
    // The digits lie in the same order in both ranges: VK_NUMPAD0 + 7 gives '0' + 7, which is '7'.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return uint16_t('0' + (key - VK_NUMPAD0));
    switch (key) {
    case 106: return VirtualKeys::FromQtKey(Qt::Key_Asterisk);
    case 107: return VirtualKeys::FromQtKey(Qt::Key_Plus);
    case 108: return VirtualKeys::FromQtKey(Qt::Key_Comma);
    case 109: return VirtualKeys::FromQtKey(Qt::Key_Minus);
    case 110: return VirtualKeys::FromQtKey(Qt::Key_Period);
    case 111: return VirtualKeys::FromQtKey(Qt::Key_Slash);
    default: return key;
    }
}

QString SetName(const QString& path)
{
    // Cuts only the last extension: "My.Set.cvk" is shown as "My.Set".
    return QFileInfo(path).completeBaseName();
}

} // namespace

// Builds the widgets, sets the default questions and file choosers, connects the handlers and then
// loads the data. The loading order matters: the tree reads m_WorkingItems and the set box reads
// m_SetFiles, so both must be filled before BuildTree and BuildSetBox run.
TMenuShortcutEditorForm::TMenuShortcutEditorForm(QMenuBar* menu, QWidget* parent) : QDialog(parent), m_Menu(menu)
{
    setObjectName(QStringLiteral("MenuShortcutEditorForm"));
    setWindowTitle(QStringLiteral("Tastaturbefehle"));
    auto make = [this](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    OKBtn = make(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CancelBtn = make(new QPushButton(QStringLiteral("Abbrechen"), this), "CancelBtn");
    SaveSetBtn = make(new QPushButton(QStringLiteral("Set speichern..."), this), "SaveSetBtn");
    DeleteSetBtn = make(new QPushButton(QStringLiteral("Set löschen"), this), "DeleteSetBtn");
    Label1 = make(new QLabel(QStringLiteral("Set:"), this), "Label1");
    ShortcutSetBox = make(new QComboBox(this), "ShortcutSetBox");
    Label2 = make(new QLabel(QStringLiteral("Tastaturbefehle für:"), this), "Label2");
    Bevel1 = make(new QFrame(this), "Bevel1");
    ShortcutModeBox = make(new QComboBox(this), "ShortcutModeBox");
    Bevel2 = make(new QFrame(this), "Bevel2");
    Label3 = make(new QLabel(this), "Label3");
    Label5 = make(new QLabel(this), "Label5");
    Label4 = make(new QLabel(QStringLiteral("Tastaturbefehl"), this), "Label4");
    ShortcutView = make(new QTreeWidget(this), "ShortcutView");
    HelpLabel = make(new QLabel(this), "HelpLabel");
    HelpImage = make(new QLabel(this), "HelpImage");
    DeleteShortcutBtn = make(new QPushButton(QStringLiteral("Tastaturbefehl löschen"), this), "DeleteShortcutBtn");
    ExportBtn = make(new QPushButton(QStringLiteral("Exportieren..."), this), "ExportBtn");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShape(QFrame::HLine);
    ShortcutModeBox->addItems({QStringLiteral("Anwendungsmenüs"), QStringLiteral("Werkzeuge"),
                               QStringLiteral("Sonstige Befehle")});
    ShortcutView->setColumnCount(2);
    ShortcutView->setHeaderHidden(true);
    ShortcutView->header()->resizeSection(0, 290);
    // The filter sees the tree's keys before the tree does; without it they would move the
    // selection instead of being captured.
    ShortcutView->installEventFilter(this);
    HelpLabel->setWordWrap(true);
    HelpLabel->setTextFormat(Qt::PlainText);
    // A fixed size keeps the help text in place when ShowHelp clears the icon.
    HelpImage->setFixedSize(32, 32);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout();
    top->addWidget(Label1, 0, 0);
    top->addWidget(ShortcutSetBox, 0, 1);
    top->addWidget(SaveSetBtn, 0, 2);
    top->addWidget(DeleteSetBtn, 0, 3);
    top->addWidget(Label2, 1, 0);
    top->addWidget(ShortcutModeBox, 1, 1);
    layout->addLayout(top);
    layout->addWidget(Bevel1);
    auto* heads = new QHBoxLayout();
    heads->addWidget(Label3, 1);
    heads->addWidget(Label5);
    heads->addWidget(Label4, 1);
    layout->addLayout(heads);
    layout->addWidget(ShortcutView, 1);
    auto* help = new QHBoxLayout();
    help->addWidget(HelpImage);
    help->addWidget(HelpLabel, 1);
    layout->addLayout(help);
    layout->addWidget(Bevel2);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(DeleteShortcutBtn);
    buttons->addWidget(ExportBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(560, 520);

    // The questions to the user are function members, so they can be replaced without touching the
    // handlers. The handlers test each one before calling it; an unset question counts as a
    // refusal.
    AskSetName = [](QString& name) {
        return InputQueryTrimmed(TranslateText(QStringLiteral("Set speichern")), TranslateText(QStringLiteral("Name:")),
                                 name);
    };
    ConfirmDeleteSet = [](const QString& setName) {
        // The name is put in after the translation, so the text looked up is the same for every
        // set.
        const QString text = TranslateText(QStringLiteral("Möchten Sie das Set \"%s\" löschen?"));
        return MessageDlg(QString(text).replace(QStringLiteral("%s"), setName), mtConfirmation, Btn(mbYes) | Btn(mbNo))
               == mrYes;
    };
    ShowSetNameError = [](const QString& text) { MessageDlg(text, mtError, Btn(mbOK)); };
    ChooseExportFile = [this](const QString& proposedName) {
        TCVSaveDialog dialog(this);
        dialog.SetFileName(proposedName + QStringLiteral(".html"));
        dialog.SetFilter(QStringLiteral("HTML|*.html;*.htm"));
        // An empty result means cancelled; ExportBtnClick relies on this.
        return dialog.Execute(this) ? dialog.FileName() : QString();
    };

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SaveSetBtn, &QPushButton::clicked, this, [this] { SaveSetBtnClick(); });
    connect(DeleteSetBtn, &QPushButton::clicked, this, [this] { DeleteSetBtnClick(); });
    connect(DeleteShortcutBtn, &QPushButton::clicked, this, [this] { DeleteShortcutBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    // Only the user's choices run the handlers; the dialog's own changes of
    // the boxes do not.
    connect(ShortcutSetBox, &QComboBox::activated, this, [this] { ShortcutSetBoxChange(); });
    connect(ShortcutModeBox, &QComboBox::activated, this, [this] { ShortcutModeBoxChange(); });

    // Form creation.
    TranslateForm(this);
    if (PreferencesManager != nullptr) {
        TCVWidgetPlacedWindow placed(this);
        PreferencesManager->LoadFormPosition(placed, PositionName);
    }
    CopyCurrentSet();
    ListSetFiles();
    BuildSetBox();
    ShortcutSetBox->setCurrentIndex(0);
    ShortcutModeBox->setCurrentIndex(0);
    m_HelpKind = 4;
    BuildTree();
    ShowHelp(4);
}

TMenuShortcutEditorForm::~TMenuShortcutEditorForm() = default;

// OK, Cancel and closing the window all end here, so the position is saved whatever the result.
void TMenuShortcutEditorForm::done(int result)
{
    if (PreferencesManager != nullptr) {
        TCVWidgetPlacedWindow placed(this);
        PreferencesManager->SaveFormPosition(placed, PositionName);
    }
    QDialog::done(result);
}

// Replaces the manager's whole list with the working copy and writes the user's set file. The menu
// itself is not updated here; RunMenuShortcutEditor does that afterwards with ApplyToMainMenu,
// which therefore has to come second.
void TMenuShortcutEditorForm::ApplyAndSave()
{
    if (MenuShortcutManager == nullptr)
        return;
    MenuShortcutManager->Items() = m_WorkingItems;
    MenuShortcutManager->SaveShortcuts(TCVMenuShortcutManager::UserSetFile());
}

// Starts the working copy from the manager's current list. Menu commands whose item is not on the
// menu are left out, so they no longer occupy a key in the copy. Without a menu all menu commands
// are left out, while tools and custom commands stay; without a manager the copy is empty.
void TMenuShortcutEditorForm::CopyCurrentSet()
{
    m_WorkingItems.clear();
    if (MenuShortcutManager == nullptr)
        return;
    // Menu commands only while their item is on the menu, at any depth.
    std::vector<int32_t> menuIds;
    // A std::function, because a plain lambda cannot call itself by name. An action whose submenu
    // is empty counts as a leaf and adds its own id.
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& items) {
        for (const QAction* item : items) {
            if (item->menu() != nullptr && !item->menu()->actions().isEmpty())
                collect(item->menu()->actions());
            else
                menuIds.push_back(MenuItemShortcutId(item->objectName()));
        }
    };
    if (m_Menu != nullptr)
        collect(m_Menu->actions());
    for (const TCVShortcutItem& item : MenuShortcutManager->Items())
        if (item.Kind != skMenuCommand || std::find(menuIds.begin(), menuIds.end(), item.Id) != menuIds.end())
            m_WorkingItems.push_back(item);
}

// Keeps the default set at index 0 and appends the other files, those of the standard folder
// before the user's. BuildSetBox and the handlers depend on this order.
void TMenuShortcutEditorForm::ListSetFiles()
{
    const QString defaultSet = TCVMenuShortcutManager::DefaultSetFile();
    m_SetFiles = {defaultSet};
    QStringList found;
    FindFilesRecursive(TCVMenuShortcutManager::StandardSetFolder(), QStringLiteral(".cvk"), found);
    FindFilesRecursive(TCVMenuShortcutManager::UserSetFolder(), QStringLiteral(".cvk"), found);
    for (const QString& path : found)
        if (QFileInfo(path).absoluteFilePath() != QFileInfo(defaultSet).absoluteFilePath())
            m_SetFiles << path;
}

// The box has one entry more than m_SetFiles: entry 0 is the current set, entry 1 the default set,
// and from there entry n stands for m_SetFiles[n - 1]. Three files give entries 0 to 3. Callers
// choose the selection after the rebuild, since clearing the box loses it.
void TMenuShortcutEditorForm::BuildSetBox()
{
    const QSignalBlocker blocker(ShortcutSetBox);
    ShortcutSetBox->clear();
    ShortcutSetBox->addItem(TranslateText(QStringLiteral("Aktuelle Tastaturbefehle")));
    ShortcutSetBox->addItem(TranslateText(QStringLiteral("Corvenna Standard")));
    for (qsizetype i = 1; i < m_SetFiles.size(); ++i)
        ShortcutSetBox->addItem(SetName(m_SetFiles[i]));
}

// Replaces the working copy with the chosen set and redraws the tree; entry 3, for example, loads
// m_SetFiles[2]. No selection (-1) is treated like entry 0.
void TMenuShortcutEditorForm::ShortcutSetBoxChange()
{
    const int32_t index = ShortcutSetBox->currentIndex();
    if (index <= 0) {
        CopyCurrentSet();
    } else if (index - 1 < m_SetFiles.size() && MenuShortcutManager != nullptr) {
        // The file is read into a separate list, so a failed load leaves the working copy as it
        // was.
        TCVShortcutList read;
        if (MenuShortcutManager->LoadShortcutFile(m_SetFiles[index - 1], read))
            m_WorkingItems = std::move(read);
    }
    ShortcutModeBoxChange();
}

void TMenuShortcutEditorForm::ShortcutModeBoxChange()
{
    BuildTree();
    // The instructions (kind 4) stay until another message has replaced them; an error about an
    // earlier key is cleared, as it no longer fits the new list.
    if (m_HelpKind != 4)
        ShowHelp(3);
}

// Rebuilds the nodes for the selected mode: a tree of up to three levels for the menus, flat lists
// for tools and other commands. The keys are not filled in here but in RefreshShortcutTexts, which
// can then be repeated after an edit without losing the selection or the expanded nodes.
void TMenuShortcutEditorForm::BuildTree()
{
    ShortcutView->clear();
    auto node = [](QTreeWidgetItem* item, const QString& caption, int32_t id, bool command) {
        item->setText(0, caption);
        item->setData(0, IdRole, id);
        item->setData(0, CommandRole, command);
        return item;
    };
    switch (ShortcutModeBox->currentIndex()) {
    case 0:
        Label3->setText(TranslateText(QStringLiteral("Befehl im Anwendungsmenu")));
        ShortcutView->setRootIsDecorated(true);
        for (const TShortcutMenuEntry& top : ListShortcutMenus(m_Menu)) {
            // Top-level menus are headings: id 0 and no command, so no key can be assigned to
            // them.
            QTreeWidgetItem* root = node(new QTreeWidgetItem(ShortcutView), top.Caption, 0, false);
            for (const TShortcutMenuEntry& entry : top.Items) {
                // A group is not a command itself; its children below are entered as commands
                // without a further test.
                QTreeWidgetItem* item = node(new QTreeWidgetItem(root), entry.Caption, entry.Id, !entry.Group);
                for (const TShortcutMenuEntry& child : entry.Items)
                    node(new QTreeWidgetItem(item), child.Caption, child.Id, true);
            }
        }
        break;
    case 1:
        Label3->setText(TranslateText(QStringLiteral("Befehl in der Werkzeuge-Palette")));
        ShortcutView->setRootIsDecorated(false);
        for (const TShortcutCommandEntry& tool : ListShortcutTools())
            node(new QTreeWidgetItem(ShortcutView), tool.Caption, tool.Id, true);
        break;
    default:
        Label3->setText(TranslateText(QStringLiteral("Sonstige Befehle")));
        ShortcutView->setRootIsDecorated(false);
        for (const TShortcutCommandEntry& entry : ListShortcutCustomCommands())
            node(new QTreeWidgetItem(ShortcutView), entry.Caption, entry.Id, true);
        break;
    }
    RefreshShortcutTexts();
}

// Walks the whole tree and rewrites column 1 from the working copy. Headings, groups and commands
// without an entry get an empty text, which also removes the key of a shortcut that was just
// deleted.
void TMenuShortcutEditorForm::RefreshShortcutTexts()
{
    std::function<void(QTreeWidgetItem*)> refresh = [&](QTreeWidgetItem* item) {
        QString text;
        if (item->childCount() == 0 && item->data(0, CommandRole).toBool() && MenuShortcutManager != nullptr) {
            const int32_t index = TCVMenuShortcutManager::IndexOfId(m_WorkingItems, item->data(0, IdRole).toInt());
            if (index >= 0)
                text = MenuShortcutManager->KeyModifiersText(m_WorkingItems[size_t(index)].Key,
                                                             m_WorkingItems[size_t(index)].Modifiers);
        }
        item->setText(1, text);
        for (int i = 0; i < item->childCount(); ++i)
            refresh(item->child(i));
    };
    for (int i = 0; i < ShortcutView->topLevelItemCount(); ++i)
        refresh(ShortcutView->topLevelItem(i));
}

// Shows one of six messages: 0 key not allowed for a menu command, 1 key already used, 2 key
// cannot be used, 3 nothing, 4 instructions, 5 key not allowed for a tool. The kind indexes the
// table without a check, so it must lie between 0 and 5. It is remembered for
// ShortcutModeBoxChange.
void TMenuShortcutEditorForm::ShowHelp(uint8_t kind, const QString& keyText)
{
    static const char* const texts[6] = {
        "%s ist ein ungültiger Tastaturbefehl. Tastaturbefehle für Menübefehle müssen die Strg-Taste und/oder eine "
        "Funktionstaste enthalten.",
        "Der Tastaturbefehl %s wird bereits verwendet. Bitte wählen Sie einen anderen Tastaturbefehl aus.",
        "Die gedrückte Taste kann nicht als Tastaturbefehl verwendet werden.",
        "",
        "So bearbeiten Sie Tastaturbefehle:\r1) Wählen Sie ein Set zum Bearbeiten aus.\r2) Klicken Sie auf den Befehl "
        "und drücken Sie die gewünschte Taste.\r3) Wenn Sie ein neues Set erstellen wollen, speichern Sie das Set "
        "nach Ihren Änderungen.",
        "%s ist ein ungültiger Tastaturbefehl. Für Werkzeug-Tastaturbefehle können nur Buchstaben von A bis Z "
        "verwendet werden.",
    };
    m_HelpKind = kind;
    QString text = kind == 3 ? QString() : TranslateText(QString::fromUtf8(texts[kind]));
    // The key text goes in after translation, and the line breaks are converted last, so the text
    // looked up is exactly the one in the table.
    text.replace(QStringLiteral("%s"), keyText);
    HelpLabel->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    const QStyle::StandardPixmap icon = kind == 4 ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxCritical;
    HelpImage->setPixmap(kind == 3 ? QPixmap() : style()->standardIcon(icon).pixmap(32, 32));
}

// Only a leaf marked as a command counts as selected. Callers must test hasCommand, not the
// returned id, which is 0 when there is none.
int32_t TMenuShortcutEditorForm::SelectedId(bool& hasCommand) const
{
    const QTreeWidgetItem* item = ShortcutView->currentItem();
    hasCommand = item != nullptr && item->childCount() == 0 && item->data(0, CommandRole).toBool();
    return hasCommand ? item->data(0, IdRole).toInt() : 0;
}

// Captures in two steps: a press records key, modifiers and text, a release assigns them. With
// Ctrl+K, the press of Ctrl is recorded first and then overwritten by K with Ctrl; the first
// release assigns that, whichever key is let go first. Returning true keeps the keys from the tree
// and the dialog, so Escape does not close the window while the tree has the focus.
bool TMenuShortcutEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ShortcutView)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the combination as a normal key press instead of
        // triggering a shortcut that uses it.
        event->accept(); // every key belongs to the capture
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        // The keypad flag is passed on because Qt gives a keypad digit the same key code as the
        // one on the main keyboard.
        m_LastKey = VirtualKeys::FromQtKey(key->key(), modifiers & Qt::KeypadModifier);
        m_LastShift = ((modifiers & Qt::ShiftModifier) ? ssShift : 0) | ((modifiers & Qt::ControlModifier) ? ssCtrl : 0)
                      | ((modifiers & Qt::AltModifier) ? ssAlt : 0);
        m_LastText = key->text();
        m_KeyPending = true;
        return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        // Some platforms send releases while a key is held down; these repeats must not trigger an
        // assignment.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ShortcutViewKeyUp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Enters a key for a command, or returns false and changes nothing when the combination is already
// in the working copy. An existing entry is overwritten, so a command keeps a single key. Entries
// are looked up by id without the kind, so ids must not overlap between menu commands, tools and
// custom commands.
bool TMenuShortcutEditorForm::Assign(uint8_t kind, int32_t id, uint16_t key, uint16_t modifiers)
{
    if (TCVMenuShortcutManager::IndexOfKey(m_WorkingItems, key, modifiers) >= 0)
        return false;
    const int32_t index = TCVMenuShortcutManager::IndexOfId(m_WorkingItems, id);
    if (index >= 0)
        m_WorkingItems[size_t(index)] = {kind, id, key, modifiers};
    else
        m_WorkingItems.push_back({kind, id, key, modifiers});
    return true;
}

// Checks the recorded key for the selected command and assigns it. The general refusals come
// first, then the rule of the mode: tools need a permitted character, menu commands need Ctrl or a
// function key, other commands have no further condition. Each refusal shows its message and
// leaves the working copy unchanged.
void TMenuShortcutEditorForm::ShortcutViewKeyUp()
{
    const bool pending = m_KeyPending;
    // Cleared before any exit, so one recorded press is used at most once: when Ctrl+K is let go,
    // the second release finds nothing pending.
    m_KeyPending = false;
    bool hasCommand = false;
    const int32_t id = SelectedId(hasCommand);
    if (!hasCommand) {
        ShowHelp(3);
        return;
    }
    if (!pending)
        return;
    const int32_t mode = ShortcutModeBox->currentIndex();
    uint16_t key = m_LastKey;
    const TShiftState shift = m_LastShift;
    if (IsRefusedKey(key, mode)) {
        ShowHelp(2);
        return;
    }
    // Made from the key as pressed, for the messages that come before the keypad conversion.
    const QString keyText = MenuShortcutManager != nullptr ? MenuShortcutManager->KeyShiftText(key, shift) : QString();
    bool assigned = false;
    if (mode == 1) {
        if (!IsToolCharacter(m_LastText)) {
            ShowHelp(5, keyText);
            return;
        }
        assigned = Assign(skTool, id, key, ShiftToModifiers(shift));
    } else if (mode == 2) {
        assigned = Assign(skCustomCommand, id, key, ShiftToModifiers(shift));
    } else {
        // Covers F1 to F12. F5 alone is therefore accepted for a menu command, while K alone or
        // with Alt gets message 0 and Ctrl+K passes.
        const bool functionKey = key >= VK_F1 && key <= VK_F1 + 11;
        if (!functionKey && !(shift & ssCtrl)) {
            ShowHelp(0, keyText);
            return;
        }
        // Menu commands store keypad keys as their main-keyboard equivalents, so Ctrl with keypad
        // 7 is checked and stored as Ctrl+7. Tools and other commands keep the key as recorded.
        key = MainKeyboardKey(key);
        assigned = Assign(skMenuCommand, id, key, ShiftToModifiers(shift));
    }
    if (!assigned) {
        // The text is made again because the key may have been converted; the message must name
        // the combination that is really taken.
        ShowHelp(1, MenuShortcutManager != nullptr ? MenuShortcutManager->KeyShiftText(key, shift) : QString());
        return;
    }
    RefreshShortcutTexts();
    ShowHelp(3);
    const QSignalBlocker blocker(ShortcutSetBox);
    // After an edit the copy no longer matches the set file that was chosen, so the box returns to
    // the current set. The set handler must not run here: for entry 0 it would call CopyCurrentSet
    // and discard the edit.
    ShortcutSetBox->setCurrentIndex(0);
}

// Removes the selected command's entry from the working copy. Without a command or an entry the
// index is -1 and nothing happens. The box returns to entry 0 for the same reason as after an
// assignment.
void TMenuShortcutEditorForm::DeleteShortcutBtnClick()
{
    bool hasCommand = false;
    const int32_t id = SelectedId(hasCommand);
    const int32_t index = hasCommand ? TCVMenuShortcutManager::IndexOfId(m_WorkingItems, id) : -1;
    if (index < 0)
        return;
    m_WorkingItems.erase(m_WorkingItems.begin() + index);
    RefreshShortcutTexts();
    ShowHelp(3);
    const QSignalBlocker blocker(ShortcutSetBox);
    ShortcutSetBox->setCurrentIndex(0);
}

// Writes the working copy to a new file in the user's sets folder and selects it in the box. The
// manager's own list is not replaced by this; that still takes OK.
void TMenuShortcutEditorForm::SaveSetBtnClick()
{
    QString typed = TranslateText(QStringLiteral("Unbenannt"));
    if (!AskSetName || !AskSetName(typed))
        return;
    // The name becomes a file of the sets folder: the libraries' rule for
    // names that become files (no folders, no "." or "..", nothing a file
    // name cannot hold).
    const QString name = SanitizeBrushName(typed);
    // Checked with the extension attached, since that is the name the file will have.
    if (name.isEmpty() || !IsAcceptableName(name + QStringLiteral(".cvk"))) {
        if (ShowSetNameError)
            ShowSetNameError(FormatMessageText(
                TranslateText(QStringLiteral("Das Set \"%s\" kann unter diesem Namen nicht gespeichert werden.")),
                {typed}));
        return;
    }
    try {
        BeginWaitCursor();
        const QString folder = TCVMenuShortcutManager::UserSetFolder();
        // The folder may not exist before the first set is saved.
        ForceFoldersChecked(folder);
        const QString path = MakeUniqueFileName(folder + QLatin1Char('/') + name + QStringLiteral(".cvk"));
        if (MenuShortcutManager != nullptr && MenuShortcutManager->SaveShortcutFile(path, m_WorkingItems)) {
            m_SetFiles << path;
            BuildSetBox();
            const QSignalBlocker blocker(ShortcutSetBox);
            // The new file is last in m_SetFiles, and its box entry is one higher than its index:
            // with three files it has index 2 and entry 3, which equals the size.
            ShortcutSetBox->setCurrentIndex(int32_t(m_SetFiles.size()));
            ShowHelp(3);
        }
        EndWaitCursor();
    } catch (...) {
        // An exception skips EndWaitCursor, so the wait cursor is reset here before the error
        // message appears.
        ResetWaitCursor();
        ShowCommandError();
    }
}

// Deletes the chosen set file after a question. Entries 0 and 1, the current set and the default
// set, cannot be deleted.
void TMenuShortcutEditorForm::DeleteSetBtnClick()
{
    const int32_t item = ShortcutSetBox->currentIndex();
    if (item <= 1 || item - 1 >= m_SetFiles.size())
        return;
    const QString path = m_SetFiles[item - 1];
    if (!ConfirmDeleteSet || !ConfirmDeleteSet(SetName(path)))
        return;
    BeginWaitCursor();
    const bool deleted = DeleteFileOrReport(path);
    EndWaitCursor();
    // The list and the box change only once the file is gone, so a set that could not be deleted
    // stays selectable.
    if (!deleted)
        return;
    m_SetFiles.removeAt(item - 1);
    BuildSetBox();
    {
        const QSignalBlocker blocker(ShortcutSetBox);
        ShortcutSetBox->setCurrentIndex(std::max(0, item - 2));
    }
    // Called by hand, because selecting an entry in code does not emit activated; it loads the
    // newly selected set into the working copy and the tree.
    ShortcutSetBoxChange();
}

void TMenuShortcutEditorForm::ExportBtnClick()
{
    // The box's current text is proposed as the file name. An empty answer, or no chooser, ends
    // the command.
    const QString file = ChooseExportFile ? ChooseExportFile(ShortcutSetBox->currentText()) : QString();
    if (file.isEmpty())
        return;
    try {
        BeginWaitCursor();
        TMenuShortcutHTMLExport::Export(file, m_Menu);
        EndWaitCursor();
    } catch (...) {
        ResetWaitCursor();
        ShowCommandError();
    }
}

// Runs the editor modally; does nothing without a shortcut manager. Exceptions are caught and
// reported here, so the closing steps at the end are reached on failure too.
void RunMenuShortcutEditor(QWidget* owner, QMenuBar* menu)
{
    if (MenuShortcutManager == nullptr)
        return;
    const bool wasEnabled = MenuShortcutManager->ShortcutsEnabled();
    // The command bracket belongs to the main window and is opened only when that window is the
    // owner; otherwise form stays null and both bracket calls are skipped.
    auto* form = MainForm != nullptr && owner == MainForm ? MainForm : nullptr;
    if (form != nullptr)
        form->BeginCommand();
    try {
        // Off while the dialog is open, so that a combination typed for capture does not run the
        // command it already belongs to.
        MenuShortcutManager->SetShortcutsEnabled(false);
        TMenuShortcutEditorForm editor(menu, owner);
        if (editor.exec() == QDialog::Accepted) {
            BeginWaitCursor();
            editor.ApplyAndSave();
            MenuShortcutManager->ApplyToMainMenu(menu);
            EndWaitCursor();
        }
    } catch (...) {
        ResetWaitCursor();
        ShowCommandError();
    }
    if (form != nullptr)
        form->EndCommand(false);
    // Restores the state found at the start instead of simply switching on, so shortcuts that were
    // already off stay off.
    MenuShortcutManager->SetShortcutsEnabled(wasEnabled);
}
