/*
 * Pins down the byte-string routines and the string list: searching, Windows-1252 comparison and
 * case conversion, splitting text into lines, sorting with duplicate policies, notifications, and
 * files. Search routines count positions from 1 and return 0 for no match, while list indexes
 * start at 0 and a miss gives -1. Entries turns a list into a vector for comparison, and ErrorText
 * turns an expected list error into its message. Each test builds its own lists, so the tests do
 * not depend on their order.
 */
#include "foundation/CVAnsiStrings.h"
#include "foundation/CVExceptions.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Comparing the result covers the number of entries, their order and their bytes, embedded zeros
// included.
std::vector<QByteArray> Entries(const TCVAnsiStrings& list)
{
    std::vector<QByteArray> result;
    for (int32_t i = 0; i < list.Count(); ++i)
        result.push_back(list.Get(i));
    return result;
}

// Only EStringListError is caught; other exceptions reach the test framework. A call that wrongly
// succeeds yields "(no error)", which shows up as a mismatch with the expected message.
template <class F>
std::string ErrorText(F&& f)
{
    try {
        f();
    } catch (const EStringListError& e) {
        return e.what();
    }
    return "(no error)";
}

// Opened without the Text flag, so line endings arrive as they are stored and can be compared byte
// for byte.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(AnsiStringRoutines, Search)
{
    // The text searched for comes first. Its first match in "hello lo" starts at the fourth byte,
    // and an empty one counts as not found.
    EXPECT_EQ(BytePos("lo", "hello lo"), 4);
    EXPECT_EQ(BytePos("", "abc"), 0);
    EXPECT_EQ(BytePos("a", ""), 0);
    EXPECT_EQ(BytePos("x", "abc"), 0);
    EXPECT_EQ(AnsiPos("c\xE4", "abc\xE4"), 3);
    EXPECT_EQ(AnsiPos("", "abc"), 0);
    // Here the text comes first, unlike in the two routines above. The first of several matches
    // counts.
    EXPECT_EQ(PosOfChar("a=b=c", '='), 2);
    EXPECT_EQ(PosOfChar("abc", '='), 0);
}

TEST(AnsiStringRoutines, Comparisons)
{
    EXPECT_EQ(AnsiCompareText("Apple", "aPPLE"), 0);
    // Letter case is ignored for the order too: by byte value B (66) would come before a (97), as
    // CompareBytes has it below.
    EXPECT_LT(AnsiCompareText("apple", "BANANA"), 0);
    EXPECT_GT(AnsiCompareText("Banana", "apple"), 0);
    EXPECT_EQ(AnsiCompareText("\xE4pfel", "\xC4PFEL"), 0); // ä / Ä in Windows-1252
    EXPECT_NE(AnsiCompareStr("Apple", "apple"), 0);
    EXPECT_EQ(AnsiCompareStr("same", "same"), 0);

    EXPECT_EQ(CompareBytes("abc", "abc"), 0);
    // A string that is the beginning of another one sorts before it.
    EXPECT_LT(CompareBytes("ab", "abc"), 0);
    EXPECT_GT(CompareBytes("abd", "abc"), 0);
    EXPECT_GT(CompareBytes("\xE4", "z"), 0); // unsigned bytes
    EXPECT_LT(CompareBytes("B", "a"), 0);
}

TEST(AnsiStringRoutines, CaseConversions)
{
    // Windows-1252: ä ö ü ß ÿ š œ µ
    const QByteArray text("a\xE4\xF6\xFC\xDF\xFF\x9A\x9C\xB5z");
    // ß and µ stay, as Windows-1252 has no capital for them. ÿ, š and œ go to 9F, 8A and 8C, which
    // the usual distance of 32 between small and capital letters would not give.
    EXPECT_EQ(AnsiUpperCase(text), QByteArray("A\xC4\xD6\xDC\xDF\x9F\x8A\x8C\xB5Z"));
    EXPECT_EQ(AnsiUpperCaseAscii(text), QByteArray("A\xE4\xF6\xFC\xDF\xFF\x9A\x9C\xB5Z"));
    // The characters @ [ ` { lie directly beside the letter ranges, so a range check that is off
    // by one would change them.
    EXPECT_EQ(AnsiLowerCaseAscii("AbZ\xC4\xD6@[`{"), QByteArray("abz\xC4\xD6@[`{"));
}

TEST(AnsiStringRoutines, TrimReplaceRepeat)
{
    // Control bytes go together with the blanks at both ends, while the blank between a and b
    // stays.
    EXPECT_EQ(TrimAnsi(QByteArray("\t \x01 a b\r\n \x1F", 11)), QByteArray("a b"));
    EXPECT_EQ(TrimAnsi(" \t "), QByteArray());
    EXPECT_EQ(TrimAnsi("\xA0x\xA0"), QByteArray("\xA0x\xA0")); // only bytes <= 32 go

    struct Case { const char* text; const char* from; const char* to; uint32_t flags; const char* expected; };
    // The search goes on behind each replaced piece: in "aaa" the first "aa" becomes b and the
    // single a left over no longer matches, giving "ba". Without rfReplaceAll only the first match
    // changes, and an empty search text changes nothing.
    const Case cases[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"},
        {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
        {"aXbxc", "x", "--", rfReplaceAll, "aXb--c"},
        {"aXbxc", "x", "--", rfReplaceAll | rfIgnoreCase, "a--b--c"},
        {"\xE4\xC4", "\xC4", "e", rfReplaceAll | rfIgnoreCase, "ee"},
        {"aaa", "aa", "b", rfReplaceAll, "ba"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"", "a", "x", rfReplaceAll, ""},
        {"abc", "abc", "", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnsiStringReplace(c.text, c.from, c.to, c.flags), QByteArray(c.expected)) << c.text << " " << c.from;

    EXPECT_EQ(RepeatChar('-', 3), QByteArray("---"));
    // A count of zero or less gives an empty string, not an error.
    EXPECT_TRUE(RepeatChar('-', 0).isEmpty());
    EXPECT_TRUE(RepeatChar('-', -2).isEmpty());
}

TEST(AnsiStringRoutines, TextConversions)
{
    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u20AC \u4E2D");
    // The literal is split after \x9F because a hex escape swallows each hex digit that follows,
    // and the next letter is an e.
    EXPECT_EQ(WideToUtf8Text(text), QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE4\xB8\xAD"));
    EXPECT_EQ(Utf8ToWideText(WideToUtf8Text(text)), text);
    // The euro sign has a place in Windows-1252, at 80; the Chinese character has none and becomes
    // a question mark.
    EXPECT_EQ(WideToWin1252(text), QByteArray("Gr\xFC\xDF" "e \x80 ?"));
}

TEST(AnsiStringList, SplitsTextIntoLines)
{
    struct Case { QByteArray text; std::vector<QByteArray> lines; };
    // CR, LF and CR LF each end one line, and a break at the very end adds no empty line. In
    // "a\n\rb" the two bytes are no pair, so they are two breaks with an empty line between them.
    // A zero byte is ordinary content, which is why that text is built with an explicit length.
    const std::vector<Case> cases = {
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\nb\r\r", {"a", "", "b", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {QByteArray("x\0y\n", 4), {QByteArray("x\0y", 3)}},
    };
    for (const Case& c : cases) {
        TCVAnsiStringList list;
        list.SetTextStr(c.text);
        EXPECT_EQ(Entries(list), c.lines) << c.text.toStdString();
    }

    TCVAnsiStringList custom;
    custom.SetLineBreak("||");
    // With its own line break the list no longer splits at CR LF, so "b\r\nc" stays one entry.
    // Four bars are two breaks around an empty entry.
    custom.SetTextStr("a||b\r\nc||||d||");
    EXPECT_EQ(Entries(custom), (std::vector<QByteArray>{"a", "b\r\nc", "", "d"}));
    EXPECT_EQ(custom.GetTextStr(), QByteArray("a||b\r\nc||||d||"));

    TCVAnsiStringList plain;
    plain.SetTextStr("x\ny\rz");
    // Reading the text back turns each break into CR LF and adds one after the last entry,
    // although the source had none there.
    EXPECT_EQ(plain.Text(), QByteArray("x\r\ny\r\nz\r\n"));
    EXPECT_EQ(plain.GetText().constData()[plain.GetText().size()], '\0');
}

TEST(AnsiStringList, SortedDuplicatesPolicies)
{
    TCVAnsiStringList list;
    list.SetSorted(true);
    for (const char* s : {"pear", "Apple", "fig", "banana"})
        list.Add(s);
    EXPECT_EQ(Entries(list), (std::vector<QByteArray>{"Apple", "banana", "fig", "pear"}));

    // ignore (the default): the existing entry's index, also in another letter case
    EXPECT_EQ(list.Add("APPLE"), 0);
    EXPECT_EQ(list.Add("Fig"), 2);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf("PEAR"), 3);
    EXPECT_EQ(list.IndexOf("kiwi"), -1);

    list.SetDuplicates(dupError);
    EXPECT_EQ(ErrorText([&] { list.Add("BANANA"); }), "String list does not allow duplicates");
    EXPECT_EQ(list.Count(), 4);

    list.SetDuplicates(dupAccept);
    // An accepted duplicate goes in at the index of the first equal entry. FIG lands at 2 before
    // fig, then the new fig lands at 2 before FIG, so the three equal entries occupy 2 to 4.
    EXPECT_EQ(list.Add("FIG"), 2);
    EXPECT_EQ(list.Add("fig"), 2);
    EXPECT_EQ(list.Count(), 6);
    int32_t index = -1;
    EXPECT_TRUE(list.Find("fIg", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find("grape", index));
    // A miss still sets the index to the place where the string belongs: grape comes after the
    // three figs, so 5.
    EXPECT_EQ(index, 5);

    // case sensitive: "APPLE" is now a string of its own
    TCVAnsiStringList sensitive;
    sensitive.SetSorted(true);
    sensitive.SetCaseSensitive(true);
    sensitive.Add("apple");
    sensitive.Add("APPLE");
    // Ignored, because the default policy still drops exact repeats; the count stays at 2.
    sensitive.Add("apple");
    EXPECT_EQ(sensitive.Count(), 2);
    // Which spelling comes first is left open; each only has to have its own index.
    EXPECT_NE(sensitive.IndexOf("APPLE"), sensitive.IndexOf("apple"));
    EXPECT_EQ(sensitive.IndexOf("Apple"), -1);
}

TEST(AnsiStringList, ErrorsLeaveTheListUnchanged)
{
    TCVAnsiStringList list;
    list.SetTextStr("b\na\nc");
    EXPECT_EQ(ErrorText([&] { list.Get(3); }), "List index out of bounds (3)");
    EXPECT_EQ(ErrorText([&] { list.Delete(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(ErrorText([&] { list.GetObject(7); }), "List index out of bounds (7)");
    EXPECT_EQ(ErrorText([&] { list.Insert(4, "x"); }), "List index out of bounds (4)");
    // The message names the target index 3, since the source index 0 is valid.
    EXPECT_EQ(ErrorText([&] { list.Move(0, 3); }), "List index out of bounds (3)");
    EXPECT_EQ(Entries(list), (std::vector<QByteArray>{"b", "a", "c"}));

    // Turning sorting on also sorts the entries already there. From then on these calls, which
    // would put a string at a chosen place, are refused even with valid indexes.
    list.SetSorted(true);
    EXPECT_EQ(ErrorText([&] { list.Put(0, "z"); }), "Operation not allowed on sorted list");
    EXPECT_EQ(ErrorText([&] { list.Insert(0, "z"); }), "Operation not allowed on sorted list");
    EXPECT_EQ(ErrorText([&] { list.Move(0, 2); }), "Operation not allowed on sorted list");
    EXPECT_EQ(ErrorText([&] { list.Exchange(0, 2); }), "Operation not allowed on sorted list");
    EXPECT_EQ(Entries(list), (std::vector<QByteArray>{"a", "b", "c"}));
    EXPECT_EQ(list.IndexOf("a"), 0);

    TCVAnsiTextFileReader* none = nullptr;
    EXPECT_THROW(none = new TCVAnsiTextFileReader(QDir::tempPath() + "/no such folder/x.txt"), EFileError);
    // The constructor threw, so the assignment never took place and the pointer keeps its null.
    EXPECT_EQ(none, nullptr);
}

TEST(AnsiStringList, QuickSortOrdersLikeTheComparison)
{
    // The fixed seed gives the same strings on each run. With 500 draws from 600 possible strings,
    // repeats are practically certain.
    std::mt19937 random(7);
    std::vector<QByteArray> strings;
    for (int i = 0; i < 500; ++i)
        strings.push_back(QByteArray::number(int(random() % 200)) + char('a' + random() % 3));
    TCVAnsiStringList list;
    for (const QByteArray& s : strings)
        list.Add(s);
    list.Sort();
    std::vector<QByteArray> expected = strings;
    // A stable sort is a fair yardstick even if the list's sort is not stable: all letters are
    // lower case, so strings that compare equal are identical and their order cannot be seen.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QByteArray& a, const QByteArray& b) { return AnsiCompareText(a, b) < 0; });
    EXPECT_EQ(Entries(list), expected);

    // A custom order; then a routine that answers nonsense must not run off the list.
    TCVAnsiStringList custom;
    for (const char* s : {"ccc", "a", "bb", "dddd", "", "ee"})
        custom.Add(s);
    // The routine gets indexes into the list, not strings. Subtracting the length at i from the
    // length at j puts longer strings first.
    custom.CustomSort([](TCVAnsiStringList& l, int32_t i, int32_t j) { return int(l.Get(j).size() - l.Get(i).size()); });
    // Only the lengths are compared, because "bb" and "ee" tie and may stand either way round.
    std::vector<qsizetype> lengths;
    for (const QByteArray& s : Entries(custom))
        lengths.push_back(s.size());
    EXPECT_EQ(lengths, (std::vector<qsizetype>{4, 3, 2, 2, 1, 0}));
    custom.CustomSort([](TCVAnsiStringList&, int32_t, int32_t) { return -1; });
    custom.CustomSort([](TCVAnsiStringList&, int32_t, int32_t) { return 1; });
    std::vector<QByteArray> after = Entries(custom);
    // No order is right for such a routine, so the entries are sorted here and the check is only
    // that none was lost or doubled.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<QByteArray>{"", "a", "bb", "ccc", "dddd", "ee"}));
}

TEST(AnsiStringList, ChangingCaseSensitivityResortsASortedList)
{
    TCVAnsiStringList list;
    list.SetSorted(true);
    // Needed while the list still ignores case, or "B" and "A" would be dropped as duplicates.
    list.SetDuplicates(dupAccept);
    for (const char* s : {"b", "B", "a", "A", "c"})
        list.Add(s);
    // The old order treats "a" and "A" as equal and may hold them either way round. Find relies on
    // the order of the current comparison, so the entries must be sorted again at the switch.
    list.SetCaseSensitive(true);
    for (const char* s : {"a", "A", "b", "B", "c"}) {
        int32_t index = -1;
        EXPECT_TRUE(list.Find(s, index)) << s;
        EXPECT_EQ(list.Get(index), QByteArray(s));
    }
}

TEST(AnsiStringList, CapacityGrowth)
{
    TCVAnsiStringList list;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(QByteArray::number(i));
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    // Growth is by 4 up to 12, then by 16 up to 76, then by a quarter rounded down: 76 + 19 = 95
    // and 95 + 23 = 118.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    // The 100 entries do not fit into 50 places, so the call throws instead of cutting the list.
    EXPECT_THROW(list.SetCapacity(50), EStringListError);
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(AnsiStringList, NotificationsAndUpdates)
{
    TCVAnsiStringList list;
    int changing = 0;
    int changed = 0;
    list.OnChanging = [&](TCVAnsiStringList* sender) { EXPECT_EQ(sender, &list); ++changing; };
    // OnChanging has already counted when this runs, so equal counts show that each change is
    // announced once before it is reported.
    list.OnChange = [&](TCVAnsiStringList*) { ++changed; EXPECT_EQ(changing, changed); };
    list.Add("a");
    list.Add("b");
    list.Exchange(0, 1);
    list.Delete(0);
    EXPECT_EQ(changed, 4);
    // Replacing the whole text counts as one change, however many lines it brings.
    list.SetTextStr("1\n2\n3");
    EXPECT_EQ(changed, 5);
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("x");
    // Updates nest: the inner EndUpdate stays silent, and the Add is reported once when the outer
    // one ends.
    list.EndUpdate();
    EXPECT_EQ(changed, 5);
    list.EndUpdate();
    EXPECT_EQ(changed, 6);
    list.Clear();
    list.Clear(); // nothing to clear: no notification
    EXPECT_EQ(changed, 7);
}

TEST(AnsiStringList, NamesValuesObjectsAndAssign)
{
    TCVAnsiStringList list;
    int tag = 0;
    list.SetTextStr("Width=10\nnoseparator\nHeight=20=x");
    EXPECT_EQ(list.Names(0), "Width");
    // An entry without a separator has an empty name.
    EXPECT_EQ(list.Names(1), "");
    // The value starts after the first separator and keeps a later one, hence "20=x".
    EXPECT_EQ(list.Values("HEIGHT"), "20=x");
    EXPECT_EQ(list.IndexOfName("noseparator"), -1);
    // The name is found in any letter case, but the entry is rewritten with the caller's spelling.
    list.SetValues("width", "11");
    EXPECT_EQ(list.Get(0), "width=11");
    list.SetValues("Depth", "3");
    EXPECT_EQ(list.Get(3), "Depth=3");
    // An empty value removes the entry instead of storing "Height=".
    list.SetValues("Height", "");
    EXPECT_EQ(list.IndexOfName("Height"), -1);
    list.PutObject(1, &tag);
    EXPECT_EQ(list.IndexOfObject(&tag), 1);
    list.Move(1, 2);
    EXPECT_EQ(list.Get(2), "noseparator");
    // The object pointer moved along with its string.
    EXPECT_EQ(list.GetObject(2), &tag);

    TCVAnsiStringList copy;
    copy.Add("old");
    list.SetLineBreak("\n");
    list.SetNameValueSeparator(':');
    // Replaces the old entries and takes over the objects, the line break and the separator as
    // well.
    copy.Assign(list);
    EXPECT_EQ(Entries(copy), Entries(list));
    EXPECT_EQ(copy.GetObject(2), &tag);
    EXPECT_EQ(copy.LineBreak(), "\n");
    EXPECT_EQ(copy.NameValueSeparator(), ':');
}

TEST(AnsiStringList, StreamsAndFiles)
{
    QBuffer buffer;
    buffer.setData("skip|one\r\ntwo");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Loading starts at the stream's current position; the first five bytes, "skip|", are left
    // out.
    buffer.seek(5);
    TCVAnsiStringList list;
    list.LoadFromStream(buffer);
    EXPECT_EQ(Entries(list), (std::vector<QByteArray>{"one", "two"}));

    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    list.SaveToStream(out);
    EXPECT_EQ(out.data(), QByteArray("one\r\ntwo\r\n"));

    QTemporaryDir dir;
    const QString path = dir.path() + "/list.txt";
    list.SaveToFile(path);
    EXPECT_EQ(ReadAll(path), QByteArray("one\r\ntwo\r\n"));
    TCVAnsiStringList again;
    again.Add("kept");
    // The failed load must leave the entry added before it in place.
    EXPECT_THROW(again.LoadFromFile(dir.path() + "/missing.txt"), EFileError);
    EXPECT_EQ(Entries(again), std::vector<QByteArray>{"kept"});
    again.LoadFromFile(path);
    EXPECT_EQ(Entries(again), Entries(list));
}

TEST(AnsiTextFiles, WriterCreatesFoldersAndReaderReadsLines)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a/b/c/lines.txt";
    {
        // The folders a, b and c do not exist yet. Close is not called: leaving the block destroys
        // the writer, and that completes the file before it is read.
        TCVAnsiTextFileWriter writer(path);
        writer.WriteLine("first \xE4");
        writer.WriteLine("");
        writer.WriteLine("last");
    }
    EXPECT_EQ(ReadAll(path), QByteArray("first \xE4\r\n\r\nlast\r\n"));

    TCVAnsiTextFileReader reader(path);
    std::vector<QByteArray> lines;
    while (!reader.Eof())
        lines.push_back(reader.ReadLine());
    EXPECT_EQ(lines, (std::vector<QByteArray>{"first \xE4", "", "last"}));
    // Three lines have been read, so the next one has index 3, which is out of bounds.
    EXPECT_EQ(ErrorText([&] { reader.ReadLine(); }), "List index out of bounds (3)");
}

TEST(AnsiTextFiles, InterruptedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/keep.txt";
    {
        TCVAnsiTextFileWriter writer(path);
        writer.WriteLine("old");
        writer.Close();
    }
    try {
        TCVAnsiTextFileWriter writer(path);
        writer.WriteLine("half");
        // The writer is destroyed while the exception unwinds and before any Close. Its text must
        // then be dropped, whereas a writer that leaves its block normally keeps what it wrote.
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadAll(path), QByteArray("old\r\n"));
    // No second file, such as a half-written one, stays listed beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.txt"});
}
