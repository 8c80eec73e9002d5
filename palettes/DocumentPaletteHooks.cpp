/*
 * Holds the single hooks object through which palettes reach the main window, along with helpers
 * for palette menus, option dialogs and number text. A hook may be empty, so it has to be tested
 * before each call, as the menu code here does.
 */
#include "palettes/DocumentPaletteHooks.h"

#include "foundation/LanguageManager.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

TDocumentPaletteHooks DocumentPaletteHooks;

QString FormatFloatTwoPlaces(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', 2);
    const QString separator = locale.decimalPoint();
    if (text.contains(separator)) {
        // Zeros go first, then a separator left bare: 2.50 becomes 2.5, while 3.00 shrinks to "3."
        // and then to 3.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(separator))
            text.chop(separator.size());
    }
    return text;
}

QMenu* CreatePaletteOptionsMenu(QWidget* owner, const QString& name, std::function<void()> options)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(name);
    QAction* item = menu->addAction(TranslateText(QStringLiteral("Palettenoptionen...")));
    item->setObjectName(QStringLiteral("MenuPaletteOptions"));
    QObject::connect(item, &QAction::triggered, menu, std::move(options));
    // Playback is checked anew at each opening, since it can start or stop while the menu exists.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        const bool playing = DocumentPaletteHooks.PlayingEvents && DocumentPaletteHooks.PlayingEvents();
        for (QAction* entry : menu->actions())
            entry->setEnabled(!playing);
    });
    return menu;
}

bool CloseDialogOnEnterOrEscape(QDialog* dialog, QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        dialog->accept();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        dialog->reject();
        return true;
    }
    return false;
}
