/*
 * Tests the paper texture library: reading .pap files, looking up grain, adjusting the working
 * paper, adding papers to the user file and drawing previews. Files are built byte by byte and
 * placed in the factory or user folder; Reload lists their papers and SetActiveIndex makes one the
 * source of the grain. Reported error numbers and file names collect in the fixture, so tests
 * clear them between cases. Adds that are meant to break off run in a forked child, after which
 * the parent checks the user file and its folder. The preview test fills in its item by hand.
 */
#include "presets/PaperLib.h"

#include "PresetTestSupport.h"

#include <QBuffer>
#include <QDirIterator>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PaperLibTest : public PresetFolders
{
protected:
    std::unique_ptr<TCVPaperLibrary> LoadOne(const TTestPaper& paper)
    {
        // The file must be in place before Reload, and Reload must run before SetActiveIndex,
        // since index 0 exists only once the list is filled.
        WriteBytes(Factory("Papers") + "/Default Papers.pap", PaperFileBytes({paper}));
        auto library = std::make_unique<TCVPaperLibrary>();
        library->Reload();
        library->SetActiveIndex(0);
        return library;
    }
};

TEST_F(PaperLibTest, GrainWrapsEveryCanvasPositionOntoThePaper)
{
    // With an empty pixel list the test paper gets a pattern: the pixel at x, y is (x + 3 * y) &
    // 255. Unequal sides reveal swapped width and height.
    auto library = LoadOne({"Grid", 100, 50, {}});
    ASSERT_EQ(library->GetPaperBuffer().Width, 100);
    ASSERT_EQ(library->GetPaperBuffer().Height, 50);
    struct Case {
        int32_t x, y, column, row;
    };
    // Each case gives a canvas position and the paper pixel it must land on. For 150, 60 on the
    // 100 x 50 paper that is column 50, row 10, so the grain is 50 + 30 = 80. The last case takes
    // the two ends of the 32-bit range: 2147483647 leaves 47 in steps of 100, and -2147483648
    // leaves 2 in steps of 50, so negating the position or adding to it must not overflow.
    const Case cases[] = {
        {150, 60, 50, 10},            // the documented example
        {0, 0, 0, 0},        {-1, -1, 99, 49},       // negative positions wrap like positive ones
        {24999, -24999, 99, 1},                      // the table's ends
        {25000, 25000, 0, 0},  {-25000, -25001, 0, 49},  // beyond the table
        {2147483647, -2147483647 - 1, 47, 2},
    };
    for (const Case& c : cases) {
        const uint8_t expected = static_cast<uint8_t>((c.column + 3 * c.row) & 255);
        EXPECT_EQ(library->GetGrain(c.x, c.y), expected) << c.x << "," << c.y;
    }
    // A row read in one go equals the single reads, across the paper's edge.
    std::vector<uint8_t> row(250);
    // The row covers x from -120 to 129, so it crosses the paper's edge at -100, 0 and 100 and
    // begins in the middle of a repeat.
    library->GetGrainRow(-120, 7, 250, row.data());
    for (int32_t i = 0; i < 250; ++i)
        ASSERT_EQ(row[static_cast<size_t>(i)], library->GetGrain(-120 + i, 7)) << i;
}

TEST_F(PaperLibTest, WithoutAWorkingPaperTheGrainIsNeutral)
{
    TCVPaperLibrary library;
    // Nothing has been loaded or chosen here, and a lookup still has to give a value.
    EXPECT_EQ(library.GetGrain(5, -7), TCVPaperLibrary::NeutralGrain);
    auto loaded = LoadOne({"Grid", 8, 8, {}});
    // The pixel at 1, 1 is 1 + 3 = 4. This makes sure that the neutral value further down comes
    // from the emptied paper and not from the pattern.
    ASSERT_NE(loaded->GetGrain(1, 1), TCVPaperLibrary::NeutralGrain);
    QFile::remove(Factory("Papers") + "/Default Papers.pap");
    // Changing a setting rebuilds the working paper from the file, not from memory, which is why
    // the missing file shows at this point.
    loaded->SetInvert(true);  // the file is gone: the working paper empties
    EXPECT_TRUE(loaded->GetPaperBuffer().IsEmpty());
    EXPECT_EQ(loaded->GetGrain(1, 1), TCVPaperLibrary::NeutralGrain);
}

TEST_F(PaperLibTest, AdjustmentsAreAppliedFromTheStoredPixelsEachTime)
{
    auto library = LoadOne({"Grid", 100, 100, {}});
    // 100 * 0.01 would be a single pixel; a side is held at 2 or more.
    library->SetScale(0.01f);
    EXPECT_EQ(library->GetPaperBuffer().Width, 2);
    EXPECT_EQ(library->GetPaperBuffer().Height, 2);
    // Had the shrunken buffer been scaled again, the lost pixels could not come back. Width 100
    // shows that the stored paper is the source.
    library->SetScale(1.0f);
    EXPECT_EQ(library->GetPaperBuffer().Width, 100);

    // At 99, 99 the pattern gives 396 & 255 = 140, so the inverted grain is 115. It also shows
    // that nothing of the earlier scaling is left in the pixels.
    library->SetInvert(true);
    for (int32_t y : {0, 13, 99})
        for (int32_t x : {0, 41, 99})
            EXPECT_EQ(library->GetGrain(x, y), 255 - ((x + 3 * y) & 255));

    // Selecting the active paper again keeps the settings.
    library->SetActiveIndex(0);
    EXPECT_TRUE(library->Invert());
}

TEST_F(PaperLibTest, ChoosingAnotherPaperResetsTheAdjustments)
{
    WriteBytes(Factory("Papers") + "/Default Papers.pap", PaperFileBytes({{"A", 4, 4, {}}, {"B", 4, 4, {}}}));
    TCVPaperLibrary library;
    library.Reload();
    library.SetActiveIndex(0);
    library.SetContrast(100);
    library.SetBrightness(-20);
    // At this scale a side of the 4 x 4 paper doubles, so the width of 4 at the end shows that the
    // buffer was rebuilt and not just the settings reset.
    library.SetScale(2.0f);
    library.SetActiveIndex(1);
    EXPECT_EQ(library.Contrast(), 0);
    EXPECT_EQ(library.Brightness(), 0);
    EXPECT_EQ(library.Scale(), 1.0f);
    EXPECT_EQ(library.GetPaperBuffer().Width, 4);
}

TEST(PaperToneTable, SpreadsOrPullsAroundTheMiddleAndShifts)
{
    struct Case {
        int32_t contrast, brightness, index, tone;
    };
    // Contrast 256 doubles the distance from 128: index 100 is 28 below and lands 56 below, at 72.
    // Contrast -256 pulls both ends to 128. Brightness is added afterwards and the result held to
    // 0..255, so 250 + 10 gives 255. In the last case 72 * (1 + 100 / 256) is about 100, and 128 +
    // 100 + 5 = 233. Index 127 lands on 128, not on the 126 that doubling alone gives, so the
    // table fixes that step as well.
    const Case cases[] = {
        {256, 0, 0, 0},     {256, 0, 255, 255},  {256, 0, 128, 128}, {256, 0, 100, 72},
        {256, 0, 126, 124}, {256, 0, 127, 128},  {-256, 0, 0, 128},  {-256, 0, 255, 128},
        {0, 10, 250, 255},  {0, -10, 5, 0},      {0, 0, 77, 77},     {100, 0, 0, 0},
        {100, 5, 200, 233},
    };
    for (const Case& c : cases) {
        uint8_t tone[256];
        BuildPaperToneTable(c.contrast, c.brightness, tone);
        EXPECT_EQ(tone[c.index], c.tone) << c.contrast << " " << c.brightness << " " << c.index;
    }
}

TEST_F(PaperLibTest, ItemsAreHeightThenWidthThenNameThenPixels)
{
    // Height comes before width. Swapping them would still give six pixels and a file that loads,
    // so just the checks on unequal sides can tell.
    QByteArray data = MakePresetFileHeader("PA2", 30, 1) + Int32Bytes(2) + Int32Bytes(3) + MakePresetNameField("Tall");
    data += QByteArray("\x01\x02\x03\x04\x05\x06", 6);
    WriteBytes(Factory("Papers") + "/Default Papers.pap", data);
    TCVPaperLibrary library;
    library.Reload();
    ASSERT_EQ(library.GetCount(), 1);
    EXPECT_EQ(library.GetPaperItem(0)->Height, 2);
    EXPECT_EQ(library.GetPaperItem(0)->Width, 3);
    // 8 bytes of file header, 8 for the two sizes and a name field of fixed length 510: the pixels
    // start at byte 526.
    EXPECT_EQ(library.GetPaperItem(0)->Offset, 8 + 8 + 510);
    library.SetActiveIndex(0);
    // Pixels are stored row by row, so row 1 of a paper 3 wide begins with the fourth byte.
    EXPECT_EQ(library.GetGrain(0, 1), 4);
    EXPECT_EQ(library.GetGrain(2, 0), 3);
}

TEST_F(PaperLibTest, DamagedFilesKeepTheWholePapersBeforeTheDamageAndAreReportedByName)
{
    const QByteArray good = PaperFileBytes({{"Good", 4, 4, {}}});
    const QByteArray twoPapers = PaperFileBytes({{"One", 4, 4, {}}, {"Two", 4, 4, {}}});
    struct Case {
        const char* what;
        QByteArray data;
        const char* error;
        QStringList kept;  // of the damaged file
    };
    // The oversized paper claims 100000 * 100000 bytes, a product that does not fit in 32 bits, so
    // the length check needs wider arithmetic. mid(8) strips a file's header so that its items can
    // follow a header with another count. In the last case Cut claims 10000 pixel bytes; reading
    // stops there and the Good behind it is not looked for.
    const Case cases[] = {
        {"truncated pixels", twoPapers.left(twoPapers.size() - 1), "runs past the end", {"One"}},
        {"oversized paper", MakePresetFileHeader("PA2", 30, 1) + Int32Bytes(100000) + Int32Bytes(100000)
                                + MakePresetNameField("Huge") + QByteArray(16, 'x'),
         "runs past the end", {}},
        {"zero width", MakePresetFileHeader("PA2", 30, 1) + Int32Bytes(4) + Int32Bytes(0)
                           + MakePresetNameField("Flat") + QByteArray(16, 'x'),
         "has the size 0 x 4", {}},
        {"negative height", MakePresetFileHeader("PA2", 30, 1) + Int32Bytes(-4) + Int32Bytes(-4)
                                + MakePresetNameField("Neg") + QByteArray(16, 'x'),
         "has the size", {}},
        {"count beyond the file", MakePresetFileHeader("PA2", 30, 1000000) + twoPapers.mid(8), "runs past the end",
         {"One", "Two"}},
        {"negative count", MakePresetFileHeader("PA2", 30, -1) + good.mid(8), "negative item count", {}},
        {"name cut short", good.left(8 + 8 + 100), "name runs past the end", {}},
        // What an interrupted add of an older version left behind, then a later add after it.
        {"junk counted", MakePresetFileHeader("PA2", 30, 3) + twoPapers.mid(8) + Int32Bytes(100) + Int32Bytes(100)
                             + MakePresetNameField("Cut") + QByteArray(50, 'x') + good.mid(8),
         "runs past the end", {"One", "Two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The intact factory paper takes index 0, so the names collected from 1 on belong to the
        // damaged file. It also shows that damage in one file leaves another alone.
        WriteBytes(Factory("Papers") + "/Default Papers.pap", good);
        WriteBytes(User("Papers") + "/Broken.pap", c.data);
        UnknownErrors.clear();
        UnknownErrorFiles.clear();
        TCVPaperLibrary library;
        // With the startup flag set, a damaged file still has to be reported without ending the
        // program.
        library.SetStartupFlag(true);
        library.Reload();
        QStringList names;
        for (int32_t i = 1; i < library.GetCount(); ++i)
            names << library.GetItem(i)->Name;
        EXPECT_EQ(library.GetItem(0)->Name, "Good");
        EXPECT_EQ(names, c.kept);
        // Previews and items are matched by index, so a paper dropped halfway must not leave a
        // preview behind.
        EXPECT_EQ(library.PreviewImages().Images.size(), size_t(library.GetCount()));
        // One report per damaged file, with number 5, however many papers were lost.
        EXPECT_EQ(UnknownErrors, std::vector<int32_t>{5});
        EXPECT_EQ(UnknownErrorFiles, QStringList {"Broken.pap"});
        EXPECT_FALSE(EndedTheProgram);
        EXPECT_FALSE(library.LoadFromFile(User("Papers") + "/Broken.pap"));
        EXPECT_TRUE(library.LastError().contains(c.error)) << library.LastError().toStdString();
    }
}

TEST_F(PaperLibTest, FilesOfAnotherKindAreSkippedSilently)
{
    const QByteArray good = PaperFileBytes({{"Good", 4, 4, {}}});
    WriteBytes(Factory("Papers") + "/Default Papers.pap", good);
    // A different tag, a different version and a file that stops after its header are not treated
    // as damage: they add no papers and report no error. The last one counts a paper in its
    // header, yet a bare header is skipped as well.
    WriteBytes(Factory("Papers") + "/Tag.pap", PaperFileBytes({{"X", 2, 2, {}}}, "PA1"));
    WriteBytes(Factory("Papers") + "/Version.pap", PaperFileBytes({{"X", 2, 2, {}}}, "PA2", 31));
    WriteBytes(Factory("Papers") + "/Header.pap", good.left(8));
    TCVPaperLibrary library;
    library.Reload();
    EXPECT_EQ(library.GetCount(), 1);
    EXPECT_TRUE(UnknownErrors.empty());
}

TEST_F(PaperLibTest, AddItemAppendsToTheUserFileWithoutLosingIt)
{
    TCVPaperLibrary library;
    // Six bytes fit both papers, 3 x 2 and 2 x 3.
    const std::vector<uint8_t> pixels(6, 9);
    // No user file exists yet, so the first add creates it with its header and the second has to
    // raise the count and append.
    ASSERT_TRUE(library.AddItem(TCVPaperLibrary::CreateItem("First", 3, 2), pixels.data()));
    ASSERT_TRUE(library.AddItem(TCVPaperLibrary::CreateItem("Second", 2, 3), pixels.data()));
    // A name already present writes nothing and still answers true.
    ASSERT_TRUE(library.AddItem(TCVPaperLibrary::CreateItem("first", 1, 1), pixels.data()));
    const QByteArray file = ReadBytes(User("Papers") + "/Custom Papers.pap");
    // The count is still 2 after the third call, because names are compared without regard to
    // case.
    EXPECT_EQ(file.left(8), MakePresetFileHeader("PA2", 30, 2));
    // Each item takes 8 bytes of sizes, 510 of name and 6 of pixels, so the file has 8 + 2 * 524 =
    // 1056 bytes.
    EXPECT_EQ(file.size(), 8 + 2 * (8 + 510 + 6));

    library.Reload();
    ASSERT_EQ(library.GetCount(), 2);
    EXPECT_EQ(library.GetPaperItem(1)->Name, "Second");

    // A user file of another kind is left alone.
    WriteBytes(User("Papers") + "/Custom Papers.pap", PaperFileBytes({{"X", 2, 2, {}}}, "PA2", 29));
    EXPECT_TRUE(library.AddItem(TCVPaperLibrary::CreateItem("Third", 3, 2), pixels.data()));
    EXPECT_EQ(ReadBytes(User("Papers") + "/Custom Papers.pap"), PaperFileBytes({{"X", 2, 2, {}}}, "PA2", 29));
    WriteBytes(User("Papers") + "/Custom Papers.pap", QByteArray("PA2", 3));
    EXPECT_FALSE(library.AddItem(TCVPaperLibrary::CreateItem("Fourth", 3, 2), pixels.data()));
}

// A user library of two papers, and what an add must leave when it fails.
class PaperAddFaultTest : public PaperLibTest
{
protected:
    void SetUp() override
    {
        // The base class prepares the folders that the lines below write to, so it has to run
        // first.
        PaperLibTest::SetUp();
        WriteBytes(Factory("Papers") + "/Default Papers.pap", PaperFileBytes({{"Factory", 4, 4, {}}}));
        TCVPaperLibrary library;
        const std::vector<uint8_t> pixels(64 * 64, 7);
        ASSERT_TRUE(library.AddItem(TCVPaperLibrary::CreateItem("Mine 1", 64, 64), pixels.data()));
        ASSERT_TRUE(library.AddItem(TCVPaperLibrary::CreateItem("Mine 2", 64, 64), pixels.data()));
        // The exact bytes after two good adds. The tests compare with them, and some put them back
        // between rounds.
        m_Before = ReadBytes(UserFile());
        ASSERT_EQ(m_Before.left(8), MakePresetFileHeader("PA2", 30, 2));
    }

    QString UserFile() const { return User("Papers") + "/Custom Papers.pap"; }

    // Adds a side x side paper in a child process; prepare runs in the child
    // first. Answers the child's wait status.
    pid_t StartAdd(int32_t side, const std::function<void()>& prepare)
    {
        // The child gets a copy of the parent's memory, so its library cannot affect the parent's
        // and just the files are shared. The pid is returned at once; the caller has to check it
        // for a failed fork and wait for the child.
        const pid_t child = ::fork();
        if (child == 0) {
            prepare();
            TCVPaperLibrary library;
            const std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, 200);
            const bool added = library.AddItem(TCVPaperLibrary::CreateItem("Big", side, side), pixels.data());
            // _Exit skips destructors and exit handlers, which would otherwise let the child clean
            // up things that the parent still uses. 10 means added, 11 means refused.
            std::_Exit(added ? 10 : 11);
        }
        return child;
    }

    // The library reads as before; a later add works and keeps every item.
    void ExpectTheLibraryAsItWas()
    {
        // Hidden files are listed too, so a temporary file left behind by a broken add is noticed.
        QStringList files;
        for (QDirIterator it(User("Papers"), QDir::Files | QDir::Hidden); it.hasNext();)
            files << it.next();
        EXPECT_EQ(files, QStringList {UserFile()});
        // This reload may report an error, because one caller leaves a damaged item at the end of
        // the file. Just the list counts here.
        UnknownErrors.clear();
        TCVPaperLibrary library;
        library.Reload();
        // The factory paper and the two user papers.
        ASSERT_EQ(library.GetCount(), 3);
        // Cleared again so that the last check covers the add and the reload after it: once a
        // paper has been added, the file must read without an error.
        UnknownErrors.clear();
        const std::vector<uint8_t> pixels(16, 1);
        ASSERT_TRUE(library.AddItem(TCVPaperLibrary::CreateItem("Mine 3", 4, 4), pixels.data()));
        library.Reload();
        QStringList names;
        for (int32_t i = 0; i < library.GetCount(); ++i)
            names << library.GetItem(i)->Name;
        EXPECT_EQ(names, QStringList({"Factory", "Mine 1", "Mine 2", "Mine 3"}));
        EXPECT_TRUE(UnknownErrors.empty());
    }

    QByteArray m_Before;
};

TEST_F(PaperAddFaultTest, AnAddOnAFullFileSystemLeavesTheLibraryAsItWas)
{
    // The file size limit stands for the full disk (it holds for root too);
    // the signal it raises is ignored so that the write fails instead.
    const int64_t limit = m_Before.size() + 600 * 600 / 2;
    const pid_t child = StartAdd(600, [limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must end by itself. A signal would mean that it died instead of reporting the
    // failed write.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 11) << "the add did not fail";
    EXPECT_EQ(ReadBytes(UserFile()), m_Before);
    ExpectTheLibraryAsItWas();
}

TEST_F(PaperAddFaultTest, AnAddKilledWhileWritingLeavesTheLibraryAsItWas)
{
    // The child is killed once a file it writes in the user folder has grown
    // by a megabyte, well before the 64 MB paper is whole.
    const QByteArray folder = QFile::encodeName(User("Papers"));
    bool killed = false;
    // The kill depends on timing: the child may finish before its file is seen at the right size,
    // so a few attempts are allowed.
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        const pid_t child = StartAdd(8000, [] {});
        ASSERT_GT(child, 0);
        // Linux lists a process's open files here as links. Looking at them finds the file being
        // written whatever name it has.
        const QByteArray fds = "/proc/" + QByteArray::number(child) + "/fd";
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0 && !killed) {
            QDir listing(QString::fromLatin1(fds));
            for (const QString& fd : listing.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
                const QByteArray link = fds + '/' + QFile::encodeName(fd);
                char target[4096];
                // readlink adds no terminating zero, so the returned length is used to build the
                // name.
                const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
                // stat follows the link to the open file itself, which gives its current size
                // while the child is still writing.
                struct stat info {};
                if (length <= 0 || QByteArray(target, length).left(folder.size()) != folder
                    || ::stat(link.constData(), &info) != 0)
                    continue;
                // The lower bound proves that writing is well under way, the upper one that the
                // 64000000 pixel bytes are not complete yet. Outside this window a kill would
                // prove nothing.
                if (info.st_size > m_Before.size() + (1 << 20) && info.st_size < 8000 * 8000) {
                    ::kill(child, SIGKILL);
                    killed = true;
                    break;
                }
            }
        }
        if (killed) {
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));
        } else {
            // Without a kill the add may have gone through, so the old file is put back before the
            // next attempt.
            QFile::remove(UserFile());
            WriteBytes(UserFile(), m_Before);
        }
    }
    ASSERT_TRUE(killed) << "the add always ended before the kill";
    // The old file must be unchanged to the byte, not merely readable.
    EXPECT_EQ(ReadBytes(UserFile()), m_Before);
    ExpectTheLibraryAsItWas();
}

TEST_F(PaperAddFaultTest, AnAddAfterTheJunkOfAnOlderVersionLeavesTheJunkOut)
{
    // An add interrupted by an older version: part of an item behind the
    // counted ones, or counted but cut short.
    const QByteArray cut = Int32Bytes(100) + Int32Bytes(100) + MakePresetNameField("Cut") + QByteArray(50, 'x');
    QByteArray counted = m_Before + cut;
    // Bytes 4 to 7 of the header hold the count, raised here from 2 to 3 so that the cut item is
    // included in it.
    counted.replace(4, 4, Int32Bytes(3));
    for (const QByteArray& damaged : {m_Before + cut, counted}) {
        WriteBytes(UserFile(), damaged);
        // This also adds Mine 3, so the checks below look at the file after that add.
        ExpectTheLibraryAsItWas();
        const QByteArray file = ReadBytes(UserFile());
        // The count is 3 in both variants: Mine 1, Mine 2 and Mine 3. Adding one to the stored
        // count would give 4 in the second variant.
        EXPECT_EQ(file.left(8), MakePresetFileHeader("PA2", 30, 3));
        // The two whole items keep their bytes and their place, so the new item starts where the
        // cut one stood.
        EXPECT_EQ(file.mid(8, m_Before.size() - 8), m_Before.mid(8));
        WriteBytes(UserFile(), m_Before);
    }
}

TEST_F(PaperLibTest, AddFromSelectionGreysTheSelectedPixels)
{
    TCVPaperLibrary library;
    EXPECT_FALSE(library.AddFromSelection("Nothing", nullptr));  // no document window service
    // Stands in for the document window: two pixels side by side, three bytes each.
    PresetServices.CopySelectedLayerPixels = [](void*, TCVSelectedPixels& p) {
        p.Width = 2;
        p.Height = 1;
        p.BytesPerPixel = 3;
        p.Pixels = {10, 20, 30, 40, 50, 60};
        return true;
    };
    PresetServices.ConvertPixelBuffer = [](const std::vector<uint8_t>& pixels, int64_t count, int32_t kind, bool,
                                           int32_t) {
        EXPECT_EQ(kind, 2);
        std::vector<uint8_t> grey;
        for (int64_t i = 0; i < count; ++i)
            grey.push_back(pixels[static_cast<size_t>(i) * 3 + 1]);
        return grey;
    };
    ASSERT_TRUE(library.AddFromSelection("Captured", nullptr));
    // AddFromSelection stores the paper in the user file; it has to be read back before it can be
    // chosen.
    library.Reload();
    library.SetActiveIndex(0);
    EXPECT_EQ(library.GetGrain(0, 0), 20);
    EXPECT_EQ(library.GetGrain(1, 0), 50);
}

} // namespace

namespace {

// The library's own preview routine, for the test below.
struct TPaperPreview : TCVPaperLibrary {
    using TCVPaperLibrary::CreateWorkBitmap;
    using TCVPaperLibrary::DrawPreview;
};

// Sizes are set on the item directly, which bypasses the size check made when a file is read. Zero
// and negative sides must give a white preview instead of an endless loop or a division by zero.
TEST(PaperPreviewDeathTest, APaperWithoutPixelsDrawsABlankPreviewAndEnds)
{
    // In this style the child starts the test program afresh instead of continuing from a bare
    // fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Whatever the loader lets through, the preview must end: a child that
    // loops or divides by zero is stopped and the test fails.
    for (auto [width, height] : std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {4, 0}, {0, 0}, {-3, 5}}) {
        // The alarm ends a child that hangs after 10 seconds, and death by signal does not count
        // as exit code 0. The bitmap is filled with 7 first, so a pixel that DrawPreview leaves
        // untouched differs from 255 and gives exit code 2.
        EXPECT_EXIT(
            {
                ::alarm(10);
                TPaperPreview library;
                TCVPaperItem item;
                item.Width = width;
                item.Height = height;
                QByteArray bytes(64, 'x');
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                TCVPresetStream stream(buffer, QStringLiteral("flat.pap"));
                QImage bitmap = library.CreateWorkBitmap();
                bitmap.fill(7);
                library.DrawPreview(item, stream, bitmap);
                for (int32_t y = 0; y < bitmap.height(); ++y)
                    for (int32_t x = 0; x < bitmap.width(); ++x)
                        if (bitmap.constScanLine(y)[x] != 255)
                            std::exit(2);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << width << " x " << height;
    }
}

} // namespace
