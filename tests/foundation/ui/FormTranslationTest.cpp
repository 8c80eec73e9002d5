/*
 * Checks that TranslateForm replaces the texts of a whole form in place, from the window title and
 * tool tips to combo box items and nested menus. Each test first creates a TLoadedLanguage with
 * source text, context and translation, then builds a form with German texts, calls TranslateForm
 * once and compares the widgets. Context 0 marks a general entry; an entry whose context comes
 * from a component's name takes precedence on that component. The language object stays in scope
 * for the whole test.
 */
#include "foundation/ui/FormTranslation.h"

#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "support/LoadedLanguage.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Returns the object it has named, so that a widget can be created, named and stored in one
// expression. The names matter for the lookup, because a component's context is derived from its
// name.
template<class T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Asks ComponentContext about a throwaway QObject that carries nothing but the name. This lets the
// entries be written before the real widgets exist, and it works because the name alone is enough
// to arrive at the same context as the widget.
int32_t ContextOf(const char* name)
{
    QObject o;
    o.setObjectName(QString::fromLatin1(name));
    return ComponentContext(&o);
}

} // namespace

TEST(FormTranslation, FormMenusAndComponentOverrides)
{
    // Both menu texts are listed with and without "&", one spelling of each with a "Wrong"
    // translation. A lookup with the wrong spelling thus shows up as a wrong text and not merely
    // as a missing translation. "Abbrechen" has a general entry and one for StopButton, so that
    // two buttons with the same text must end up different.
    const TLoadedLanguage language({{QStringLiteral("Bild drehen"), 0, QStringLiteral("Rotate image")},
                                    {QStringLiteral("Winkel:"), 0, QStringLiteral("Angle:")},
                                    {QStringLiteral("Abbrechen"), 0, QStringLiteral("Cancel")},
                                    {QStringLiteral("Abbrechen"), ContextOf("StopButton"), QStringLiteral("Stop")},
                                    {QStringLiteral("Datei"), 0, QStringLiteral("File")},
                                    {QStringLiteral("&Datei"), 0, QStringLiteral("&Wrong: not stripped")},
                                    {QStringLiteral("&Öffnen..."), 0, QStringLiteral("&Open...")},
                                    {QStringLiteral("Öffnen..."), 0, QStringLiteral("Wrong: stripped")},
                                    {QStringLiteral("Zuletzt"), 0, QStringLiteral("Recent")},
                                    {QStringLiteral("Eins"), 0, QStringLiteral("One")},
                                    {QStringLiteral("Zwei"), 0, QStringLiteral("Two")},
                                    {QStringLiteral("Hinweis"), 0, QStringLiteral("Hint")},
                                    {QStringLiteral("Kopieren"), 0, QStringLiteral("Copy")}});

    QDialog form;
    form.setObjectName(QStringLiteral("RotateForm"));
    form.setWindowTitle(QStringLiteral("Bild drehen"));
    auto* label = Named(new QLabel(QStringLiteral("Winkel:"), &form), "AngleLabel");
    label->setToolTip(QStringLiteral("Hinweis"));
    auto* cancel = Named(new QPushButton(QStringLiteral("Abbrechen"), &form), "CancelButton");
    auto* stop = Named(new QPushButton(QStringLiteral("Abbrechen"), &form), "StopButton");
    auto* list = Named(new QComboBox(&form), "Choice");
    list->addItems({QStringLiteral("Eins"), QStringLiteral("Zwei")});
    // Selects the second item, so that a selection reset to the first one while the item texts are
    // replaced would be noticed.
    list->setCurrentIndex(1);

    auto* bar = Named(new QMenuBar(&form), "MainMenu");
    QMenu* file = bar->addMenu(QStringLiteral("&Datei"));
    file->setObjectName(QStringLiteral("FileMenu"));
    QAction* open = file->addAction(QStringLiteral("&Öffnen..."));
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("Zuletzt"));
    // The same text as in the combo box, two menu levels down: one general entry serves both
    // places, and the menus must be followed into their submenus.
    recent->addAction(QStringLiteral("Eins"));
    // This menu is a child of the form and is not part of the menu bar, so its action covers menus
    // that stand on their own.
    auto* popup = Named(new QMenu(&form), "ViewPopup");
    QAction* copy = popup->addAction(QStringLiteral("Kopieren"));

    TranslateForm(&form);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Rotate image"));
    EXPECT_EQ(label->text(), QStringLiteral("Angle:"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Hint"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(stop->text(), QStringLiteral("Stop")); // its own entry wins on this component only
    EXPECT_EQ(list->itemText(0), QStringLiteral("One"));
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(list->currentText(), QStringLiteral("Two"));
    EXPECT_EQ(file->title(), QStringLiteral("File")); // top level: looked up without "&"
    EXPECT_EQ(open->text(), QStringLiteral("&Open..."));          // sub-item: with "&", translated once
    EXPECT_EQ(recent->title(), QStringLiteral("Recent"));
    EXPECT_EQ(recent->actions().first()->text(), QStringLiteral("One"));
    EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
}

TEST(FormTranslation, EditableComboBoxKeepsItsOwnText)
{
    const TLoadedLanguage language({{QStringLiteral("Eins"), 0, QStringLiteral("One")},
                                    {QStringLiteral("Zwei"), 0, QStringLiteral("Two")},
                                    {QStringLiteral("Neu"), 0, QStringLiteral("New")}});

    QDialog form;
    // An editable box whose text is none of its items, and one showing an item.
    auto* free = Named(new QComboBox(&form), "FreeText");
    free->setEditable(true);
    free->addItems({QStringLiteral("Eins"), QStringLiteral("Zwei")});
    // Adding items to an empty combo box selects the first one, so the selection is taken back
    // here. The edit text must be set after this, because a change of the index also replaces the
    // edit text.
    free->setCurrentIndex(-1);
    free->setEditText(QStringLiteral("Neu"));
    auto* chosen = Named(new QComboBox(&form), "Chosen");
    chosen->setEditable(true);
    chosen->addItems({QStringLiteral("Eins"), QStringLiteral("Zwei")});
    chosen->setCurrentIndex(1);

    TranslateForm(&form);

    EXPECT_EQ(free->currentIndex(), -1);
    // The free text is looked up like any other text, "Neu" to "New", and the box still has no
    // item selected.
    EXPECT_EQ(free->currentText(), QStringLiteral("New"));
    EXPECT_EQ(free->itemText(1), QStringLiteral("Two"));
    EXPECT_EQ(chosen->currentIndex(), 1);
    // With an item selected, the edit text must follow the translated item, so both read "Two".
    EXPECT_EQ(chosen->currentText(), QStringLiteral("Two"));
}

TEST(FormTranslation, RadioGroupsAndLabelLineBreaks)
{
    // The entries set up a search order of own name, then radio group, then general. "Oben" has an
    // own and a group entry, and the own one must win on UpItem. "Rechts" has a group and a
    // general entry, and "Links" only a general one. "Oben" has no general entry, so outside the
    // radio group it must stay untranslated.
    const TLoadedLanguage language({{QStringLiteral("Richtung"), 0, QStringLiteral("Direction")},
                                    {QStringLiteral("Links"), 0, QStringLiteral("Left")},
                                    {QStringLiteral("Rechts"), ContextOf("TurnGroup"), QStringLiteral("Clockwise")},
                                    {QStringLiteral("Rechts"), 0, QStringLiteral("Right")},
                                    {QStringLiteral("Oben"), ContextOf("UpItem"), QStringLiteral("Up (own)")},
                                    {QStringLiteral("Oben"), ContextOf("TurnGroup"), QStringLiteral("Up (group)")},
                                    {QStringLiteral("Hinweis"), 0, QStringLiteral("Hint")},
                                    {QStringLiteral("Zwei Zeilen"), 0, QStringLiteral("First line\rsecond\r\nthird")}});

    QDialog form;
    // A radio group: a group box of radio buttons, its items in the group's context.
    auto* group = Named(new QGroupBox(QStringLiteral("Richtung"), &form), "TurnGroup");
    group->setToolTip(QStringLiteral("Hinweis"));
    // Neither this button nor the next has an object name, so "Rechts" can get "Clockwise" only
    // through the context of the group. "Links" finds nothing there and falls back to the general
    // entry.
    auto* left = new QRadioButton(QStringLiteral("Links"), group);
    auto* right = new QRadioButton(QStringLiteral("Rechts"), group);
    auto* up = Named(new QRadioButton(QStringLiteral("Oben"), group), "UpItem");
    // The same texts outside a radio group: their own and the general entries only.
    auto* other = Named(new QGroupBox(QStringLiteral("Richtung"), &form), "OtherGroup");
    auto* loneRight = new QRadioButton(QStringLiteral("Rechts"), other);
    auto* push = new QPushButton(QStringLiteral("Oben"), other);
    // A radio button placed directly on the form has no group box around it and gets the general
    // entry.
    auto* looseRight = new QRadioButton(QStringLiteral("Rechts"), &form);
    auto* label = Named(new QLabel(QStringLiteral("Zwei Zeilen"), &form), "Lines");

    TranslateForm(&form);

    EXPECT_EQ(group->title(), QStringLiteral("Direction"));
    EXPECT_EQ(group->toolTip(), QStringLiteral("Hint"));
    EXPECT_EQ(left->text(), QStringLiteral("Left"));
    EXPECT_EQ(right->text(), QStringLiteral("Clockwise"));
    EXPECT_EQ(up->text(), QStringLiteral("Up (own)"));
    EXPECT_EQ(other->title(), QStringLiteral("Direction"));
    EXPECT_EQ(loneRight->text(), QStringLiteral("Right"));  // a push button makes it no radio group
    EXPECT_EQ(push->text(), QStringLiteral("Oben"));
    EXPECT_EQ(looseRight->text(), QStringLiteral("Right"));
    // Line breaks of the language file reach Qt as line feeds.
    EXPECT_EQ(label->text(), QStringLiteral("First line\nsecond\nthird"));
}
