/*
 * Exercises brush packages, ZIP archives of variant files and tip pictures, from export through
 * reading to import. MakeLibrary sets up a small user library in a temporary profile;
 * ExportBrushPackage takes variants from it by index, and ImportBrushFile or ImportBrushPackage
 * writes them back to the brush folder. The fixture replaces the question and notification
 * callbacks with recorders, so that tests can answer and inspect them. Archives that an export
 * would not produce are made with WriteBrushPackage or libzip directly. The library learns of
 * files written behind its back through Brushes.Reload, which has to come before they are looked
 * up.
 */
#include "presets/BrushImportExport.h"

#include "AbrTestSupport.h"
#include "BrushImportTestSupport.h"

#include "presets/BrushXMLFileParser.h"
#include "presets/PresetJpegLib.h"

#include <QDirIterator>

#include <zip.h>

namespace {

class BrushImportExportTest : public BrushImportFixture
{
protected:
    void SetUp() override
    {
        BrushImportFixture::SetUp();
        // Answer is read when the question comes up, so a test can change it between two imports.
        BrushImportServices.Confirm = [this](const QString& text) {
            Questions.append(text);
            return Answer;
        };
        // Caption, icon number and lines are joined with a bar, which lets one string comparison
        // cover the whole notification.
        BrushImportServices.ShowNotification = [this](const QString& caption, int32_t icon, const QStringList& lines) {
            Notifications.append(caption + "|" + QString::number(icon) + "|" + lines.join("|"));
        };
        QDir().mkpath(m_Dir.path() + "/out");
    }

    QString Package(const QString& name = "paket.pbv") const { return m_Dir.path() + "/out/" + name; }

    // The user category "Kohle" with its icon: "Weich", a captured-tip
    // variant painting with the tip "Spitze", and "Hart", a circular one.
    void MakeLibrary()
    {
        // The tip has to exist first, because the variant Weich stores its id. A failing ASSERT in
        // here leaves this helper, not the test that called it.
        ASSERT_TRUE(Tips.AddItem(TCVCapturedLibrary::CreateItem("Spitze", 6, 5), TipPixels().data()));
        ASSERT_TRUE(EnsureCategoryFolder(Root(), "Kohle", 121));
        const TCVBrushKeys keys = TCVBrushKeys::FromPaintCore();
        TCVBrushSettings s;
        InitBrushSettings(s);
        s.BrushType = keys.IndexOfCategory("CAPTURED");
        s.Captured = int32_t(Tips.GetItemId(Tips.IndexOfName("Spitze")));
        s.Size = 33;
        ASSERT_TRUE(WriteBrushVariantXml(Root() + "/Kohle/Weich.xml", "Weich", s));
        // Starts again from the defaults; otherwise Hart would inherit the captured type and the
        // tip of Weich.
        InitBrushSettings(s);
        s.Size = 12;
        ASSERT_TRUE(WriteBrushVariantXml(Root() + "/Kohle/Hart.xml", "Hart", s));
        Brushes.Reload(false);
        ASSERT_EQ(Brushes.GetCategoryCount(), 1);
    }
    static std::vector<uint8_t> TipPixels()
    {
        // A gradient of 6 x 5 pixels whose highest value is 5 * 40 + 4 * 10 = 240, so nothing
        // wraps around. It has no hard edges, which suits the trip through a JPEG.
        std::vector<uint8_t> p;
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x)
                p.push_back(uint8_t(x * 40 + y * 10));
        return p;
    }
    int32_t Variant(const QString& name) const { return Brushes.IndexOfVariant(0, name); }

    // Lists the whole temporary folder, not just the brush folder, so that a file written
    // elsewhere in it is noticed.
    QStringList Files() const
    {
        QStringList files;
        QDirIterator it(m_Dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(m_Dir.path()).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    // The raw entry names (as stored) and the comment of a package.
    static QList<QByteArray> RawNames(const QString& path, QByteArray* comment = nullptr)
    {
        // The names are copied into byte arrays because libzip owns the strings and frees them
        // with the archive. An archive that cannot be opened gives an empty list.
        QList<QByteArray> names;
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (archive == nullptr)
            return names;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
            names.append(QByteArray(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW)));
        if (comment != nullptr) {
            int length = 0;
            const char* text = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
            *comment = QByteArray(text, length);
        }
        // Closes the archive without writing anything back.
        zip_discard(archive);
        return names;
    }

    QStringList Questions;
    QStringList Notifications;
    bool Answer = false;
};

TEST_F(BrushImportExportTest, AnExportedPackageImportsWithItsTipPaired)
{
    MakeLibrary();
    ASSERT_TRUE(ExportBrushPackage(Package(), 0, Variant("Weich")));
    // The second export goes to the same path and adds to the package instead of replacing it.
    ASSERT_TRUE(ExportBrushPackage(Package(), 0, Variant("Hart")));
    QByteArray comment;
    // Names are stored with a backslash between category and file. Hart paints with a circular tip
    // and therefore has no picture.
    EXPECT_EQ(RawNames(Package(), &comment),
              (QList<QByteArray> {"Kohle\\Weich.xml", "Kohle\\Weich.jpg", "Kohle\\Hart.xml"}));
    EXPECT_TRUE(comment.startsWith("Created with Corvenna Studio 2.0\r\n"));

    // The tip travels as a grey, non-progressive JPEG.
    TCVPackageContents contents;
    ASSERT_TRUE(ReadBrushPackage(ReadBytes(Package()), contents));
    ASSERT_EQ(contents.Entries.size(), 3u);
    const QByteArray& jpeg = contents.Entries[1].Data;
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");  // a baseline frame, not a progressive one
    ASSERT_GT(frame, 0);
    EXPECT_EQ(jpeg.indexOf("\xFF\xC2"), -1);
    // The component count follows the marker (2 bytes), the segment length (2), the precision (1),
    // the height (2) and the width (2), so it is at offset 9.
    EXPECT_EQ(int(jpeg[frame + 9]), 1);  // one component: grey

    // Into an empty profile: the variants, a new category with its icon, and
    // the tip imported under the picture's name.
    ASSERT_TRUE(DeleteFolderTree(Root()));
    // The files were deleted directly, so the library has to be read again before it stops knowing
    // the category.
    Brushes.Reload(false);
    QStringList list;
    ASSERT_TRUE(ImportBrushFile(Package(), &list));
    EXPECT_EQ(list, (QStringList {"Weich", "Hart"}));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(Root() + "/Kohle.jpg"));
    // The imported tip is named after the picture Weich.jpg, not after the tip Spitze it was
    // exported from, and Captured must point to this new tip.
    const int32_t tip = Tips.IndexOfName("Weich");
    ASSERT_GE(tip, 0);
    EXPECT_EQ(ReadVariant("Kohle/Weich.xml").Captured, int32_t(Tips.GetItemId(tip)));
    EXPECT_EQ(ReadVariant("Kohle/Weich.xml").Size, 33);
    TCVTipBuffer pixels;
    Tips.LoadTip(tip, pixels);
    ASSERT_EQ(pixels.Width * pixels.Height, 30);
    const std::vector<uint8_t> expected = TipPixels();
    // JPEG is lossy, so the grey values may differ by up to 8.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(pixels.Pixels[i], expected[i], 8) << i;
    // A variant without a picture gets an empty tip name: no tip.
    EXPECT_EQ(ReadVariant("Kohle/Hart.xml").Captured, 0);
    // Reads the stored text itself. The fallback "missing" tells a key that is absent from one
    // that is there but empty.
    TBrushFileParser parser(Root() + "/Kohle/Hart.xml", true);
    EXPECT_EQ(parser.ReadString("general-parameters", "general-captured", "missing"), "");
}

TEST_F(BrushImportExportTest, ExistingVariantsAskBeforeTheyAreOverwrittenAndKeepTheirName)
{
    MakeLibrary();
    ASSERT_TRUE(ExportBrushPackage(Package(), 0, Variant("Hart")));
    // The content is no brush file at all, so finding it unchanged later proves that the import
    // did not write.
    WriteBytes(Root() + "/Kohle/Hart.xml", "changed by the user");

    Answer = false;
    QStringList list;
    ASSERT_TRUE(ImportBrushPackage(Package(), list));
    // Declining is not an error: the import returns true and just leaves the variant out of the
    // list.
    EXPECT_TRUE(list.isEmpty());
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_EQ(Questions[0], "Eine Variante mit diesem Namen ist schon vorhanden.\rSoll diese überschrieben werden?");
    EXPECT_EQ(ReadBytes(Root() + "/Kohle/Hart.xml"), "changed by the user");

    Answer = true;
    ASSERT_TRUE(ImportBrushPackage(Package(), list));
    EXPECT_EQ(list, QStringList {"Hart"});
    QString name;
    // Size 12 comes from the package. The name stays Hart without a suffix, because the variant
    // being replaced does not count as holding it.
    EXPECT_EQ(ReadVariant("Kohle/Hart.xml", &name).Size, 12);
    EXPECT_EQ(name, "Hart");
}

TEST_F(BrushImportExportTest, ANameTakenInTheCategoryChangesOnlyInsideTheFile)
{
    MakeLibrary();
    TCVBrushSettings s;
    InitBrushSettings(s);
    ASSERT_TRUE(WriteBrushVariantXml(m_Dir.path() + "/other/Andere.xml", "Weich", s));
    // The file name Andere.xml is free, so there is nothing to ask about, but the name inside the
    // file is taken by Weich. The category in capitals is still matched with Kohle when names are
    // compared.
    const QByteArray archive =
        WriteBrushPackage({}, {{"KOHLE\\Andere.xml", ReadBytes(m_Dir.path() + "/other/Andere.xml")}}, "c");
    ASSERT_FALSE(archive.isEmpty());
    WriteBytes(Package(), archive);
    QStringList list;
    ASSERT_TRUE(ImportBrushPackage(Package(), list));
    EXPECT_EQ(list, QStringList {"Weich (Kopie-1)"});
    EXPECT_TRUE(Questions.isEmpty());
    QString name;
    ReadVariant("KOHLE/Andere.xml", &name);
    EXPECT_EQ(name, "Weich (Kopie-1)");
}

TEST_F(BrushImportExportTest, ADamagedArchiveIsReportedAndImportsNothing)
{
    const QByteArray good = WriteBrushPackage({}, {{"Kat\\a.xml", "<x/>"}}, "c");
    QByteArray cut = good.left(good.size() / 2);
    QByteArray flipped = good;
    // A local ZIP header takes 30 bytes and the name Kat\a.xml another 9, so byte 40 lies behind
    // both and the name stays intact.
    flipped[40] = char(flipped[40] ^ 0x5A);
    for (const QByteArray& bytes : {QByteArray("PK\x03\x04 not really"), cut, flipped, QByteArray()}) {
        // Emptied for each input, so that the comparison below proves exactly one message per
        // damaged file.
        Errors.clear();
        WriteBytes(Package("kaputt.PBV"), bytes);
        QStringList list;
        EXPECT_FALSE(ImportBrushFile(Package("kaputt.PBV"), &list));
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(Errors, QStringList {"Die Datei \"kaputt.PBV\" ist beschädigt und kann daher nicht geöffnet werden."});
    }
    // The brush folder is not even created when the archive cannot be read.
    EXPECT_FALSE(QFileInfo::exists(Root()));
}

TEST_F(BrushImportExportTest, EntryNamesAreTakenOnlyAsCategoryAndFile)
{
    // A name is taken when it has exactly two parts, split by either kind of slash, and ends in
    // xml or jpg in upper or lower case. Characters such as < > ? * are removed first:
    // K<a>t\v?.xml becomes Kat and v.xml, and *.xml is left as .xml. Drive letters, leading
    // slashes, dot-dot parts and blank or empty categories are refused.
    const struct
    {
        const char* name;
        const char* category;  // nullptr: refused
        const char* file;
    } cases[] = {
        {"Kat\\v.xml", "Kat", "v.xml"},
        {"Kat/v.XML", "Kat", "v.XML"},
        {"Kat/t.Jpg", "Kat", "t.Jpg"},
        {"K<a>t\\v?.xml", "Kat", "v.xml"},
        {"v.xml", nullptr, nullptr},
        {"Kat\\v.png", nullptr, nullptr},
        {"a\\b\\v.xml", nullptr, nullptr},
        {"..\\v.xml", nullptr, nullptr},
        {"Kat\\..", nullptr, nullptr},
        {"\\Kat\\v.xml", nullptr, nullptr},
        {"/etc/v.xml", nullptr, nullptr},
        {"C:\\v.xml", nullptr, nullptr},
        {"C:x\\v.xml", nullptr, nullptr},
        {"Kat\\\\v.xml", nullptr, nullptr},
        {"Kat\\", nullptr, nullptr},
        {" \\v.xml", nullptr, nullptr},
        {"Kat\\*.xml", "Kat", ".xml"},
    };
    for (const auto& c : cases) {
        QString category;
        QString file;
        const bool taken = SplitPackageEntryName(QString::fromUtf8(c.name), category, file);
        EXPECT_EQ(taken, c.category != nullptr) << c.name;
        // The second condition keeps a null pointer out of the comparisons when a name was taken
        // against expectation.
        if (taken && c.category != nullptr) {
            EXPECT_EQ(category, c.category) << c.name;
            EXPECT_EQ(file, c.file) << c.name;
        }
    }
}

TEST_F(BrushImportExportTest, HostileEntriesWriteNothingOutsideTheBrushFolder)
{
    TCVBrushSettings s;
    InitBrushSettings(s);
    ASSERT_TRUE(WriteBrushVariantXml(m_Dir.path() + "/v.xml", "V", s));
    const QByteArray xml = ReadBytes(m_Dir.path() + "/v.xml");
    // The file served as a template and has to go, or it would appear in the list from Files
    // below.
    QFile::remove(m_Dir.path() + "/v.xml");
    std::vector<TCVPackageNewEntry> entries;
    // All eight entries carry the same valid variant, so the name alone decides. Kat\gut.xml is
    // the one that passes, and it is listed as V, the name inside the file.
    for (const char* name : {"..\\evil.xml", "..\\..\\evil.xml", "/tmp/evil.xml", "C:\\evil.xml", "top.xml",
                             "Kat\\..\\..\\evil.xml", "Kat\\gut.xml", "Kat\\bild.png"})
        entries.push_back({QString::fromLatin1(name), xml});
    WriteBytes(Package(), WriteBrushPackage({}, entries, "c"));
    QStringList list;
    ASSERT_TRUE(ImportBrushPackage(Package(), list));
    EXPECT_EQ(list, QStringList {"V"});
    // Seven entries are refused, yet there is one message, and the import as a whole still returns
    // true.
    EXPECT_EQ(Errors, QStringList {"Die Variante kann nicht erstellt werden."});
    EXPECT_EQ(Files(), (QStringList {"out/paket.pbv", "profile/Corvenna Studio/2.0/Brushes/Kat.jpg",
                                     "profile/Corvenna Studio/2.0/Brushes/Kat/gut.xml"}));
}

TEST_F(BrushImportExportTest, OversizedEntriesAndTooManyEntriesAreRefused)
{
    TCVPackageContents contents;
    const QByteArray small = WriteBrushPackage({}, {{"Kat\\a.xml", QByteArray(MaxPackageXmlSize, ' ')}}, "c");
    // The limit is inclusive: an entry of exactly this size is read, one byte more is refused.
    EXPECT_TRUE(ReadBrushPackage(small, contents));
    const QByteArray bomb = WriteBrushPackage({}, {{"Kat\\a.xml", QByteArray(MaxPackageXmlSize + 1, ' ')}}, "c");
    // The spaces shrink to under 10000 bytes, so the refusal below must come from the unpacked
    // size and not from the size of the archive.
    EXPECT_LT(bomb.size(), 10000);
    EXPECT_FALSE(ReadBrushPackage(bomb, contents));
    // contents still held the entry of the previous read; a failed read leaves it empty.
    EXPECT_TRUE(contents.Entries.empty());
    std::vector<TCVPackageNewEntry> many;
    // Runs up to and including the limit, which makes one entry too many. Removing the last one
    // below gives the largest accepted number. The .txt names count although such files are not
    // imported.
    for (int32_t i = 0; i <= MaxPackageEntries; ++i)
        many.push_back({QString("Kat\\%1.txt").arg(i), "x"});
    EXPECT_FALSE(ReadBrushPackage(WriteBrushPackage({}, many, "c"), contents));
    many.pop_back();
    EXPECT_TRUE(ReadBrushPackage(WriteBrushPackage({}, many, "c"), contents));
}

TEST_F(BrushImportExportTest, NamesAreStoredInWindows1252AndReadBack)
{
    TCVBrushSettings s;
    InitBrushSettings(s);
    ASSERT_TRUE(EnsureCategoryFolder(Root(), "Größen", 121));
    ASSERT_TRUE(WriteBrushVariantXml(Root() + "/Größen/Weiß.xml", "Weiß", s));
    Brushes.Reload(false);
    ASSERT_TRUE(ExportBrushPackage(Package(), 0, 0));
    // The literal is split after \xDF because the following e is a hexadecimal digit and would
    // become part of the escape.
    EXPECT_EQ(RawNames(Package()), QList<QByteArray> {"Gr\xF6\xDF" "en\\Wei\xDF.xml"});
    // A name marked as UTF-8 reads as UTF-8.
    TCVPackageContents contents;
    ASSERT_TRUE(ReadBrushPackage(ReadBytes(Package()), contents));
    ASSERT_EQ(contents.Entries.size(), 1u);
    EXPECT_EQ(contents.Entries[0].Category, "Größen");
    EXPECT_EQ(contents.Entries[0].FileName, "Weiß.xml");
    int error = 0;
    QDir().mkpath(m_Dir.path() + "/out");
    // The archive is built with libzip itself so that the entry can be marked as UTF-8.
    zip_t* archive = zip_open(QFile::encodeName(Package("utf8.pbv")).constData(), ZIP_CREATE, &error);
    ASSERT_NE(archive, nullptr);
    // The last argument 0 tells libzip not to free the buffer. The data are read as late as
    // zip_close, so the buffer must live until then; a string literal does.
    zip_source_t* source = zip_source_buffer(archive, "x", 1, 0);
    ASSERT_GE(zip_file_add(archive, "Größen/Weiß.jpg", source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(archive), 0);
    ASSERT_TRUE(ReadBrushPackage(ReadBytes(Package("utf8.pbv")), contents));
    ASSERT_EQ(contents.Entries.size(), 1u);
    EXPECT_EQ(contents.Entries[0].FileName, "Weiß.jpg");
}

TEST_F(BrushImportExportTest, ExportingAddsToAPackageAndLeavesUnknownTipsOut)
{
    MakeLibrary();
    // The tip of "Weich" is gone: no picture for it.
    ASSERT_TRUE(Tips.AddItem(TCVCapturedLibrary::CreateItem("Zweite", 2, 2), TipPixels().data()));
    ASSERT_TRUE(Tips.DeleteItem(Tips.IndexOfName("Spitze")));
    // The package already has an entry for Weich. The export replaces its data and keeps its
    // place, and the entry of the other category stays untouched.
    WriteBytes(Package(), WriteBrushPackage({}, {{"Kohle\\Weich.xml", "old"}, {"Andere\\x.xml", "keep"}}, "c"));
    ASSERT_TRUE(ExportBrushPackage(Package(), 0, Variant("Weich")));
    EXPECT_EQ(RawNames(Package()), (QList<QByteArray> {"Kohle\\Weich.xml", "Andere\\x.xml"}));
    TCVPackageContents contents;
    ASSERT_TRUE(ReadBrushPackage(ReadBytes(Package()), contents));
    EXPECT_NE(contents.Entries[0].Data, "old");
    EXPECT_EQ(contents.Entries[1].Data, "keep");
    // A package that is no archive is not replaced.
    WriteBytes(Package("bad.pbv"), "not a package");
    EXPECT_FALSE(ExportBrushPackage(Package("bad.pbv"), 0, 0));
    // The export fails and leaves the bytes as they were, so a file that merely has the name of a
    // package is not lost.
    EXPECT_EQ(ReadBytes(Package("bad.pbv")), "not a package");
    EXPECT_EQ(Errors, QStringList {"Die Variante kann nicht erstellt werden."});
}

TEST_F(BrushImportExportTest, ImportDispatchesByExtension)
{
    WriteBytes(Package("set.abr"), AbrFileV12(1, {TTestAbrBrush()}));
    WriteBytes(Package("set.txt"), AbrFileV12(1, {TTestAbrBrush()}));
    const QByteArray archive = WriteBrushPackage({}, {{"Kat\\a.xml", "<x/>"}}, "c");
    WriteBytes(Package("klein.pbv"), archive);
    QStringList list;
    // Without a list the import is refused before it does anything: the later import of the same
    // file still gets the plain default name, without a suffix.
    EXPECT_FALSE(ImportBrushFile(Package("set.abr"), nullptr));
    EXPECT_FALSE(ImportBrushFile(Package("missing.pbv"), &list));
    // The content is a regular ABR file, so the refusal is due to the extension alone.
    EXPECT_FALSE(ImportBrushFile(Package("set.txt"), &list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(ImportBrushFile(Package("set.abr"), &list));
    EXPECT_TRUE(ImportBrushFile(Package("klein.pbv"), &list));
    // Both imports add to the same list. The XML of the package holds no name, so its variant is
    // listed under the file name a.
    EXPECT_EQ(list, (QStringList {"ABR-Pinsel (set)", "a"}));
}

TEST_F(BrushImportExportTest, TheResultNamesTheNewVariantsOrWarns)
{
    ShowImportResult({});
    ShowImportResult({"Eins", "Zwei (Satz)"});
    // An empty result gives the warning with icon 2. Otherwise the heading is one line and the
    // names together form a second one, separated by carriage returns.
    EXPECT_EQ(Notifications,
              (QStringList {"Warnung|2|Es wurden keine neuen Varianten importiert.",
                            "Information|1|Es wurden folgende neue Varianten importiert:| - Eins\r - Zwei (Satz)"}));
}

TEST_F(BrushImportExportTest, CategoryFoldersGetTheirIconOnlyWhenNew)
{
    MakeLibrary();
    // A new category the library does not know: folder and icon 121.
    ASSERT_TRUE(EnsureCategoryFolder(Root(), "Neu\\e", 121));
    TCVJpegPicture picture;
    QString error;
    // The backslash was removed from Neu\e, so folder and icon are called Neue. The icon is a
    // colour picture of 24 x 24 pixels.
    ASSERT_TRUE(DecodeJpeg(ReadBytes(Root() + "/Neue.jpg"), false, 10000, picture, error));
    EXPECT_EQ(picture.Width, 24);
    EXPECT_EQ(picture.Height, 24);
    EXPECT_EQ(picture.Channels, 3);
    // 120 and 121 are different pictures, and a number without a picture gives an empty result.
    EXPECT_NE(CategoryIconResource(120), CategoryIconResource(121));
    EXPECT_TRUE(CategoryIconResource(122).isEmpty());
    // The library's variant move into a new category prepares it the same way.
    ASSERT_TRUE(Brushes.MoveVariant(0, Variant("Hart"), -1, "Umzug"));
    EXPECT_TRUE(QFileInfo::exists(Root() + "/Umzug.jpg"));
    EXPECT_TRUE(QFileInfo::exists(Root() + "/Umzug/Hart.xml"));
    // A category the library knows (its folder is gone): no icon.
    ASSERT_TRUE(QFile::remove(Root() + "/Kohle.jpg"));
    // There is no Reload after this, which is why the library still knows the category when its
    // folder is made again.
    ASSERT_TRUE(DeleteFolderTree(Root() + "/Kohle"));
    ASSERT_TRUE(EnsureCategoryFolder(Root(), "Kohle", 121));
    EXPECT_FALSE(QFileInfo::exists(Root() + "/Kohle.jpg"));
    // An existing folder stays as it is.
    QDir().mkpath(Root() + "/Da");
    // Da was made without the library, but an existing folder is enough to leave the icon out.
    ASSERT_TRUE(EnsureCategoryFolder(Root(), "Da", 120));
    EXPECT_FALSE(QFileInfo::exists(Root() + "/Da.jpg"));
    // A folder that cannot be made: file error 10004 for the name.
    WriteBytes(m_Dir.path() + "/file", "x");
    // The parent is a regular file, so no folder can be created below it. The error names the
    // category and not the path.
    EXPECT_FALSE(EnsureCategoryFolder(m_Dir.path() + "/file", "Kat", 121));
    EXPECT_EQ(FileErrors, std::vector<int32_t> {10004});
    EXPECT_EQ(FileErrorNames, QStringList {"Kat"});
}

} // namespace
