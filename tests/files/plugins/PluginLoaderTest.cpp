/*
 * Runs copies of real shared libraries through the collector and the loader and compares what the
 * library saw with what the host kept. Loading a file makes the library register its items with
 * the manager; later broadcasts, menu commands and runs go to those items, and the library reports
 * them into m_Control. Refusals show up as return values, in m_FileErrors and in the item count.
 * Tests with a case table tear the host down and build it again for each case, so that no items or
 * loader state carry over.
 */
#include "PluginHostTestSupport.h"

#include "files/plugins/PluginCollector.h"
#include "foundation/CVExceptions.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"

#include <dlfcn.h>
#include <sys/stat.h>

// The extension counts whatever its case, subfolders are searched, and a leading tilde shuts out a
// file or a whole folder. The file b is installed before a, so the order of the result comes from
// the names.
TEST_F(PluginHostFixture, ScanLoadsEveryPlgOnceInNameOrderSkippingTildeNames)
{
    Install(QStringLiteral("Plug-Ins/b.PLG"));
    Install(QStringLiteral("Plug-Ins/a.plg"));
    Install(QStringLiteral("Plug-Ins/c/d.Plg"));
    Install(QStringLiteral("Plug-Ins/~skipped.PLG"));
    Install(QStringLiteral("Plug-Ins/~folder/e.PLG"));
    Install(QStringLiteral("Plug-Ins/f.so"));
    TCVPluginCollector collector;
    collector.SetManager(m_Manager.get());
    EXPECT_TRUE(collector.ScanFolder(m_PlugIns));
    QStringList registered;
    for (const TPluginCall& call : m_Control.Calls)
        if (call.Command == CV_COMMAND_REGISTER && call.Id.isEmpty())
            registered << call.Library;
    EXPECT_EQ(registered, (QStringList {"a.plg", "b.PLG", "d.Plg"}));
    // The first registration of an id wins.
    ASSERT_NE(Item("TEST_PLUGIN_A"), nullptr);
    EXPECT_EQ(Item("TEST_PLUGIN_A")->FileName, m_PlugIns + QStringLiteral("/a.plg"));
    // All three libraries are copies that offer the same two ids, so only the first adds items.
    EXPECT_EQ(m_Manager->Plugins().GetCount(), 2);
    EXPECT_FALSE(collector.ScanFolder(m_Folder.filePath(QStringLiteral("missing"))));
}

// Both flags are needed: the resident flag keeps the library in memory, the notification flag asks
// for the commands. Taking away either one leaves the expected list empty.
TEST_F(PluginHostFixture, NotificationsReachOnlyLoadedResidentPluginsThatAskedForThem)
{
    struct Case
    {
        int32_t flags;
        bool loaded;
        QStringList commandsOfA; // after registration: load, menu opening, start-up, 13-15, shut-down
    };
    const Case cases[] = {
        {CV_FLAG_RESIDENT | CV_FLAG_NOTIFICATIONS, true, {"10", "12", "16", "11"}},
        {CV_FLAG_NOTIFICATIONS, false, {}},
        {CV_FLAG_RESIDENT, true, {}},
        {0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The framework has already run SetUp once, so each case first takes that host down.
        TearDown();
        SetUp();
        m_Control.RegistrationFlags = c.flags;
        const QString library = Install(QStringLiteral("Plug-Ins/notified.PLG"));
        TCVPluginCollector collector;
        collector.SetManager(m_Manager.get());
        ASSERT_TRUE(collector.LoadFile(library));
        ASSERT_NE(Item("TEST_PLUGIN_A"), nullptr);
        EXPECT_EQ(Item("TEST_PLUGIN_A")->Flags, c.flags);
        EXPECT_EQ(Item("TEST_PLUGIN_A")->Module != nullptr, c.loaded);
        const int32_t a = m_Manager->Plugins().IndexOfId("TEST_PLUGIN_A");
        m_Manager->RunMenuCommand(CV_COMMAND_MENU_OPENING, a);
        m_Manager->BroadcastCommand(CV_COMMAND_STARTUP_FINISHED);
        // Even the plug-in with both flags is not told these three; the broadcast answers false
        // and nothing is added to its list.
        for (int32_t command : {13, 14, 15})
            EXPECT_FALSE(m_Manager->BroadcastCommand(command));
        m_Manager->UnloadPlugins();
        EXPECT_EQ(Commands(QStringLiteral("TEST_PLUGIN_A")), c.commandsOfA);
        EXPECT_EQ(Item("TEST_PLUGIN_A")->Module, nullptr);
    }
}

// Without the resident flag the library is loaded again for the run and let go afterwards, which
// the null module before and after shows.
TEST_F(PluginHostFixture, RunLoadsANonResidentLibraryForTheCallOnly)
{
    m_Control.Results[CV_COMMAND_RUN] = 7;
    TCVPluginCollector collector;
    collector.SetManager(m_Manager.get());
    ASSERT_TRUE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/run.PLG"))));
    TCVPluginItem& item = *Item("TEST_PLUGIN_B");
    EXPECT_EQ(item.Module, nullptr);
    m_Control.Calls.clear();
    EXPECT_EQ(TCVPluginLoader(*m_Manager).Run(CV_COMMAND_RUN, item), 7);
    EXPECT_EQ(m_Control.Calls, (std::vector<TPluginCall> {{"TEST_PLUGIN_B", CV_COMMAND_RUN, 0, "run.PLG"}}));
    EXPECT_EQ(item.Module, nullptr);
    EXPECT_EQ(PluginLoaderStaticData.CallDepth, 0);
    // A library that cannot be had any more: 10007 and -1.
    QFile::remove(item.FileName);
    EXPECT_EQ(TCVPluginLoader(*m_Manager).Run(CV_COMMAND_RUN, item), -1);
    EXPECT_EQ(m_FileErrors, QStringList {"10007 run.PLG"});
}

// Each case makes a library unfit in one way. In all of them LoadFile fails, nothing is registered
// and the call depth is back at 0; only a missing entry point passes without a file error.
TEST_F(PluginHostFixture, LibrariesThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<QString()> prepare; // the library's path
        bool reported;                    // with file error 10007
    };
    const Case cases[] = {
        {"no PLGMain", [&] { return Install(QStringLiteral("Plug-Ins/x.PLG"), QStringLiteral("NoEntryPlugin.PLG")); },
         false},
        {"32-bit ELF",
         [&] {
             const QString path = Install(QStringLiteral("Plug-Ins/x.PLG"));
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::ReadWrite));
             // Byte 4 of an ELF header is the file class. The rest of the file is kept, so this
             // byte alone makes the library unfit.
             file.seek(4);
             file.write("\x01", 1); // ELFCLASS32
             return path;
         },
         true},
        {"not a library",
         [&] {
             const QString path = m_PlugIns + QStringLiteral("/x.PLG");
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("MZ this is no shared object");
             return path;
         },
         true},
        {"world-writable folder",
         [&] {
             // The library file is left as it was; the permissions of its folder are enough for a
             // refusal.
             const QString path = Install(QStringLiteral("Plug-Ins/open/x.PLG"));
             ::chmod(QFile::encodeName(m_PlugIns + QStringLiteral("/open")).constData(), 0777);
             return path;
         },
         true},
        {"group-writable file",
         [&] {
             const QString path = Install(QStringLiteral("Plug-Ins/x.PLG"));
             ::chmod(QFile::encodeName(path).constData(), 0775);
             return path;
         },
         true},
        {"outside the plug-in folders",
         [&] {
             // Nothing is changed in this copy. It is refused for its place, beside the program
             // folder and outside the user plug-in folder.
             const QString path = m_Folder.filePath(QStringLiteral("elsewhere.PLG"));
             QFile::copy(QStringLiteral(CORVENNA_TEST_PLUGIN_DIR "/TestPlugin.PLG"), path);
             return path;
         },
         true},
        {"PLGMain raises", [&] {
             // SetUp does not reset this setting, so a case added after this one would still
             // raise.
             m_Control.RaiseAtCommand = CV_COMMAND_REGISTER;
             return Install(QStringLiteral("Plug-Ins/x.PLG"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const QString path = c.prepare();
        m_FileErrors.clear();
        TCVPluginCollector collector;
        collector.SetManager(m_Manager.get());
        EXPECT_FALSE(collector.LoadFile(path));
        // The expected entry takes the name of the file in use, so the case outside the plug-in
        // folders expects "10007 elsewhere.PLG".
        EXPECT_EQ(m_FileErrors, c.reported ? QStringList {"10007 x.PLG"}.replaceInStrings("x.PLG", QFileInfo(path).fileName())
                                           : QStringList {});
        EXPECT_EQ(m_Manager->Plugins().GetCount(), 0);
        EXPECT_EQ(PluginLoaderStaticData.CallDepth, 0);
    }
}

TEST_F(PluginHostFixture, AFailedRegistrationKeepsWhatWasRegistered)
{
    // PLGMain answers 1 to the registration, which makes LoadFile fail. The two items it had
    // registered by then are not taken back.
    m_Control.Results[CV_COMMAND_REGISTER] = 1;
    TCVPluginCollector collector;
    collector.SetManager(m_Manager.get());
    EXPECT_FALSE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/one.PLG"))));
    EXPECT_EQ(m_Manager->Plugins().GetCount(), 2);
}

// Each library tries two block numbers, one below 5000 and then 6000. The first gets -1 and 0; the
// second gets -1 twice, because 6000 is still held.
TEST_F(PluginHostFixture, TablesAPluginAddsLiveAsLongAsItsLibrary)
{
    using AnswerFunc = int32_t (*)();
    m_Control.RegistrationFlags = CV_FLAG_RESIDENT;
    TCVPluginCollector collector;
    collector.SetManager(m_Manager.get());
    ASSERT_TRUE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/first.PLG"))));
    ASSERT_TRUE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/second.PLG"))));
    // Below 5000 refused; 6000 taken by the first library only.
    std::vector<int32_t> answers;
    for (const TPluginCall& call : m_Control.Calls)
        if (call.Id.startsWith(QStringLiteral("add:")))
            answers.push_back(call.Value);
    EXPECT_EQ(answers, (std::vector<int32_t> {-1, 0, -1, -1}));
    // The operation is code inside the first library, so it may only be called while that library
    // stays loaded.
    auto answer = reinterpret_cast<AnswerFunc>(CVPluginBlockOperation(HostGetBlock(6000), 1));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(HostGetBlock(999), nullptr);
    EXPECT_EQ(HostGetBlock(4009), nullptr);
    m_Manager->UnloadPlugins();
    EXPECT_EQ(HostGetBlock(6000), nullptr);
    // Unloading takes the host's own registration table away too.
    EXPECT_EQ(HostGetBlock(CV_BLOCK_REGISTRATION), nullptr);
}

// No resident flag here: the library is unloaded after registration, and its table has to go with
// it, as the operations would point into unloaded code.
TEST_F(PluginHostFixture, ATableOfANonResidentLibraryGoesWithTheLibrary)
{
    TCVPluginCollector collector;
    collector.SetManager(m_Manager.get());
    ASSERT_TRUE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/brief.PLG"))));
    EXPECT_EQ(HostGetBlock(6000), nullptr);
    // The id is free again for the next library.
    ASSERT_TRUE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/next.PLG"))));
    EXPECT_EQ(m_Control.Calls.back().Id, QStringLiteral("add:6000"));
    EXPECT_EQ(m_Control.Calls.back().Value, 0);
}

// From inside a run of plug-in A, the callback tries to run B, to load the library again and to
// notify B. Only the notification goes through.
TEST_F(PluginHostFixture, NestedCallsMayNotifyButNeitherLoadNorRun)
{
    m_Control.RegistrationFlags = CV_FLAG_RESIDENT | CV_FLAG_NOTIFICATIONS;
    TCVPluginCollector collector;
    collector.SetManager(m_Manager.get());
    const QString library = Install(QStringLiteral("Plug-Ins/outer.PLG"));
    ASSERT_TRUE(collector.LoadFile(library));
    TCVPluginItem& a = *Item("TEST_PLUGIN_A");
    TCVPluginItem& b = *Item("TEST_PLUGIN_B");
    struct
    {
        // The starting values differ from what is expected, so a callback that never ran fails the
        // checks.
        int32_t depth = -1, run = 0;
        bool registered = true, notified = false, handleKept = false;
        CVPluginHandleHeader* handle = nullptr;
    } nested;
    m_Control.OnCall = [&](const TPluginCall& call) {
        if (call.Id == QStringLiteral("TEST_PLUGIN_B") && call.Command == CV_COMMAND_STARTUP_FINISHED) {
            // Inside the nested notification: a handle for the plug-in.
            nested.handle = m_Manager->ObjectCollector().AddBlock(NewPluginHandleRecord(1));
            return;
        }
        if (call.Id != QStringLiteral("TEST_PLUGIN_A") || call.Command != CV_COMMAND_RUN)
            return;
        TCVPluginLoader loader(*m_Manager);
        nested.depth = PluginLoaderStaticData.CallDepth;
        nested.run = loader.Run(CV_COMMAND_RUN, b);
        nested.registered = loader.LoadAndRegister(CV_COMMAND_REGISTER, library);
        nested.notified = loader.SendCommand(b, CV_COMMAND_STARTUP_FINISHED);
        // The nested call has ended; its handle lives on.
        nested.handleKept = nested.handle != nullptr && m_Manager->ObjectCollector().BlockCount() == 1;
    };
    EXPECT_EQ(TCVPluginLoader(*m_Manager).Run(CV_COMMAND_RUN, a), 0);
    EXPECT_EQ(nested.depth, 1);
    EXPECT_EQ(nested.run, -1);
    EXPECT_FALSE(nested.registered);
    EXPECT_TRUE(nested.notified);
    EXPECT_TRUE(nested.handleKept);
    EXPECT_EQ(m_Manager->ObjectCollector().BlockCount(), 0); // freed when the outer call ended
    EXPECT_EQ(PluginLoaderStaticData.CallDepth, 0);
    // The 10 dates from loading and the 16 from the nested notification; the refused run left no
    // report.
    EXPECT_EQ(Commands(QStringLiteral("TEST_PLUGIN_B")), (QStringList {"10", "16"}));
}

TEST_F(PluginHostFixture, BroadcastOverAnEmptyListIsTrue)
{
    TCVPluginDB empty;
    EXPECT_TRUE(TCVPluginLoader(*m_Manager).Broadcast(empty, CV_COMMAND_STARTUP_FINISHED));
}

namespace {

// Answers every lookup with the records the test put in, whatever library is asked about, and
// notes which entries were begun and which items appended.
class FakePluginCache : public TCVPluginCacheAccess
{
public:
    void BeginEntry(const QString& fileName) override { Begun << QFileInfo(fileName).fileName(); }
    std::vector<TCVPluginCacheRecord> FindEntry(int32_t) override { return Records; }
    void AppendItem(const TCVPluginItem& item) override { Appended << QString::fromLatin1(item.Id); }
    void UpdateAbout(const TCVPluginItem&) override {}

    std::vector<TCVPluginCacheRecord> Records;
    QStringList Begun;
    QStringList Appended;
};

} // namespace

TEST_F(PluginHostFixture, ACachedLibraryRegistersWithoutLoadingUnlessResident)
{
    FakePluginCache* cache = nullptr;
    // Read when the factory makes a cache, so it has to be set before the second collector is
    // given its manager.
    bool residentReplayed = false;
    PluginServices.CreatePluginCache = [&] {
        auto made = std::make_unique<FakePluginCache>();
        cache = made.get();
        TCVPluginCacheRecord resident;
        resident.Id = "CACHED_RESIDENT";
        resident.Flags = CV_FLAG_RESIDENT | CV_FLAG_NOTIFICATIONS;
        TCVPluginCacheRecord plain;
        plain.Id = "CACHED_PLAIN";
        made->Records = {plain};
        if (!residentReplayed)
            made->Records.insert(made->Records.begin(), resident);
        return std::unique_ptr<TCVPluginCacheAccess>(std::move(made));
    };
    {
        // The cache lasts no longer than this collector: after the block CurrentCache is null, and
        // the raw pointer must not be used any more.
        TCVPluginCollector collector;
        collector.SetManager(m_Manager.get());
        EXPECT_EQ(m_Manager->CurrentCache(), cache);
        ASSERT_TRUE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/cached.PLG"))));
        EXPECT_EQ(cache->Begun, QStringList {"cached.PLG"});
        EXPECT_EQ(cache->Appended, (QStringList {"CACHED_RESIDENT", "CACHED_PLAIN"}));
    }
    EXPECT_EQ(m_Manager->CurrentCache(), nullptr);
    // No registration call: only the resident item hears that it was loaded.
    EXPECT_EQ(m_Control.Calls, (std::vector<TPluginCall> {{"CACHED_RESIDENT", CV_COMMAND_LOADED, 0, "cached.PLG"}}));
    EXPECT_NE(Item("CACHED_RESIDENT")->Module, nullptr);
    EXPECT_EQ(Item("CACHED_PLAIN")->Module, nullptr);
    // The record carries only an id and flags; the path comes from the library being loaded.
    EXPECT_EQ(Item("CACHED_PLAIN")->FileName, m_PlugIns + QStringLiteral("/cached.PLG"));
    // A library whose items are all non-resident is never loaded.
    residentReplayed = true;
    const QString plain = Install(QStringLiteral("Plug-Ins/plain.PLG"));
    TCVPluginCollector collector;
    collector.SetManager(m_Manager.get());
    ASSERT_TRUE(collector.LoadFile(plain));
    // RTLD_NOLOAD opens nothing: it gives a handle only if the library is already in the process,
    // so null shows it is not.
    EXPECT_EQ(::dlopen(QFile::encodeName(plain).constData(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

// A library that cannot be used is reported once for each version of its
// file, not at every start.
TEST_F(PluginHostFixture, AnUnusableLibraryIsReportedOncePerVersionOfItsFile)
{
    TCVPreferencesManager preferences(std::make_unique<TCVNoSecretStore>());
    TCVPreferencesManager* saved = PreferencesManager;
    // Points at a local object, so the saved pointer has to be back before the function ends.
    PreferencesManager = &preferences;
    const QString path = m_PlugIns + QStringLiteral("/text.PLG");
    auto write = [&path](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("just some text");
    const QString other = Install(QStringLiteral("Plug-Ins/old.PLG"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(4);
        file.write("\x01", 1);  // a 32-bit library
    }
    // Stands for one program start: both libraries are tried in this order, and the errors of this
    // start alone are returned.
    auto start = [&] {
        m_FileErrors.clear();
        for (const QString& library : {path, other})
            EXPECT_FALSE(TCVPluginLoader(*m_Manager).LoadAndRegister(CV_COMMAND_REGISTER, library));
        return m_FileErrors;
    };
    EXPECT_EQ(start(), (QStringList {"10007 text.PLG", "10007 old.PLG"}));
    EXPECT_EQ(start(), QStringList {});
    EXPECT_EQ(start(), QStringList {});
    // Another version of the file is told about again, once.
    write("other text, longer than before");
    // The file old.PLG is unchanged and stays unmentioned.
    EXPECT_EQ(start(), QStringList {"10007 text.PLG"});
    EXPECT_EQ(start(), QStringList {});
    PreferencesManager = saved;
}
