/*
 * Checks the document windows: creation, names and ids, closing and saving, temporary tools, the
 * zoom field, the status texts and the messages to the palettes. Most tests run in ShellFixture
 * with a main form and replace single ShellSeams hooks, to steer a decision or to record a call.
 * The two ShellSmokeTest cases build the whole program themselves, in the order environment,
 * managers, form, start-up steps, and take it down in reverse. Closing a window deletes it only
 * later, so several tests run the pending deletions before they look at what is left.
 */
#include "ShellTestSupport.h"

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Utils.h"
#include "history/SelectionHolder.h"
#include "history/UndoRedoManager.h"
#include "platform/VirtualKeys.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/ui/MessageDialogs.h"
#include "shell/ProcessManagers.h"
#include "shell/StartupSequence.h"
#include "support/ModalDriver.h"

using DocumentWindowTest = ShellFixture;

TEST_F(DocumentWindowTest, CreationSetsUpTheDocumentItsFirstLayerAndItsHistory)
{
    struct Case
    {
        int32_t kind, resolution, storedResolution;
        bool noLayer;
        int32_t layers;
        bool background;
    };
    // The kind decides the first layer: 2 gives a background, 3 an ordinary layer and 5 none, even
    // though noLayer is false there. With noLayer set, kind 2 stays without a layer too. A
    // resolution above 1000 is stored as 1000.
    const Case cases[] = {
        {2, 300, 300, false, 1, true}, {3, 1001, 1000, false, 1, false}, {2, 72, 72, true, 0, false},
        {5, 1000, 1000, false, 0, false},
    };
    const TCVPaperColor paper {0x11, 0x22, 0x33}; // blue, green, red
    for (const Case& c : cases) {
        TPaintForm* window = CreateDocumentWindow(m_Form.get(), QStringLiteral("Bild:1?"), 120, c.noLayer,
                                                  QStringLiteral("Neu"), paper, c.kind, c.resolution, 80);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Document()->Width(), 120);
        EXPECT_EQ(window->Document()->Height(), 80);
        EXPECT_EQ(window->Document()->Resolution(), c.storedResolution);
        EXPECT_EQ(window->FGE()->Document(), window->Document());
        EXPECT_EQ(GetDocumentPaperColor(window), paper);
        TCVDocumentContext* context = window->Context();
        EXPECT_EQ(context->Document, window->Document());
        EXPECT_EQ(GetLayerCount(context), c.layers) << c.kind;
        EXPECT_EQ(HasBackgroundLayer(context), c.background) << c.kind;
        if (c.background) {
            TCVLayer* background = GetLayer(context, 0);
            EXPECT_EQ(background->Name(), QStringLiteral("Hintergrund"));
            uint8_t pixel[3] {};
            // The last pixel of the 120 x 80 bitmap; its colour shows that the paper fill reaches
            // the far corner.
            ASSERT_TRUE(ReadBitmapPixel(119, 79, background->Bitmap(), pixel));
            EXPECT_EQ(pixel[0], 0x11); // the engine's B, G, R
            EXPECT_EQ(pixel[1], 0x22);
            EXPECT_EQ(pixel[2], 0x33);
        } else if (c.layers == 1) {
            TCVLayer* layer = GetLayer(context, 0);
            EXPECT_EQ(layer->Name(), QStringLiteral("Ebene 1"));
            EXPECT_EQ(layer->Bitmap()->Width(), 120);
            // An ordinary first layer has four bytes a pixel, while three are read for the
            // background above.
            EXPECT_EQ(layer->Bitmap()->BytesPerPixel(), 4);
        }
        // The history starts with the caption's base step.
        ASSERT_NE(window->UndoManager(), nullptr);
        EXPECT_EQ(window->UndoManager()->Owner(), window);
        EXPECT_EQ(window->UndoManager()->StepCount(), 1);
        EXPECT_EQ(window->UndoManager()->GetStep(0)->Caption, QStringLiteral("Neu"));
        EXPECT_NE(window->SelectionHolder(), nullptr);
        // The lower subsystems find the active window through their hooks.
        EXPECT_EQ(GetActiveDocumentAccess(), static_cast<TCVDocumentWindowAccess*>(window));
        EXPECT_EQ(ActiveDocumentContextHook(), context);
        const TCVAreaIteratorForm iteratorForm = ActiveAreaIteratorFormHook();
        EXPECT_TRUE(iteratorForm.HasViewer);
        EXPECT_EQ(iteratorForm.Selection, window->Viewer()->Selection());
        ASSERT_TRUE(iteratorForm.BeginViewUpdate && iteratorForm.EndViewUpdate);
        // Reading the count first makes the check independent of updates already open; each begin
        // must be matched by one end.
        const int32_t updates = window->Viewer()->UpdateCount();
        iteratorForm.BeginViewUpdate();
        EXPECT_EQ(window->Viewer()->UpdateCount(), updates + 1);
        iteratorForm.EndViewUpdate();
        EXPECT_EQ(window->Viewer()->UpdateCount(), updates);
        EXPECT_EQ(GetActiveDocumentWindow(), static_cast<TCVDocumentWindow*>(window));
        // A name that is no existing file is cleaned of the characters file names may not hold.
        EXPECT_FALSE(GetDocumentFileName(window).contains(QLatin1Char('?')));
        window->CloseDocument(true);
        // Deletes the closed window now, so that the next round and the checks for no active
        // document after the loop start without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(GetActiveDocumentAccess(), nullptr);
    EXPECT_EQ(ActiveDocumentContextHook(), nullptr);
    EXPECT_FALSE(ActiveAreaIteratorFormHook().HasViewer);
}

TEST_F(DocumentWindowTest, SavedSelectionsAndTheViewBracketReachTheOperations)
{
    TPaintForm* window = NewDocument(100, 80);
    TCVDocumentContext* context = window->Context();
    EXPECT_EQ(context->SavedSelectionMask(0), nullptr);
    // The rectangle is 10 wide and 20 high. The estimate below is 10 * 20 = 200, one byte for each
    // pixel of the mask.
    window->SelectionHolder()->AddEmpty(QStringLiteral("a"), TFGERect {0, 0, 10, 20});
    ASSERT_NE(context->SavedSelectionMask(0), nullptr);
    EXPECT_EQ(context->SavedSelectionMask(0), window->SelectionHolder()->GetItem(0)->Mask.get());
    EXPECT_EQ(context->SavedSelectionMask(1), nullptr);
    // The memory guard reads the saved selection through the same road.
    EXPECT_EQ(EstimateMemoryForCommand(4, 0), 10 * 20);
    // The history's view bracket and the operations' bracket both hold the view.
    TCVDocumentViewAccess* view = window->DocumentViewer();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Document(), window->Document());
    EXPECT_EQ(view->Selection(), window->FGE()->Selection());
    // Updates nest as a count. Inside the block the bracket adds one and BeginUpdate another;
    // EndUpdate takes back one, and the bracket's destructor the other at the closing brace.
    const int32_t before = window->FGE()->UpdateCount();
    {
        TCVViewUpdateBracket bracket(view);
        context->BeginUpdate();
        EXPECT_EQ(window->FGE()->UpdateCount(), before + 2);
        context->EndUpdate();
    }
    EXPECT_EQ(window->FGE()->UpdateCount(), before);
}

TEST_F(DocumentWindowTest, IdsRiseAfterCreationAndUntitledNamesSkipOpenedFiles)
{
    EXPECT_EQ(MakeUntitledName(), QStringLiteral("Unbenannt1"));
    TPaintForm* first = NewDocument();
    EXPECT_EQ(GetDocumentId(first), 0);
    EXPECT_EQ(GetNextDocumentId(), 1);
    // Two documents opened from files do not advance the number.
    for (int i = 0; i < 2; ++i) {
        CreateDocumentWindow(m_Form.get(), QStringLiteral("file"), 8, true, QString(), WhitePaperColor, 2, 72, 8);
        // Creating a window uses up an id in any case; counting the file separately is what keeps
        // the untitled number from moving on.
        CountOpenedFile();
    }
    // The number fits the next id less the opened files plus one: 3 - 2 + 1 = 2. After one more
    // new document it is 4 - 2 + 1 = 3.
    EXPECT_EQ(MakeUntitledName(), QStringLiteral("Unbenannt2"));
    TPaintForm* next = NewDocument();
    EXPECT_EQ(GetDocumentFileName(next), QStringLiteral("Unbenannt2"));
    EXPECT_EQ(GetDocumentId(next), 3);
    EXPECT_EQ(FindDocumentFormById(3), next);
    EXPECT_EQ(FindDocumentFormById(7), nullptr);
    EXPECT_EQ(GetDocumentCount(), 4);
    EXPECT_EQ(MakeUntitledName(), QStringLiteral("Unbenannt3"));
}

// Callers may ask while no document is open. Getters then return a neutral value, such as id -1 or
// white paper, and setters do nothing; for the setters the test is simply that they return.
TEST_F(DocumentWindowTest, AccessorsAcceptAMissingWindow)
{
    EXPECT_EQ(GetDocumentViewer(static_cast<TPaintForm*>(nullptr)), nullptr);
    EXPECT_EQ(GetDocumentUndoManager(nullptr), nullptr);
    EXPECT_EQ(GetDocumentEventHolder(nullptr), nullptr);
    EXPECT_EQ(GetDocumentSelectionHolder(nullptr), nullptr);
    EXPECT_EQ(GetDocumentPrintSettings(nullptr), nullptr);
    EXPECT_EQ(GetDocumentId(nullptr), -1);
    EXPECT_EQ(GetDocumentFileName(nullptr), QString());
    EXPECT_EQ(GetDocumentPaperColor(nullptr), (TCVPaperColor {0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(IsDocumentModified(nullptr), 0);
    EXPECT_EQ(GetDocumentViewRotation(nullptr), 0);
    MarkDocumentModified(nullptr, 1);
    SetDocumentPaperColor(nullptr, TCVPaperColor {0, 0, 0});
    SetDocumentFileName(nullptr, QStringLiteral("x"));
    SetDocumentViewRotation(nullptr, 90);
    FocusDocumentView(nullptr);
    EXPECT_EQ(GetActiveDocumentForm(), nullptr);
    EXPECT_EQ(GetDocumentCount(), 0);
}

TEST_F(DocumentWindowTest, AClosingWindowIsNoLongerTheActiveDocument)
{
    TPaintForm* window = NewDocument();
    ASSERT_EQ(GetActiveDocumentForm(), window);
    // Both variables start with the value that must not remain, so the test also fails if the hook
    // is not called at all.
    int32_t seenActive = 1;
    TPaintForm* seenViewer = window;
    // The hook runs in the middle of closing. The window object still exists then, but neither the
    // active form nor its viewer may be handed out any more.
    ShellSeams.Session.SetActiveDocument = [&](int32_t id) {
        EXPECT_EQ(id, -100);
        seenActive = GetActiveDocumentForm() != nullptr;
        seenViewer = GetDocumentViewer(window) != nullptr ? window : nullptr;
    };
    window->CloseDocument(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(seenActive, 0);
    EXPECT_EQ(seenViewer, nullptr);
    EXPECT_EQ(GetDocumentCount(), 0);
    // Until the deferred deletion has run, the MDI area may still list the closed window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_Form->MdiArea()->subWindowList().isEmpty());
}

TEST_F(DocumentWindowTest, SaveQuestionAnswers)
{
    struct Case
    {
        int32_t answer;
        bool saveSucceeds, protectedEvents, expectAsked, expectClose;
        uint8_t flagsAfter;
    };
    // Cancel keeps the window and its flag. No lets it close and clears the flag. Yes depends on
    // the save: if the document is still modified afterwards, closing is refused. With protected
    // events nothing is asked, and the window may close with its flag still at 1.
    const Case cases[] = {
        {mrCancel, false, false, true, false, 1}, {mrNo, false, false, true, true, 0},
        {mrYes, false, false, true, false, 1},    {mrYes, true, false, true, true, 0},
        {mrCancel, false, true, false, true, 1},
    };
    for (const Case& c : cases) {
        TPaintForm* window = NewDocument();
        MarkDocumentModified(window, 1);
        ShellSeams.History.EventProtectionState = [&](TCVEventHolder*) { return uint8_t(c.protectedEvents ? 1 : 0); };
        // Stays at -1 if the save hook is not reached, which would fail the check for the answer
        // Yes.
        int32_t nestingDuringSave = -1;
        // Stands in for the save command. A successful save is recognised by the cleared modified
        // flag, so this is the way the fake reports success or failure.
        ShellSeams.Files.SaveCommand = [&](TPaintForm* w) {
            nestingDuringSave = m_Form->CommandNesting();
            if (c.saveSucceeds)
                ClearDocumentModified(w);
        };
        bool asked = false;
        // Returns the second function's result. In the protected case no dialog appears, the first
        // function does not run and asked stays false.
        const bool mayClose = DriveModal(
            [&](QWidget* modal) {
                asked = true;
                static_cast<QDialog*>(modal)->done(c.answer);
            },
            [&] { return window->AskSaveChanges(); });
        EXPECT_EQ(asked, c.expectAsked) << c.answer;
        EXPECT_EQ(mayClose, c.expectClose) << c.answer;
        EXPECT_EQ(IsDocumentModified(window), c.flagsAfter) << c.answer;
        if (c.answer == mrYes)
            EXPECT_EQ(nestingDuringSave, 1);
        // The save is wrapped in a command, seen as nesting 1 above. It must be back at 0 even
        // when the save fails.
        EXPECT_EQ(m_Form->CommandNesting(), 0);
        window->CloseDocument(true);
    }
}

TEST_F(DocumentWindowTest, DiscardingNeverAsksAndPlaybackRefusesClosing)
{
    TPaintForm* window = NewDocument();
    MarkDocumentModified(window, 1);
    // During playback the recorded events are in control, so closing, system commands and resizing
    // are all refused.
    ShellSeams.Session.IsPlayingEvents = [] { return true; };
    EXPECT_FALSE(window->TntFormCloseQuery());
    EXPECT_FALSE(window->SysCommandAllowed());
    EXPECT_FALSE(window->TntFormCanResize());
    // Playing a new or load image event is the exception for resizing; the other refusals are not
    // affected by this hook.
    ShellSeams.History.PlayingNewOrLoadImageEvent = [] { return true; };
    EXPECT_TRUE(window->TntFormCanResize());
    // An empty hook counts as no playback, so the busy tool alone causes the next refusal.
    ShellSeams.Session.IsPlayingEvents = nullptr;
    ShellSeams.Tools.IsIdle = [] { return false; };
    EXPECT_FALSE(window->SysCommandAllowed());
    ShellSeams.Tools.IsIdle = nullptr;
    EXPECT_TRUE(window->SysCommandAllowed());
    // Closing with discard asks nothing (a question would block here).
    window->CloseDocument(true);
    EXPECT_EQ(GetDocumentCount(), 0);
}

TEST_F(DocumentWindowTest, TemporaryToolKeys)
{
    ShellToolSetup tools;
    // Space takes the hand tool (3); the middle button (key 4) the first tool that claims it.
    tools.Tool(tiHand)->TempKeys = {{VK_SPACE, 0}, {VK_MBUTTON, ssLeft}};
    tools.Tool(tiZoom)->TempKeys = {{VK_MBUTTON, ssLeft}};
    TPaintForm* window = NewDocument();
    // The third argument says whether the key is also forwarded to the tool; the search for a
    // temporary tool runs in both cases.
    DocumentKeyDown(window, VK_SPACE, true, 0);
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiHand);
    EXPECT_TRUE(window->TemporaryToolActive());
    DocumentKeyDown(window, VK_SPACE, true, 0); // held key repeats: nothing changes
    DocumentKeyDown(window, 'A', true, 0);      // another key ends it
    // The tool that was active before comes back, here the brush that the test began with.
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);
    EXPECT_FALSE(window->TemporaryToolActive());
    // Without forwarding only the search runs: the tool gets no key.
    tools.Log.clear();
    DocumentKeyDown(window, VK_SPACE, false, 0);
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiHand);
    // Log entries join the tool's index, the event and the key: 3 is the hand tool and 32 is
    // VK_SPACE.
    EXPECT_EQ(std::count(tools.Log.begin(), tools.Log.end(), "3:keydown32"), 0);
    DocumentKeyUp(window, VK_SPACE, 0);
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);

    // The middle button with nothing but the pointer bit selects the hand tool.
    window->ViewerMouseDown(TCVToolInput {0, 0, 0, 0, 1.0f, 2, ssLeft});
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiHand);
    SessionManager->SetToolOperationBusy(true);
    // Releasing the button would normally bring the brush back. Because this release is ignored
    // while busy, another event must end the temporary tool later; below, that is the window's
    // deactivation.
    window->ViewerMouseUp(TCVToolInput {0, 0, 0, 0, 1.0f, 2, ssLeft});
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiHand); // nothing switches while a tool operation runs
    SessionManager->SetToolOperationBusy(false);
    window->TntFormDeactivate();
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);
    // A middle press with another shift word goes straight to the tool.
    window->ViewerMouseDown(TCVToolInput {0, 0, 0, 0, 1.0f, 2, ssLeft | ssShift});
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);
    window->CloseDocument(true);
}

TEST_F(DocumentWindowTest, PaperColourConversions)
{
    const TCVPaperColor paper {0x01, 0xFF, 0x00}; // blue, green, red
    EXPECT_EQ(PaperColorToColor(paper), TColor(0x01FF00));   // 0xBBGGRR
    // The top byte 0x7F is dropped, and the remaining 0x01FF00 splits into blue 0x01, green 0xFF
    // and red 0x00.
    EXPECT_EQ(PaperColorFromColor(TColor(0x7F01FF00)), paper); // the top byte is no part of it
    EXPECT_EQ(PaperColorToLayerColor(paper), TFGEColor(0x00FF01)); // 0x00RRGGBB
    // Three different bytes show any mix-up of the order: blue 0x30, green 0x20, red 0x10 become
    // red first, 0x102030.
    EXPECT_EQ(PaperColorToLayerColor(TCVPaperColor {0x30, 0x20, 0x10}), TFGEColor(0x102030));
}

TEST(ShellSmokeTest, StartsOpensADocumentAndShutsDown)
{
    QTemporaryDir home;
    const TAppEnvironment saved = AppEnvironment;
    // Sends settings that Qt keeps in the user's configuration folder into the temporary one,
    // before any manager is created.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    AppEnvironment.ProfileMode = pmNormal;
    AppEnvironment.ProgramFolder = home.filePath(QStringLiteral("program"));
    AppEnvironment.ProfileBaseFolder = home.filePath(QStringLiteral("profile")) + QLatin1Char('/');
    PlaceMandatoryLibraryFiles(AppEnvironment.ProgramFolder);
    ShellSeams = TShellSeams {};
    CreateProcessManagers();
    ASSERT_NE(PreferencesManager, nullptr);
    TCVPreferences& options = *PreferencesManager->GetPreferences();
    options.CheckScreenResolution = options.CheckScreenDepth = options.CheckTotalRam = false;
    options.CheckSystemFonts = options.CheckDriveFreeSpace = false;
    options.CheckForRequiredFiles = false; // no factory shortcut set in this program folder
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        RunStartupSteps(*form);
        TPaintForm* window = CreateDocumentWindow(form.get(), MakeUntitledName(), 200, false, QStringLiteral("Neu"),
                                                  WhitePaperColor, 2, 72, 100);
        ASSERT_NE(window, nullptr);
        // Paints at once instead of waiting for the event loop, so the drawing path is part of the
        // test.
        window->FGE()->Repaint();
        EXPECT_TRUE(form->close());
        EXPECT_EQ(GetDocumentCount(), 0);
        EXPECT_FALSE(form->HasOpenLock());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DestroyProcessManagers();
    EXPECT_EQ(PreferencesManager, nullptr);
    EXPECT_EQ(LanguageManager, nullptr);
    AppEnvironment = saved;
}

// A main window that filled the screen when the program quit fills it again
// at the next start, also where no window manager maximizes it.
TEST(ShellSmokeTest, AMaximizedMainWindowFillsTheScreenAgainAtTheNextStart)
{
    QTemporaryDir home;
    const TAppEnvironment saved = AppEnvironment;
    // Keeps the difference between an unset and an empty variable, which the last lines of the
    // test need to restore it exactly.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    AppEnvironment.ProfileMode = pmNormal;
    AppEnvironment.ProgramFolder = home.filePath(QStringLiteral("program"));
    AppEnvironment.ProfileBaseFolder = home.filePath(QStringLiteral("profile")) + QLatin1Char('/');
    PlaceMandatoryLibraryFiles(AppEnvironment.ProgramFolder);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Both rounds share one home folder, so the second start reads the state that the first one
    // left behind. Everything else is built anew in each round.
    for (const char* start : {"first start", "next start"}) {
        SCOPED_TRACE(start);
        ShellSeams = TShellSeams {};
        CreateProcessManagers();
        ASSERT_NE(PreferencesManager, nullptr);
        TCVPreferences& options = *PreferencesManager->GetPreferences();
        options.CheckScreenResolution = options.CheckScreenDepth = options.CheckTotalRam = false;
        options.CheckSystemFonts = options.CheckDriveFreeSpace = false;
        options.CheckForRequiredFiles = false; // no factory shortcut set in this program folder
        {
            auto form = std::make_unique<TMainForm>();
            // The geometry is checked before show(), so it comes from the program itself and not
            // from a window manager.
            EXPECT_EQ(form->geometry(), screen) << "placed before it is shown";
            EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
            form->show();
            RunStartupSteps(*form);
            EXPECT_TRUE(form->close());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DestroyProcessManagers();
    }
    AppEnvironment = saved;
    // qgetenv returns a null array for an unset variable. Putting back an empty string instead
    // would leave the variable set.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST_F(DocumentWindowTest, ZoomEditInput)
{
    TPaintForm* window = NewDocument(200, 100);
    ASSERT_NE(window, nullptr);
    SetDocumentZoom(window, false, 0.5f);
    EXPECT_EQ(window->ZoomEdit()->text(), QStringLiteral("50%"));
    struct Case
    {
        const char* typed;
        float scale;
        const char* shown;
    };
    // The numbers are percentages: 5 means 0.05, below the minimum 0.0625, and 2000 means 20,
    // above 16. The last two rows expect the 1.5 left by the third, so the order of the rows
    // matters.
    const Case cases[] = {
        {"5", 0.0625f, "6.25%"},     // clamped to 1/16
        {"2000", 16.0f, "1600%"},    // clamped to 16
        {"150%", 1.5f, "150%"},      // the percent sign is dropped
        {"", 1.5f, "150%"},          // an empty text shows the zoom again
        {"abc", 1.5f, "150%"},       // letters never reach the edit
    };
    QLocale::setDefault(QLocale::c());
    for (const Case& c : cases) {
        window->ZoomEdit()->setText(QString());
        for (QChar key : QString::fromLatin1(c.typed)) {
            // Each character passes through the window's key filter, and a null result means that
            // it was swallowed. The rest is inserted by hand, as the edit itself would do.
            const QChar passed = window->ZoomEditKeyPress(key);
            if (!passed.isNull())
                window->ZoomEdit()->insert(QString(passed));
        }
        // Return applies the typed zoom and is itself swallowed, so it does not reach the edit.
        EXPECT_TRUE(window->ZoomEditKeyPress(QChar(13)).isNull()) << c.typed;
        EXPECT_FLOAT_EQ(window->FGE()->Scale(), c.scale) << c.typed;
        EXPECT_EQ(window->ZoomEdit()->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" @ 150%")));
    // While a command runs the edit is left alone.
    m_Form->BeginCommand();
    // Outside a command this letter would be filtered out; now it is passed back unchanged.
    EXPECT_EQ(window->ZoomEditKeyPress(QLatin1Char('x')), QLatin1Char('x'));
    m_Form->EndCommand(false);
    window->CloseDocument(true);
}

TEST_F(DocumentWindowTest, InfoTextsByteSizesAndPointerPosition)
{
    QLocale::setDefault(QLocale::c());
    // Kilobytes are cut to whole numbers, so 1048575 is still 1023 KB, one byte short of 1 MB.
    // Megabytes have up to two decimals: 3000000 / 1048576 gives 2.86. There is no larger unit, so
    // 6 * 2^30 bytes are shown as 6144 MB.
    const std::pair<uint64_t, const char*> sizes[] = {
        {1023, "1023 bytes"}, {1024, "1 KB"}, {1048575, "1023 KB"}, {1048576, "1 MB"}, {3000000, "2.86 MB"},
        {uint64_t(6) << 30, "6144 MB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(FormatDocumentByteSize(bytes), QString::fromLatin1(text)) << bytes;

    TPaintForm* window = NewDocument(1000, 1000);
    ASSERT_NE(window, nullptr);
    // 1000 * 1000 pixels at three bytes each. With the background as the sole layer both ways of
    // counting agree, which is why the panel shows the same size twice.
    EXPECT_EQ(GetDocumentByteSize(window, true), 3000000u);
    // The background (colour type 2) is three bytes a pixel.
    EXPECT_EQ(GetDocumentByteSize(window, false), 3000000u);
    window->SetInfoMode(0);
    UpdateDocumentInfoText(window);
    EXPECT_EQ(window->InfoPanel()->text(), QStringLiteral("Dok: 2.86 MB/2.86 MB"));
    window->SetInfoMode(1);
    UpdateDocumentInfoText(window);
    EXPECT_EQ(window->InfoPanel()->text(), QStringLiteral("1000 Pixel x 1000 Pixel, Aufl. 72 Dpi"));

    struct Case
    {
        int32_t x, y;
        const char* shown;
    };
    // Pixels count from 0 and are shown from 1, so 999 is the last valid position and reads 1000.
    // A position outside the image empties the panel.
    const Case cases[] = {{0, 0, "X: 1  Y: 1"}, {999, 999, "X: 1000  Y: 1000"}, {1000, 5, ""}, {-1, 5, ""}};
    for (const Case& c : cases) {
        window->ShowPointerPosition(c.x, c.y);
        EXPECT_EQ(window->PositionPanel()->text(), QString::fromLatin1(c.shown)) << c.x;
    }
    window->CloseDocument(true);
}

TEST_F(DocumentWindowTest, PalettesAreToldInTheirOrderThenThePlugIns)
{
    QStringList calls;
    // Each hook appends to one list, so the order of the calls is checked along with their
    // arguments.
    ShellSeams.Palettes.LayerPaletteDocumentChanged = [&](bool rebuild) { calls << QStringLiteral("layers %1").arg(rebuild); };
    ShellSeams.Palettes.HistoryPaletteDocumentChanged = [&](bool rebuild) { calls << QStringLiteral("history %1").arg(rebuild); };
    ShellSeams.Palettes.SelectionPaletteDocumentChanged = [&](bool rebuild) { calls << QStringLiteral("selections %1").arg(rebuild); };
    ShellSeams.Palettes.NavigatorRebuildPreview = [&] { calls << QStringLiteral("navigator"); };
    ShellSeams.Palettes.InfoShowImageSize = [&](int32_t, int32_t, bool, int32_t) { calls << QStringLiteral("info"); };
    ShellSeams.Units.ShowImpastoSettings = [&](TPaintForm*) { calls << QStringLiteral("impasto"); };
    ShellSeams.Files.BroadcastCommand = [&](int32_t command) { calls << QStringLiteral("plug-ins %1").arg(command); };
    TPaintForm* window = NewDocument();
    // Creating the document may already have called the hooks; only the calls of the update below
    // are to be compared.
    calls.clear();
    // 63 has the six lowest bits set and reaches all six palette hooks. With the last argument 9,
    // layers and selections are told to rebuild and the history is not.
    UpdatePalettesForDocument(window, 63, 9);
    EXPECT_EQ(calls, QStringList({"layers 1", "history 0", "info", "impasto", "selections 1", "navigator", "plug-ins 15"}));
    calls.clear();
    // Without a window no palette is called in spite of the two bits, but the plug-ins still
    // receive their command.
    UpdatePalettesForDocument(nullptr, 4 | 32, 0);
    EXPECT_EQ(calls, QStringList({"plug-ins 15"}));
    window->CloseDocument(true);
}
