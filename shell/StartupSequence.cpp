#include "shell/StartupSequence.h"

#include "CVControls/CVControlsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "shell/MainFormUnit.h"
#include "shell/NewDocumentCommand.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellSeams.h"
#include "shell/SingleInstanceLib.h"
#include "shell/TolvexClient.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QKeyEvent>
#include <QThread>
#include <QLabel>
#include <QWindow>

#include <exception>
#include <memory>

QWidget* Splash = nullptr;
int32_t StartupStepCounter = 0;

namespace {

QLabel* SplashLabel()
{
    return Splash != nullptr ? Splash->findChild<QLabel*>(QStringLiteral("AboutLab4")) : nullptr;
}

void ShowSplashLabel(const QString& text)
{
    if (QLabel* label = SplashLabel()) {
        label->setText(text);
        label->repaint();
    }
    Splash->repaint();
}

} // namespace

void ShowSplashStepText(const QString& text)
{
    if (Splash == nullptr)
        return;
    ShowSplashLabel(text + QString(StartupStepCounter, QLatin1Char('.')));
    ++StartupStepCounter;
}

void SetSplashStatusText(const QString& text)
{
    if (Splash == nullptr)
        return;
    ShowSplashLabel(text);
}

const std::vector<TStartupStep>& StartupSteps()
{
    static const std::vector<TStartupStep> steps = {
        {"Initialisiere Programm", 6, [](TMainForm& f) { f.PrepareProfile(); }},
        {"Initialisiere Programm", 3, [](TMainForm& f) { f.CheckSystem(); }},
        {"Initialisiere Programm", 1, [](TMainForm& f) { f.InitPresetsAndHandlers(); }},
        {"Initialisiere Programm", 2, [](TMainForm& f) { f.InitMemoryManager(); }},
        {"Initialisiere Plugins", 20, [](TMainForm& f) { f.InitPlugins(); }},
        {"Initialisiere Farbe", 0, [](TMainForm&) { SeamRun(ShellSeams.Presets.ColorManagerLoadSettings); }},
        {"Farbfelder werden geladen", 0, [](TMainForm&) { SeamRun(ShellSeams.Presets.ColorSetLoadUserSet); }},
        {"Papier wird gesucht", 4, [](TMainForm& f) { f.LoadPresetLibrary(0); }},
        {"Bildstempel werden gesucht", 8, [](TMainForm& f) { f.LoadPresetLibrary(1); }},
        {"Bildteile werden gesucht", 15, [](TMainForm& f) { f.LoadPresetLibrary(2); }},
        {"Verläufe werden gesucht", 27, [](TMainForm& f) { f.LoadPresetLibrary(3); }},
        {"Eigene Formen werden gesucht", 33, [](TMainForm& f) { f.LoadPresetLibrary(4); }},
        {"Initialisiere Pinsel", 22, [](TMainForm& f) { f.CreatePaintCore(); }},
        {"Initialisiere Pinsel", 23, [](TMainForm& f) { f.LoadBrushes(); }},
        {"Initialisiere Eingabegeräte", 0, [](TMainForm&) { SeamRun(ShellSeams.Tools.CreateDevices); }},
        {"Initialisiere Werkzeuge", 29, [](TMainForm& f) { f.CreateTools(); }},
        {"Tastaturbefehle werden geladen", 18, [](TMainForm& f) { f.LoadShortcuts(); }},
        {"Initialisiere Events", 30, [](TMainForm& f) { f.InitEvents(); }},
        {"Menü wird sortiert", 35, [](TMainForm& f) { f.SortMenus(); }},
        {"Paletten werden erstellt", 10, [](TMainForm& f) { f.CreatePalettes(); }},
        {"Initialisiere Programm", 0,
         [](TMainForm&) {
             SeamRun(ShellSeams.Session.LoadSession);
             SeamRun(ShellSeams.Presets.BuildStartBrushes);
         }},
        {"Initialisiere Programm", 7, [](TMainForm& f) { f.FinishStartup(); }},
    };
    return steps;
}

void RunStartupSteps(TMainForm& form)
{
    for (const TStartupStep& step : StartupSteps()) {
        ShowSplashStepText(TranslateText(QString::fromUtf8(step.StatusText)));
        RunGuardedStep(step.ErrorNumber, [&] { step.Work(form); });
    }
}

int RunMainRoutine()
{
    // A running program takes this start's files; the updater, when it
    // runs, replaces this start.
    if (!ForwardToRunningInstance(QCoreApplication::arguments().mid(1)))
        return 0;
    if (UpdaterHandOff()) {
        ReleaseSingleInstanceMutex();
        return 0;
    }
    ShowErrorReportFormHook = ShowErrorReportForm;
    QApplication::setApplicationDisplayName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Corvenna Studio"));
    // Every window of the program, the document windows included, bears the
    // program's badge.
    QIcon icon;
    for (const int32_t size : {16, 24, 32, 48, 64})
        icon.addPixmap(ProgramBadgePixmap(size));
    QApplication::setWindowIcon(icon);
    auto form = std::make_unique<TMainForm>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form->show();
    form->repaint();
    {
        // The splash goes when the steps end, also when one raises.
        struct TSplashScope
        {
            ~TSplashScope()
            {
                QWidget* splash = Splash;
                Splash = nullptr;
                delete splash;
            }
        } scope;
        Splash = SeamCall<QWidget*>(ShellSeams.Dialogs.CreateAboutForm, nullptr, form.get());
        if (Splash != nullptr) {
            Splash->show();
            // The window system puts the splash on screen only while events
            // are handled: wait for that (taking no user input), at most 1 s.
            QElapsedTimer waited;
            waited.start();
            while (Splash->windowHandle() != nullptr && !Splash->windowHandle()->isExposed() && waited.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            Splash->repaint();
        }
        RunStartupSteps(*form);
    }
    form->setFocus(Qt::OtherFocusReason);
    SeamRun(ShellSeams.Session.SetApplicationState, 1);
    QApplication::restoreOverrideCursor();
    SeamRun(ShellSeams.Files.BroadcastCommand, 16);
    SeamRun(ShellSeams.Units.SetDDEReady, form.get());
    form->setFocus(Qt::OtherFocusReason);
    const int code = QApplication::exec();
    form.reset();
    return code;
}

int RunProgram(const QString& programFilePath)
{
    InstallNewDocumentCommand();
    InitializeProgramModules(programFilePath);
    const int code = RunMainRoutine();
    FinalizeProgramModules();
    return code;
}

std::function<bool()> UpdaterHandOff = [] {
    return (new TCVTolvexClient())->RunAndFree(QStringLiteral("Corvenna Studio"));
};

namespace {

// Whether the caller runs on the thread of the application object (the GUI
// thread). Events of objects of other threads (the single-instance receiver)
// are delivered on those threads.
bool OnGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// The main window's handler of unhandled exceptions runs widget code: off the
// GUI thread the report is handed over to it (the main window is looked up
// there, when the hand-over runs).
void ReportEscapedException(const QString& message)
{
    if (OnGuiThread()) {
        if (MainForm != nullptr)
            MainForm->ApplicationEventsException(message);
        return;
    }
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application,
            [message] {
                if (MainForm != nullptr)
                    MainForm->ApplicationEventsException(message);
            },
            Qt::QueuedConnection);
}

} // namespace

bool GuardedDelivery(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& error) {
        ReportEscapedException(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportEscapedException(QStringLiteral("Unknown exception"));
    }
    return false;
}

TCVApplication::TCVApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TCVApplication::notify(QObject* receiver, QEvent* event)
{
    // The main window belongs to the GUI thread: other threads never read it.
    return GuardedDelivery([&] {
        // A key from the window system reaches its top-level window first,
        // which hands the same event on to the focus widget; the tools take
        // it at the window, once. The main window belongs to the GUI thread:
        // other threads never read it.
        if (event->spontaneous() && receiver->isWindowType()
            && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && OnGuiThread()
            && MainForm != nullptr)
            MainForm->ApplicationEventsMessage(event);
        return QApplication::notify(receiver, event);
    });
}
