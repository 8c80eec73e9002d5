#pragma once

#include "ModalWatchdog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// Points the home folder and every per-user XDG folder at a private folder
// below base before anything asks for them, so no test ever reads or writes the
// real user's settings, data or caches (some machines run the tests as root).
inline void IsolateUserFolders(const QString& base)
{
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"XDG_CONFIG_DIRS", "etc/xdg"},
    };
    for (const auto& f : folders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(f.folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(f.variable, QFile::encodeName(path));
    }
}

inline void IsolateUserFolders(const QTemporaryDir& root) { IsolateUserFolders(root.path()); }

// Each test starts with user folders of its own (below the program's private
// folder, removed with it), so what one test left in its profile (the options
// the preferences manager saves when it goes, libraries, caches) never reaches
// the next one.
class TFreshUserFoldersPerTest : public ::testing::EmptyTestEventListener
{
public:
    explicit TFreshUserFoldersPerTest(const QString& root) : m_Root(root) {}
    void OnTestStart(const ::testing::TestInfo&) override
    {
        IsolateUserFolders(m_Root + QStringLiteral("/test-%1").arg(++m_Count));
    }

private:
    QString m_Root;
    int m_Count = 0;
};

// Widget tests run offscreen unless a platform is chosen.
inline void ChooseTestPlatform()
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
}

// A test program's main: the tests run in private user folders, in an
// application object of the given class that is made after the test flags
// have been taken out of the command line; prepare (when given) runs before
// it, with the folders in place, and may stop the run by answering false.
// Every test gets fresh user folders. A modal window left open fails the
// running test (ModalWatchdog.h).
template<class Application>
int RunTestProgram(int argc, char** argv, const std::function<bool(const QTemporaryDir&)>& prepare = {})
{
    QTemporaryDir userFolders;
    if (!userFolders.isValid())
        return 2;
    IsolateUserFolders(userFolders);
    ChooseTestPlatform();
    if (prepare && !prepare(userFolders))
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshUserFoldersPerTest(userFolders.path()));
    Application application(argc, argv);
    const TModalWatchdog watchdog;
    return RUN_ALL_TESTS();
}
