// A stroke painted with the mouse in a real document window: the pointer
// goes through the window system, the input devices, the document window and
// the tool manager to the brush tool, the brush engine paints the window's
// active layer and the window's history takes the stroke as one step.

#include "ShellTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Utils.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/MessageManager.h"
#include "history/EventGenericEvent.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventPlaybackData.h"
#include "shell/EventWiring.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/PresetJpegLib.h"
#include "shell/PaintCoreWindowAdapter.h"
#include "shell/ShellWiring.h"
#include "tools/BrushTool.h"
#include "tools/BrushToolCursorManager.h"
#include "tools/InputControllerManager.h"

#define QTEST_QPA_MOUSE_HANDLING
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// Every pixel of a layer, 4 bytes each.
std::vector<uint8_t> LayerPixels(TCVLayer* layer)
{
    std::vector<uint8_t> pixels;
    TFGEBitmap* bitmap = layer->Bitmap();
    for (int32_t y = 0; y < bitmap->Height(); ++y)
        for (int32_t x = 0; x < bitmap->Width(); ++x) {
            uint8_t pixel[4] = {0, 0, 0, 0};
            ReadBitmapPixel(x, y, bitmap, pixel);
            pixels.insert(pixels.end(), pixel, pixel + 4);
        }
    return pixels;
}

// Lets the drawing thread hand every queued point over and the stroke end.
void WaitForStrokeEnd()
{
    QElapsedTimer timer;
    timer.start();
    while ((PaintCore->PointsHolder->Points->Count() > 0 || SessionManager->ToolOperationBusy())
           && timer.elapsed() < 20000)
        QTest::qWait(5);
}

class BrushToolWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Library = BrushToolLibraryLink;
        m_ShellLink = BrushToolShellLink;
        InstallShellWiring();
        InstallMessageEventFilter();
        // The program runs: the brush tip is built when the tool becomes active.
        SessionManager->SetApplicationState(asRunning);
        ShellSeams.Presets.CreatePaintCore();
        m_Input = std::make_unique<TCVInputControllerManager>();
        InputControllerManager = m_Input.get();
        m_Input->CreateDevices();
        m_Tools = std::make_unique<TCVToolManager>();
        ToolManager = m_Tools.get();
        ToolManager->CreateTools();
    }
    void TearDown() override
    {
        if (PaintCore != nullptr)
            WaitForStrokeEnd();
        // The windows go before the tools and the brush engine they use.
        for (QMdiSubWindow* sub : m_Form->MdiArea()->subWindowList())
            delete sub;
        QCoreApplication::processEvents();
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
        UnregisterToolClasses();
        ShellFixture::TearDown();
    }

    // A new document window, active and shown, with the mouse tracked.
    TPaintForm* OpenDocument()
    {
        TPaintForm* form = NewDocument(96, 64);
        EXPECT_NE(nullptr, form);
        m_Input->SetActiveForm(form);
        form->FGE()->setMouseTracking(true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form->FGE()));
        return form;
    }

    // The view point of an image point.
    static QPoint At(TPaintForm* form, int32_t x, int32_t y)
    {
        const QPoint control = form->FGE()->ImageToControl(QPoint(x, y));
        const double ratio = form->FGE()->DevicePixelRatio();
        return QPoint(int32_t(control.x() / ratio), int32_t(control.y() / ratio));
    }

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
        // The keys are let go after the stroke, as a painter does; Qt keeps
        // the last modifiers it saw for the next start-up's Shift check.
        if (keys & Qt::ShiftModifier)
            QTest::keyRelease(view, Qt::Key_Shift);
        WaitForStrokeEnd();
    }

    std::unique_ptr<TCVInputControllerManager> m_Input;
    std::unique_ptr<TCVToolManager> m_Tools;
    TCVBrushToolLibraryLink m_Library;
    TCVBrushToolShellLink m_ShellLink;
};

TEST_F(BrushToolWiringTest, AMouseStrokePaintsTheActiveLayerAndOneUndoTakesItBack)
{
    TPaintForm* form = OpenDocument();
    ASSERT_NE(nullptr, dynamic_cast<TCVBrushTool*>(ToolManager->ActiveTool()));
    TCVLayer* layer = GetActiveLayer(form->Context());
    ASSERT_NE(nullptr, layer);
    TCVUndoRedoManager* history = GetDocumentUndoManager(form);
    const int32_t steps = history->StepCount();
    const std::vector<uint8_t> before = LayerPixels(layer);
    ClearDocumentModified(form);

    Stroke(form, {{10, 30}, {30, 32}, {50, 30}, {80, 34}});

    const std::vector<uint8_t> after = LayerPixels(layer);
    EXPECT_NE(before, after);
    // A pixel on the path is dark now, one far away is still paper.
    uint8_t pixel[4];
    ReadBitmapPixel(50, 31, layer->Bitmap(), pixel);
    EXPECT_LT(pixel[0], 128);
    ReadBitmapPixel(50, 5, layer->Bitmap(), pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(steps + 1, history->StepCount());
    EXPECT_EQ(QStringLiteral("Pinsel-Werkzeug"), history->GetStep(history->CurrentIndex())->Caption);
    EXPECT_NE(0, IsDocumentModified(form));
    EXPECT_FALSE(SessionManager->ToolOperationBusy());
    EXPECT_FALSE(SessionManager->PointerDragBusy());
    EXPECT_FALSE(form->FGE()->NoBackground());

    TCVChangedArea area;
    ASSERT_TRUE(history->Undo(area));
    EXPECT_EQ(before, LayerPixels(layer));
}

TEST_F(BrushToolWiringTest, TheStrokePaintsWithTheLibrarysVariantAndTheSessionKeepsItsNames)
{
    // A factory category "Big" with its icon and one variant of 40 pixels.
    const QString root = AppEnvironment.ProgramFolder + QStringLiteral("/Standard/Brushes");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Big")));
    TCVJpegPicture icon;
    icon.Width = icon.Height = 8;
    icon.Channels = 3;
    icon.Pixels.assign(8 * 8 * 3, 128);
    QFile iconFile(root + QStringLiteral("/Big.jpg"));
    ASSERT_TRUE(iconFile.open(QIODevice::WriteOnly));
    iconFile.write(EncodeJpeg(icon, 90));
    iconFile.close();
    TCVBrushSettings wide;
    InitBrushSettings(wide);
    wide.Size = 40;
    ASSERT_TRUE(WriteBrushVariantXml(root + QStringLiteral("/Big/Wide.xml"), QStringLiteral("Wide"), wide));
    auto library = std::make_unique<TCVBrushLibrary>();
    BrushLibrary = library.get();
    ShellSeams.Presets.LoadBrushes();
    ASSERT_EQ(0, BrushLibrary->IndexOfCategory(QStringLiteral("Big"), false));
    // As the brush palette does on a variant change: select, then apply
    // (the tip is built for the variant and the tool's outline follows).
    BrushLibrary->SelectBrush(0, 0, false);
    ASSERT_TRUE(BrushLibrary->UpdateBrushCursor);
    BrushLibrary->ApplyBrush(0);

    TPaintForm* form = OpenDocument();
    auto* tool = dynamic_cast<TCVBrushTool*>(ToolManager->Tool(tiBrush));
    ASSERT_NE(nullptr, tool);
    EXPECT_EQ(40, tool->GetBrushSettings().Size);

    // Played-back strokes paint with the playback's brush: the library's at
    // first, a recorded one once a brush record played.
    CreateEventManager();
    TCVEventPlaybackData& playback = EventManager->PlaybackData();
    playback.TakeCurrent();
    ASSERT_EQ(playback.Brush(), BrushLibrary->CurrentBrush());
    SessionManager->SetEventPlayback(true);
    EXPECT_EQ(40, tool->GetBrushSettings().Size);
    TCVBrushSettings recorded = wide;
    recorded.Size = 12;
    playback.SetBrush(recorded);
    EXPECT_EQ(12, tool->GetBrushSettings().Size);
    SessionManager->SetEventPlayback(false);
    EXPECT_EQ(40, tool->GetBrushSettings().Size);
    FreeEventManager();

    TCVLayer* layer = GetActiveLayer(form->Context());
    Stroke(form, {{10, 30}, {40, 30}, {80, 30}});
    // 14 pixels beside the path lie inside a brush of 40, outside one of 20.
    uint8_t pixel[4];
    ReadBitmapPixel(45, 44, layer->Bitmap(), pixel);
    EXPECT_LT(pixel[0], 200);

    TGenericXMLParserUTF8 session(m_Home.filePath(QStringLiteral("session.xml")), false);
    ToolManager->SaveToolSettings(session);
    EXPECT_EQ(QStringLiteral("Big"), session.ReadString(QStringLiteral("BrushTool"), QStringLiteral("Type"), {}));
    EXPECT_EQ(QStringLiteral("Wide"), session.ReadString(QStringLiteral("BrushTool"), QStringLiteral("Variant"), {}));

    for (QMdiSubWindow* sub : m_Form->MdiArea()->subWindowList())
        delete sub;
    BrushLibrary = nullptr;
}

TEST_F(BrushToolWiringTest, AStrokeRecordsItsBrushBeforeItsPointerSamples)
{
    CreateEventManager();
    TPaintForm* form = OpenDocument();
    TCVEventHolder* holder = GetDocumentEventHolder(form);
    ASSERT_NE(nullptr, holder);
    ASSERT_EQ(holder, EventManager->ActiveHolder());
    const int32_t before = holder->Count();
    Stroke(form, {{10, 30}, {30, 30}, {50, 30}});
    ASSERT_GT(holder->Count(), before + 1);
    EXPECT_EQ(ekBrushDataEx, holder->GetRecord(before).Kind);
    for (int32_t i = before + 1; i < holder->Count(); ++i)
        EXPECT_EQ(ekMouse, holder->GetRecord(i).Kind) << i;

    // Nothing is recorded while the recording is off.
    EventManager->Recording = false;
    const int32_t recorded = holder->Count();
    Stroke(form, {{10, 40}, {30, 40}});
    EXPECT_EQ(recorded, holder->Count());
    for (QMdiSubWindow* sub : m_Form->MdiArea()->subWindowList())
        delete sub;
    FreeEventManager();
}

TEST_F(BrushToolWiringTest, AShiftDragChangesNoPixelsAndNoHistory)
{
    TPaintForm* form = OpenDocument();
    TCVLayer* layer = GetActiveLayer(form->Context());
    const std::vector<uint8_t> before = LayerPixels(layer);
    const int32_t steps = GetDocumentUndoManager(form)->StepCount();
    int32_t size = -1;
    BrushToolShellLink.SetBrushSize = [&](int32_t value, bool) { size = value; };

    Stroke(form, {{20, 20}, {40, 20}}, Qt::ShiftModifier);

    EXPECT_EQ(before, LayerPixels(layer));
    EXPECT_EQ(steps, GetDocumentUndoManager(form)->StepCount());
    // 20 image pixels from the press: a brush of 40 pixels across.
    EXPECT_EQ(40, size);
    EXPECT_FALSE(SessionManager->ToolOperationBusy());
}

TEST_F(BrushToolWiringTest, AWindowWithStrokePointsStillQueuedRefusesToClose)
{
    TPaintForm* form = OpenDocument();
    ClearDocumentModified(form);
    // The drawing thread stops, so that the point stays queued.
    PaintCore->PointsHolder->StopThread();
    PaintCore->PointsHolder->AddMove(5, 5, 1.0f);
    EXPECT_FALSE(form->TntFormCloseQuery());
    PaintCore->PointsHolder->Clear();
    EXPECT_TRUE(form->TntFormCloseQuery());
}

TEST_F(BrushToolWiringTest, TheWindowAdapterAnswersForItsWindowAndGoesWithIt)
{
    TPaintForm* form = OpenDocument();
    TPaintFormPaintCoreWindow* adapter = PaintCoreWindowOf(form);
    ASSERT_NE(nullptr, adapter);
    EXPECT_EQ(adapter, PaintCoreWindowOf(form));
    int32_t width = 0, height = 0;
    adapter->GetDocumentSize(width, height);
    EXPECT_EQ(96, width);
    EXPECT_EQ(64, height);
    EXPECT_EQ(GetActiveLayer(form->Context()), adapter->ActiveLayer());
    EXPECT_EQ(static_cast<TCVPaintCoreUndoLink*>(GetDocumentUndoManager(form)), adapter->UndoLink());
    EXPECT_EQ(double(form->FGE()->Scale()), adapter->ViewerScale());
    SetDocumentPaperColor(form, TCVPaperColor {10, 20, 30});
    const TRGBTriple paper = adapter->PaperColor();
    EXPECT_EQ(10, paper.Blue);
    EXPECT_EQ(20, paper.Green);
    EXPECT_EQ(30, paper.Red);
    adapter->SetViewerNoBackground(true);
    EXPECT_TRUE(form->FGE()->NoBackground());
    adapter->SetViewerNoBackground(false);

    // A brush engine that last painted in a closed window forgets it.
    PaintCore->BeginStroke(adapter, QStringLiteral("x"), 1, PaintCore->BaseSettings);
    EXPECT_EQ(adapter, PaintCore->Form);
    delete form->SubWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(nullptr, PaintCore->Form);
    EXPECT_EQ(nullptr, PaintCore->Layer);
}

}  // namespace
