// Every kind of file the program saves, saved again while the disk is full:
// the old file stays byte for byte, the save answers or reports the failure
// and nothing half-written is left beside it. (The documents themselves are
// saved through the File menu in DocumentFilesTest.)

#include "files/plugins/PluginCache.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginServices.h"
#include "foundation/CVAnsiStrings.h"
#include "foundation/FileHelpers.h"
#include "foundation/PreferencesManager.h"
#include "history/EventHolder.h"
#include "history/EventsLoadSaveLib.h"
#include "paintcore/PaintCore_Settings.h"
#include "platform/CVMemIniFile.h"
#include "platform/CVRegistry.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/ColorSetLib.h"
#include "presets/PaperLib.h"
#include "shell/MenuShortcutManager.h"
#include "shell/SessionImportExportLib.h"

#include "presets/PresetTestSupport.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace {

// Global because a Qt message handler is a plain function and cannot capture the fixture.
QStringList LoggedWarnings;

// Keeps warnings only; other messages are swallowed while it is installed.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        LoggedWarnings << text;
}

// Gathers the different ways a save reports failure, such as a callback, a logged warning or an
// exception text, so that one loop can check them all.
class FullDiskSaveTest : public PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        LoggedWarnings.clear();
        m_OldHandler = qInstallMessageHandler(CollectWarnings);
        PluginServices.ShowFileError = [this](int32_t code, const QString& name) {
            m_Reports << QStringLiteral("%1 %2").arg(code).arg(name);
        };
        // The same callback for both services, so their reports land in one list.
        EventFileServices.ShowFileError = PluginServices.ShowFileError;
    }
    void TearDown() override
    {
        // The old handler and empty services go back in before the fixture dies, since the
        // callbacks hold a pointer to it.
        qInstallMessageHandler(m_OldHandler);
        PluginServices = TCVPluginServices {};
        EventFileServices = TCVEventFileServices {};
        PresetFolders::TearDown();
    }
    QString Path(const QString& name) const { return m_Dir.filePath(QStringLiteral("files/") + name); }

    QStringList m_Reports;
    QtMessageHandler m_OldHandler = nullptr;
};

TEST_F(FullDiskSaveTest, EveryFileKindKeepsItsOldFileAndReportsTheFailure)
{
    // An empty name gives the folder itself, which must exist before the first save.
    QDir().mkpath(Path(QString()));
    TCVBrushSettings brush;
    InitBrushSettings(brush);
    TCVEventHolder events;
    events.AddRecord({7, QByteArray(600, '\x05')});
    TCVPluginItem plugin;
    plugin.Id = "ID";
    plugin.Name = QStringLiteral("Weichzeichner");
    plugin.FileName = Path(QStringLiteral("a.PLG"));
    WriteBytes(plugin.FileName, "library");
    TCVPreferencesRegistryStorage store;
    TCVMenuShortcutManager shortcuts;
    shortcuts.OnReport = [this](int32_t kind, const QString& text) { m_Reports << QStringLiteral("%1 %2").arg(kind).arg(text); };
    // Lives outside the table because the delete case works on the library that the rename case
    // loaded.
    std::unique_ptr<TCVPaperLibrary> papers;

    struct Case
    {
        const char* kind;
        // The file whose bytes and folder listing are compared before and after the failed save.
        QString file;
        // Saves a first, valid file (with room on the disk), then the second
        // version (on the full disk); answers whether the second save claimed
        // success and puts what it reported into m_Reports.
        std::function<void()> first;
        std::function<bool()> second;
        // The routine only answers; its callers report a false answer.
        bool answerOnly = false;
    };
    // The order matters for the three preset library cases: rename writes Mine.pap, while delete
    // and add have an empty first step and use that file as it is.
    const Case cases[] = {
        {"settings", Path(QStringLiteral("Corvenna.ini")),
         [&] {
             TCVMemIniFile ini(Path(QStringLiteral("Corvenna.ini")));
             ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("GridSize"), 1);
             ASSERT_TRUE(ini.UpdateFile());
         },
         [&] {
             TCVMemIniFile ini(Path(QStringLiteral("Corvenna.ini")));
             // EXPECT, because an ASSERT returns without a value and so cannot stand in a lambda
             // that answers bool. The first steps return nothing and may use it.
             EXPECT_TRUE(ini.Load());
             ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("GridSize"), 2);
             QString why;
             const bool saved = ini.UpdateFile(&why);
             // The reason counts as a report only if the change is still marked as unsaved. If a
             // failed save cleared that mark, the list would stay empty and the case would fail.
             if (!saved && !why.isEmpty() && ini.Modified())
                 m_Reports << why;
             return saved;
         }},
        {"options store", TCVRegistry::CurrentUserFileName(),
         [&] {
             ASSERT_TRUE(store.OpenKey(QStringLiteral("Software\\Corvenna Studio\\2.0\\Settings")));
             store.WriteInteger(QStringLiteral("GridSize"), 1);
             store.CloseKey();
         },
         [&] {
             EXPECT_TRUE(store.OpenKey(QStringLiteral("Software\\Corvenna Studio\\2.0\\Settings")));
             store.WriteInteger(QStringLiteral("GridSize"), 2);
             store.CloseKey();
             // The answer here comes from the log: neither the write nor the closing of the key
             // has a result that is checked, so a warning stands for failure.
             m_Reports << LoggedWarnings;
             return LoggedWarnings.isEmpty();
         }},
        {"shortcut set", Path(QStringLiteral("Mine.cvk")),
         [&] { ASSERT_TRUE(shortcuts.SaveShortcutFile(Path(QStringLiteral("Mine.cvk")), {{1, 65, 2}})); },
         [&] { return shortcuts.SaveShortcutFile(Path(QStringLiteral("Mine.cvk")), {{1, 66, 2}, {2, 67, 0}}); }},
        {"plug-in cache", Path(QStringLiteral("Plug-In Cache")),
         [&] {
             TCVPluginCache cache(Path(QStringLiteral("Plug-In Cache")), false);
             cache.BeginEntry(plugin.FileName);
             cache.AppendItem(plugin);
             ASSERT_TRUE(cache.Save());
         },
         [&] {
             TCVPluginCache cache(Path(QStringLiteral("Plug-In Cache")), false);
             cache.BeginEntry(plugin.FileName);
             cache.AppendItem(plugin);
             // Adding the item twice makes the second version differ from the first, so an
             // overwritten cache would show in the byte comparison.
             cache.AppendItem(plugin);
             return cache.Save();
         }},
        {"brush variant", Path(QStringLiteral("Weich.xml")),
         [&] { ASSERT_TRUE(WriteBrushVariantXml(Path(QStringLiteral("Weich.xml")), QStringLiteral("Weich"), brush)); },
         [&] { return WriteBrushVariantXml(Path(QStringLiteral("Weich.xml")), QStringLiteral("Hart"), brush); },
         true},
        {"preset library: rename", User("Papers") + "/Mine.pap",
         [&] {
             // Two papers, written while there is room. The library is created afterwards, so
             // Reload finds them.
             WriteBytes(User("Papers") + "/Mine.pap", PaperFileBytes({{"Rough", 3, 2, {}}, {"Fine", 2, 3, {}}}));
             papers = std::make_unique<TCVPaperLibrary>();
             papers->Reload();
             ASSERT_EQ(papers->GetCount(), 2);
         },
         [&] {
             const bool renamed = papers->RenameItem(1, QStringLiteral("Smooth"));
             // The rename must fail in memory too: if the list said Smooth while the file said
             // Fine, the two would disagree.
             EXPECT_EQ(papers->GetItem(1)->Name, QStringLiteral("Fine"));
             m_Reports << FileErrorNames;
             return renamed;
         }},
        {"preset library: delete", User("Papers") + "/Mine.pap",
         [&] {},
         [&] {
             // The failed rename left both papers in the file, so there is still an item 0 to
             // delete.
             const bool deleted = papers->DeleteItem(0);
             m_Reports << FileErrorNames;
             return deleted;
         }},
        {"preset library: add", User("Papers") + "/Mine.pap",
         [&] {},
         [&] {
             // One grey byte for each pixel of the 8 by 8 image.
             const std::vector<uint8_t> pixels(64, 9);
             int32_t offset = 0;
             try {
                 // Throws instead of answering, so the exception text serves as the report and the
                 // catch turns it into false.
                 AppendPresetItemToFile(TCVPaperLibrary::PaperKind, User("Papers") + "/Mine.pap",
                                        GreyItemBytes(QStringLiteral("New"), 8, 8, pixels.data()), 48, offset);
             } catch (const std::exception& e) {
                 m_Reports << QString::fromUtf8(e.what());
                 return false;
             }
             return true;
         }},
        {"event file", Path(QStringLiteral("Bild.cve")),
         [&] { ASSERT_TRUE(WriteEventFile(events, Path(QStringLiteral("Bild.cve")), {})); },
         [&] {
             // The second version has two records, the 600 bytes saved before and 10 new ones.
             events.AddRecord({7, QByteArray(10, '\x06')});
             return WriteEventFile(events, Path(QStringLiteral("Bild.cve")), {});
         }},
        {"session", Path(QStringLiteral("Current Session.xml")),
         [&] { ASSERT_TRUE(SaveSessionFile(Path(QStringLiteral("Current Session.xml")))); },
         [&] {
             const bool saved = SaveSessionFile(Path(QStringLiteral("Current Session.xml")));
             // SaveSessionFile answers false and also logs a warning; the warning is what counts
             // as its report.
             m_Reports << LoggedWarnings;
             return saved;
         }},
        {"text lines", Path(QStringLiteral("list.txt")),
         [&] {
             TCVAnsiStringList lines;
             lines.Add("eins");
             lines.SaveToFile(Path(QStringLiteral("list.txt")));
         },
         [&] {
             TCVAnsiStringList lines;
             lines.Add("zwei");
             try {
                 lines.SaveToFile(Path(QStringLiteral("list.txt")));
             } catch (const std::exception& e) {
                 m_Reports << QString::fromUtf8(e.what());
                 return false;
             }
             return true;
         }},
        {"copied file", Path(QStringLiteral("copy.cverr")),
         [&] {
             // The target already has other, shorter content than the 5000 byte source, so even a
             // partly written copy would be noticed.
             WriteBytes(Path(QStringLiteral("copy.cverr")), "old report");
             WriteBytes(Path(QStringLiteral("source")), QByteArray(5000, 'r'));
         },
         [&] {
             const bool copied = CopyFileChecked(Path(QStringLiteral("source")), Path(QStringLiteral("copy.cverr")), false);
             if (!copied)
                 m_Reports << QStringLiteral("copy failed");
             return copied;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.first();
        // Taken after the first save, so this is the state that must survive. An empty file would
        // make the comparison worthless.
        const QByteArray before = ReadBytes(c.file);
        ASSERT_FALSE(before.isEmpty());
        // Hidden files are listed as well, so a leftover temporary file with a leading dot would
        // be found.
        const QStringList entries = QDir(QFileInfo(c.file).path()).entryList(QDir::Files | QDir::Hidden);
        // Reports from the first save must not pass for those of the second.
        m_Reports.clear();
        LoggedWarnings.clear();
        FileErrorNames.clear();
        bool saved = true;
        {
            // The disk is full only inside this block; the comparisons below run after it has been
            // released. Without an active full disk the save would succeed and prove nothing.
            TFullDisk full;
            ASSERT_TRUE(full.Active());
            saved = c.second();
        }
        EXPECT_FALSE(saved);
        // The brush variant is the one case exempt from this check, since its routine gives no
        // report of its own.
        if (!c.answerOnly)
            EXPECT_FALSE(m_Reports.isEmpty());
        EXPECT_EQ(ReadBytes(c.file), before);
        // The same names as before: no temporary file added and the old file not gone.
        EXPECT_EQ(QDir(QFileInfo(c.file).path()).entryList(QDir::Files | QDir::Hidden), entries);
    }
}

} // namespace
