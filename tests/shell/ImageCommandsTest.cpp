/*
 * Runs image commands on real documents and checks document and layer sizes, the pixels the view
 * paints, and the undo history. The two rotation tests go through the menu items, so the command
 * bracket and the repainting take part. The last test calls DuplicateImage directly and compares
 * the copy with its source. The fixture installs the commands after the shell is up and empties
 * the global ImageCommandServices before it goes down.
 */
#include "ShellTestSupport.h"
#include "support/BitmapPixels.h"

#include "dialogs/ImageCommandServices.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_TileTypes.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "history/SelectionHolder.h"
#include "history/StoredSelectionLib.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "shell/ImageCommands.h"

#include <QAction>

#include <vector>

namespace {

class ImageCommandsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallImageCommands();
    }
    void TearDown() override
    {
        // Emptied while the shell still exists, so that no installed service outlasts it.
        ImageCommandServices = {};
        ShellFixture::TearDown();
    }
};

TEST_F(ImageCommandsTest, TheRotateMenuItemTurnsTheActiveDocumentInsideTheCommandBracket)
{
    TPaintForm* window = NewDocument(64, 48);
    ASSERT_NE(window, nullptr);
    ClearDocumentModified(window);
    QAction* item = m_Form->FindMenuItem(QStringLiteral("MenuRotate90CW"));
    ASSERT_NE(item, nullptr);
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(window->Document()->Width(), 48);
    EXPECT_EQ(window->Document()->Height(), 64);
    // The layer's bitmap has a size of its own, so turning the document's 64 x 48 into 48 x 64 is
    // not proof that the pixels were turned too.
    EXPECT_EQ(GetLayer(window->Context(), 0)->Bitmap()->Width(), 48);
    // Both of the two lowest bits must be set; a test for non-zero would accept one of them.
    EXPECT_EQ(IsDocumentModified(window) & 3, 3);
    TCVUndoRedoManager* history = GetDocumentUndoManager(window);
    // The new document accounts for step 0, so the turn has to add exactly one step, at index 1.
    ASSERT_EQ(history->StepCount(), 2);
    EXPECT_EQ(history->GetStep(1)->Caption, QStringLiteral("Ausrichtung"));
    EXPECT_EQ(m_Form->CommandNesting(), 0);
}

// A turn that makes the picture narrower leaves nothing of the old picture
// on screen beside the new one.
TEST_F(ImageCommandsTest, TheViewShowsNothingOfTheOldPictureBesideATurnedOne)
{
    TPaintForm* window = NewDocument(64, 48);
    ASSERT_NE(window, nullptr);
    window->show();
    TFGEBitmap* background = GetLayer(window->Context(), 0)->Bitmap();
    Bytes pixels = ReadPixels(background);
    const int32_t bytes = background->BytesPerPixel();
    // Columns 50 to 63 lie beyond the width of 48 that the picture has after the turn, so
    // leftovers of this band would show beside it.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 50; x < 64; ++x) {
            // The rows follow one another without padding, 64 pixels each: pixel (50, 1) is number
            // 1 * 64 + 50 = 114, times the bytes per pixel.
            uint8_t* p = pixels.data() + (size_t(y) * 64 + x) * bytes;
            p[0] = 0; // blue, green, red
            p[1] = 0;
            p[2] = 255;
        }
    WritePixels(background, pixels);
    // The pixels were written straight into the bitmap, so the view is told to repaint before it
    // is grabbed.
    RefreshDocumentView(window, 1);
    TFGERotableImageViewer* view = window->FGE();
    const auto shown = [&](QPoint image) {
        // The point is mapped afresh on each call, so it follows the picture to wherever the view
        // places it after a turn.
        const QPoint at = view->ImageToControl(image) / view->DevicePixelRatio();
        return view->grab().toImage().pixelColor(at);
    };
    ASSERT_EQ(shown(QPoint(56, 10)), QColor(Qt::red)) << "painted on the right before the turn";
    QAction* item = m_Form->FindMenuItem(QStringLiteral("MenuRotate90CCW"));
    ASSERT_NE(item, nullptr);
    item->setEnabled(true);
    item->trigger();
    // A counterclockwise turn sends (x, y) to (y, 63 - x). Columns 50 to 63 become rows 13 to 0,
    // so (10, 5) shows the old red (58, 10), and (40, 60) the old white (3, 40).
    ASSERT_EQ(window->Document()->Width(), 48);
    // The red band is now along the top of the turned picture; where it
    // stood before, beside the picture, the view shows no red.
    EXPECT_EQ(shown(QPoint(10, 5)), QColor(Qt::red));
    EXPECT_EQ(shown(QPoint(40, 60)), QColor(Qt::white)) << "the turned picture's lower part";
    // Both points have an x of 48 or more and so lie outside the turned picture; (56, 10) is the
    // one that was red before.
    for (const QPoint beside : {QPoint(56, 10), QPoint(60, 40)})
        EXPECT_NE(shown(beside), QColor(Qt::red)) << beside.x() << "," << beside.y();
    // The same after the turn is undone and done again.
    for (const char* name : {"MenuUndo", "MenuRedo"}) {
        QAction* step = m_Form->FindMenuItem(QString::fromLatin1(name));
        ASSERT_NE(step, nullptr);
        step->setEnabled(true);
        step->trigger();
    }
    // Undo widened the picture to 64 and redo narrowed it again, so the view has had to clear the
    // strip a second time.
    ASSERT_EQ(window->Document()->Width(), 48);
    EXPECT_EQ(shown(QPoint(10, 5)), QColor(Qt::red));
    EXPECT_NE(shown(QPoint(56, 10)), QColor(Qt::red)) << "after the redo";
}

TEST_F(ImageCommandsTest, DuplicateImageMakesAnIndependentWindowWithGuidesAndSavedSelections)
{
    TPaintForm* source = NewDocument(64, 48);
    ASSERT_NE(source, nullptr);
    TCVDocumentContext* context = source->Context();
    ASSERT_TRUE(AddBitmapLayer(context, QStringLiteral("Oben"), 20, 10, pfRGBA, 0xFF102030u, -1, 200, 0, bmBlend, false));
    AddGuide(source, 17, 1);
    // SaveSelectionAs is given no area and stores the current selection, so the rectangle has to
    // be set first.
    SetSelectionRect(context, {1, 1, 9, 9}, 255);
    SaveSelectionAs(source, QStringLiteral("Auswahl"));
    // Counted after the set-up, so the comparison below shows that duplicating adds no step to the
    // source.
    const int32_t sourceSteps = GetDocumentUndoManager(source)->StepCount();
    TPaintForm* copy = DuplicateImage(source, QStringLiteral("Kopie"), false, QStringLiteral("Bild duplizieren"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_EQ(GetActiveDocumentForm(), copy);
    EXPECT_EQ(GetDocumentUndoManager(source)->StepCount(), sourceSteps);
    EXPECT_EQ(GetDocumentUndoManager(copy)->GetStep(0)->Caption, QStringLiteral("Bild duplizieren"));
    TCVDocumentContext* copied = copy->Context();
    ASSERT_EQ(GetLayerCount(copied), 2);
    EXPECT_EQ(GetLayer(copied, 1)->Name(), QStringLiteral("Oben"));
    EXPECT_EQ(GetLayer(copied, 1)->Bitmap()->MasterAlpha(), 200u);
    EXPECT_EQ(GetGuideCount(copy), 1);
    EXPECT_EQ(GetGuidePosition(copy, 0), 17);
    ASSERT_EQ(copy->SelectionHolder()->Count(), 1);
    EXPECT_EQ(copy->SelectionHolder()->GetItem(0)->Name, QStringLiteral("Auswahl"));
    // The copy shares tiles, not changes.
    const Bytes before = ReadPixels(GetLayer(context, 1)->Bitmap());
    // The fill covers the copy's whole 20 x 10 layer. If it wrote into the shared tiles, the
    // source's pixels read before and after would differ.
    FillMapRect(GetLayer(copied, 1)->Bitmap(), 0, 0, 20, 10, 0);
    EXPECT_EQ(ReadPixels(GetLayer(context, 1)->Bitmap()), before);
    // Flattened: one background with the composite.
    TPaintForm* flat = DuplicateImage(source, QStringLiteral("Flach"), true, QStringLiteral("Bild duplizieren"));
    ASSERT_NE(flat, nullptr);
    // The source has two layers, so a single one shows that they were merged.
    ASSERT_EQ(GetLayerCount(flat->Context()), 1);
    EXPECT_TRUE(HasBackgroundLayer(flat->Context()));
}

} // namespace
