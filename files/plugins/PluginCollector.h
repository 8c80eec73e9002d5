#pragma once

// Finds the plug-in libraries at start-up and registers each, either by
// loading it or, for a library version the plug-in cache knows, by replaying
// its stored registrations.

#include "files/plugins/PluginServices.h"

#include <QString>

#include <memory>

class TCVPluginManager;
struct TCVPluginItem;

class TCVPluginCollector
{
public:
    // Opens the plug-in cache (when there is one); it is saved when the
    // collector goes.
    TCVPluginCollector();
    ~TCVPluginCollector();
    TCVPluginCollector(const TCVPluginCollector&) = delete;
    TCVPluginCollector& operator=(const TCVPluginCollector&) = delete;

    // Binds the collector and its cache (the current cache from now on) to the manager.
    void SetManager(TCVPluginManager* manager);
    // Every ".PLG" below the folder (any letter case, names starting with "~"
    // skipped, sorted by name); true when every library registered.
    bool ScanFolder(const QString& folder);
    bool LoadFile(const QString& fileName);
    bool RegisterLibrary(const QString& fileName);
    bool SendLoaded(TCVPluginItem& item);

private:
    void ReplayCachedItem(const TCVPluginCacheRecord& record, const QString& fileName);

    TCVPluginManager* m_Manager = nullptr;
    std::unique_ptr<TCVPluginCacheAccess> m_Cache;
};
