// Mouse events go through the window system, as real input does, so that the
// application-wide message dispatcher and the mouse device see them.
#define QTEST_QPA_MOUSE_HANDLING
#include "ShellTestSupport.h"

#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "files/CVDReaders.h"
#include "files/CVDWriters.h"
#include "foundation/ProgressBarManager.h"
#include "presets/PresetServices.h"
#include "foundation/MessageManager.h"
#include "shell/ShellWiring.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "support/ModalDriver.h"

#include <QDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Runs the shell with its real wiring installed and checks that calls cross it: mouse input to the
// active tool, start-up steps to tools and devices, memory and busy queries to the window and
// session, and saving to the document files. SetUp fills the seams the base fixture has just
// emptied and puts m_Input behind the global InputControllerManager. Tests that put their own
// managers or hooks in the globals undo that before their locals die.
class ShellWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the base SetUp empties ShellSeams and would wipe out the wiring.
        ShellFixture::SetUp();
        InstallShellWiring();
        InstallMessageEventFilter();
        InputControllerManager = &m_Input;
        m_Input.CreateDevices();
    }
    void TearDown() override
    {
        // The window goes while InputControllerManager still points at m_Input, because closing a
        // document window takes it from the input devices.
        ShellFixture::TearDown();
        InputControllerManager = nullptr;
        PresetServices = TCVPresetServices {};
        CVDProgress = TCVDProgressHooks {};
        CVDSaveHooks = TCVDSaveHooks {};
        // SessionPresets is not among the globals the hook table listener restores, so without
        // this loop its entries would carry over into the next test.
        for (TSessionPresetAccess& access : SessionPresets)
            access = TSessionPresetAccess {};
    }

    TCVInputControllerManager m_Input;
};

// Looks for an exact entry anywhere in the log, whatever its position or count, so callers clear
// the log before the step they want to check.
bool Logged(const std::vector<std::string>& log, const char* entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

} // namespace

TEST_F(ShellWiringTest, APressOverTheViewReachesTheActiveToolThroughTheToolManager)
{
    ShellToolSetup tools;
    TPaintForm* window = NewDocument(200, 100);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Form.get()));
    // Activating the window made it the input devices' window.
    EXPECT_EQ(m_Input.ActiveForm(), static_cast<TCVDocumentWindow*>(window));
    TFGERotableImageViewer* view = window->FGE();
    const QPoint point = view->rect().center();
    QTest::mouseMove(view, point);
    // Drops what the positioning move logged, so that a "0:move" found below comes from the drag
    // of 4 by 2 pixels.
    tools.Log.clear();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseMove(view, point + QPoint(4, 2));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, point + QPoint(4, 2));
    EXPECT_TRUE(Logged(tools.Log, "0:down"));
    EXPECT_TRUE(Logged(tools.Log, "0:move"));
    EXPECT_TRUE(Logged(tools.Log, "0:up"));
    // The view shows the active tool's cursor.
    EXPECT_EQ(ControlCursor(view), tools.Tool(tiBrush)->Cursor);

    // A tool that cannot act gets no press, and the view shows the no-action cursor.
    tools.Tool(tiBrush)->Acts = false;
    // The first press left "0:down" in the log, which would make the check below fail.
    tools.Log.clear();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_FALSE(Logged(tools.Log, "0:down"));
    EXPECT_EQ(ControlCursor(view), crNoAction);

    // Closing the window takes it from the input devices.
    window->CloseDocument(true);
    EXPECT_EQ(m_Input.ActiveForm(), nullptr);
}

TEST_F(ShellWiringTest, StartUpStepsCreateTheToolsWithTheirMenusAndTheDevices)
{
    // A fresh manager, so that the count below comes from the seam's CreateDevices and not from
    // the call in SetUp. The global is set first because the seam works on whatever manager it
    // points to.
    TCVInputControllerManager input;
    InputControllerManager = &input;
    TCVToolManager manager;
    ToolManager = &manager;
    ShellSeams.Tools.CreateDevices();
    EXPECT_EQ(input.DeviceCount(), 2); // the mouse and the tablet
    m_Form->CreateTools();
    ASSERT_EQ(manager.Count(), ToolCount);
    EXPECT_EQ(manager.ActiveIndex(), tiBrush);
    const std::pair<int32_t, const char*> menus[] = {
        {tiZoom, "ZoomToolPopupMenu"},         {tiBrush, "BrushToolPopupMenu"},
        {tiLasso, "SelectionToolPopupMenu"},   {tiMagicWand, "SelectionToolPopupMenu"},
        {tiShapeSelection, "SelectionToolPopupMenu"},
    };
    for (const auto& [index, name] : menus) {
        ASSERT_NE(manager.Tool(index)->PopupMenu(), nullptr) << name;
        EXPECT_EQ(manager.Tool(index)->PopupMenu()->objectName(), QString::fromLatin1(name));
    }
    EXPECT_EQ(manager.Tool(tiEraser)->PopupMenu(), nullptr);
    // The tool-changed handler reaches the main window.
    ShellSeams.Tools.InstallToolChangedHandler(m_Form.get());
    // Starts counting after the tools exist, so the one expected call is the change to tiHand. The
    // seam is replaced after the handler was installed, so the handler must look it up at the time
    // of the change.
    int synced = 0;
    ShellSeams.Palettes.SyncToolPalettes = [&] { ++synced; };
    manager.SelectTool(tiHand);
    EXPECT_EQ(synced, 1);
    // Both managers are locals that die at the end of this test, while the window lives until
    // TearDown. The globals must let go of them here, and m_Input takes its place again for the
    // teardown.
    manager.OnChange = nullptr;
    ToolManager = nullptr;
    InputControllerManager = &m_Input;
}

TEST_F(ShellWiringTest, TheMemoryGuardsAndTheBusyFlagsGoThroughTheMainWindow)
{
    TPaintForm* window = NewDocument(100, 50);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(AvailableMemoryHook);
    // The room left counts the swap disk's free space, which other programs
    // change between two readings: equal within a margin.
    EXPECT_NEAR(double(AvailableMemoryHook()), double(m_Form->FGEMemoryManager()->GetAvailableBytes()),
                double(int64_t(64) << 20));
    // For this document of 100 by 50 the estimate is 15000, three for each pixel.
    EXPECT_EQ(EstimateMemoryForCommand(5, 0), 3 * 100 * 50);
    // The tools' busy flag is the session's.
    EXPECT_FALSE(ShellSeams.Session.IsToolOperationBusy());
    // Set through the tool host and read through the seams, then reset through the seam and read
    // from SessionManager, so both directions must reach the same state.
    GetToolHost()->SetToolBusy(true);
    GetToolHost()->SetToolDragging(true);
    EXPECT_TRUE(ShellSeams.Session.IsToolOperationBusy());
    EXPECT_TRUE(ShellSeams.Session.IsPointerDragBusy());
    ShellSeams.Session.ResetBusyState();
    EXPECT_FALSE(SessionManager->ToolOperationBusy());
    EXPECT_FALSE(SessionManager->PointerDragBusy());
    window->CloseDocument(true);
}

TEST_F(ShellWiringTest, TheActiveDocumentWindowIsSavedThroughTheDocumentFilesWithProgressAndErrors)
{
    TCVProgressBarManager progress;
    WireProgressBarManager(progress);
    progress.Enable();
    std::vector<int32_t> targets;
    // Keeps the wired lookup so the recording wrapper can pass the call on; calling
    // progress.Hooks.FindTarget inside the wrapper would call the wrapper itself.
    const auto findTarget = progress.Hooks.FindTarget;
    progress.Hooks.FindTarget = [&](int32_t documentId) {
        targets.push_back(documentId);
        return findTarget(documentId);
    };
    ProgressBarManager = &progress;
    TPaintForm* window = CreateDocumentWindow(m_Form.get(), QStringLiteral("picture"), 16, false, QStringLiteral("Neu"),
                                              TCVPaperColor {0x10, 0x20, 0x30}, 2, 72, 12);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(GetActiveDocumentForm(), window);
    window->AddGuide(5, kGuideHorizontal);
    QTemporaryDir folder;
    QString fileName = folder.filePath(QStringLiteral("picture.cvd"));
    // Captures fileName by reference, so assigning a new path later redirects the next save
    // without installing another hook.
    CVDSaveHooks.CurrentFileName = [&] { return fileName; };
    // The format question answers itself: the compatible form.
    CVDSaveHooks.AskCompatibility = [] { return true; };

    EXPECT_EQ(SaveNativeDocument(), 0);
    EXPECT_FALSE(targets.empty());
    EXPECT_FALSE(progress.Active());
    TCVDFileReader reader(fileName);
    ASSERT_TRUE(reader.Load());
    const std::unique_ptr<TCVDDocument> read = reader.TakeDocument();
    EXPECT_EQ(read->Document()->Width(), 16);
    EXPECT_EQ(read->Document()->Height(), 12);
    EXPECT_EQ(read->PaperColor(), (TCVPaperColor {0x10, 0x20, 0x30}));
    ASSERT_EQ(read->Guides().size(), 1u);
    // The guide went in as position 5, then direction; the stored record has the direction first.
    EXPECT_EQ(read->Guides()[0], (TCVDGuide {kGuideHorizontal, 5}));

    // A file that cannot be written is reported through the error dialogs.
    fileName = folder.filePath(QStringLiteral("missing/picture.cvd"));
    bool reported = false;
    // The save blocks while its error dialog is open. The callback gets that dialog and rejects
    // it, which lets SaveNativeDocument return; reported shows that a dialog did appear.
    const int32_t result = DriveModal(
        [&](QWidget* modal) {
            reported = true;
            static_cast<QDialog*>(modal)->reject();
        },
        [] { return SaveNativeDocument(); });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(reported);
    // The hook refers to fileName and the global to progress, both locals, so they are cleared
    // before the window closes and the test returns.
    CVDSaveHooks.CurrentFileName = nullptr;
    ProgressBarManager = nullptr;
    window->CloseDocument(true);
}
