/*
 * Drives the tool palette frame and checks button placement in both arrangements, tool selection,
 * colours, paper tiling, the web address and the paper picker. The fixture publishes its tool and
 * colour managers through globals before it builds the frame; its tests then call the frame's
 * handlers and read the outcome from the managers. The tests without the fixture set the hooks or
 * the paper library global themselves and build the frame in an inner scope, so that it is
 * destroyed before those globals are cleared.
 */
#include "palettes/ToolPaletteFrameUnit.h"

#include "CVControls/CVColorSelector.h"
#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVPaperSelectorBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "presets/ColorManager.h"
#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "tools/ToolManager.h"

#include <QMenu>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The managers are plain members and the frame is a pointer, so the frame can be built after the
// globals are set and destroyed before they are cleared, while both managers still live.
class ToolPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Tools.CreateTools();
        ToolManager = &m_Tools;
        ColorManager = &m_Colors;
        m_Frame = std::make_unique<TToolPaletteFrame>();
    }
    void TearDown() override
    {
        // The frame goes first, while both globals still point at live managers. The hooks are
        // reset because a test may have installed one, and they would otherwise carry over into
        // the next test.
        m_Frame.reset();
        ToolPaletteHooks = TToolPaletteHooks {};
        ColorManager = nullptr;
        ToolManager = nullptr;
    }

    TCVToolManager m_Tools;
    TCVColorManager m_Colors;
    std::unique_ptr<TToolPaletteFrame> m_Frame;
};

struct TPlace
{
    // The floating arrangement has two columns, at x = 4 and x = 30, the docked one a single
    // column at x = 6. Rows are 22 apart, or 27 where a separator lies between groups: floating 71
    // to 98, docked 137 to 164.
    const char* Button;
    QPoint Floating;
    QPoint Docked;
};

// Every button of both arrangements.
const TPlace Places[] = {
    {"BrushToolBtn", {4, 27}, {6, 27}},
    {"MoveToolBtn", {30, 27}, {6, 49}},
    {"ShapeSelectionToolBtn", {4, 49}, {6, 71}},
    {"MagicWandToolBtn", {30, 49}, {6, 93}},
    {"LassoToolBtn", {4, 71}, {6, 115}},
    {"CropToolBtn", {30, 71}, {6, 137}},
    {"PerspectiveGridToolBtn", {4, 98}, {6, 164}},
    {"TextToolBtn", {30, 98}, {6, 186}},
    {"ShapeToolBtn", {4, 120}, {6, 208}},
    {"GradientToolBtn", {30, 120}, {6, 230}},
    {"EraserToolBtn", {4, 147}, {6, 257}},
    {"StampToolBtn", {30, 147}, {6, 279}},
    {"DropperToolBtn", {4, 169}, {6, 301}},
    {"BucketFillToolBtn", {30, 169}, {6, 323}},
    {"ZoomToolBtn", {4, 196}, {6, 350}},
    {"HandToolBtn", {30, 196}, {6, 372}},
    {"RotateCanvasToolBtn", {4, 218}, {6, 394}},
};

} // namespace

TEST_F(ToolPaletteTest, DockedAndFloatingArrangementsFollowTheirTables)
{
    TToolPaletteFrame& f = *m_Frame;
    auto check = [&](bool docked) {
        SCOPED_TRACE(docked ? "docked" : "floating");
        for (const TPlace& place : Places) {
            TCVSpeedButton* button = f.FindToolButton(QString::fromLatin1(place.Button));
            // ASSERT_NE returns from the lambda only, so after a missing button the checks that
            // follow the call to check() still run.
            ASSERT_NE(button, nullptr) << place.Button;
            EXPECT_EQ(button->pos(), docked ? place.Docked : place.Floating) << place.Button;
        }
        const QRect selector = f.ColorSelector()->geometry();
        // The swap button is measured from the selector's corner, which moves between the
        // arrangements. Floating it lies at (7 + 1, 249 + 29) = (8, 278), docked at (2 + 0, 421 +
        // 21) = (2, 442).
        EXPECT_EQ(f.SwapColorsBtn()->pos() - selector.topLeft(), docked ? QPoint(0, 21) : QPoint(1, 29));
        EXPECT_EQ(f.PaperSelector()->ButtonWidth(), 13);
        EXPECT_EQ(f.LogoImage()->width(), docked ? 36 : 58);
    };
    // The form's arrangement is the floating one.
    EXPECT_FALSE(f.Docked());
    EXPECT_EQ(f.size(), QSize(58, 333));
    check(false);
    EXPECT_EQ(f.ColorSelector()->geometry(), QRect(7, 249, 41, 41));
    EXPECT_EQ(f.PaperSelector()->geometry(), QRect(6, 303, 45, 26));
    // The first three separators lie 4 above the next button row: 94 before 98, 143 before 147,
    // 192 before 196. The last two stand above the colour selector at 249 and the paper picker at
    // 303.
    const int floatingTops[] = {94, 143, 192, 241, 296};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(f.ToolSeperator(i)->isHidden()) << i;
        EXPECT_EQ(f.ToolSeperator(i)->geometry().topLeft(), QPoint(2, floatingTops[i])) << i;
        EXPECT_EQ(f.ToolSeperator(i)->width(), 52) << i;
    }

    f.SetDockedLayout(true);
    EXPECT_TRUE(f.Docked());
    EXPECT_EQ(f.size(), QSize(36, 485));
    check(true);
    EXPECT_EQ(f.ColorSelector()->geometry(), QRect(2, 421, 32, 32));
    EXPECT_EQ(f.PaperSelector()->geometry(), QRect(2, 461, 32, 20));
    // Again 4 above the next group: 160 before 164, 253 before 257, 346 before 350. The docked
    // column has no use for the other two separators, which must be hidden.
    const int dockedTops[] = {160, 253, 346};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.ToolSeperator(i)->geometry().topLeft(), QPoint(5, dockedTops[i])) << i;
        EXPECT_EQ(f.ToolSeperator(i)->width(), 27) << i;
    }
    EXPECT_TRUE(f.ToolSeperator(3)->isHidden());
    EXPECT_TRUE(f.ToolSeperator(4)->isHidden());

    // Floating again: separators 4 and 5 come back.
    f.SetDockedLayout(false);
    EXPECT_EQ(f.size(), QSize(58, 333));
    check(false);
    EXPECT_FALSE(f.ToolSeperator(3)->isHidden());
    EXPECT_FALSE(f.ToolSeperator(4)->isHidden());
}

TEST_F(ToolPaletteTest, ButtonsSelectTheirToolsAndFollowTheToolManager)
{
    TToolPaletteFrame& f = *m_Frame;
    // Each button selects the tool of its position; the transform tool has none.
    for (int32_t i = 0; i < TToolPaletteFrame::ToolButtonCount; ++i) {
        // The loop index counts buttons in the table, while entry.Position is the tool's index in
        // the manager. The two are kept apart because not every tool has a button.
        const auto& entry = TToolPaletteFrame::ToolButtonTable[size_t(i)];
        f.ToolButton(i)->click();
        EXPECT_EQ(m_Tools.ActiveIndex(), entry.Position) << entry.Name;
        EXPECT_TRUE(f.ToolButton(i)->isChecked()) << entry.Name;
        // The tool's own name plus "Btn" must give the table's name once two short forms are
        // expanded: LassoToolBtn becomes LassoSelectionToolBtn, and MagicWandToolBtn becomes
        // MagicWandSelectionToolBtn.
        EXPECT_EQ(m_Tools.Tool(entry.Position)->ToolName() + QStringLiteral("Btn"),
                  QString::fromLatin1(entry.Name).replace(QStringLiteral("Lasso"), QStringLiteral("LassoSelection"))
                      .replace(QStringLiteral("MagicWand"), QStringLiteral("MagicWandSelection")))
            << entry.Name;
    }
    EXPECT_EQ(f.ButtonOfTool(tiTransform), nullptr);
    EXPECT_EQ(f.ToolButton(0)->toolTip(), m_Tools.Tool(tiBrush)->Caption());

    // A tool selected elsewhere: its button goes down, the others up.
    m_Tools.SelectTool(tiEraser);
    // SelectTool acts on the manager alone here; the frame is told by this call, and the button
    // states are checked only after it.
    f.SyncToolButton();
    EXPECT_TRUE(f.ButtonOfTool(tiEraser)->isChecked());
    EXPECT_FALSE(f.ButtonOfTool(tiRotateCanvas)->isChecked());
    // The transform tool leaves the eraser's button down.
    m_Tools.SelectTool(tiTransform);
    f.SyncToolButton();
    EXPECT_TRUE(f.ButtonOfTool(tiEraser)->isChecked());
}

TEST_F(ToolPaletteTest, SwatchesAndSwapReachTheColourManager)
{
    TToolPaletteFrame& f = *m_Frame;
    // The three bytes differ, so a colour that arrives with its channels exchanged would fail the
    // comparison after the swap.
    m_Colors.SetForegroundColor(TEngineColor(0x102030));
    f.ColorSelector()->SetActiveColor(1);
    // Setting the selector's index is followed by a direct call of the handler, which passes the
    // choice on to the manager. Index 1 stands for the background slot, 0 for the foreground slot.
    f.ColorSelectorActiveColorChange();
    EXPECT_EQ(m_Colors.ActiveSlot(), csBackground);
    f.ColorSelector()->SetActiveColor(0);
    f.ColorSelectorActiveColorChange();
    EXPECT_EQ(m_Colors.ActiveSlot(), csForeground);
    // Even while edits are refused, the tool palette's swap swaps.
    ToolPaletteHooks.AllowEdit = [] { return false; };
    f.SwapColorsBtnClick();
    EXPECT_EQ(TripleToEngineColor(m_Colors.Background()), TEngineColor(0x102030));
}

TEST_F(ToolPaletteTest, PaperTilesFromTheBitmapOriginWithinTheRectangle)
{
    // A 10 x 10 paper, and the same paper at twice the scale (20 x 20).
    auto paper = [](int32_t size) {
        // One grey byte per pixel, appended row by row, so pixel (x, y) is at y * size + x. The
        // factors for x and y differ, so a transposed tile shows up. For size 10, pixel (3, 4)
        // gives 6 / 2 + 12 / 2 * 7 + 33 = 78.
        TCVPresetPixelBuffer buffer;
        buffer.Width = buffer.Height = size;
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                buffer.Pixels.push_back(uint8_t(((x * 2) / (size / 5) + (y * 3) / (size / 5) * 7 + x * 11) & 255));
        return buffer;
    };
    for (int32_t size : {10, 20}) {
        SCOPED_TRACE(size);
        const TCVPresetPixelBuffer buffer = paper(size);
        // 74 is a multiple of neither 10 nor 20, so the last tiles are cut off. The fill has three
        // unequal channels and can't be mistaken for a grey paper pixel.
        QImage bitmap(74, 74, QImage::Format_RGB32);
        bitmap.fill(QColor(1, 2, 3));
        const QRect area = bitmap.rect().adjusted(2, 2, -2, -2);
        TToolPaletteFrame::DrawPaperTiled(bitmap, area, buffer);
        // The bitmap is passed in as RGB32 and comes back as RGB888, so a caller must not rely on
        // the format it had before the call.
        EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
        // The first pixel inside the area, (2, 2), must show paper pixel (2, 2) and not (0, 0).
        // With size 10, bitmap pixel (13, 25) shows paper pixel (3, 5).
        for (int32_t y = 0; y < 74; ++y) {
            for (int32_t x = 0; x < 74; ++x) {
                const QRgb pixel = bitmap.pixel(x, y);
                if (!area.contains(x, y)) {
                    ASSERT_EQ(pixel, qRgb(1, 2, 3)) << x << "," << y;
                    continue;
                }
                // The tiling starts at the bitmap's origin, not the rectangle's.
                const uint8_t g = buffer.Pixels[size_t((y % size) * size + x % size)];
                ASSERT_EQ(pixel, qRgb(g, g, g)) << x << "," << y;
            }
        }
    }
    // An empty rectangle changes nothing.
    QImage untouched(8, 8, QImage::Format_RGB32);
    untouched.fill(Qt::red);
    TToolPaletteFrame::DrawPaperTiled(untouched, QRect(), paper(10));
    // The unchanged format shows that the empty rectangle is left early, before the conversion
    // that a drawing call makes.
    EXPECT_EQ(untouched.format(), QImage::Format_RGB32);
}

TEST_F(ToolPaletteTest, TheLogoOpensOnlyItsOwnWebAddress)
{
    QStringList opened;
    // Answers true for whatever it is given, so a false from OpenWebAddress below must come from
    // its own check of the address and not from this call.
    auto open = [&](const QString& address) {
        opened << address;
        return true;
    };
    m_Frame->OpenUrl = open;
    m_Frame->LogoImageClick();
    EXPECT_EQ(opened, QStringList{ProductWebAddress});
    EXPECT_EQ(m_Frame->LogoImage()->toolTip(), ProductWebAddress);
    // Other schemes, bare program names, a file path and an https address without a host are all
    // turned down; only http and https addresses with a host are seen to pass.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "calc.exe", "/usr/bin/xterm",
                                "https://", "ftp://example.org/", ""})
        EXPECT_FALSE(OpenWebAddress(QString::fromLatin1(refused), open)) << refused;
    EXPECT_TRUE(OpenWebAddress(QStringLiteral("http://example.org/a"), open));
    // A failing desktop call is swallowed.
    EXPECT_FALSE(OpenWebAddress(ProductWebAddress, [](const QString&) -> bool { throw std::runtime_error("no"); }));
}

TEST(ToolPaletteChild, TheChildPickerSharesTheMenuAndItsEnabledState)
{
    TCVPaperSelectorBtn child;
    child.setEnabled(false);
    // The hook is set before the frame exists, because the link to the child, the shared menu and
    // the disabled state are all expected straight after construction. It refers to a local, so it
    // is cleared at the end of the test.
    ToolPaletteHooks.ChildPaperSelector = [&child] { return &child; };
    QStringList commands;
    ToolPaletteHooks.PaperCommand = [&commands](const QString& item) { commands << item; };
    {
        TToolPaletteFrame frame;
        EXPECT_EQ(frame.PaperSelector()->ChildResourceBtn(), &child);
        EXPECT_EQ(child.PopupMenu(), frame.PaperSelectorPopupMenu());
        EXPECT_FALSE(frame.PaperSelector()->isEnabled());
        QStringList names;
        for (QAction* item : frame.PaperSelectorPopupMenu()->actions())
            names << item->objectName();
        EXPECT_EQ(names, QStringList({"MenuCapturePaper", "MenuEditPaper", "MenuSavePaper", "MenuSeperator1",
                                      "MenuRenamePaper", "MenuDeletePaper", "MenuSeperator2", "MenuPresetManager",
                                      "MenuSeperator3", "MenuImportPaper"}));
        // Index 4 counts separators too: capture, edit and save are 0 to 2, the first separator is
        // 3. The hook receives the action's object name as its command.
        frame.PaperSelectorPopupMenu()->actions().at(4)->trigger();
        EXPECT_EQ(commands, QStringList{"MenuRenamePaper"});
    }
    ToolPaletteHooks = TToolPaletteHooks {};
}

TEST(ToolPaletteChild, ThePaperLibraryHandlersAreUnhookedWithThePalette)
{
    TCVPaperLibrary library;
    PaperLibrary = &library;
    {
        TToolPaletteFrame frame;
        EXPECT_TRUE(bool(library.OnChange));
        EXPECT_TRUE(bool(library.OnActiveItemChange));
    }
    // The library outlives the frame, so a handler left behind would call into a destroyed palette
    // at the next change.
    EXPECT_FALSE(bool(library.OnChange));
    EXPECT_FALSE(bool(library.OnActiveItemChange));
    PaperLibrary = nullptr;
}

TEST(ToolPalettePaper, ThePanelShowsTheWorkingValuesAndItsEditsReachTheLibrary)
{
    TCVPaperLibrary library;
    PaperLibrary = &library;
    {
        TToolPaletteFrame frame;
        TCVPaperSelectorBtn* picker = frame.PaperSelector();
        library.SetScale(2.0f);
        library.SetContrast(30);
        library.SetBrightness(-10);
        library.SetInvert(true);
        // The values were set after the frame was built, and this call brings them into the
        // picker. The library holds the scale as a factor and the picker as a percentage: 2.0
        // becomes 200, and 150 below goes back as 1.5.
        frame.PaperSelectorShowPanel();
        EXPECT_EQ(picker->ScaleValue(), 200);
        EXPECT_EQ(picker->ContrastValue(), 30);
        EXPECT_EQ(picker->BrightnessValue(), -10);
        EXPECT_TRUE(picker->InvertValue());
        EXPECT_TRUE(picker->DoUpdateWorkingPreview());

        picker->SetScaleValue(150);
        // Each setter is followed by a call of the matching handler, with the picker as sender; it
        // is the handler that writes the value to the library.
        picker->OnWorkingScaleChange(picker);
        picker->SetContrastValue(5);
        picker->OnWorkingContrastChange(picker);
        picker->SetBrightnessValue(7);
        picker->OnWorkingBrightnessChange(picker);
        picker->SetInvertValue(false);
        picker->OnWorkingInvertChange(picker);
        EXPECT_FLOAT_EQ(library.Scale(), 1.5f);
        EXPECT_EQ(library.Contrast(), 5);
        EXPECT_EQ(library.Brightness(), 7);
        EXPECT_FALSE(library.Invert());

        // Without a working paper the button preview is the hatch.
        QImage buffer(20, 12, QImage::Format_RGB32);
        buffer.fill(Qt::red);
        // The expected picture is drawn on a copy, so it has the same size and format as the
        // buffer. The red fill makes a buffer that was never drawn on differ from it.
        QImage hatch = buffer.copy();
        FillPreviewBackground(hatch);
        frame.PaperSelectorDrawPreview(buffer);
        EXPECT_EQ(buffer, hatch);
    }
    PaperLibrary = nullptr;
}
