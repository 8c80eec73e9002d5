/*
 * Lists the captions of the custom palettes and passes rename and delete on to the palette frame
 * behind the selected row. The row number doubles as the manager's index, so the list must keep
 * the manager's order; both handlers therefore refill it after their call, which also updates the
 * buttons. New creates nothing here: it closes the dialog with its own result code.
 */
#include "palettes/ManageCustomPalettesFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "palettes/CustomPaletteFrameUnit.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

TManageCustomPalettesForm::TManageCustomPalettesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ManageCustomPalettesForm"));
    setWindowTitle(QStringLiteral("Eigene Paletten verwalten"));
    setFixedSize(360, 250);
    PalettesListBox = new QListWidget(this);
    PalettesListBox->setObjectName(QStringLiteral("PalettesListBox"));
    PalettesListBox->setGeometry(12, 12, 230, 226);
    NewBtn = MakeButton(this, "NewBtn", "Neu...", QRect(254, 12, 94, 28));
    RenameBtn = MakeButton(this, "RenameBtn", "Umbenennen...", QRect(254, 46, 94, 28));
    DeleteBtn = MakeButton(this, "DeleteBtn", "Löschen...", QRect(254, 80, 94, 28));
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(254, 176, 94, 28));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(254, 210, 94, 28));
    // 6 differs from QDialog's Accepted (1) and Rejected (0), so the caller can tell New from OK
    // and Cancel.
    connect(NewBtn, &QPushButton::clicked, this, [this] { done(NewResult); });
    connect(RenameBtn, &QPushButton::clicked, this, [this] { RenameBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    // Needs the list and both buttons to exist, because filling ends in UpdateButtons.
    FillList(0);
    ArrangeTabOrder(this);
}

void TManageCustomPalettesForm::FillList(int selected)
{
    PalettesListBox->clear();
    if (PaletteManager != nullptr) {
        TCVCustomPaletteManager& palettes = PaletteManager->CustomPalettes();
        for (int32_t i = 0; i < palettes.Count(); ++i)
            PalettesListBox->addItem(palettes.GetPalette(i)->PaletteCaption());
    }
    // After deleting row 2 of three, two entries remain and min(2, 1) selects row 1. An empty list
    // is skipped, as its upper limit would be -1.
    if (PalettesListBox->count() > 0)
        PalettesListBox->setCurrentRow(std::min(std::max(selected, 0), PalettesListBox->count() - 1));
    UpdateButtons();
}

void TManageCustomPalettesForm::UpdateButtons()
{
    const bool any = PalettesListBox->count() > 0;
    RenameBtn->setEnabled(any);
    DeleteBtn->setEnabled(any);
}

void TManageCustomPalettesForm::RenameBtnClick()
{
    const int row = PalettesListBox->currentRow();
    // currentRow() is -1 when no row is current.
    if (PaletteManager == nullptr || row < 0)
        return;
    if (TCustomPaletteFrame* palette = PaletteManager->CustomPalettes().GetPalette(row))
        palette->MenuRenamePaletteClick();
    FillList(row);
}

void TManageCustomPalettesForm::DeleteBtnClick()
{
    const int row = PalettesListBox->currentRow();
    if (PaletteManager == nullptr || row < 0)
        return;
    if (TCustomPaletteFrame* palette = PaletteManager->CustomPalettes().GetPalette(row))
        palette->MenuDeletePaletteClick();
    // Refilling by the old row selects the palette that moved up into it, or the new last one.
    FillList(row);
}

void TManageCustomPalettesForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}
