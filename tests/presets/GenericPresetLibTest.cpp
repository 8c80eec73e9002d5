/*
 * Writes small paper files into a factory and a user folder, loads them through TCVPaperLibrary
 * and checks the outcome twice: in the library's list and in the bytes left on disk. The fixture
 * base supplies the folders and collects warnings and file errors, so a refused action can be told
 * from a failed write. Items are addressed by their index in the listed order, factory files
 * before user files, so the tests reload after outside changes before they rely on an index. The
 * last test sends previews through a cache file shared by several library runs.
 */
#include "presets/GenericPresetLib.h"

#include "foundation/HashLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"

#include "PresetTestSupport.h"

#include <QDateTime>

// The shared library behaviour, seen through the paper kind.
namespace {

class GenericPresetLibTest : public PresetFolders
{
protected:
    QString DefaultFile() const { return Factory("Papers") + "/Default Papers.pap"; }
    // Keeps the library's own order, so one comparison checks count, names and sorting together.
    QStringList Names(const TCVGenericPresetLibrary& library) const
    {
        QStringList names;
        for (int32_t i = 0; i < library.GetCount(); ++i)
            names << library.GetItem(i)->Name;
        return names;
    }
};

TEST_F(GenericPresetLibTest, ReloadReadsDefaultThenFactoryThenUserFilesSortedIgnoringCase)
{
    WriteBytes(DefaultFile(), PaperFileBytes({{"Default", 2, 2, {}}}));
    WriteBytes(Factory("Papers") + "/b.pap", PaperFileBytes({{"b", 2, 2, {}}}));
    WriteBytes(Factory("Papers") + "/A.PAP", PaperFileBytes({{"A", 2, 2, {}}}));
    WriteBytes(Factory("Papers") + "/sub/c.pap", PaperFileBytes({{"sub c", 2, 2, {}}}));
    // Holds valid paper data, so only the extension can keep it out of the list; "A.PAP" above
    // shows that the extension's case does not matter.
    WriteBytes(Factory("Papers") + "/Notes.txt", PaperFileBytes({{"text", 2, 2, {}}}));
    WriteBytes(User("Papers") + "/Mine.pap", PaperFileBytes({{"Mine", 2, 2, {}}, {"Mine too", 2, 2, {}}}));
    // The default file's name is passed over in the user folder whatever its case, so "never" must
    // not turn up below.
    WriteBytes(User("Papers") + "/DEFAULT PAPERS.pap", PaperFileBytes({{"never", 2, 2, {}}}));
    TCVPaperLibrary library;
    int changes = 0;
    library.OnChange = [&](TCVGenericPresetLibrary*) { ++changes; };
    library.Reload();
    EXPECT_EQ(Names(library), (QStringList {"Default", "A", "b", "sub c", "Mine", "Mine too"}));
    EXPECT_EQ(library.PreviewImages().Images.size(), 6u);
    EXPECT_EQ(library.GetActiveIndex(), -1);
    // One notice for the whole reload, not one for each file or item.
    EXPECT_EQ(changes, 1);
    // A missing user folder is the same as an empty one.
    QDir(User("Papers")).removeRecursively();
    library.Reload();
    EXPECT_EQ(library.GetCount(), 4);
}

TEST_F(GenericPresetLibTest, DisplayNamesAndIds)
{
    // The marks go only when both are there with text between them: "!!" encloses nothing, "! !"
    // only a blank, and "!a" has no closing mark, so these three stay as stored.
    struct Case {
        const char* stored;
        const char* shown;
    };
    // Without a language file a key translates to itself.
    const Case cases[] = {{"!Leinwand!", "Leinwand"}, {"!!", "!!"}, {"! !", "! !"}, {"!a", "!a"}, {"Plain", "Plain"}};
    for (const Case& c : cases)
        EXPECT_EQ(TCVGenericPresetLibrary::GetDisplayName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown));

    // Upper-casing keeps every unit: "ß" stays one unit.
    const QString name = QString::fromUtf8("Straße");
    // QString::toUpper would turn "ß" into "SS", giving a longer string and with it another hash.
    EXPECT_EQ(UpperCaseUnits(name), QString::fromUtf8("STRAßE"));
    EXPECT_EQ(PresetId(name), HashWideString(QString::fromUtf8("STRAßE")));

    WriteBytes(DefaultFile(), PaperFileBytes({{"!Leinwand!", 2, 2, {}}, {name, 2, 2, {}}}));
    TCVPaperLibrary library;
    library.Reload();
    // The list holds the name without its marks, and ids are made from that name: "leinwand" and
    // "Leinwand" both hash as "LEINWAND".
    EXPECT_EQ(library.GetItem(0)->Name, "Leinwand");
    EXPECT_EQ(library.IndexOfId(PresetId("leinwand")), 0);
    EXPECT_EQ(library.IndexOfId(PresetId(QString::fromUtf8("STRAßE"))), 1);
    // "ß" is not matched with "ss", while the spelling with "ß" is found in either case.
    EXPECT_EQ(library.IndexOfName(QString::fromUtf8("strasse")), -1);
    EXPECT_EQ(library.IndexOfName(QString::fromUtf8("STRAßE")), 1);
}

TEST_F(GenericPresetLibTest, RenameWritesTheNameFieldAndRefusesAClashIgnoringCase)
{
    const QString file = User("Papers") + "/Mine.pap";
    WriteBytes(DefaultFile(), PaperFileBytes({{"Canvas", 2, 2, {}}}));
    WriteBytes(file, PaperFileBytes({{"Rough", 3, 2, {}}, {"Fine", 2, 3, {}}}));
    TCVPaperLibrary library;
    library.Reload();

    // Index 2 is "Fine" in the user's file. The clash is with an item of another file, so names
    // are compared across the whole library, and the refusal comes before anything is written.
    EXPECT_FALSE(library.RenameItem(2, "CANVAS"));
    EXPECT_EQ(Warnings.size(), 1u);
    EXPECT_EQ(ReadBytes(file), PaperFileBytes({{"Rough", 3, 2, {}}, {"Fine", 2, 3, {}}}));

    ASSERT_TRUE(library.RenameItem(2, "Smooth"));
    EXPECT_EQ(library.GetItem(2)->Name, "Smooth");
    // Only the name differs: the 2 by 3 size of the renamed paper and the item before it are as
    // they were.
    EXPECT_EQ(ReadBytes(file), PaperFileBytes({{"Rough", 3, 2, {}}, {"Smooth", 2, 3, {}}}));
    library.Reload();
    EXPECT_EQ(Names(library), (QStringList {"Canvas", "Rough", "Smooth"}));

    // A file that cannot be written reports file error 10001 with its name.
    QFile::remove(file);
    QDir().mkpath(file);  // a folder where the file was
    // Opening a folder for writing fails whatever rights the test runs with, so the write error is
    // certain.
    EXPECT_FALSE(library.RenameItem(1, "Other"));
    EXPECT_EQ(FileErrors, std::vector<int32_t> {10001});
    EXPECT_EQ(FileErrorNames, QStringList {"Mine.pap"});
}

TEST_F(GenericPresetLibTest, DeleteRemovesOnlyTheChosenItem)
{
    const QString file = User("Papers") + "/Mine.pap";
    WriteBytes(DefaultFile(), PaperFileBytes({{"Canvas", 2, 2, {}}}));
    // The twins share a name and differ in size, 3 by 2 against 2 by 3, so the bytes left show
    // which one went. Index 3 is the second twin, as "Canvas" takes index 0.
    WriteBytes(file, PaperFileBytes({{"Twin", 3, 2, {}}, {"Other", 2, 2, {}}, {"Twin", 2, 3, {}}}));
    TCVPaperLibrary library;
    library.Reload();
    ASSERT_EQ(library.GetCount(), 4);
    ASSERT_TRUE(library.DeleteItem(3));
    EXPECT_EQ(ReadBytes(file), PaperFileBytes({{"Twin", 3, 2, {}}, {"Other", 2, 2, {}}}));
    library.Reload();
    // The list is now Canvas, Twin, Other, so index 1 is the remaining twin and "Other" moves to
    // the front of the file.
    ASSERT_TRUE(library.DeleteItem(1));
    EXPECT_EQ(ReadBytes(file), PaperFileBytes({{"Other", 2, 2, {}}}));
    library.Reload();
    // The last item of a user file takes the file with it.
    ASSERT_TRUE(library.DeleteItem(1));
    EXPECT_FALSE(QFile::exists(file));
    library.Reload();
    // One item left in the whole library: nothing happens.
    EXPECT_FALSE(library.DeleteItem(0));
    EXPECT_TRUE(QFile::exists(DefaultFile()));
}

TEST_F(GenericPresetLibTest, DeleteRefusesWhenTheFileChangedUnderTheItem)
{
    const QString file = User("Papers") + "/Mine.pap";
    WriteBytes(DefaultFile(), PaperFileBytes({{"Canvas", 2, 2, {}}}));
    // Both papers have the same size, so swapping them below leaves the file length and the item
    // borders alone. Only the name found at the old place can reveal the change.
    WriteBytes(file, PaperFileBytes({{"Eins", 2, 2, {}}, {"Zwei", 2, 2, {}}}));
    TCVPaperLibrary library;
    library.Reload();
    ASSERT_EQ(library.GetItem(1)->Name, "Eins");
    // Another instance rewrote the file: "Zwei" now lies where "Eins" was.
    const QByteArray changed = PaperFileBytes({{"Zwei", 2, 2, {}}, {"Eins", 2, 2, {}}});
    WriteBytes(file, changed);
    EXPECT_FALSE(library.DeleteItem(1));
    EXPECT_EQ(ReadBytes(file), changed);
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_TRUE(Warnings[0].contains("Eins"));
    // The refusal is a warning that names the item, not a file error, because the file itself
    // could be read.
    EXPECT_TRUE(FileErrors.empty());
    // Once listed again the same item is found and goes.
    library.Reload();
    ASSERT_EQ(library.GetItem(2)->Name, "Eins");
    ASSERT_TRUE(library.DeleteItem(2));
    EXPECT_EQ(ReadBytes(file), PaperFileBytes({{"Zwei", 2, 2, {}}}));
}

TEST_F(GenericPresetLibTest, DeleteNeverRemovesTheFactoryDefaultFileAndReportsAForeignHeader)
{
    const QString file = User("Papers") + "/Mine.pap";
    WriteBytes(DefaultFile(), PaperFileBytes({{"Canvas", 2, 2, {}}}));
    WriteBytes(file, PaperFileBytes({{"Mine", 2, 2, {}}}));
    TCVPaperLibrary library;
    library.Reload();
    // Two items are listed, so this is not the refusal for a library's last item: it protects the
    // last item of the factory default file.
    EXPECT_FALSE(library.DeleteItem(0));
    EXPECT_TRUE(QFile::exists(DefaultFile()));

    WriteBytes(file, PaperFileBytes({{"Mine", 2, 2, {}}}, "PA2", 31));
    // The version changed after loading. The failure is told by file error 10006 rather than by
    // the return value, and the file stays.
    EXPECT_TRUE(library.DeleteItem(1));
    EXPECT_EQ(FileErrors, std::vector<int32_t> {10006});
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(GenericPresetLibTest, ImportGivesTheDefaultNameTheUserNameAndKeepsNamesUnique)
{
    const QString outside = m_Dir.path() + "/outside/Default Papers.pap";
    WriteBytes(outside, PaperFileBytes({{"Imported", 2, 2, {}}}));
    TCVPaperLibrary library;
    EXPECT_FALSE(library.ImportFile(m_Dir.path() + "/outside/missing.pap"));
    // Under its own name the copy would be passed over by Reload, so it becomes "Custom
    // Papers.pap"; the second import finds that name taken and gets "-0".
    ASSERT_TRUE(library.ImportFile(outside));
    ASSERT_TRUE(library.ImportFile(outside));
    EXPECT_TRUE(QFile::exists(User("Papers") + "/Custom Papers.pap"));
    EXPECT_TRUE(QFile::exists(User("Papers") + "/Custom Papers-0.pap"));
    WriteBytes(m_Dir.path() + "/outside/Grain.pap", PaperFileBytes({{"Grain", 2, 2, {}}}));
    ASSERT_TRUE(library.ImportFile(m_Dir.path() + "/outside/Grain.pap"));
    EXPECT_EQ(ReadBytes(User("Papers") + "/Grain.pap"), PaperFileBytes({{"Grain", 2, 2, {}}}));
}

TEST_F(GenericPresetLibTest, MissingDefaultFileShowsTheReinstallMessage)
{
    TCVPaperLibrary library;
    library.CheckDefaultFile();
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_TRUE(Warnings[0].contains("/Standard/Papers/Default Papers.pap"));
    WriteBytes(DefaultFile(), PaperFileBytes({{"Canvas", 2, 2, {}}}));
    // With the file in place nothing is added, so the count stays at the one earlier warning.
    library.CheckDefaultFile();
    EXPECT_EQ(Warnings.size(), 1u);
}

TEST_F(GenericPresetLibTest, ASecondRunTakesPreviewsFromTheCacheUntilTheFileIsTouched)
{
    const QString cacheFile = m_Dir.path() + "/cache";
    // The date is set by hand because each write would otherwise stamp the file with the current
    // time and no run could meet an old cache entry.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-3600);
    auto writeLibrary = [&](uint8_t value, const QDateTime& when) {
        // All 1600 pixels (40 by 40) have the same value, so the preview pixel read below equals
        // the value written.
        WriteBytes(DefaultFile(), PaperFileBytes({{"Flat", 40, 40, std::vector<uint8_t>(1600, value)}}));
        QFile f(DefaultFile());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // Each run has its own cache and library objects, so previews pass from one run to the next
    // only through the cache file. The global pointer is cleared before the local cache goes away.
    auto previewOfARun = [&]() {
        TCVPresetImgCache cache;
        PresetImgCache = &cache;
        cache.Open(cacheFile);
        TCVPaperLibrary library;
        library.Reload();
        cache.Save(cacheFile);
        PresetImgCache = nullptr;
        return library.PreviewImages().Images.at(0).pixelIndex(5, 5);
    };
    writeLibrary(10, stamp);
    EXPECT_EQ(previewOfARun(), 10);
    // New pixels under the old date: the cached preview is still used.
    writeLibrary(20, stamp);
    EXPECT_EQ(previewOfARun(), 10);
    // A new date misses, and the new cache keeps only the new entry.
    writeLibrary(20, stamp.addSecs(60));
    EXPECT_EQ(previewOfARun(), 20);
    // This is the date of the very first entry. Had the save of the run before kept that entry, 10
    // would come back instead of 30.
    writeLibrary(30, stamp);
    EXPECT_EQ(previewOfARun(), 30);
}

} // namespace
