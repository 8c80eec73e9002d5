// The updater program of the program folder's "Updater" folder.
#include "foundation/ui/MessageDialogs.h"
#include "shell/SingleInstanceLib.h"
#include "shell/TolvexUpdaterLib.h"

#include <QApplication>
#include <QProcess>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    TUpdaterServices services;
    services.Tell = [](const QString& text) { MessageDlg(text, mtInformation, Btn(mbOK)); };
    services.WaitForProgramEnd = [](const QString& name) { return WaitForSingleInstanceRelease(name, UpdaterWaitMs); };
    services.Restart = [](const QString& program, const QString& folder) {
        return QProcess::startDetached(program, {}, folder);
    };
    return RunTolvexUpdater(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath(), services);
}
