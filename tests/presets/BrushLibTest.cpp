#include "presets/BrushLib.h"

#include "PresetTestSupport.h"

#include "foundation/HashLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/PresetJpegLib.h"

#include <QDateTime>
#include <QDirIterator>

#include <cstring>
#include <map>

namespace {

class BrushLibTest : public PresetFolders
{
protected:
    QString FactoryBrushes() const { return Factory("Brushes"); }
    QString UserBrushes() const { return User("Brushes"); }

    // A variant file named after the variant, with the brush size.
    static void Variant(const QString& folder, const QString& name, uint16_t size, const QString& fileName = {})
    {
        TCVBrushSettings s;
        InitBrushSettings(s);
        s.Size = size;
        ASSERT_TRUE(WriteBrushVariantXml(folder + "/" + (fileName.isEmpty() ? name : fileName) + ".xml", name, s));
    }
    static void Icon(const QString& root, const QString& name)
    {
        TCVJpegPicture picture;
        picture.Width = picture.Height = 8;
        picture.Channels = 3;
        picture.Pixels.assign(8 * 8 * 3, 128);
        WriteBytes(root + "/" + name + ".jpg", EncodeJpeg(picture, 90));
    }

    // The factory and user trees of most tests:
    //  factory: !Bleistifte! (icon; Bleistift 3, HB 5), Deep (icon; a variant only
    //           in a sub-folder), Empty (icon, no variant), NoIcon (variant);
    //  user:    !Bleistifte! (no icon; Mine 7), My.Brushes (icon; Wet 9),
    //           UserNoIcon (variant, no icon), Broken (variant, damaged icon).
    void MakeTrees()
    {
        const QString f = FactoryBrushes();
        Icon(f, "!Bleistifte!");
        Variant(f + "/!Bleistifte!", "!Bleistift!", 3);
        Variant(f + "/!Bleistifte!", "HB", 5);
        Icon(f, "Deep");
        Variant(f + "/Deep/inner", "Inner", 11);
        Icon(f, "Empty");
        QDir().mkpath(f + "/Empty");
        Variant(f + "/NoIcon", "Lost", 13);
        const QString u = UserBrushes();
        Variant(u + "/!Bleistifte!", "Mine", 7);
        Icon(u, "My.Brushes");
        Variant(u + "/My.Brushes", "Wet", 9);
        Variant(u + "/UserNoIcon", "Lost too", 15);
        WriteBytes(u + "/Broken.jpg", "not a picture");
        Variant(u + "/Broken", "Broken", 17);
    }

    QStringList Names(const TCVBrushLibrary& library) const
    {
        QStringList names;
        for (int32_t c = 0; c < library.GetCategoryCount(); ++c) {
            QString line = library.GetCategoryName(c) + ":";
            for (const auto& v : library.GetCategory(c)->Variants)
                line += " " + v->Name + "=" + QString::number(v->Settings.Size);
            names.append(line);
        }
        return names;
    }

    // Every file of the factory tree with its bytes: the program never
    // changes its installation.
    std::map<QString, QByteArray> FactorySnapshot() const
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(FactoryBrushes(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[path] = QFileInfo(path).isDir() ? QByteArray("<folder>") : ReadBytes(path);
        }
        return files;
    }

    static void Touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
};

TEST_F(BrushLibTest, FactoryAndUserTreesMergeByFolderName)
{
    MakeTrees();
    TCVPresetImageList categoryIcons;
    categoryIcons.ImageSize = QSize(24, 24);
    TCVBrushLibrary library;
    library.SetImageLists(&categoryIcons, nullptr);
    int32_t reloads = 0;
    library.OnLibraryReload = [&](TCVBrushLibrary*) { ++reloads; };
    library.Reload(true);
    EXPECT_EQ(Names(library), QStringList({"!Bleistifte!: Bleistift=3 HB=5 Mine=7", "Deep: Inner=11", "My.Brushes: Wet=9"}));
    EXPECT_EQ(categoryIcons.Images.size(), 3u);
    EXPECT_EQ(categoryIcons.Images[0].size(), QSize(24, 24));
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(UnknownErrors.empty());
    // The default pencil is selected.
    EXPECT_EQ(library.CategoryIndex(), 0);
    EXPECT_EQ(library.GetActiveVariantIndex(), 0);
    ASSERT_NE(library.CurrentBrush(), nullptr);
    EXPECT_EQ(library.CurrentBrush()->Size, 3);
    const TCVBrushVariantItem* mine = library.GetVariant(0, 2);
    EXPECT_EQ(mine->FilePath, UserBrushes() + "/!Bleistifte!/Mine.xml");
    EXPECT_EQ(mine->Id, HashFileNameAndDate(mine->FilePath));
    // Lookups by name and display name.
    EXPECT_EQ(library.IndexOfCategory("my.brushes", false), 2);
    EXPECT_EQ(library.IndexOfCategory("bleistifte", false), -1);
    EXPECT_EQ(library.IndexOfCategory("BLEISTIFTE", true), 0);
    EXPECT_EQ(library.IndexOfVariant(0, "hb"), 1);
    EXPECT_EQ(library.IndexOfVariant(5, "hb"), -1);
    EXPECT_EQ(library.GetVariantName(9, 9), "Wet");  // clamped
}

TEST_F(BrushLibTest, NoCategoryIsErrorTwentyFiveAndAMissingFactoryFolderIsReported)
{
    TCVBrushLibrary library;
    library.CheckBrushFolder();
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_TRUE(Warnings[0].contains("/Standard/Brushes/"));
    library.Reload(true);
    EXPECT_EQ(UnknownErrors, std::vector<int32_t>({25}));
    EXPECT_EQ(library.CurrentBrush(), nullptr);
    EXPECT_EQ(library.GetCategoryName(0), QString());
}

TEST_F(BrushLibTest, TheCacheWrittenAtExitIsUsedAtTheNextStartUnlessAFileChanged)
{
    MakeTrees();
    {
        TCVBrushLibrary library;
        library.Reload(true);
        EXPECT_EQ(library.VariantFilesParsed(), 5);
        // An edit applied but never saved to its file goes into the cache.
        library.CurrentBrush()->Size = 77;
        library.SaveSettingsCache();
    }
    const QByteArray cache = ReadBytes(TCVBrushLibrary::SettingsCacheFile());
    ASSERT_EQ(cache.size(), 12 + 5 * 598);
    EXPECT_EQ(cache.left(4), QByteArray("BCF\x0C", 4));
    EXPECT_EQ(qFromLittleEndian<int32_t>(cache.constData() + 4), 1031);
    EXPECT_EQ(qFromLittleEndian<int32_t>(cache.constData() + 8), 5);
    // The first item: id, the display name in 255 units, the record as it is in memory.
    TCVBrushSettings pencil;
    InitBrushSettings(pencil);
    pencil.Size = 77;
    uint8_t record[kBrushSettingsSize];
    WriteBrushSettings(pencil, record);
    EXPECT_EQ(qFromLittleEndian<int32_t>(cache.constData() + 12),
              HashFileNameAndDate(FactoryBrushes() + "/!Bleistifte!/!Bleistift!.xml"));
    EXPECT_EQ(cache.mid(16, 510), MakePresetNameField("Bleistift"));
    EXPECT_EQ(cache.mid(16 + 510, 84), QByteArray(reinterpret_cast<const char*>(record), 84));

    {
        TCVBrushLibrary library;
        library.Reload(true);
        EXPECT_EQ(library.VariantFilesParsed(), 0);
        EXPECT_EQ(Names(library), QStringList({"!Bleistifte!: Bleistift=77 HB=5 Mine=7", "Deep: Inner=11", "My.Brushes: Wet=9"}));
    }
    // A touched file gets a new id: that one variant is read from its file.
    Touch(FactoryBrushes() + "/!Bleistifte!/!Bleistift!.xml");
    {
        TCVBrushLibrary library;
        library.Reload(true);
        EXPECT_EQ(library.VariantFilesParsed(), 1);
        EXPECT_EQ(library.CurrentBrush()->Size, 3);
    }
}

TEST_F(BrushLibTest, ADamagedOrForeignCacheIsNotUsed)
{
    MakeTrees();
    {
        TCVBrushLibrary library;
        library.Reload(true);
        library.SaveSettingsCache();
    }
    const QString file = TCVBrushLibrary::SettingsCacheFile();
    const QByteArray good = ReadBytes(file);
    auto parsedWith = [&](const QByteArray& bytes) {
        WriteBytes(file, bytes);
        TCVBrushLibrary library;
        library.Reload(false);
        return library.VariantFilesParsed();
    };
    EXPECT_EQ(parsedWith(good), 0);
    EXPECT_EQ(parsedWith(good.left(good.size() - 1)), 5);          // shorter than its count
    QByteArray other = good;
    other[4] = char(9);                                             // another language
    EXPECT_EQ(parsedWith(other), 5);
    other = good;
    other[3] = char(11);                                            // another version
    EXPECT_EQ(parsedWith(other), 5);
    other = good;
    qToLittleEndian<int32_t>(-1, other.data() + 8);                 // a negative count
    EXPECT_EQ(parsedWith(other), 5);
    EXPECT_EQ(parsedWith(good.left(7)), 5);                         // no whole header

    // Records from the cache are checked like any outside record.
    std::vector<TCVBrushCacheItem> items;
    TCVBrushKeys keys = TCVBrushKeys::Complete();
    TCVBrushKeyRegistry registry(keys);
    QByteArray wild = good;
    qToLittleEndian<uint16_t>(9999, wild.data() + 12 + 4 + 510);    // Size
    qToLittleEndian<int32_t>(1234, wild.data() + 12 + 4 + 510 + 48); // Method
    ASSERT_TRUE(ReadBrushSettingsCache(wild, 1031, registry, items));
    EXPECT_EQ(items[0].Settings.Size, 500);
    EXPECT_EQ(items[0].Settings.Method, 6);
}

TEST_F(BrushLibTest, SelectionFiresItsEventsOnlyOnChange)
{
    MakeTrees();
    TCVPresetImageList variantIcons;
    variantIcons.ImageSize = QSize(20, 20);
    TCVBrushLibrary library;
    library.SetImageLists(nullptr, &variantIcons);
    library.Reload(false);
    EXPECT_EQ(library.CurrentBrush(), nullptr);
    QStringList events;
    library.OnCategoryChange = [&](TCVBrushLibrary*) { events << "category"; };
    library.OnVariantChange = [&](TCVBrushLibrary*) { events << "variant"; };
    library.SetSelection(0, 1);
    EXPECT_EQ(events, QStringList({"category", "variant"}));
    EXPECT_EQ(variantIcons.Images.size(), 3u);
    EXPECT_EQ(variantIcons.Images[0].pixelIndex(0, 0), 220);  // no paint core: the background grey
    events.clear();
    library.SetSelection(0, 1);
    library.SelectVariant(1);
    library.SelectCategory(0);
    EXPECT_TRUE(events.isEmpty());
    library.SelectVariant(7);  // clamped to the last variant
    EXPECT_EQ(events, QStringList({"variant"}));
    EXPECT_EQ(library.CurrentBrush()->Size, 7);
    events.clear();
    library.SelectCategory(2);
    EXPECT_EQ(events, QStringList({"category", "variant"}));
    EXPECT_EQ(variantIcons.Images.size(), 1u);
    library.SelectCategory(0);  // the category's remembered variant comes back
    EXPECT_EQ(library.CurrentBrush()->Size, 7);
    EXPECT_EQ(library.GetVariantCount(), 3);

    // Without a "!Bleistifte!" category the default brush is the first variant of the first category.
    library.RenameCategory(0, "Bleistifte");
    library.SelectCategory(1);
    library.SelectDefaultBrush(0);
    EXPECT_EQ(library.CategoryIndex(), 0);
    EXPECT_EQ(library.GetActiveVariantIndex(), 0);
}

TEST_F(BrushLibTest, DeletingTheCurrentVariantOrCategoryLeavesNoDanglingBrush)
{
    MakeTrees();
    Variant(FactoryBrushes() + "/Deep", "Outer", 17);
    TCVPresetImageList variantIcons;
    TCVPresetImageList categoryIcons;
    TCVBrushLibrary library;
    library.SetImageLists(&categoryIcons, &variantIcons);
    library.Reload(true);
    const auto factory = FactorySnapshot();
    ASSERT_EQ(library.GetActiveVariantIndex(), 0);
    ASSERT_EQ(variantIcons.Images.size(), 3u);
    // What the brush palette does: delete the current variant 0, then select variant -1.
    ASSERT_TRUE(library.DeleteVariant(0, 0));
    EXPECT_EQ(library.CurrentBrush(), nullptr);
    EXPECT_EQ(variantIcons.Images.size(), 2u);
    int32_t changes = 0;
    library.OnVariantChange = [&](TCVBrushLibrary*) { ++changes; };
    library.SelectVariant(-1);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(library.CurrentBrush(), nullptr);
    EXPECT_EQ(library.CurrentBrush()->Size, 5);  // HB is now the first variant
    EXPECT_EQ(library.CurrentBrush(), &library.GetVariant(0, 0)->Settings);

    // A variant of another category leaves the selection alone.
    ASSERT_TRUE(library.DeleteVariant(2, 0));
    EXPECT_EQ(library.CurrentBrush(), &library.GetVariant(0, 0)->Settings);
    EXPECT_EQ(variantIcons.Images.size(), 2u);
    EXPECT_FALSE(library.DeleteVariant(2, 0));  // gone
    EXPECT_FALSE(library.DeleteVariant(9, 0));

    // A category before the selected one: the selection moves with its category.
    library.SelectCategory(1);
    TCVBrushSettings* deep = library.CurrentBrush();
    ASSERT_TRUE(library.DeleteCategory(0));
    EXPECT_EQ(library.CategoryIndex(), 0);
    EXPECT_EQ(library.GetCategoryName(0), "Deep");
    EXPECT_EQ(library.CurrentBrush(), deep);
    EXPECT_EQ(categoryIcons.Images.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(UserBrushes() + "/!Bleistifte!"));

    // The selected category itself.
    ASSERT_TRUE(library.DeleteCategory(0));
    EXPECT_EQ(library.CurrentBrush(), nullptr);
    EXPECT_EQ(library.CategoryIndex(), -1);
    // What is left has no variant: nothing can be selected, nothing dangles.
    library.SelectCategory(-1);
    EXPECT_EQ(library.CurrentBrush(), nullptr);
    EXPECT_FALSE(library.DeleteCategory(0));  // the only category stays
    EXPECT_TRUE(QFileInfo::exists(UserBrushes() + "/My.Brushes"));
    // What was deleted stays deleted at the next start, while the factory
    // tree is as installed.
    EXPECT_EQ(FactorySnapshot(), factory);
    library.Reload(false);
    EXPECT_EQ(Names(library), QStringList()) << "nothing deleted comes back";
}

TEST_F(BrushLibTest, NamesFromOutsideNeverLeaveTheBrushFolder)
{
    MakeTrees();
    TCVBrushLibrary library;
    library.Reload(true);
    const struct {
        const char* Name;
        const char* Clean;
    } cases[] = {{"../../evil", "....evil"}, {"..", ""}, {".", ""}, {"a/b\\c", "abc"},
                 {" Tab\tName ", "TabName"}, {"x:y*?", "xy"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(SanitizeBrushName(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Clean)) << c.Name;

    EXPECT_TRUE(library.SaveVariantAs(0, 0, "../../../outside"));
    EXPECT_TRUE(QFile::exists(UserBrushes() + "/!Bleistifte!/......outside.xml"));
    EXPECT_FALSE(library.SaveVariantAs(0, 0, ".."));
    EXPECT_FALSE(library.RenameVariant(0, 0, "/"));
    EXPECT_FALSE(library.RenameCategory(0, ".."));
    EXPECT_FALSE(library.MoveVariant(0, 1, -1, ".."));
    EXPECT_TRUE(QFile::exists(FactoryBrushes() + "/!Bleistifte!/HB.xml"));

    // A rename keeps the file in its category and gives the variant a new
    // id; a factory variant is renamed as a copy in the user tree.
    const auto factory = FactorySnapshot();
    ASSERT_TRUE(library.RenameVariant(0, 1, "B/2"));
    EXPECT_EQ(FactorySnapshot(), factory);
    const TCVBrushVariantItem* renamed = library.GetVariant(0, 1);
    EXPECT_EQ(renamed->FilePath, UserBrushes() + "/!Bleistifte!/B2.xml");
    EXPECT_EQ(renamed->Name, "B/2");
    EXPECT_EQ(renamed->Id, HashFileNameAndDate(renamed->FilePath));
    QString name;
    TCVBrushSettings settings;
    InitBrushSettings(settings);
    ASSERT_TRUE(ReadBrushVariantXml(renamed->FilePath, name, settings));
    EXPECT_EQ(name, "B/2");
    EXPECT_EQ(settings.Size, 5);
    library.Reload(false);
    EXPECT_EQ(library.GetCategory(0)->Variants.size(), 4u) << "the old name is not read again";
    EXPECT_EQ(library.IndexOfVariant(0, "HB"), -1);
    EXPECT_NE(library.IndexOfVariant(0, "B/2"), -1);
}

TEST_F(BrushLibTest, RenamingACategoryKeepsItUnderTheNewNameInTheUserTree)
{
    MakeTrees();
    TCVBrushLibrary library;
    library.Reload(true);
    const auto factory = FactorySnapshot();
    ASSERT_TRUE(library.RenameCategory(0, "Stifte"));
    EXPECT_EQ(library.GetCategoryName(0), "Stifte");
    EXPECT_EQ(FactorySnapshot(), factory) << "the factory tree stays as installed";
    EXPECT_TRUE(QFile::exists(UserBrushes() + "/Stifte/HB.xml"));
    EXPECT_TRUE(QFile::exists(UserBrushes() + "/Stifte.jpg"));
    EXPECT_TRUE(QFile::exists(UserBrushes() + "/Stifte/Mine.xml"));
    EXPECT_FALSE(QFileInfo::exists(UserBrushes() + "/!Bleistifte!"));
    // Saving a variant afterwards writes into the renamed folder.
    library.GetVariant(0, 2)->Settings.Size = 44;
    ASSERT_TRUE(library.SaveVariant(0, 2));
    EXPECT_FALSE(QFileInfo::exists(UserBrushes() + "/!Bleistifte!"));
    library.Reload(false);
    EXPECT_EQ(Names(library), QStringList({"Deep: Inner=11", "My.Brushes: Wet=9", "Stifte: Bleistift=3 HB=5 Mine=44"}));
    // A name taken by another category is refused and nothing moves.
    EXPECT_FALSE(library.RenameCategory(0, "Stifte"));
    EXPECT_FALSE(library.RenameCategory(0, "My.Brushes"));
    EXPECT_TRUE(QFile::exists(FactoryBrushes() + "/Deep/inner/Inner.xml"));
    EXPECT_EQ(library.GetCategoryName(0), "Deep");
}

TEST_F(BrushLibTest, ReloadingVariantsRestoresTheirFilesAndApplyingAsksFirst)
{
    MakeTrees();
    TCVBrushLibrary library;
    library.Reload(true);
    TCVBrushSettings* current = library.CurrentBrush();
    current->Size = 99;
    current->BristleSize = 30;  // the files hold their bristle keys: restored too
    library.GetVariant(2, 0)->Settings.Size = 98;
    library.GetVariant(2, 0)->Name = "Renamed in memory";
    library.ReloadAllVariants();
    EXPECT_EQ(library.CurrentBrush(), current);
    EXPECT_EQ(current->Size, 3);
    EXPECT_EQ(current->BristleSize, 2);
    EXPECT_EQ(library.GetVariant(2, 0)->Settings.Size, 9);
    EXPECT_EQ(library.GetVariant(2, 0)->Name, "Renamed in memory");  // the record keeps its name

    std::vector<int32_t> asked;
    int32_t cursorUpdates = 0;
    library.UpdateBrushCursor = [&] { ++cursorUpdates; };
    library.OnBeforeApply = [&](int32_t kind, bool& allow) {
        asked.push_back(kind);
        allow = kind == 0;
    };
    library.ApplyBrush(1);
    EXPECT_EQ(cursorUpdates, 0);
    library.ApplyBrush(0);
    EXPECT_EQ(cursorUpdates, 1);
    EXPECT_EQ(asked, std::vector<int32_t>({1, 0}));
}

TEST_F(BrushLibTest, MovingAVariantCopiesItIntoTheUserTree)
{
    MakeTrees();
    TCVBrushLibrary library;
    library.Reload(true);
    const auto factory = FactorySnapshot();
    EXPECT_FALSE(library.MoveVariant(0, 1, 0, ""));
    ASSERT_TRUE(library.MoveVariant(0, 1, 1, ""));
    EXPECT_EQ(FactorySnapshot(), factory) << "a factory variant is moved as a copy";
    EXPECT_TRUE(QFile::exists(UserBrushes() + "/Deep/HB.xml"));
    ASSERT_TRUE(library.MoveVariant(0, 2, -1, "Neu"));
    EXPECT_TRUE(QFile::exists(UserBrushes() + "/Neu/Mine.xml"));
    // The new category was prepared with its default icon, so it is read.
    EXPECT_TRUE(QFile::exists(UserBrushes() + "/Neu.jpg"));
    library.Reload(false);
    EXPECT_EQ(Names(library),
              QStringList({"!Bleistifte!: Bleistift=3", "Deep: Inner=11 HB=5", "My.Brushes: Wet=9", "Neu: Mine=7"}));
}

// Changes to factory variants live in the user tree and are read in their
// place; the factory tree is never written.
TEST_F(BrushLibTest, EditedFactoryVariantsAreKeptInTheUserTreeAndTakePrecedence)
{
    MakeTrees();
    const auto factory = FactorySnapshot();
    {
        TCVBrushLibrary library;
        library.Reload(true);
        library.GetVariant(0, 0)->Settings.Size = 42;
        ASSERT_TRUE(library.SaveVariant(0, 0));
        EXPECT_EQ(library.GetVariant(0, 0)->FilePath, UserBrushes() + "/!Bleistifte!/!Bleistift!.xml");
    }
    TCVBrushLibrary library;
    library.Reload(true);
    // Read once, in the factory variant's place, with the saved values.
    EXPECT_EQ(Names(library), QStringList({"!Bleistifte!: Bleistift=42 HB=5 Mine=7", "Deep: Inner=11", "My.Brushes: Wet=9"}));
    // Saving again writes the user's copy.
    library.GetVariant(0, 0)->Settings.Size = 43;
    ASSERT_TRUE(library.SaveVariant(0, 0));
    // Deleting the edited variant does not bring the factory one back.
    ASSERT_TRUE(library.DeleteVariant(0, 0));
    EXPECT_FALSE(QFile::exists(UserBrushes() + "/!Bleistifte!/!Bleistift!.xml"));
    library.Reload(false);
    EXPECT_EQ(Names(library), QStringList({"!Bleistifte!: HB=5 Mine=7", "Deep: Inner=11", "My.Brushes: Wet=9"}));
    // A deleted factory category stays deleted.
    ASSERT_TRUE(library.DeleteCategory(1));
    library.Reload(false);
    EXPECT_EQ(Names(library), QStringList({"!Bleistifte!: HB=5 Mine=7", "My.Brushes: Wet=9"}));
    EXPECT_EQ(FactorySnapshot(), factory);
    // A variant saved under a removed factory name is the user's own.
    ASSERT_TRUE(library.SaveVariantAs(0, 0, "!Bleistift!"));
    library.Reload(false);
    EXPECT_EQ(Names(library), QStringList({"!Bleistifte!: HB=5 Bleistift=5 Mine=7", "My.Brushes: Wet=9"}));
}

TEST(BrushRemovalList, LinesAreEntriesWithoutRepeatsOrLineEnds)
{
    const struct {
        const char* Text;
        QStringList Entries;
    } cases[] = {
        {"", {}},
        {"a/b.xml\n", {"a/b.xml"}},
        {"a/b.xml\r\nc/\r\n\r\n", {"a/b.xml", "c/"}},
        {"a/\na/\n\n a/ \n", {"a/", " a/ "}},
        {"x\r\r\n", {"x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRemovedFactoryList(QByteArray(c.Text)), c.Entries) << c.Text;
}

} // namespace

// ---- with the paint core

#include "paintcore/PaintCoreStrokeFixture.h"

namespace {

class BrushLibPaintCoreTest : public BrushLibTest, public PaintCoreStrokeRig
{
protected:
    void SetUp() override
    {
        BrushLibTest::SetUp();
        SetUpRig();
        PaintCore = core.get();
    }
    void TearDown() override
    {
        PaintCore = nullptr;
        TearDownRig();
        BrushLibTest::TearDown();
    }
};

TEST_F(BrushLibPaintCoreTest, VariantIconsShowTheTipDarkOnGrey)
{
    const QString folder = FactoryBrushes() + "/Round";
    Icon(FactoryBrushes(), "Round");
    Variant(folder, "Big", 300);
    Variant(folder, "Small", 5);
    TCVPresetImageList icons;
    icons.ImageSize = QSize(31, 25);
    TCVBrushLibrary library;
    library.SetImageLists(nullptr, &icons);
    int32_t notifications = 0;
    core->Generator->OnBuildBegin = [&](TCVPaintCoreBrushGenerator&, uint8_t) { ++notifications; };
    library.Reload(true);
    ASSERT_EQ(icons.Images.size(), 2u);
    EXPECT_EQ(notifications, 0);                      // built quietly
    EXPECT_EQ(core->Generator->NotifyEnabled.load(), 1);
    for (const QImage& icon : icons.Images) {
        EXPECT_EQ(icon.size(), QSize(31, 25));
        EXPECT_EQ(icon.pixelIndex(0, 0), 220);        // the background
        EXPECT_LT(icon.pixelIndex(15, 12), 40);       // the tip's full middle is dark
    }
    // The big brush's icon is limited to a 17-pixel tip: the edge stays background.
    EXPECT_EQ(icons.Images[0].pixelIndex(4, 12), 220);
    EXPECT_EQ(icons.Images[1].pixelIndex(10, 12), 220);
    EXPECT_EQ(library.GetVariant(0, 0)->Settings.Size, 300);  // the variant itself is untouched
}

TEST_F(BrushLibPaintCoreTest, StartBrushesAreBuiltOnlyWhileStarting)
{
    MakeTrees();
    TCVBrushLibrary library;
    library.Reload(true);
    bool starting = false;
    library.IsApplicationStarting = [&] { return starting; };
    TCVBrushSettings eraser;
    InitBrushSettings(eraser);
    eraser.Size = 40;
    const TCVBrushSettings* toolSettings = nullptr;
    library.ActiveToolBrushSettings = [&] { return toolSettings; };
    int32_t notifications = 0;
    core->Generator->OnBuildBegin = [&](TCVPaintCoreBrushGenerator&, uint8_t) { ++notifications; };

    core->InvalidateTip();
    library.BuildStartBrushes();
    EXPECT_FALSE(core->SharedTip().Ready());
    starting = true;
    library.BuildStartBrushes();
    EXPECT_TRUE(core->SharedTip().Ready());
    EXPECT_EQ(notifications, 1);
    const int32_t pencilWidth = core->SharedTip().Acquire()->Width;
    // The active eraser's own brush is built last, into the same tip, quietly.
    toolSettings = &eraser;
    library.BuildStartBrushes();
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(core->Generator->NotifyEnabled.load(), 1);
    EXPECT_GT(core->SharedTip().Acquire()->Width, pencilWidth);
}

TEST_F(BrushLibPaintCoreTest, VariantFilesNameThePaintCoresRegisteredKeys)
{
    TCVBrushSettings s;
    InitBrushSettings(s);
    s.BrushType = 5;   // "Pixel"
    s.Submethod = 5;   // "Grainy Hard Cover"
    ASSERT_TRUE(WriteBrushVariantXml(m_Dir.path() + "/v.xml", "V", s));
    TBrushFileParser parser(m_Dir.path() + "/v.xml", true);
    EXPECT_EQ(parser.ReadString("general-parameters", "general-brushtype", ""), "Pixel");
    EXPECT_EQ(parser.ReadString("general-parameters", "general-submethod", ""), "Grainy Hard Cover");
    TCVBrushSettings read;
    InitBrushSettings(read);
    QString name;
    ASSERT_TRUE(ReadBrushVariantXml(m_Dir.path() + "/v.xml", name, read));
    EXPECT_EQ(read.BrushType, 5);
    EXPECT_EQ(read.Submethod, 5);
}

} // namespace
