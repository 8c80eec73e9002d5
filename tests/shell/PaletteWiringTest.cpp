#include "ShellTestSupport.h"

#include "palettes/CVPaletteFrame.h"
#include "palettes/DockManagerUnit.h"
#include "palettes/PaletteDockManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "shell/PaletteWiring.h"

#include <QAction>
#include <QMdiArea>

namespace {

using PaletteWiringTest = ShellFixture;

TEST_F(PaletteWiringTest, TheDocksTakeTheirRoomAroundTheWorkArea)
{
    InstallPaletteWiring();
    QMdiArea* work = m_Form->MdiArea();
    ShellSeams.Palettes.CreatePalettes(false);
    ASSERT_NE(PaletteManager, nullptr);
    // The sizes below are those of the built-in tool options bar and layer
    // palette only.
    for (int32_t i = PaletteManager->FrameCount() - 1; i >= 0; --i) {
        TCVCustomPaletteFrame* builtIn = PaletteManager->GetFrame(i);
        if (builtIn->PaletteID() == PaletteIdLayer || builtIn->PaletteID() == PaletteIdToolProperties)
            continue;
        PaletteManager->UnregisterFrame(builtIn);
        delete builtIn;
    }
    auto* site = qobject_cast<TCVDockSite*>(m_Form->centralWidget());
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->Client(), work);
    EXPECT_EQ(m_Form->MdiArea(), work);
    auto* right = dynamic_cast<TCVPaletteDock*>(PaletteManager->Dock(2));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(PaletteManager->Dock(0)->DockName(), QStringLiteral("ToolBar"));
    EXPECT_EQ(PaletteManager->Dock(1)->DockName(), QStringLiteral("Custom"));

    // The default-arrangement command of the Window menu (the built-in tool
    // options bar is 30 pixels high).
    // The layer palette is built in.
    ASSERT_GE(PaletteManager->IndexOfPalette(PaletteIdLayer), 0);
    TCVCustomPaletteFrame* layers = PaletteManager->GetFrame(PaletteManager->IndexOfPalette(PaletteIdLayer));
    const int32_t layerWidth = layers->DesignWidth();
    QAction* reset = m_Form->FindMenuItem(QStringLiteral("MenuDefaultPalettesPosition"));
    ASSERT_NE(reset, nullptr);
    reset->trigger();
    ASSERT_EQ(right->SliceCount(), 1);
    EXPECT_EQ(right->Panel()->width(), layerWidth + 4);
    EXPECT_EQ(work->geometry(), QRect(0, 32, site->width() - layerWidth - 4, site->height() - 32));
    // Show and hide all.
    QAction* all = m_Form->FindMenuItem(QStringLiteral("MenuShowHideAllPalettes"));
    ASSERT_NE(all, nullptr);
    all->trigger();
    EXPECT_TRUE(PaletteManager->AllHidden());
    EXPECT_FALSE(right->Panel()->isVisible());
    EXPECT_EQ(work->geometry(), site->rect());
    all->trigger();
    EXPECT_FALSE(PaletteManager->AllHidden());
    EXPECT_TRUE(right->Panel()->isVisible());

    // No palette is dragged while a tool acts or events are played back.
    EXPECT_TRUE(PaletteManager->CanDragPalettes());
    bool pointerDrag = true;
    ShellSeams.Session.IsPointerDragBusy = [&] { return pointerDrag; };
    EXPECT_FALSE(PaletteManager->CanDragPalettes());
    pointerDrag = false;
    ShellSeams.Session.IsPlayingEvents = [] { return true; };
    EXPECT_FALSE(PaletteManager->CanDragPalettes());
    ShellSeams.Session.IsPlayingEvents = nullptr;

    // Made again, the palettes reuse the site.
    ShellSeams.Palettes.SaveAndFreePalettes(false);
    EXPECT_EQ(PaletteManager, nullptr);
    ShellSeams.Palettes.CreatePalettes(false);
    EXPECT_EQ(m_Form->centralWidget(), site);
    ShellSeams.Palettes.SaveAndFreePalettes(false);
}

} // namespace
