#include "ShellTestSupport.h"

#include "files/CVDWriters.h"
#include "presets/BrushLib.h"
#include "presets/GenericPresetLib.h"
#include "presets/PresetServices.h"
#include "shell/BrushLibraryWiring.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellWiring.h"
#include "shell/StartupSequence.h"

#include <QFileInfo>

namespace {

// The program's own start-up and close over the factory brushes of the
// build's program folder, twice in one private profile: the first run reads
// every variant file and writes the settings cache, the second reads none.
TEST(BrushLibraryWiringTest, TheFactoryBrushesLoadAtStartUpAndTheCacheServesTheNextStart)
{
    QTemporaryDir home;
    const TAppEnvironment saved = AppEnvironment;
    AppEnvironment.ProfileMode = pmNormal;
    AppEnvironment.ProgramFolder = QStringLiteral(CORVENNA_PROGRAM_FOLDER);
    AppEnvironment.ProfileBaseFolder = home.filePath(QStringLiteral("profile")) + QLatin1Char('/');
    const QString cacheFile = AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0/Brush Settings Cache");
    int32_t variants = 0;
    for (int run = 0; run < 2; ++run) {
        ShellSeams = TShellSeams {};
        InstallShellWiring();
        CreateProcessManagers();
        TCVPreferences& options = *PreferencesManager->GetPreferences();
        options.CheckScreenResolution = options.CheckScreenDepth = options.CheckTotalRam = false;
        options.CheckSystemFonts = options.CheckDriveFreeSpace = false;
        ASSERT_NE(BrushLibrary, nullptr);
        {
            auto form = std::make_unique<TMainForm>();
            form->show();
            RunStartupSteps(*form);
            EXPECT_FALSE(BrushLibrary->StartupPhase());
            // Every category of the factory folder, each with its icon, and
            // the default pencil selected.
            ASSERT_GE(BrushLibrary->GetCategoryCount(), 10);
            EXPECT_EQ(int32_t(BrushTypePreviewList().Images.size()), BrushLibrary->GetCategoryCount());
            const int32_t pencils = BrushLibrary->IndexOfCategory(QStringLiteral("!Pencils!"), false);
            ASSERT_GE(pencils, 0);
            EXPECT_EQ(BrushLibrary->CategoryIndex(), pencils);
            EXPECT_EQ(BrushLibrary->GetVariantName(pencils, BrushLibrary->GetActiveVariantIndex()), "Pencil");
            ASSERT_NE(BrushLibrary->CurrentBrush(), nullptr);
            EXPECT_EQ(int32_t(BrushVariantPreviewList().Images.size()), BrushLibrary->GetVariantCount());
            variants = 0;
            for (int32_t c = 0; c < BrushLibrary->GetCategoryCount(); ++c)
                variants += int32_t(BrushLibrary->GetCategory(c)->Variants.size());
            EXPECT_EQ(BrushLibrary->VariantFilesParsed(), run == 0 ? variants : 0);
            // The brush tool's pop-up menu: the current category's variants by
            // their shown names, the active one, and choosing another.
            const QStringList names = ShellSeams.MenuState.BrushVariantNames();
            ASSERT_EQ(int32_t(names.size()), BrushLibrary->GetVariantCount());
            EXPECT_EQ(names[BrushLibrary->GetActiveVariantIndex()], "Pencil");
            EXPECT_EQ(ShellSeams.MenuState.ActiveBrushVariant(), BrushLibrary->GetActiveVariantIndex());
            if (names.size() > 1) {
                const int32_t other = BrushLibrary->GetActiveVariantIndex() == 0 ? 1 : 0;
                ShellSeams.MenuState.SelectBrushVariant(other);
                EXPECT_EQ(BrushLibrary->GetActiveVariantIndex(), other);
                EXPECT_EQ(ShellSeams.MenuState.ActiveBrushVariant(), other);
                ShellSeams.MenuState.SelectBrushVariant(1 - other);
            }
            EXPECT_TRUE(form->close());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QFileInfo(cacheFile).size(), 12 + variants * 598);
        DestroyProcessManagers();
        EXPECT_EQ(BrushLibrary, nullptr);
    }
    ShellSeams = TShellSeams {};
    PresetServices = TCVPresetServices {};
    CVDProgress = TCVDProgressHooks {};
    CVDSaveHooks = TCVDSaveHooks {};
    for (TSessionPresetAccess& access : SessionPresets)
        access = TSessionPresetAccess {};
    AppEnvironment = saved;
}

} // namespace
