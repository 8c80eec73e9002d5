/*
 * Runs the Edit, Image and Layer commands on a small document and checks pixels, layers, undo
 * captions, modified flags and recorded tasks. Most tests trigger the real menu item, so the path
 * from menu to command is covered as well; paste without content and impasto removal call the
 * command directly. The commands act on the active document, which is the one created last. The
 * fixture supplies the clipboard manager and the task recorder through globals, so it has to
 * install them before a command runs and clear them afterwards.
 */
#include "ShellTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "files/ClipboardManager.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "presets/ColorManager.h"
#include "shell/EditCommands.h"
#include "shell/ImageCommands.h"

#include <QAction>

#include <string>
#include <vector>

namespace {

// Reads one pixel as raw bytes; the rectangle includes both corners, so passing the same point
// twice covers a single pixel. Bytes come in the order blue, green, red and, on four-byte bitmaps,
// alpha: 0x80102030 reads as 30 20 10 80. Background pixels have three bytes, so expected vectors
// differ in length.
std::vector<uint8_t> Pixel(TFGEBitmap* map, int32_t x, int32_t y)
{
    std::vector<uint8_t> p(map->BytesPerPixel());
    TileManagerReadRect(map->TileManager(), x, y, x, y, p.data(), std::ptrdiff_t(p.size()));
    return p;
}

// Shared setup for the command tests: one document with a coloured layer above a white background,
// plus helpers for menu items, undo and captions.
class EditCommandsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallImageCommands();
        InstallEditCommands();
        ClipboardManager = &m_Clipboard;
        // Keeps the task numbers in call order, so a test can compare the whole sequence and
        // notice a missing or extra event.
        EditCommandServices.RecordMiscTaskEvent = [this](uint8_t task) { m_Tasks.push_back(task); };
    }
    void TearDown() override
    {
        // The recorder captures this fixture and the clipboard global points at a member, so both
        // must be cleared before the fixture is destroyed.
        EditCommandServices = TEditCommandServices {};
        ClipboardManager = nullptr;
        ShellFixture::TearDown();
    }
    // A document with a white background and a BGRA layer filled with the
    // colour over (10, 10) .. (30, 30), the active layer.
    TPaintForm* Document(int32_t width, int32_t height, TFGEColor colour)
    {
        TPaintForm* window = NewDocument(width, height);
        EXPECT_NE(window, nullptr);
        TCVDocumentContext* context = window->Context();
        EXPECT_TRUE(AddBitmapLayer(context, QStringLiteral("Farbe"), 20, 20, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        TCVLayer* layer = GetActiveLayer(context);
        // Right and bottom are exclusive: 30 - 10 = 20 matches the bitmap, so layer pixel (x, y)
        // lies at document pixel (x + 10, y + 10).
        layer->SetLocation({10, 10, 30, 30});
        layer->Bitmap()->FillRGBA(colour);
        // Clears the flags so that later checks see only what the tested command sets.
        ClearDocumentModified(window);
        return window;
    }
    // Goes straight to the undo manager instead of the menu item; the changed area is not needed
    // here.
    static bool Undo(TPaintForm* window)
    {
        TCVChangedArea area;
        return GetDocumentUndoManager(window)->Undo(area);
    }
    // Looks at the last step in the list, not the current one. Undone steps stay listed, so call
    // this before Undo when the caption of the new step is wanted.
    static QString LastCaption(TPaintForm* window)
    {
        TCVUndoRedoManager* history = GetDocumentUndoManager(window);
        return history->GetStep(history->StepCount() - 1)->Caption;
    }
    void Trigger(const char* name)
    {
        QAction* item = m_Form->FindMenuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        // A disabled QAction ignores trigger(), so the item is enabled first and the test does not
        // depend on the menu's state.
        item->setEnabled(true);
        item->trigger();
    }
    TCVClipboardManager m_Clipboard;
    std::vector<uint8_t> m_Tasks;
};

TEST_F(EditCommandsTest, CopyAndPasteRoundTripLandsOverTheCopiedAreaAndUndoes)
{
    TPaintForm* window = Document(64, 48, 0x80102030);
    TCVDocumentContext* context = window->Context();
    // The layer covers 10 to 30, so only 20 to 30 across and 15 to 25 down overlap: a 10 x 10
    // piece is copied.
    SetSelectionRect(context, {20, 15, 40, 25}, 255);
    Trigger("MenuCopy");
    ASSERT_TRUE(m_Clipboard.HasContent());
    EXPECT_EQ(m_Clipboard.Placement(), MakeClipboardPlacement(20, 15, 64, 48));
    EXPECT_EQ(m_Clipboard.ColorBitmap()->Width(), 10);  // the selection's part of the layer
    EXPECT_EQ(IsDocumentModified(window), 0);           // copying changes nothing
    // Counted after the copy, so the difference further down belongs to the paste alone.
    const int32_t steps = GetDocumentUndoManager(window)->StepCount();

    Trigger("MenuPaste");
    ASSERT_EQ(GetLayerCount(context), 3);
    TCVLayer* pasted = GetActiveLayer(context);
    EXPECT_EQ(GetActiveLayerIndex(context), 2);
    EXPECT_EQ(pasted->Location().Left, 20.0f);
    EXPECT_EQ(pasted->Location().Top, 15.0f);
    EXPECT_EQ(Pixel(pasted->Bitmap(), 0, 0), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x80}));
    EXPECT_FALSE(HasSelection(context));
    EXPECT_EQ(LastCaption(window), QStringLiteral("Einfügen"));
    EXPECT_EQ(IsDocumentModified(window) & 3, 3);
    EXPECT_EQ(m_Tasks, (std::vector<uint8_t>{kMiscTaskCopy, kMiscTaskPaste}));

    ASSERT_TRUE(Undo(window));
    // Undo moves back in the history without dropping the step, so the count still includes the
    // paste.
    EXPECT_EQ(GetDocumentUndoManager(window)->StepCount(), steps + 1);
    EXPECT_EQ(GetLayerCount(context), 2);
    EXPECT_TRUE(HasSelection(context));

    // Into a document of another size the layer is centred.
    TPaintForm* other = Document(101, 51, 0xFF000000);
    // 101 x 51 differs from the copied 64 x 48, so the stored position is not used. The centre is
    // taken in whole pixels, 101 / 2 = 50 and 51 / 2 = 25, less half of the 10-pixel piece: 45 and
    // 20.
    Trigger("MenuPaste");
    TCVLayer* centred = GetActiveLayer(other->Context());
    EXPECT_EQ(centred->Location().Left, 50.0f - 5.0f);
    EXPECT_EQ(centred->Location().Top, 25.0f - 5.0f);
}

TEST_F(EditCommandsTest, PasteRunsOnlyWithClipboardContent)
{
    Document(32, 32, 0xFF000000);
    PasteCommand();
    EXPECT_TRUE(m_Tasks.empty());  // no content: the command does not run
    TFGEBitmap colour;
    colour.SetSize(2, 2, pfRGBA);
    // Colour alone counts as content; the second bitmap may be null.
    m_Clipboard.SetContent(MakeClipboardPlacement(0, 0, 32, 32), &colour, nullptr);
    PasteCommand();
    EXPECT_EQ(m_Tasks, (std::vector<uint8_t>{kMiscTaskPaste}));
}

TEST_F(EditCommandsTest, CutAndDeleteClearTheSelectionAndUndo)
{
    TPaintForm* window = Document(64, 48, 0xFF0000FF);
    TCVDocumentContext* context = window->Context();
    TCVLayer* layer = GetActiveLayer(context);
    SetSelectionRect(context, {12, 12, 16, 16}, 255);
    Trigger("MenuCut");
    // With the layer at (10, 10), its pixel (3, 3) is document pixel (13, 13), inside the
    // selection; (7, 7) is (17, 17), outside it.
    EXPECT_EQ(Pixel(layer->Bitmap(), 3, 3)[3], 0);
    EXPECT_EQ(Pixel(layer->Bitmap(), 7, 7)[3], 255);
    EXPECT_EQ(m_Clipboard.ColorBitmap()->Width(), 4);
    EXPECT_EQ(LastCaption(window), QStringLiteral("Ausschneiden"));
    EXPECT_EQ(IsDocumentModified(window) & 2, 2);
    ASSERT_TRUE(Undo(window));
    EXPECT_EQ(Pixel(layer->Bitmap(), 3, 3), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));

    // Delete on the background: the paper colour.
    SetActiveLayerIndex(context, 0);
    // The background has no alpha byte to clear, so deleting fills the selection, which is still
    // in place after the undo, with this colour.
    SetDocumentPaperColor(window, TCVPaperColor {0x30, 0x20, 0x10});
    Trigger("MenuDelete");
    TFGEBitmap* background = GetLayer(context, 0)->Bitmap();
    EXPECT_EQ(Pixel(background, 13, 13), (std::vector<uint8_t>{0x30, 0x20, 0x10}));
    EXPECT_EQ(Pixel(background, 20, 20), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(LastCaption(window), QStringLiteral("Löschen"));
    ASSERT_TRUE(Undo(window));
    EXPECT_EQ(Pixel(background, 13, 13), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(m_Tasks, (std::vector<uint8_t>{kMiscTaskCut, kMiscTaskDelete}));
}

TEST_F(EditCommandsTest, CopyMergedTakesTheVisibleImage)
{
    TPaintForm* window = Document(64, 48, 0xFF0000FF);
    SetSelectionRect(window->Context(), {8, 8, 12, 12}, 255);
    Trigger("MenuCopyImage");
    ASSERT_TRUE(m_Clipboard.HasContent());
    EXPECT_EQ(m_Clipboard.Placement(), MakeClipboardPlacement(8, 8, 64, 48));
    // Pixel (0, 0) is document pixel (8, 8), left of the layer, so the white background shows; (3,
    // 3) is (11, 11), on the layer. The merged copy has an alpha byte although the background has
    // none.
    EXPECT_EQ(Pixel(m_Clipboard.ColorBitmap(), 0, 0), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Pixel(m_Clipboard.ColorBitmap(), 3, 3), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(m_Tasks, (std::vector<uint8_t>{kMiscTaskCopyMerged}));
}

TEST_F(EditCommandsTest, CropShrinksTheDocumentAndUndoes)
{
    TPaintForm* window = Document(64, 48, 0xFF0000FF);
    TCVDocumentContext* context = window->Context();
    // Reaches past the 64 x 48 document on purpose: the crop is limited to the image, leaving 64 -
    // 20 = 44 by 48 - 20 = 28.
    SetSelectionRect(context, {20, 20, 100, 100}, 255);
    Trigger("MenuCropImage");
    EXPECT_EQ(context->Document->Width(), 44);
    EXPECT_EQ(context->Document->Height(), 28);
    EXPECT_EQ(GetActiveLayer(context)->Location().Left, 0.0f);
    // The layer ran from 10 to 30; cut at 20, it keeps 10 pixels and moves to the new origin.
    EXPECT_EQ(GetActiveLayer(context)->Bitmap()->Width(), 10);
    EXPECT_EQ(LastCaption(window), QStringLiteral("Freistellen"));
    EXPECT_EQ(IsDocumentModified(window) & 3, 3);
    ASSERT_TRUE(Undo(window));
    EXPECT_EQ(context->Document->Width(), 64);
    EXPECT_EQ(GetActiveLayer(context)->Bitmap()->Width(), 20);
    EXPECT_EQ(m_Tasks, (std::vector<uint8_t>{kMiscTaskCrop}));
}

TEST_F(EditCommandsTest, LayerMenuMergesFlattensAndUndoes)
{
    std::vector<std::pair<int, int>> layerTasks;
    EditCommandServices.RecordLayerTaskEvent = [&](uint8_t task, int32_t a, int32_t) {
        layerTasks.push_back({task, a});
    };
    TPaintForm* window = Document(64, 48, 0xFF0000FF);
    TCVDocumentContext* context = window->Context();
    const struct {
        const char* item;
        const char* caption;
        int32_t layersAfter;
    } cases[] = {
        {"MenuMergeDown", "Mit darunter liegender Ebene gruppieren", 1},
        {"MenuMergeVisible", "Sichtbare auf eine Ebene reduzieren", 1},
        {"MenuFlatten", "Auf Hintergrundebene reduzieren", 1},
    };
    for (const auto& c : cases) {
        // Each case starts from the two layers restored by the undo of the case before, so a wrong
        // count ends the test here.
        ASSERT_EQ(GetLayerCount(context), 2) << c.item;
        SetActiveLayerIndex(context, 1);
        Trigger(c.item);
        EXPECT_EQ(GetLayerCount(context), c.layersAfter) << c.item;
        EXPECT_EQ(LastCaption(window), QString::fromUtf8(c.caption)) << c.item;
        // Three bytes: the merged layer has the background's format, without alpha.
        EXPECT_EQ(Pixel(GetLayer(context, 0)->Bitmap(), 15, 15), (std::vector<uint8_t>{0xFF, 0, 0})) << c.item;
        ASSERT_TRUE(Undo(window)) << c.item;
        ASSERT_EQ(GetLayerCount(context), 2) << c.item;
        EXPECT_EQ(Pixel(GetLayer(context, 0)->Bitmap(), 15, 15), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF})) << c.item;
    }
    // Task numbers follow the order of the cases; the second number is the first argument after
    // the task.
    EXPECT_EQ(layerTasks, (std::vector<std::pair<int, int>>{{13, 1}, {14, 0}, {12, 0}}));
}

TEST_F(EditCommandsTest, ImpastoRemovalUndoesBothWays)
{
    TPaintForm* window = Document(64, 48, 0xFF808080);
    TCVDocumentContext* context = window->Context();
    TCVLayer* layer = GetActiveLayer(context);
    layer->AllocateImpasto();
    layer->ReliefBitmap()->FillRelief(0xFF0000);
    for (bool apply : {false, true}) {
        RemoveImpastoCommand(1, apply);
        EXPECT_FALSE(layer->HasImpasto());
        // Without apply the colour must stay as it was; with apply the relief is worked into the
        // pixels, so they must differ.
        EXPECT_EQ(Pixel(layer->Bitmap(), 5, 5) == (std::vector<uint8_t>{0x80, 0x80, 0x80, 0xFF}), !apply) << apply;
        EXPECT_EQ(LastCaption(window), QStringLiteral("Impasto-Effekt entfernen"));
        ASSERT_TRUE(Undo(window));
        // The undo has to bring back relief and colour alike, since the second pass starts from
        // this state.
        EXPECT_TRUE(layer->HasImpasto()) << apply;
        EXPECT_EQ(Pixel(layer->Bitmap(), 5, 5), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0xFF})) << apply;
    }
}

TEST_F(EditCommandsTest, CloneImageMakesAnUnchangedFlattenedCopyInCloneColourMode)
{
    ShellToolSetup tools;
    TCVColorManager colours;
    ColorManager = &colours;
    TPaintForm* source = Document(40, 30, 0xFF0000FF);
    // Marks the source as modified, so the zero expected for the clone shows that the flag is not
    // carried over.
    MarkDocumentModified(source, 2);
    Trigger("MenuClone");
    TPaintForm* clone = GetActiveDocumentForm();
    ASSERT_NE(clone, source);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(GetLayerCount(clone->Context()), 1);
    EXPECT_EQ(Pixel(GetLayer(clone->Context(), 0)->Bitmap(), 15, 15), (std::vector<uint8_t>{0xFF, 0, 0}));
    EXPECT_EQ(IsDocumentModified(clone), 0);
    EXPECT_TRUE(colours.CloneColorMode());
    EXPECT_EQ(tools.Manager->ActiveIndex(), 0);
    EXPECT_EQ(GetDocumentUndoManager(clone)->GetStep(0)->Caption, QStringLiteral("Bild klonen"));
    EXPECT_EQ(m_Tasks, (std::vector<uint8_t>{kMiscTaskCloneImage}));
    // The manager is a local of this test, so the global must not keep pointing at it.
    ColorManager = nullptr;
}

} // namespace
