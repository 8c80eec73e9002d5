/*
 * Takes an INI store through its round trip: text goes in by SetText or Load, is read and changed
 * by section and key, and comes out by Text or UpdateFile. The tests of writing and of damage use
 * a real file in a temporary folder; the others stay in memory under the name "unused". Output is
 * compared byte for byte, so section order, LF line ends and the blank line after each section are
 * fixed here too.
 */
#include "platform/CVMemIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(MemIniFile, WritesSectionsInOrderWithBackslashesKept)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Corvenna.ini");
    {
        TCVMemIniFile ini(name);
        // The file does not exist yet, so a missing file has to load as an empty store and not as
        // an error.
        ASSERT_TRUE(ini.Load());
        ini.WriteInteger("Software\\Corvenna Studio\\2.0\\Settings", "GridSize", 12);
        ini.WriteString("Software\\Corvenna Studio\\2.0\\Dialogs\\MainWindow", "Name", QString::fromUtf8("Ä b"));
        ini.WriteBool("software\\corvenna studio\\2.0\\settings", "UseProxy", true);  // same section
        ini.WriteInteger("Software\\Corvenna Studio\\2.0\\Settings", "gridsize", -3);  // replaced in place
        ASSERT_TRUE(ini.UpdateFile());
    }
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The key keeps the spelling of its first write, GridSize, with the last value written, -3.
    // True is stored as 1.
    EXPECT_EQ(f.readAll(), QByteArray("[Software\\Corvenna Studio\\2.0\\Settings]\n"
                                      "GridSize=-3\n"
                                      "UseProxy=1\n"
                                      "\n"
                                      "[Software\\Corvenna Studio\\2.0\\Dialogs\\MainWindow]\n"
                                      "Name=\xC3\x84 b\n"
                                      "\n"));
}

TEST(MemIniFile, ParsesLikeAnIniFile)
{
    TCVMemIniFile ini("unused");
    ASSERT_TRUE(ini.SetText("\xEF\xBB\xBF" "stray=1\r\n"
                            "; comment\r\n"
                            "  [ A\\B ]  \r\n"
                            " Key = some value \r\n"
                            "lonely line\r\n"
                            "Empty=\r\n"
                            "[C]\n"
                            "X=1\n"));
    EXPECT_EQ(ini.Sections(), QStringList({"A\\B", "C"}));
    EXPECT_EQ(ini.ReadString("a\\b", "KEY", "d"), QString("some value"));
    EXPECT_TRUE(ini.ValueExists("A\\B", "Empty"));
    // An empty value counts as present, so the default "d" is not used.
    EXPECT_EQ(ini.ReadString("A\\B", "Empty", "d"), QString());
    EXPECT_FALSE(ini.ValueExists("A\\B", "stray"));
    // The byte order mark, the comment and the key before the first section are gone, and the
    // spaces around names and values are trimmed. A line without an equals sign is kept.
    EXPECT_EQ(ini.Text(), QByteArray("[A\\B]\nKey=some value\nlonely line\nEmpty=\n\n[C]\nX=1\n\n"));
}

TEST(MemIniFile, NumbersAndBooleans)
{
    // -99 is the default and marks a refused text. Hexadecimal covers all 32 bits, so $FFFFFFFF
    // gives -1, while decimal 2147483648 is one above the largest int32_t and is refused.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"42", 42},          {"-7", -7},           {"+5", 5},          {"$FF", 255},
        {"0x10", 16},        {"$FFFFFFFF", -1},    {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},                {"2147483648", -99}, {"12abc", -99},
        {"", -99},           {"abc", -99},         {"1 2", -99},       {"-", -99},
        {"$", -99},          {"99999999999", -99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCVMemIniFile ini("unused");
        ASSERT_TRUE(ini.SetText(QByteArray("[S]\nV=") + c.text + "\n"));
        EXPECT_EQ(ini.ReadInteger("S", "V", -99), c.expected);
    }
    TCVMemIniFile ini("unused");
    ASSERT_TRUE(ini.SetText("[S]\nT=2\nF=0\nJunk=yes\n"));
    EXPECT_TRUE(ini.ReadBool("S", "T", false));
    EXPECT_FALSE(ini.ReadBool("S", "F", true));
    EXPECT_FALSE(ini.ReadBool("S", "Junk", false));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST(MemIniFile, RefusesTextsThatWouldBreakTheFile)
{
    TCVMemIniFile ini("unused");
    ini.WriteString("S", "Dir", "/home/a");
    // Written as it stands, this value would end its line early and come back as a section Other
    // with a key Injected.
    EXPECT_FALSE(ini.WriteString("S", "Dir", "/tmp/x\n[Other]\nInjected=1"));
    EXPECT_FALSE(ini.WriteString("S", "Dir", QString("a") + QChar(0)));
    EXPECT_FALSE(ini.WriteString("S", "A=B", "v"));
    EXPECT_EQ(ini.ReadString("S", "Dir", "d"), QString("/home/a"));
    EXPECT_EQ(ini.Sections(), QStringList({"S"}));
}

TEST(MemIniFile, DamagedFileIsRefusedAndKeptAsItIs)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Corvenna.ini");
    // FF and FE occur nowhere in valid UTF-8, so decoding has to fail instead of putting
    // replacement characters in their place.
    const QByteArray damaged("[S]\nV=\xFF\xFE\n");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    TCVMemIniFile ini(name);
    QString error;
    EXPECT_FALSE(ini.Load(&error));
    EXPECT_TRUE(error.contains("Corvenna.ini"));
    EXPECT_TRUE(ini.Sections().isEmpty());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
}

} // namespace
