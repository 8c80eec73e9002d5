// Mouse events go through the window system, as real input does, so that the
// mouse device and the input road see them.
#define QTEST_QPA_MOUSE_HANDLING
#include "FactoryProgram.h"

#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/MessageManager.h"
#include "history/EventBrushDataExEvent.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventMouseEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventServices.h"
#include "presets/ColorManager.h"
#include "shell/EventWiring.h"
#include "shell/FatalErrorFormUnit.h"
#include "files/CVDDocument.h"
#include "files/CVDWriters.h"
#include "history/EventPresetDataEvent.h"
#include "presets/CapturedLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetServices.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellWiring.h"
#include "shell/StartupSequence.h"
#include "tools/InputControllerManager.h"

#include <QTest>

namespace {

// A brush-like tool: at the start of a stroke it names its paper and records
// its brush, and it commits every pointer sample it acts on.
class RecordingTool : public LoggingTool
{
public:
    using LoggingTool::LoggingTool;
    // Leaves two records ahead of the first sample, paper and then brush. The test relies on this
    // order when it reads the brush at index 1 and the samples from index 2 on.
    void RecordStrokeStart() override
    {
        if (EventManager == nullptr || !EventManager->Recording)
            return;
        TCVPresetInfoEvent paper;
        paper.SetPresetName(pkPaper, QStringLiteral("Leinwand"));
        RecordEvent(&paper);
        TCVBrushSettings settings;
        // Defaults first, then the one value that the test looks for in the record. Size 42 shows
        // that the captured settings were stored and not the defaults.
        InitBrushSettings(settings);
        settings.Size = 42;
        TCVBrushDataExEvent brush;
        brush.CaptureBrush(settings);
        RecordEvent(&brush);
    }
    void MouseDown(TCVDocumentWindow* w, const TCVToolInput& input) override
    {
        // Committed here for the live press and for the played one alike; the event manager's
        // Recording flag decides whether a record results.
        InputControllerManager->CommitMouseEvent();
        Points.push_back({input.ImageX, input.ImageY});
        Dragging = true;
        LoggingTool::MouseDown(w, input);
    }
    void MouseMove(TCVDocumentWindow* w, const TCVToolInput& input) override
    {
        // Hover moves are committed too: the pointer event itself keeps them out.
        InputControllerManager->CommitMouseEvent();
        // Hover moves are left out, so Points holds exactly the samples of the stroke and can be
        // compared with the recorded ones.
        if (Dragging)
            Points.push_back({input.ImageX, input.ImageY});
        LoggingTool::MouseMove(w, input);
    }
    void MouseUp(TCVDocumentWindow* w, const TCVToolInput& input) override
    {
        InputControllerManager->CommitMouseEvent();
        Points.push_back({input.ImageX, input.ImageY});
        Dragging = false;
        LoggingTool::MouseUp(w, input);
    }
    std::vector<QPoint> Points;
    bool Dragging = false;
};

// Hands the log from the setup callback to the tool factory, whose lambda captures nothing.
std::vector<std::string>* RecordingLog = nullptr;

// The shell with input devices, colours and an event manager, but without a paint core: the tool
// here notes its samples and paints nothing.
class EventWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallShellWiring();
        InstallMessageEventFilter();
        InputControllerManager = &m_Input;
        // The devices must exist before a test sends its first mouse event, as the tool commits
        // its samples through this manager.
        m_Input.CreateDevices();
        ColorManager = &m_Colors;
        CreateEventManager();
    }
    void TearDown() override
    {
        FreeEventManager();
        ColorManager = nullptr;
        ShellFixture::TearDown();
        // Left in place until the shell is down, since closing windows can still lead to input
        // code. The manager is a member and outlives this call.
        InputControllerManager = nullptr;
        EventServices = TCVEventServices {};
    }

    TCVInputControllerManager m_Input;
    TCVColorManager m_Colors;
};

TEST_F(EventWiringTest, APaintedStrokeIsRecordedAndPlaysBackThroughTheSameRoad)
{
    ShellToolSetup tools([](std::vector<std::string>* log) {
        RecordingLog = log;
        RegisterToolClass(tiBrush, [] { return std::unique_ptr<TCVGenericTool>(new RecordingTool(tiBrush, RecordingLog)); });
    });
    TPaintForm* window = NewDocument(200, 100);
    ASSERT_NE(window, nullptr);
    // Events sent through the window system need a window that is shown, or the stroke would not
    // arrive.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Form.get()));
    TCVEventHolder* holder = window->EventHolder();
    ASSERT_NE(holder, nullptr);
    // Removes whatever opening the document has recorded, so the indexes below count from the
    // stroke's own first record.
    holder->Clear();
    auto* tool = static_cast<RecordingTool*>(tools.Manager->Tool(tiBrush));
    m_Colors.SetForegroundColor(TEngineColor(0x112233));

    TFGERotableImageViewer* view = window->FGE();
    const QPoint point = view->rect().center();
    QTest::mouseMove(view, point + QPoint(-3, 0)); // a move before the press is not recorded
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, point);
    QTest::mouseMove(view, point + QPoint(4, 2));
    QTest::mouseMove(view, point + QPoint(8, 3));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, point + QPoint(8, 3));
    QTest::mouseMove(view, point + QPoint(9, 9)); // nor one after the release
    // Press, two moves and release. The moves before and after the stroke are missing here because
    // the tool was not dragging.
    ASSERT_EQ(tool->Points.size(), 4u);

    // Paper, brush and four samples. The size is asserted because the records are then read by
    // index.
    ASSERT_EQ(holder->Count(), 6);
    std::vector<uint8_t> kinds;
    for (const TCVEventRecordView& record : holder->Records())
        kinds.push_back(record.Kind);
    EXPECT_EQ(kinds, (std::vector<uint8_t> {ekPresetInfo, ekBrushDataEx, ekMouse, ekMouse, ekMouse, ekMouse}));
    TCVBrushDataExEvent brush;
    brush.ReadData(reinterpret_cast<const uint8_t*>(holder->GetRecord(1).Data.constData()), holder->GetRecord(1).Size());
    EXPECT_EQ(brush.Brush.Size, 42);
    // The tool passed no colour to the event, so this one comes from the colour manager: 0x112233
    // has red 0x11 and blue 0x33.
    EXPECT_EQ(brush.Foreground.Red, 0x11);
    EXPECT_EQ(brush.Foreground.Blue, 0x33);
    const uint8_t actions[] = {maPress, maMove, maMove, maRelease};
    // Shift in the event's codes; the test's moves carry no modifiers.
    const uint8_t modifiers[] = {4, 0, 0, 4};
    std::vector<QPoint> recorded;
    // The samples follow the paper and the brush, so sample i is record i + 2.
    for (int32_t i = 0; i < 4; ++i) {
        TCVMouseEvent sample;
        const TCVEventRecordView record = holder->GetRecord(i + 2);
        sample.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        EXPECT_EQ(sample.Action, actions[i]);
        EXPECT_EQ(sample.Modifiers, modifiers[i]);
        EXPECT_EQ(sample.Tool, tiBrush);
        EXPECT_EQ(sample.Button, 0);
        recorded.push_back({sample.X, sample.Y});
    }
    // The records hold the same image coordinates that the tool received, not positions in the
    // window.
    EXPECT_EQ(recorded, tool->Points);

    // Played back: the same samples reach the tool, and nothing is recorded.
    const std::vector<TCVEventRecord> records = holder->CopyRecords();
    tool->Points.clear();
    tools.Log.clear();
    // Another tool is chosen on purpose: playback has to bring back the brush from the tool stored
    // in each sample.
    tools.Manager->SelectTool(tiHand);
    // Both switches are set before the first event runs. With Recording left on, the tool would
    // commit the played samples into the same holder again.
    SessionManager->SetEventPlayback(true);
    EventManager->Recording = false;
    EventManager->RegisterEventClasses();
    // The event objects are looked up by kind, so they must be created before the loop, and the
    // classes must be registered before that.
    EventManager->Accessor().CreateAll();
    for (const TCVEventRecord& record : records) {
        TCVGenericEventObject* event = EventManager->Accessor().FindByKind(record.Kind);
        ASSERT_NE(event, nullptr);
        EventManager->LastEvent = event;
        // The data is read before Execute, as the event acts on the fields it has just decoded.
        event->ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        event->Execute();
    }
    // The event pointers from the loop are not to be used after this.
    EventManager->Accessor().ReleaseAll();
    SessionManager->SetEventPlayback(false);
    EventManager->Recording = true;
    // The hand tool was active before, so this proves that the samples carried their tool with
    // them.
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush);
    EXPECT_EQ(tool->Points, recorded);
    // Unchanged records show that the replay added nothing to the holder.
    EXPECT_EQ(holder->CopyRecords(), records);
    EXPECT_EQ(m_Colors.Foreground().Red, 0x11);
    window->CloseDocument(true);
}

TEST_F(EventWiringTest, TheActiveWindowsHolderAndItsProtection)
{
    TPaintForm* first = NewDocument(20, 20);
    ASSERT_NE(first, nullptr);
    // The event manager follows the active window and answers with that document's own holder, not
    // a copy.
    EXPECT_EQ(EventManager->ActiveHolder(), first->EventHolder());
    EXPECT_FALSE(EventManager->ActiveEventsLocked());
    // Play-only locks the events without a password, hence the hash of 0.
    first->EventHolder()->SetProtection(epPlayOnly, 0);
    EXPECT_TRUE(EventManager->ActiveEventsLocked());
    EXPECT_EQ(SeamCall<uint8_t>(ShellSeams.History.EventProtectionState, 0, first->EventHolder()), epPlayOnly);

    // The crash report's event dump takes the holder's records as they are.
    first->EventHolder()->AddRecord({ekPaperColor, QByteArray("\1\2\3", 3)});
    const std::vector<TCVEventDumpRecord> dump = EventHolderRecords(first->EventHolder());
    ASSERT_EQ(dump.size(), 1u);
    EXPECT_EQ(dump[0].Kind, ekPaperColor);
    EXPECT_EQ(dump[0].Data, QByteArray("\1\2\3", 3));
    first->CloseDocument(true);
    // Lets pending events run, so that the closed window is gone before the manager is asked for
    // its holder.
    QCoreApplication::processEvents();
    EXPECT_EQ(EventManager->ActiveHolder(), nullptr);
}

// The program's own start-up over the factory content: the event manager
// exists with its classes, and the event-file writer's preset lookup finds
// every kind of preset in the libraries.
TEST(EventStartupTest, TheStartedProgramRecordsAndFindsItsPresets)
{
    QTemporaryDir home;
    FactoryProgram program(home.filePath(QStringLiteral("profile")));
    {
        program.Start();
        ASSERT_NE(EventManager, nullptr);
        // Nothing in this test registers classes, so the count shows that the start-up itself has
        // done it.
        EXPECT_EQ(EventManager->Accessor().RegisteredCount(), 38);

        // Filled after Start because the array copies the global library pointers as they are at
        // this moment. The order must follow the preset kinds, since kind - 1 is used as the
        // index.
        const TCVGenericPresetLibrary* libraries[] = {PaperLibrary, CapturedLibrary, GradientLibrary,
                                                      ImageStampLibrary, CustomShapeLibrary};
        // Shared by all the calls in the loop: it remembers which preset of each kind was last
        // written, and that is what makes a repeated lookup return nothing.
        std::array<uint32_t, 5> keys {};
        for (uint8_t kind = pkPaper; kind <= pkCustomShape; ++kind) {
            SCOPED_TRACE(int(kind));
            const TCVGenericPresetLibrary* library = libraries[kind - 1];
            ASSERT_GT(library->GetCount(), 0);
            TCVPresetInfoEvent info;
            info.SetPresetName(kind, library->GetItem(0)->Name);
            // The writer turns a record that merely names a preset into one that holds its
            // content. A result is expected because this kind has no key yet.
            const auto first = TCVPresetDataEvent::FromPresetInfo(info.MakeRecord(), keys);
            ASSERT_TRUE(first.has_value());
            EXPECT_EQ(first->Kind, ekPresetData);
            TCVPresetDataEvent data;
            data.ReadData(reinterpret_cast<const uint8_t*>(first->Data.constData()), first->Size());
            // Reading the record back shows that content of the right library was packed, not just
            // some preset.
            EXPECT_EQ(data.Content().Kind, kind);
            // The same preset again writes nothing; an id no preset has names
            // the first preset, which was just written.
            EXPECT_FALSE(TCVPresetDataEvent::FromPresetInfo(info.MakeRecord(), keys).has_value());
            info.SetPreset(kind, 0x5EEDBEEFu);
            EXPECT_FALSE(TCVPresetDataEvent::FromPresetInfo(info.MakeRecord(), keys).has_value());
        }
    }
    EXPECT_TRUE(program.Close());
    // Finish follows Close and ends with the event manager freed, which the next check confirms.
    program.Finish();
    EXPECT_EQ(EventManager, nullptr);
    EventServices = TCVEventServices {};
}

} // namespace
