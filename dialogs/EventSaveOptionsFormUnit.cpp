/*
 * Asks how an event file is to be protected and whether image files are embedded, and turns the
 * widget states into values for the save. A change of protection item or of either password edit
 * leads to UpdateOK, which decides whether OK can be pressed. Since the dialog can also be closed
 * without OK, the getters don't rely on that check and resolve incomplete input themselves. They
 * read the live widgets, so the caller has to query them while the dialog object still exists.
 */
#include "dialogs/EventSaveOptionsFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/HashLib.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString DialogSectionName = QStringLiteral("EventSaveOptionsDialog");

} // namespace

TEventSaveOptionsForm::TEventSaveOptionsForm(QWidget* owner, bool hasLoadImageEvent) : QDialog(owner)
{
    setObjectName(QStringLiteral("EventSaveOptionsForm"));
    setWindowTitle(QStringLiteral("Event-Datei speichern"));
    setFixedSize(400, 330);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(304, 290, 84, 28));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    ProtectionGroup = MakeGroupBox(this, "ProtectionGroup", "Schutz", QRect(12, 8, 376, 112));
    ProtectionButtons = new QButtonGroup(this);
    const char* items[] = {"Kein Schutz", "Nur abspielen", "Kennwort für Vollzugriff"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(items[i]), ProtectionGroup);
        button->setObjectName(QStringLiteral("ProtectionItem%1").arg(i));
        button->setGeometry(12, 24 + i * 26, 350, 22);
        // The button id equals the item's position, and ProtectionItem returns it: 0 none, 1
        // play-only, 2 password. Reordering the items would change what GetProtectionMode answers.
        ProtectionButtons->addButton(button, i);
    }
    ProtectionButtons->button(0)->setChecked(true);
    connect(ProtectionButtons, &QButtonGroup::idClicked, this, [this] { ProtectionGroupClick(); });

    Label2 = MakeLabel(this, "Label2", "Kennwort:", 24, 132);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setGeometry(160, 128, 228, 24);
    ConfirmLabel = MakeLabel(this, "ConfirmLabel", "Kennwort bestätigen:", 24, 164);
    PasswordConfirmEdit = new QLineEdit(this);
    PasswordConfirmEdit->setObjectName(QStringLiteral("PasswordConfirmEdit"));
    PasswordConfirmEdit->setEchoMode(QLineEdit::Password);
    PasswordConfirmEdit->setGeometry(160, 160, 228, 24);
    // Both edits report changes, because the two entries can become equal or unequal through
    // typing in either one.
    connect(PasswordEdit, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
    connect(PasswordConfirmEdit, &QLineEdit::textChanged, this, [this] { UpdateOK(); });

    EmbedMiscDataCheckBox = new QCheckBox(QStringLiteral("Geöffnete Bilddateien einbetten"), this);
    EmbedMiscDataCheckBox->setObjectName(QStringLiteral("EmbedMiscDataCheckBox"));
    EmbedMiscDataCheckBox->setGeometry(12, 196, 376, 22);
    EmbedMiscDataCheckBox->setChecked(true);
    // Disabled but still checked when no event opens an image file; GetEmbedFiles then answers
    // true without asking the box.
    EmbedMiscDataCheckBox->setEnabled(hasLoadImageEvent);

    HelpLabel = MakeLabel(this, "HelpLabel",
                          "Der Schutz verhindert nur das Speichern in der Anwendung. Er ist keine "
                          "Verschlüsselung: wer die Datei bearbeitet, kann ihn entfernen.",
                          12, 226);
    HelpLabel->setTextFormat(Qt::PlainText);
    HelpLabel->setWordWrap(true);
    // Word wrap needs a fixed box; the text breaks within 376 pixels.
    HelpLabel->setGeometry(12, 226, 376, 52);

    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    ArrangeTabOrder(this);
    // Sets the initial state: item 0 is checked, so the password controls are disabled and OK is
    // enabled.
    ProtectionGroupClick();
}

int32_t TEventSaveOptionsForm::ProtectionItem() const
{
    return ProtectionButtons->checkedId();
}

bool TEventSaveOptionsForm::PasswordUsable() const
{
    // Two empty entries are equal as well, hence the separate test for emptiness.
    return !PasswordEdit->text().isEmpty() && PasswordEdit->text() == PasswordConfirmEdit->text();
}

void TEventSaveOptionsForm::ProtectionGroupClick()
{
    const bool password = ProtectionItem() == 2;
    Label2->setEnabled(password);
    PasswordEdit->setEnabled(password);
    ConfirmLabel->setEnabled(password);
    PasswordConfirmEdit->setEnabled(password);
    UpdateOK();
}

void TEventSaveOptionsForm::UpdateOK()
{
    // Items 0 and 1 need no password, so leftover text in the disabled edits doesn't hold OK back.
    OKBtn->setEnabled(ProtectionItem() != 2 || PasswordUsable());
}

uint8_t TEventSaveOptionsForm::GetProtectionMode() const
{
    switch (ProtectionItem()) {
    case 1: return 1;
    // Reached with unequal entries when the dialog is closed without OK: "abc" and "abd" give 1,
    // not 2 and not 0.
    case 2: return PasswordUsable() ? 2 : 1;
    default: return 0;
    }
}

uint32_t TEventSaveOptionsForm::GetPasswordHash() const
{
    // Hashes the first entry whatever the protection item is, so the value has meaning only when
    // GetProtectionMode returns 2.
    return HashWideString(PasswordEdit->text());
}

bool TEventSaveOptionsForm::GetEmbedFiles() const
{
    return EmbedMiscDataCheckBox->isEnabled() ? EmbedMiscDataCheckBox->isChecked() : true;
}

void TEventSaveOptionsForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key is consumed even while OK is disabled, so Enter on an incomplete password leaves
        // the dialog open.
        if (OKBtn->isEnabled())
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs for each way of closing the dialog, as accept and reject both call it.
void TEventSaveOptionsForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
