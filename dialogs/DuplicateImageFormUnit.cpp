/*
 * Duplicates the active document under a name the user confirms, if wanted with its layers merged.
 * DuplicateImageCommand checks that there is a document, gets the answers from the dialog or from
 * a played-back event, checks the memory for a merged copy and passes the work to the
 * DuplicateImage service. The new window is then marked as modified and refreshed. The dialog
 * looks up the active document in its constructor, so it has to be created while the document to
 * copy is active.
 */
#include "dialogs/DuplicateImageFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/DocumentWindowAccess.h"
#include "operations/PaintFormHelper.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace image_commands;

namespace {

const QString DialogSectionName = QStringLiteral("ImageDuplicateDialog");

} // namespace

TDuplicateImageForm::TDuplicateImageForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DuplicateImageForm"));
    setWindowTitle(QStringLiteral("Bild duplizieren"));
    setFixedSize(420, 150);
    Label1 = MakeLabel(this, "Label1", "Duplizieren:", 12, 14);
    Label2 = MakeLabel(this, "Label2", "", 100, 14);
    // A file name is shown literally, even if it looks like markup.
    Label2->setTextFormat(Qt::PlainText);
    Label3 = MakeLabel(this, "Label3", "Als:", 12, 48);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setGeometry(100, 44, 308, 24);
    FlattenCheckBox = new QCheckBox(QStringLiteral("Nur zusammengefügte Ebenen duplizieren"), this);
    FlattenCheckBox->setObjectName(QStringLiteral("FlattenCheckBox"));
    FlattenCheckBox->setGeometry(100, 78, 308, 20);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(232, 112, 84, 28));
    // This form has no key handler of its own, so Enter works through QDialog's default button,
    // and MakeButton leaves none.
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(324, 112, 84, 28));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    ArrangeTabOrder(this);
    // Set before FormShow, which reads the file name through it. Both come after TranslateForm, so
    // the file name is filled in once the fixed texts are translated.
    m_Window = GetActiveDocumentAccess();
    FormShow();
}

void TDuplicateImageForm::FormShow()
{
    TCVDocumentContext* context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    // With a single layer there is nothing to merge.
    FlattenCheckBox->setEnabled(context != nullptr && GetLayerCount(context) > 1);
    // Without a window or a service the path is empty, and so is the name shown as the source.
    const QString path = m_Window != nullptr && ImageCommandServices.DocumentFileName
                             ? ImageCommandServices.DocumentFileName(m_Window)
                             : QString();
    const QString fileName = QFileInfo(path).fileName();
    SetLabelText(Label2, fileName);
    // The file name keeps its extension, so "Foto.png" is proposed as "Foto.png Kopie" in German.
    // An empty result falls back to the plain file name.
    const QString name = FormatMessageText(TranslateText(QStringLiteral("%s Kopie")), {fileName});
    NameEdit->setText(name.isEmpty() ? fileName : name);
}

QString TDuplicateImageForm::ImageName() const
{
    return RemoveInvalidFileNameChars(NameEdit->text());
}

bool TDuplicateImageForm::Flatten() const
{
    // A disabled box counts as not ticked, even if a played-back event has ticked it for an image
    // with one layer.
    return FlattenCheckBox->isEnabled() && FlattenCheckBox->isChecked();
}

int TDuplicateImageForm::ShowModal()
{
    const TCVDuplicateImageEventData* played = PlaybackActive() && ImageCommandServices.PlayedDuplicateImageEvent
                                                   ? ImageCommandServices.PlayedDuplicateImageEvent()
                                                   : nullptr;
    // Without an event to play back the user is asked as usual. Otherwise the event's answers go
    // into the controls, so ImageName and Flatten read them the same way, and no window appears.
    if (played == nullptr)
        return exec();
    NameEdit->setText(played->Name);
    FlattenCheckBox->setChecked(played->Flatten);
    // Keeps result() in step with the returned value. As done is not called on this path, no
    // position is stored.
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void TDuplicateImageForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

// ---- the command

void DuplicateImageCommand(QWidget* owner)
{
    // Taken before the dialog runs, so the document copied is the one that was active when the
    // command started.
    TCVDocumentWindowAccess* window = GetActiveDocumentAccess();
    TCVDocumentContext* context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    if (window == nullptr || context == nullptr || context->Document == nullptr)
        return;
    TDuplicateImageForm dialog(owner);
    if (dialog.ShowModal() != QDialog::Accepted)
        return;
    const bool flatten = dialog.Flatten();
    // Only a merged copy is checked for memory here; the amount asked for depends on whether there
    // is a background layer.
    if (flatten && !CheckMemoryForCommand(5, HasBackgroundLayer(context) ? 3 : 4))
        return;
    if (!ImageCommandServices.DuplicateImage)
        return;
    // Declared outside the block, because the copy is still needed after the wait cursor's scope
    // has ended.
    TCVDocumentWindowAccess* copy = nullptr;
    {
        const TWaitCursor wait;
        copy = ImageCommandServices.DuplicateImage(window, dialog.ImageName(), flatten,
                                                   TranslateText(QStringLiteral("Bild duplizieren")));
        // No copy was made, so there is nothing to mark or refresh.
        if (copy == nullptr)
            return;
        MarkModified(copy, 3);
    }
    Refresh(copy, 0);
    UpdatePalettes(copy, 27, 31);
}
