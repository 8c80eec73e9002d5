#pragma once
// File > Save Events: how the event file is protected (free, play-only or a
// password for full access) and whether the opened image files go into it.
// There is no cancel button: closing the dialog in any way continues the
// save. The password is typed twice; OK waits for two equal, non-empty
// entries while password protection is chosen.

#include <QDialog>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TEventSaveOptionsForm : public QDialog
{
    Q_OBJECT

public:
    // hasLoadImageEvent: the active document's events open an image file
    // (only then may the user choose whether to embed it).
    TEventSaveOptionsForm(QWidget* owner, bool hasLoadImageEvent);

    // 1 play-only, 2 password, otherwise 0. Password protection without a
    // usable password (the dialog closed without OK) gives play-only: the
    // file is never saved less protected than asked.
    uint8_t GetProtectionMode() const;
    // HashWideString of the password.
    uint32_t GetPasswordHash() const;
    // The check box's state while it is enabled, otherwise true.
    bool GetEmbedFiles() const;

    QPushButton* OKBtn;
    QLabel* Label2;
    QLineEdit* PasswordEdit;
    QLabel* ConfirmLabel;
    QLineEdit* PasswordConfirmEdit;
    QGroupBox* ProtectionGroup;
    QButtonGroup* ProtectionButtons;
    QCheckBox* EmbedMiscDataCheckBox;
    QLabel* HelpLabel;

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int32_t ProtectionItem() const;
    bool PasswordUsable() const;
    void ProtectionGroupClick();
    void UpdateOK();
};
