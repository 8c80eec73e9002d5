/*
 * Checks the image size preset manager with real XML files in a temporary folder. A test writes a
 * factory file, a user file or both, builds a manager on the two paths, then loads, edits or
 * searches and compares the list or the bytes on disk. Index 0 holds the custom entry; factory
 * presets follow, then user presets. Saving happens when the manager is destroyed, so a test that
 * checks a save ends the manager's scope first. Errors arrive through a callback and collect in
 * the fixture. The last test covers the keyword conversions without files.
 */
#include "presets/ImageSizePresetManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds this by argument-dependent lookup, so it has to sit outside the unnamed
// namespace, next to QString. It makes a failed comparison print readable text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Used for input files and also as the expected start of a saved file, so a change here alters
// what the save test demands of the manager.
const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Corvenna New Document Presets -->\n"
                        "<Corvenna-NewDocument-Presets>\n";
const QByteArray Tail = "</Corvenna-NewDocument-Presets>\n";

class ImageSizePresetTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // could not be created.
    void SetUp() override { ASSERT_TRUE(m_Dir.isValid()); }

    QString Factory() const { return m_Dir.filePath(QStringLiteral("factory.xml")); }
    // The profile subfolder does not exist at first. Write creates it for prepared files; in the
    // save test the manager has to create it.
    QString User() const { return m_Dir.filePath(QStringLiteral("profile/New Document Presets.xml")); }

    static void Write(const QString& path, const QByteArray& body)
    {
        // QFile does not create missing folders, so opening the user file would fail without this.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // ASSERT macros need a function returning void. A failure here leaves Write alone; the
        // calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Head + body + Tail);
    }

    static QByteArray Read(const QString& path)
    {
        // A missing file and an empty file both read as an empty array.
        QFile file(path);
        // Lines end in CR LF on disk.
        return file.open(QIODevice::ReadOnly) ? file.readAll().replace("\r\n", "\n") : QByteArray();
    }

    std::unique_ptr<TCVImageSizePresetManager> Make()
    {
        auto manager = std::make_unique<TCVImageSizePresetManager>(Factory(), User());
        // The callback writes into the fixture's m_Errors, so a manager must be destroyed before
        // the fixture is. It can still fire from the destructor, where the save runs.
        manager->OnError = [this](int32_t code, const QString& file) { m_Errors.push_back({code, file}); };
        return manager;
    }

    struct Error
    {
        int32_t code;
        QString file;
    };
    QTemporaryDir m_Dir;
    std::vector<Error> m_Errors;
};

constexpr TRGBTriple White {255, 255, 255};

TEST_F(ImageSizePresetTest, LoadsFactoryThenUserPresetsAfterTheCustomEntry)
{
    // A section's opening tag is closed by the ">" after its last key, so Bare, which has no keys,
    // has no ">" there at all. Format and ColorType are in lower case to show that case does not
    // matter.
    Write(Factory(), "\t<Bare\n\t</Bare>\n"
                     "\t<!Bildschirm!\n\t\tWidth=\"10\"\n\t\tHeight=\"20\"\n\t\tDPI=\"150\"\n\t\tFormat=\"inch\"\n"
                     "\t\tColorType=\"transparent\">\n\t</!Bildschirm!>\n");
    Write(User(), "\t<Mine\n\t\tWidth=\"640\"\n\t\tHeight=\"480\"\n\t\tFormat=\"Cm\"\n"
                  "\t\tColorValue=\"R:10 G:20 B:30\">\n\t</Mine>\n");
    auto manager = Make();
    manager->LoadPresets();
    // One custom entry, two factory presets and one user preset.
    ASSERT_EQ(manager->GetCount(), 4);
    EXPECT_TRUE(m_Errors.empty());
    EXPECT_EQ(manager->PresetListItems(),
              (QStringList {QStringLiteral("Eigene"), QStringLiteral("Bare"), QStringLiteral("Bildschirm"),
                            QStringLiteral("Mine")}));

    // The custom entry holds zeros, not the 300 x 300 at 72 that a section without keys gets.
    const TCVImageSizePreset custom = manager->GetPreset(0);
    EXPECT_EQ(custom.Width, 0);
    EXPECT_EQ(custom.Resolution, 0);
    EXPECT_EQ(custom.Origin, 0);

    // A section without keys: 300 x 300 at 72 in the default unit on white.
    const TCVImageSizePreset bare = manager->GetPreset(1);
    EXPECT_EQ(bare.Width, 300);
    EXPECT_EQ(bare.Height, 300);
    EXPECT_EQ(bare.Resolution, 72);
    EXPECT_EQ(bare.Unit, isuDefault);
    EXPECT_EQ(bare.BackgroundKind, 0);
    EXPECT_TRUE(SameTriple(bare.PaperColor, White));
    EXPECT_EQ(bare.Origin, 0);

    const TCVImageSizePreset screen = manager->GetPreset(2);
    EXPECT_EQ(screen.Width, 10);
    EXPECT_EQ(screen.Resolution, 150);
    EXPECT_EQ(screen.Unit, isuInches);
    EXPECT_EQ(screen.BackgroundKind, 1);

    // Mine has no DPI key, so the resolution falls back to 72 on its own while the keys that are
    // present keep their values. Origin 1 marks a preset from the user file; factory presets and
    // the custom entry have 0.
    const TCVImageSizePreset mine = manager->GetPreset(3);
    EXPECT_EQ(mine.Unit, isuCentimeters);
    EXPECT_EQ(mine.Resolution, 72);
    EXPECT_EQ(mine.PaperColor.Red, 10);
    EXPECT_EQ(mine.PaperColor.Green, 20);
    EXPECT_EQ(mine.PaperColor.Blue, 30);
    EXPECT_EQ(mine.Origin, 1);
}

TEST_F(ImageSizePresetTest, FormatNamesMapToUnits)
{
    // Each format doubles as the preset's name. An unknown word such as furlong becomes pixels,
    // while a missing Format key gives isuDefault, as the test above shows.
    const struct
    {
        const char* format;
        int32_t unit;
    } cases[] = {{"INCH", isuInches}, {"cm", isuCentimeters}, {"Mm", isuMillimeters}, {"default", isuDefault},
                 {"PIXEL", isuPixels}, {"furlong", isuPixels}};
    QByteArray body;
    for (const auto& c : cases)
        body += QByteArray("\t<") + c.format + "\n\t\tFormat=\"" + c.format + "\">\n\t</" + c.format + ">\n";
    Write(Factory(), body);
    auto manager = Make();
    manager->LoadPresets();
    ASSERT_EQ(manager->GetCount(), 1 + int32_t(std::size(cases)));
    // Preset i of the file sits at i + 1, behind the custom entry.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(manager->GetPreset(int32_t(i) + 1).Unit, cases[i].unit) << cases[i].format;
}

TEST_F(ImageSizePresetTest, SavesOnlyUserPresetsWithTheirUnitAndComesBackTheSame)
{
    // This preset must not turn up in the user file, although it is in the same list when the
    // manager saves.
    Write(Factory(), "\t<Factory\n\t\tWidth=\"1\">\n\t</Factory>\n");
    {
        auto manager = Make();
        manager->LoadPresets();
        // Loading adds entries to the list without marking it as changed; otherwise merely opening
        // the list would rewrite the user file.
        EXPECT_FALSE(manager->Modified());
        manager->AddPreset(QStringLiteral("Transparent cm"), 800, 600, 300, isuCentimeters, 1, {1, 2, 3});
        manager->AddPreset(QStringLiteral("Plain"), 640, 480, 72, isuPixels, 0, White);
        // The triple is in the order blue, green, red: {200, 240, 250} is saved as R:250 G:240
        // B:200.
        manager->AddPreset(QStringLiteral("Cream"), 100, 200, 96, isuInches, 0, {200, 240, 250});
        manager->AddPreset(QStringLiteral("Gone"), 5, 5, 5, isuPixels, 0, White);
        // Gone was added last, so the last index removes exactly that one and it must be absent
        // from the file.
        manager->DeletePreset(manager->GetCount() - 1);
        EXPECT_TRUE(manager->Modified());
    }
    // The manager has saved on leaving the scope above. ColorValue appears just for Cream: Plain
    // is white, the default, and the transparent preset drops its colour {1, 2, 3} in favour of
    // ColorType.
    EXPECT_EQ(Read(User()), Head
                                + "\t<Transparent cm\n\t\tWidth=\"800\"\n\t\tHeight=\"600\"\n\t\tDPI=\"300\"\n"
                                  "\t\tFormat=\"CM\"\n\t\tColorType=\"TRANSPARENT\">\n\t</Transparent cm>\n"
                                  "\t<Plain\n\t\tWidth=\"640\"\n\t\tHeight=\"480\"\n\t\tDPI=\"72\"\n"
                                  "\t\tFormat=\"PIXEL\">\n\t</Plain>\n"
                                  "\t<Cream\n\t\tWidth=\"100\"\n\t\tHeight=\"200\"\n\t\tDPI=\"96\"\n"
                                  "\t\tFormat=\"INCH\"\n\t\tColorValue=\"R:250 G:240 B:200\">\n\t</Cream>\n"
                                + Tail);
    auto again = Make();
    again->LoadPresets();
    // Custom entry, one factory preset and the three saved ones, which therefore start at index 2.
    ASSERT_EQ(again->GetCount(), 5);
    const int32_t units[] = {isuCentimeters, isuPixels, isuInches};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again->GetPreset(i + 2).Unit, units[i]);
        EXPECT_EQ(again->GetPreset(i + 2).Origin, 1);
    }
    EXPECT_EQ(again->GetPreset(2).BackgroundKind, 1);
    EXPECT_EQ(again->GetPreset(4).PaperColor.Blue, 200);
    EXPECT_EQ(again->GetPreset(4).PaperColor.Red, 250);
}

TEST_F(ImageSizePresetTest, AnUnchangedListWritesNothing)
{
    Write(User(), "\t<Mine\n\t\tWidth=\"7\">\n\t</Mine>\n");
    const QByteArray before = Read(User());
    // The temporary manager is destroyed at the end of this statement, so a save, if there were
    // one, would be done before the file is read again.
    Make()->LoadPresets();
    EXPECT_EQ(Read(User()), before);
    // A missing factory file is not created either.
    EXPECT_FALSE(QFileInfo::exists(m_Dir.filePath(QStringLiteral("factory.xml"))));
}

TEST_F(ImageSizePresetTest, ADamagedFileIsReportedAndAddsNothing)
{
    Write(Factory(), "\t<Good\n\t\tWidth=\"5\">\n\t</Good>\n");
    // A bad number rejects the whole file: First is well formed but is dropped together with
    // Second. The others are a height beyond 32 bits and a number followed by a letter.
    const QByteArray damaged[] = {
        "\t<First\n\t\tWidth=\"10\">\n\t</First>\n\t<Second\n\t\tWidth=\"ten\">\n\t</Second>\n",
        "\t<Huge\n\t\tHeight=\"99999999999\">\n\t</Huge>\n",
        "\t<Spaced\n\t\tDPI=\" 72x\">\n\t</Spaced>\n",
    };
    for (const QByteArray& body : damaged) {
        Write(User(), body);
        // The fixture's list is shared by the loop's rounds, so it is emptied to count the errors
        // of this round alone.
        m_Errors.clear();
        auto manager = Make();
        manager->LoadPresets();
        // The custom entry and Good from the factory file; the damaged user file does not stop the
        // factory presets from loading.
        EXPECT_EQ(manager->GetCount(), 2) << body.constData();
        ASSERT_EQ(m_Errors.size(), 1u);
        EXPECT_EQ(m_Errors[0].code, 0);
        EXPECT_EQ(m_Errors[0].file, User());
        // An unmodified list is not saved, so the damaged file stays on disk as it is and is not
        // replaced by an empty list.
        EXPECT_FALSE(manager->Modified());
    }
    // Files that are not preset files at all add nothing and raise nothing.
    QFile garbage(User());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The length is given because the data begins with a zero byte, which would end a plain C
    // string at once.
    garbage.write(QByteArray("\x00\xff\x10<<>>\"=\"\n", 12));
    garbage.close();
    m_Errors.clear();
    auto manager = Make();
    manager->LoadPresets();
    EXPECT_EQ(manager->GetCount(), 2);
}

TEST_F(ImageSizePresetTest, AFailedSaveIsReportedWithCode13)
{
    // The profile "folder" is a file, so the user file cannot be made.
    QFile blocker(m_Dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString user = m_Dir.filePath(QStringLiteral("blocked/New Document Presets.xml"));
    {
        TCVImageSizePresetManager manager(QString(), user);
        manager.OnError = [this](int32_t code, const QString& file) { m_Errors.push_back({code, file}); };
        // Adding alone marks the list as modified, without a load before it. The save is then
        // tried, and fails, when the scope ends.
        manager.AddPreset(QStringLiteral("A"), 1, 1, 1, 0, 0, White);
    }
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].code, 13);
}

TEST_F(ImageSizePresetTest, SearchesSkipTheCustomEntry)
{
    Write(Factory(), "\t<!Bildschirm!\n\t\tWidth=\"0\"\n\t\tHeight=\"0\"\n\t\tDPI=\"0\"\n"
                     "\t\tColorValue=\"R:0 G:0 B:0\">\n\t</!Bildschirm!>\n"
                     "\t<A4\n\t\tWidth=\"2480\"\n\t\tHeight=\"3508\"\n\t\tDPI=\"300\"\n\t\tFormat=\"MM\">\n\t</A4>\n");
    auto manager = Make();
    manager->LoadPresets();
    // The first match from 1 on: the custom entry holds the same zeros but never answers.
    EXPECT_EQ(manager->IndexOfValues(0, 0, 0, 0, TRGBTriple {0, 0, 0}), 1);
    // 0 means that nothing matched. It is also the custom entry's index, so a caller falls back to
    // that entry.
    EXPECT_EQ(manager->IndexOfValues(0, 0, 0, 0, White), 0);
    // The search compares width, height, resolution, background kind and colour but takes no unit:
    // A4 is in millimetres and is found all the same.
    EXPECT_EQ(manager->IndexOfValues(2480, 3508, 300, 0, White), 2);
    EXPECT_EQ(manager->IndexOfValues(2480, 3508, 300, 1, White), 0);
    // The three colour bytes must match exactly; one step in the last byte, red, is enough to
    // miss.
    EXPECT_EQ(manager->IndexOfValues(2480, 3508, 300, 0, TRGBTriple {255, 255, 254}), 0);
    EXPECT_EQ(manager->IndexOfName(QStringLiteral("bildSCHIRM")), 1);
    // Names are compared in their displayed form, ignoring case, so the stored spelling with its
    // marks finds nothing.
    EXPECT_EQ(manager->IndexOfName(QStringLiteral("!Bildschirm!")), 0);
    EXPECT_EQ(manager->IndexOfName(QStringLiteral("a4")), 2);
    EXPECT_EQ(manager->IndexOfName(QStringLiteral("Eigene")), 0);
}

TEST_F(ImageSizePresetTest, DisplayNamesTranslateOnlyFramedNames)
{
    // A framed name needs a mark at both ends and at least one character between them: "!a!"
    // becomes "a", while "!!" and "!Rand" stay as they are.
    const struct
    {
        const char* stored;
        const char* shown;
    } cases[] = {{"!Bildschirm!", "Bildschirm"}, {"!a!", "a"}, {"!!", "!!"}, {"!Rand", "!Rand"}, {"Plain", "Plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(TCVImageSizePresetManager::GetDisplayName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown));
}

TEST_F(ImageSizePresetTest, DeleteClampsTheIndexAndKeepsTheCustomEntry)
{
    auto manager = Make();
    manager->AddPreset(QStringLiteral("A"), 1, 1, 1, 0, 0, White);
    manager->AddPreset(QStringLiteral("B"), 2, 2, 2, 0, 0, White);
    // An index past the end is clamped to the last entry, so 99 deletes B.
    manager->DeletePreset(99);
    EXPECT_EQ(manager->PresetListItems(), (QStringList {QStringLiteral("Eigene"), QStringLiteral("A")}));
    manager->DeletePreset(0);
    manager->DeletePreset(-4);
    EXPECT_EQ(manager->GetCount(), 2);
    manager->DeletePreset(1);
    // The first call removed A. This one is clamped from 1 to 0, the custom entry, and so deletes
    // nothing.
    manager->DeletePreset(1);
    EXPECT_EQ(manager->GetCount(), 1);
}

TEST_F(ImageSizePresetTest, DynamicPresetsFollowTheirSourceOnEveryRead)
{
    // DynamicType 1 takes its size from the clipboard picture, 2 from the desktop and 3 from the
    // active selection.
    Write(Factory(), "\t<Clip\n\t\tWidth=\"1\"\n\t\tDynamicType=\"1\">\n\t</Clip>\n"
                     "\t<Screen\n\t\tDynamicType=\"2\">\n\t</Screen>\n"
                     "\t<Selection\n\t\tDynamicType=\"3\">\n\t</Selection>\n");
    auto manager = Make();
    manager->LoadPresets();

    // Nothing to take: 300 x 300 at 72.
    for (int32_t i : {1, 3}) {
        // No callbacks are set yet. The fallback also replaces the stored Width of 1, so a dynamic
        // preset does not use the size in its file.
        const TCVImageSizePreset p = manager->GetPreset(i);
        EXPECT_EQ(p.Width, 300);
        EXPECT_EQ(p.Height, 300);
        EXPECT_EQ(p.Resolution, 72);
        EXPECT_EQ(p.Unit, isuDefault);
    }
    EXPECT_EQ(manager->GetPreset(3).BackgroundKind, 1);

    int32_t clipWidth = 640;
    int32_t clipHeight = 480;
    manager->ClipboardPictureSize = [&](int32_t& w, int32_t& h) {
        w = clipWidth;
        h = clipHeight;
        return true;
    };
    manager->ActiveSelectionSize = [](int32_t& w, int32_t& h) {
        w = 33;
        h = 44;
        return true;
    };
    manager->DesktopInfo = [](int32_t& w, int32_t& h, int32_t& dpi, TRGBTriple& colour) {
        w = 1920;
        h = 1080;
        dpi = 96;
        colour = {1, 2, 3};
        return true;
    };
    EXPECT_EQ(manager->GetPreset(1).Width, 640);
    // The callback reads these variables by reference, so changing them stands for a new picture
    // on the clipboard. The next read must show it without another load.
    clipWidth = 1024;
    clipHeight = 768;
    EXPECT_EQ(manager->GetPreset(1).Width, 1024);
    EXPECT_EQ(manager->GetPreset(1).Height, 768);
    // Searching uses the current values too, not those from the time of loading.
    EXPECT_EQ(manager->IndexOfValues(1024, 768, 72, 0, White), 1);

    const TCVImageSizePreset screen = manager->GetPreset(2);
    EXPECT_EQ(screen.Width, 1920);
    EXPECT_EQ(screen.Resolution, 96);
    // Red is the third member of the triple, hence 3.
    EXPECT_EQ(screen.PaperColor.Red, 3);
    EXPECT_EQ(screen.Unit, isuDefault);
    EXPECT_EQ(manager->IndexOfValues(33, 44, 72, 1, White), 3);
}

} // namespace

TEST(NewDocumentKeywords, UnitAndBackgroundKeywords)
{
    // Unit 4, the default, is written as PIXEL like values out of range, so a save and a load turn
    // it into 0.
    const std::pair<int32_t, const char*> written[] = {{0, "PIXEL"}, {1, "INCH"}, {2, "CM"}, {3, "MM"}, {4, "PIXEL"}, {-1, "PIXEL"}};
    for (const auto& [unit, keyword] : written)
        EXPECT_EQ(UnitToKeyword(unit), QString::fromLatin1(keyword)) << unit;
    // The whole word has to match apart from case. Nothing is trimmed, so " MM" with its leading
    // space counts as unknown and gives 0.
    const std::pair<const char*, int32_t> read[] = {{"INCH", 1}, {"cm", 2}, {"mm", 3}, {"Default", 4}, {"PIXEL", 0},
                                                    {"", 0}, {"inches", 0}, {" MM", 0}};
    for (const auto& [keyword, unit] : read)
        EXPECT_EQ(UnitFromKeyword(QString::fromLatin1(keyword)), unit) << keyword;
    EXPECT_EQ(BackgroundToKeyword(1), "TRANSPARENT");
    EXPECT_EQ(BackgroundToKeyword(0), "PAPER");
    EXPECT_EQ(BackgroundToKeyword(7), "PAPER");
    EXPECT_EQ(BackgroundFromKeyword("transparent"), 1);
    EXPECT_EQ(BackgroundFromKeyword("PAPER"), 0);
    EXPECT_EQ(BackgroundFromKeyword("glass"), 0);
}
