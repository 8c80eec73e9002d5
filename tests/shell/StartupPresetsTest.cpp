#include "FactoryProgram.h"

#include "files/CVDDocument.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/ColorSetLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"

#include <QFileInfo>

namespace {

// The program's own start-up over the factory content of the build's
// program folder, in a private profile.
TEST(StartupPresetsTest, AStartedProgramHasItsPresetLibrariesLoadedFromTheFactoryFolder)
{
    QTemporaryDir home;
    FactoryProgram program(home.filePath(QStringLiteral("profile")));
    ASSERT_NE(PreferencesManager, nullptr);
    ASSERT_NE(ColorManager, nullptr);
    ASSERT_NE(ColorSetLibrary, nullptr);
    {
        program.Start();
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
    }
    EXPECT_TRUE(program.Close());
    EXPECT_TRUE(QFileInfo::exists(AppEnvironment.ProfileBaseFolder
                                  + QStringLiteral("Corvenna Studio/2.0/Preset Preview Cache")));
    program.Finish();
    EXPECT_EQ(PaperLibrary, nullptr);
    EXPECT_EQ(ColorManager, nullptr);
    EXPECT_EQ(CustomShapeLibrary, nullptr);
}

} // namespace
