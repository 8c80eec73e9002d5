/*
 * Runs the fill command of the image menu on a new document, answers its dialog with black and
 * then checks the pixels, the modified flag, the undo step and the command nesting.
 */
#include "ShellTestSupport.h"

#include "dialogs/FillLayerFormUnit.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

#include <vector>

namespace {

using FillImageCommandTest = ShellFixture;

TEST_F(FillImageCommandTest, TheImageMenuFillsTheActiveLayerInsideTheCommandBracket)
{
    TPaintForm* window = NewDocument(70, 40);
    ASSERT_NE(window, nullptr);
    // Clears what creating the document may have set, so the flag found later comes from the fill.
    ClearDocumentModified(window);
    QAction* item = m_Form->FindMenuItem(QStringLiteral("MenuFillImage"));
    ASSERT_NE(item, nullptr);
    item->setEnabled(true);
    int32_t nesting = -1;
    DriveModal(
        [&](QWidget* modal) {
            // Read while the dialog is open, the one moment at which the command bracket can be
            // seen from outside.
            nesting = m_Form->CommandNesting();
            auto* form = qobject_cast<TFillLayerForm*>(modal);
            ASSERT_NE(form, nullptr);
            form->ColorBox->setCurrentIndex(3);  // black
            form->OKBtn->click();
        },
        [&] {
            item->trigger();
            return 0;
        });
    EXPECT_EQ(nesting, 1);
    EXPECT_EQ(m_Form->CommandNesting(), 0);
    TFGEBitmap* bitmap = GetLayer(window->Context(), 0)->Bitmap();
    // Starts at 1, so a zero proves that the read wrote it. The corners are inclusive: 0 to 69
    // gives 70 pixels, or 210 bytes a row.
    std::vector<uint8_t> pixels(size_t(70) * 40 * 3, 1);
    TileManagerReadRect(bitmap->TileManager(), 0, 0, 69, 39, pixels.data(), 70 * 3);
    EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0));
    EXPECT_EQ(IsDocumentModified(window) & 2, 2);
    TCVUndoRedoManager* history = GetDocumentUndoManager(window);
    ASSERT_EQ(history->StepCount(), 2);
    EXPECT_EQ(history->GetStep(1)->Caption, QStringLiteral("Bild füllen"));
}

} // namespace
