/*
 * Asks which locks to set and returns them as a bit mask. Each row is a check box, a glyph and a
 * caption; the glyphs send their mouse events through the form's eventFilter, which toggles the
 * box of the same row. GetLockFlags reads the boxes when called, so the caller must ask before the
 * form is destroyed.
 */
#include "dialogs/LockAllGroupedLayersFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
const QString DialogSectionName = QStringLiteral("LockAllGroupedLayersDialog");
}

TLockAllGroupedLayersForm::TLockAllGroupedLayersForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LockAllGroupedLayersForm"));
    setWindowTitle(QStringLiteral("Alle Ebenen in Gruppe fixieren"));
    resize(300, 150);
    MakeLabel(this, "Label1", "Fixieren:", 10, 10);
    // Builds one row at height y. The box is returned and the glyph label handed back through img,
    // because eventFilter later compares the clicked object with these stored pointers.
    const auto row = [this](const char* boxName, const char* imgName, const char* labelName, const char* text,
                            const QString& glyph, int y, QLabel*& img) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setGeometry(20, y, 20, 20);
        img = new QLabel(glyph, this);
        img->setObjectName(QString::fromLatin1(imgName));
        img->setGeometry(44, y, 18, 20);
        img->installEventFilter(this);
        MakeLabel(this, labelName, text, 66, y + 2);
        return box;
    };
    m_PosLockedBox = row("PosLockedBox", "PosLockedImg", "Label2", "Position", QStringLiteral("\u2725"), 34,
                         m_PosLockedImg);
    m_TransLockedBox = row("TransLockedBox", "TransLockedImg", "Label3", "Transparenz", QStringLiteral("\u25A6"), 58,
                           m_TransLockedImg);
    m_AllLockedBox = row("AllLockedBox", "AllLockedImg", "Label4", "Alles", QStringLiteral("\U0001F512"), 82,
                         m_AllLockedImg);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(130, 116, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(215, 116, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

TLockAllGroupedLayersForm::~TLockAllGroupedLayersForm()
{
    // Stored on destruction and not in done, so it happens however the dialog was closed.
    SaveDialogPosition(this, DialogSectionName);
}

// The boxes are independent: checking the third does not set the other bits. Position and all
// together give 1 | 4 = 5.
uint8_t TLockAllGroupedLayersForm::GetLockFlags() const
{
    return uint8_t((m_PosLockedBox->isChecked() ? 1 : 0) | (m_TransLockedBox->isChecked() ? 2 : 0)
                   | (m_AllLockedBox->isChecked() ? 4 : 0));
}

bool TLockAllGroupedLayersForm::eventFilter(QObject* watched, QEvent* event)
{
    // The button is not looked at, so a release of the right one toggles too.
    if (event->type() == QEvent::MouseButtonRelease) {
        QCheckBox* box = watched == m_PosLockedImg     ? m_PosLockedBox
                         : watched == m_TransLockedImg ? m_TransLockedBox
                         : watched == m_AllLockedImg   ? m_AllLockedBox
                                                       : nullptr;
        if (box != nullptr) {
            box->toggle();
            // The click is used up here; events of other objects go to QDialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
