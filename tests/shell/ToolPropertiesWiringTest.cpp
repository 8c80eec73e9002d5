/*
 * Tests the calls that tools, menus, the brushes palette and event playback make to the tool
 * properties bar through global hooks. Each hook is called once the wiring is installed, first
 * with no bar, where queries answer -1 or null, and then with a bar whose controls show the
 * result. Playback borrows the bar: it switches to its own page, keeps the number of the earlier
 * one and hands it back afterwards.
 */
#include "ShellTestSupport.h"

#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "shell/EventWiring.h"
#include "shell/ToolPropertiesWiring.h"
#include "tools/ToolPropertiesLink.h"
#include "tools/ToolShellLink.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// What the tools, the menus, the brushes palette and the playback tell the
// bar reaches it, and gives the neutral answers without it.
class ToolPropertiesWiring : public ShellFixture
{
protected:
    // Copies the hooks before the wiring overwrites them; TearDown needs the earlier values to
    // undo the installation.
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Tool = ToolPropertiesLink;
        m_Shell = ToolShellLink;
        m_Brush = BrushPaletteHooks;
        m_Events = EventCommandHooks;
        InstallToolPropertiesWiring();
    }
    void TearDown() override
    {
        ToolPropertiesLink = m_Tool;
        ToolShellLink = m_Shell;
        BrushPaletteHooks = m_Brush;
        EventCommandHooks = m_Events;
        // This set has no saved copy, so it is emptied instead of restored.
        ToolPropertiesHooks = {};
        ShellFixture::TearDown();
    }

    TCVToolPropertiesLink m_Tool;
    TCVToolShellLink m_Shell;
    TBrushPaletteHooks m_Brush;
    TCVEventCommandHooks m_Events;
};

TEST_F(ToolPropertiesWiring, WithoutTheBarEveryCallIsNeutral)
{
    ASSERT_EQ(ToolPropertiesPaletteFrame, nullptr);
    ToolPropertiesLink.SetEraserSize(5);
    ToolShellLink.UpdateRotateCanvasAngle(10);
    ToolShellLink.ShowCropButtons(true);
    ShellSeams.Palettes.DropperModeItemClick(1);
    EXPECT_EQ(ShellSeams.MenuState.DropperModeIndex(), -1);
    EXPECT_EQ(EventCommandHooks.ShowPlaybackToolPage(), -1);
    EXPECT_EQ(BrushPaletteHooks.ToolPropertiesEdit(QStringLiteral("BrushSizeEdit")), nullptr);
}

TEST_F(ToolPropertiesWiring, TheCallsReachTheBar)
{
    TToolPropertiesPaletteFrame bar;
    ToolPropertiesLink.SetStampSize(33);
    EXPECT_EQ(bar.Control<QLineEdit>(QStringLiteral("StampSizeEdit"))->text(), QStringLiteral("33"));
    ToolShellLink.UpdateRotateCanvasAngle(-90);
    // The angle is shown as a positive turn: -90 + 360 = 270.
    EXPECT_EQ(bar.Control<QLineEdit>(QStringLiteral("RotateCanvasAngleEdit"))->text(), QStringLiteral("270"));
    ToolShellLink.ShowCropButtons(true);
    EXPECT_FALSE(bar.Control(QStringLiteral("CropApplyBtn"))->isHidden());
    ShellSeams.Palettes.DropperModeItemClick(2);
    EXPECT_EQ(ShellSeams.MenuState.DropperModeIndex(), 2);
    EXPECT_EQ(bar.Control<QComboBox>(QStringLiteral("DropperModeBox"))->currentIndex(), 2);
    // Compares pointers: the brushes palette must get the bar's own edit field, not another one
    // with the same text.
    EXPECT_EQ(BrushPaletteHooks.ToolPropertiesEdit(QStringLiteral("EraserSizeEdit")),
              bar.Edit(QStringLiteral("EraserSizeEdit")));
    // Begin and end have to be paired, since the bar counts them: 0, then 1, then 0 again.
    BrushPaletteHooks.ToolPropertiesBeginUpdate();
    EXPECT_EQ(bar.UpdateCount(), 1);
    BrushPaletteHooks.ToolPropertiesEndUpdate();
    EXPECT_EQ(bar.UpdateCount(), 0);
    bar.ShowToolPage(5);
    // The result is the page that was showing, not the playback page now in front. The caller
    // keeps it for RestoreToolPage.
    EXPECT_EQ(EventCommandHooks.ShowPlaybackToolPage(), 5);
    EXPECT_EQ(bar.ToolPageIndex(), PlaybackToolPage);
    EventCommandHooks.SetPlaybackProgress(40);
    EventCommandHooks.RestoreToolPage(5);
    EXPECT_EQ(bar.ToolPageIndex(), 5);
    // Editing is refused while events play back.
    bool allow = true;
    m_Session->SetEventPlayback(true);
    bar.DefaultAllowEditHandler(nullptr, allow);
    EXPECT_FALSE(allow);
    m_Session->SetEventPlayback(false);
    // allow is still false from the refused call, so the handler has to write true itself; leaving
    // the value alone would fail here.
    bar.DefaultAllowEditHandler(nullptr, allow);
    EXPECT_TRUE(allow);
}

} // namespace
