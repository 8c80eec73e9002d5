/*
 * Checks that the shell wiring supplies working hooks to create and free the paint core, and that
 * the links to presets, colours, shell and documents come and go with it.
 */
#include <gtest/gtest.h>

#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_ImageStampInputController.h"
#include "paintcore/PaintCore_PresetLink.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_ShellLink.h"
#include "presets/PresetPaintCoreLink.h"
#include "shell/ShellSeams.h"
#include "shell/ShellWiring.h"

namespace {

TEST(PaintCoreWiring, CreatesThePaintCoreWithItsLinksAndFreesThemAgain)
{
    const TShellSeams saved = ShellSeams;
    InstallShellWiring();
    ASSERT_TRUE(ShellSeams.Presets.CreatePaintCore);
    ASSERT_TRUE(ShellSeams.Presets.FreePaintCore);
    ShellSeams.Presets.CreatePaintCore();
    ASSERT_NE(nullptr, PaintCore);
    EXPECT_EQ(7, PaintCore->GetCategoryCount());
    // The addresses are compared, because the paint core must use the one shared link object and
    // not another of the same type.
    EXPECT_EQ(&PresetPaintCoreLink(), PaintCorePresets());
    EXPECT_EQ(&PresetPaintCoreColors(), PaintCoreColorSources());
    EXPECT_NE(nullptr, PaintCoreShell());
    EXPECT_NE(nullptr, PaintCoreDocuments());
    EXPECT_TRUE(ActiveImageStampFrameCountHook);
    // Without documents the clone source finds none.
    EXPECT_EQ(-1, PaintCoreDocuments()->ActiveDocumentId());
    EXPECT_FALSE(PaintCoreDocuments()->DocumentExists(3));
    ShellSeams.Presets.FreePaintCore();
    EXPECT_EQ(nullptr, PaintCore);
    EXPECT_EQ(nullptr, PaintCorePresets());
    EXPECT_EQ(nullptr, PaintCoreShell());
    // The hooks are process-wide, so the wiring must not stay in place for later tests.
    ShellSeams = saved;
}

}  // namespace
