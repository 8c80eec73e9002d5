/*
 * Tests the plug-in cache, first as a file and then through starts of the plug-in host. In the
 * file tests one TCVPluginCache object collects entries, BeginEntry for a library and then
 * AppendItem for its items, and a second object looks them up by the library's hash. Raw bytes are
 * compared and damaged at fixed offsets. The start tests make the host create its cache on a test
 * file and tell from the test library's call log whether it was loaded or replayed. A cache object
 * writes its file at Save() or at the latest when it is destroyed, so the tests end its scope
 * before they read the result.
 */
#include "PluginHostTestSupport.h"

#include "files/plugins/PluginCache.h"
#include "files/plugins/PluginCollector.h"
#include "files/plugins/PluginRegisterBlock.h"

#include <cstring>

namespace {

// Copies the bytes because the fields lie at unaligned offsets such as 9 and 14. Nothing checks
// the range, so the caller makes sure that four bytes follow.
uint32_t U32At(const QByteArray& bytes, qsizetype at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.constData() + at, 4);
    return value;
}

void PutU32(QByteArray& bytes, qsizetype at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. A failed ASSERT leaves only this function, and the calling test runs
// on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The fixed values, such as the 5 for the layer formats and the first letters of the texts, are
// looked up again in the raw records.
TCVPluginItem MakeItem(const char* id, uint8_t kind = CV_KIND_FILTER, uint8_t flags = 0)
{
    TCVPluginItem item;
    item.Id = id;
    item.FileName = QStringLiteral("/somewhere/lib.PLG");
    item.Kind = kind;
    item.Flags = flags;
    item.Name = QStringLiteral("Name of ") + QString::fromLatin1(id);
    item.MenuPathOrExtensions = QStringLiteral("MENUPATH_FILTERBLUR");
    item.LayerFormats = 5;
    return item;
}

} // namespace

// The cache file on its own: entries made through the writer's interface for
// two library files, read back by a second cache object.
class PluginCacheFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.isValid());
        m_File = m_Folder.filePath(QStringLiteral("Plug-In Cache"));
        m_LibraryA = Library(QStringLiteral("a.PLG"), 100);
        m_LibraryB = Library(QStringLiteral("b.PLG"), 200);
    }
    QString Library(const QString& name, int size)
    {
        const QString path = m_Folder.filePath(name);
        WriteAll(path, QByteArray(size, 'x'));
        return path;
    }
    // A cache with the entries {A: A1, A2} and {B: B1}.
    QByteArray TwoEntries()
    {
        {
            // The block destroys the cache and so writes the file before it is read below. With
            // false as second argument an existing file is not taken over.
            TCVPluginCache cache(m_File, false);
            cache.BeginEntry(m_LibraryA);
            cache.AppendItem(MakeItem("A1"));
            cache.AppendItem(MakeItem("A2", CV_KIND_FILE_LOADER));
            cache.BeginEntry(m_LibraryB);
            cache.AppendItem(MakeItem("B1"));
        }
        return ReadAll(m_File);
    }
    // A copy of the cache file to read: a cache object writes its new file
    // when it goes, and the tests keep the original.
    QString Probe()
    {
        const QString probe = m_Folder.filePath(QStringLiteral("probe"));
        // QFile::copy does not overwrite, so without the removal a second call would leave the old
        // probe in place.
        QFile::remove(probe);
        QFile::copy(m_File, probe);
        return probe;
    }
    // Gives the item ids a later start would get for this library. The list is empty when the file
    // is unusable, when no entry has the library's present hash and when the entry was skipped as
    // damaged.
    QStringList Replayed(const QString& library)
    {
        TCVPluginCache cache(Probe(), true);
        QStringList ids;
        for (const TCVPluginCacheRecord& record : cache.FindEntry(PluginCacheFileHash(library)))
            ids << QString::fromLatin1(record.Id);
        return ids;
    }

    QTemporaryDir m_Folder;
    QString m_File;
    QString m_LibraryA;
    QString m_LibraryB;
};

TEST_F(PluginCacheFileTest, RecordsHaveTheirFixedLayout)
{
    const QByteArray bytes = TwoEntries();
    // The header has 9 bytes: tag and version, a four-byte entry count and the state byte. Each
    // entry has 9 more, made of the key, a one-byte item count and the offset of the next entry,
    // followed by 4364 bytes per item. That makes 13119 bytes here.
    ASSERT_EQ(bytes.size(), 9 + 9 + 2 * 4364 + 9 + 4364);
    EXPECT_EQ(bytes.left(4), QByteArray("CPC\x01"));
    EXPECT_EQ(U32At(bytes, 4), 2u);
    EXPECT_EQ(uint8_t(bytes.at(8)), kPluginCacheStateByte);
    // Entry A: its key, two items, the next entry right behind its records.
    EXPECT_EQ(int32_t(U32At(bytes, 9)), PluginCacheFileHash(m_LibraryA));
    EXPECT_EQ(uint8_t(bytes.at(13)), 2);
    // Offsets count from the start of the file, so entry B begins at 18 + 8728 = 8746.
    EXPECT_EQ(U32At(bytes, 14), uint32_t(18 + 2 * 4364));
    const qsizetype record = 18;
    EXPECT_EQ(QByteArray(bytes.constData() + record, 3), QByteArray("A1\0", 3));
    // The id field fills bytes 0 to 254 and the file name follows without a gap.
    EXPECT_EQ(bytes.at(record + 255), '/');  // file name, UTF-16
    EXPECT_EQ(bytes.at(record + 256), '\0');
    EXPECT_EQ(uint8_t(bytes.at(record + 1279)), CV_KIND_FILTER);
    EXPECT_EQ(bytes.at(record + 1284), 'N');  // name
    EXPECT_EQ(bytes.at(record + 3332), 'M');  // menu path
    EXPECT_EQ(uint8_t(bytes.at(record + 4356)), 5);
    // The second record starts 4364 bytes after the first, which shows that the kind is stored for
    // each item.
    EXPECT_EQ(uint8_t(bytes.at(record + 4364 + 1279)), CV_KIND_FILE_LOADER);

    // Kinds outside the stored set become 4, flags one byte each, values cut
    // to their bits, long ids cut to 255 bytes without a terminator.
    TCVPluginCache cache(QString(), false);
    cache.BeginEntry(m_LibraryA);
    TCVPluginItem odd = MakeItem("X", 7, CV_FLAG_RESIDENT | CV_FLAG_NOTIFICATIONS);
    odd.Id = QByteArray(300, 'i');
    odd.LayerFormats = 0xFF;
    odd.SaveCapabilities = 0xFF;
    odd.Reserved = -2;
    cache.AppendItem(odd);
    // These are the bytes of the new file while still in memory, header included, so the first
    // record is at 18 here too.
    const QByteArray& made = cache.NewCache();
    const qsizetype r = 18;
    // The byte right after the 255 letters is already the first one of the file name.
    EXPECT_EQ(QByteArray(made.constData() + r, 256), QByteArray(255, 'i') + QByteArray(1, '/'));
    EXPECT_EQ(uint8_t(made.at(r + 1279)), 4);
    EXPECT_EQ(made.mid(r + 1280, 4), QByteArray("\x01\x00\x00\x01", 4));
    // Four bits are kept of the layer formats and three of the save capabilities, so 0xFF becomes
    // 15 and 7.
    EXPECT_EQ(uint8_t(made.at(r + 4356)), 15);
    EXPECT_EQ(uint8_t(made.at(r + 4358)), 7);
    EXPECT_EQ(U32At(made, r + 4360), 0xFFFFFFFEu);
}

TEST_F(PluginCacheFileTest, EntriesAreFoundByTheirLibrarysPathDateAndSize)
{
    TwoEntries();
    EXPECT_EQ(Replayed(m_LibraryA), QStringList({"A1", "A2"}));
    EXPECT_EQ(Replayed(m_LibraryB), QStringList({"B1"}));
    TCVPluginCacheRecord record;
    TCVPluginCache cache(Probe(), true);
    ASSERT_TRUE(cache.OldFileUsable());
    const int32_t index = cache.FindEntryIndex(PluginCacheFileHash(m_LibraryA));
    // Items count from 0, so 1 is A2, and 2 in the check further down is past the end.
    ASSERT_TRUE(cache.ReadItem(index, 1, record));
    EXPECT_EQ(record.Kind, CV_KIND_FILE_LOADER);
    EXPECT_EQ(record.Name, QStringLiteral("Name of A2"));
    EXPECT_EQ(record.LayerFormats, 5);
    EXPECT_FALSE(cache.ReadItem(index, 2, record));
    // -1 stands for a key that the file does not hold.
    EXPECT_EQ(cache.FindEntryIndex(0), -1);

    // A library of another size (same name, same second) is another library.
    WriteAll(m_LibraryA, QByteArray(101, 'x'));
    // The hash is taken from the library as it is now. The cache file is unchanged, but its key
    // for A no longer matches, while B is still found.
    EXPECT_TRUE(Replayed(m_LibraryA).isEmpty());
    EXPECT_EQ(Replayed(m_LibraryB), QStringList({"B1"}));
}

TEST_F(PluginCacheFileTest, DamagedFilesAreNotUsedAndDamagedEntriesAreSkipped)
{
    const QByteArray good = TwoEntries();
    // Within an entry the item count is at +4 and the next offset at +5, so for A at bytes 13 and
    // 14.
    const qsizetype entryA = 9, recordA1 = 18, entryB = 18 + 2 * 4364;
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
        bool usable;
        bool replaysA;
    };
    // The cases fall into two groups. A wrong header, count, length or next offset makes the entry
    // chain doubtful, and the whole file is rejected. A wrong value in a record, or an item count
    // that disagrees with the space up to the next entry, loses only entry A: its 8728 bytes are
    // two records, so a count of 1 or 0 does not match.
    const Case cases[] = {
        {"intact", [](QByteArray&) {}, true, true},
        {"other tag", [](QByteArray& b) { b[2] = 'X'; }, false, false},
        {"version 2", [](QByteArray& b) { b[3] = 2; }, false, false},
        {"other state byte", [](QByteArray& b) { b[8] = 0; }, false, false},
        {"no entries", [](QByteArray& b) { PutU32(b, 4, 0); }, false, false},
        {"negative count", [](QByteArray& b) { PutU32(b, 4, 0xFFFFFFFFu); }, false, false},
        {"more entries counted than there are", [](QByteArray& b) { PutU32(b, 4, 3); }, false, false},
        {"cut short", [](QByteArray& b) { b.chop(1); }, false, false},
        {"bytes after the last entry", [](QByteArray& b) { b.append('\0'); }, false, false},
        {"only a header", [](QByteArray& b) { b.truncate(9); }, false, false},
        {"next offset past the end", [=](QByteArray& b) { PutU32(b, entryA + 5, uint32_t(b.size() + 4364)); }, false, false},
        {"next offset inside a record", [=](QByteArray& b) { PutU32(b, entryA + 5, uint32_t(entryB - 1)); }, false, false},
        {"next offset backwards", [=](QByteArray& b) { PutU32(b, entryA + 5, 0); }, false, false},
        {"next offset at the header itself", [=](QByteArray& b) { PutU32(b, entryA + 5, uint32_t(entryA)); }, false, false},
        // Damage inside an entry costs only that entry.
        {"flag byte 2", [=](QByteArray& b) { b[recordA1 + 1281] = 2; }, true, false},
        {"empty id", [=](QByteArray& b) { b[recordA1] = 0; }, true, false},
        {"kind 9", [=](QByteArray& b) { b[recordA1 + 1279] = 9; }, true, false},
        {"item count smaller than the records (a wrapped count)", [=](QByteArray& b) { b[entryA + 4] = 1; }, true, false},
        {"item count 0 with records", [=](QByteArray& b) { b[entryA + 4] = 0; }, true, false},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the damages do not add up.
        QByteArray bytes = good;
        c.damage(bytes);
        WriteAll(m_File, bytes);
        std::vector<TCVPluginCRCTableItem> index;
        EXPECT_EQ(IndexPluginCache(bytes, index), c.usable) << c.what;
        EXPECT_EQ(Replayed(m_LibraryA).isEmpty(), !c.replaysA) << c.what;
        // B is intact in all cases, so it must be replayed whenever the file is usable at all.
        EXPECT_EQ(Replayed(m_LibraryB).isEmpty(), !c.usable) << c.what;
    }
}

TEST_F(PluginCacheFileTest, EntriesThatMustLoadGetKeyZero)
{
    struct Case
    {
        const char* what;
        std::function<void(TCVPluginCache&)> fill;
        uint8_t count;
    };
    const Case cases[] = {
        {"an item not to be cached", [](TCVPluginCache& c) {
             // P alone could be cached. The item after it decides for the whole entry, since a
             // library is either replayed completely or loaded.
             c.AppendItem(MakeItem("P"));
             c.AppendItem(MakeItem("Q", CV_KIND_DUMMY, CV_FLAG_NOT_CACHED));
         }, 2},
        {"an internal item", [](TCVPluginCache& c) { c.AppendItem(MakeItem("I", CV_KIND_DUMMY, CV_FLAG_INTERNAL)); }, 1},
        {"more items than the count byte holds", [](TCVPluginCache& c) {
             // 256 items are one more than a byte can count. The count stays at 255 instead of
             // wrapping to 0.
             for (int n = 0; n < 256; ++n)
                 c.AppendItem(MakeItem(QByteArray("M" + QByteArray::number(n)).constData()));
         }, 255},
    };
    for (const Case& c : cases) {
        TCVPluginCache cache(m_File, false);
        cache.BeginEntry(m_LibraryA);
        c.fill(cache);
        const QByteArray& made = cache.NewCache();
        // A key of 0 keeps the entry from being found, so the library is loaded again.
        EXPECT_EQ(U32At(made, 9), 0u) << c.what;
        EXPECT_EQ(uint8_t(made.at(13)), c.count) << c.what;
        // The entry is the last one, so its next offset is the end of the file. The chain stays
        // intact even though the entry cannot be replayed.
        EXPECT_EQ(U32At(made, 14), uint32_t(made.size())) << c.what;
        // The cache object is still alive here, so the file has to be written explicitly before it
        // is read back.
        cache.Save();
        EXPECT_TRUE(Replayed(m_LibraryA).isEmpty()) << c.what;
    }
    // A library that registered nothing has an entry without items: it is loaded again.
    {
        TCVPluginCache cache(m_File, false);
        cache.BeginEntry(m_LibraryA);
    }
    TCVPluginCache cache(Probe(), true);
    EXPECT_TRUE(cache.OldFileUsable());
    // The entry is found, but with no items. The empty result below looks the same as a missing
    // entry, and both lead to loading.
    EXPECT_EQ(cache.GetEntryItemCount(cache.FindEntryIndex(PluginCacheFileHash(m_LibraryA))), 0);
    EXPECT_TRUE(cache.FindEntry(PluginCacheFileHash(m_LibraryA)).empty());
}

TEST_F(PluginCacheFileTest, ALateAboutCaptionReachesItsRecord)
{
    TCVPluginCache cache(m_File, false);
    cache.BeginEntry(m_LibraryA);
    cache.AppendItem(MakeItem("X"));
    TCVPluginItem y = MakeItem("Y");
    cache.AppendItem(y);
    y.AboutCaption = QStringLiteral("Über Y");
    // The record was made when the item was appended, so a caption set afterwards has to be passed
    // on. X is there to show that only the matching record changes.
    cache.UpdateAbout(y);
    cache.Save();
    TCVPluginCache read(Probe(), true);
    const std::vector<TCVPluginCacheRecord> records = read.FindEntry(PluginCacheFileHash(m_LibraryA));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].AboutCaption.isEmpty());
    EXPECT_EQ(records[1].AboutCaption, QStringLiteral("Über Y"));
}

TEST_F(PluginCacheFileTest, WithTheCacheOffTheOldFileIsIgnoredButANewOneWritten)
{
    TwoEntries();
    {
        TCVPluginCache cache(m_File, false);
        EXPECT_FALSE(cache.OldFileUsable());
        // The file does hold an entry for A, but with the cache off it is not searched.
        EXPECT_TRUE(cache.FindEntry(PluginCacheFileHash(m_LibraryA)).empty());
        cache.BeginEntry(m_LibraryB);
        cache.AppendItem(MakeItem("NEW"));
    }
    // The new file replaces the old one and holds only what this object collected, so A is gone.
    EXPECT_TRUE(Replayed(m_LibraryA).isEmpty());
    EXPECT_EQ(Replayed(m_LibraryB), QStringList({"NEW"}));
}

TEST_F(PluginCacheFileTest, AFileThatCannotBeWrittenIsReportedOnceAndKeepsTheOldOne)
{
    QStringList errors;
    // The handler writes into a local list, so it must not stay installed after the test. The last
    // line of the test resets the services.
    PluginServices.ShowFileError = [&](int32_t code, const QString& name) {
        errors << QStringLiteral("%1 %2").arg(code).arg(name);
    };
    // The folder of the cache is a file: nothing can be created below it.
    const QString blocked = m_Folder.filePath(QStringLiteral("blocked"));
    WriteAll(blocked, "file");
    {
        // The cache is on, but there is no old file to read at this path. The error comes from the
        // write when the object is destroyed, and it carries the bare file name without the
        // folder.
        TCVPluginCache cache(blocked + QStringLiteral("/Plug-In Cache"), true);
        cache.BeginEntry(m_LibraryA);
    }
    EXPECT_EQ(errors, QStringList({QStringLiteral("10001 Plug-In Cache")}));
    EXPECT_EQ(ReadAll(blocked), QByteArray("file"));
    PluginServices = TCVPluginServices {};
}

// Starts of the plug-in host with the test library, the real registration
// block and the cache file in the test's folder.
class PluginCacheStartTest : public PluginHostFixture
{
protected:
    void SetUp() override
    {
        PluginHostFixture::SetUp();
        // The control block is fetched before the holder is cleared and put back afterwards,
        // because the test library's settings and call log are reached through it.
        void* control = m_Manager->BlockHolder().Find(5999);
        m_Manager->BlockHolder().Clear();
        // Without the registered builder, RegisterHostBlocks sets up the host's own registration
        // block, the one that fills the cache.
        PluginHostBlockBuilders().erase(CV_BLOCK_REGISTRATION);
        m_Manager->RegisterHostBlocks();
        m_Manager->BlockHolder().Add(5999, control, false);
        m_CacheFile = m_Folder.filePath(QStringLiteral("profile/Plug-In Cache"));
        // Each call creates a new object on the same file with the cache on, so every start reads
        // what the previous one wrote.
        PluginServices.CreatePluginCache = [this]() -> std::unique_ptr<TCVPluginCacheAccess> {
            return std::make_unique<TCVPluginCache>(m_CacheFile, true);
        };
        PluginServices.AddPluginMenuItem = [this](const QString& path, const QString& caption, int32_t index) {
            m_Menus << QStringLiteral("%1|%2|%3").arg(path, caption).arg(index);
        };
    }
    // One start: an empty list, each library registered or replayed, the cache saved.
    void Start(const QStringList& libraries)
    {
        // Resident plug-ins are unloaded while the list still has their items; after Clear() there
        // would be nothing to go by.
        TCVPluginLoader(*m_Manager).UnloadResident(m_Manager->Plugins());
        m_Manager->Plugins().Clear();
        // The logs are emptied so that the tests see the calls of this start alone.
        m_Control.Calls.clear();
        m_Menus.clear();
        // The collector lives for this one start. The tests read the cache file as soon as Start()
        // returns, so it must have been written by then.
        TCVPluginCollector collector;
        collector.SetManager(m_Manager.get());
        for (const QString& library : libraries)
            EXPECT_TRUE(collector.LoadFile(library));
    }
    // Puts the fields of each item into one line of text, so that a registered and a replayed list
    // can be compared as a whole, order included.
    QStringList Items() const
    {
        QStringList items;
        const TCVPluginDB& list = m_Manager->Plugins();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            const TCVPluginItem& item = *list.GetItem(i);
            items << QStringLiteral("%1 %2 %3 %4 [%5] [%6] [%7] %8 %9")
                         .arg(QString::fromLatin1(item.Id))
                         .arg(item.Kind)
                         .arg(item.Flags)
                         .arg(QFileInfo(item.FileName).fileName(), item.Name, item.AboutCaption,
                              item.MenuPathOrExtensions)
                         .arg(item.LayerFormats)
                         .arg(item.IdHash);
        }
        return items;
    }
    // Command 0 in the log means that the library was asked to register. A replay leaves no such
    // call.
    bool Registered() const { return Commands().contains(QStringLiteral("0")); }

    QString m_CacheFile;
    QStringList m_Menus;
};

TEST_F(PluginCacheStartTest, TheSecondStartReplaysTheLibraryWithoutLoadingIt)
{
    m_Control.ExtraRegistrations = 1;
    const QString library = Install(QStringLiteral("Plug-Ins/TestPlugin.PLG"));
    Start({library});
    ASSERT_TRUE(Registered());
    const QStringList items = Items();
    const QStringList menus = m_Menus;
    const QByteArray cache = ReadAll(m_CacheFile);
    // Two items are the library's usual number, and the extra registration adds the third.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(menus.size(), 2);  // the filter's item and its about entry

    Start({library});
    EXPECT_FALSE(Registered());
    EXPECT_TRUE(m_Control.Calls.empty());  // not even loaded
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(m_Menus, menus);
    // A replayed entry is carried over into the new file unchanged, byte for byte. Otherwise the
    // cache would lose the library at the third start.
    EXPECT_EQ(ReadAll(m_CacheFile), cache);
    // The replayed filter runs from the file just scanned.
    EXPECT_EQ(TCVPluginLoader(*m_Manager).Run(CV_COMMAND_RUN, *Item("TEST_FILTER")), 0);
    // The library is loaded only now, to run the filter, and receives just the run command for
    // this item.
    EXPECT_EQ(Commands(QStringLiteral("TEST_FILTER")), QStringList({"2"}));
}

TEST_F(PluginCacheStartTest, AChangedMovedOrUncachedLibraryRegistersAgain)
{
    struct Case
    {
        const char* what;
        std::function<QString(const QString& library)> change;  // the library of the second start
    };
    const Case cases[] = {
        {"modified (other size)", [](const QString& library) {
             QFile file(library);
             file.open(QIODevice::Append);
             // Seven more bytes change the size and with it the hash, even if the date stays
             // within the same second.
             file.write("padding");
             return library;
         }},
        {"moved", [this](const QString&) { return Install(QStringLiteral("Plug-Ins/Moved/TestPlugin.PLG")); }},
    };
    for (const Case& c : cases) {
        const QString library = Install(QStringLiteral("Plug-Ins/TestPlugin.PLG"));
        Start({library});
        ASSERT_TRUE(Registered()) << c.what;
        const QString second = c.change(library);
        Start({second});
        EXPECT_TRUE(Registered()) << c.what;
        EXPECT_EQ(Items().size(), 2) << c.what;
        // The copy is removed after each case. In the first case there is none, and the removal
        // simply fails.
        QFile::remove(QFileInfo(m_Program + QStringLiteral("/Plug-Ins/Moved/TestPlugin.PLG")).filePath());
    }
    // The cache holds only what the last start saw.
    std::vector<TCVPluginCRCTableItem> index;
    ASSERT_TRUE(IndexPluginCache(ReadAll(m_CacheFile), index));
    EXPECT_EQ(index.size(), 1u);

    // Not to be cached, or more than 255 items: loaded at every start, all items there.
    const std::pair<int32_t, int32_t> loadedAlways[] = {{CV_FLAG_NOT_CACHED, 0}, {0, 2}};
    // The first pair sets the flag that forbids caching. The second pair gives more than 255
    // items, so a value of 2 does not mean two extra registrations.
    for (const auto& [flags, extra] : loadedAlways) {
        m_Control.RegistrationFlags = flags;
        m_Control.ExtraRegistrations = extra;
        const QString library = Install(QStringLiteral("Plug-Ins/TestPlugin.PLG"));
        Start({library});
        const int32_t count = m_Manager->Plugins().GetCount();
        Start({library});
        EXPECT_TRUE(Registered()) << flags << " " << extra;
        // The count must be the same at both starts, so the items beyond the 255 of the cache's
        // count byte are not lost.
        EXPECT_EQ(m_Manager->Plugins().GetCount(), count);
    }
}

TEST_F(PluginCacheStartTest, ADamagedCacheFileMeansEveryLibraryLoads)
{
    const QString library = Install(QStringLiteral("Plug-Ins/TestPlugin.PLG"));
    Start({library});
    QByteArray bytes = ReadAll(m_CacheFile);
    // With one library of two items the offset is 8746, or 0x222A. Its low byte becomes 0xFF,
    // which gives 8959, past the end of the file, so the whole file is rejected.
    bytes[9 + 5] = char(0xFF);  // the entry's next-entry offset
    WriteAll(m_CacheFile, bytes);
    Start({library});
    EXPECT_TRUE(Registered());
    EXPECT_EQ(Items().size(), 2);
    // ... and the file is whole again afterwards.
    Start({library});
    // The second start wrote a new file from what the library registered, and the third replays
    // from it.
    EXPECT_FALSE(Registered());
}
