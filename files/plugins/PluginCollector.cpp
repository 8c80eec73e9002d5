/*
 * Turns library files on disk into entries of the manager's plug-in list. SetManager has to come
 * first, since scanning and loading return false without a manager. ScanFolder passes the files it
 * finds to LoadFile, which opens an entry in the new cache and then either loads the library or
 * replays its stored records. Both ways add to the same list and share PluginLoaderStaticData and
 * the manager's current cache, so libraries are handled one after another.
 */
#include "files/plugins/PluginCollector.h"

#include "files/plugins/PluginCache.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

TCVPluginCollector::TCVPluginCollector()
{
    // Without a factory m_Cache stays null, and LoadFile then takes the loading path for each
    // library.
    if (PluginServices.CreatePluginCache)
        m_Cache = PluginServices.CreatePluginCache();
}

TCVPluginCollector::~TCVPluginCollector()
{
    // The manager holds a bare pointer to the cache, and m_Cache is destroyed after this body, so
    // the pointer is withdrawn first. The comparison leaves a cache alone that was set by someone
    // else.
    if (m_Manager != nullptr && m_Manager->CurrentCache() == m_Cache.get())
        m_Manager->SetCurrentCache(nullptr);
}

void TCVPluginCollector::SetManager(TCVPluginManager* manager)
{
    // Detaches the previous manager before the switch, or it would keep a pointer into this
    // collector's cache. A null manager just unbinds.
    if (m_Manager != nullptr && m_Manager->CurrentCache() == m_Cache.get())
        m_Manager->SetCurrentCache(nullptr);
    m_Manager = manager;
    if (m_Manager != nullptr)
        m_Manager->SetCurrentCache(m_Cache.get());
}

bool TCVPluginCollector::ScanFolder(const QString& folder)
{
    if (m_Manager == nullptr || !QFileInfo(folder).isDir())
        return false;
    PluginSetSplashStatusText(TranslateText(QStringLiteral("Plugins werden gesucht")));
    QStringList files;
    FindFilesRecursiveSkipping(folder, QStringLiteral(".PLG"), files, QLatin1Char('~'));
    // One failing library does not stop the scan; it only turns the result false. A folder without
    // libraries gives true.
    bool all = true;
    for (const QString& file : files)
        if (!LoadFile(file))
            all = false;
    return all;
}

bool TCVPluginCollector::LoadFile(const QString& fileName)
{
    if (m_Manager == nullptr || !QFileInfo(fileName).isFile())
        return false;
    PluginSetSplashStatusText(
        FormatMessageText(TranslateText(QStringLiteral("Plugin wird geladen: %s")), {QFileInfo(fileName).fileName()}));
    const int32_t hash = PluginCacheFileHash(fileName);
    std::vector<TCVPluginCacheRecord> cached;
    if (m_Cache) {
        // Has to precede both paths below, because the registrations they cause belong to this
        // library's entry in the new cache.
        m_Cache->BeginEntry(fileName);
        cached = m_Cache->FindEntry(hash);
    }
    // Empty without a cache, for an unknown hash, for an entry that cannot be replayed and for one
    // without items. A library that registered nothing is therefore loaded again at the next
    // start.
    if (cached.empty()) {
        TCVPluginDB& list = m_Manager->Plugins();
        // Add appends, so the old count marks this library's first item: with 5 items before and 7
        // after, indexes 5 and 6 are new.
        const int32_t first = list.GetCount();
        if (!RegisterLibrary(fileName))
            return false;
        for (int32_t i = first; i < list.GetCount(); ++i)
            if (list.GetItem(i)->IsResident())
                SendLoaded(*list.GetItem(i));
        return true;
    }
    for (const TCVPluginCacheRecord& record : cached)
        ReplayCachedItem(record, fileName);
    return true;
}

void TCVPluginCollector::ReplayCachedItem(const TCVPluginCacheRecord& record, const QString& fileName)
{
    TCVPluginLoaderStaticData& data = PluginLoaderStaticData;
    TCVPluginLoader loader(*m_Manager);
    const bool resident = (record.Flags & CV_FLAG_RESIDENT) != 0;
    // The registration operations have no parameters for flags, file or module, so these are left
    // in the shared data before the calls. The mask keeps the low four bits: 0x13 becomes 3.
    data.SetPendingFlagBits(record.Flags & 15u);
    data.LibraryFileName = fileName;
    data.Module = resident ? loader.LoadLibrary(fileName) : nullptr;

    // The same registration operations a library calls, so the list, the menus
    // and the new cache come out as if the library had registered itself.
    const void* registration = m_Manager->BlockHolder().Find(CV_BLOCK_REGISTRATION);
    const void* colorSelector = m_Manager->BlockHolder().Find(CV_BLOCK_COLOR_SELECTOR);
    const char* id = record.Id.constData();
    // These strings must outlive the calls below, as utf16 only hands out pointers into them.
    const std::u16string name = record.Name.toStdU16String();
    const std::u16string texts = record.MenuPathOrExtensions.toStdU16String();
    auto utf16 = [](const std::u16string& s) { return reinterpret_cast<const CVChar16*>(s.c_str()); };
    switch (record.Kind) {
    case CV_KIND_FILE_LOADER:
        if (auto op = reinterpret_cast<CVRegisterFileLoaderFunc>(
                CVPluginBlockOperation(registration, CV_REGISTER_FILE_LOADER)))
            op(id, utf16(name), utf16(texts));
        break;
    case CV_KIND_FILE_SAVER:
        if (auto op = reinterpret_cast<CVRegisterFileSaverFunc>(
                CVPluginBlockOperation(registration, CV_REGISTER_FILE_SAVER)))
            op(id, utf16(name), utf16(texts), record.SaveCapabilities);
        break;
    // A filter takes its menu path before its name, the reverse of the loader and saver order.
    case CV_KIND_FILTER:
        if (auto op = reinterpret_cast<CVRegisterFilterFunc>(CVPluginBlockOperation(registration, CV_REGISTER_FILTER)))
            op(id, utf16(texts), utf16(name), record.LayerFormats);
        break;
    case CV_KIND_DUMMY:
        if (auto op = reinterpret_cast<CVRegisterDummyFunc>(CVPluginBlockOperation(registration, CV_REGISTER_DUMMY)))
            op(id);
        break;
    case CV_KIND_COLOR_SELECTOR:
        if (auto op = reinterpret_cast<CVColorSelectorRegisterFunc>(
                CVPluginBlockOperation(colorSelector, CV_COLOR_SELECTOR_REGISTER)))
            op(id, utf16(name));
        break;
    default:
        break;
    }
    // The caption is matched to its plug-in by id, so this follows the registration above.
    if (!record.AboutCaption.isEmpty()) {
        const std::u16string about = record.AboutCaption.toStdU16String();
        if (auto op = reinterpret_cast<CVRegisterAboutFunc>(CVPluginBlockOperation(registration, CV_REGISTER_ABOUT)))
            op(id, utf16(about));
    }
    if (resident && data.Module != nullptr) {
        // Command 10 to a copy of the record that holds the library.
        TCVPluginItem copy;
        copy.Id = record.Id;
        copy.Flags = record.Flags;
        copy.FileName = fileName;
        copy.Module = data.Module;
        loader.SendCommand(copy, CV_COMMAND_LOADED);
    }
}

bool TCVPluginCollector::RegisterLibrary(const QString& fileName)
{
    return TCVPluginLoader(*m_Manager).LoadAndRegister(CV_COMMAND_REGISTER, fileName);
}

bool TCVPluginCollector::SendLoaded(TCVPluginItem& item)
{
    return TCVPluginLoader(*m_Manager).SendCommand(item, CV_COMMAND_LOADED);
}
