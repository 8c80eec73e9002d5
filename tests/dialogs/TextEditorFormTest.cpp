/*
 * Checks the text editor dialog on a fake window with real layers and undo. AttachDocument looks
 * at the active layer: on a text layer the form edits it in place, on a bitmap layer
 * ApplyToDocument adds a new text layer above. The last test runs the whole command and logs the
 * hook calls, whose order matters. The font list and TextEditorHooks are global, so the fixture
 * sets them before a form is created and resets them afterwards.
 */
#include "dialogs/TextEditorFormUnit.h"

#include "CVControls/CVFontComboBox.h"
#include "CVControls/CVSpinEditEx.h"
#include "engine/CVLayers.h"
#include "foundation/AppEnvironment.h"
#include "history/FakeDocumentWindow.h"
#include "history/UndoLayerAccess.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(TextEditorStyles, TheBoxListsItalicBeforeBoldAndMapsBothWays)
{
    // Box items: regular, italic, bold, bold italic; layer styles: 0 regular,
    // 1 bold, 2 italic, 3 bold italic.
    const struct
    {
        // The mapping swaps 1 and 2 and leaves 0 and 3 alone, so mixing up the two functions would
        // go unnoticed; what matters is that both swap.
        int32_t Item;
        uint8_t Style;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(TextStyleOfStyleItem(c.Item), c.Style) << c.Item;
        EXPECT_EQ(StyleItemOfTextStyle(c.Style), c.Item) << c.Item;
    }
    // Values outside 0 to 3 fall back to regular in both directions.
    EXPECT_EQ(TextStyleOfStyleItem(4), 0);
    EXPECT_EQ(TextStyleOfStyleItem(-1), 0);
    EXPECT_EQ(StyleItemOfTextStyle(9), 0);
}

// A fake document window with two bitmap layers and a text layer on top;
// the bottom bitmap layer is active.
class TextEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitBlendRoutines();
        // Saved ahead of the ASSERT checks: gtest runs TearDown even when SetUp fails, and it
        // would otherwise put back an empty list.
        SavedFonts = AppEnvironment.InstalledFonts;
        AppEnvironment.InstalledFonts = {QStringLiteral("Default"), QStringLiteral("Beta"), QStringLiteral("alpha")};
        Context = UndoLayerContext(&Window);
        ASSERT_TRUE(AddBitmapLayer(&Context, QStringLiteral("A"), 50, 40, pfRGB, 0, -1, 255, 0, bmBlend, false));
        ASSERT_TRUE(AddBitmapLayer(&Context, QStringLiteral("B"), 50, 40, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        ASSERT_TRUE(AddTextLayer(&Context, QStringLiteral("T"), -1, 255, 0, bmBlend, false));
        auto* text = dynamic_cast<TCVTextLayer*>(GetLayer(&Context, 2));
        ASSERT_NE(text, nullptr);
        text->SetFontName(QStringLiteral("Beta"));
        text->SetFontSize(30);
        text->SetFontStyle(0);
        text->SetLines({QStringLiteral("alt"), QStringLiteral("zwei")});
        // Layers are counted from the bottom: A is 0, B is 1 and the text layer T is 2. Tests of
        // edit mode make 2 active themselves.
        SetActiveLayerIndex(&Context, 0);
        TextEditorHooks = {};
    }
    void TearDown() override
    {
        TextEditorHooks = {};
        AppEnvironment.InstalledFonts = SavedFonts;
    }

    bool Undo()
    {
        TCVChangedArea area;
        return Window.Manager.Undo(area);
    }

    int32_t Count() { return GetLayerCount(&Context); }

    TFakeDocumentWindow Window;
    TCVDocumentContext Context;
    QStringList SavedFonts;
};

TEST_F(TextEditor, OkOnABitmapLayerAddsATextLayerAboveItAndUndoRemovesIt)
{
    TTextEditorForm form;
    // The fonts sorted ignoring case, item 0 selected.
    ASSERT_EQ(form.FontBox->count(), 3);
    // Sorted by character code, alpha would come last, after Beta and Default.
    EXPECT_EQ(form.FontBox->itemText(0), QStringLiteral("alpha"));
    EXPECT_EQ(form.FontBox->currentIndex(), 0);
    form.AttachDocument(&Window, &Context);
    EXPECT_FALSE(form.EditMode());
    form.Editor->setPlainText(QStringLiteral("Hallo\nWelt\n"));
    form.FontBox->setCurrentIndex(1);
    form.StyleBox->setCurrentIndex(3);
    form.SizeEdit->setText(QStringLiteral("24"));
    form.AntiAliasBox->setChecked(false);
    form.SetTextColor(RGBTripleToColor(TRGBTriple {10, 20, 30}));
    form.ApplyToDocument();

    // The new layer takes index 1, just above the active layer 0, and becomes active itself; B and
    // T move up by one.
    ASSERT_EQ(Count(), 4);
    EXPECT_EQ(GetActiveLayerIndex(&Context), 1);
    auto* text = dynamic_cast<TCVTextLayer*>(GetLayer(&Context, 1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->FontName(), QStringLiteral("Beta"));
    EXPECT_EQ(text->FontSize(), 24);
    EXPECT_EQ(text->FontStyle(), 3);
    EXPECT_EQ(text->AntiAliased(), 0);
    EXPECT_EQ(text->TextColor(), (TCVTextColor {10, 20, 30}));
    // The final line break leaves no empty third line, and the layer's name joins the lines with a
    // blank.
    EXPECT_EQ(text->Lines(), (QStringList {QStringLiteral("Hallo"), QStringLiteral("Welt")}));
    EXPECT_EQ(text->Name(), QStringLiteral("Hallo Welt"));
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Count(), 3);
    // Index 1 holds the bitmap layer B again, so the cast gives null.
    EXPECT_EQ(dynamic_cast<TCVTextLayer*>(GetLayer(&Context, 1)), nullptr);
}

TEST_F(TextEditor, AnEmptyEditorStillAddsATextLayer)
{
    TTextEditorForm form;
    form.AttachDocument(&Window, &Context);
    form.ApplyToDocument();
    ASSERT_EQ(Count(), 4);
    auto* text = dynamic_cast<TCVTextLayer*>(GetLayer(&Context, 1));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->Lines().isEmpty());
}

TEST_F(TextEditor, OkOnATextLayerChangesItInPlaceAndUndoRestoresIt)
{
    SetActiveLayerIndex(&Context, 2);
    TTextEditorForm form;
    form.AttachDocument(&Window, &Context);
    ASSERT_TRUE(form.EditMode());
    EXPECT_EQ(form.Editor->toPlainText(), QStringLiteral("alt\nzwei"));
    form.Editor->setPlainText(QStringLiteral("neu"));
    // Item 1 of the box is italic, which the layer stores as style 2.
    form.StyleBox->setCurrentIndex(1); // italic
    form.FontBox->setCurrentIndex(0);
    form.ApplyToDocument();
    ASSERT_EQ(Count(), 3);
    auto* text = dynamic_cast<TCVTextLayer*>(GetLayer(&Context, 2));
    EXPECT_EQ(text->Lines(), QStringList {QStringLiteral("neu")});
    EXPECT_EQ(text->FontStyle(), 2);
    EXPECT_EQ(text->FontName(), QStringLiteral("alpha"));
    EXPECT_EQ(GetActiveLayerIndex(&Context), 2);
    ASSERT_TRUE(Undo());
    // The layer is fetched again, so the checks do not depend on the same object surviving the
    // undo.
    text = dynamic_cast<TCVTextLayer*>(GetLayer(&Context, 2));
    EXPECT_EQ(text->Lines(), (QStringList {QStringLiteral("alt"), QStringLiteral("zwei")}));
    EXPECT_EQ(text->FontName(), QStringLiteral("Beta"));
    EXPECT_EQ(text->FontStyle(), 0);
}

TEST_F(TextEditor, TheEditorShowsTheChosenFaceAndTakesTheBarsOptions)
{
    // The form asks this hook while it is being constructed, so it has to be set before the form
    // exists. Returning true makes the options count.
    TextEditorHooks.ToolOptions = [](TTextEditorToolOptions& options) {
        options.FontIndex = 2;
        options.StyleItem = 3;
        options.Size = 17;
        options.AntiAlias = false;
        // TRGBTriple lists blue first and red last, so {0, 0, 255} is red, QColor(255, 0, 0); the
        // {255, 0, 0} further down is blue.
        options.Color = RGBTripleToColor(TRGBTriple {0, 0, 255});
        return true;
    };
    TTextEditorForm form;
    EXPECT_EQ(form.FontBox->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(form.StyleBox->currentIndex(), 3);
    EXPECT_FALSE(form.AntiAliasBox->isChecked());
    const QFont font = form.Editor->font();
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.pointSize(), 17);
    EXPECT_EQ(form.Editor->palette().color(QPalette::Text), QColor(255, 0, 0));
    form.StyleBox->setCurrentIndex(1);
    EXPECT_TRUE(form.Editor->font().italic());
    EXPECT_FALSE(form.Editor->font().bold());
    // The colour panel asks for a colour; OK takes it.
    form.SelectColor = [](const QString& caption, TRGBTriple& colour) {
        EXPECT_FALSE(caption.isEmpty());
        colour = TRGBTriple {255, 0, 0};
        return true;
    };
    form.ColorPanelClick();
    EXPECT_EQ(form.Editor->palette().color(QPalette::Text), QColor(0, 0, 255));
}

TEST_F(TextEditor, ResizingKeepsTheButtonsAtTheRightEdge)
{
    TTextEditorForm form;
    form.show();
    form.resize(700, 400);
    // The controls are moved when the resize event is delivered, so events are processed before
    // anything is measured.
    QCoreApplication::processEvents();
    // A window system may refuse the size; the positions below are worked out from 700 and would
    // mean nothing then.
    ASSERT_EQ(form.width(), 700);
    EXPECT_EQ(form.OKBtn->x(), 700 - form.OKBtn->width() - 8);
    EXPECT_EQ(form.CancelBtn->x(), form.OKBtn->x());
    EXPECT_EQ(form.Editor->width(), 700 - form.OKBtn->width() - 32);
    EXPECT_EQ(form.Editor->height(), 400 - form.Editor->y() - 8);
}

TEST_F(TextEditor, TheCommandAppliesOnOkInsideTheBracketAndChangesNothingOnCancel)
{
    std::vector<std::string> log;
    TextEditorHooks.BeginCommand = [&] { log.push_back("begin"); };
    TextEditorHooks.EndCommand = [&] { log.push_back("end"); };
    TextEditorHooks.BeginWaitCursor = [&] { log.push_back("wait"); };
    TextEditorHooks.EndWaitCursor = [&] { log.push_back("unwait"); };
    TextEditorHooks.MarkDocumentModified = [&](TCVDocumentWindowAccess*, uint8_t bits) {
        log.push_back("modified " + std::to_string(bits));
    };
    TextEditorHooks.RefreshDocumentView = [&](TCVDocumentWindowAccess*, int32_t mode) {
        log.push_back("refresh " + std::to_string(mode));
    };
    TextEditorHooks.UpdatePalettesForDocument = [&](TCVDocumentWindowAccess*, uint8_t flags, uint8_t detail) {
        log.push_back("palettes " + std::to_string(flags) + " " + std::to_string(detail));
    };
    const bool cancelled = DriveModal([](QWidget* modal) { qobject_cast<TTextEditorForm*>(modal)->CancelBtn->click(); },
                                      [&] { return RunTextEditorCommand(nullptr, &Window, &Context); });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(Count(), 3);
    // A cancelled command still closes its bracket, but marks nothing as modified and refreshes
    // nothing.
    EXPECT_EQ(log, (std::vector<std::string> {"begin", "end"}));
    log.clear();
    const bool applied = DriveModal(
        [](QWidget* modal) {
            auto* form = qobject_cast<TTextEditorForm*>(modal);
            form->Editor->setPlainText(QStringLiteral("Neu"));
            form->OKBtn->click();
        },
        [&] { return RunTextEditorCommand(nullptr, &Window, &Context); });
    EXPECT_TRUE(applied);
    EXPECT_EQ(Count(), 4);
    // The wait cursor covers the change itself and is gone before the view and the palettes are
    // refreshed; "end" comes last, after those updates.
    EXPECT_EQ(log, (std::vector<std::string> {"begin", "wait", "modified 3", "unwait", "refresh 1", "palettes 19 7",
                                              "end"}));
    // Without a window nothing opens.
    EXPECT_FALSE(RunTextEditorCommand(nullptr, nullptr, nullptr));
}

} // namespace
