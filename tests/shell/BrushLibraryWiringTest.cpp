#include "FactoryProgram.h"

#include "presets/BrushLib.h"
#include "presets/GenericPresetLib.h"
#include "shell/BrushLibraryWiring.h"

#include <QFileInfo>

namespace {

// The program's own start-up and close over the factory brushes of the
// build's program folder, twice in one private profile: the first run reads
// every variant file and writes the settings cache, the second reads none.
TEST(BrushLibraryWiringTest, TheFactoryBrushesLoadAtStartUpAndTheCacheServesTheNextStart)
{
    QTemporaryDir home;
    const QString profileBase = home.filePath(QStringLiteral("profile"));
    const QString cacheFile = profileBase + QStringLiteral("/Corvenna Studio/2.0/Brush Settings Cache");
    int32_t variants = 0;
    for (int run = 0; run < 2; ++run) {
        FactoryProgram program(profileBase);
        ASSERT_NE(BrushLibrary, nullptr);
        {
            program.Start();
            EXPECT_FALSE(BrushLibrary->StartupPhase());
            // Every category of the factory folder, each with its icon, and
            // the default pencil selected.
            ASSERT_GE(BrushLibrary->GetCategoryCount(), 10);
            EXPECT_EQ(int32_t(BrushTypePreviewList().Images.size()), BrushLibrary->GetCategoryCount());
            const int32_t pencils = BrushLibrary->IndexOfCategory(QStringLiteral("!Bleistifte!"), false);
            ASSERT_GE(pencils, 0);
            EXPECT_EQ(BrushLibrary->CategoryIndex(), pencils);
            EXPECT_EQ(BrushLibrary->GetVariantName(pencils, BrushLibrary->GetActiveVariantIndex()), "Bleistift");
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
            EXPECT_EQ(names[BrushLibrary->GetActiveVariantIndex()], "Bleistift");
            EXPECT_EQ(ShellSeams.MenuState.ActiveBrushVariant(), BrushLibrary->GetActiveVariantIndex());
            if (names.size() > 1) {
                const int32_t other = BrushLibrary->GetActiveVariantIndex() == 0 ? 1 : 0;
                ShellSeams.MenuState.SelectBrushVariant(other);
                EXPECT_EQ(BrushLibrary->GetActiveVariantIndex(), other);
                EXPECT_EQ(ShellSeams.MenuState.ActiveBrushVariant(), other);
                ShellSeams.MenuState.SelectBrushVariant(1 - other);
            }
            // The factory eraser, and every factory name shown in German.
            BrushLibrary->SelectDefaultBrush(1);
            const int32_t erasers = BrushLibrary->IndexOfCategory(QStringLiteral("!Radierer!"), false);
            ASSERT_GE(erasers, 0);
            EXPECT_EQ(BrushLibrary->CategoryIndex(), erasers);
            EXPECT_EQ(BrushLibrary->GetVariantName(erasers, BrushLibrary->GetActiveVariantIndex()), "Radiergummi");
            for (int32_t c = 0; c < BrushLibrary->GetCategoryCount(); ++c) {
                const QString shown = TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(c));
                EXPECT_NE(shown, "Pencils");
                EXPECT_NE(shown, "Erasers");
                for (const auto& variant : BrushLibrary->GetCategory(c)->Variants)
                    EXPECT_TRUE(variant->Name != "Pencil" && variant->Name != "Eraser") << variant->Name.toStdString();
            }
            BrushLibrary->SelectDefaultBrush(0);
        }
        EXPECT_TRUE(program.Close());
        EXPECT_EQ(QFileInfo(cacheFile).size(), 12 + variants * 598);
        program.Finish();
        EXPECT_EQ(BrushLibrary, nullptr);
    }
}

} // namespace
