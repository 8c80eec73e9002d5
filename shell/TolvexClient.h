#pragma once

// The hand-off to the updater at start-up: when the update-info file says an
// update waits and has not been handed over, and the updater's library grants
// the right, the updater is started with its arguments, the update is marked
// as handed over and the program ends before its main window exists. Only
// our own updater in the program folder's "Updater" folder is run or loaded,
// and only when its file belongs to the user or to root and nobody else may
// write it.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The update-info file's name in the updater's data folder.
inline const QString UpdateInfoFileName = QStringLiteral("Corvenna-Update.xml");
// Larger files are not update-info files; they are refused unread.
inline constexpr int64_t MaxUpdateInfoFileSize = 64 * 1024;

// Both outputs false first; false for a missing, oversized or unreadable
// file; otherwise the two flags of section "General" (false when absent).
bool ReadUpdateInfo(const QString& path, bool& available, bool& installed);
// Writes the three flags (Notify false); a failure removes the file.
void WriteUpdateInfo(const QString& path, bool available, bool installed);

// The per-user data folder the updater and the program share
// (XDG data folder + "/Corvenna Studio/2.0").
QString GetUpdaterDataFolder();

// The file (after every link) belongs to the user or to root, is a regular
// file and neither its group nor others may write it; the same holds for the
// folder that holds it.
bool IsTrustedUpdaterFile(const QString& path);

// Starts a program with an argument list in a working folder; true when it
// started. A detached QProcess unless a test sets another.
extern std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>
    StartUpdaterProcess;

// The single-instance mutex name (the program's identification value in
// decimal); empty until the single-instance unit sets it.
extern std::function<QString()> SingleInstanceMutexName;

class TCustomTolvexClient
{
public:
    TCustomTolvexClient() = default;
    virtual ~TCustomTolvexClient() = default;

    virtual QString GetLibraryPath() const { return QStringLiteral("TolvexCore.so"); }
    virtual QString GetUpdaterPath() const { return QStringLiteral("Tolvex"); }
    virtual bool ShouldRun() const { return false; }
    virtual QString GetCopyConfigPath() const { return QStringLiteral("TolvexCopyConfig.xml"); }
    virtual void AfterLaunch() {}
    virtual QString GetMutexName() const { return QString(); }

    // The updater library's Tolvex_UserRights; 0 when the library or the
    // export is missing, untrusted or the call fails.
    virtual int32_t QueryUserRights() const;
    bool UseLauncherMode() const { return m_Rights == 0 || m_Rights == 1; }
    int32_t Rights() const { return m_Rights; }

    // The updater's arguments for the application name.
    QStringList UpdaterArguments(const QString& applicationName) const;
    bool LaunchUpdater(const QString& applicationName);
    // LaunchUpdater, then the client is freed.
    bool RunAndFree(const QString& applicationName);

private:
    int32_t m_Rights = 0;
};

class TCVTolvexClient : public TCustomTolvexClient
{
public:
    TCVTolvexClient();

    QString GetLibraryPath() const override;
    QString GetUpdaterPath() const override;
    bool ShouldRun() const override;
    QString GetCopyConfigPath() const override;
    void AfterLaunch() override;
    QString GetMutexName() const override;

    QString UpdateInfoPath() const;

private:
    QString m_DataFolder;
};
