/*
 * Offers the two clone settings of a brush as combo boxes and writes the choice back on OK.
 * EditCloneModes drives the whole run: it loads the record into the boxes, executes the dialog and
 * reads both entries back through GetModeValue. Entry positions equal the stored values, so the
 * order of the items in the constructor must not change.
 */
#include "dialogs/SetCloneModeFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "paintcore/PaintCore_Settings.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

const QString DialogSectionName = QStringLiteral("SetCloneModeDialog");

int32_t ValueToEntry(int32_t value)
{
    // Keeps the index within the three entries: 2 stays 2, while 7 or -1 selects entry 0.
    return value >= 0 && value <= 2 ? value : 0;
}

} // namespace

TSetCloneModeForm::TSetCloneModeForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SetCloneModeForm"));
    setWindowTitle(QStringLiteral("Kloneinstellungen"));
    setFixedSize(300, 118);
    Label1 = MakeLabel(this, "Label1", "Klonmodus:", 10, 14);
    CloneModeBox = MakeComboBox(this, "CloneModeBox", QRect(120, 10, 170, 24));
    for (const char* item : {"Standard", "Kanten wiederholen", "Quelle wiederholen"})
        CloneModeBox->addItem(QString::fromUtf8(item));
    Label2 = MakeLabel(this, "Label2", "Farbmodus:", 10, 46);
    CloneColorModeBox = MakeComboBox(this, "CloneColorModeBox", QRect(120, 42, 170, 24));
    for (const char* item : {"Ohne Farbe", "Quellfarbe", "Aktuelle Farbe"})
        CloneColorModeBox->addItem(QString::fromUtf8(item));
    CloneModeBox->setCurrentIndex(0);
    CloneColorModeBox->setCurrentIndex(0);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(118, 82, 84, 28));
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(208, 82, 84, 28));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    LoadDialogPosition(this, DialogSectionName);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

TSetCloneModeForm::~TSetCloneModeForm() = default;

void TSetCloneModeForm::LoadFromBrushSettings(const TCVBrushSettings& settings)
{
    CloneModeBox->setCurrentIndex(ValueToEntry(settings.CloneMode));
    CloneColorModeBox->setCurrentIndex(ValueToEntry(settings.CloneColorMode));
}

int32_t TSetCloneModeForm::GetModeValue(int32_t kind) const
{
    // Any kind other than 0 reads the colour mode box.
    const int32_t entry = (kind == 0 ? CloneModeBox : CloneColorModeBox)->currentIndex();
    return entry == 0 || entry == 1 ? entry : 2;
}

void TSetCloneModeForm::done(int result)
{
    // Runs for OK and Cancel alike, so the position is kept even when the modes are discarded.
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

bool EditCloneModes(QWidget* owner, TCVBrushSettings& settings)
{
    TSetCloneModeForm dialog(owner);
    dialog.LoadFromBrushSettings(settings);
    // A cancelled dialog leaves the record untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The value is 0, 1 or 2, so the narrowing loses nothing. A record that came in with 7 showed
    // entry 0 and gets 0 on OK, even if the user changed nothing.
    settings.CloneMode = uint8_t(dialog.GetModeValue(0));
    settings.CloneColorMode = uint8_t(dialog.GetModeValue(1));
    return true;
}
