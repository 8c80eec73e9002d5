// The eraser, the clone-stamp tool, the dropper and the perspective-grid
// tool used with the mouse in real document windows: the pointer goes through
// the window system, the input devices and the tool manager to the tool, and
// the brush engine paints the window's active layer.

#include "ShellTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Utils.h"
#include "engine/viewer/FGE_GridOverlay.h"
#include "foundation/MessageManager.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "presets/BrushLib.h"
#include "shell/PaintingToolsWiring.h"
#include "shell/ShellWiring.h"
#include "tools/BrushTool.h"
#include "tools/BrushToolCursorManager.h"
#include "tools/EraserTool.h"
#include "tools/InputControllerManager.h"
#include "tools/VanishingGridTool.h"
#include "tools/StampTool.h"

#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

namespace {

// Polls the two signs of pending work, points still queued in the paint core and a busy tool
// operation, and lets the event loop run for 5 ms between checks so that timers and queued events
// can finish the stroke. After 20 seconds it returns without failing, so a hung stroke shows up in
// the caller's own expectations.
void WaitForStrokeEnd()
{
    QElapsedTimer timer;
    timer.start();
    while ((PaintCore->PointsHolder->Points->Count() > 0 || SessionManager->ToolOperationBusy())
           && timer.elapsed() < 20000)
        QTest::qWait(5);
}

// Reads the fourth byte of the layer's own pixel, not of the composite. The buffer starts as
// zeros, so a read that writes nothing would look fully erased.
uint8_t Alpha(TCVLayer* layer, int32_t x, int32_t y)
{
    uint8_t pixel[4] = {0, 0, 0, 0};
    ReadBitmapPixel(x, y, layer->Bitmap(), pixel);
    return pixel[3];
}

uint8_t Blue(TCVLayer* layer, int32_t x, int32_t y)
{
    uint8_t pixel[4] = {0, 0, 0, 0};
    ReadBitmapPixel(x, y, layer->Bitmap(), pixel);
    return pixel[0];
}

// Runs the painting tools against a live shell. A test opens a document, selects a tool through
// the global ToolManager, drags with Stroke and then reads pixels, history or overlay state. The
// globals are raw pointers to objects owned here, so SetUp and TearDown must keep the two in step.
class PaintingToolsWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The three link structures are global. They are copied before the wiring is installed, so
        // that TearDown can put back what was there before this test.
        m_Library = BrushToolLibraryLink;
        m_ShellLink = BrushToolShellLink;
        m_Grid = PerspectiveGridLink;
        InstallShellWiring();
        InstallMessageEventFilter();
        SessionManager->SetApplicationState(asRunning);
        ShellSeams.Presets.CreatePaintCore();
        m_Input = std::make_unique<TCVInputControllerManager>();
        InputControllerManager = m_Input.get();
        m_Input->CreateDevices();
        m_Tools = std::make_unique<TCVToolManager>();
        // The global is set before CreateTools, so code that runs while the tools are being made
        // can already reach the manager.
        ToolManager = m_Tools.get();
        ToolManager->CreateTools();
    }
    void TearDown() override
    {
        // A stroke still in progress must end while its document exists, because the windows are
        // deleted next.
        if (PaintCore != nullptr)
            WaitForStrokeEnd();
        for (QMdiSubWindow* sub : m_Form->MdiArea()->subWindowList())
            delete sub;
        // Delivers events left over from the deleted windows while the tool and input managers are
        // still alive to receive them.
        QCoreApplication::processEvents();
        // Each global is cleared before its object is destroyed, so nothing that runs during
        // destruction finds a dangling pointer.
        ToolManager = nullptr;
        m_Tools.reset();
        InputControllerManager = nullptr;
        m_Input.reset();
        ShellSeams.Presets.FreePaintCore();
        ViewUpdateHook = nullptr;
        TCVBrushToolCursorManager::CurrentTip = nullptr;
        TCVBrushToolCursorManager::CurrentBrushSize = nullptr;
        BrushToolLibraryLink = m_Library;
        BrushToolShellLink = m_ShellLink;
        PerspectiveGridLink = m_Grid;
        ShowStampToolMessage = nullptr;
        UnregisterToolClasses();
        ShellFixture::TearDown();
    }

    TPaintForm* OpenDocument(int32_t width = 96, int32_t height = 64)
    {
        TPaintForm* form = NewDocument(width, height);
        EXPECT_NE(nullptr, form);
        m_Input->SetActiveForm(form);
        // Without tracking, Qt delivers move events to a widget only while a button is down, and
        // Stroke moves to its first point before pressing.
        form->FGE()->setMouseTracking(true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form->FGE()));
        return form;
    }

    // An opaque 32-bit layer of one colour over the whole document, active.
    TCVLayer* AddOpaqueLayer(TPaintForm* form, uint32_t argb)
    {
        EXPECT_TRUE(AddBitmapLayer(form->Context(), QStringLiteral("Farbe"), form->Document()->Width(),
                                   form->Document()->Height(), 3, argb, -1, 255, 0, bmBlend, false));
        return GetActiveLayer(form->Context());
    }

    // Converts image coordinates to the logical widget coordinates QTest expects. ImageToControl's
    // result is divided by the device pixel ratio and truncated: a control x of 45 at ratio 1.5
    // gives 30.
    static QPoint At(TPaintForm* form, int32_t x, int32_t y)
    {
        const QPoint control = form->FGE()->ImageToControl(QPoint(x, y));
        const double ratio = form->FGE()->DevicePixelRatio();
        return QPoint(int32_t(control.x() / ratio), int32_t(control.y() / ratio));
    }

    // Presses at the first point, moves through the others and releases at the last, so the list
    // needs at least one point. A single point makes a plain click, which the stamp tests use with
    // Alt to set the source. The modifiers go with the press and release, not with the moves. On
    // return the stroke has normally been painted, so callers can read pixels at once.
    void Stroke(TPaintForm* form, std::initializer_list<QPoint> imagePoints, Qt::KeyboardModifiers keys = {})
    {
        QWidget* view = form->FGE();
        const QPoint first = At(form, imagePoints.begin()->x(), imagePoints.begin()->y());
        QTest::mouseMove(view, first);
        QTest::mousePress(view, Qt::LeftButton, keys, first);
        QPoint last = first;
        for (auto it = imagePoints.begin() + 1; it != imagePoints.end(); ++it) {
            last = At(form, it->x(), it->y());
            QTest::mouseMove(view, last);
        }
        QTest::mouseRelease(view, Qt::LeftButton, keys, last);
        WaitForStrokeEnd();
    }

    std::unique_ptr<TCVInputControllerManager> m_Input;
    std::unique_ptr<TCVToolManager> m_Tools;
    TCVBrushToolLibraryLink m_Library;
    TCVBrushToolShellLink m_ShellLink;
    TCVPerspectiveGridLink m_Grid;
};

TEST_F(PaintingToolsWiringTest, TheEraserClearsTheLayerBySizeEdgeAndImpasto)
{
    TPaintForm* form = OpenDocument(120, 90);
    ToolManager->SelectTool(tiEraser);
    auto* eraser = dynamic_cast<TCVEraserTool*>(ToolManager->ActiveTool());
    ASSERT_NE(nullptr, eraser);
    TCVUndoRedoManager* history = GetDocumentUndoManager(form);

    struct Case
    {
        int32_t Size;
        bool Soft;
        bool Impasto;
    };
    // The order matters, because the checks after the loop use the index: 0 is narrow and hard, 1
    // wide and hard, 2 wide and soft, 3 wide and hard with impasto.
    const Case cases[] = {{8, false, false}, {40, false, false}, {40, true, false}, {40, false, true}};
    std::vector<int32_t> coverage; // summed erasure along a cut across the stroke
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        // A fresh opaque layer for each case makes erasure start from alpha 255, untouched by the
        // stroke before.
        TCVLayer* layer = AddOpaqueLayer(form, 0xFFC83214);
        eraser->SetSize(c.Size);
        eraser->SetSoft(c.Soft);
        eraser->SetImpasto(c.Impasto);
        // Counted after the layer has been added, so the difference of one belongs to the stroke
        // alone.
        const int32_t steps = history->StepCount();
        Stroke(form, {{10, 45}, {40, 45}, {70, 45}, {110, 45}});
        EXPECT_EQ(steps + 1, history->StepCount());
        EXPECT_EQ(QStringLiteral("Radierer"), history->GetStep(history->CurrentIndex())->Caption);
        EXPECT_LT(Alpha(layer, 60, 45), 128) << c.Size << (c.Soft ? " soft" : " hard"); // on the path
        EXPECT_EQ(255, Alpha(layer, 60, 5)); // far away
        // Only the eraser with impasto on gives the layer relief data.
        EXPECT_EQ(c.Impasto, layer->HasImpasto());
        // Adds up the lost alpha down column 60, which the horizontal stroke crosses. A fully
        // erased pixel adds 255, so a clean band of 8 rows would give 2040 and one of 40 rows
        // 10200.
        int32_t erased = 0;
        for (int32_t y = 0; y < 90; ++y)
            erased += 255 - Alpha(layer, 60, y);
        coverage.push_back(erased);
    }
    // A wider eraser clears more; the two edges (profiles 0 and 4) differ.
    EXPECT_GT(coverage[1], coverage[0] * 2);
    EXPECT_NE(coverage[1], coverage[2]);
    // The impasto mode does not change the colour erased.
    EXPECT_EQ(coverage[1], coverage[3]);
}

TEST_F(PaintingToolsWiringTest, TheStampClonesWithinTheDocumentAfterAnAltClickAndWarnsWithoutOne)
{
    TPaintForm* form = OpenDocument();
    TCVLayer* layer = GetActiveLayer(form->Context());
    // A dark line at the top, painted with the brush.
    Stroke(form, {{10, 10}, {40, 10}, {80, 10}});
    // The later checks tell a copied line from untouched paper by the blue value, so the line must
    // be dark and the target area still at 255.
    ASSERT_LT(Blue(layer, 45, 10), 128);
    ASSERT_EQ(255, Blue(layer, 45, 40));

    ToolManager->SelectTool(tiStamp);
    // Without a source point since the activation: nothing is painted and
    // the message form comes up at the release.
    QStringList shown;
    // Looks for a modal window every 10 ms, collects its label texts and closes it. It names
    // itself to start the next timer, hence std::function instead of auto.
    std::function<void()> closeMessage = [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (QLabel* label : modal->findChildren<QLabel*>())
                shown << label->text();
            modal->close();
        } else {
            QTimer::singleShot(10, closeMessage);
        }
    };
    // Started before the stroke because the message opens during the release, and a modal form can
    // hold up Stroke until it is closed.
    QTimer::singleShot(10, closeMessage);
    const int32_t steps = GetDocumentUndoManager(form)->StepCount();
    Stroke(form, {{45, 40}, {50, 40}, {55, 40}});
    EXPECT_EQ(steps, GetDocumentUndoManager(form)->StepCount());
    EXPECT_EQ(255, Blue(layer, 50, 40));
    EXPECT_TRUE(shown.join(QLatin1Char(' ')).contains(QStringLiteral("Quellpunkt")));
    // The refused stroke must also leave the busy states cleared, or later input would be held
    // back.
    EXPECT_FALSE(SessionManager->ToolOperationBusy());
    EXPECT_FALSE(SessionManager->PointerDragBusy());

    // Alt-click on the line, then a drag 30 pixels lower copies the line there.
    Stroke(form, {{45, 10}}, Qt::AltModifier);
    EXPECT_TRUE(PaintCore->GetClone()->HasSourceOffset());
    Stroke(form, {{45, 40}, {50, 40}, {55, 40}});
    // Still measured from the count before the refused stroke, so neither that stroke nor the
    // Alt-click may add a step.
    EXPECT_EQ(steps + 1, GetDocumentUndoManager(form)->StepCount());
    EXPECT_EQ(QStringLiteral("Stempel-Werkzeug"),
              GetDocumentUndoManager(form)->GetStep(GetDocumentUndoManager(form)->CurrentIndex())->Caption);
    // The source (45, 10) is paired with the drag's start (45, 40), so the target (50, 40) takes
    // its colour from (50, 10), on the dark line.
    EXPECT_LT(Blue(layer, 50, 40), 128);
    EXPECT_EQ(255, Blue(layer, 50, 60));
    // Leaving the stamp checks other tools' clone strokes again.
    ToolManager->SelectTool(tiBrush);
    EXPECT_EQ(1, PaintCore->CloneCheck);
}

TEST_F(PaintingToolsWiringTest, TheBrushToolsCloneSourceComesBackAfterTheStamp)
{
    TPaintForm* first = OpenDocument();
    TPaintForm* second = OpenDocument();
    // Set while the stamp is not active, so this is the source that must return when the stamp is
    // left.
    ShellSeams.MenuState.SetCloneSourceForm(first);
    EXPECT_EQ(first, ShellSeams.MenuState.CloneSourceForm());
    m_Input->SetActiveForm(second);
    ToolManager->SelectTool(tiStamp);
    Stroke(second, {{20, 20}}, Qt::AltModifier);
    EXPECT_EQ(second, ShellSeams.MenuState.CloneSourceForm());
    ToolManager->SelectTool(tiBrush);
    EXPECT_EQ(first, ShellSeams.MenuState.CloneSourceForm());
    // Fails only if an offset is set and the source x is not 0 as well; a remaining offset with x
    // at 0 passes.
    EXPECT_FALSE(PaintCore->GetClone()->HasSourceOffset() && PaintCore->GetClone()->SourcePoint[0] != 0);
}

TEST_F(PaintingToolsWiringTest, TheBrushLibraryBuildsTheActiveToolsOwnBrushAndTheInfoPaletteReadsColours)
{
    auto library = std::make_unique<TCVBrushLibrary>();
    BrushLibrary = library.get();
    // A library that exists when the wiring is installed gets the hook at once.
    InstallPaintingToolsWiring();
    ASSERT_TRUE(BrushLibrary->ActiveToolBrushSettings);
    EXPECT_EQ(nullptr, BrushLibrary->ActiveToolBrushSettings()); // the brush tool is active
    ToolManager->SelectTool(tiStamp);
    auto* stamp = dynamic_cast<TCVStampTool*>(ToolManager->ActiveTool());
    // Compares addresses: the library must be given the stamp's own settings object, not a copy.
    EXPECT_EQ(&stamp->OwnSettings(), BrushLibrary->ActiveToolBrushSettings());
    ToolManager->SelectTool(tiEraser);
    EXPECT_EQ(static_cast<TCVOwnBrushTool*>(ToolManager->ActiveTool())->OwnSettings().Method,
              BrushLibrary->ActiveToolBrushSettings()->Method);
    // TearDown does not reset this global, and the library dies with the test.
    BrushLibrary = nullptr;

    TPaintForm* form = OpenDocument();
    // The layer is opaque and on top, so the composite equals its colour: 0xFF204060 holds red
    // 0x20, green 0x40 and blue 0x60.
    AddOpaqueLayer(form, 0xFF204060);
    uint8_t red = 0, green = 0, blue = 0;
    ASSERT_TRUE(ShellSeams.Tools.PickCompositeColor(form, 5, 5, red, green, blue));
    EXPECT_EQ(0x20, red);
    EXPECT_EQ(0x40, green);
    EXPECT_EQ(0x60, blue);
    EXPECT_FALSE(ShellSeams.Tools.PickCompositeColor(form, -1, 5, red, green, blue));
}

TEST_F(PaintingToolsWiringTest, TheGridToolEditsTheActiveWindowsGridByDragging)
{
    TPaintForm* form = OpenDocument(200, 120);
    SetPerspectiveGridVisible(form, true, true, true);
    SetVanishingPoint1(form, QPoint(30, 40));
    SetVanishingPoint2(form, QPoint(170, 60));
    ToolManager->SelectTool(tiPerspectiveGrid);
    TFGEGridOverlay* grid = FindGridOverlay(form->FGE());
    ASSERT_NE(nullptr, grid);
    EXPECT_NE(0, grid->Flags() & TFGEGridOverlay::gfPerspectiveEditing);
    EXPECT_TRUE(ToolManager->CanActiveToolAct());

    // The press lands one pixel off the point at (30, 40) and still takes hold of it. The point
    // ends exactly under the pointer at (60, 80); keeping the grab offset would give (59, 79).
    Stroke(form, {{31, 41}, {50, 70}, {60, 80}});
    EXPECT_EQ(QPoint(60, 80), GetVanishingPoint1(form));
    // Its line elsewhere moves only its height.
    Stroke(form, {{120, 80}, {125, 20}});
    // The press at (120, 80) was 60 pixels beside the point but at its height. The drag to (125,
    // 20) therefore changes y from 80 to 20 and leaves x at 60.
    EXPECT_EQ(QPoint(60, 20), GetVanishingPoint1(form));
    EXPECT_EQ(QPoint(170, 60), GetVanishingPoint2(form));
    EXPECT_FALSE(SessionManager->ToolOperationBusy());

    ToolManager->SelectTool(tiBrush);
    EXPECT_EQ(0, grid->Flags() & TFGEGridOverlay::gfPerspectiveEditing);
}

} // namespace
