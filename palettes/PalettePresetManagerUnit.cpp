/*
 * Keeps a list of named palette layouts in step with an XML file and a run of menu items.
 * LoadPresetList reads one name per file section and appends one action per name. Saving and
 * deleting change the file first and the list and menu afterwards, so a failed write leaves both
 * as they were. The number stored in a layout action is its index into the name list, which is how
 * a click finds its layout. The menu has to be known when the list is loaded, because the position
 * of the first item is taken at that moment.
 */
#include "palettes/PalettePresetManagerUnit.h"

#include "foundation/AppEnvironment.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/ui/ErrorDialogs.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/PalettePresetStoreLib.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>

TCVPalettePresetManager* PalettePresetManager = nullptr;

namespace {

const QByteArray LayoutCommentLine = QByteArrayLiteral("<!-- Corvenna Palette Layout Presets -->");
const QByteArray LayoutRootName = QByteArrayLiteral("Corvenna-Palette-Layout-Presets");
const QString LayoutFileName = QStringLiteral("Palette Layout Presets.xml");

} // namespace

TPalettePresetFileParser::TPalettePresetFileParser(const QString& fileName, bool load)
    : TPresetFileParser(fileName, LayoutCommentLine, LayoutRootName, load)
{
}

void TCVPalettePresetManager::SetMenu(QMenu* menu) { m_Menu = menu; }

QString TCVPalettePresetManager::DefaultFileName()
{
    // The profile folder is joined by plain concatenation, so it has to end with a separator;
    // JoinPath adds only the file name.
    return JoinPath(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0"), LayoutFileName);
}

void TCVPalettePresetManager::LoadPresetList(const QString& fileName)
{
    m_Names.clear();
    m_FileName = fileName.isEmpty() ? DefaultFileName() : fileName;
    try {
        if (QFileInfo::exists(m_FileName)) {
            TPalettePresetFileParser parser(m_FileName, true);
            for (const TXMLEntryUTF8& section : parser.Sections())
                m_Names.append(QString::fromUtf8(section.Name));
            parser.Destroy(false);
        }
    } catch (...) {
        ShowUnknownError(false, 16);
    }
    if (m_Menu == nullptr)
        return;
    // Counted before the items are added: with three entries already in the menu, layout 0 becomes
    // action 3 and layout 1 becomes action 4.
    m_FirstMenuPosition = static_cast<int32_t>(m_Menu->actions().size());
    for (int32_t i = 0; i < GetPresetCount(); ++i)
        AddMenuItem(i);
}

void TCVPalettePresetManager::AddMenuItem(int32_t index)
{
    if (m_Menu == nullptr)
        return;
    const QString& name = m_Names[index];
    // The name as typed: an "&" in it is shown, not taken as an accelerator.
    auto* item = new QAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), m_Menu);
    item->setObjectName(QStringLiteral("MenuPalettePresetMgr") + QString::number(HashWideString(name)));
    item->setData(index);
    // With the item as context object the connection ends when DeletePreset deletes the item. The
    // lambda holds a plain pointer to the manager, which must outlive its items.
    QObject::connect(item, &QAction::triggered, item, [this, item] { ApplyPreset(item); });
    m_Menu->addAction(item);
}

int32_t TCVPalettePresetManager::IndexOfPreset(const QString& name) const
{
    // Upper case can change the length of a name: "Straße" becomes "STRASSE" and so matches
    // "strasse".
    const QString wanted = name.toUpper();
    for (int32_t i = 0; i < GetPresetCount(); ++i) {
        if (m_Names[i].toUpper() == wanted)
            return i;
    }
    return -1;
}

void TCVPalettePresetManager::ApplyPreset(QAction* sender)
{
    if (PaletteManager == nullptr || sender == nullptr)
        return;
    TCVPaletteManager& manager = *PaletteManager;
    if (manager.Hooks.BeginCommand)
        manager.Hooks.BeginCommand();
    try {
        const int32_t index = sender->data().toInt();
        if (index >= 0 && index < GetPresetCount()) {
            // LoadPaletteArrangement adds to what is there, so the old layout goes first. It
            // reports failure by its result instead of throwing, so ShowPalettes still runs after
            // a partial load.
            manager.ClearLayout();
            TPalettePresetFileParser parser(m_FileName, true);
            TCVXMLPalettePresetStore store;
            store.Parser = &parser;
            LoadPaletteArrangement(store, manager, m_Names[index], false);
            parser.Destroy(false);
            manager.ShowPalettes();
        }
    } catch (...) {
        ShowCommandError();
    }
    if (manager.Hooks.EndCommand)
        manager.Hooks.EndCommand();
}

bool TCVPalettePresetManager::SavePreset(const QString& name)
{
    if (PaletteManager == nullptr)
        return false;
    if (m_FileName.isEmpty())
        m_FileName = DefaultFileName();
    try {
        // The existing sections are loaded first, so the new layout joins them instead of taking
        // their place.
        TPalettePresetFileParser parser(m_FileName, true);
        TCVXMLPalettePresetStore store;
        store.Parser = &parser;
        if (!SavePaletteArrangement(store, *PaletteManager, name))
            return false;
        parser.Destroy(true);
    } catch (...) {
        return false;
    }
    m_Names.append(name);
    if (m_Menu != nullptr && m_FirstMenuPosition < 0)
        m_FirstMenuPosition = static_cast<int32_t>(m_Menu->actions().size());
    AddMenuItem(GetPresetCount() - 1);
    return true;
}

bool TCVPalettePresetManager::DeletePreset(int32_t index)
{
    if (index < 0 || index >= GetPresetCount())
        return false;
    try {
        TPalettePresetFileParser parser(m_FileName, true);
        // The section is found by name, which is why the entry in m_Names is removed last.
        parser.DeleteSection(m_Names[index]);
        parser.Destroy(true);
    } catch (...) {
        return false;
    }
    if (m_Menu != nullptr && m_FirstMenuPosition >= 0) {
        const QList<QAction*> items = m_Menu->actions();
        const int32_t position = m_FirstMenuPosition + index;
        if (position < items.size()) {
            QAction* item = items[position];
            m_Menu->removeAction(item);
            delete item;
        }
        // The following items apply the layouts they name.
        const QList<QAction*> rest = m_Menu->actions();
        // The next item has moved up to this position. Deleting layout 1 of four turns the stored
        // indices 2 and 3 into 1 and 2, matching m_Names after its removal below.
        for (int32_t i = position; i < rest.size(); ++i)
            rest[i]->setData(rest[i]->data().toInt() - 1);
    }
    m_Names.removeAt(index);
    return true;
}

void TCVPalettePresetManager::FillListBox(QListWidget* listBox) const
{
    listBox->clear();
    listBox->addItems(m_Names);
    if (listBox->count() > 0)
        listBox->setCurrentRow(0);
}
