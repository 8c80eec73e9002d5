#include "ShellTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "history/EventServices.h"
#include "history/EventUndoHistoryEvent.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "palettes/BrushImpastoLightingPanel.h"
#include "palettes/HistoryPaletteFrameUnit.h"
#include "CVControls/CVLightPosEdit.h"
#include "CVControls/CVSpinEditEx.h"
#include "engine/FGE_Impasto.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "palettes/InfoPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "palettes/PreviewPaletteFrameUnit.h"
#include "CVControls/CVTrackBar.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "shell/DocumentPaletteWiring.h"
#include "shell/PaletteWiring.h"

#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <vector>

namespace {

std::vector<uint8_t> Pixel(TFGEBitmap* map, int32_t x, int32_t y)
{
    std::vector<uint8_t> p(map->BytesPerPixel());
    TileManagerReadRect(map->TileManager(), x, y, x, y, p.data(), std::ptrdiff_t(p.size()));
    return p;
}

class DocumentPaletteWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ShellSeams.Session.ActiveDocumentId = [] { return SessionManager->ActiveDocumentId(); };
        ShellSeams.Session.SetActiveDocument = [](int32_t id) { SessionManager->SetActiveDocument(id); };
        SessionManager->OnActiveDocumentChange = [](TCVSessionManager*) { MainForm->ActiveDocumentChanged(); };
        InstallPaletteWiring();
        InstallDocumentPaletteWiring();
        ShellSeams.Palettes.CreatePalettes(false);
    }
    void TearDown() override
    {
        ShellSeams.Palettes.SaveAndFreePalettes(false);
        DocumentPaletteHooks = TDocumentPaletteHooks {};
        EventServices.ReplayUndoHistory = nullptr;
        ShellFixture::TearDown();
    }
    // A document with a grey BGRA layer as its active layer.
    TPaintForm* Document()
    {
        TPaintForm* window = NewDocument(64, 48);
        EXPECT_NE(window, nullptr);
        TCVDocumentContext* context = window->Context();
        EXPECT_TRUE(AddBitmapLayer(context, QStringLiteral("Farbe"), 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        GetActiveLayer(context)->Bitmap()->FillRGBA(0xFF808080);
        return window;
    }
    // One painting step: the layer's pixels before, then the new colour.
    static void Paint(TPaintForm* window, const QString& caption, TFGEColor colour)
    {
        TCVUndoRedoManager* history = GetDocumentUndoManager(window);
        TCVLayer* layer = GetActiveLayer(window->Context());
        history->BeginStep(caption, hiBrush);
        history->AddLayerBitmap(layer, 0);
        layer->Bitmap()->FillRGBA(colour);
        history->EndStep();
        UpdatePalettesForDocument(window, 19, 5);
    }
    void Trigger(const char* name)
    {
        QAction* item = m_Form->FindMenuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        item->setEnabled(true);
        item->trigger();
    }
    static std::vector<uint8_t> Colour(TPaintForm* window)
    {
        return Pixel(GetActiveLayer(window->Context())->Bitmap(), 5, 5);
    }
    // The look the palette gives each listed step: 'S' current, 'e' done,
    // 'g' undone (grey, italic); 's' a current step drawn grey.
    static std::string Looks()
    {
        TCVUndoHistorySelector* selector = HistoryPaletteFrame->UndoHistorySelector();
        std::string looks;
        for (int32_t i = 0; i < selector->GetItemCount(); ++i) {
            TCVUndoHistorySelectorDrawingItemResult look;
            selector->OnListViewDrawItem(selector->Item(i), look);
            looks += look.Selected ? (look.Enabled ? 'S' : 's') : (look.Enabled ? 'e' : 'g');
        }
        return looks;
    }
    static std::string Buttons()
    {
        return std::string(HistoryPaletteFrame->MoveHistoryUpBtn()->isEnabled() ? "U" : "-")
               + (HistoryPaletteFrame->MoveHistoryDownBtn()->isEnabled() ? "R" : "-")
               + (HistoryPaletteFrame->DeleteHistoryBtn()->isEnabled() ? "C" : "-");
    }
};

const std::vector<uint8_t> Grey {0x80, 0x80, 0x80, 0xFF};
const std::vector<uint8_t> Red {0x00, 0x00, 0xFF, 0xFF};
const std::vector<uint8_t> Blue {0xFF, 0x00, 0x00, 0xFF};

TEST_F(DocumentPaletteWiringTest, EditUndoAndRedoRunThroughTheHistoryPalette)
{
    ASSERT_NE(PaletteManager, nullptr);
    ASSERT_NE(HistoryPaletteFrame, nullptr);
    EXPECT_GE(PaletteManager->IndexOfPalette(PaletteIdHistory), 0);
    TPaintForm* window = Document();
    ASSERT_EQ(HistoryPaletteFrame->DocumentWindow(), window);
    Paint(window, QStringLiteral("Pinsel"), 0xFFFF0000);
    Paint(window, QStringLiteral("Pinsel 2"), 0xFF0000FF);
    TCVUndoRedoManager* history = GetDocumentUndoManager(window);
    ASSERT_EQ(history->StepCount(), 3);
    EXPECT_EQ(HistoryPaletteFrame->UndoHistorySelector()->GetItemCount(), 3);
    EXPECT_EQ(Looks(), "eeS");
    EXPECT_EQ(Buttons(), "U-C");
    EXPECT_EQ(Colour(window), Blue);

    Trigger("MenuUndo");
    EXPECT_EQ(history->CurrentIndex(), 1);
    EXPECT_EQ(Colour(window), Red);
    EXPECT_EQ(Looks(), "eSg");
    EXPECT_EQ(Buttons(), "URC");
    Trigger("MenuUndo");
    EXPECT_EQ(Colour(window), Grey);
    EXPECT_EQ(Looks(), "Sgg");
    EXPECT_EQ(Buttons(), "-RC");
    // At the first step nothing moves.
    Trigger("MenuUndo");
    EXPECT_EQ(history->CurrentIndex(), 0);
    EXPECT_EQ(Colour(window), Grey);

    Trigger("MenuRedo");
    EXPECT_EQ(history->CurrentIndex(), 1);
    EXPECT_EQ(Colour(window), Red);
    EXPECT_EQ(Looks(), "eSg");

    // A click on a later step redoes up to it.
    QListWidget* list = HistoryPaletteFrame->UndoHistorySelector()->ListView();
    const QRect last = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center());
    EXPECT_EQ(history->CurrentIndex(), 2);
    EXPECT_EQ(Colour(window), Blue);
    EXPECT_EQ(Looks(), "eeS");
    // The keyboard does not move through the list.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(history->CurrentIndex(), 2);

    // The replay of a recorded step takes the same road.
    EventServices.ReplayUndoHistory(kUndoHistoryGoTo, 0);
    EXPECT_EQ(Colour(window), Grey);
    EXPECT_EQ(Looks(), "Sgg");

    // Clearing keeps the current step alone.
    HistoryPaletteFrame->DeleteHistoryBtn()->click();
    EXPECT_EQ(history->StepCount(), 1);
    EXPECT_EQ(HistoryPaletteFrame->UndoHistorySelector()->GetItemCount(), 1);
    EXPECT_EQ(Buttons(), "---");
}

// After a save, Edit > Undo and Redo move the document away from the saved
// state and back: the window is modified exactly while it is elsewhere.
TEST_F(DocumentPaletteWiringTest, UndoAfterASaveMarksTheDocumentModifiedAndRedoClearsIt)
{
    TPaintForm* window = Document();
    ClearDocumentModified(window);  // as a new document starts
    // A brush stroke marks the window before it records its step.
    MarkDocumentModified(window, 3);
    Paint(window, QStringLiteral("Pinsel"), 0xFFFF0000);
    MarkDocumentModified(window, 2);
    Paint(window, QStringLiteral("Pinsel 2"), 0xFF0000FF);
    // Saved as the saver's run ends.
    TCVPlugInProcessor(window).UpdateModifiedState(kProfileSaveFile);
    ASSERT_EQ(IsDocumentModified(window), 0);

    Trigger("MenuUndo");
    EXPECT_EQ(Colour(window), Red);
    EXPECT_NE(IsDocumentModified(window), 0);
    Trigger("MenuRedo");
    EXPECT_EQ(Colour(window), Blue);
    EXPECT_EQ(IsDocumentModified(window), 0);
    // The file holds the last step, not the new document's first one.
    Trigger("MenuUndo");
    Trigger("MenuUndo");
    EXPECT_EQ(Colour(window), Grey);
    EXPECT_NE(IsDocumentModified(window), 0);
    // A new step from there drops the saved one: modified wherever it goes.
    MarkDocumentModified(window, 2);
    Paint(window, QStringLiteral("Pinsel 3"), 0xFF00FF00);
    Trigger("MenuUndo");
    EXPECT_NE(IsDocumentModified(window), 0);
    Trigger("MenuRedo");
    EXPECT_NE(IsDocumentModified(window), 0);
}

TEST_F(DocumentPaletteWiringTest, TheHistoryPaletteFollowsTheActiveDocument)
{
    TPaintForm* first = Document();
    Paint(first, QStringLiteral("Pinsel"), 0xFFFF0000);
    TPaintForm* second = Document();
    EXPECT_EQ(HistoryPaletteFrame->DocumentWindow(), second);
    // The info palette shows the image size the window reports.
    ASSERT_NE(InfoPaletteFrame, nullptr);
    UpdatePalettesForDocument(second, 4, 0);
    EXPECT_EQ(InfoPaletteFrame->ValueLabel("ImgWidthLabel")->text(), QStringLiteral("64"));
    EXPECT_EQ(InfoPaletteFrame->ValueLabel("ImgDpiLabel")->text(), QStringLiteral("72"));
    EXPECT_EQ(HistoryPaletteFrame->UndoHistorySelector()->GetItemCount(), 1);
    // Undo acts on the active document only.
    Trigger("MenuUndo");
    EXPECT_EQ(Colour(first), Red);
    m_Form->MdiArea()->setActiveSubWindow(first->SubWindow());
    QCoreApplication::processEvents();
    EXPECT_EQ(HistoryPaletteFrame->DocumentWindow(), first);
    EXPECT_EQ(HistoryPaletteFrame->UndoHistorySelector()->GetItemCount(), 2);
    first->SubWindow()->close();
    second->SubWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(HistoryPaletteFrame->DocumentWindow(), nullptr);
    EXPECT_EQ(HistoryPaletteFrame->UndoHistorySelector()->GetItemCount(), 0);
    EXPECT_EQ(Buttons(), "---");
    EXPECT_TRUE(InfoPaletteFrame->ValueLabel("ImgWidthLabel")->isHidden());
}

TEST_F(DocumentPaletteWiringTest, TheNavigatorZoomsInStepsFromTheMenuTheButtonsAndTheEdit)
{
    ASSERT_NE(PreviewPaletteFrame, nullptr);
    EXPECT_FALSE(PreviewPaletteFrame->ZoomEdit()->isEnabled());
    TPaintForm* window = Document();
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    ASSERT_EQ(PreviewPaletteFrame->DocumentWindow(), window);
    EXPECT_TRUE(PreviewPaletteFrame->ZoomEdit()->isEnabled());
    SetDocumentZoom(window, false, 1.0f);
    EXPECT_EQ(PreviewPaletteFrame->ZoomBar()->Position(), 300);
    EXPECT_EQ(PreviewPaletteFrame->ZoomEdit()->text(), QStringLiteral("100%"));
    EXPECT_EQ(PreviewPaletteFrame->GetZoomStep(true), 0.666f);
    EXPECT_EQ(PreviewPaletteFrame->GetZoomStep(false), 2.0f);

    // The View menu's Zoom In takes the next larger step, Zoom Out the next smaller.
    Trigger("MenuZoomIn");
    EXPECT_EQ(viewer->Scale(), 2.0f);
    EXPECT_EQ(PreviewPaletteFrame->ZoomBar()->Position(), 319);
    EXPECT_EQ(PreviewPaletteFrame->ZoomEdit()->text(), QStringLiteral("200%"));
    Trigger("MenuZoomOut");
    Trigger("MenuZoomOut");
    EXPECT_EQ(viewer->Scale(), 0.666f);
    // The navigator's own buttons the other way round.
    PreviewPaletteFrame->ZoomOutBtn()->click();
    EXPECT_EQ(viewer->Scale(), 1.0f);

    // Typed values: the percent key is refused, Enter applies.
    QLineEdit* edit = PreviewPaletteFrame->ZoomEdit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("25%0"));
    EXPECT_EQ(edit->text(), QStringLiteral("250"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(viewer->Scale(), 2.5f);
    edit->setText(QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(viewer->Scale(), 2.5f);
    // The zoom bar sets its position's factor.
    PreviewPaletteFrame->ZoomBar()->SetPosition(140);
    EXPECT_EQ(viewer->Scale(), 0.5f);
    Trigger("MenuActualPixels");
    EXPECT_EQ(viewer->Scale(), 1.0f);

    // Closing the document leaves the navigator detached at 100 %.
    window->SubWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(PreviewPaletteFrame->DocumentWindow(), nullptr);
    EXPECT_FALSE(PreviewPaletteFrame->ZoomBar()->isEnabled());
    EXPECT_EQ(PreviewPaletteFrame->ZoomBar()->Position(), 300);
}

TEST_F(DocumentPaletteWiringTest, TheNavigatorShowsTheThumbnailWithTheViewRectangle)
{
    TPaintForm* window = Document();
    GetActiveLayer(window->Context())->Bitmap()->FillRGBA(0xFF0000FF);
    // Shown from the Window menu, in a floating window.
    QAction* windowMenu = m_Form->FindMenuItem(QStringLiteral("MenuWindow"));
    ASSERT_NE(windowMenu, nullptr);
    QAction* show = windowMenu->menu()->findChild<QAction*>(QStringLiteral("MenuPaletteMgrPreview"));
    ASSERT_NE(show, nullptr);
    show->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(PreviewPaletteFrame->isVisible());
    PreviewPaletteFrame->resize(220, 200);
    RefreshDocumentView(window, 1);
    PreviewPaletteFrame->RebuildPreview();
    const TFGEBackBuffer* thumbnail = PreviewPaletteFrame->Thumbnail();
    ASSERT_FALSE(thumbnail->IsEmpty());
    // The smaller preview side over the longer document side, at most 1:1.
    const QSize preview = PreviewPaletteFrame->PreviewImg()->size();
    const bool oversize = GetDocumentViewer(window)->Oversize() && PreviewPaletteFrame->Oversize();
    const float r = PreviewThumbnailFactor(preview.width(), preview.height(), 64, 48, oversize);
    EXPECT_EQ(thumbnail->Width(), std::max(2, int32_t(std::nearbyint(64 * r))));
    EXPECT_EQ(thumbnail->Height(), std::max(2, int32_t(std::nearbyint(48 * r))));
    EXPECT_EQ(*thumbnail->PixelAddress(thumbnail->Width() / 2, thumbnail->Height() / 2), 0xFF0000FFu);
    // The preview shows the thumbnail in its middle and the view rectangle in
    // the frame colour around the visible part (the whole image here).
    const QImage& shown = PreviewPaletteFrame->PreviewBitmap();
    const int32_t ox = (preview.width() - thumbnail->Width()) / 2;
    const int32_t oy = (preview.height() - thumbnail->Height()) / 2;
    EXPECT_EQ(shown.pixel(ox + thumbnail->Width() / 2, oy + thumbnail->Height() / 2), 0xFF0000FFu);
    bool frameColourSeen = false;
    for (int32_t y = 0; y < shown.height() && !frameColourSeen; ++y)
        for (int32_t x = 0; x < shown.width(); ++x)
            frameColourSeen |= shown.pixel(x, y) == qRgb(74, 84, 255);
    EXPECT_TRUE(frameColourSeen);

    // Dragging the rectangle scrolls the view; the selection outline is
    // hidden meanwhile.
    std::vector<bool> outline;
    ShellSeams.Operations.SetSelectionOutlineVisible = [&](TPaintForm*, bool visible) { outline.push_back(visible); };
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    SetDocumentZoom(window, false, 4.0f);
    ViewerCenterImage(viewer);
    const float before = viewer->OffsetX();
    const QPoint centre(preview.width() / 2, preview.height() / 2);
    PreviewPaletteFrame->PreviewImgMouseDown(centre);
    EXPECT_TRUE(PreviewPaletteFrame->Dragging());
    PreviewPaletteFrame->PreviewImgMouseMove(centre + QPoint(4, 0));
    PreviewPaletteFrame->PreviewImgMouseUp();
    EXPECT_FALSE(PreviewPaletteFrame->Dragging());
    EXPECT_NE(viewer->OffsetX(), before);
    EXPECT_EQ(outline, (std::vector<bool> {false, true}));
    // A press beside the thumbnail starts no drag.
    PreviewPaletteFrame->PreviewImgMouseDown(QPoint(0, 0));
    EXPECT_FALSE(PreviewPaletteFrame->Dragging());
}

// The panel as the brushes palette hosts it, with the event manager
// recording into the active document's holder.
class ImpastoLightingTest : public DocumentPaletteWiringTest
{
protected:
    void SetUp() override
    {
        DocumentPaletteWiringTest::SetUp();
        m_Panel = std::make_unique<TBrushImpastoLightingPanel>();
        ShellSeams.Units.ShowImpastoSettings = ShowImpastoSettings;
        ShellSeams.History.CreateEventHolder = [] { return new TCVEventHolder; };
        ShellSeams.History.FreeEventHolder = [](TCVEventHolder* holder) { delete holder; };
        ShellSeams.Units.CopyImpastoSettings = CopyImpastoSettings;
        EventManager = &m_Events;
        m_Events.ActiveHolderHook = [] { return GetDocumentEventHolder(GetActiveDocumentForm()); };
    }
    void TearDown() override
    {
        EventManager = nullptr;
        m_Panel.reset();
        DocumentPaletteWiringTest::TearDown();
    }
    std::vector<int> Shown() const
    {
        return {int(std::lrint(m_Panel->BrushImpastoLightEdit()->PositionX() * 100)),
                int(std::lrint(m_Panel->BrushImpastoLightEdit()->PositionY() * 100)),
                m_Panel->BrushImpastoHighlightEdit()->Value(), m_Panel->BrushImpastoDiffuseEdit()->Value(),
                m_Panel->BrushImpastoSpecularEdit()->Value()};
    }
    static int32_t ImpastoRecords(TPaintForm* window)
    {
        TCVEventHolder* holder = GetDocumentEventHolder(window);
        int32_t count = 0;
        for (int32_t i = 0; i < holder->Count(); ++i)
            count += holder->GetRecord(i).Kind == 18;
        return count;
    }
    // A value set as the pop-up bar and Enter set it.
    static void Enter(TCVSpinEditEx* edit, int32_t value) { edit->SetValue(value); }
    std::unique_ptr<TBrushImpastoLightingPanel> m_Panel;
    TCVEventManager m_Events;
};

TEST_F(ImpastoLightingTest, ChangesReachTheViewAreShownAndRecorded)
{
    const std::vector<int> defaults {-50, -50, 100, 100, 100};
    EXPECT_EQ(Shown(), defaults);
    // Without a document a change does nothing.
    Enter(m_Panel->BrushImpastoHighlightEdit(), 60);
    EXPECT_EQ(m_Panel->BrushImpastoHighlightEdit()->Value(), 60);

    TPaintForm* window = Document();
    TFGEImpasto* lighting = GetDocumentViewer(window)->Impasto();
    ASSERT_NE(lighting, nullptr);
    // Activation showed the document's own lighting.
    EXPECT_EQ(Shown(), defaults);
    const int32_t before = ImpastoRecords(window);
    // With ConfirmEdits a change alone does not count.
    m_Panel->BrushImpastoHighlightEdit()->setText(QStringLiteral("70"));
    EXPECT_EQ(lighting->GetCoefficient(3), 5.0f);
    Enter(m_Panel->BrushImpastoHighlightEdit(), 60);
    EXPECT_EQ(ImpastoRecords(window), before + 1);
    EXPECT_EQ(lighting->GetCoefficient(3), 60 * 0.05f);
    Enter(m_Panel->BrushImpastoDiffuseEdit(), 50);
    EXPECT_EQ(lighting->GetCoefficient(1), 0.25f);
    Enter(m_Panel->BrushImpastoSpecularEdit(), 150);
    EXPECT_EQ(lighting->GetCoefficient(2), 0.75f);
    EXPECT_EQ(ImpastoRecords(window), before + 3);
    // The light disc follows the pointer.
    m_Panel->BrushImpastoLightEdit()->SetPositionX(0.25f);
    EXPECT_EQ(lighting->GetLight(0), 0.25f);
    EXPECT_EQ(ImpastoRecords(window), before + 4);

    // A new document starts with the lighting of the one before; given
    // other values, switching shows each one's values and records nothing.
    TPaintForm* other = Document();
    EXPECT_EQ(Shown(), (std::vector<int> {25, -50, 60, 50, 150}));
    Enter(m_Panel->BrushImpastoHighlightEdit(), 80);
    EXPECT_EQ(ImpastoRecords(other), 1);
    m_Form->MdiArea()->setActiveSubWindow(window->SubWindow());
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), (std::vector<int> {25, -50, 60, 50, 150}));
    m_Form->MdiArea()->setActiveSubWindow(other->SubWindow());
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), (std::vector<int> {25, -50, 80, 50, 150}));
    m_Form->MdiArea()->setActiveSubWindow(window->SubWindow());
    QCoreApplication::processEvents();
    EXPECT_EQ(ImpastoRecords(window), before + 4);
    EXPECT_EQ(ImpastoRecords(other), 1);

    // Reset, then a change of the light: two more events.
    m_Panel->MenuResetImpastoClick();
    EXPECT_EQ(Shown(), defaults);
    EXPECT_EQ(lighting->GetCoefficient(0), 0.01f);
    m_Panel->BrushImpastoLightEdit()->SetPositionY(0.5f);
    EXPECT_EQ(ImpastoRecords(window), before + 6);

    // The replay of a recorded event applies its values.
    TCVImpastoEvent recorded;
    recorded.Coefficients[3] = 2.0f;
    m_Events.LastEvent = &recorded;
    m_Panel->ReplayImpasto();
    m_Events.LastEvent = nullptr;
    EXPECT_EQ(lighting->GetCoefficient(3), 2.0f);
    EXPECT_EQ(m_Panel->BrushImpastoHighlightEdit()->Value(), 40);

    // With no document left the panel shows the defaults.
    window->SubWindow()->close();
    other->SubWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), defaults);
}

TEST_F(DocumentPaletteWiringTest, ThumbnailsGoOverTheBackgroundOrTheCheckerboard)
{
    InitBlendLookupTables();
    TPaintForm* window = Document();
    TCVDocumentContext* context = window->Context();
    for (int32_t i = 0; i < GetLayerCount(context); ++i)
        GetLayer(context, i)->SetVisible(false);
    struct Case
    {
        uint32_t background;
        uint32_t c1Cell, c2Cell; // pixels (0, 0) and (4, 0) with cells of 4 pixels
    };
    const Case cases[] = {
        {0x00000000u, 0xFFCCCCCCu, 0xFFFFFFFFu}, // no alpha bit: the checkerboard
        {0x00FFFFFFu, 0xFFCCCCCCu, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, // opaque white, no blend
        {0xFF102030u, 0xFF102030u, 0xFF102030u},
        {0x80FFFFFFu, 0xFFE6E6E6u, 0xFFFFFFFFu}, // a solid fill, then the blend
    };
    for (const Case& c : cases) {
        auto thumbnail = CreateDocumentThumbnail(context, 16, 12, c.background, false);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(*thumbnail->PixelAddress(0, 0), c.c1Cell) << std::hex << c.background;
        EXPECT_EQ(*thumbnail->PixelAddress(4, 0), c.c2Cell) << std::hex << c.background;
    }
    EXPECT_EQ(CreateDocumentThumbnail(nullptr, 16, 12, 0, true), nullptr);
}

} // namespace
