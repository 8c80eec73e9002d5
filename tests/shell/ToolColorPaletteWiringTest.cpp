/*
 * Tests the tool and colour palettes as the shell creates them through its seams, first their
 * docking and then their reaction to keyboard shortcuts. A key press travels from the form to the
 * shortcut manager, on to the tool manager and through its change handler to the palette's
 * buttons. The wiring therefore has to be installed before the palettes are created.
 */
#include "ShellTestSupport.h"

#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVSpeedButton.h"
#include "palettes/ColorPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "shell/MenuShortcutManager.h"
#include "shell/ShellWiring.h"

#include <QTest>

namespace {

class ToolColorPaletteWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallShellWiring();
        CreateMenuShortcutManager();
    }
    // The palettes go first, while the shortcut manager and the fixture's form and session still
    // exist; the rest follows in the reverse order of SetUp.
    void TearDown() override
    {
        SeamRun(ShellSeams.Palettes.SaveAndFreePalettes, false);
        FreeMenuShortcutManager();
        ShellFixture::TearDown();
    }
};

} // namespace

TEST_F(ToolColorPaletteWiringTest, TheDefaultArrangementDocksTheToolsInOneColumnAndShowsTheColours)
{
    ShellSeams.Palettes.CreatePalettes(false);
    ASSERT_NE(PaletteManager, nullptr);
    ASSERT_NE(ToolPaletteFrame, nullptr);
    ASSERT_NE(ColorPaletteFrame, nullptr);
    // Both palettes must be found before their order is compared: a missing tool palette with
    // index -1 would otherwise pass the less-than check.
    EXPECT_GE(PaletteManager->IndexOfPalette(PaletteIdTools), 0);
    EXPECT_GE(PaletteManager->IndexOfPalette(PaletteIdColor), 0);
    EXPECT_LT(PaletteManager->IndexOfPalette(PaletteIdTools), PaletteManager->IndexOfPalette(PaletteIdColor));
    // In the left dock: one column.
    TCVPaletteDockAccess* left = PaletteManager->Dock(1);
    ASSERT_TRUE(left->HoldsFrame(ToolPaletteFrame));
    EXPECT_TRUE(ToolPaletteFrame->Docked());
    EXPECT_EQ(ToolPaletteFrame->size(), QSize(36, 485));
    EXPECT_TRUE(PaletteManager->Dock(2)->HoldsFrame(ColorPaletteFrame));
    // Out of the dock: two columns again.
    left->RemoveFrame(ToolPaletteFrame);
    EXPECT_FALSE(ToolPaletteFrame->Docked());
    // Leaving the dock lays the buttons out anew: from 36 x 485 in one column to 58 x 333 in two,
    // so 22 wider and 152 shorter.
    EXPECT_EQ(ToolPaletteFrame->size(), QSize(58, 333));
    EXPECT_FALSE(ToolPaletteFrame->ToolSeperator(3)->isHidden());
}

TEST_F(ToolColorPaletteWiringTest, AToolShortcutMovesThePalettesButton)
{
    ShellToolSetup tools;
    ShellSeams.Tools.InstallToolChangedHandler(m_Form.get());
    ShellSeams.Palettes.CreatePalettes(false);
    ASSERT_NE(ToolPaletteFrame, nullptr);
    // Replaces the whole list, so no other shortcut can answer the two keys.
    MenuShortcutManager->Items() = {{skTool, ToolShortcutId(QStringLiteral("EraserTool")), 'E', 0},
                                    {skTool, ToolShortcutId(QStringLiteral("TransformTool")), 'T', 0}};
    m_Session->SetApplicationState(asRunning);
    // Keys sent to the window handle are delivered by focus, so the window has to be active and
    // the form focused before the first one.
    m_Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Form.get()));
    m_Form->setFocus();
    // The starting point: without it, the later check that the brush button is up would prove
    // nothing.
    EXPECT_TRUE(ToolPaletteFrame->ButtonOfTool(tiBrush)->isChecked());

    QTest::keyClick(m_Form->windowHandle(), Qt::Key_E);
    ASSERT_EQ(tools.Manager->ActiveIndex(), tiEraser);
    EXPECT_TRUE(ToolPaletteFrame->ButtonOfTool(tiEraser)->isChecked());
    EXPECT_FALSE(ToolPaletteFrame->ButtonOfTool(tiBrush)->isChecked());
    // The transform tool has no button: the eraser's stays down.
    QTest::keyClick(m_Form->windowHandle(), Qt::Key_T);
    ASSERT_EQ(tools.Manager->ActiveIndex(), tiTransform);
    EXPECT_TRUE(ToolPaletteFrame->ButtonOfTool(tiEraser)->isChecked());
    // Detached while the palettes still exist; the tool setup is destroyed at the end of this
    // body, before TearDown frees them.
    tools.Manager->OnChange = nullptr;
}
