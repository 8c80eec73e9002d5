/*
 * Lets the user pick a stored layout and confirm or cancel. The dialog deletes nothing itself: it
 * ends accepted or rejected, and the chosen row is then read through GetSelectedIndex.
 */
#include "palettes/DeletePalettesArrangementUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "palettes/PalettePresetManagerUnit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TDeletePalettesArrangementForm::TDeletePalettesArrangementForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DeletePalettesArrangementForm"));
    setWindowTitle(QStringLiteral("Anordnung löschen"));
    setFixedSize(300, 260);
    Label1 = MakeLabel(this, "Label1", "Anordnungen:", 12, 10);
    PresetsListBox = new QListWidget(this);
    PresetsListBox->setObjectName(QStringLiteral("PresetsListBox"));
    PresetsListBox->setGeometry(12, 30, 276, 180);
    DeleteBtn = MakeButton(this, "DeleteBtn", "Löschen", QRect(108, 222, 86, 28));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(202, 222, 86, 28));
    connect(DeleteBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A double click counts as Delete, under the same condition as the button, since the signal
    // does not depend on the button's state.
    connect(PresetsListBox, &QListWidget::itemDoubleClicked, this, [this] {
        if (DeleteBtn->isEnabled())
            accept();
    });
    // Runs while the list is still empty, so the layout names filled in below are not there to be
    // translated.
    TranslateForm(this);
    if (PalettePresetManager != nullptr && PalettePresetManager->GetPresetCount() > 0) {
        PalettePresetManager->FillListBox(PresetsListBox);
    } else {
        PresetsListBox->clear();
        PresetsListBox->setEnabled(false);
        DeleteBtn->setEnabled(false);
    }
    ArrangeTabOrder(this);
}

// The list box row, or -1 while no row is current, as when there are no layouts.
int32_t TDeletePalettesArrangementForm::GetSelectedIndex() const { return PresetsListBox->currentRow(); }

void TDeletePalettesArrangementForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}
