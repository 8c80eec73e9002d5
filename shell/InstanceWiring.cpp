#include "shell/InstanceWiring.h"

#include "shell/DDEManager.h"
#include "shell/MainFormUnit.h"
#include "shell/OnAppDragLib.h"
#include "shell/ShellSeams.h"
#include "shell/SingleInstanceLib.h"
#include "shell/StartUpParametersManager.h"
#include "shell/TolvexClient.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

// The window a second start brings to the front; the main window once the
// start-up has finished.
QPointer<QWidget> g_FrontWindow;

void OpenThroughMainWindow(const QString& fileName)
{
    if (MainForm != nullptr)
        MainForm->OpenFile(fileName);
}

} // namespace

void RestoreAndBringToFront(QWidget* window)
{
    if (window == nullptr)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void CreateDDEManager()
{
    DDEManager = new TCVDDEManager();
    DDEManager->OnBeforeExecute = [] {
        SeamRun(ShellSeams.Palettes.RestoreTopMosts);
        QCoreApplication::processEvents();
    };
}

void FreeDDEManager()
{
    TCVDDEManager* manager = DDEManager;
    DDEManager = nullptr;
    delete manager;
}

void InstallInstanceWiring()
{
    TShellUnitSeams& units = ShellSeams.Units;
    units.ProcessResetSwitches = [] { ProcessResetSwitches(); };
    units.ResetProfileIfShiftHeld = [] { ResetProfileIfShiftHeld(); };
    units.EnableFileDrop = [] { EnableFileDrop(MainForm, OpenThroughMainWindow); };
    units.DisableFileDrop = [] { DisableFileDrop(MainForm); };
    units.InstallDDEOpenHandler = [](TMainForm*) {
        if (DDEManager != nullptr)
            DDEManager->OnOpen = OpenThroughMainWindow;
    };
    units.SetDDEReady = [](TMainForm*) {
        // Names a second start handed over while the main thread was busy
        // starting come before the command line.
        DeliverForwardedNames();
        if (DDEManager != nullptr)
            DDEManager->SetReady();
    };
    units.InstallSingleInstanceReceiver = [](TMainForm* form) { g_FrontWindow = form; };
    units.ReleaseSingleInstanceMutex = [] { ReleaseSingleInstanceMutex(); };

    // A second start's names join the queue of names from outside (opened
    // after the start-up while the program starts, at once afterwards).
    SingleInstanceArgumentsHandler = [](const QStringList& names) {
        // During start-up the main window comes forward as well.
        RestoreAndBringToFront(g_FrontWindow ? g_FrontWindow.data() : MainForm);
        if (DDEManager != nullptr)
            DDEManager->ExecuteMacro(names);
    };
    SingleInstanceMutexName = SingleInstanceName;
}
