#pragma once

// The file-format table: every format a loader or saver plug-in registered,
// in registration order, with at most three extensions each. The open and
// save dialogs get their filter entries from it.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TCVPluginFileHandlerItem
{
    QString FormatName;
    uint8_t ExtensionCount = 0;      // 0 to 3
    QString Extensions[3];           // each with its leading "."
    int32_t PluginIndex = -1;        // index in the plug-in list
    uint8_t Direction = 0;           // 0 readable, 1 writable
};

// A dialog as the table fills it: its filter text ("name|*.a;*.b|...").
struct TCVFileDialogFilter
{
    QString Filter;
};

class TCVPluginFileHandler
{
public:
    enum : uint8_t { fdReadable = 0, fdWritable = 1 };

    // Splits the comma-separated list into prefix + part; parts are not
    // trimmed and an empty part gives the prefix alone.
    static void SplitExtensions(QString text, const QString& prefix, QStringList& list);
    // Appends "|name|*.a;*.b" to the filter; with merge the joined patterns
    // and ";" also go in front of the first pattern of the all-formats entry
    // the filter starts with.
    static void AddFilterEntry(QString& filter, const TCVPluginFileHandlerItem& format, bool merge);

    void AddFormat(const QString& name, const QString& extensions, uint8_t direction, int32_t pluginIndex);
    // Readable formats into the open dialog (merged into "Alle Formate"),
    // writable ones into the save dialog; a null dialog is skipped.
    void AddDialogFilters(TCVFileDialogFilter* openDialog, TCVFileDialogFilter* saveDialog) const;

    int32_t Count() const { return int32_t(m_Items.size()); }
    const TCVPluginFileHandlerItem& Item(int32_t index) const { return m_Items.at(size_t(index)); }
    void Clear() { m_Items.clear(); }

private:
    std::vector<TCVPluginFileHandlerItem> m_Items;
};

// The open dialog's filter before any format is added: the all-formats entry
// with the native format.
QString InitialOpenDialogFilter();
// The save dialog's filter before any format is added: the native format.
QString InitialSaveDialogFilter();

// A filter in the "name|patterns|name|patterns" form as Qt's file dialogs
// take it: "name (*.a *.b);;...".
QString DialogFilterToQt(const QString& filter);
// The 1-based entry of the filter that Qt's selected filter text names; 1 when none.
int32_t QtFilterIndex(const QString& filter, const QString& selectedQtFilter);
