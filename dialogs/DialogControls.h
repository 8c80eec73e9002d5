#pragma once

// Building the dialogs' controls in code: each named (the name the
// translation and the tests find it by) and placed.

#include <QRect>

#include <initializer_list>

class QComboBox;
class QGroupBox;
class QLabel;
class QString;
class QPushButton;
class QWidget;
class TCVSpinEdit;

// A label at (x, y), sized to its text.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y);
// Shows the text in a label placed with MakeLabel, sized to it as the label
// was sized to its first text.
void SetLabelText(QLabel* label, const QString& text);
// Keeps a column of fields right of its labels: a field that starts before
// the widest label's end (plus the gap) moves right, narrowing where it
// would leave its parent.
void KeepRightOfLabels(std::initializer_list<QLabel*> labels, std::initializer_list<QWidget*> fields, int gap = 6);
QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const char* title, const QRect& bounds);
QComboBox* MakeComboBox(QWidget* parent, const char* name, const QRect& bounds);
TCVSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, const QRect& bounds, double minimum, double maximum,
                          double value);
// A button that is not the default on its own.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QRect& bounds);
// The four units of lengths, in the order of the unit boxes: pixels,
// inches, centimetres, millimetres.
extern const char* const LengthUnitNames[4];
void AddUnitNames(QComboBox* box);

class QDialog;
class QKeyEvent;
// The small dialogs' keys: Enter closes with OK, Esc with Cancel. True when
// the key was one of them.
bool HandleOkCancelKey(QDialog* dialog, QKeyEvent* event);
