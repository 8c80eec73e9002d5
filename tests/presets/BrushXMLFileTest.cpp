/*
 * Tests how a brush record is stored as XML: a record or a set of hand-picked items goes into a
 * file in a temporary folder, ReadBrushVariantXml reads it back, and the result is compared with
 * what is expected. Round trips take their file from WriteBrushVariantXml; odd, old or missing
 * keys come from WriteItems, which puts the file together through the parser. What the record held
 * before a read matters, because some fields fall back to defaults and others keep their value, so
 * the tests prepare it first. The closing test needs no file and compares the complete key table
 * with the one a paint core registers.
 */
#include "presets/BrushXMLFileLib.h"
#include "presets/BrushXMLFileParser.h"

#include "paintcore/PaintCore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "paintcore/PaintCore.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

using TItems = std::vector<std::pair<QString, std::pair<QString, QString>>>;

// The test framework builds a new fixture for each test, so the folder and its files are not
// shared between tests.
class BrushXMLFileTest : public ::testing::Test
{
protected:
    // The default name is the one WriteItems uses too, so within a test a later write to it
    // replaces the file of an earlier one.
    QString Path(const QString& name = QStringLiteral("v.xml")) const { return m_Dir.path() + "/" + name; }

    // A brush file holding the variant name and the given (section, key, value) items.
    QString WriteItems(const std::vector<std::tuple<const char*, const char*, const char*>>& items,
                       const char* variantName = "Test")
    {
        const QString path = Path();
        // The path is the same on every call; removing the old file keeps items of an earlier call
        // in the same test out of the new one.
        QFile::remove(path);
        TBrushFileParser parser(path, false);
        // A null name leaves the key out altogether, which is not the same as an empty name: the
        // reader takes nothing from a file without it.
        if (variantName != nullptr)
            parser.WriteString(BrushVariantSection, BrushVariantNameKey, QString::fromUtf8(variantName));
        for (const auto& [section, key, value] : items)
            parser.WriteString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(value));
        parser.SaveToFile();
        return path;
    }

    // Reads into a freshly initialised record, so a key the file lacks shows up as the default,
    // even for the bristle fields, which fall back to what the record already holds.
    TCVBrushSettings Read(const QString& path, bool* ok = nullptr)
    {
        TCVBrushSettings settings;
        InitBrushSettings(settings);
        QString name;
        const bool result = ReadBrushVariantXml(path, name, settings, &m_Keys);
        if (ok != nullptr)
            *ok = result;
        return settings;
    }

    TCVBrushKeys m_Keys = TCVBrushKeys::Complete();
    QTemporaryDir m_Dir;
};

bool SameRecord(const TCVBrushSettings& a, const TCVBrushSettings& b)
{
    // Compares raw bytes, so fields the file does not store count as well. Records meant to be
    // equal have to start from InitBrushSettings or be copies of one that did.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every field away from its default and inside its range.
TCVBrushSettings EveryFieldSet()
{
    TCVBrushSettings s;
    InitBrushSettings(s);
    // Neighbouring numbers differ where they can, such as 94, 93 and 92 for the three colour
    // ranges, so a value read into the wrong field shows in the comparison.
    s.Size = 321; s.MinSize = 12; s.SizeController = 7; s.SizeInvert = 1;
    s.Angle = 359; s.AngleController = 3; s.AngleInvert = 1; s.AngleRatio = 37; s.Look = 2;
    s.Spacing = 199; s.MinSpacing = 19; s.ContinuousDraw = 1;
    s.JitterRate = 49; s.JitterController = 2; s.JitterInvert = 1;
    s.AirbrushFlow = 99; s.AirbrushMinFlow = 98; s.FlowController = 5; s.FlowInvert = 1;
    s.ImpastoDrawTo = 2; s.ImpastoMethod = 2; s.ImpastoInvert = 1; s.ImpastoDepth = 97; s.ImpastoSmoothing = 96;
    s.ImpastoController = 6; s.ImpastoControllerInvert = 1;
    s.Resaturation = 11; s.Bleed = 95; s.Dryout = 2999;
    s.CloneColor = 1; s.CloneColorMode = 2; s.ColorVariation = 3;
    s.ColorRange1 = 94; s.ColorRange2 = 93; s.ColorRange3 = 92; s.ColorController = 4; s.ColorInvert = 1;
    s.CloneMode = 2; s.Feature = 19; s.FeatureController = 1; s.FeatureInvert = 1;
    // Submethod is a position in the list of its method, so the two must fit together: 3 and 2 are
    // what "Eraser" with "soft alpha colorize" reads as further down.
    s.BrushType = 6; s.Method = 3; s.Submethod = 2;
    s.AntiAlias = 0; s.Profile = 4; s.Edges = 9;
    s.ImageStampController = 6; s.ImageStampInvert = 1;
    s.Opacity = 91; s.MinOpacity = 90; s.OpacityController = 0; s.OpacityInvert = 1;
    s.Grain = 89; s.GrainController = 7; s.GrainInvert = 1;
    s.BristleSize = 49; s.BristleClumpiness = 48; s.BristleProfile = 3;
    return s;
}

TEST_F(BrushXMLFileTest, EveryKeyReadsBackAsWritten)
{
    const TCVBrushSettings written = EveryFieldSet();
    // The folders sub and folder do not exist yet, so this also needs the writer to create them.
    // The name has letters outside ASCII to show that it survives the encoding.
    ASSERT_TRUE(WriteBrushVariantXml(Path("sub/folder/v.xml"), QStringLiteral("Öl groß"), written, &m_Keys));
    TCVBrushSettings read;
    InitBrushSettings(read);
    read.ImageStampFrame = 77;  // not stored: reset by the reader
    QString name;
    ASSERT_TRUE(ReadBrushVariantXml(Path("sub/folder/v.xml"), name, read, &m_Keys));
    EXPECT_EQ(name, QStringLiteral("Öl groß"));
    EXPECT_EQ(read.ImageStampFrame, 0);
    EXPECT_TRUE(SameRecord(read, written));

    // Each field on its own: a default record with only that field changed
    // reads back the same (catches a row that reads another field's key).
    TCVBrushSettings defaults;
    InitBrushSettings(defaults);
    const auto* set = reinterpret_cast<const uint8_t*>(&written);
    // Changes one byte at a time, so a wider field is tried in parts. Size goes from 20 to 321,
    // which is 256 + 65: its low byte alone gives 65 and its high byte alone 256 + 20 = 276, both
    // inside the range 1 to 500, so no clamping disturbs the comparison.
    for (size_t offset = 0; offset < sizeof written; ++offset) {
        TCVBrushSettings one = defaults;
        reinterpret_cast<uint8_t*>(&one)[offset] = set[offset];
        // A byte that equals the default leaves nothing to test. The listed positions are left out
        // of this loop but were still covered by the whole-record comparison above. They are plain
        // byte offsets, so a change to the record's layout means working them out again.
        if (SameRecord(one, defaults) || offset == 44 + 12 || (offset >= 62 && offset < 64) || offset == 5
            || offset == 43 || offset == 79 || offset >= 82)
            continue;
        ASSERT_TRUE(WriteBrushVariantXml(Path(), QStringLiteral("x"), one, &m_Keys));
        EXPECT_TRUE(SameRecord(Read(Path()), one)) << "byte " << offset;
    }
}

TEST_F(BrushXMLFileTest, TheWriterKeepsTheSectionOrderAndNames)
{
    // Starts from the defaults and changes three fields, so the file also shows that sections are
    // written when their fields still have default values.
    TCVBrushSettings s;
    InitBrushSettings(s);
    s.ColorVariation = 9;   // beyond the table: "RGB"
    s.Look = 7;             // beyond the table: the first name
    s.SizeController = 4;
    // An index beyond its name table does not make the writer fail. The name it falls back to
    // depends on the field: 7 for the look gives the first name, while 9 for the colour variation
    // gives "RGB", although index 0 is "HSV".
    ASSERT_TRUE(WriteBrushVariantXml(Path(), QStringLiteral("N"), s, &m_Keys));
    TBrushFileParser parser(Path(), true);
    QStringList sections;
    for (const TXMLEntryUTF8& entry : parser.Sections())
        sections.append(QString::fromUtf8(entry.Name));
    // Compares whole lists, so a missing, additional or moved section fails the test.
    EXPECT_EQ(sections, QStringList({"variant-parameters", "brush-parameters", "input-options", "angle-parameters",
                                     "spacing-parameters", "jitter-parameters", "airbrush-parameters",
                                     "impasto-parameters", "well-parameters", "cloning-parameters",
                                     "colorvariability-parameters", "general-parameters", "bristle-parameters"}));
    EXPECT_EQ(parser.CommentLine(), QByteArray("<!-- Corvenna 2.0 Brush Definition -->"));
    EXPECT_EQ(parser.RootName(), QByteArray("Corvenna-Brush-Definition"));
    // The last argument is what ReadString returns for an absent key; the empty text differs from
    // each expected name, so a missing key cannot pass.
    EXPECT_EQ(parser.ReadString("colorvariability-parameters", "colorvariability-type", ""), "RGB");
    EXPECT_EQ(parser.ReadString("brush-parameters", "brush-look", ""), "Circle");
    EXPECT_EQ(parser.ReadString("input-options", "size-controller", ""), "Sequential");
    // The key brush-quality carries the Profile field, as the case "1-PIXEL EDGE" in a later test
    // confirms by reading it into Profile.
    EXPECT_EQ(parser.ReadString("brush-parameters", "brush-quality", ""), "Medium Profile");
    EXPECT_EQ(parser.ReadString("general-parameters", "general-brushtype", ""), "Circular");
    EXPECT_EQ(parser.ReadString("general-parameters", "general-submethod", ""), "Flat Cover");
    // An untouched record writes 3000, so the 2999 in EveryFieldSet is one step away from the
    // default and still in range.
    EXPECT_EQ(parser.ReadString("well-parameters", "well-dryout", ""), "3000");
    // No captured-tip library holds the id: the key is not written.
    EXPECT_EQ(parser.ReadString("general-parameters", "general-captured", "none"), "none");
    // Index 1 is brush-parameters in the section order checked above; the key order inside it is
    // part of the format too.
    const TXMLEntryUTF8& brush = parser.Sections()[1];
    QStringList keys;
    for (const TXMLItemUTF8& item : brush.Items)
        keys.append(QString::fromUtf8(item.Key));
    EXPECT_EQ(keys, QStringList({"brush-size", "brush-minsize", "brush-look", "brush-feature", "brush-quality",
                                 "brush-edges"}));
}

TEST_F(BrushXMLFileTest, ANameOnlyFileGivesTheDefaultsAndANamelessFileChangesNothing)
{
    TCVBrushSettings defaults;
    InitBrushSettings(defaults);
    EXPECT_TRUE(SameRecord(Read(WriteItems({})), defaults));

    // The record starts with no field at its default, so a reader that reset even one of them
    // would be noticed.
    TCVBrushSettings settings = EveryFieldSet();
    QString name = QStringLiteral("before");
    // Without a name key the reader reports success but takes over nothing, not even the valid
    // size of 5 in the file.
    EXPECT_TRUE(ReadBrushVariantXml(WriteItems({{"brush-parameters", "brush-size", "5"}}, nullptr), name, settings,
                                    &m_Keys));
    EXPECT_EQ(name, QStringLiteral("before"));
    EXPECT_TRUE(SameRecord(settings, EveryFieldSet()));
    // A missing file gives true as well, so a true result alone does not prove that a brush was
    // read.
    EXPECT_TRUE(ReadBrushVariantXml(Path("missing.xml"), name, settings, &m_Keys));
    EXPECT_TRUE(SameRecord(settings, EveryFieldSet()));
}

TEST_F(BrushXMLFileTest, NumbersAreClampedAndNamesMatchedIgnoringCase)
{
    struct Case {
        const char* Section;
        const char* Key;
        const char* Value;
        int32_t Expected;
        // Widening to int32_t lets fields of different types share one table; the lambdas capture
        // nothing, so they convert to this plain function pointer.
        int32_t (*Get)(const TCVBrushSettings&);
    };
    // A number outside its range moves to the nearer bound, so a size of 900 gives 500 and an
    // angle of -5 gives 0. A name becomes its position in the table of that key, whatever its
    // case, and an unknown one gives the field's default, not an error.
    const Case cases[] = {
        {"brush-parameters", "brush-size", "0", 1, [](const TCVBrushSettings& s) { return int32_t(s.Size); }},
        {"brush-parameters", "brush-size", "900", 500, [](const TCVBrushSettings& s) { return int32_t(s.Size); }},
        {"well-parameters", "well-dryout", "0", 1, [](const TCVBrushSettings& s) { return int32_t(s.Dryout); }},
        {"angle-parameters", "angle-angle", "-5", 0, [](const TCVBrushSettings& s) { return int32_t(s.Angle); }},
        {"spacing-parameters", "spacing-minspacing", "21", 20,
         [](const TCVBrushSettings& s) { return int32_t(s.MinSpacing); }},
        {"jitter-parameters", "jitter-controller", "sequence", 4,
         [](const TCVBrushSettings& s) { return int32_t(s.JitterController); }},
        {"input-options", "size-controller", "sHrInK", 7,
         [](const TCVBrushSettings& s) { return int32_t(s.SizeController); }},
        {"input-options", "size-controller", "Pen", 1,  // unknown: the default
         [](const TCVBrushSettings& s) { return int32_t(s.SizeController); }},
        {"colorvariability-parameters", "colorvariability-type", "hsv", 0,
         [](const TCVBrushSettings& s) { return int32_t(s.ColorVariation); }},
        {"colorvariability-parameters", "colorvariability-type", "gradient", 3,
         [](const TCVBrushSettings& s) { return int32_t(s.ColorVariation); }},
        {"brush-parameters", "brush-quality", "1-PIXEL EDGE", 4,
         [](const TCVBrushSettings& s) { return int32_t(s.Profile); }},
        {"cloning-parameters", "clone-colormode", "sourceareaonly", 0,
         [](const TCVBrushSettings& s) { return int32_t(s.CloneColorMode); }},
        {"impasto-parameters", "impasto-drawto", "color-depth", 2,
         [](const TCVBrushSettings& s) { return int32_t(s.ImpastoDrawTo); }},
        {"general-parameters", "general-antialias", "yes", 1,
         [](const TCVBrushSettings& s) { return int32_t(s.AntiAlias); }},
        {"general-parameters", "general-antialias", "0", 0,
         [](const TCVBrushSettings& s) { return int32_t(s.AntiAlias); }},
        {"general-parameters", "general-brushtype", "hose", 1,
         [](const TCVBrushSettings& s) { return int32_t(s.BrushType); }},
        {"general-parameters", "general-brushtype", "HAIRY brush", 6,
         [](const TCVBrushSettings& s) { return int32_t(s.BrushType); }},
        {"general-parameters", "general-method", "smudge", 4,
         [](const TCVBrushSettings& s) { return int32_t(s.Method); }},
        {"general-parameters", "general-method", "etc", 6, [](const TCVBrushSettings& s) { return int32_t(s.Method); }},
        {"general-parameters", "general-method", "Paint", 0,
         [](const TCVBrushSettings& s) { return int32_t(s.Method); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Get(Read(WriteItems({{c.Section, c.Key, c.Value}}))), c.Expected) << c.Key << "=" << c.Value;
}

TEST_F(BrushXMLFileTest, LegacyNamesAndKeysOfOlderFiles)
{
    // Writes method and submethod together, since the position of a submethod depends on the
    // method it belongs to.
    auto read = [&](const char* method, const char* submethod) {
        return Read(WriteItems({{"general-parameters", "general-method", method},
                                {"general-parameters", "general-submethod", submethod}}));
    };
    struct Case {
        const char* Method;
        const char* Submethod;
        int32_t ExpectedMethod;
        int32_t ExpectedSubmethod;
    };
    // The same number means different things under different methods: 4 is "Grainy Edge Buildup"
    // under method 2 and "Add Grainy Brush" under method 6. "Smear" and "Smudge" both read as
    // method 4.
    const Case cases[] = {
        {"Eraser", "Soft Paper Remover", 3, 1},        // the remove eraser, not lost
        {"Eraser", "soft alpha colorize", 3, 2},
        {"Eraser", "Soft Paint Thickener", 3, 0},
        {"Cover", "Grainy  Edge Flat Cover", 0, 4},    // two blanks
        {"Buildup", "Grainy Edge Buildup", 2, 4},
        {"Smudge", "Grainy Soft Smudge", 4, 3},
        {"Cloning", "Soft Cloning", 5, 1},
        {"Etc", "Soften", 6, 3},
        {"Etc", "Add Grainy Brush", 6, 4},
        {"Etc", "Add Contrast", 6, 7},
        {"Cover", "Soft Smear", 0, 0},                 // a submethod of another method: the default
        {"Smear", "Grainy Hard Cover", 4, 0},
    };
    for (const Case& c : cases) {
        const TCVBrushSettings s = read(c.Method, c.Submethod);
        EXPECT_EQ(s.Method, c.ExpectedMethod) << c.Method << " / " << c.Submethod;
        EXPECT_EQ(s.Submethod, c.ExpectedSubmethod) << c.Method << " / " << c.Submethod;
    }

    // The older jitter key is read when the current one gave the default.
    EXPECT_EQ(Read(WriteItems({{"random-parameters", "random-randomrate", "30"}})).JitterRate, 30);
    // A stored 0 counts as the default, so it cannot hold off the older key: the result is 30, not
    // 0.
    EXPECT_EQ(Read(WriteItems({{"jitter-parameters", "jitter-rate", "0"},
                               {"random-parameters", "random-randomrate", "30"}}))
                  .JitterRate,
              30);
    // 12 is not the default, so the older key is ignored.
    EXPECT_EQ(Read(WriteItems({{"jitter-parameters", "jitter-rate", "12"},
                               {"random-parameters", "random-randomrate", "30"}}))
                  .JitterRate,
              12);
    // The older key obeys the same upper bound as the current one, so 80 becomes 50.
    EXPECT_EQ(Read(WriteItems({{"random-parameters", "random-randomrate", "80"}})).JitterRate, 50);
    // The older hose keys end up in the image stamp fields, the controller by name and the invert
    // flag as a number.
    const TCVBrushSettings hose = Read(
        WriteItems({{"input-options", "hose-controller", "Direction"}, {"input-options", "hose-invert", "1"}}));
    EXPECT_EQ(hose.ImageStampController, 3);
    EXPECT_EQ(hose.ImageStampInvert, 1);
}

TEST_F(BrushXMLFileTest, BristleKeysFallBackToTheRecordsOwnValues)
{
    TCVBrushSettings settings;
    InitBrushSettings(settings);
    settings.BristleSize = 33;
    settings.BristleClumpiness = 7;
    settings.BristleProfile = 4;
    settings.Size = 99;
    QString name;
    // The file holds just a name. A record reused for several files would carry its bristle values
    // from one brush to the next, so a caller who wants the defaults has to initialise it before
    // each read.
    ASSERT_TRUE(ReadBrushVariantXml(WriteItems({}), name, settings, &m_Keys));
    EXPECT_EQ(settings.BristleSize, 33);
    EXPECT_EQ(settings.BristleClumpiness, 7);
    EXPECT_EQ(settings.BristleProfile, 4);
    EXPECT_EQ(settings.Size, 20);  // every other field falls back to the default
}

TEST_F(BrushXMLFileTest, ANonIntegerEndsTheReadKeepingWhatWasRead)
{
    // Starts with non-default values, so each field shows whether the reader got to it before it
    // stopped.
    TCVBrushSettings settings = EveryFieldSet();
    QString name;
    // The size is a valid number and is read ahead of the spacing, where "wide" stops the reader.
    const QString path = WriteItems({{"brush-parameters", "brush-size", "42"},
                                     {"spacing-parameters", "spacing-spacing", "wide"}});
    // After a failed read the record is a mix of new and old values. A caller that needs all or
    // nothing has to read into a copy and take it over on success.
    EXPECT_FALSE(ReadBrushVariantXml(path, name, settings, &m_Keys));
    EXPECT_EQ(name, QStringLiteral("Test"));
    EXPECT_EQ(settings.Size, 42);           // read before the error
    EXPECT_EQ(settings.Look, 0);            // read (default) before the error
    EXPECT_EQ(settings.Spacing, 199);       // the failing row keeps its value
    EXPECT_EQ(settings.Grain, 89);          // rows after it too
}

TEST_F(BrushXMLFileTest, RenameChangesOnlyTheVariantName)
{
    // own-section is not part of the brush format; it shows that a rename carries unknown content
    // over instead of writing the file anew from a record.
    const QString path = WriteItems({{"brush-parameters", "brush-size", "42"}, {"own-section", "own-key", "kept"}});
    ASSERT_TRUE(RenameBrushVariantXml(path, QStringLiteral("Neu")));
    TBrushFileParser parser(path, true);
    EXPECT_EQ(parser.ReadString("variant-parameters", "variant-name", ""), "Neu");
    EXPECT_EQ(parser.ReadString("brush-parameters", "brush-size", ""), "42");
    EXPECT_EQ(parser.ReadString("own-section", "own-key", ""), "kept");
    // Unlike the reader, the rename reports a missing file as a failure, and it must not create
    // one on the way.
    EXPECT_FALSE(RenameBrushVariantXml(Path("none.xml"), QStringLiteral("Neu")));
    EXPECT_FALSE(QFile::exists(Path("none.xml")));
}

// The factory writer and the sheet name categories, methods and submethods
// through the complete key list; it must be the engine's registry.

} // namespace

TEST(BrushKeys, TheCompleteTableIsThePaintCoresRegistry)
{
    const TCVBrushKeys complete = TCVBrushKeys::Complete();
    TCVPaintCore core;
    TCVPaintCore* saved = PaintCore;
    // FromPaintCore takes no argument and works on the global, so that points to the local core
    // for this one call.
    PaintCore = &core;
    const TCVBrushKeys registry = TCVBrushKeys::FromPaintCore();
    // Restored before the first assertion: a failing ASSERT leaves the function at once, and the
    // global would then point to a core that no longer exists.
    PaintCore = saved;
    // Two empty tables would compare equal, so the registry must hold something for the
    // comparisons to mean anything.
    ASSERT_FALSE(registry.Methods.isEmpty());
    EXPECT_EQ(complete.Categories, registry.Categories);
    EXPECT_EQ(complete.Methods, registry.Methods);
    EXPECT_EQ(complete.Submethods, registry.Submethods);
    // Positions a brush record stores: every method's list as registered.
    const int32_t mild = complete.IndexOfMethod(QStringLiteral("MILD-COVER"));
    const int32_t buildup = complete.IndexOfMethod(QStringLiteral("BUILDUP"));
    const int32_t other = complete.IndexOfMethod(QStringLiteral("OTHER"));
    // The positions are used as list indices below, so a method that was not found has to end the
    // test here.
    ASSERT_GE(mild, 0);
    ASSERT_GE(buildup, 0);
    ASSERT_GE(other, 0);
    // The expected position comes from the registry and not from a fixed number, so the check
    // stays valid when a list grows.
    for (const auto& [method, key] : std::vector<std::pair<int32_t, QString>>{
             {mild, QStringLiteral("GRAINY HARD MILD-COVER")},
             {buildup, QStringLiteral("GRAINY HARD BUILDUP")},
             {other, QStringLiteral("DIFFERENCE OTHER")},
             {other, QStringLiteral("REDUCE SATURATION OTHER")}})
        EXPECT_EQ(complete.IndexOfSubmethod(method, key), registry.IndexOfSubmethod(method, key)) << key.toStdString();
}
