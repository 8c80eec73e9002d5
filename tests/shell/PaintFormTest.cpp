#include "ShellTestSupport.h"

#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/ui/MessageDialogs.h"
#include "shell/ProcessManagers.h"
#include "shell/StartupSequence.h"
#include "support/ModalDriver.h"

using DocumentWindowTest = ShellFixture;

TEST_F(DocumentWindowTest, CreationSetsUpTheDocumentAndItsBackground)
{
    struct Case
    {
        int32_t kind, resolution, storedResolution;
        bool noLayer;
        int background, bitmap;
    };
    const Case cases[] = {
        {2, 300, 300, false, 1, 0}, {3, 1001, 1000, false, 0, 1}, {2, 72, 72, true, 0, 0}, {5, 1000, 1000, false, 0, 0},
    };
    for (const Case& c : cases) {
        int background = 0, bitmap = 0;
        TEngineColor filled {};
        ShellSeams.Operations.AddBackgroundLayer = [&](TPaintForm*, const QString& name, TEngineColor colour) {
            EXPECT_EQ(name, QStringLiteral("Hintergrund"));
            filled = colour;
            ++background;
            return true;
        };
        ShellSeams.Operations.AddBitmapLayer = [&](TPaintForm*, const QString&, int32_t width, bool intoGroup,
                                                   int32_t flag, uint32_t, uint8_t opacity, int32_t position,
                                                   uint32_t, uint8_t format, int32_t height) {
            EXPECT_EQ(width, 120);
            EXPECT_EQ(height, 80);
            EXPECT_TRUE(intoGroup);
            EXPECT_EQ(flag, 1);
            EXPECT_EQ(opacity, 255);
            EXPECT_EQ(position, 0);
            EXPECT_EQ(format, 3);
            ++bitmap;
            return true;
        };
        // Paper colour 0xBBGGRR: blue 0x11, green 0x22, red 0x33.
        TPaintForm* window = CreateDocumentWindow(m_Form.get(), QStringLiteral("Bild:1?"), 120, c.noLayer,
                                                  QStringLiteral("Neu"), TPaperColor(0x112233), c.kind,
                                                  c.resolution, 80);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Document()->Width(), 120);
        EXPECT_EQ(window->Document()->Height(), 80);
        EXPECT_EQ(window->Document()->Resolution(), c.storedResolution);
        EXPECT_EQ(window->FGE()->Document(), window->Document());
        EXPECT_EQ(GetDocumentPaperColor(window), TPaperColor(0x112233));
        EXPECT_EQ(background, c.background);
        EXPECT_EQ(bitmap, c.bitmap);
        if (c.background > 0)
            EXPECT_EQ(filled, TEngineColor(0x332211)); // 0x00RRGGBB
        // A name that is no existing file is cleaned of the characters file names may not hold.
        EXPECT_FALSE(GetDocumentFileName(window).contains(QLatin1Char('?')));
        window->CloseDocument(true);
    }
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
        CountOpenedFile();
    }
    EXPECT_EQ(MakeUntitledName(), QStringLiteral("Unbenannt2"));
    TPaintForm* next = NewDocument();
    EXPECT_EQ(GetDocumentFileName(next), QStringLiteral("Unbenannt2"));
    EXPECT_EQ(GetDocumentId(next), 3);
    EXPECT_EQ(FindDocumentFormById(3), next);
    EXPECT_EQ(FindDocumentFormById(7), nullptr);
    EXPECT_EQ(GetDocumentCount(), 4);
    EXPECT_EQ(MakeUntitledName(), QStringLiteral("Unbenannt3"));
}

TEST_F(DocumentWindowTest, AccessorsAcceptAMissingWindow)
{
    EXPECT_EQ(GetDocumentViewer(nullptr), nullptr);
    EXPECT_EQ(GetDocumentUndoManager(nullptr), nullptr);
    EXPECT_EQ(GetDocumentEventHolder(nullptr), nullptr);
    EXPECT_EQ(GetDocumentSelectionHolder(nullptr), nullptr);
    EXPECT_EQ(GetDocumentPrintSettings(nullptr), nullptr);
    EXPECT_EQ(GetDocumentId(nullptr), -1);
    EXPECT_EQ(GetDocumentFileName(nullptr), QString());
    EXPECT_EQ(GetDocumentPaperColor(nullptr), TPaperColor(0xFFFFFF));
    EXPECT_EQ(IsDocumentModified(nullptr), 0);
    EXPECT_EQ(GetDocumentViewRotation(nullptr), 0);
    MarkDocumentModified(nullptr, 1);
    SetDocumentPaperColor(nullptr, TPaperColor(0));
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
    int32_t seenActive = 1;
    TPaintForm* seenViewer = window;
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
    const Case cases[] = {
        {mrCancel, false, false, true, false, 1}, {mrNo, false, false, true, true, 0},
        {mrYes, false, false, true, false, 1},    {mrYes, true, false, true, true, 0},
        {mrCancel, false, true, false, true, 1},
    };
    for (const Case& c : cases) {
        TPaintForm* window = NewDocument();
        MarkDocumentModified(window, 1);
        ShellSeams.History.EventProtectionState = [&](TCVEventHolder*) { return uint8_t(c.protectedEvents ? 1 : 0); };
        int32_t nestingDuringSave = -1;
        ShellSeams.Files.SaveCommand = [&](TPaintForm* w) {
            nestingDuringSave = m_Form->CommandNesting();
            if (c.saveSucceeds)
                ClearDocumentModified(w);
        };
        bool asked = false;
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
        EXPECT_EQ(m_Form->CommandNesting(), 0);
        window->CloseDocument(true);
    }
}

TEST_F(DocumentWindowTest, DiscardingNeverAsksAndPlaybackRefusesClosing)
{
    TPaintForm* window = NewDocument();
    MarkDocumentModified(window, 1);
    ShellSeams.Session.IsPlayingEvents = [] { return true; };
    EXPECT_FALSE(window->TntFormCloseQuery());
    EXPECT_FALSE(window->SysCommandAllowed());
    EXPECT_FALSE(window->TntFormCanResize());
    ShellSeams.History.PlayingNewOrLoadImageEvent = [] { return true; };
    EXPECT_TRUE(window->TntFormCanResize());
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
    int32_t active = 0;
    bool busy = false;
    QList<int32_t> selected;
    ShellSeams.Tools.ToolCount = [] { return 18; };
    ShellSeams.Tools.ActiveToolIndex = [&] { return active; };
    ShellSeams.Tools.SelectTool = [&](int32_t index, bool) {
        active = index;
        selected << index;
    };
    // Space takes the hand tool (3); the middle button (key 4) the zoom tool (4) and the hand tool.
    ShellSeams.Tools.IsTemporaryToolKey = [](int32_t index, uint16_t key, uint16_t) {
        return (index == 3 && (key == 32 || key == 4)) || (index == 4 && key == 4);
    };
    ShellSeams.Session.IsToolOperationBusy = [&] { return busy; };
    TPaintForm* window = NewDocument();
    DocumentKeyDown(window, window, 32, true, 0);
    EXPECT_EQ(active, 3);
    DocumentKeyDown(window, window, 32, true, 0); // held key repeats: nothing changes
    DocumentKeyDown(window, window, 65, true, 0); // another key ends it
    EXPECT_EQ(active, 0);
    EXPECT_EQ(selected, QList<int32_t>({3, 0}));
    // The middle button with shift word 8 selects the first tool that claims key 4.
    window->ViewerMouseDown(TShellPointerInput {0, 0, 0, 0, 1.0f, 2, 8});
    EXPECT_EQ(active, 3);
    busy = true;
    window->ViewerMouseUp(TShellPointerInput {});
    EXPECT_EQ(active, 3); // nothing switches while a tool operation runs
    busy = false;
    window->TntFormDeactivate();
    EXPECT_EQ(active, 0);
    // A middle press with another shift word goes straight to the tool.
    window->ViewerMouseDown(TShellPointerInput {0, 0, 0, 0, 1.0f, 2, 0});
    EXPECT_EQ(active, 0);
}

TEST_F(DocumentWindowTest, PaperColourKeepsItsTwoStoredParts)
{
    TPaintForm* window = NewDocument();
    SetDocumentPaperColor(window, TPaperColor(0x7F00FF01));
    EXPECT_EQ(GetDocumentPaperColor(window), TPaperColor(0x00FF01));
    EXPECT_EQ(PaperColorToLayerColor(TPaperColor(0x00FF01)), TEngineColor(0x01FF00));
}

TEST(ShellSmokeTest, StartsOpensADocumentAndShutsDown)
{
    QTemporaryDir home;
    const TAppEnvironment saved = AppEnvironment;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    AppEnvironment.ProfileMode = pmNormal;
    AppEnvironment.ProgramFolder = home.filePath(QStringLiteral("program"));
    AppEnvironment.ProfileBaseFolder = home.filePath(QStringLiteral("profile")) + QLatin1Char('/');
    ShellSeams = TShellSeams {};
    CreateProcessManagers();
    ASSERT_NE(PreferencesManager, nullptr);
    TCVPreferences& options = *PreferencesManager->GetPreferences();
    options.CheckScreenResolution = options.CheckScreenDepth = options.CheckTotalRam = false;
    options.CheckSystemFonts = options.CheckDriveFreeSpace = false;
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        RunStartupSteps(*form);
        TPaintForm* window = CreateDocumentWindow(form.get(), MakeUntitledName(), 200, false, QStringLiteral("Neu"),
                                                  WhitePaperColor, 2, 72, 100);
        ASSERT_NE(window, nullptr);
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
