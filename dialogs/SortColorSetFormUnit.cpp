/*
 * Asks for a sort key and a direction; no sorting happens here. The button group holds the choice
 * of key under the ids 0 to 2, and the index methods and GetSortBy all work through it. The
 * getters read the live controls and nothing is copied on OK, so the form must still exist when
 * the caller asks for the answer.
 */
#include "dialogs/SortColorSetFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

TSortColorSetForm::TSortColorSetForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SortColorSetForm"));
    setWindowTitle(QStringLiteral("Farbfelder sortieren"));
    setFixedSize(260, 190);
    SortByRadioGroup = MakeGroupBox(this, "SortByRadioGroup", "Sortieren nach", QRect(12, 8, 236, 104));
    m_SortByItems = new QButtonGroup(this);
    const char* const items[3] = {"Farbton", "Sättigung", "Helligkeit"};
    for (int32_t i = 0; i < 3; ++i) {
        // The group box owns the buttons and their positions count from its corner: the tops are
        // 24, 48 and 72. The button group only ties them together.
        auto* item = new QRadioButton(QString::fromUtf8(items[i]), SortByRadioGroup);
        item->setObjectName(QStringLiteral("SortByItem%1").arg(i + 1));
        item->setGeometry(12, 24 + i * 24, 200, 22);
        // The id is the item index that checkedId returns and GetSortBy maps.
        m_SortByItems->addButton(item, i);
    }
    m_SortByItems->button(0)->setChecked(true);
    SortASCCheckBox = new QCheckBox(QStringLiteral("Aufsteigend"), this);
    SortASCCheckBox->setObjectName(QStringLiteral("SortASCCheckBox"));
    SortASCCheckBox->setGeometry(14, 120, 230, 22);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(68, 152, 86, 28));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(162, 152, 86, 28));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

int32_t TSortColorSetForm::SortByItemIndex() const
{
    return m_SortByItems->checkedId();
}

void TSortColorSetForm::SetSortByItemIndex(int32_t index)
{
    // button gives null for an id that was not added, such as -1 or 3.
    if (QAbstractButton* item = m_SortByItems->button(index)) {
        item->setChecked(true);
        return;
    }
    // No item: every button unchecked.
    m_SortByItems->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the loop and restored after it.
    for (QAbstractButton* item : m_SortByItems->buttons())
        item->setChecked(false);
    m_SortByItems->setExclusive(true);
}

int32_t TSortColorSetForm::GetSortBy() const
{
    switch (SortByItemIndex()) {
    case 0:
        return 0;
    case 1:
        return 1;
    default:
        return 2;
    }
}

bool TSortColorSetForm::GetAscending() const
{
    return SortASCCheckBox->isChecked();
}

void TSortColorSetForm::keyPressEvent(QKeyEvent* event)
{
    // The base class gets only the keys that the helper did not handle.
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}
