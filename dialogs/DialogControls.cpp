/*
 * Creates dialog controls at fixed pixel positions, without layouts, and handles the keys that
 * close a dialog. Each control made here gets the given parent, which owns and deletes it in Qt's
 * way, so callers may keep plain pointers. SetLabelText and KeepRightOfLabels adjust the fixed
 * places when a text turns out longer.
 */
#include "dialogs/DialogControls.h"

#include "CVControls/CVSpinEdit.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

void SetLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

void KeepRightOfLabels(std::initializer_list<QLabel*> labels, std::initializer_list<QWidget*> fields, int gap)
{
    int needed = 0;
    // The size hint follows the current text. A label at 12 with a hint of 70 and a gap of 6 asks
    // for 88.
    for (const QLabel* label : labels)
        needed = std::max(needed, label->x() + label->sizeHint().width() + gap);
    for (QWidget* field : fields) {
        if (field->x() >= needed)
            continue;
        const QWidget* parent = field->parentWidget();
        // Leaves 4 pixels free at the parent's right edge. Without a parent the field always has
        // room and is just moved.
        const int room = parent != nullptr ? parent->width() - 4 : needed + field->width();
        // If the field does not fit, its right edge stays and its left edge moves in. With needed
        // 110 and a parent 200 wide, a field at 80 of width 100 would end at 210, past 196, so it
        // becomes 70 wide. It never gets narrower than 8.
        if (needed + field->width() <= room)
            field->move(needed, field->y());
        else
            field->setGeometry(needed, field->y(), std::max(8, field->x() + field->width() - needed), field->height());
    }
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const char* title, const QRect& bounds)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(bounds);
    return group;
}

QComboBox* MakeComboBox(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(bounds);
    return box;
}

TCVSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, const QRect& bounds, double minimum, double maximum,
                          double value)
{
    auto* edit = new TCVSpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(bounds);
    // The limits are in place before the start value is set.
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    edit->SetValue(value);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QRect& bounds)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(bounds);
    // Push buttons in a QDialog are auto-default otherwise, and Qt would choose one of them for
    // Enter. A form that wants a default button sets it explicitly.
    button->setAutoDefault(false);
    return button;
}

const char* const LengthUnitNames[4] = {"Pixel", "Zoll", "cm", "mm"};

void AddUnitNames(QComboBox* box)
{
    // The index of an item in the box equals the unit's index in LengthUnitNames.
    for (const char* unit : LengthUnitNames)
        box->addItem(QString::fromUtf8(unit));
}

bool HandleOkCancelKey(QDialog* dialog, QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        dialog->accept();
        return true;
    case Qt::Key_Escape:
        dialog->reject();
        return true;
    default:
        return false;
    }
}
