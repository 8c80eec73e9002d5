/*
 * Sets up and shuts down the plug-in host and keeps its list of plug-ins. Builders in a shared map
 * make the host's call tables, which go into the block holder; LoadPlugins then fills the list
 * with the native-format entries, the mandatory libraries and the scanned folders. Registered
 * items enter through AddPlugin, and AddFileLoader or AddFileSaver then tie a file format to the
 * item just added by its list index. Commands go out through a TCVPluginLoader made for the one
 * call, and UnloadPlugins sends the shutdown command before it frees anything.
 */
#include "files/plugins/PluginManager.h"

#include "files/plugins/FileOpenSaveLib.h"
#include "files/plugins/PluginCollector.h"
#include "files/plugins/PluginDataAccessBlock.h"
#include "files/plugins/PluginDialogBlock.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginHostBlock.h"
#include "files/plugins/PluginLayerBlock.h"
#include "files/plugins/PluginAreaIteratorBlock.h"
#include "files/plugins/PluginPixelFetcherBlock.h"
#include "files/plugins/PluginSelectionBlock.h"
#include "files/plugins/PluginHostHookBlock.h"
#include "files/plugins/PluginNotificationBlock.h"
#include "files/plugins/PluginPresetBlock.h"
#include "files/plugins/PluginSettingsBlock.h"
#include "files/plugins/PluginRegisterBlock.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginServices.h"
#include "foundation/AppEnvironment.h"
#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/PreferencesManager.h"
#include "history/UndoRedoItem.h"

#include <QFileInfo>

#include <cstdlib>

// RegisterInternalPlugins copies these pointers into the list items, so another routine put here
// takes effect only if it is set before that call.
CVPluginMainFunc NativeFormatLoadEntry = &LoadNativeDocumentEntry;
CVPluginMainFunc NativeFormatSaveEntry = &SaveNativeDocumentEntry;

TCVPluginManager* PluginManager = nullptr;

// The map is created on first use, so a builder can be entered from another source file's static
// initialisation without depending on the order in which the files are initialised.
std::map<int32_t, TCVPluginBlockBuilder>& PluginHostBlockBuilders()
{
    static std::map<int32_t, TCVPluginBlockBuilder> builders;
    return builders;
}

void AddStandardHostBlockBuilders()
{
    const std::pair<int32_t, CVPluginBlockHeader* (*)()> builders[] = {
        {CV_BLOCK_REGISTRATION, &BuildRegistrationBlock}, {CV_BLOCK_DIALOGS, &BuildDialogBlock},
        {CV_BLOCK_COLOR_SELECTOR, &BuildColorSelectorBlock}, {CV_BLOCK_DOCUMENT, &BuildDocumentBlock},
        {CV_BLOCK_LAYER, &BuildLayerBlock}, {CV_BLOCK_DATA_ACCESS, &BuildDataAccessBlock},
        {CV_BLOCK_FILE, &BuildFileBlock}, {CV_BLOCK_HOST, &BuildHostBlock},
        {CV_BLOCK_LANGUAGE, &BuildLanguageBlock}, {CV_BLOCK_MEMORY, &BuildMemoryBlock},
        {CV_BLOCK_MENU_ITEM, &BuildMenuItemBlock}, {CV_BLOCK_SELECTION, &BuildSelectionBlock},
        {CV_BLOCK_GUIDES, &BuildGuidesBlock}, {CV_BLOCK_SELECTION_CHANNELS, &BuildSelectionChannelBlock},
        {CV_BLOCK_PIXEL_FETCHER, &BuildPixelFetcherBlock}, {CV_BLOCK_AREA_ITERATOR, &BuildAreaIteratorBlock},
        {CV_BLOCK_PRESETS, &BuildPresetBlock}, {CV_BLOCK_NOTIFICATION_DIALOG, &BuildNotificationDialogBlock},
        {CV_BLOCK_SETTINGS_STORAGE, &BuildSettingsStorageBlock}, {CV_BLOCK_NETWORK_SETTINGS, &BuildNetworkSettingsBlock},
        {CV_BLOCK_GUI_HANDLES, &BuildGuiHandlesBlock}, {CV_BLOCK_HOST_HOOKS, &BuildHostHookBlock},
    };
    // try_emplace leaves an existing entry alone: a builder entered earlier for the same id wins
    // over the standard one, and a second call changes nothing.
    for (const auto& [id, build] : builders)
        PluginHostBlockBuilders().try_emplace(id, build);
}

TCVPluginUndoItem::TCVPluginUndoItem(const QString& caption)
    : Caption(caption), UndoItem(std::make_unique<TCVUndoRedoItem>())
{
}

// Defined here because the header only forward-declares TCVUndoRedoItem, and unique_ptr needs the
// complete type to delete it.
TCVPluginUndoItem::~TCVPluginUndoItem() = default;

TCVPluginManager::TCVPluginManager()
    : m_BlockHolder(std::make_unique<TCVPluginBlockHolder>()),
      m_ObjectCollector(std::make_unique<TCVPluginObjectCollector>())
{
}

TCVPluginManager::~TCVPluginManager()
{
    // The undo data goes first; by reverse member order it would outlive the collector and the
    // block holder.
    m_UndoItem.reset();
    m_ObjectCollector.reset();
    m_BlockHolder.reset();
    m_Plugins.Clear();
}

QString TCVPluginManager::ProgramFolder() const
{
    return m_ProgramFolder.isEmpty() ? AppEnvironment.ProgramFolder : m_ProgramFolder;
}

// The order of the result is the scan order: program folder, user folder, then the folder from the
// preferences. Each later one is added only if the same string is not yet in the list, so two
// spellings of one folder both stay.
QStringList TCVPluginManager::ScanFolders() const
{
    QStringList folders;
    const QString programPlugins = JoinPath(ProgramFolder(), QStringLiteral("Plug-Ins"));
    folders << programPlugins;
    QString user = m_UserPluginFolder;
    // A folder set with SetUserPluginFolder takes precedence; with neither it nor a profile
    // folder, no user folder is scanned.
    if (user.isEmpty() && !AppEnvironment.ProfileBaseFolder.isEmpty())
        user = JoinPath(AppEnvironment.ProfileBaseFolder, QStringLiteral("Corvenna Studio/2.0/Plug-Ins"));
    if (!user.isEmpty() && !folders.contains(user))
        folders << user;
    const TCVPreferences* options = PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
    if (options != nullptr && !options->PluginDirectory.isEmpty()) {
        const QString extra = StripTrailingBackslash(options->PluginDirectory);
        // Only an absolute folder; it passes the same ownership checks as the others.
        if (QFileInfo(extra).isAbsolute() && !folders.contains(extra))
            folders << extra;
    }
    return folders;
}

QStringList TCVPluginManager::PluginFolders() const
{
    // The mandatory libraries lie in the program folder itself.
    return QStringList {ProgramFolder()} + ScanFolders();
}

void TCVPluginManager::SetUndoItem(std::unique_ptr<TCVPluginUndoItem> item)
{
    m_UndoItem = std::move(item);
}

// Must run before a library is called that expects the host's tables, since LoadPlugins does not
// build them itself.
void TCVPluginManager::RegisterHostBlocks()
{
    AddStandardHostBlockBuilders();
    for (int32_t id : PluginHostBlockOrder) {
        const auto builder = PluginHostBlockBuilders().find(id);
        // An id without a builder, or with an empty one, is skipped and simply has no table; only
        // a builder that returns null is an error.
        if (builder == PluginHostBlockBuilders().end() || !builder->second)
            continue;
        CVPluginBlockHeader* table = builder->second();
        if (table == nullptr)
            throw ECVException(QStringLiteral("Plugin host block %1 cannot be built.").arg(id));
        // A table the holder does not accept still belongs to this function and is freed here.
        if (!m_BlockHolder->Add(id, table, true))
            std::free(table);
    }
}

void TCVPluginManager::LoadPlugins()
{
    TCVPluginCollector collector;
    collector.SetManager(this);
    // The internal entries go in before any library so that, in an empty list, they get the
    // indices 0 and 1.
    RegisterInternalPlugins();
    // The mandatory libraries load whatever the preferences say; PluginHostEnabled governs only
    // the folder scan below, which also runs when there are no preferences at all.
    for (const QString& name : {DialogManagerLibraryName, StandardPluginLibraryName})
        if (!collector.LoadFile(JoinPath(ProgramFolder(), name)))
            throw ECVException(name);
    const TCVPreferences* options = PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
    if (options == nullptr || options->PluginHostEnabled)
        for (const QString& folder : ScanFolders())
            collector.ScanFolder(folder);
}

void TCVPluginManager::UnloadPlugins()
{
    TCVPluginLoader loader(*this);
    // The shutdown command goes out while the libraries are still loaded and the host tables still
    // exist, so a plug-in can use both while it handles the command.
    loader.Broadcast(m_Plugins, CV_COMMAND_SHUTDOWN);
    // Routine pointers may point into the libraries about to be freed.
    RestorePluginHostRoutines();
    loader.UnloadResident(m_Plugins);
    m_BlockHolder->Clear();
}

bool TCVPluginManager::BroadcastCommand(int32_t command)
{
    return TCVPluginLoader(*this).Broadcast(m_Plugins, command);
}

bool TCVPluginManager::RunMenuCommand(int32_t command, int32_t menuItemTag)
{
    TCVPluginItem* item = m_Plugins.GetItem(menuItemTag);
    return item != nullptr && TCVPluginLoader(*this).SendCommand(*item, command);
}

// Takes ownership in every case: an item refused because registration is closed is destroyed on
// return.
int32_t TCVPluginManager::AddPlugin(std::unique_ptr<TCVPluginItem> item)
{
    if (m_RegistrationOpen != 1 || item == nullptr)
        return -1;
    item->IdHash = HashAnsiString(item->Id);
    // The reference is to the item itself, not to the pointer, because item is empty after the
    // move below.
    TCVPluginItem& added = *item;
    const int32_t index = m_Plugins.Add(std::move(item));
    if (m_CurrentCache != nullptr)
        m_CurrentCache->AppendItem(added);
    return index;
}

// Call this right after AddPlugin for the same item. The format is tied to the last index of the
// list: with the two internal items and one new one the count is 3, so the format points to index
// 2. Another item added in between would take its place.
bool TCVPluginManager::AddFileLoader(const TCVPluginItem& item)
{
    if (m_RegistrationOpen != 1)
        return false;
    m_FileHandler.AddFormat(item.Name, item.MenuPathOrExtensions, TCVPluginFileHandler::fdReadable,
                            m_Plugins.GetCount() - 1);
    return true;
}

bool TCVPluginManager::AddFileSaver(const TCVPluginItem& item)
{
    if (m_RegistrationOpen != 1)
        return false;
    m_FileHandler.AddFormat(item.Name, item.MenuPathOrExtensions, TCVPluginFileHandler::fdWritable,
                            m_Plugins.GetCount() - 1);
    return true;
}

// Adds to the list directly instead of through AddPlugin, so the registration flag is not
// consulted, the cache gets no entry and the id hash stays 0.
void TCVPluginManager::RegisterInternalPlugins()
{
    const std::pair<const char*, CVPluginMainFunc> entries[] = {
        {"CV_INTERNAL_CVD_READER", NativeFormatLoadEntry},
        {"CV_INTERNAL_CVD_WRITER", NativeFormatSaveEntry},
    };
    for (size_t i = 0; i < 2; ++i) {
        std::unique_ptr<TCVPluginItem> item = TCVPluginDB::NewItem();
        item->Id = entries[i].first;
        item->IdHash = 0;
        item->EntryRoutine = entries[i].second;
        item->Kind = i == 0 ? CV_KIND_FILE_LOADER : CV_KIND_FILE_SAVER;
        item->Flags = CV_FLAG_NOT_CACHED | CV_FLAG_INTERNAL;
        item->MenuPathOrExtensions = QStringLiteral("CVD");
        item->LayerFormats = 15;
        item->SaveCapabilities = 7;
        m_Plugins.Add(std::move(item));
    }
}
