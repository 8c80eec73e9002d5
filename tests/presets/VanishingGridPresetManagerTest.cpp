/*
 * Runs the perspective grid presets through their life: defaults, reading from a factory and a
 * user file, selection, changes, deletion and saving. The manager's list starts with a built-in
 * entry, followed by the factory's presets and then the user's. List indices therefore run one
 * ahead of those that Preset takes, which leave the built-in entry out. A manager is given both
 * paths when it is built, reads the files in LoadPresets, and reports failures through OnError,
 * which has to be set beforehand.
 */
#include "presets/VanishingGridPresetManager.h"

#include "PresetTestSupport.h"

#include "presets/PresetFileParser.h"

namespace {

class PerspectiveGridPresetsTest : public ::testing::Test
{
protected:
    QString FactoryFile() const { return m_Dir.path() + "/Standard/Perspective Grid Presets.xml"; }
    QString UserFile() const { return m_Dir.path() + "/profile/Perspective Grid Presets.xml"; }

    // A preset file of sections of (key, value) items.
    static void WriteFile(const QString& path, const std::vector<std::pair<QString, std::vector<std::pair<const char*, const char*>>>>& sections)
    {
        // Uses the parser with the manager's own comment and root name, so the files have the form
        // that LoadPresets expects.
        TPresetFileParser parser(path, PerspectiveGridPresetsComment, PerspectiveGridPresetsRoot, false);
        for (const auto& [name, items] : sections)
            for (const auto& [key, value] : items)
                parser.WriteString(name, QString::fromLatin1(key), QString::fromLatin1(value));
        parser.SaveToFile();
    }

    // Returns the whole list as a user would see it, built-in entry included.
    static QStringList Names(const TCVPerspectiveGridPresetManager& m)
    {
        TCVPresetListFill fill;
        m.FillPresetList(fill);
        return fill.Items;
    }

    QTemporaryDir m_Dir;
};

TEST_F(PerspectiveGridPresetsTest, TheDefaultsAreTheBuiltInEntry)
{
    TCVPerspectiveGridPresetManager m(FactoryFile(), UserFile());
    EXPECT_TRUE(m.ShowHorizontal());
    EXPECT_TRUE(m.ShowVertical());
    EXPECT_EQ(m.HorizontalColorValue(), 0x8080FFu);  // red 128, green 128, blue 255
    EXPECT_EQ(m.VerticalColorValue(), 0x8000FFu);    // red 128, green 0, blue 255
    EXPECT_EQ(m.Point1(), QPoint(100, 100));
    EXPECT_EQ(m.Point2(), QPoint(255, 255));
    EXPECT_EQ(m.Spacing(), 100);
    TCVPresetListFill fill;
    m.FillPresetList(fill);
    EXPECT_EQ(fill.Items, QStringList {"Standard Vorgabe"});
    EXPECT_EQ(fill.ItemIndex, 0);
    // With nothing but the built-in entry there is nothing to choose, so the list is disabled.
    EXPECT_FALSE(fill.Enabled);
    EXPECT_FALSE(m.Modified());
}

TEST_F(PerspectiveGridPresetsTest, FilesAreReadWithTheirRulesAndDefaults)
{
    WriteFile(FactoryFile(), {{"Eng", {{"Spacing", "5"}, {"Point1", "x:12 y:34"}, {"ShowVertical", "0"},
                                       {"HorizontalColor", "R:1 G:2 B:3"}}},
                              {"Weit", {{"Spacing", "250"}, {"Point2", "X:-7 Y: 8"}, {"Point1", "X:1"}}}});
    WriteFile(UserFile(), {{"Mein", {{"Point1", "Y:1 X:2"}, {"Point2", "X:a Y:3"}}}});
    TCVPerspectiveGridPresetManager m(FactoryFile(), UserFile());
    m.LoadPresets();
    // Three stored presets, but four names in the list below.
    ASSERT_EQ(m.PresetCount(), 3);
    EXPECT_EQ(Names(m), (QStringList {"Standard Vorgabe", "Eng", "Weit", "Mein"}));
    const TCVPerspectiveGridPreset& eng = m.Preset(0);
    // Spacing is limited to 10 to 100 on reading: the 5 in the file becomes 10, and the 250 of the
    // next preset becomes 100.
    EXPECT_EQ(eng.Spacing, 10);
    EXPECT_EQ(eng.Point1, QPoint(12, 34));
    // Keys that a section lacks keep their default, here Point2 and, further down, VerticalColor.
    EXPECT_EQ(eng.Point2, QPoint(255, 255));
    EXPECT_FALSE(eng.ShowVertical);
    EXPECT_TRUE(eng.ShowHorizontal);
    EXPECT_EQ(eng.HorizontalColor.Red, 1);
    EXPECT_EQ(eng.HorizontalColor.Blue, 3);
    EXPECT_EQ(eng.VerticalColor.Red, 128);
    EXPECT_EQ(eng.VerticalColor.Blue, 255);
    EXPECT_EQ(m.Preset(1).Spacing, 100);
    // Negative numbers, a capital X and a space after the colon are all accepted.
    EXPECT_EQ(m.Preset(1).Point2, QPoint(-7, 8));
    EXPECT_EQ(m.Preset(1).Point1, QPoint(100, 100));  // no "Y"
    EXPECT_EQ(m.Preset(2).Point1, QPoint(100, 100));  // "Y" before "X"
    EXPECT_EQ(m.Preset(2).Point2, QPoint(255, 255));  // not a number

    // Selecting copies a preset into the current values and fires the event.
    int32_t changes = 0;
    m.OnChange = [&](TCVPerspectiveGridPresetManager*) { ++changes; };
    // Takes a list index, so 1 is "Eng", which Preset knows as 0.
    m.SelectPreset(1);
    EXPECT_EQ(m.Spacing(), 10);
    EXPECT_EQ(m.Point1(), QPoint(12, 34));
    EXPECT_FALSE(m.ShowVertical());
    // Setting the spacing directly isn't limited as reading is: the 250 stays.
    m.SetSpacing(250);
    EXPECT_EQ(m.Spacing(), 250);
    m.SelectPreset(0);
    EXPECT_EQ(m.Spacing(), 100);
    EXPECT_TRUE(m.ShowVertical());
    // Two selections and one SetSpacing make three events.
    EXPECT_EQ(changes, 3);
    m.SetLinesVisible(2, false);  // no such family
    EXPECT_EQ(changes, 3);
    // Family 0 is the horizontal lines and 1 the vertical ones. An unknown family changes nothing
    // and fires no event, so the count goes from 3 to 5 with these two calls.
    m.SetLinesVisible(1, false);
    m.SetLineColor(0, 0x102030);
    EXPECT_FALSE(m.ShowVertical());
    EXPECT_EQ(m.HorizontalColorValue(), 0x102030u);
    EXPECT_EQ(changes, 5);
    // Selecting presets and changing the current values leaves the stored presets alone, so there
    // is nothing to save.
    EXPECT_FALSE(m.Modified());
}

TEST_F(PerspectiveGridPresetsTest, ADamagedFileAddsNothingAndIsReportedWith31)
{
    // The second section is the broken one, but the whole file is dropped, "Gut" included. A file
    // counts in full or not at all, and the user file is still read after it.
    WriteFile(FactoryFile(), {{"Gut", {{"Spacing", "50"}}}, {"Kaputt", {{"Spacing", "viel"}}}});
    WriteFile(UserFile(), {{"Mein", {{"Spacing", "20"}}}});
    TCVPerspectiveGridPresetManager m(FactoryFile(), UserFile());
    std::vector<std::pair<int32_t, QString>> errors;
    m.OnError = [&](int32_t code, const QString& file) { errors.emplace_back(code, file); };
    m.LoadPresets();
    EXPECT_EQ(Names(m), (QStringList {"Standard Vorgabe", "Mein"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 31);
    EXPECT_EQ(errors[0].second, FactoryFile());
}

TEST_F(PerspectiveGridPresetsTest, NamesIndicesAndDeletion)
{
    TCVPerspectiveGridPresetManager m(FactoryFile(), UserFile());
    m.AddPreset("Standard Vorgabe");
    m.SetSpacing(40);
    // AddPreset stores the current values, so this one gets the spacing of 40 just set.
    m.AddPreset("Zweite");
    // Names are compared without regard to case. The stored preset of the built-in's name is found
    // at 1, ahead of the built-in entry at 0.
    EXPECT_EQ(m.IndexOfPreset("standard vorgabe"), 1);
    EXPECT_EQ(m.IndexOfPreset("ZWEITE"), 2);
    // An unknown name also gives 0, so 0 doesn't tell whether a name exists.
    EXPECT_EQ(m.IndexOfPreset("Dritte"), 0);
    EXPECT_EQ(m.GetPresetName(0), "Standard Vorgabe");
    EXPECT_EQ(m.GetPresetName(2), "Zweite");
    // Entry 0 restores the defaults even with a stored preset of its name.
    m.SelectPreset(2);
    EXPECT_EQ(m.Spacing(), 40);
    m.SelectPreset(0);
    EXPECT_EQ(m.Spacing(), 100);
    m.SelectPreset(9);  // beyond the list: nothing
    EXPECT_EQ(m.Spacing(), 100);
    // Neither call does anything: entry 0 is built in and can't be deleted, and 3 lies beyond the
    // two stored presets at 1 and 2.
    m.DeletePreset(0);
    m.DeletePreset(3);
    EXPECT_EQ(m.PresetCount(), 2);
    m.DeletePreset(1);
    EXPECT_EQ(Names(m), (QStringList {"Standard Vorgabe", "Zweite"}));
    TCVPresetListFill fill;
    m.FillPresetList(fill);
    EXPECT_TRUE(fill.Enabled);
}

// Only the user's presets are written, so saving again and again never adds
// copies of the factory presets.
TEST_F(PerspectiveGridPresetsTest, SavingTwiceWritesOnlyTheUsersPresets)
{
    WriteFile(FactoryFile(), {{"Fabrik", {{"Spacing", "60"}}}});
    // Two sessions, one after the other. The second loads what the first has saved, so a factory
    // preset written by mistake would show up twice in the list.
    for (const char* added : {"Erste", "Zweite"}) {
        TCVPerspectiveGridPresetManager m(FactoryFile(), UserFile());
        m.LoadPresets();
        m.SetLinesVisible(0, false);
        m.SetLineColor(1, 0x0A0B0C);
        m.SetPoints(QPoint(1, 2), QPoint(-3, 4));
        m.SetSpacing(33);
        // There is no call to save here: an added preset is in the file by the end of the
        // manager's scope.
        m.AddPreset(added);
    }
    TCVPerspectiveGridPresetManager m(FactoryFile(), UserFile());
    m.LoadPresets();
    EXPECT_EQ(Names(m), (QStringList {"Standard Vorgabe", "Fabrik", "Erste", "Zweite"}));
    // Preset 2 is "Zweite", entry 3 of the list, since the built-in entry isn't counted.
    const TCVPerspectiveGridPreset& p = m.Preset(2);
    EXPECT_FALSE(p.ShowHorizontal);
    EXPECT_TRUE(p.ShowVertical);
    EXPECT_EQ(p.VerticalColor.Red, 0x0A);
    EXPECT_EQ(p.VerticalColor.Blue, 0x0C);
    EXPECT_EQ(p.Point1, QPoint(1, 2));
    EXPECT_EQ(p.Point2, QPoint(-3, 4));
    EXPECT_EQ(p.Spacing, 33);
    // The written file holds every key in its written form.
    const QByteArray text = ReadBytes(UserFile());
    EXPECT_TRUE(text.contains("<!-- Corvenna Perspective-Grid Definition -->"));
    EXPECT_TRUE(text.contains("Corvenna-PerspectiveGrid-Presets"));
    EXPECT_TRUE(text.contains("Point2=\"X:-3 Y:4\""));
    // 0x0A0B0C is red 10, green 11 and blue 12, and it is written in decimal.
    EXPECT_TRUE(text.contains("VerticalColor=\"R:10 G:11 B:12\""));
    EXPECT_FALSE(text.contains("Fabrik"));

    // Deleting every user preset writes a file without them.
    m.DeletePreset(3);
    // The higher index went first. Deleting entry 2 before it would have moved "Zweite" from 3 to
    // 2.
    m.DeletePreset(2);
    // Saved explicitly, because m still exists when the next manager reads the file.
    m.SavePresets();
    TCVPerspectiveGridPresetManager again(FactoryFile(), UserFile());
    again.LoadPresets();
    EXPECT_EQ(Names(again), (QStringList {"Standard Vorgabe", "Fabrik"}));
}

TEST_F(PerspectiveGridPresetsTest, AFailedSaveIsReportedWith32AndKeepsTheOldFile)
{
    WriteFile(UserFile(), {{"Alt", {{"Spacing", "20"}}}});
    const QByteArray before = ReadBytes(UserFile());
    // The user file's folder is replaced by a file: nothing can be written there.
    const QString blocked = m_Dir.path() + "/blocked";
    // With a plain file in this place, no folder of that name can be created, so a save below it
    // must fail.
    WriteBytes(blocked, "x");
    std::vector<int32_t> codes;
    {
        // The inner scope ends the manager's life before the codes are checked, so a report made
        // as late as its destruction is counted. The list of codes stands outside because the
        // handler writes to it until then.
        TCVPerspectiveGridPresetManager m(FactoryFile(), blocked + "/Perspective Grid Presets.xml");
        m.OnError = [&](int32_t code, const QString&) { codes.push_back(code); };
        m.AddPreset("Neu");
    }
    // Exactly one report, so a failed save isn't tried and reported again when the manager goes.
    EXPECT_EQ(codes, std::vector<int32_t> {32});
    EXPECT_EQ(ReadBytes(UserFile()), before);
}

} // namespace
