#pragma once

// The keyboard-shortcut editor: picks a set, assigns and removes the
// shortcuts of menu commands, tools and commands without a menu item, saves
// the edited set under a new name, deletes saved sets and exports the set in
// use as an HTML page. It edits a copy; only OK makes the copy the set in use.

#include "shell/MenuShortcutManager.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TMenuShortcutEditorForm : public QDialog
{
    Q_OBJECT

public:
    // The menu whose commands are listed (the main menu).
    explicit TMenuShortcutEditorForm(QMenuBar* menu, QWidget* parent = nullptr);
    ~TMenuShortcutEditorForm() override;

    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* SaveSetBtn = nullptr;
    QPushButton* DeleteSetBtn = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ShortcutSetBox = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QComboBox* ShortcutModeBox = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QTreeWidget* ShortcutView = nullptr;
    QLabel* HelpLabel = nullptr;
    QLabel* HelpImage = nullptr;
    QPushButton* DeleteShortcutBtn = nullptr;
    QPushButton* ExportBtn = nullptr;

    // The questions the dialog asks; the program's own dialogs by default.
    // A new set's name (false: cancelled).
    std::function<bool(QString& name)> AskSetName;
    // Whether to delete the named set.
    std::function<bool(const QString& setName)> ConfirmDeleteSet;
    // A typed set name that cannot name a file of the sets folder. Tests replace it.
    std::function<void(const QString& text)> ShowSetNameError;
    // The HTML file to write, proposed by name (empty: cancelled).
    std::function<QString(const QString& proposedName)> ChooseExportFile;

    const TCVShortcutList& WorkingItems() const { return m_WorkingItems; }
    const QStringList& SetFiles() const { return m_SetFiles; }
    uint8_t HelpKind() const { return m_HelpKind; }

    // The working items become the set in use and are saved as the user's set.
    void ApplyAndSave();

    void CopyCurrentSet();
    void ListSetFiles();
    void ShortcutSetBoxChange();
    void ShortcutModeBoxChange();
    void DeleteShortcutBtnClick();
    void SaveSetBtnClick();
    void DeleteSetBtnClick();
    void ExportBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void BuildSetBox();
    void BuildTree();
    void RefreshShortcutTexts();
    void ShowHelp(uint8_t kind, const QString& keyText = QString());
    void ShortcutViewKeyUp();
    // Assigns the pending key to the selected command; false when another
    // item already has it.
    bool Assign(uint8_t kind, int32_t id, uint16_t key, uint16_t modifiers);
    int32_t SelectedId(bool& hasCommand) const;

    QMenuBar* m_Menu;
    QStringList m_SetFiles;
    TCVShortcutList m_WorkingItems;
    uint16_t m_LastKey = 0;
    TShiftState m_LastShift = 0;
    QString m_LastText;
    bool m_KeyPending = false;
    uint8_t m_HelpKind = 3;
};

// The main window's Edit > Keyboard shortcuts command: shortcuts off while the
// editor runs; on OK its set is applied, saved and put on the main menu.
void RunMenuShortcutEditor(QWidget* owner, QMenuBar* menu);
