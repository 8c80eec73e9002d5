/*
 * Opens plug-in libraries and calls their entry function with a record of host services. A path
 * must pass the folder, ownership and ELF header checks before dlopen sees it; CallEntry then
 * finds the entry symbol and runs it inside the fault guard. Registering a library, running an
 * external item and sending a command all go through CallEntry, while internal items are called
 * directly. PluginLoaderStaticData carries the current module, command, id and flags between these
 * steps and the host callbacks. A library that faults is marked and left loaded, and later runs
 * and commands refuse it.
 */
#include "files/plugins/PluginLoader.h"

#include "files/plugins/PluginCache.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginFaultGuard.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "foundation/HashLib.h"
#include "foundation/PreferencesManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>

TCVPluginLoaderStaticData PluginLoaderStaticData;

// Entry 0 becomes bit 0 and entry 3 bit 3; a nonzero entry counts as set, so entries 1, 0, 1, 0
// give 5.
uint8_t TCVPluginLoaderStaticData::PendingFlagBits() const
{
    uint8_t flags = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (PendingFlags[size_t(bit)] != 0)
            flags |= uint8_t(1u << bit);
    return flags;
}

void TCVPluginLoaderStaticData::SetPendingFlagBits(uint8_t flags)
{
    // Bits above the fourth are dropped: 21 (binary 10101) stores 1, 0, 1, 0, the same as 5.
    for (int bit = 0; bit < 4; ++bit)
        PendingFlags[size_t(bit)] = (flags >> bit) & 1u;
}

namespace {

#if defined(__x86_64__)
constexpr uint16_t HostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t HostMachine = EM_AARCH64;
#else
#error "the plug-in host knows the ELF machine of x86-64 and AArch64 only"
#endif

QString FileNamePart(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The folder belongs to the user or to root and only its owner may write it.
bool IsPrivateEntry(const struct stat& info)
{
    // Mode 0755 passes and 0775 fails on the group write bit. The sticky bit makes no exception,
    // so a folder with mode 1777 fails too.
    return (info.st_uid == geteuid() || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool IsInsideFolder(const QString& path, const QString& folder)
{
    // The slash is added before comparing so that /opt/plug does not take in /opt/plugins/a.so.
    // The folder itself does not count as inside.
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The real path of the library when it may be loaded; empty with the reason otherwise.
QString CheckLibraryFile(const QString& path, const QStringList& trustedFolders, QString& reason)
{
    if (!QDir::isAbsolutePath(path)) {
        reason = QStringLiteral("not an absolute path");
        return {};
    }
    // Links and ".." are resolved first, here and for the folders below, so the prefix test
    // compares real locations. A link in a plug-in folder that points elsewhere is judged by its
    // target. The result is empty when the file does not exist.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) {
        reason = QStringLiteral("missing");
        return {};
    }
    QString root;
    // The first folder that contains the file wins. With nested folders in the list, their order
    // decides how far up the ownership check climbs.
    for (const QString& folder : trustedFolders) {
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        if (!realFolder.isEmpty() && IsInsideFolder(real, realFolder)) {
            root = realFolder;
            break;
        }
    }
    if (root.isEmpty()) {
        reason = QStringLiteral("outside the plug-in folders");
        return {};
    }
    // The file itself, then every folder up to and including the trusted one.
    QString entry = real;
    // For /a/plug/x/l.so under /a/plug this checks l.so, then x, then plug, and stops. It must end
    // because root is a whole-folder prefix of real; folders above root are not checked.
    for (;;) {
        struct stat info {};
        if (::stat(QFile::encodeName(entry).constData(), &info) != 0 || !IsPrivateEntry(info)) {
            reason = QStringLiteral("writable by others or owned by another user: ") + entry;
            return {};
        }
        if (entry == root)
            break;
        // Only the first pass looks at the file itself; on later passes entry is one of its
        // folders.
        if (entry == real && !S_ISREG(info.st_mode)) {
            reason = QStringLiteral("not a regular file");
            return {};
        }
        entry = QFileInfo(entry).path();
    }
    // The path is already resolved, so O_NOFOLLOW refuses a link that now stands in the last
    // place. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        reason = QStringLiteral("cannot be read");
        return {};
    }
    uint8_t header[sizeof(Elf64_Ehdr)] {};
    const ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    // The sign is tested before the cast, since -1 as size_t would pass for a huge size. A short
    // read is refused by the size test in IsLoadablePluginImage.
    if (got < 0 || !IsLoadablePluginImage(header, size_t(got))) {
        reason = QStringLiteral("not a shared object of this platform");
        return {};
    }
    return real;
}

// Restores the calling module when a call of PLGMain ends.
struct TCallingModuleScope
{
    // Calls can nest: when plug-in A's call leads to one into B, A is the calling module again
    // once B returns. HostAddBlock records this value as the owner of a table.
    void* Saved;
    explicit TCallingModuleScope(void* module) : Saved(PluginLoaderStaticData.CallingModule)
    {
        PluginLoaderStaticData.CallingModule = module;
    }
    ~TCallingModuleScope() { PluginLoaderStaticData.CallingModule = Saved; }
};

// The frame of every loader call: the lock, the collector's call bracket and,
// for loading and running, the call depth.
class TCallFrame
{
public:
    // The lock is recursive, so a plug-in that calls back into the loader on the same thread does
    // not block itself. It is taken before the collector and the depth are touched.
    TCallFrame(TCVPluginManager& manager, bool counts)
        : m_Manager(manager), m_Lock(manager.Lock()), m_Counts(counts)
    {
        m_Manager.ObjectCollector().BeginCall();
        if (m_Counts)
            ++PluginLoaderStaticData.CallDepth;
    }
    ~TCallFrame()
    {
        m_Manager.ObjectCollector().EndCall();
        if (m_Counts)
            --PluginLoaderStaticData.CallDepth;
        // Unlocked by hand because the member would otherwise let go only after this body, and
        // Release is to run without this frame's hold. In a nested frame the outer one still holds
        // the mutex.
        m_Lock.unlock();
        m_Manager.ObjectCollector().Release();
    }

private:
    TCVPluginManager& m_Manager;
    std::unique_lock<std::recursive_mutex> m_Lock;
    bool m_Counts;
};

} // namespace

// Accepts a 64-bit little-endian ET_DYN image for the host's machine. Position-independent
// executables also carry ET_DYN, so a pass means only that the header fits; dlopen still decides.
bool IsLoadablePluginImage(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < sizeof(Elf64_Ehdr))
        return false;
    Elf64_Ehdr header;
    // Copied out because data need not be aligned for Elf64_Ehdr.
    std::memcpy(&header, data, sizeof header);
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64
           && header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_ident[EI_VERSION] == EV_CURRENT
           && header.e_version == EV_CURRENT && header.e_type == ET_DYN && header.e_machine == HostMachine;
}

void* OpenPluginLibrary(const QString& path, const QStringList& trustedFolders, QString* reason)
{
    QString why;
    const QString real = CheckLibraryFile(path, trustedFolders, why);
    void* module = nullptr;
    if (!real.isEmpty()) {
        // RTLD_NOW makes an unresolved function fail here instead of in the middle of a later
        // call. RTLD_LOCAL keeps the library's symbols from satisfying those of libraries loaded
        // afterwards.
        module = ::dlopen(QFile::encodeName(real).constData(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = ::dlerror();
            why = error != nullptr ? QString::fromLocal8Bit(error) : QStringLiteral("cannot be loaded");
        }
    }
    // Written on success too, as an empty text, so an old reason does not linger with the caller.
    if (reason != nullptr)
        *reason = why;
    return module;
}

// The bits of which choose the tables: 1 registration, 2 host, 4 dialogs; 5 gives registration and
// dialogs, 7 all three. Tables not asked for stay null from the memset, as do all three while
// there is no manager.
void BuildHostRecord(CVPluginHostRecord& record, uint32_t which)
{
    std::memset(&record, 0, sizeof record);
    record.Version = CV_PLUGIN_HOST_VERSION;
    record.HostGetBlock = &HostGetBlock;
    record.HostAddBlock = &HostAddBlock;
    if (PluginManager == nullptr)
        return;
    const TCVPluginBlockHolder& holder = PluginManager->BlockHolder();
    if (which & 2u)
        record.HostBlock = static_cast<CVPluginBlockHeader*>(holder.Find(CV_BLOCK_HOST));
    if (which & 1u)
        record.RegistrationBlock = static_cast<CVPluginBlockHeader*>(holder.Find(CV_BLOCK_REGISTRATION));
    if (which & 4u)
        record.DialogBlock = static_cast<CVPluginBlockHeader*>(holder.Find(CV_BLOCK_DIALOGS));
}

extern "C" void* HostGetBlock(int32_t id)
{
    return PluginManager != nullptr ? PluginManager->BlockHolder().Find(id) : nullptr;
}

extern "C" int32_t HostAddBlock(int32_t id, void* table)
{
    // Ids below the first plug-in block are refused, so a plug-in cannot offer a table under an id
    // from the host's range.
    if (PluginManager == nullptr || id < CV_PLUGIN_FIRST_PLUGIN_BLOCK || table == nullptr)
        return -1;
    // The calling module is stored as owner, which lets FreeLibrary and the fault path remove the
    // table through RemoveOwnedBy.
    return PluginManager->BlockHolder().Add(id, table, false, PluginLoaderStaticData.CallingModule) ? 0 : -1;
}

namespace {

// Refused libraries the painter was told about: by a hash of the path, the
// key of the file as it was then (its path, date and size).
const QString RefusedLibrariesSection = QStringLiteral("Plug-Ins\\Refused");

// True the first time a library in this version of its file is refused; the
// answer is remembered in the settings.
bool FirstRefusalOfThisVersion(const QString& fileName)
{
    // Without settings nothing can be remembered, so each refusal counts as the first.
    if (PreferencesManager == nullptr)
        return true;
    const QString key = QString::number(uint32_t(PluginCacheFileHash(fileName)), 16);
    const QString name = QStringLiteral("L") + QString::number(HashWideString(fileName), 16);
    QString told;
    PreferencesManager->ReadString(RefusedLibrariesSection, name, told, QString());
    if (told == key)
        return false;
    // One key is kept per path. After a newer file was refused, putting the older one back is
    // therefore told again.
    PreferencesManager->WriteString(RefusedLibrariesSection, name, key);
    return true;
}

} // namespace

void* TCVPluginLoader::LoadLibrary(const QString& fileName)
{
    QString reason;
    void* module = OpenPluginLibrary(fileName, m_Manager.PluginFolders(), &reason);
    if (module == nullptr) {
        PluginReportCallbackError(QStringLiteral("Plugin library refused: ") + fileName + QStringLiteral(" (")
                                  + reason + QLatin1Char(')'));
        // A library that cannot be used stays so until its file changes:
        // the painter is told once, not at every start.
        if (FirstRefusalOfThisVersion(fileName))
            PluginShowFileError(10007, FileNamePart(fileName));
    }
    return module;
}

// A null handle counts as success. The caller must drop its own copy of the handle afterwards;
// only the shared one is cleared here.
bool TCVPluginLoader::FreeLibrary(void* module)
{
    if (module == nullptr)
        return true;
    // Tables the library added point into it; they go before it does.
    m_Manager.BlockHolder().RemoveOwnedBy(module);
    if (PluginLoaderStaticData.Module == module)
        PluginLoaderStaticData.Module = nullptr;
    return ::dlclose(module) == 0;
}

// The value -1 may come from the plug-in itself, so two flags tell the cases apart: called stays
// false when the entry symbol is missing, and faulted warns the caller not to free the module.
int32_t TCVPluginLoader::CallEntry(void* module, const QByteArray& id, int32_t command, const QString& fileName,
                                   bool& called, bool& faulted)
{
    called = false;
    faulted = false;
    auto entry = reinterpret_cast<CVPluginMainFunc>(::dlsym(module, CV_PLUGIN_ENTRY_NAME));
    if (entry == nullptr)
        return -1;
    called = true;
    CVPluginHostRecord host;
    BuildHostRecord(host, 7);
    TCallingModuleScope scope(module);
    // The host blocks ask who is calling (settings, hooks): the command and
    // id of this call, the outer call's again afterwards.
    struct TCallerScope
    {
        // Holds the outer call's values; the destructor puts them back on every way out, including
        // the exception path. CallFaulted starts false so that an outer fault is not charged to
        // this call.
        int32_t Command;
        QByteArray Id;
        bool Faulted;
        TCallerScope(int32_t command, const QByteArray& id)
            : Command(PluginLoaderStaticData.CallingCommand), Id(PluginLoaderStaticData.CallingId),
              Faulted(PluginLoaderStaticData.CallFaulted)
        {
            PluginLoaderStaticData.CallingCommand = command;
            PluginLoaderStaticData.CallingId = id;
            PluginLoaderStaticData.CallFaulted = false;
        }
        ~TCallerScope()
        {
            PluginLoaderStaticData.CallingCommand = Command;
            PluginLoaderStaticData.CallingId = Id;
            PluginLoaderStaticData.CallFaulted = Faulted;
        }
    } caller(command, id);
    int32_t value = -1;
    int signal = 0;
    bool clean = true;
    try {
        clean = RunGuardedPluginCall(
            [&] { value = entry(id.isNull() ? nullptr : id.constData(), command, &host); }, &signal);
    } catch (...) {
        // An exception is reported but faulted stays false: the library is not marked, and Run
        // frees a non-resident one as after an ordinary call.
        PluginShowFileError(10007, FileNamePart(fileName));
        return -1;
    }
    // CallFaulted counts as a fault even when the guard came back clean. It must be read here,
    // before caller restores the outer value.
    if (clean && !PluginLoaderStaticData.CallFaulted)
        return value;
    faulted = true;
    PluginReportCallbackError(QStringLiteral("Plugin fault (signal %1) in ").arg(signal) + fileName);
    MarkLibraryFaulted(fileName);
    // The tables it offered others lead into the same code.
    m_Manager.BlockHolder().RemoveOwnedBy(module);
    PluginShowFileError(10007, FileNamePart(fileName));
    return -1;
}

// Marks the external items that share this file, not just the one that ran. The manager's note
// also covers items that are not in the list; Run asks for it.
void TCVPluginLoader::MarkLibraryFaulted(const QString& fileName)
{
    const TCVPluginDB& list = m_Manager.Plugins();
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (TCVPluginItem* item = list.GetItem(i); !item->IsInternal() && item->FileName == fileName)
            item->Faulted = true;
    m_Manager.NoteFaultedLibrary(fileName);
}

bool TCVPluginLoader::LoadAndRegister(int32_t command, const QString& fileName)
{
    TCallFrame frame(m_Manager, true);
    if (!IsLoadAllowed())
        return false;
    void* module = LoadLibrary(fileName);
    if (module == nullptr)
        return false;
    TCVPluginLoaderStaticData& data = PluginLoaderStaticData;
    // Cleared before the call, so that what PendingFlags holds afterwards was set during it. Entry
    // 0 then decides whether the library stays loaded.
    data.SetPendingFlagBits(0);
    data.LibraryFileName = fileName;
    data.CurrentPlugin = nullptr;
    data.Module = module;
    bool called = false;
    bool faulted = false;
    const int32_t value = CallEntry(module, QByteArray(), command, fileName, called, faulted);
    // A library that faulted stays loaded: freeing it would run its code.
    if (data.PendingFlags[0] == 0 && !faulted) {
        FreeLibrary(module);
        data.Module = nullptr;
    }
    data.CurrentPlugin = nullptr;
    return called && value == 0;
}

// An external item is loaded on demand, called and, unless resident, freed again. The result is
// the plug-in's own value, or -1 when the call could not be made or failed.
int32_t TCVPluginLoader::Run(int32_t command, TCVPluginItem& item)
{
    TCallFrame frame(m_Manager, true);
    if (!IsLoadAllowed())
        return -1;
    // Internal items have no library: they skip the fault guard, and the calling module, command
    // and id are left as they were.
    if (item.IsInternal()) {
        if (item.EntryRoutine == nullptr)
            return -1;
        CVPluginHostRecord host;
        BuildHostRecord(host, 7);
        return item.EntryRoutine(item.Id.constData(), command, &host);
    }
    if (item.Faulted || m_Manager.IsFaultedLibrary(item.FileName)) {
        // A fault ended an earlier call into this library.
        item.Faulted = true;
        PluginShowFileError(10007, FileNamePart(item.FileName));
        return -1;
    }
    // A resident item still has its handle from an earlier run; others are loaded anew for each
    // run.
    if (item.Module == nullptr) {
        item.Module = LoadLibrary(item.FileName);
        if (item.Module == nullptr)
            return -1;  // LoadLibrary reported it
    }
    TCVPluginLoaderStaticData& data = PluginLoaderStaticData;
    data.SetPendingFlagBits(item.Flags & 15u);
    data.LibraryFileName = item.FileName;
    data.Module = item.Module;
    data.CurrentPlugin = &item;
    bool called = false;
    bool faulted = false;
    const int32_t value = CallEntry(item.Module, item.Id, command, item.FileName, called, faulted);
    if (faulted) {
        // Kept loaded, never called again.
        data.Module = nullptr;
        // The handle is dropped without dlclose, so the code stays mapped. A resident item keeps
        // its handle until UnloadResident clears it.
        if (!item.IsResident())
            item.Module = nullptr;
    } else if (!item.IsResident()) {
        FreeLibrary(item.Module);
        item.Module = nullptr;
        data.Module = nullptr;
    }
    data.CurrentPlugin = nullptr;
    return called ? value : -1;
}

bool TCVPluginLoader::SendCommand(TCVPluginItem& item, int32_t command)
{
    // Takes the lock and the collector bracket but leaves CallDepth alone, unlike loading and
    // running.
    TCallFrame frame(m_Manager, false);
    // These three document commands are not delivered through here; they return false without a
    // call.
    if (command == CV_COMMAND_DOCUMENT_ACTIVATED || command == CV_COMMAND_NO_DOCUMENT
        || command == CV_COMMAND_DOCUMENT_CHANGED)
        return false;
    constexpr uint8_t notified = CV_FLAG_RESIDENT | CV_FLAG_NOTIFICATIONS;
    // Both flags are needed, one alone is not enough. A library that is not loaded is not loaded
    // for the sake of a command.
    if ((item.Flags & notified) != notified || item.Module == nullptr || item.Faulted)
        return false;
    bool called = false;
    bool faulted = false;
    const int32_t value = CallEntry(item.Module, item.Id, command, item.FileName, called, faulted);
    return called && value == 0;
}

// Goes on after a failure so that later items still get the command. An item that SendCommand
// skips also makes the result false; an empty list gives true.
bool TCVPluginLoader::Broadcast(const TCVPluginDB& list, int32_t command)
{
    bool all = true;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (!SendCommand(*list.GetItem(i), command))
            all = false;
    return all;
}

bool TCVPluginLoader::UnloadResident(TCVPluginDB& list)
{
    std::unique_lock<std::recursive_mutex> lock(m_Manager.Lock());
    // Several items of one library share its handle: it is freed once.
    std::set<void*> freed;
    bool ok = true;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        TCVPluginItem& item = *list.GetItem(i);
        if (!item.IsResident() || item.Module == nullptr)
            continue;
        if (item.Faulted) {
            // Left loaded: its code is not run again, not even its destructors.
            item.Module = nullptr;
            continue;
        }
        // insert reports true only for a handle not seen before: of two items with the same handle
        // the first frees it and the second just clears its pointer.
        if (freed.insert(item.Module).second && !FreeLibrary(item.Module))
            ok = false;
        item.Module = nullptr;
    }
    return ok;
}
