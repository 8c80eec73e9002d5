// Saving and playing event files in the program: a stroke painted with the
// mouse, saved, played into a new document and compared pixel for pixel.
#define QTEST_QPA_MOUSE_HANDLING
#include "ShellTestSupport.h"
#include "support/ModalDriver.h"

#include "dialogs/EventSaveOptionsFormUnit.h"
#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/HashLib.h"
#include "foundation/MessageManager.h"
#include "history/EventBrushDataExEvent.h"
#include "history/EventHolder.h"
#include "history/DocumentEventServices.h"
#include "history/EventManager.h"
#include "history/EventNewImageEvent.h"
#include "history/EventPlayback.h"
#include "history/EventServices.h"
#include "history/EventsLoadSaveLib.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "paintcore/PaintCore_WindowLink.h"
#include "paintcore/RandomLib.h"
#include "presets/ColorManager.h"
#include "presets/PresetPaintCoreLink.h"
#include "dialogs/FillLayerFormUnit.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventPlaybackData.h"
#include "shell/EventWiring.h"
#include "shell/ShellWiring.h"
#include "tools/InputControllerManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The document window as the paint core sees it.
class FormStrokeWindow : public TCVPaintCoreWindow
{
public:
    // The form is borrowed through a raw pointer and asked afresh on each call, so it has to
    // outlive this adapter's use in a stroke.
    explicit FormStrokeWindow(TPaintForm* form) : F(form) {}
    TCVLayer* ActiveLayer() override { return GetLayer(F->Context(), GetActiveLayerIndex(F->Context())); }
    int32_t ActiveLayerIndex() override { return GetActiveLayerIndex(F->Context()); }
    TFGESelection* Selection() override { return nullptr; }
    void GetDocumentSize(int32_t& width, int32_t& height) override
    {
        width = F->Context()->Document->Width();
        height = F->Context()->Document->Height();
    }
    // Paper colour and viewer scale are constants here, so a difference between two document
    // windows in either of them cannot alter the pixels a stroke leaves.
    TRGBTriple PaperColor() override { return {255, 255, 255}; }
    double ViewerScale() override { return 1.0; }
    void SetViewerNoBackground(bool) override {}
    void SetSelectionOutlineVisible(bool) override {}
    void ExtendLayerToCanvas(int32_t) override {}
    TCVPaintCoreUndoLink* UndoLink() override { return nullptr; }
    void UpdatePalettes(int32_t, int32_t) override {}

    TPaintForm* F;
};

// A brush tool as the brush tool will be: at the start of a stroke it
// records its brush, it commits every sample it acts on and hands the
// samples to the paint core's points holder. While events play back it
// paints with the brush of the playback data.
class StrokeTool : public LoggingTool
{
public:
    using LoggingTool::LoggingTool;
    // The brush has to be in the holder ahead of the first pointer sample, because a replay needs
    // it by the time the press is executed. The tests check that order through the record kinds.
    void RecordStrokeStart() override
    {
        if (EventManager == nullptr || !EventManager->Recording)
            return;
        // CaptureBrush fills the event from the settings of this moment, so later changes to
        // Settings do not reach the record already made.
        TCVBrushDataExEvent brush;
        brush.CaptureBrush(Settings);
        RecordEvent(&brush);
    }
    void MouseDown(TCVDocumentWindow* w, const TCVToolInput& input) override
    {
        // Committed before the early return below, so the press is recorded even when the window
        // is no paint form or there is no paint core.
        InputControllerManager->CommitMouseEvent();
        auto* form = dynamic_cast<TPaintForm*>(w);
        if (form == nullptr || PaintCore == nullptr)
            return;
        Window = std::make_unique<FormStrokeWindow>(form);
        // Null when no playback runs or when the playback data holds no brush; the live Settings
        // are then the fallback. The pixel test depends on this choice: it sets Settings.Size to
        // 40 before replaying a stroke recorded with size 9.
        const TCVBrushSettings* played = SessionEventPlayback() ? EventManager->PlaybackData().Brush() : nullptr;
        const TCVBrushSettings& brush = played != nullptr ? *played : Settings;
        // The paint core gets a raw pointer to the adapter, which is why Window is a member and
        // not a local: the samples of the later mouse calls need it too. The stroke must be begun
        // before its first point is added.
        PaintCore->BeginStroke(Window.get(), QStringLiteral("Pinsel"), 1, brush);
        PaintCore->PointsHolder->AddDown(input.ImageX, input.ImageY, 1.0f);
        Calls.push_back({0, input.ImageX, input.ImageY});
        // Starting again at zero makes the next move count as the first one of this stroke.
        Moves = 0;
    }
    void MouseMove(TCVDocumentWindow*, const TCVToolInput& input) override
    {
        // Committing comes first here as well, so a move is offered for recording whether or not a
        // stroke has been begun.
        InputControllerManager->CommitMouseEvent();
        if (Window == nullptr)
            return;
        Calls.push_back({1, input.ImageX, input.ImageY});
        // The points holder takes the first move by a call of its own. With six moves the counter
        // is 0 at the first, giving one AddFirstMove, and 1 to 5 afterwards, giving five AddMove
        // calls.
        if (Moves++ == 0)
            PaintCore->PointsHolder->AddFirstMove(input.ImageX, input.ImageY, 1.0f);
        else
            PaintCore->PointsHolder->AddMove(input.ImageX, input.ImageY, 1.0f);
    }
    // Closes the sequence the points holder is fed: down, first move, further moves, up.
    void MouseUp(TCVDocumentWindow*, const TCVToolInput& input) override
    {
        InputControllerManager->CommitMouseEvent();
        if (Window == nullptr)
            return;
        PaintCore->PointsHolder->AddUp(input.ImageX, input.ImageY, 1.0f);
        Calls.push_back({2, input.ImageX, input.ImageY});
    }

    // The brush for live strokes, and the one recorded at their start. A test must fill it before
    // painting.
    TCVBrushSettings Settings;
    // One entry for each sample handed on, as action code, image x and image y. The codes are 0
    // for press, 1 for move and 2 for release, so a press at 80, 50 is stored as {0, 80, 50}.
    std::vector<std::array<int32_t, 3>> Calls;
    // Empty until the first press on a paint form, and replaced at the next such press. The move
    // and release handlers take an empty pointer to mean that there is no stroke to feed.
    std::unique_ptr<FormStrokeWindow> Window;
    int32_t Moves = 0;
};

// Carries the log from the setup callback to the tool factory, whose lambda captures nothing. It
// has to be set before the factory runs.
std::vector<std::string>* StrokeLog = nullptr;
// Set by a test to open the document a replay paints into. The lambdas refer to locals of the test
// body, so TearDown empties this before another test can run them.
std::function<void()> CreateReplayDocument;

// A new-image record of the size the tests' documents have.
class ReplayNewImageEvent : public TCVNewImageEvent
{
public:
    ReplayNewImageEvent()
    {
        Width = 160;
        Height = 100;
    }
};

// Copies the active layer into one block without gaps between rows, at eight bytes a pixel. For
// 160 by 100 pixels that is 128000 bytes, and row 2 begins at byte 2 * 160 * 8 = 2560. Two results
// can be compared byte by byte if their documents have the same size.
std::vector<uint8_t> LayerBytes(TPaintForm* form)
{
    TCVLayer* layer = GetLayer(form->Context(), GetActiveLayerIndex(form->Context()));
    const int32_t width = form->Context()->Document->Width();
    const int32_t height = form->Context()->Document->Height();
    TFGEBitmapDataAccess access(layer->Bitmap(), 0);
    // Converting the width first makes the whole product a size_t calculation, so it is not done
    // in 32 bits.
    std::vector<uint8_t> bytes(size_t(width) * height * 8, 0);
    for (int32_t y = 0; y < height; ++y)
        access.ReadRow(0, y, width, bytes.data() + size_t(y) * width * 8);
    return bytes;
}

// Surrounds the shell with an event manager, input devices, colours and a paint core, and answers
// the event commands' dialogs from the members below. Tests steer a save or a playback by setting
// those members before the call, as the hooks read them when they run.
class EventCommandsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallShellWiring();
        InstallMessageEventFilter();
        // The global points at a member of the fixture, so it must be cleared before the fixture
        // object is gone.
        InputControllerManager = &m_Input;
        m_Input.CreateDevices();
        ColorManager = &m_Colors;
        CreateEventManager();
        EventManager->RegisterEventClasses();
        // The new-image record opens the test's document instead of File > New.
        DocumentEventServices.ReplayNewImage = [] {
            // Calling an empty std::function throws, so a test that set no creator gets a
            // new-image record that opens nothing.
            if (CreateReplayDocument)
                CreateReplayDocument();
        };
        ShellSeams.Presets.CreatePaintCore();
        // The paint core builds tips only while the program runs.
        SessionManager->SetApplicationState(asRunning);
        SetPaintCoreSession(SessionManager);
        EventCommandHooks.ShowPlaybackReport = [this](const QString&, const QString& text, const QString& label) {
            Reports.push_back(text);
            // An empty label means that the report asks for no password, and the answer is then
            // empty. With a label the answer is whatever the test has put in Password, and an
            // empty Password stands for a user who typed nothing.
            return label.isEmpty() ? QString() : Password;
        };
        EventCommandHooks.RunSaveOptionsDialog = [this](TEventSaveOptionsForm& form) {
            // The mode is chosen first because the dialog enables its password edits by it. Both
            // edits get the same text, since the dialog accepts a password only when the
            // confirmation matches.
            form.ProtectionButtons->button(Mode)->click();
            form.PasswordEdit->setText(Password);
            form.PasswordConfirmEdit->setText(Password);
        };
        EventCommandHooks.ConfirmOutsideEventFile = [this](const QString&) {
            // Counted apart from the answer, so a test can tell a refused file from one for which
            // nobody was asked.
            ++Questions;
            return Agree;
        };
    }
    void TearDown() override
    {
        // These lambdas hold the fixture's this pointer. Resetting the whole table keeps them from
        // being called after the fixture is destroyed.
        EventCommandHooks = TCVEventCommandHooks {};
        CreateReplayDocument = nullptr;
        DocumentEventServices.ReplayNewImage = nullptr;
        ShellSeams.Presets.FreePaintCore();
        SetPaintCoreSession(nullptr);
        // The event manager goes while the shell, the colours and the input devices are still
        // there; the base class takes down the shell afterwards.
        FreeEventManager();
        ColorManager = nullptr;
        ShellFixture::TearDown();
        // Cleared after the base teardown, so code running while the shell closes still finds an
        // input manager. The object itself is a member and lives until the fixture ends.
        InputControllerManager = nullptr;
        // The table is global, so entries put in during this test would otherwise carry over to
        // the next one.
        EventServices = TCVEventServices {};
    }

    // A document whose events begin with its new image, and one stroke of
    // the tool painted on it with the mouse.
    TPaintForm* PaintedDocument(StrokeTool* tool)
    {
        TPaintForm* window = NewDocument(160, 100);
        // Mouse input goes through the window system here, so the window has to be on screen
        // first. An ASSERT cannot be used because this method returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_Form.get()));
        // Drops whatever opening the document has recorded, so the holder's content is known
        // exactly: the record added next is number 0 and the stroke follows it.
        window->EventHolder()->Clear();
        window->EventHolder()->AddRecord(ReplayNewImageEvent().MakeRecord());
        // Sets every starting value first; the changes below would be lost if this came after
        // them.
        InitBrushSettings(tool->Settings);
        tool->Settings.Size = 9;
        // No dabs laid down by the clock: those depend on the timing of the samples.
        tool->Settings.ContinuousDraw = 0;
        tool->Settings.AirbrushFlow = 100;
        m_Colors.SetForegroundColor(TEngineColor(0x2050C0));
        tools->Manager->SelectTool(tiBrush);
        TFGERotableImageViewer* view = window->FGE();
        const QPoint point = view->rect().center();
        // The brush engine's random numbers run the same way for the replay.
        RandomSeed(7);
        // Press at the centre, six moves from offset (5, 2) to (30, 12), then release at the last
        // position. That makes eight samples and therefore eight mouse records.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, point);
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(view, point + QPoint(5 * i, 2 * i));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, point + QPoint(30, 12));
        // The layer is read soon after this returns, so the paint core must have finished with the
        // samples by then.
        WaitForPaintCoreIdle();
        return window;
    }

    TCVInputControllerManager m_Input;
    TCVColorManager m_Colors;
    // Made by each test that needs tools and dropped at its end. PaintedDocument uses it without a
    // check, so a test must set it first.
    std::unique_ptr<ShellToolSetup> tools;
    std::vector<QString> Reports;
    QString Password;
    // The id of the protection button to click: 0 leaves the file free, 1 protects it without a
    // password, and 2 protects it with the one in Password.
    int32_t Mode = 0;
    int32_t Questions = 0;
    bool Agree = true;
};

TEST_F(EventCommandsTest, AStrokeSavedAndPlayedIntoANewDocumentGivesTheSamePixels)
{
    tools = std::make_unique<ShellToolSetup>([](std::vector<std::string>* log) {
        StrokeLog = log;
        RegisterToolClass(tiBrush, [] { return std::unique_ptr<TCVGenericTool>(new StrokeTool(tiBrush, StrokeLog)); });
    });
    auto* tool = static_cast<StrokeTool*>(tools->Manager->Tool(tiBrush));
    TPaintForm* original = PaintedDocument(tool);
    const std::vector<uint8_t> painted = LayerBytes(original);
    // Copied before clearing, because the same tool object plays the file and would append its
    // calls to the live ones.
    const auto liveCalls = tool->Calls;
    tool->Calls.clear();
    TPaintForm* blank = NewDocument(160, 100);
    // Without this check the comparison below could succeed on two empty layers.
    ASSERT_NE(painted, LayerBytes(blank)) << "the stroke painted nothing";
    blank->CloseDocument(true);
    std::vector<uint8_t> kinds;
    // Besides the new image and the brush, eight pointer samples are expected; hover moves or a
    // second brush record would show up here.
    for (const TCVEventRecordView& record : original->EventHolder()->Records())
        kinds.push_back(record.Kind);
    ASSERT_EQ(kinds, (std::vector<uint8_t> {ekNewImage, ekBrushDataEx, ekMouse, ekMouse, ekMouse, ekMouse, ekMouse,
                                            ekMouse, ekMouse, ekMouse}));

    const QString file = m_Home.filePath(QStringLiteral("stroke.cve"));
    ASSERT_TRUE(SaveEventFile(original, file));

    // Another brush, colour and tool before playing: the file brings its own
    // and playback puts these back afterwards.
    tool->Settings.Size = 40;
    // Differs from the painted colour in the green part, 0xFF against 0x50, which is what the
    // check after playback looks at.
    m_Colors.SetForegroundColor(TEngineColor(0x00FF00));
    tools->Manager->SelectTool(tiHand);
    TPaintForm* played = nullptr;
    CreateReplayDocument = [&] { played = NewDocument(160, 100); };
    // The same seed as before painting. If the generator ran on from its present state, random
    // parts of the brush could fall differently and the pixels would not match.
    RandomSeed(7);
    EXPECT_TRUE(PlayEventFile(file, false));
    ASSERT_NE(played, nullptr);
    // Comparing the original with itself would succeed without any playback.
    ASSERT_NE(played, original);
    const std::vector<uint8_t> replayed = LayerBytes(played);
    // Equal calls show that the samples arrived at the same image coordinates and in the same
    // order, so a pixel difference would have to come from the painting and not from the input.
    EXPECT_EQ(tool->Calls, liveCalls);
    // A count gives one readable number on failure, where comparing the vectors directly would
    // print their contents.
    size_t differing = 0;
    for (size_t i = 0; i < painted.size(); ++i)
        differing += replayed[i] != painted[i];
    EXPECT_EQ(differing, 0u) << "bytes of " << painted.size();
    EXPECT_EQ(m_Colors.Foreground().Green, 0xFF);
    EXPECT_EQ(tools->Manager->ActiveIndex(), tiHand);
    EXPECT_FALSE(SessionManager->EventPlayback());
    EXPECT_TRUE(EventManager->Recording);
    EXPECT_TRUE(m_Form->InterfaceEnabled());
    // store, new image, brush, eight samples, restore: twelve played, reported as eleven.
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_TRUE(Reports[0].startsWith(QStringLiteral("Es wurden 11 Events erfolgreich in "))) << Reports[0].toStdString();
    // The new document keeps the played records, which save again.
    EXPECT_EQ(played->EventHolder()->Count(), 12);
    EXPECT_EQ(played->EventHolder()->Protection(), epFree);
    // The tools are released before TearDown frees the managers they work with. The tool pointer
    // is not to be used after this.
    tools.reset();
}

TEST_F(EventCommandsTest, AProtectedFilesCopyStaysLockedUntilThePasswordIsGiven)
{
    tools = std::make_unique<ShellToolSetup>([](std::vector<std::string>* log) {
        StrokeLog = log;
        RegisterToolClass(tiBrush, [] { return std::unique_ptr<TCVGenericTool>(new StrokeTool(tiBrush, StrokeLog)); });
    });
    auto* tool = static_cast<StrokeTool*>(tools->Manager->Tool(tiBrush));
    TPaintForm* original = PaintedDocument(tool);
    const QString file = m_Home.filePath(QStringLiteral("locked.cve"));
    Mode = 2;
    // The save dialog's hook types this into both edits. The same member later serves as the
    // answer to the playback report, which is why it is emptied before the first replay.
    Password = QStringLiteral("Kennwort");
    ASSERT_TRUE(SaveEventFile(original, file));

    TPaintForm* played = nullptr;
    CreateReplayDocument = [&] { played = NewDocument(160, 100); };
    Password.clear(); // no entry: play-only stays
    EXPECT_TRUE(PlayEventFile(file, false));
    // Protection limits saving, not playing: the document is created and painted even without the
    // password.
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->EventHolder()->Protection(), epPassword);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_TRUE(Reports[0].contains(QStringLiteral("Kennwort für den")));
    EXPECT_TRUE(EventManager->ActiveEventsLocked());
    // The File menu keeps Save Events (and saving) off for the locked copy.
    EXPECT_TRUE(ShellSeams.MenuState.ActiveEventsLocked());
    // Having events and being allowed to save them are two separate answers; the lock does not
    // make the holder look empty.
    EXPECT_TRUE(ShellSeams.MenuState.HasSavableEvents());

    Password = QStringLiteral("Kennwort");
    CreateReplayDocument = [&] { played = NewDocument(160, 100); };
    // Plays into a second document, and played now points to that one. The active-window check
    // below therefore concerns the unlocked copy, not the locked one from before.
    EXPECT_TRUE(PlayEventFile(file, false));
    EXPECT_EQ(played->EventHolder()->Protection(), epFree);
    EXPECT_FALSE(EventManager->ActiveEventsLocked());
    tools.reset();
}

TEST_F(EventCommandsTest, AFileFromOutsidePlaysOnlyWhenConfirmedAndWhole)
{
    tools = std::make_unique<ShellToolSetup>();
    // A holder without a document is enough to write a file, which lets the test put in a record
    // that painting would not produce.
    TCVEventHolder holder;
    holder.AddRecord(ReplayNewImageEvent().MakeRecord());
    holder.AddRecord({ekMouse, QByteArray(16, '\0')});
    holder.AddRecord({ekMouse, QByteArray(3, '\0')}); // too short for a pointer sample
    const QString file = m_Home.filePath(QStringLiteral("outside.cve"));
    ASSERT_TRUE(WriteEventFile(holder, file, {}));
    int32_t created = 0;
    // Counts and opens nothing, so the counter tells exactly how many new-image records were
    // executed.
    CreateReplayDocument = [&] { ++created; };

    Agree = false;
    // The result is true although nothing was played: a declined question is not reported as a
    // failure.
    EXPECT_TRUE(PlayEventFile(file, true));
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(created, 0);
    // Files the program is handed (command line, drops, a second start)
    // come the same way.
    ShellSeams.History.PlayEventFile(file);
    EXPECT_EQ(Questions, 2);
    EXPECT_EQ(created, 0);

    Agree = true;
    std::vector<int32_t> errors;
    EventFileServices.ShowFileError = [&](int32_t code, const QString&) { errors.push_back(code); };
    // The question is answered with yes this time, but the short record makes the file be refused
    // with a message, which Return closes.
    EXPECT_TRUE(DriveModal([](QWidget* modal) { SendKey(modal, Qt::Key_Return); },
                           [&] { return PlayEventFile(file, true); }));
    EXPECT_EQ(created, 0); // refused before the first record
    EXPECT_TRUE(m_Form->InterfaceEnabled());

    // Through the program's own dialog the same file plays up to the bad record.
    EXPECT_TRUE(PlayEventFile(file, false));
    // The new-image record ran, so without the outside flag the bad record is met during playback
    // and not beforehand.
    EXPECT_EQ(created, 1);
    // Playback that ends at a bad record must still switch the session's flag off, or the program
    // would go on refusing to close.
    EXPECT_FALSE(SessionManager->EventPlayback());
    tools.reset();
}

TEST_F(EventCommandsTest, MissingFilesAndDurations)
{
    std::vector<QString> shown;
    // The result is inverted because a missing file makes PlayEventFile return false, unlike a
    // file the user declines. Return closes the message so that the call can come back.
    EXPECT_TRUE(DriveModal([&](QWidget* modal) {
        shown.push_back(modal->findChild<QLabel*>(QStringLiteral("Message")) ? QStringLiteral("x") : QString());
        SendKey(modal, Qt::Key_Return);
    }, [&] { return !PlayEventFile(m_Home.filePath(QStringLiteral("none.cve")), false); }));
    EXPECT_EQ(shown.size(), 1u);

    // Durations come in milliseconds and are rounded to whole seconds: 1400 gives 1 and 1600 gives
    // 2. One second takes the singular.
    EXPECT_EQ(FormatPlaybackDuration(800), QStringLiteral("1 Sekunde"));
    EXPECT_EQ(FormatPlaybackDuration(1400), QStringLiteral("1 Sekunde"));
    EXPECT_EQ(FormatPlaybackDuration(1600), QStringLiteral("2 Sekunden"));
    EXPECT_EQ(FormatPlaybackDuration(42000), QStringLiteral("42 Sekunden"));
    // 90000 ms is one and a half minutes, written with the system's decimal separator, so the
    // expected text is put together at run time. A whole number of minutes, as below, gets no
    // decimals.
    EXPECT_EQ(FormatPlaybackDuration(90000),
              QStringLiteral("1") + QLocale::system().decimalPoint() + QStringLiteral("5 Minuten"));
    EXPECT_EQ(FormatPlaybackDuration(120000), QStringLiteral("2 Minuten"));
}

TEST_F(EventCommandsTest, TheSaveOptionsDialog)
{
    // Without an image to embed the check box is disabled, yet GetEmbedFiles still answers true.
    TEventSaveOptionsForm form(m_Form.get(), false);
    EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.PasswordConfirmEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.PasswordEdit->isEnabled());
    EXPECT_FALSE(form.EmbedMiscDataCheckBox->isEnabled());
    EXPECT_TRUE(form.GetEmbedFiles());
    EXPECT_EQ(form.GetProtectionMode(), 0);
    form.ProtectionButtons->button(1)->click();
    EXPECT_EQ(form.GetProtectionMode(), 1);
    form.ProtectionButtons->button(2)->click();
    EXPECT_TRUE(form.PasswordEdit->isEnabled());
    EXPECT_FALSE(form.OKBtn->isEnabled()); // no password yet
    // Closed without a usable password: the file is still protected.
    EXPECT_EQ(form.GetProtectionMode(), 1);
    // The two entries differ in the last letter, so OK stays disabled until the confirmation is
    // corrected.
    form.PasswordEdit->setText(QStringLiteral("abc"));
    form.PasswordConfirmEdit->setText(QStringLiteral("abd"));
    EXPECT_FALSE(form.OKBtn->isEnabled());
    form.PasswordConfirmEdit->setText(QStringLiteral("abc"));
    EXPECT_TRUE(form.OKBtn->isEnabled());
    EXPECT_EQ(form.GetProtectionMode(), 2);
    // The form's answer for the password is a hash of the text, and the hash is taken from the
    // same wide-string function the test calls.
    EXPECT_EQ(form.GetPasswordHash(), HashWideString(QStringLiteral("abc")));

    TEventSaveOptionsForm withImage(m_Form.get(), true);
    EXPECT_TRUE(withImage.EmbedMiscDataCheckBox->isEnabled());
    withImage.EmbedMiscDataCheckBox->setChecked(false);
    EXPECT_FALSE(withImage.GetEmbedFiles());
}

TEST_F(EventCommandsTest, ClosingIsRefusedWhilePlaybackRuns)
{
    // The flag is set directly, with no file playing, because the close query is to depend on the
    // flag alone.
    SessionManager->SetEventPlayback(true);
    EXPECT_FALSE(m_Form->TntFormCloseQuery());
    // Switched off again so that the refusal does not last into the closing of the form at
    // teardown.
    SessionManager->SetEventPlayback(false);
}

} // namespace

namespace {

TEST_F(EventCommandsTest, TheBrushEngineTakesTheRecordedStampAndGradientWhilePlaying)
{
    TCVPresetContent stamp;
    stamp.Kind = pkImageStamp;
    stamp.Width = 4;
    stamp.Height = 2;
    stamp.FrameLayout = {2, 2, 0}; // frame height, width, count (the whole grid)
    // Four bytes a pixel for the 4 by 2 sheet, 32 bytes in all.
    stamp.Pixels = QByteArray(4 * 2 * 4, '\x11');
    EventServices.SetPlaybackPreset(stamp);
    TCVPaintCoreStampSheet sheet = PresetPaintCoreLink().GetStampSheet(true);
    ASSERT_TRUE(sheet.HasPixels());
    // The count of 0 in the layout is worked out from the grid: 4 / 2 = 2 columns and 2 / 2 = 1
    // row give two frames.
    EXPECT_EQ(sheet.FrameCount, 2);
    EXPECT_EQ(sheet.FrameWidth, 2);
    stamp.FrameLayout = {3, 2, 0}; // frames taller than the sheet
    EventServices.SetPlaybackPreset(stamp);
    // A frame height of 3 does not fit into a sheet 2 pixels high, so the engine gets a sheet
    // without pixels.
    EXPECT_FALSE(PresetPaintCoreLink().GetStampSheet(true).HasPixels());

    TCVPresetContent gradient;
    gradient.Kind = pkGradient;
    gradient.GradientKind = gkSegments;
    // One segment covers the whole range from 0 to 1 with its midpoint at 0.5, running from opaque
    // red to opaque blue.
    gradient.Segments = {{0.0f, 0.5f, 1.0f, {1, 0, 0, 1}, {0, 0, 1, 1}, gbLinear}};
    EventServices.SetPlaybackPreset(gradient);
    // Two pixels of three bytes each. Index 2 is the red byte of the first pixel, and index 3 is
    // the blue byte of the second.
    uint8_t row[3 * 2] = {};
    ASSERT_TRUE(PresetPaintCoreColors().RenderGradient(row, 2, true));
    EXPECT_EQ(row[2], 255); // red at the start (blue, green, red)
    EXPECT_EQ(row[3], 255); // blue at the end
    EXPECT_EQ(FillLayerFormServices.PlaybackGradient(), EventManager->PlaybackData().Gradient());
    // No playback was started here that would release the presets at its end, so the test does it.
    EventManager->PlaybackData().ReleaseAll();
}

} // namespace
