/*
 * Keeps the table of plug-in file formats and turns it into dialog filter text. AddFormat splits
 * an extension list into an item, and AddDialogFilters later walks the items and lets
 * AddFilterEntry extend each dialog's filter string. That string must already hold the text from
 * InitialOpenDialogFilter or InitialSaveDialogFilter, because merging looks for its place inside
 * the all-formats entry. DialogFilterToQt and QtFilterIndex then translate between the "|" form
 * and Qt's form.
 */
#include "files/plugins/PluginFileHandler.h"

#include "foundation/LanguageManager.h"

#include <algorithm>

void TCVPluginFileHandler::SplitExtensions(QString text, const QString& prefix, QStringList& list)
{
    list.clear();
    // "a,,b" with prefix "." gives ".a", "." and ".b"; after a trailing comma the text is empty
    // and the loop ends, so "a," gives just ".a".
    while (!text.isEmpty()) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0) {
            list << prefix + text;
            return;
        }
        list << prefix + text.left(comma);
        text.remove(0, comma + 1);
    }
}

void TCVPluginFileHandler::AddFilterEntry(QString& filter, const TCVPluginFileHandlerItem& format, bool merge)
{
    QStringList patterns;
    for (int i = 0; i < std::min<int>(format.ExtensionCount, 3); ++i)
        patterns << QLatin1Char('*') + format.Extensions[i];
    const QString joined = patterns.join(QLatin1Char(';'));
    if (merge) {
        // The translated text ends in the "*" of "*.cvd", so its size minus one is where the first
        // pattern starts: 13 for the untranslated text. The clamp keeps the insertion inside a
        // shorter filter.
        const qsizetype at = TranslateText(QStringLiteral("Alle Formate|*")).size() - 1;
        filter.insert(std::clamp<qsizetype>(at, 0, filter.size()), joined + QLatin1Char(';'));
    }
    filter += QLatin1Char('|') + format.FormatName + QLatin1Char('|') + joined;
}

void TCVPluginFileHandler::AddFormat(const QString& name, const QString& extensions, uint8_t direction,
                                     int32_t pluginIndex)
{
    QStringList parts;
    SplitExtensions(extensions, QStringLiteral("."), parts);
    TCVPluginFileHandlerItem item;
    item.FormatName = name;
    // Extensions past the third are dropped here, which also bounds the copy below.
    item.ExtensionCount = uint8_t(std::min<qsizetype>(parts.size(), 3));
    for (int i = 0; i < item.ExtensionCount; ++i)
        item.Extensions[i] = parts.at(i);
    item.PluginIndex = pluginIndex;
    item.Direction = direction;
    m_Items.push_back(item);
}

void TCVPluginFileHandler::AddDialogFilters(TCVFileDialogFilter* openDialog, TCVFileDialogFilter* saveDialog) const
{
    for (const TCVPluginFileHandlerItem& item : m_Items) {
        if (item.Direction == fdReadable && openDialog != nullptr)
            AddFilterEntry(openDialog->Filter, item, true);
        else if (item.Direction == fdWritable && saveDialog != nullptr)
            AddFilterEntry(saveDialog->Filter, item, false);
    }
}

QString InitialOpenDialogFilter()
{
    return TranslateText(QStringLiteral("Alle Formate|*")) + QStringLiteral(".cvd|")
           + TranslateText(QStringLiteral("Corvenna Dokument")) + QStringLiteral("|*.cvd");
}

QString InitialSaveDialogFilter()
{
    return TranslateText(QStringLiteral("Corvenna Dokument")) + QStringLiteral("|*.cvd");
}

QString DialogFilterToQt(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // A name without patterns at the end is left out.
    for (qsizetype pair = 0; pair * 2 + 1 < parts.size(); ++pair)
        entries << parts.at(pair * 2) + QStringLiteral(" (")
                       + parts.at(pair * 2 + 1).split(QLatin1Char(';')).join(QLatin1Char(' ')) + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

int32_t QtFilterIndex(const QString& filter, const QString& selectedQtFilter)
{
    const QStringList entries = DialogFilterToQt(filter).split(QStringLiteral(";;"));
    const qsizetype index = entries.indexOf(selectedQtFilter);
    // The texts must match exactly, and of equal entries the first counts.
    return index >= 0 ? int32_t(index + 1) : 1;
}
