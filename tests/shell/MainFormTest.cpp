/*
 * Checks the main window's command bracket, interface lock, error reporting, start-up and
 * shut-down through replaceable hooks. A typical test puts lambdas into ShellSeams or a global
 * factory, drives m_Form, and compares a recorded list of strings with the expected order of
 * calls. Code that opens a modal dialog runs inside DriveModal, which takes one callback that
 * answers the dialog and one that opens it, and returns the result of the second. The factories,
 * the splash pointer, the failure handler and the process manager slots outlive a test, so a test
 * or fixture that changes them puts them back.
 */
#include "ShellTestSupport.h"

#include "foundation/ui/MessageDialogs.h"
#include "platform/VirtualKeys.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellHelpers.h"
#include "shell/StartupSequence.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

#include <stdexcept>
#include <thread>

namespace {

QString DialogText(QWidget* modal)
{
    // A modal of another class gives an empty string, so a text comparison fails in the test
    // instead of a null form being used.
    auto* form = qobject_cast<TCVMessageForm*>(modal);
    return form != nullptr ? form->MessageLabel()->text() : QString();
}

} // namespace

using CommandBracketTest = ShellFixture;

TEST_F(CommandBracketTest, OnlyTheOutermostPairNotifiesTheToolAndEndsProgress)
{
    QStringList calls;
    ShellSeams.Tools.HasActiveTool = [] { return true; };
    ShellSeams.Tools.CommandStateChanged = [&](bool opening) { calls << (opening ? "open" : "close"); };
    ShellSeams.Units.EndProgress = [&] { calls << "end progress"; };
    TPaintForm* window = NewDocument();
    ASSERT_NE(window, nullptr);
    // This hook is set only after the window exists, because it checks its argument against that
    // window. Outline calls made while the document opens are therefore not in the list.
    ShellSeams.Operations.SetSelectionOutlineVisible = [&](TPaintForm* w, bool visible) {
        EXPECT_EQ(w, window);
        calls << (visible ? "outline on" : "outline off");
    };
    m_Form->BeginCommand();
    m_Form->BeginCommand();
    EXPECT_EQ(m_Form->CommandNesting(), 2);
    m_Form->EndCommand(false);
    // Two Begins give the tool one "open", but the outline is hidden on both. The inner End, which
    // takes the nesting from 2 to 1, adds nothing.
    EXPECT_EQ(calls, QStringList({"open", "outline off", "outline off"}));
    m_Form->EndCommand(false);
    // The End that reaches nesting 0 works in a fixed order: progress ends, the outline comes
    // back, and the tool hears "close" last.
    EXPECT_EQ(calls, QStringList({"open", "outline off", "outline off", "end progress", "outline on", "close"}));
    // An End without a Begin never takes the nesting below 0.
    m_Form->EndCommand(false);
    EXPECT_EQ(m_Form->CommandNesting(), 0);
    m_Form->BeginCommand();
    // Had the surplus End taken the counter to -1, this Begin would give 0 and an open bracket
    // would look closed.
    EXPECT_EQ(m_Form->CommandNesting(), 1);
    m_Form->EndCommand(false);
}

TEST_F(CommandBracketTest, EveryBeginEndsATemporaryTool)
{
    ShellToolSetup tools;
    // Makes the space bar the temporary key of tiHand, so holding it switches away from the tool
    // that was active before.
    tools.Tool(tiHand)->TempKeys = {{VK_SPACE, 0}};
    TPaintForm* window = NewDocument();
    ASSERT_EQ(GetActiveDocumentForm(), window);
    DocumentKeyDown(window, VK_SPACE, false, 0);
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiHand);
    m_Form->BeginCommand();
    m_Form->BeginCommand();
    // No key-up was sent, so it is the Begin that ends the temporary tool: the index goes from
    // tiHand back to tiBrush. The nested Begin then finds nothing temporary and must leave tiBrush
    // in place.
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);
    EXPECT_FALSE(window->TemporaryToolActive());
    m_Form->EndCommand(false);
    m_Form->EndCommand(false);
}

TEST_F(CommandBracketTest, AFailingCommandShowsTheCommandErrorAndClosesTheBracket)
{
    QString shown;
    DriveModal(
        [&](QWidget* modal) {
            // The text is copied while the dialog is still open. The done call then ends its modal
            // loop, which lets RunCommand return.
            shown = DialogText(modal);
            static_cast<QDialog*>(modal)->done(mrOk);
        },
        [&] {
            // RunCommand opens the bracket itself, so the command body sees nesting 1 and a
            // program that is not ready. The exception must not leave RunCommand: it becomes a
            // dialog with a general text that does not contain "broken", and the nesting is back
            // at 0 afterwards.
            m_Form->RunCommand([&] {
                EXPECT_EQ(m_Form->CommandNesting(), 1);
                EXPECT_FALSE(IsReadyForUserAction());
                throw std::runtime_error("broken");
            });
            return 0;
        });
    EXPECT_EQ(shown, QStringLiteral("Beim Ausführen des Befehls ist ein unbekannter Fehler aufgetreten."));
    EXPECT_EQ(m_Form->CommandNesting(), 0);
    EXPECT_TRUE(IsReadyForUserAction());
}

TEST_F(CommandBracketTest, ReadinessFollowsPlaybackInterfaceAndNesting)
{
    struct Case
    {
        // The first three fields set up the state and the last is the expected answer.
        bool playback, disabled, bracket, ready;
    };
    // Without playback, either the lock or an open bracket alone makes the program not ready.
    // Playback overrides both: the fourth row has lock and bracket set and still expects true.
    const Case cases[] = {
        {false, false, false, true}, {false, true, false, false}, {false, false, true, false},
        {true, true, true, true},    {true, false, false, true},
    };
    for (const Case& c : cases) {
        ShellSeams.Session.IsPlayingEvents = [&] { return c.playback; };
        if (c.disabled)
            m_Form->DisableInterface();
        if (c.bracket)
            m_Form->BeginCommand();
        EXPECT_EQ(IsReadyForUserAction(), c.ready) << c.playback << c.disabled << c.bracket;
        // Bracket and lock are undone in the same round, so the next row starts again from nesting
        // 0 and an enabled interface.
        if (c.bracket)
            m_Form->EndCommand(false);
        if (c.disabled)
            m_Form->EnableInterface();
    }
}

TEST_F(CommandBracketTest, InterfaceLockDisablesMenusAndDocumentWindows)
{
    m_Form->FinishStartup();
    TPaintForm* window = NewDocument();
    // One call has to reach both the menus of the main window and the sub-window of an open
    // document, and one EnableInterface has to bring both back.
    m_Form->DisableInterface();
    EXPECT_FALSE(m_Form->InterfaceEnabled());
    EXPECT_FALSE(m_Form->FindMenuItem(QStringLiteral("MenuFile"))->isEnabled());
    EXPECT_FALSE(window->SubWindow()->isEnabled());
    m_Form->EnableInterface();
    EXPECT_TRUE(m_Form->FindMenuItem(QStringLiteral("MenuFile"))->isEnabled());
    EXPECT_TRUE(window->SubWindow()->isEnabled());
}

namespace {

// Stands in for the report window: it writes the calls it gets to a list, in order, and ShowModal
// returns at once without a modal loop. The list is held by reference and must outlive the form.
class TFakeErrorReportForm : public TShellErrorReportForm
{
public:
    explicit TFakeErrorReportForm(QStringList& log) : m_Log(log) {}
    void SetText(int32_t index, const QString& text) override { m_Log << QStringLiteral("text%1 %2").arg(index).arg(text); }
    void SetMode(int32_t mode) override { m_Log << QStringLiteral("mode %1").arg(mode); }
    void CollectReport() override { m_Log << QStringLiteral("collect"); }
    int32_t ShowModal() override
    {
        // The global ErrorReportForm has to point at this form while it is shown. If it does not,
        // the other text is logged and the comparison of the lists fails.
        m_Log << (ErrorReportForm == this ? QStringLiteral("shown") : QStringLiteral("shown without global"));
        return 0;
    }

private:
    QStringList& m_Log;
};

} // namespace

TEST_F(CommandBracketTest, UnhandledExceptionShowsTheReportAndUnlocksTheProgram)
{
    QStringList log;
    CreateErrorReportForm = [&](QWidget*) { return std::make_unique<TFakeErrorReportForm>(log); };
    m_Form->FinishStartup();
    // Sets up a lock and a nesting of 2 with no matching Enable or End. The handler has to undo
    // both by itself, or the program would stay locked after the report.
    m_Form->DisableInterface();
    m_Form->BeginCommand();
    m_Form->BeginCommand();
    // An exception escaping an event handler reaches the handler.
    EXPECT_FALSE(GuardedDelivery([]() -> bool { throw std::runtime_error("palette failed"); }));
    // The factory refers to the local log, so it is removed before the test ends.
    CreateErrorReportForm = nullptr;
    // The exception's message goes into both text fields, then the mode is set, the report is
    // collected and the form is shown. The log is already complete here without processing events,
    // so on the GUI thread the report runs before GuardedDelivery returns.
    EXPECT_EQ(log, QStringList({"text0 palette failed", "text1 palette failed", "mode 1", "collect", "shown"}));
    // The global pointer is valid only while the form is shown and is null again afterwards.
    EXPECT_EQ(ErrorReportForm, nullptr);
    EXPECT_EQ(m_Form->CommandNesting(), 0);
    EXPECT_TRUE(m_Form->InterfaceEnabled());
    EXPECT_TRUE(m_Form->FindMenuItem(QStringLiteral("MenuEdit"))->isEnabled());
}

TEST_F(CommandBracketTest, AnExceptionEscapingOnAnotherThreadIsReportedOnTheGuiThread)
{
    QStringList log;
    QThread* reportThread = nullptr;
    CreateErrorReportForm = [&](QWidget*) {
        // The factory runs where the form is made, so it notes the thread that the last check
        // compares with the application's.
        reportThread = QThread::currentThread();
        return std::make_unique<TFakeErrorReportForm>(log);
    };
    m_Form->FinishStartup();
    // As on the single-instance receiver's thread: nothing of the main window
    // runs there.
    bool delivered = true;
    std::thread receiver([&] {
        delivered = GuardedDelivery([]() -> bool { throw std::runtime_error("receiver failed"); });
    });
    // The join also makes it valid to read delivered here, since the other thread has finished
    // writing it.
    receiver.join();
    EXPECT_FALSE(delivered);
    // The worker has returned, yet nothing has been reported: the report waits in the event queue
    // of the GUI thread until the next line but one of this test processes events.
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    CreateErrorReportForm = nullptr;
    EXPECT_EQ(log, QStringList({"text0 receiver failed", "text1 receiver failed", "mode 1", "collect", "shown"}));
    EXPECT_EQ(reportThread, QCoreApplication::instance()->thread());
}

TEST(ShellHelpersTest, ErrorReportFormModesAndDetail)
{
    struct Case
    {
        int32_t severity;
        QString detail;
        QStringList expected;
    };
    // The detail replaces text 1 only for severity 3 and only when it is not empty, which shows as
    // a second "text1" entry. Severity 2 ignores the detail. Severity 7 sets no mode at all, but
    // the report is still collected and shown.
    const Case cases[] = {
        {3, "the detail", {"text0 T", "text1 T", "text1 the detail", "mode 3", "collect", "shown"}},
        {3, "", {"text0 T", "text1 T", "mode 3", "collect", "shown"}},
        {2, "ignored", {"text0 T", "text1 T", "mode 2", "collect", "shown"}},
        {7, "", {"text0 T", "text1 T", "collect", "shown"}},
    };
    for (const Case& c : cases) {
        QStringList log;
        CreateErrorReportForm = [&](QWidget*) { return std::make_unique<TFakeErrorReportForm>(log); };
        ShowErrorReportForm(QStringLiteral("T"), c.severity, c.detail);
        EXPECT_EQ(log, c.expected) << c.severity;
    }
    CreateErrorReportForm = nullptr;
}

TEST(ShellHelpersTest, CancellingTheColourDialogKeepsTheColour)
{
    class TFakeColorForm : public TShellColorSelectorForm
    {
    public:
        explicit TFakeColorForm(bool ok) : m_Ok(ok) {}
        void SetColor(TColor colour) override { m_Colour = colour; }
        void SetLabelText(const QString&) override {}
        void SetAddSwatchVisible(bool) override {}
        bool ShowModal() override
        {
            // The fake changes its colour even when it is about to return false. A helper that
            // copied the colour without looking at the result would be caught by the cancelled
            // round.
            m_Colour = TColor(0x123456);
            return m_Ok;
        }
        TColor Color() const override { return m_Colour; }

    private:
        bool m_Ok;
        TColor m_Colour {};
    };
    for (bool ok : {false, true}) {
        CreateColorSelectorForm = [ok](QWidget*) { return std::make_unique<TFakeColorForm>(ok); };
        // The colour is passed in and out. Starting at 0xABCDEF, it stays so for false and becomes
        // 0x123456 for true.
        TColor colour = TColor(0xABCDEF);
        EXPECT_EQ(ShowColorSelectorDialog(QString(), true, colour), ok);
        EXPECT_EQ(colour, ok ? TColor(0x123456) : TColor(0xABCDEF));
    }
    CreateColorSelectorForm = nullptr;
}

// ---- Start-up and shut-down

TEST(StartupTest, StepsCarryTheirStatusTextsAndErrorNumbers)
{
    // The rows stand in the order in which the steps run. The number is what the failure handler
    // receives when the step throws; 0 marks a step without a number, whose exception passes
    // through to the caller.
    const std::vector<std::pair<QString, int32_t>> expected = {
        {"Initialisiere Programm", 6}, {"Initialisiere Programm", 3}, {"Initialisiere Programm", 1},
        {"Initialisiere Programm", 2}, {"Initialisiere Plugins", 20}, {"Initialisiere Farbe", 0},
        {"Farbfelder werden geladen", 0}, {"Papier wird gesucht", 4}, {"Bildstempel werden gesucht", 8},
        {"Bildteile werden gesucht", 15}, {"Verläufe werden gesucht", 27}, {"Eigene Formen werden gesucht", 33},
        {"Initialisiere Pinsel", 22}, {"Initialisiere Pinsel", 23}, {"Initialisiere Eingabegeräte", 0},
        {"Initialisiere Werkzeuge", 29}, {"Tastaturbefehle werden geladen", 18}, {"Initialisiere Events", 30},
        {"Menü wird sortiert", 35}, {"Paletten werden erstellt", 10}, {"Initialisiere Programm", 0},
        {"Initialisiere Programm", 7},
    };
    // Stops the test on a difference, because the loop below uses one index for both lists.
    ASSERT_EQ(StartupSteps().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(QString::fromUtf8(StartupSteps()[i].StatusText), expected[i].first) << i;
        EXPECT_EQ(StartupSteps()[i].ErrorNumber, expected[i].second) << i;
    }
}

class StartupRunTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Splash = new QWidget();
        m_Label = new QLabel(m_Splash);
        // The start-up code is given only the Splash widget, so the status label is a child that
        // carries this object name.
        m_Label->setObjectName(QStringLiteral("AboutLab4"));
        Splash = m_Splash;
        // The counter is global and decides how many dots follow a status text, so each test has
        // to start from 0.
        StartupStepCounter = 0;
        m_SavedHandler = StartupFailureHandler;
        // Collects the error numbers in m_Failures, so that a test can check which steps failed
        // and in which order.
        StartupFailureHandler = [this](int32_t number) { m_Failures << number; };
    }
    void TearDown() override
    {
        // The global pointer is cleared before the widget goes. Deleting the widget also deletes
        // the label, which is its child.
        Splash = nullptr;
        delete m_Splash;
        // The test's handler captures this fixture, so it must not stay installed after the
        // fixture is gone.
        StartupFailureHandler = m_SavedHandler;
        ShellFixture::TearDown();
    }
    // Records the hook's name with the status text shown while it runs.
    std::function<void()> Record(const char* name)
    {
        // The label is read when the hook runs, not when Record is called. Only the pointer to the
        // name is kept, which suits the string literals passed here.
        return [this, name] { m_Log << QString::fromLatin1(name) + QStringLiteral(" | ") + m_Label->text(); };
    }

    QWidget* m_Splash = nullptr;
    QLabel* m_Label = nullptr;
    QStringList m_Log;
    QList<int32_t> m_Failures;
    std::function<void(int32_t)> m_SavedHandler;
};

TEST_F(StartupRunTest, StepsRunInOrderBehindTheirStatusTexts)
{
    ShellSeams.Presets.PresetImgCacheOpen = [this](const QString& file) {
        EXPECT_TRUE(file.endsWith(QStringLiteral("Corvenna Studio/2.0/Preset Preview Cache")));
        Record("preview cache")();
    };
    ShellSeams.Presets.LoadImageSizePresets = Record("size presets");
    ShellSeams.Files.InitPlugins = [this](TMainForm*) { Record("plug-ins")(); };
    ShellSeams.Presets.ColorManagerLoadSettings = Record("colours");
    ShellSeams.Presets.ColorSetLoadUserSet = Record("colour set");
    ShellSeams.Presets.LoadPresetLibrary = [this](int32_t library) {
        // Library 0 is logged as papers and 4 as shapes. The ones between share the name
        // "library", and their status texts tell them apart in the log.
        Record(library == 0 ? "papers" : library == 4 ? "shapes" : "library")();
    };
    ShellSeams.Presets.CreatePaintCore = Record("paint core");
    ShellSeams.Presets.LoadBrushes = Record("brushes");
    ShellSeams.Tools.CreateDevices = Record("devices");
    ShellSeams.Tools.CreateTools = [this](TMainForm*) { Record("tools")(); };
    ShellSeams.Units.LoadShortcuts = Record("shortcuts");
    ShellSeams.History.RegisterEventClasses = Record("events");
    ShellSeams.Palettes.CreatePalettes = [this](bool stored) {
        EXPECT_TRUE(stored);
        Record("palettes")();
    };
    ShellSeams.Session.LoadSession = Record("session");
    ShellSeams.Presets.BuildStartBrushes = Record("start brushes");
    ShellSeams.Units.ApplyShortcutsToMainMenu = Record("finish");
    RunStartupSteps(*m_Form);
    const QString dots(21, QLatin1Char('.'));
    // Step n shows its text with n - 1 dots: the first has none, "size presets" is step 3 with
    // two, and "finish" is step 22 with 21. Steps 2, 4 and 19 have no recording hook and leave
    // gaps in the dots. "session" and "start brushes" belong to the same step and so show the same
    // 20 dots.
    EXPECT_EQ(m_Log, QStringList({
                         "preview cache | Initialisiere Programm",
                         "size presets | Initialisiere Programm..",
                         "plug-ins | Initialisiere Plugins....",
                         "colours | Initialisiere Farbe.....",
                         "colour set | Farbfelder werden geladen......",
                         "papers | Papier wird gesucht.......",
                         "library | Bildstempel werden gesucht........",
                         "library | Bildteile werden gesucht.........",
                         "library | Verläufe werden gesucht..........",
                         "shapes | Eigene Formen werden gesucht...........",
                         "paint core | Initialisiere Pinsel............",
                         "brushes | Initialisiere Pinsel.............",
                         "devices | Initialisiere Eingabegeräte..............",
                         "tools | Initialisiere Werkzeuge...............",
                         "shortcuts | Tastaturbefehle werden geladen................",
                         "events | Initialisiere Events.................",
                         "palettes | Paletten werden erstellt...................",
                         "session | Initialisiere Programm....................",
                         "start brushes | Initialisiere Programm....................",
                         "finish | Initialisiere Programm" + dots,
                     }));
    EXPECT_EQ(StartupStepCounter, 22);
    EXPECT_TRUE(m_Failures.isEmpty());
    // These checks cover results that leave no entry in the log: the profile folder, the open
    // lock, the memory manager and the enabled menus.
    EXPECT_TRUE(QFileInfo(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0")).isDir());
    EXPECT_TRUE(m_Form->HasOpenLock());
    EXPECT_TRUE(m_Form->FGEMemoryManager()->Active());
    EXPECT_TRUE(m_Form->FindMenuItem(QStringLiteral("MenuHelp"))->isEnabled());
}

TEST_F(StartupRunTest, AFailingStepReportsItsNumberAndAStepWithoutOneLetsTheErrorThrough)
{
    // Library 1 is loaded by the step with number 8. Its failure is reported and start-up goes on
    // to the later steps.
    ShellSeams.Presets.LoadPresetLibrary = [](int32_t library) {
        if (library == 1)
            throw std::runtime_error("stamps");
    };
    ShellSeams.Tools.CreateTools = [](TMainForm*) { throw std::runtime_error("tools"); };
    ShellSeams.Tools.CreateDevices = [] { throw std::runtime_error("devices"); };
    // The devices step has number 0, so its exception ends the run. The tools step comes after it
    // and is not reached, which is why only 8 has been reported.
    EXPECT_THROW(RunStartupSteps(*m_Form), std::runtime_error);
    EXPECT_EQ(m_Failures, QList<int32_t>({8}));
    // An empty hook is simply passed over, so the second run gets beyond the devices and also
    // reports 29 for the tools. It starts again at the first step, so 8 comes up once more and the
    // list has to be cleared first.
    ShellSeams.Tools.CreateDevices = nullptr;
    m_Failures.clear();
    RunStartupSteps(*m_Form);
    EXPECT_EQ(m_Failures, QList<int32_t>({8, 29}));
}

TEST_F(StartupRunTest, SplashTextsNeedASplash)
{
    // Without a splash both functions return without effect, and the step counter does not move
    // either.
    Splash = nullptr;
    ShowSplashStepText(QStringLiteral("x"));
    SetSplashStatusText(QStringLiteral("y"));
    EXPECT_EQ(StartupStepCounter, 0);
    Splash = m_Splash;
    ShowSplashStepText(QStringLiteral("a"));
    ShowSplashStepText(QStringLiteral("b"));
    // The dots come from the number of steps shown before: "a" had none and "b" gets one.
    // SetSplashStatusText below replaces the text without dots and without counting.
    EXPECT_EQ(m_Label->text(), QStringLiteral("b."));
    SetSplashStatusText(QStringLiteral("Papier 3"));
    EXPECT_EQ(m_Label->text(), QStringLiteral("Papier 3"));
    EXPECT_EQ(StartupStepCounter, 2);
}

using ShutdownTest = ShellFixture;

TEST_F(ShutdownTest, CloseHandlerRunsItsStepsInOrderAndAFailingOneSkipsNoOther)
{
    QStringList log;
    // Makes a hook that only logs its name; the log is held by reference and the name by value.
    auto rec = [&](const char* name) { return [&log, name] { log << QString::fromLatin1(name); }; };
    ShellSeams.Files.ClipboardStopViewer = rec("stop viewer");
    ShellSeams.Files.ClipboardClear = rec("clear clipboard");
    ShellSeams.Session.SetApplicationState = [&](int32_t state) { log << QStringLiteral("state %1").arg(state); };
    ShellSeams.Units.DisableFileDrop = rec("no drop");
    ShellSeams.Presets.FreePaintCore = rec("free paint core");
    ShellSeams.Files.UnloadPlugins = rec("unload plug-ins");
    // Logs first and then throws, so the list shows both that the step ran and that the steps
    // after it were not skipped.
    ShellSeams.Session.SaveSession = [&] {
        log << QStringLiteral("save session");
        throw std::runtime_error("disk full");
    };
    ShellSeams.Palettes.SaveAndFreePalettes = [&](bool store) { log << QStringLiteral("palettes %1").arg(store); };
    ShellSeams.Presets.SaveBrushSettingsCache = rec("brush cache");
    ShellSeams.Presets.PresetImgCacheSave = [&](const QString&) { log << QStringLiteral("preview cache"); };
    ShellSeams.Palettes.FormDestroyed = rec("form destroyed");
    ShellSeams.Units.ReleaseSingleInstanceMutex = rec("release mutex");
    m_Form->PrepareProfile();
    QString shown;
    // The failing save opens a message box inside FormClose, which has to be answered before the
    // remaining steps can run.
    DriveModal(
        [&](QWidget* modal) {
            shown = DialogText(modal);
            static_cast<QDialog*>(modal)->done(mrOk);
        },
        [&] {
            m_Form->FormClose();
            return 0;
        });
    EXPECT_EQ(log, QStringList({"stop viewer", "clear clipboard", "state 2", "no drop", "free paint core",
                                "unload plug-ins", "save session", "palettes 1", "brush cache", "preview cache",
                                "form destroyed", "release mutex"}));
    // The box names the step by number, here 19 for saving the session.
    EXPECT_TRUE(shown.contains(QStringLiteral("(Fehlernummer: 19)"))) << shown.toStdString();
    EXPECT_FALSE(m_Form->HasOpenLock());
}

TEST_F(ShutdownTest, CloseQueryIsRefusedWhileACommandRunsAndStopsAtACancel)
{
    m_Form->BeginCommand();
    // With a command open the query answers false at once. No dialog comes up, so no DriveModal is
    // needed.
    EXPECT_FALSE(m_Form->TntFormCloseQuery());
    m_Form->EndCommand(false);

    TPaintForm* first = NewDocument();
    TPaintForm* second = NewDocument();
    TPaintForm* third = NewDocument();
    for (TPaintForm* w : {first, second, third})
        MarkDocumentModified(w, 1);
    QStringList asked;
    int answers = 0;
    bool closes = true;
    // The first round asks about one document only, and No lets it close. The second round runs
    // the query for the whole window with all three documents modified, and Cancel makes it return
    // false.
    for (int i = 0; i < 2; ++i) {
        // The first answer is No, the second Cancel.
        closes = DriveModal(
            [&](QWidget* modal) {
                asked << DialogText(modal);
                static_cast<QDialog*>(modal)->done(answers++ == 0 ? mrNo : mrCancel);
            },
            [&] {
                if (i == 0)
                    return first->AskSaveChanges();
                return m_Form->TntFormCloseQuery();
            });
        if (i == 0) {
            EXPECT_TRUE(closes);
            // The document is set back to unmodified and marked again, so that the second round
            // finds it with changes to ask about.
            ClearDocumentModified(first);
            MarkDocumentModified(first, 1);
        }
    }
    ASSERT_GE(asked.size(), 1);
    // The text's CR reaches the dialog as a line break.
    EXPECT_EQ(asked.at(0), QStringLiteral("Möchten Sie die Änderungen an \"Unbenannt1\"\nvor dem Schließen speichern?"));
    // Holds the result of the second round, the one that was cancelled.
    EXPECT_FALSE(closes);
}

TEST(ProcessManagerTest, CreatedInOrderAndFreedInReverse)
{
    auto& managers = ProcessManagerSlots();
    // The slots are shared by the whole process, so a copy is kept and written back at the end.
    const auto saved = managers;
    QStringList log;
    for (TProcessManagerSlot& slot : managers) {
        const QString name = QString::fromLatin1(slot.Name);
        slot.Create = [&log, name] { log << "+" + name; };
        slot.Destroy = [&log, name] { log << "-" + name; };
    }
    CreateProcessManagers();
    DestroyProcessManagers();
    ASSERT_EQ(log.size(), 2 * ProcessManagerCount);
    EXPECT_EQ(log.first(), QStringLiteral("+options"));
    EXPECT_EQ(log.at(3), QStringLiteral("+language"));
    EXPECT_EQ(log.at(ProcessManagerCount - 1), QStringLiteral("+tablet cursors"));
    // Compares the list with its own mirror image. For i = 0 the last entry must be "-options",
    // the partner of "+options" at the front.
    for (int i = 0; i < ProcessManagerCount; ++i)
        EXPECT_EQ(log.at(2 * ProcessManagerCount - 1 - i), QString(log.at(i)).replace(0, 1, QLatin1Char('-')));
    EXPECT_EQ(QString::fromLatin1(managers[PaintCoreManagerSlot].Name), QStringLiteral("paint core"));

    // A failing manager frees the ones made before it, newest first.
    log.clear();
    // Slot 3 is the fourth manager, so exactly three were made before it. The failed one is not
    // destroyed, because it never came into being.
    managers[3].Create = [] { throw std::runtime_error("language"); };
    EXPECT_THROW(CreateProcessManagers(), std::runtime_error);
    EXPECT_EQ(log, QStringList({"+options", "+plug-in string buffers", "+system-report recorder",
                                "-system-report recorder", "-plug-in string buffers", "-options"}));
    DestroyProcessManagers();
    // The failed creation has already freed its managers, so a further Destroy must add nothing to
    // the six entries.
    EXPECT_EQ(log.size(), 6);
    managers = saved;
}

