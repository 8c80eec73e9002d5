#include "ShellTestSupport.h"

#include "files/CVDDocument.h"
#include "files/CVDWriters.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/ColorSetLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellWiring.h"
#include "shell/StartupSequence.h"

#include <QFileInfo>

namespace {

// The program's own start-up over the factory content of the build's
// program folder, in a private profile.
TEST(StartupPresetsTest, AStartedProgramHasItsPresetLibrariesLoadedFromTheFactoryFolder)
{
    QTemporaryDir home;
    const TAppEnvironment saved = AppEnvironment;
    AppEnvironment.ProfileMode = pmNormal;
    AppEnvironment.ProgramFolder = QStringLiteral(CORVENNA_PROGRAM_FOLDER);
    AppEnvironment.ProfileBaseFolder = home.filePath(QStringLiteral("profile")) + QLatin1Char('/');
    ShellSeams = TShellSeams {};
    InstallShellWiring();
    CreateProcessManagers();
    ASSERT_NE(PreferencesManager, nullptr);
    TCVPreferences& options = *PreferencesManager->GetPreferences();
    options.CheckScreenResolution = options.CheckScreenDepth = options.CheckTotalRam = false;
    options.CheckSystemFonts = options.CheckDriveFreeSpace = false;
    ASSERT_NE(ColorManager, nullptr);
    ASSERT_NE(ColorSetLibrary, nullptr);
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        RunStartupSteps(*form);
        struct Library
        {
            const char* Name;
            TCVGenericPresetLibrary* Presets;
        };
        const Library libraries[] = {{"papers", PaperLibrary},     {"image stamps", ImageStampLibrary},
                                     {"captured tips", CapturedLibrary}, {"gradients", GradientLibrary},
                                     {"custom shapes", CustomShapeLibrary}};
        for (const Library& library : libraries) {
            ASSERT_NE(library.Presets, nullptr) << library.Name;
            EXPECT_GT(library.Presets->GetCount(), 0) << library.Name;
            EXPECT_EQ(library.Presets->GetActiveIndex(), 0) << library.Name;
            EXPECT_FALSE(library.Presets->StartupFlag()) << library.Name;
            EXPECT_EQ(int32_t(library.Presets->PreviewImages().Images.size()), library.Presets->GetCount())
                << library.Name;
        }
        // No user colour set yet: the built-in one.
        EXPECT_EQ(ColorSetLibrary->GetCount(), TCVColorSetLibrary::BuiltInColorCount);
        // The session names the libraries' active presets.
        EXPECT_EQ(SessionPresets[0].Name(), GradientLibrary->GetActiveItemRecord()->Name);
        EXPECT_EQ(SessionPresets[2].Name(), CustomShapeLibrary->GetActiveItemRecord()->Name);
        // The preview cache was opened by the first step and is written at the end.
        ASSERT_NE(PresetImgCache, nullptr);
        EXPECT_TRUE(PresetImgCache->IsOpen());
        EXPECT_TRUE(form->close());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QFileInfo::exists(AppEnvironment.ProfileBaseFolder
                                  + QStringLiteral("Corvenna Studio/2.0/Preset Preview Cache")));
    DestroyProcessManagers();
    EXPECT_EQ(PaperLibrary, nullptr);
    EXPECT_EQ(ColorManager, nullptr);
    EXPECT_EQ(CustomShapeLibrary, nullptr);
    ShellSeams = TShellSeams {};
    PresetServices = TCVPresetServices {};
    CVDProgress = TCVDProgressHooks {};
    CVDSaveHooks = TCVDSaveHooks {};
    for (TSessionPresetAccess& access : SessionPresets)
        access = TSessionPresetAccess {};
    AppEnvironment = saved;
}

} // namespace
