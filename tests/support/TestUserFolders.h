#pragma once

#include "ModalWatchdog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// Points the home folder and every per-user XDG folder at a private temporary
// folder before anything asks for them, so no test ever reads or writes the
// real user's settings, data or caches (some machines run the tests as root).
inline void IsolateUserFolders(const QTemporaryDir& root)
{
    const QString base = root.path();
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

// Widget tests run offscreen unless a platform is chosen.
inline void ChooseTestPlatform()
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
}

// A test program's main: the tests run in private user folders, in an
// application object of the given class that is made after the test flags
// have been taken out of the command line; prepare (when given) runs before
// it, with the folders in place, and may stop the run by answering false. A
// modal window left open fails the running test (ModalWatchdog.h).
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
    Application application(argc, argv);
    const TModalWatchdog watchdog;
    return RUN_ALL_TESTS();
}
