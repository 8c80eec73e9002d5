/*
 * Wraps the brush editor frame in a modal dialog. EditBrushVariant checks that a variant is
 * selected, runs the dialog and calls ApplyToBrushLibrary after acceptance. The frame is created
 * with live set to false, so until then the edits stay in its own copy of the settings and Cancel
 * drops them.
 */
#include "dialogs/BrushEditorFormUnit.h"

#include "dialogs/BrushEditorFrameUnit.h"
#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "presets/BrushLib.h"

#include <QPushButton>

TBrushEditorForm::TBrushEditorForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("BrushEditorForm"));
    setWindowTitle(QStringLiteral("Pinselvariante bearbeiten"));
    m_Frame = new TBrushEditorFrame(this, false);
    m_Frame->move(0, 0);
    // With the frame at 560 by 400 the buttons stand at y = 408 and the dialog becomes 560 by 444.
    const int32_t top = m_Frame->height() + 8;
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(m_Frame->width() - 180, top, 84, 28));
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(m_Frame->width() - 90, top, 84, 28));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(m_Frame->width(), top + 36);
    TranslateForm(this);
    LoadDialogPosition(this, QStringLiteral("BrushEditorDialog"));
    ArrangeTabOrder(this);
}

TBrushEditorForm::~TBrushEditorForm()
{
    // An exception leaving a destructor would end the program, so a failed save is dropped.
    try {
        m_Frame->SavePopupHeights();
    } catch (...) {
    }
}

void TBrushEditorForm::ApplyToBrushLibrary()
{
    m_Frame->ApplyToBrushLibrary();
}

void TBrushEditorForm::done(int result)
{
    SaveDialogPosition(this, QStringLiteral("BrushEditorDialog"));
    QDialog::done(result);
}

bool EditBrushVariant(QWidget* owner)
{
    if (BrushLibrary == nullptr || BrushLibrary->CurrentBrush() == nullptr)
        return false;
    TBrushEditorForm form(owner);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.ApplyToBrushLibrary();
    return true;
}
