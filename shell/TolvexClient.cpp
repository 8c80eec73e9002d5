/*
 * Decides at start-up whether to hand over to the updater, and starts it. LaunchUpdater asks
 * ShouldRun, then the updater library for the user's rights, then checks the updater's file, and
 * only after a successful start calls AfterLaunch. The update-info file carries the state between
 * starts: its two flags allow a hand-off, and AfterLaunch rewrites them so that the next start
 * goes on normally. The base class holds the sequence, and TCVTolvexClient supplies the paths and
 * the flag handling.
 */
#include "shell/TolvexClient.h"

#include "foundation/AppEnvironment.h"
#include "foundation/GenericXMLParserUTF8.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <dlfcn.h>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString GeneralSection = QStringLiteral("General");

// The update-info file: the settings-file format with its own comment line
// and root element.
class TCVUpdateInfoFile : public TGenericXMLParserUTF8
{
public:
    // Initialize runs in this constructor's body because virtual calls made during the base
    // constructor would not reach the InitDefinition below.
    TCVUpdateInfoFile(const QString& fileName, bool load) : TGenericXMLParserUTF8(fileName, TDeferInit {})
    {
        Initialize(load);
    }
    void InitDefinition() override
    {
        SetCommentLine("<!-- Corvenna Online Update -->");
        SetRootName("Update");
    }
};

} // namespace

// A detached process outlives this program, which ends right after the hand-off.
std::function<bool(const QString&, const QStringList&, const QString&)> StartUpdaterProcess =
    [](const QString& program, const QStringList& arguments, const QString& workingFolder) {
        return QProcess::startDetached(program, arguments, workingFolder);
    };

std::function<QString()> SingleInstanceMutexName;

bool ReadUpdateInfo(const QString& path, bool& available, bool& installed)
{
    available = false;
    installed = false;
    const QFileInfo info(path);
    // A file of exactly 65536 bytes is still read; one byte more is refused.
    if (!info.isFile() || info.size() > MaxUpdateInfoFileSize)
        return false;
    try {
        TCVUpdateInfoFile file(path, true);
        // Both flags go to locals first, so an exception at the second read leaves both outputs
        // false.
        const bool a = file.ReadBool(GeneralSection, QStringLiteral("UpdateAvailable"), false);
        const bool i = file.ReadBool(GeneralSection, QStringLiteral("UpdateInstalled"), false);
        file.Destroy(false);
        available = a;
        installed = i;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void WriteUpdateInfo(const QString& path, bool available, bool installed)
{
    try {
        // An existing file is loaded under the same size limit as in ReadUpdateInfo; otherwise the
        // object starts without loading it.
        TCVUpdateInfoFile file(path, QFileInfo(path).isFile() && QFileInfo(path).size() <= MaxUpdateInfoFileSize);
        file.WriteBool(GeneralSection, QStringLiteral("UpdateAvailable"), available);
        file.WriteBool(GeneralSection, QStringLiteral("UpdateInstalled"), installed);
        file.WriteBool(GeneralSection, QStringLiteral("Notify"), false);
        file.SaveToFile();
    } catch (const std::exception&) {
        // ReadUpdateInfo answers false for a missing file, so once the file is removed no further
        // hand-off starts from stale flags.
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }
}

QString GetUpdaterDataFolder()
{
    // GenericDataLocation does not include the application name, so the folder stays the same
    // although RunMainRoutine sets that name only after the hand-off check.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Corvenna Studio/2.0");
}

namespace {

// Belongs to the user or to root and neither its group nor others may write it.
bool IsPrivatelyWritable(const struct stat& st)
{
    // Mode 0755 passes, 0775 fails for its group write bit.
    return (st.st_uid == ::getuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool IsTrustedUpdaterFile(const QString& path)
{
    // The file itself, after every link, and the folder that holds it (where
    // anyone else could put another file in its place).
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a missing file or a dangling link.
    if (resolved.isEmpty())
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(resolved).constData(), &st) != 0 || !S_ISREG(st.st_mode) || !IsPrivatelyWritable(st))
        return false;
    struct stat folder {};
    return ::stat(QFile::encodeName(QFileInfo(resolved).absolutePath()).constData(), &folder) == 0
           && S_ISDIR(folder.st_mode) && IsPrivatelyWritable(folder);
}

int32_t TCustomTolvexClient::QueryUserRights() const
{
    const QString path = GetLibraryPath();
    if (!IsTrustedUpdaterFile(path))
        return 0;
    // RTLD_NOW makes unresolved symbols fail here, not during the call; RTLD_LOCAL keeps the
    // library's symbols from libraries loaded later.
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return 0;
    int32_t rights = 0;
    using TUserRights = int32_t (*)(int32_t*);
    auto query = reinterpret_cast<TUserRights>(::dlsym(library, "Tolvex_UserRights"));
    // The export reports success as 0 and delivers the rights through the pointer; after any other
    // result the value it may have written is discarded.
    if (query == nullptr || query(&rights) != 0)
        rights = 0;
    ::dlclose(library);
    return rights;
}

QStringList TCustomTolvexClient::UpdaterArguments(const QString& applicationName) const
{
    // One argument each: no quoting, the list never passes through a shell.
    QStringList arguments = {QStringLiteral("/CONFIG=") + GetCopyConfigPath(),
                             QStringLiteral("/APPNAME=") + applicationName,
                             QStringLiteral("/MUTEX=") + GetMutexName(),
                             QStringLiteral("/RESTARTAPP=") + QCoreApplication::applicationFilePath()};
    // Depends on m_Rights, so LaunchUpdater queries the rights before building this list. From
    // there only 1 or 2 arrive: 1 adds the launcher argument, 2 does not.
    if (UseLauncherMode())
        arguments << QStringLiteral("/MODE=LAUNCHER");
    return arguments;
}

bool TCustomTolvexClient::LaunchUpdater(const QString& applicationName)
{
    // Asked first, so without a waiting update the library is never loaded.
    if (!ShouldRun())
        return false;
    m_Rights = QueryUserRights();
    if (m_Rights != 1 && m_Rights != 2)
        return false;
    const QString updater = GetUpdaterPath();
    if (!IsTrustedUpdaterFile(updater) || !StartUpdaterProcess)
        return false;
    if (!StartUpdaterProcess(updater, UpdaterArguments(applicationName), QFileInfo(updater).absolutePath()))
        return false;
    // Reached only once the process has started; after a failed start the flags stay as they were
    // and the next start tries again.
    AfterLaunch();
    return true;
}

bool TCustomTolvexClient::RunAndFree(const QString& applicationName)
{
    // The client must come from new and must not be used after this call; the result is kept in a
    // local because the object is gone before the return.
    const bool launched = LaunchUpdater(applicationName);
    delete this;
    return launched;
}

TCVTolvexClient::TCVTolvexClient() : m_DataFolder(GetUpdaterDataFolder())
{
}

QString TCVTolvexClient::GetLibraryPath() const
{
    return AppEnvironment.ProgramFolder + QStringLiteral("/Updater/TolvexCore.so");
}

QString TCVTolvexClient::GetUpdaterPath() const
{
    return AppEnvironment.ProgramFolder + QStringLiteral("/Updater/Tolvex");
}

QString TCVTolvexClient::UpdateInfoPath() const
{
    return m_DataFolder + QLatin1Char('/') + UpdateInfoFileName;
}

bool TCVTolvexClient::ShouldRun() const
{
    bool available = false;
    bool installed = false;
    // Available true with installed false runs the updater; after AfterLaunch both are true and
    // this answers false.
    return ReadUpdateInfo(UpdateInfoPath(), available, installed) && available && !installed;
}

QString TCVTolvexClient::GetCopyConfigPath() const
{
    return m_DataFolder + QStringLiteral("/Temp/install.xml");
}

void TCVTolvexClient::AfterLaunch()
{
    WriteUpdateInfo(UpdateInfoPath(), true, true);
}

QString TCVTolvexClient::GetMutexName() const
{
    return SingleInstanceMutexName ? SingleInstanceMutexName() : QString();
}
