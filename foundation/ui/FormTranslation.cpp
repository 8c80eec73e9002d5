#include "foundation/ui/FormTranslation.h"

#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <exception>

namespace {

QString Tr(QObject* component, const QString& text)
{
    return TranslateComponentString(component, text);
}

// A menu that hangs below a menu bar or another menu is translated with it.
bool IsSubMenu(const QMenu* menu)
{
    for (QObject* owner : menu->menuAction()->associatedObjects())
        if (owner != menu && (qobject_cast<QMenu*>(owner) != nullptr || qobject_cast<QMenuBar*>(owner) != nullptr))
            return true;
    return false;
}

// A radio group is a group box whose buttons are all radio buttons: its
// caption, its items and its hint, the items in the group's context.
bool IsRadioGroup(const QObject* object)
{
    const auto* group = qobject_cast<const QGroupBox*>(object);
    if (group == nullptr)
        return false;
    const QList<QAbstractButton*> buttons = group->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty())
        return false;
    for (const QAbstractButton* button : buttons)
        if (qobject_cast<const QRadioButton*>(button) == nullptr)
            return false;
    return true;
}

// An item of a radio group: a named item's own entry first, then the group's
// entry, then the general one.
QString TranslateRadioItem(QAbstractButton* item, QObject* group)
{
    const QString text = item->text();
    if (!item->objectName().isEmpty()) {
        const QString own = TranslateTextInContext(text, ComponentContext(item));
        if (own != text)
            return own;
    }
    return Tr(group, text);
}

void TranslateHint(QWidget* widget)
{
    if (!widget->toolTip().isEmpty())
        widget->setToolTip(Tr(widget, widget->toolTip()));
}

void TranslateItems(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setText(Tr(list, list->item(i)->text()));
}

void TranslateComboBox(QComboBox* combo)
{
    // The text of an editable box is its own (a drop-down list only shows the
    // selected item). It is looked up before the items change and set again
    // after the index, since restoring an index of -1 empties the edit.
    QLineEdit* edit = combo->isEditable() ? combo->lineEdit() : nullptr;
    const QString text = edit != nullptr && !edit->text().isEmpty() ? Tr(combo, edit->text()) : QString();
    const int index = combo->currentIndex();
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, Tr(combo, combo->itemText(i)));
    combo->setCurrentIndex(index);
    if (edit != nullptr)
        edit->setText(text);
}

// Returns false for widgets whose children are their own inner parts.
bool TranslateByClass(QObject* component)
{
    if (auto* bar = qobject_cast<QMenuBar*>(component)) {
        for (QAction* item : bar->actions())
            TranslateMenuItem(item, true);
        return true;
    }
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        if (!IsSubMenu(menu))
            for (QAction* item : menu->actions())
                TranslateMenuItem(item, false);
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(component);
    if (widget == nullptr) {
        // A component without a window (a file dialog of the form) that
        // holds texts translates them itself.
        if (component->metaObject()->indexOfMethod("TranslateTexts()") >= 0)
            QMetaObject::invokeMethod(component, "TranslateTexts", Qt::DirectConnection);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(WithQtLineBreaks(Tr(label, label->text())));
        TranslateHint(widget);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject* owner = button->parent();
        button->setText(qobject_cast<QRadioButton*>(button) != nullptr && IsRadioGroup(owner)
                            ? TranslateRadioItem(button, owner)
                            : Tr(button, button->text()));
        TranslateHint(widget);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(Tr(group, group->title()));
        TranslateHint(widget);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(Tr(edit, edit->text()));
        TranslateHint(widget);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        TranslateItems(list);
        TranslateHint(widget);
        return false;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        TranslateComboBox(combo);
        TranslateHint(widget);
        return false;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
        QStringList filters = dialog->nameFilters();
        for (QString& filter : filters)
            filter = Tr(dialog, filter);
        dialog->setNameFilters(filters);
        dialog->setWindowTitle(Tr(dialog, dialog->windowTitle()));
        return false;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (!tabs->tabText(i).isEmpty())
                tabs->setTabText(i, Tr(tabs, tabs->tabText(i)));
        TranslateHint(widget);
        return true;
    }
    if (auto* tabBar = qobject_cast<QTabBar*>(widget)) {
        // The bar of a tab widget is translated with the tab widget.
        if (qobject_cast<QTabWidget*>(tabBar->parentWidget()) == nullptr)
            for (int i = 0; i < tabBar->count(); ++i)
                if (!tabBar->tabText(i).isEmpty())
                    tabBar->setTabText(i, Tr(tabBar, tabBar->tabText(i)));
        TranslateHint(widget);
        return true;
    }
    if (qobject_cast<QAbstractSpinBox*>(widget) != nullptr)
        return false;
    // A control of a higher layer that holds texts of its own (the tab strip's
    // captions and hint) translates them itself.
    if (widget->metaObject()->indexOfMethod("TranslateTexts()") >= 0) {
        QMetaObject::invokeMethod(widget, "TranslateTexts", Qt::DirectConnection);
        return true;
    }
    if (qobject_cast<QFrame*>(widget) != nullptr)
        TranslateHint(widget);
    return true;
}

} // namespace

void TranslateComponent(QObject* component)
{
    if (component == nullptr)
        return;
    if (!TranslateByClass(component))
        return;
    for (QObject* child : component->children()) {
        // Qt's own inner parts of a control are not components of the form.
        if (child->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Other windows (dialogs owned by this one) translate themselves.
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && widget->isWindow()
                                                            && qobject_cast<QMenu*>(widget) == nullptr)
            continue;
        TranslateComponent(child);
    }
}

void TranslateMenuItem(QAction* item, bool stripAccelerator)
{
    if (item == nullptr || item->isSeparator() || item->text() == QLatin1String("-"))
        return;
    // A menu's caption belongs to the menu: its name is the component's name.
    QObject* component = item;
    if (item->objectName().isEmpty() && item->menu() != nullptr)
        component = item->menu();
    QString caption = item->text();
    if (stripAccelerator)
        caption.remove(QLatin1Char('&'));
    item->setText(Tr(component, caption));
    if (QMenu* menu = item->menu())
        for (QAction* sub : menu->actions())
            TranslateMenuItem(sub, false);
}

void TranslateForm(QWidget* form)
{
    if (form == nullptr)
        return;
    try {
        form->setWindowTitle(Tr(form, form->windowTitle()));
        for (QObject* child : form->children()) {
            if (child->objectName().startsWith(QLatin1String("qt_")))
                continue;
            if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && widget->isWindow()
                                                                && qobject_cast<QMenu*>(widget) == nullptr)
                continue;
            TranslateComponent(child);
        }
        QFont font = form->font();
        SetDefaultGUIFont(font);
        form->setFont(font);
    } catch (const std::exception& e) {
        qWarning("Translating form \"%s\": %s", qPrintable(form->objectName()), e.what());
    }
}
