/*
 * Covers the recent-file list, the session file and the change of the active document. Session
 * values pass from the tools, new-document settings, paper library and preset slots into one XML
 * file and back, and the tests change every checked value in between so that a result can only
 * come from the file. A load that fails must leave the earlier state untouched. Several tests
 * point global managers at local objects, so these pointers are set before the calls under test
 * and cleared at the end.
 */
#include "ShellTestSupport.h"

#include "foundation/CVExceptions.h"
#include "foundation/CVSecretStore.h"
#include "presets/ImageSizePresetManager.h"
#include "presets/PaperLib.h"
#include "shell/SessionImportExportLib.h"

#include <QDir>
#include <QFile>

#include <tuple>

namespace {

// A tool that keeps one setting in its own section of the session file.
class SettingsTool : public LoggingTool
{
public:
    using LoggingTool::LoggingTool;
    // The same value as the fallback in LoadSettings, so a session without this key gives the tool
    // its initial size.
    int32_t Size = 10;
    void SaveSettings(TGenericXMLParserUTF8& writer) override
    {
        writer.WriteInteger(ToolName(), QStringLiteral("Size"), Size);
    }
    void LoadSettings(TGenericXMLParserUTF8& reader) override
    {
        Size = reader.ReadInteger(ToolName(), QStringLiteral("Size"), 10);
    }
    // Lets a test watch document changes; while it is empty, the notification is ignored.
    std::function<void(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow)> OnDocumentChanged;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override
    {
        if (OnDocumentChanged)
            OnDocumentChanged(oldWindow, newWindow);
    }
};

class SessionTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Path = m_Home.filePath(QStringLiteral("session/Current Session.xml"));
    }

    QByteArray ReadFile() const
    {
        QFile file(m_Path);
        // A missing file and an empty one both give an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteFile(const QByteArray& bytes) const
    {
        // Opening a file for writing does not create its folder, so the path is made first.
        QDir().mkpath(QFileInfo(m_Path).path());
        QFile file(m_Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QString m_Path;
};

// Eighteen logging tools, the brush and the eraser with a stored setting.
struct SettingsToolSetup : ShellToolSetup
{
    SettingsToolSetup() : ShellToolSetup(&Register) {}
    static void Register(std::vector<std::string>* log)
    {
        // Register is handed over as a plain function and cannot capture the log. The static
        // pointer carries it to the factories, and each call redirects it, so the factories use
        // the log of the latest setup.
        static std::vector<std::string>* target = nullptr;
        target = log;
        RegisterToolClass(tiBrush, [] { return std::unique_ptr<TCVGenericTool>(new SettingsTool(tiBrush, target)); });
        RegisterToolClass(tiEraser, [] { return std::unique_ptr<TCVGenericTool>(new SettingsTool(tiEraser, target)); });
    }
    // The cast is unchecked and valid only for tiBrush and tiEraser, the two tools registered as
    // SettingsTool.
    SettingsTool* Settings(int32_t index) { return static_cast<SettingsTool*>(Manager->Tool(index)); }
};

} // namespace

using FileMRUTest = ShellFixture;

TEST_F(FileMRUTest, AddMovesAListedPathToTheTopAndDropsTheOldestBeyondTheMaximum)
{
    TCVFileMRUManager& list = *SessionManager->FileMRU();
    ASSERT_EQ(list.MaxCount(), 4);
    for (const char* path : {"/a.cvd", "/b.cvd", "/c.cvd", "/d.cvd"})
        list.AddFile(QString::fromLatin1(path));
    EXPECT_EQ(list.Items(), QStringList({"/d.cvd", "/c.cvd", "/b.cvd", "/a.cvd"}));
    // A listed path is moved, not added again: the count stays at 4 and the other paths keep their
    // order.
    list.AddFile("/b.cvd");
    EXPECT_EQ(list.Items(), QStringList({"/b.cvd", "/d.cvd", "/c.cvd", "/a.cvd"}));
    // The fifth path pushes out the last one, /a.cvd.
    list.AddFile("/e.cvd");
    EXPECT_EQ(list.Items(), QStringList({"/e.cvd", "/b.cvd", "/d.cvd", "/c.cvd"}));
    // Paths differing in letter case are different files.
    list.AddFile("/E.cvd");
    EXPECT_EQ(list.Items(), QStringList({"/E.cvd", "/e.cvd", "/b.cvd", "/d.cvd"}));
    int32_t index = 0;
    EXPECT_TRUE(list.Find("/d.cvd", index));
    EXPECT_EQ(index, 3);
    // A failed search also overwrites the index: it held 3 and must now be -1.
    EXPECT_FALSE(list.Find("/D.cvd", index));
    EXPECT_EQ(index, -1);
}

TEST_F(FileMRUTest, StoredItemsLoadUpToTheFirstEmptyOneAndTheMaximumOfTheStart)
{
    auto write = [](int32_t i, const QString& value) {
        PreferencesManager->WriteString("MRU", "Item" + QString::number(i), value);
    };
    TCVPreferencesManager preferences;
    PreferencesManager = &preferences;
    write(0, "/x.cvd");
    write(1, "/y.cvd");
    // The empty item ends the list on loading, so /z.cvd behind it stays stored but is not read.
    write(2, "");
    write(3, "/z.cvd");
    {
        TCVFileMRUManager list;
        list.Load();
        EXPECT_EQ(list.Items(), QStringList({"/x.cvd", "/y.cvd"}));
        list.AddFile("/w.cvd");
    } // saved when freed
    {
        TCVFileMRUManager list;
        list.Load();
        // Saving wrote /w, /x and /y to items 0 to 2 and so filled the empty item. Item 3 was not
        // touched, which is why /z.cvd is now reached and appears as the fourth entry.
        EXPECT_EQ(list.Items(), QStringList({"/w.cvd", "/x.cvd", "/y.cvd", "/z.cvd"}));
        list.ClearList();
        EXPECT_EQ(list.Count(), 0);
    }
    QString stored = "?";
    // The fallback "?" tells a missing item from an empty one: the cleared list must have stored
    // an empty text.
    PreferencesManager->ReadString("MRU", "Item0", stored, "?");
    EXPECT_EQ(stored, "");
    // A lower maximum takes effect when the list is next created.
    for (int32_t i = 0; i < 4; ++i)
        write(i, "/f" + QString::number(i));
    // The maximum is read when a list is made, so of the four stored items the new list takes the
    // first two.
    preferences.GetPreferences()->FileMRUCount = 2;
    TCVFileMRUManager list;
    list.Load();
    EXPECT_EQ(list.Items(), QStringList({"/f0", "/f1"}));
    PreferencesManager = nullptr;
}

TEST_F(SessionTest, SaveAndLoadGiveBackToolsNewDocumentPaperAndPresets)
{
    SettingsToolSetup tools;
    TCVPaperLibrary paper;
    PaperLibrary = &paper;
    QString gradient = "Sunset";
    // A local string plays the part of the active preset. Saving asks Name for it and loading
    // hands the stored name to Select.
    SessionPresets[0].Name = [&] { return gradient; };
    SessionPresets[0].Select = [&](const QString& name) {
        gradient = name;
        return true;
    };
    tools.Manager->SelectTool(tiEraser);
    tools.Settings(tiBrush)->Size = 42;
    tools.Settings(tiEraser)->Size = 7;
    auto* settings = SessionManager->GetNewDocumentSettings();
    *settings = {"ignored", 800, 600, 300, 3, 1, TRGBTriple {0x30, 0x20, 0x10}, {1, 2}};
    paper.SetScale(1.25f);
    paper.SetContrast(-12);
    paper.SetBrightness(5);
    paper.SetInvert(true);

    ASSERT_TRUE(SaveSessionFile(m_Path));
    const QByteArray text = ReadFile();
    EXPECT_TRUE(text.contains("<!-- Corvenna Session Settings-->"));
    EXPECT_TRUE(text.contains("<Corvenna-Session-Settings>"));
    // Unit and background kind are stored as words, here MM for unit 3 and TRANSPARENT for kind 1.
    // The scale is stored as a whole percentage, so 1.25 becomes 125.
    EXPECT_TRUE(text.contains("Format=\"MM\""));
    EXPECT_TRUE(text.contains("ColorType=\"TRANSPARENT\""));
    EXPECT_TRUE(text.contains("Scale=\"125\""));
    EXPECT_FALSE(text.contains("ignored"));
    // The sections in their order: General, NewDocument, PaperLibrary, ActivePreset, then the tools.
    const qsizetype general = text.indexOf("<General"), document = text.indexOf("<NewDocument"),
                    library = text.indexOf("<PaperLibrary"), preset = text.indexOf("<ActivePreset");
    // indexOf gives -1 for a missing section. As the first position must be at least 0 and the
    // others must rise, this also proves that all four exist.
    EXPECT_TRUE(general >= 0 && general < document && document < library && library < preset);
    EXPECT_LT(preset, text.indexOf(tools.Manager->Tool(tiBrush)->ToolName().toUtf8()));

    // Everything saved is now set to something else, so that the checks after loading cannot pass
    // on leftover values.
    tools.Manager->SelectTool(tiHand);
    tools.Settings(tiBrush)->Size = 1;
    tools.Settings(tiEraser)->Size = 1;
    *settings = {};
    paper.SetScale(1.0f);
    paper.SetContrast(0);
    paper.SetBrightness(0);
    paper.SetInvert(false);
    gradient.clear();

    ASSERT_TRUE(LoadSessionFile(m_Path));
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiEraser);
    EXPECT_EQ(tools.Settings(tiBrush)->Size, 42);
    EXPECT_EQ(tools.Settings(tiEraser)->Size, 7);
    EXPECT_EQ(settings->Width, 800);
    EXPECT_EQ(settings->Height, 600);
    EXPECT_EQ(settings->Resolution, 300u);
    EXPECT_EQ(settings->Unit, 3);
    EXPECT_EQ(settings->BackgroundKind, 1);
    EXPECT_TRUE(SameTriple(settings->PaperColor, TRGBTriple {0x30, 0x20, 0x10}));
    EXPECT_FLOAT_EQ(paper.Scale(), 1.25f);
    EXPECT_EQ(paper.Contrast(), -12);
    EXPECT_EQ(paper.Brightness(), 5);
    EXPECT_TRUE(paper.Invert());
    EXPECT_EQ(gradient, "Sunset");

    // The default unit is written as a pixel and reads back as one.
    settings->Unit = 4;
    ASSERT_TRUE(SaveSessionFile(m_Path));
    // Unit 2 is set in between so that the 0 expected below must come from the file.
    settings->Unit = 2;
    ASSERT_TRUE(LoadSessionFile(m_Path));
    EXPECT_EQ(settings->Unit, 0);
    // Both the paper library and the preset functions refer to locals of this test and must not
    // outlive it.
    PaperLibrary = nullptr;
    SessionPresets[0] = {};
}

TEST_F(SessionTest, MissingOrDamagedFilesChangeNothing)
{
    SettingsToolSetup tools;
    auto* settings = SessionManager->GetNewDocumentSettings();
    EXPECT_FALSE(LoadSessionFile(m_Path));
    EXPECT_EQ(settings->Width, -1);

    const QString brush = tools.Manager->Tool(tiBrush)->ToolName();
    // A session file of the given values (section, key, text).
    using Values = std::vector<std::tuple<QString, QString, QString>>;
    auto write = [&](const Values& values) {
        TSessionParser parser(m_Path, false);
        // Each file names the eraser as active tool while the brush is active. A load that applied
        // only the valid parts would therefore show in the active index.
        parser.WriteString("General", "ActiveTool", tools.Manager->Tool(tiEraser)->ToolName());
        for (const auto& [section, key, text] : values)
            parser.WriteString(section, key, text);
        parser.SaveToFile();
    };
    struct Case {
        const char* what;
        Values values;
    };
    // Each bad value is paired with a valid brush size of 3. Loading is all or nothing: the brush
    // must keep its 9 even when the bad value belongs to the eraser, whose settings come after it.
    const Case cases[] = {
        {"a width that is no number", {{"NewDocument", "Width", "wide"}, {brush, "Size", "3"}}},
        {"a negative resolution", {{"NewDocument", "DPI", "-72"}, {brush, "Size", "3"}}},
        {"a height below -1", {{"NewDocument", "Height", "-2"}, {brush, "Size", "3"}}},
        {"a later tool's setting that is no number",
         {{"NewDocument", "Width", "500"}, {brush, "Size", "3"}, {tools.Manager->Tool(tiEraser)->ToolName(), "Size", "x3"}}},
        {"a paper scale that is no number", {{"PaperLibrary", "Scale", "1e9"}, {brush, "Size", "3"}}},
    };
    for (const Case& c : cases) {
        // Set anew for each case, to a value that is neither the stored 3 nor the default 10.
        tools.Settings(tiBrush)->Size = 9;
        write(c.values);
        EXPECT_FALSE(LoadSessionFile(m_Path)) << c.what;
        EXPECT_EQ(tools.Settings(tiBrush)->Size, 9) << c.what;
        EXPECT_EQ(settings->Width, -1) << c.what;
        EXPECT_EQ(tools.Manager->ActiveIndex(), tiBrush) << c.what;
    }
    // A file that is not a session at all reads as an empty one.
    WriteFile(QByteArray("\x00\xff<General\n\t\tWidth=\"", 12));
    EXPECT_TRUE(LoadSessionFile(m_Path));
    // Loading succeeded with nothing stored, so the tool took its default 10 instead of keeping
    // the 9 from the last case.
    EXPECT_EQ(tools.Settings(tiBrush)->Size, 10);
    EXPECT_EQ(settings->Width, -1);
    // The same file whole loads, and an unknown tool name is ignored.
    write({{"NewDocument", "Width", "500"}, {brush, "Size", "3"}, {"General", "Unknown", "1"}});
    EXPECT_TRUE(LoadSessionFile(m_Path));
    EXPECT_EQ(tools.Settings(tiBrush)->Size, 3);
    EXPECT_EQ(settings->Width, 500);
    EXPECT_EQ(tools.Manager->ActiveIndex(), tiEraser);
}

// Whatever the session file, the options bar shows the tools' settings
// afterwards: on a fresh profile (no file) the tools' own defaults.
TEST_F(SessionTest, TheOptionsBarIsSynchronisedWithOrWithoutASession)
{
    SettingsToolSetup tools;
    // The seam is global and its replacement captures a local counter, so the former function is
    // kept and put back at the end.
    const auto saved = ShellSeams.Palettes.SyncToolPropertiesPalette;
    int syncs = 0;
    ShellSeams.Palettes.SyncToolPropertiesPalette = [&] { ++syncs; };
    EXPECT_FALSE(LoadSessionFile(m_Path));
    EXPECT_EQ(syncs, 1) << "no session file";
    TSessionParser parser(m_Path, false);
    parser.WriteString("NewDocument", "Width", "wide");
    parser.SaveToFile();
    // The palette is synchronised although the load fails; the count rises from 1 to 2, once for
    // each attempt.
    EXPECT_FALSE(LoadSessionFile(m_Path));
    EXPECT_EQ(syncs, 2) << "a damaged file";
    ShellSeams.Palettes.SyncToolPropertiesPalette = saved;
}

TEST_F(SessionTest, SaveSessionAndLoadSessionUseTheProfileFolder)
{
    SessionManager->GetNewDocumentSettings()->Width = 321;
    SessionManager->SaveSession();
    // The path is joined without a separator, so the base folder has to end in a slash.
    const QString path = AppEnvironment.ProfileBaseFolder + "Corvenna Studio/2.0/Current Session.xml";
    EXPECT_TRUE(QFileInfo::exists(path));
    // Reset to the unset value, so that 321 can only come back from the file.
    SessionManager->GetNewDocumentSettings()->Width = -1;
    SessionManager->LoadSession();
    EXPECT_EQ(SessionManager->GetNewDocumentSettings()->Width, 321);
}

TEST_F(SessionTest, ActivatingADocumentTellsTheToolHidesTheOldOutlineAndFiresTheEvent)
{
    SettingsToolSetup tools;
    QStringList calls;
    ShellSeams.Operations.SetSelectionOutlineVisible = [&](TPaintForm* w, bool visible) {
        calls << QStringLiteral("outline %1 %2").arg(GetDocumentId(w)).arg(visible);
    };
    SessionManager->OnActiveDocumentChange = [&](TCVSessionManager* sender) {
        calls << QStringLiteral("changed %1").arg(sender->ActiveDocumentId());
    };
    TPaintForm* first = NewDocument();
    TPaintForm* second = NewDocument();
    ASSERT_TRUE(first && second);
    // Opening documents may already have moved the active one. Starting from the first makes the
    // later switch to the second a real change.
    SessionManager->SetActiveDocument(GetDocumentId(first));
    tools.Settings(tiBrush)->OnDocumentChanged = [&](TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) {
        // The comparisons are written as 1 or 0, so "tool 1 1" means that the tool received the
        // first window as old and the second as new.
        calls << QStringLiteral("tool %1 %2").arg(oldWindow == first).arg(newWindow == second);
    };
    calls.clear();
    SessionManager->SetActiveDocument(GetDocumentId(second));
    // The order is part of the check: the tool hears of the change first, then the old window's
    // outline is hidden, and the event comes last.
    EXPECT_EQ(calls, QStringList({QStringLiteral("tool 1 1"), QStringLiteral("outline %1 0").arg(GetDocumentId(first)),
                                  QStringLiteral("changed %1").arg(GetDocumentId(second))}));
    // The same id again does nothing.
    calls.clear();
    SessionManager->SetActiveDocument(GetDocumentId(second));
    EXPECT_TRUE(calls.isEmpty());
    // Both handlers are removed before the windows close, so that closing them cannot call back
    // into the test.
    SessionManager->OnActiveDocumentChange = nullptr;
    tools.Settings(tiBrush)->OnDocumentChanged = nullptr;
    first->CloseDocument(true);
    second->CloseDocument(true);
}
