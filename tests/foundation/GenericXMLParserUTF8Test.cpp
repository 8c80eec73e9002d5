/*
 * Exercises the XML settings parser on real files in a temporary folder, comparing either the
 * exact bytes or the parsed section list. Data goes two ways: hand-written bytes are loaded to pin
 * down how tolerant reading is, and values set through the write calls are saved and loaded again
 * by a second parser. Whole section vectors are compared, so order, letter case and duplicates
 * count as much as the values. Typed reads and lookups are checked in memory, without a save in
 * between.
 */
#include "foundation/CVExceptions.h"
#include "foundation/GenericXMLParserUTF8.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure output for the section lists.
void PrintTo(const TXMLItemUTF8& item, std::ostream* os)
{
    *os << '[' << item.Key.toPercentEncoding().toStdString() << " = " << item.Value.toPercentEncoding().toStdString() << ']';
}

// These overloads sit in the global namespace because the test framework finds PrintTo by
// argument-dependent lookup, which would miss them inside the unnamed namespace below. Percent
// encoding makes TABs, line breaks and quotes visible in a failure message.
void PrintTo(const TXMLEntryUTF8& entry, std::ostream* os)
{
    *os << "\n<" << entry.Name.toPercentEncoding().toStdString() << '>';
    for (const TXMLItemUTF8& item : entry.Items)
        PrintTo(item, os);
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class TSessionLikeParser : public TGenericXMLParserUTF8
{
public:
    TSessionLikeParser(const QString& fileName, bool load) : TGenericXMLParserUTF8(fileName, TDeferInit{})
    {
        // Runs here and not in the base constructor: a virtual call made while the base is under
        // construction would reach the base's InitDefinition, and the root name set below would be
        // missed.
        Initialize(load);
    }
    void InitDefinition() override
    {
        SetCommentLine("<!-- Corvenna Session Settings-->");
        SetRootName("Corvenna-Session-Settings");
    }
};

class GenericXMLParserUTF8Test : public ::testing::Test
{
protected:
    QString Path(const QString& name = "settings.xml") const { return m_dir.path() + "/" + name; }

    // ASSERT_TRUE returns from this helper alone, so after a failed open the calling test still
    // goes on. The QFile destructor flushes and closes the file, which lets a parser open it right
    // after the call.
    void WriteFile(const QByteArray& bytes, const QString& name = "settings.xml") const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Uses EXPECT_TRUE because ASSERT_TRUE needs a function returning void. After a failed open
    // the result is empty, so a comparison that follows fails too.
    QByteArray ReadFile(const QString& name = "settings.xml") const
    {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // A file of the generic definition around the given section lines.
    std::vector<TXMLEntryUTF8> Parse(const QByteArray& body)
    {
        // The body must bring its own TABs and line breaks. The root's closing tag follows it
        // directly, so a section left open in the body runs into that tag.
        WriteFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Generic XML Definition -->\r\n"
                  "<Generic-Definition>\r\n" + body + "</Generic-Definition>\r\n");
        TGenericXMLParserUTF8 parser(Path(), true);
        // Copied into the returned vector, since the parser that holds the sections ends with this
        // function.
        return parser.Sections();
    }

    // The framework builds a new fixture for each test, so no test sees files left by another.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(GenericXMLParserUTF8Test, WritesTheExactLayoutAndReadsItBack)
{
    // Neither "sub" nor "folder" exists yet: loading a missing file must be harmless, and saving
    // must create both folders.
    TGenericXMLParserUTF8 parser(Path("sub/folder/settings.xml"), true);
    parser.WriteInteger("General", "Width", -10);
    parser.WriteString("General", "Name", QStringLiteral("Gr\u00FC\u00DFe 50%"));
    parser.WriteBool("General", "Visible", true);
    parser.WriteColor("General", "Color", 0x0A141E);
    parser.WriteInteger("General", "Width", 12); // replaces the value in place
    // Writing an item is what creates the section. Clearing its items afterwards leaves a section
    // with none, and back() is the right one because a new section goes to the end.
    parser.WriteString("Empty", "", "");
    parser.Sections().back().Items.clear();
    parser.WriteBool("Tool", "Reverse", false);
    parser.SaveToFile();

    // The opening tag stays open across the item lines and its ">" follows the last item, so the
    // section without items has no ">" at all. The literal is split after \x9F because the "e"
    // that follows would otherwise be read as another hex digit. The color 0x0A141E has red in the
    // high byte, giving 10, 20 and 30.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- Generic XML Definition -->\r\n"
        "<Generic-Definition>\r\n"
        "\t<General\r\n"
        "\t\tWidth=\"12\"\r\n"
        "\t\tName=\"Gr\xC3\xBC\xC3\x9F" "e 50%\"\r\n"
        "\t\tVisible=\"1\"\r\n"
        "\t\tColor=\"R:10 G:20 B:30\">\r\n"
        "\t</General>\r\n"
        "\t<Empty\r\n"
        "\t</Empty>\r\n"
        "\t<Tool\r\n"
        "\t\tReverse=\"0\">\r\n"
        "\t</Tool>\r\n"
        "</Generic-Definition>\r\n";
    EXPECT_EQ(ReadFile("sub/folder/settings.xml"), expected);

    TGenericXMLParserUTF8 again(Path("sub/folder/settings.xml"), true);
    EXPECT_EQ(again.Sections(), parser.Sections());
    // Section and key are looked up in a different letter case than they were written in, while
    // the comparison above shows that the stored spelling is kept.
    EXPECT_EQ(again.ReadInteger("general", "WIDTH", 0), 12);
    EXPECT_EQ(again.ReadString("GENERAL", "name", ""), QStringLiteral("Gr\u00FC\u00DFe 50%"));
    EXPECT_TRUE(again.ReadBool("General", "Visible", false));
    EXPECT_FALSE(again.ReadBool("Tool", "Reverse", true));
    EXPECT_EQ(again.ReadColor("General", "Color", 0), 0x0A141Eu);
    // A section that exists but lacks the key gives the default, just as a missing section does.
    EXPECT_EQ(again.ReadString("Empty", "x", "dflt"), "dflt");
    EXPECT_EQ(again.ReadString("Missing", "x", "dflt"), "dflt");

    // Saving again gives the same bytes and leaves no temporary file behind.
    again.SaveToFile();
    EXPECT_EQ(ReadFile("sub/folder/settings.xml"), expected);
    EXPECT_EQ(QDir(Path("sub/folder")).entryList(QDir::Files), QStringList{"settings.xml"});
}

TEST_F(GenericXMLParserUTF8Test, StripRulesOnExistingFiles)
{
    // These lines show text that plain reading changes, which is why saving has to escape it. In
    // the last item the ">" between p and q is the first of its line and goes; the one after the
    // quote lies outside the value and does no harm.
    const std::vector<TXMLEntryUTF8> sections = Parse(
        "\t<S\r\n"
        "\t\tGt=\"x>y\"\r\n"                    // first ">" of the line goes
        "\t\tTabs=\"a\tb\tc\td\te\"\r\n"       // after the trim three TABs go, the fourth stays
        "\t\tComment=\"a<!-- c -->b\"\r\n"
        "\t\tPi=\"a?>b\"\r\n"
        "\t\tPercent=\"%41\"\r\n"               // no escape mark: taken as it stands
        "\t\tLast=\"p>q\">\r\n"                 // the closing ">" stays behind the quote
        "\t</S>\r\n");
    // Stops the test here if the count is wrong, because the index below would otherwise reach
    // past the end.
    ASSERT_EQ(sections.size(), 1u);
    const std::vector<TXMLItemUTF8> expected = {
        {"Gt", "xy"}, {"Tabs", "abcd\te"}, {"Comment", "ab"}, {"Pi", "ab"}, {"Percent", "%41"}, {"Last", "pq"}};
    EXPECT_EQ(sections[0].Items, expected);
}

TEST_F(GenericXMLParserUTF8Test, SectionStructureOfExistingFiles)
{
    // "<B" ends section A without opening B, so B is absent from the result and its item is lost.
    // "Open" has no closing tag and its value no closing quote; the section is still kept, and the
    // value runs to the end of the line.
    const std::vector<TXMLEntryUTF8> sections = Parse(
        "\t\tOutside=\"ignored\"\r\n"
        "\t<A\r\n"
        "\t\tK=\"1\"\r\n"
        "\t<B\r\n"                               // closes A whatever it says
        "\t\tLost=\"x\"\r\n"                     // outside any section
        "\r\n"
        "  \t  \r\n"
        "\t<C\r\n"
        "\t\tK=\"3\">\r\n"
        "\t</C>\r\n"
        "\t<Open\r\n"
        "\t\tCut=\"no end\r\n");
    const std::vector<TXMLEntryUTF8> expected = {
        {"A", {{"K", "1"}}}, {"C", {{"K", "3"}}}, {"Open", {{"Cut", "no end"}}}};
    EXPECT_EQ(sections, expected);

    // Nothing before the root line counts, and the root line cannot be the first line.
    WriteFile("<Generic-Definition>\r\n\t<S\r\n\t\tK=\"v\">\r\n\t</S>\r\n</Generic-Definition>\r\n");
    EXPECT_TRUE(TGenericXMLParserUTF8(Path(), true).Sections().empty());
    // A file without a root line gives no sections, even though the section itself is well formed.
    WriteFile("<?xml?>\r\n\t<S\r\n\t\tK=\"v\">\r\n\t</S>\r\n");
    EXPECT_TRUE(TGenericXMLParserUTF8(Path(), true).Sections().empty());
    WriteFile("");
    // An empty file and a missing one both give an empty list instead of an exception.
    EXPECT_TRUE(TGenericXMLParserUTF8(Path(), true).Sections().empty());
    EXPECT_TRUE(TGenericXMLParserUTF8(Path("none.xml"), true).Sections().empty());

    // The ends of a line are trimmed; CR, LF and CR LF all end lines.
    WriteFile("x\n<generic-definition>\r\t<S  \r\n   K=\"v\"  \n\t</S>\r\n");
    // The "x" takes the place of the first line, which cannot be the root. The root matches in
    // lower case, and its missing closing tag does not matter.
    const std::vector<TXMLEntryUTF8> trimmed = TGenericXMLParserUTF8(Path(), true).Sections();
    EXPECT_EQ(trimmed, (std::vector<TXMLEntryUTF8>{{"S", {{"K", "v"}}}}));
}

TEST_F(GenericXMLParserUTF8Test, LookupsFoldOnlyAsciiLetters)
{
    TGenericXMLParserUTF8 parser(Path(), false);
    parser.WriteString("Tool", "Size", "1");
    // Writing compares names exactly while reading folds them, so "tool" below finds the first of
    // the two sections and returns "1".
    parser.WriteString("TOOL", "Size", "2"); // exact match only: a second section
    EXPECT_EQ(parser.Sections().size(), 2u);
    EXPECT_EQ(parser.ReadString("tool", "SIZE", ""), "1");
    parser.WriteString(QStringLiteral("\u00C4rger"), QStringLiteral("\u00D6l"), "x");
    EXPECT_EQ(parser.ReadString(QStringLiteral("\u00C4RGER"), QStringLiteral("\u00D6L"), "d"), "x");
    // Ä and ä differ outside ASCII, so the lookup fails and gives the default. The line above
    // succeeds because just the ASCII letters differ there.
    EXPECT_EQ(parser.ReadString(QStringLiteral("\u00E4rger"), QStringLiteral("\u00D6l"), "d"), "d");
    EXPECT_EQ(parser.ReadString(QStringLiteral("\u00C4rger"), QStringLiteral("\u00F6l"), "d"), "d");

    // Deleting folds names like reading does, but removes the first match alone. Of Tool, TOOL and
    // Ärger the last two remain, although TOOL would have matched as well.
    parser.DeleteSection("tOOl");
    ASSERT_EQ(parser.Sections().size(), 2u);
    EXPECT_EQ(parser.Sections()[0].Name, "TOOL");
    parser.DeleteSection("nothing");
    EXPECT_EQ(parser.Sections().size(), 2u);
}

TEST_F(GenericXMLParserUTF8Test, TypedReads)
{
    TGenericXMLParserUTF8 parser(Path(), false);
    // Just the exact text "0" reads as false; an empty value and "00" are true.
    const struct { const char* text; bool expected; } bools[] = {{"true", true}, {"", true}, {"0", false}, {"00", true}, {"1", true}};
    for (const auto& c : bools) {
        parser.WriteString("B", "V", c.text);
        // The default is the opposite of the expected result, so falling back to it by mistake
        // would fail the test.
        EXPECT_EQ(parser.ReadBool("B", "V", !c.expected), c.expected) << c.text;
    }
    EXPECT_TRUE(parser.ReadBool("B", "Missing", true));
    EXPECT_FALSE(parser.ReadBool("B", "Missing", false));

    const struct { const char* text; int32_t value; } integers[] = {
        {"42", 42}, {"-7", -7}, {"+3", 3}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
    for (const auto& c : integers) {
        parser.WriteString("I", "V", c.text);
        EXPECT_EQ(parser.ReadInteger("I", "V", 0), c.value) << c.text;
    }
    EXPECT_EQ(parser.ReadInteger("I", "Missing", -5), -5);
    // A value that is present but unreadable raises an error and does not give the default. Blanks
    // around the digits and 2147483648, one above the 32-bit maximum, count as unreadable.
    for (const char* bad : {"abc", "", " 5", "5 ", "2147483648", "1.5", "0x10", "-"}) {
        parser.WriteString("I", "V", bad);
        // Written as try and catch because the message text is checked as well as the exception
        // type.
        try {
            parser.ReadInteger("I", "V", 0);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }

    const uint32_t fallback = 0x010203;
    // One missing or unreadable component discards the whole color and gives the fallback. A
    // component above 255 keeps its low byte: 300 is 0x12C, so red becomes 0x2C.
    const struct { const char* text; uint32_t color; } colors[] = {
        {"R:10 G:20 B:30", 0x0A141E},
        {"r:255 g:0 b:128", 0xFF0080},
        {"R: 7  G: 8  B: 9 ", 0x070809},
        {"R:x G:20 B:30", fallback},
        {"R:10 B:30", fallback},
        {"", fallback},
        {"R:300 G:0 B:0", 0x2C0000}, // one byte per component
    };
    for (const auto& c : colors) {
        parser.WriteString("C", "V", c.text);
        EXPECT_EQ(parser.ReadColor("C", "V", fallback), c.color) << c.text;
    }
    EXPECT_EQ(parser.ReadColor("C", "Missing", 0xABCDEF), 0xABCDEFu);
}

TEST_F(GenericXMLParserUTF8Test, DangerousTextsRoundTrip)
{
    const QString root = "Generic-Definition";
    const QStringList values = {
        "plain", "", "  spaces  ", "50%", "%41", "a\"b", "\"", "<tag>", "x>y", "tab\there", "\t\t\t\t",
        "line\r\nbreak", "?>", "<!-- c -->", "</x", "<?xml", "a=\"b\"%", QStringLiteral("\u00C4\u20AC\U0001F600"),
        QString(QChar(0)) + "nul"};
    // The root name is included in both spellings because a section of that name must not be taken
    // for the root's own tag when the file is read.
    const QStringList names = {
        "General", "", " pad ", "?", "<sec>", "a=\"b\"", "%<x", "?xml", root, root.toLower(), "a\tb", "x>",
        QStringLiteral("\u00C4rger")};
    const QStringList keys = {"Key", "", " lead", "trail ", "we\"ird", "<k>", "k=", "a\r\nb"};

    TGenericXMLParserUTF8 parser(Path(), false);
    for (const QString& name : names) {
        // The value repeats key and section name, so an item that lands in the wrong place shows
        // up in the comparison.
        for (const QString& key : keys)
            parser.WriteString(name, key, key + "|" + name);
        for (int i = 0; i < values.size(); ++i)
            parser.WriteString(name, "v" + QString::number(i), values[i]);
    }
    parser.WriteString("Lonely \"<>\"", "", "");
    parser.Sections().back().Items.clear(); // an empty section with an escaped name
    parser.SaveToFile();

    TGenericXMLParserUTF8 again(Path(), true);
    EXPECT_EQ(again.Sections(), parser.Sections());
    QSet<QByteArray> folded;
    // Of these names just root.toLower() folds onto an earlier one. Its section is still covered
    // by the comparison of the full lists above.
    for (const QString& name : names) {
        if (folded.contains(name.toLower().toUtf8()))
            continue; // reads find the first section of that name
        folded.insert(name.toLower().toUtf8());
        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ(again.ReadString(name, "v" + QString::number(i), "?default"), values[i]) << values[i].toStdString();
    }

    // Only what needs it is escaped.
    const QByteArray bytes = ReadFile();
    // A "%" after the closing quote marks an escaped value, and one before "<" marks an escaped
    // name. Text without the mark is taken literally, so "50%" can be written as it is, while the
    // quote in v5 becomes %22 and needs the mark.
    EXPECT_TRUE(bytes.contains("\t<General\r\n"));
    EXPECT_TRUE(bytes.contains("\t\tv3=\"50%\"\r\n"));
    EXPECT_TRUE(bytes.contains("\t\tv2=\"  spaces  \"\r\n"));
    EXPECT_TRUE(bytes.contains("\t\tv5=\"a%22b\"%\r\n"));
    EXPECT_TRUE(bytes.contains("\t%<%3Csec%3E\r\n"));
    // The counts are equal when no LF stands without its CR.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n"));
}

TEST_F(GenericXMLParserUTF8Test, SubclassDefinitionAndDestroy)
{
    {
        TSessionLikeParser parser(Path(), false);
        EXPECT_EQ(parser.RootName(), "Corvenna-Session-Settings");
        parser.WriteString("General", "ActiveTool", "Brush");
        // Destroy empties the section list, and its argument decides whether the content is saved
        // first. The inner scope ends before the file check, so a save made by the destructor
        // would be noticed too.
        parser.Destroy(false);
        EXPECT_TRUE(parser.Sections().empty());
    }
    EXPECT_FALSE(QFile::exists(Path()));
    {
        TSessionLikeParser parser(Path(), false);
        parser.WriteString("General", "ActiveTool", "Brush");
        parser.Destroy(true);
    }
    EXPECT_TRUE(ReadFile().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                      "<!-- Corvenna Session Settings-->\r\n<Corvenna-Session-Settings>\r\n"));
    TSessionLikeParser session(Path(), true);
    EXPECT_EQ(session.ReadString("general", "activetool", ""), "Brush");
    // The generic definition looks for another root and finds nothing.
    EXPECT_TRUE(TGenericXMLParserUTF8(Path(), true).Sections().empty());

    // A folder that cannot be made: a file error, and the old file stays.
    WriteFile("not a folder", "blocker");
    // "blocker" is a file, so no folder of that name can be created below it. Constructing the
    // parser and writing values do not touch the disk; the error comes from SaveToFile.
    TGenericXMLParserUTF8 blocked(Path("blocker/settings.xml"), false);
    blocked.WriteString("S", "K", "V");
    EXPECT_THROW(blocked.SaveToFile(), EFileError);
    EXPECT_EQ(ReadFile("blocker"), "not a folder");
}
