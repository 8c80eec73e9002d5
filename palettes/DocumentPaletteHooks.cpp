#include "palettes/DocumentPaletteHooks.h"

#include <QLocale>

TDocumentPaletteHooks DocumentPaletteHooks;

QString FormatFloatTwoPlaces(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', 2);
    const QString separator = locale.decimalPoint();
    if (text.contains(separator)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(separator))
            text.chop(separator.size());
    }
    return text;
}
