// The updater program of the program folder's "Updater" folder.
#include "platform/FileVersionRecord.h"
#include "foundation/ui/MessageDialogs.h"
#include "shell/SingleInstanceLib.h"
#include "shell/TolvexUpdaterLib.h"

#include <QApplication>
#include <QProcess>

// The version record the system report reads.
CORVENNA_DEFINE_FILE_VERSION_RECORD();

// Packs a message box, a bounded wait for a named program's release and a detached process start
// into callbacks, then returns RunTolvexUpdater's result as the exit code.
int main(int argc, char** argv)
{
    // Constructed first because the message box needs it, as do the argument list and folder path
    // read below.
    QApplication application(argc, argv);
    TUpdaterServices services;
    services.Tell = [](const QString& text) { MessageDlg(text, mtInformation, Btn(mbOK)); };
    services.WaitForProgramEnd = [](const QString& name) { return WaitForSingleInstanceRelease(name, UpdaterWaitMs); };
    services.Restart = [](const QString& program, const QString& folder) {
        return QProcess::startDetached(program, {}, folder);
    };
    return RunTolvexUpdater(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath(), services);
}
