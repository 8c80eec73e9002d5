#include "platform/FileVersionRecord.h"
#include "shell/StartupSequence.h"

#include <QByteArray>

// The version record the system report reads.
CORVENNA_DEFINE_FILE_VERSION_RECORD();

// The program: the application object, the module initialisations in their
// order, the main routine, and the finalisations in reverse order.
int main(int argc, char** argv)
{
    // Window positions are restored only on X11.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
    TCVApplication application(argc, argv);
    return RunProgram(QCoreApplication::applicationFilePath());
}
