#pragma once

// The program's main routine: the main window and the splash, the 22
// start-up steps with their status texts, the switch to the running state,
// the message loop; and the application object that catches every
// exception an event handler lets escape.

#include <QApplication>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class TMainForm;

struct TStartupStep
{
    const char* StatusText;   // German, translated when shown
    int32_t ErrorNumber;      // 0: the step has no failure handling of its own
    std::function<void(TMainForm& form)> Work;
};

// The steps in order.
const std::vector<TStartupStep>& StartupSteps();
// Runs every step after showing its status text.
void RunStartupSteps(TMainForm& form);

// The splash while start-up runs; nullptr outside it.
extern QWidget* Splash;
// How many status texts the splash has shown.
extern int32_t StartupStepCounter;
// The splash's status label shows the text followed by one "." per text
// shown before; nothing without a splash.
void ShowSplashStepText(const QString& text);
// The text unchanged; nothing without a splash.
void SetSplashStatusText(const QString& text);

// The hand-off to the updater after the single-instance check: true when the
// updater was started and this start ends.
extern std::function<bool()> UpdaterHandOff;

// The main routine, run after the module initialisation. Answers the exit
// code of the message loop.
int RunMainRoutine();

// The whole program in its application object, for the program file at
// programFilePath: the module initialisations in their order, the main
// routine, and the finalisations in reverse order. Answers the exit code.
int RunProgram(const QString& programFilePath);

// Delivers an event; an exception that escapes goes to the main window's
// handler of unhandled exceptions instead of ending the program. On another
// thread than the GUI thread the report is handed over to the GUI thread.
bool GuardedDelivery(const std::function<bool()>& deliver);

class TCVApplication : public QApplication
{
    Q_OBJECT

public:
    TCVApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
