#pragma once

// The one plug-in host: the plug-in list, the host's call tables, the object
// collector and the lock around every call into a plug-in. At start-up it
// registers the host blocks, the internal entries, the two mandatory libraries
// and then every ".PLG" library of the plug-in folders.

#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginFileHandler.h"
#include "files/plugins/PluginObjectCollector.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TCVPluginCacheAccess;
class TCVUndoRedoItem;

// The undo data a plug-in run records through the host blocks, with the
// caption of the step it becomes.
struct TCVPluginUndoItem
{
    QString Caption;
    std::unique_ptr<TCVUndoRedoItem> UndoItem;

    explicit TCVPluginUndoItem(const QString& caption);
    ~TCVPluginUndoItem();
};

// Builders of the host's call tables by block id; each returns a table made by
// NewPluginBlockTable. A block whose unit is not part of the program has no
// builder, and HostGetBlock answers nil for it.
using TCVPluginBlockBuilder = std::function<CVPluginBlockHeader*()>;
std::map<int32_t, TCVPluginBlockBuilder>& PluginHostBlockBuilders();

// The host blocks in the order they are registered.
inline constexpr int32_t PluginHostBlockOrder[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010,
                                                   4002, 1011, 1012, 1013, 4003, 4004, 4005, 4006, 1014, 4007, 4008};

// The entry routines of the native-format loader and saver (the internal
// items 0 and 1): LoadNativeDocumentEntry and SaveNativeDocumentEntry.
extern CVPluginMainFunc NativeFormatLoadEntry;
extern CVPluginMainFunc NativeFormatSaveEntry;

// The host's own blocks (registration, colour selector, dialogs, documents,
// layers, pixel data, files) as builders; RegisterHostBlocks adds each whose
// id has no builder yet.
void AddStandardHostBlockBuilders();

class TCVPluginManager
{
public:
    TCVPluginManager();
    ~TCVPluginManager();
    TCVPluginManager(const TCVPluginManager&) = delete;
    TCVPluginManager& operator=(const TCVPluginManager&) = delete;

    TCVPluginDB& Plugins() { return m_Plugins; }
    TCVPluginFileHandler& FileHandler() { return m_FileHandler; }
    // The undo data of the running plug-in; at most one exists.
    TCVPluginUndoItem* UndoItem() const { return m_UndoItem.get(); }
    void SetUndoItem(std::unique_ptr<TCVPluginUndoItem> item);
    std::unique_ptr<TCVPluginUndoItem> TakeUndoItem() { return std::move(m_UndoItem); }
    uint8_t RegistrationOpen() const { return m_RegistrationOpen; }
    void SetRegistrationOpen(uint8_t open) { m_RegistrationOpen = open; }
    int32_t LastFilter() const { return m_LastFilter; }
    void SetLastFilter(int32_t index) { m_LastFilter = index; }
    uint8_t ChangeFlags() const { return m_ChangeFlags; }
    void SetChangeFlags(uint8_t flags) { m_ChangeFlags = flags; }
    const QString& CurrentFileName() const { return m_CurrentFileName; }
    void SetCurrentFileName(const QString& name) { m_CurrentFileName = name; }
    std::recursive_mutex& Lock() { return m_Lock; }
    // Libraries a fault ended a call of in this session; none of their code
    // is run again.
    void NoteFaultedLibrary(const QString& fileName) { m_FaultedLibraries.insert(fileName); }
    bool IsFaultedLibrary(const QString& fileName) const { return m_FaultedLibraries.contains(fileName); }
    TCVPluginBlockHolder& BlockHolder() { return *m_BlockHolder; }
    TCVPluginObjectCollector& ObjectCollector() { return *m_ObjectCollector; }

    // The plug-in cache of the collector at work, nullptr outside LoadPlugins.
    TCVPluginCacheAccess* CurrentCache() const { return m_CurrentCache; }
    void SetCurrentCache(TCVPluginCacheAccess* cache) { m_CurrentCache = cache; }

    // The program folder (mandatory libraries) and the folders scanned for
    // ".PLG" libraries; libraries load only from inside these.
    QString ProgramFolder() const;
    QStringList ScanFolders() const;
    QStringList PluginFolders() const;
    // Tests and the program put the program folder elsewhere than AppEnvironment's.
    void SetProgramFolder(const QString& folder) { m_ProgramFolder = folder; }
    void SetUserPluginFolder(const QString& folder) { m_UserPluginFolder = folder; }

    // Builds and registers the host's tables; raises on failure.
    void RegisterHostBlocks();
    // Raises when a mandatory library is missing or does not register.
    void LoadPlugins();
    void UnloadPlugins();
    bool BroadcastCommand(int32_t command);
    // SendCommand to the plug-in whose index is the menu item's tag.
    bool RunMenuCommand(int32_t command, int32_t menuItemTag);

    // Adds a registered item while registration is open: its index, -1 when closed.
    int32_t AddPlugin(std::unique_ptr<TCVPluginItem> item);
    // The last list item enters the file-format table as readable or
    // writable; false (nothing added) while registration is closed.
    bool AddFileLoader(const TCVPluginItem& item);
    bool AddFileSaver(const TCVPluginItem& item);
    // The native-format loader and saver as items 0 and 1.
    void RegisterInternalPlugins();

private:
    TCVPluginDB m_Plugins;
    TCVPluginFileHandler m_FileHandler;
    std::unique_ptr<TCVPluginUndoItem> m_UndoItem;
    uint8_t m_RegistrationOpen = 1;
    int32_t m_LastFilter = -1;
    uint8_t m_ChangeFlags = 0;
    QString m_CurrentFileName;
    std::recursive_mutex m_Lock;
    std::unique_ptr<TCVPluginBlockHolder> m_BlockHolder;
    std::unique_ptr<TCVPluginObjectCollector> m_ObjectCollector;
    TCVPluginCacheAccess* m_CurrentCache = nullptr;
    QString m_ProgramFolder;
    QString m_UserPluginFolder;
    QSet<QString> m_FaultedLibraries;
};

// The program's plug-in host, made with the application managers.
extern TCVPluginManager* PluginManager;
