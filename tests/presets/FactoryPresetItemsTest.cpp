// Renaming and deleting items of the factory libraries keeps the change in the
// user's folder: the factory folder may be read-only or shared by every user.

#include "presets/CapturedLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GenericPresetLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"

#include "PresetTestSupport.h"

#include <QDirIterator>
#include <QMap>

#include <functional>
#include <memory>

namespace {

QByteArray FloatBytes(float v)
{
    char b[4];
    qToLittleEndian<float>(v, b);
    return QByteArray(b, 4);
}

// A library file of the tag and version with one item a name, every item of
// the same data.
using TItemBytes = std::function<QByteArray(const QString& name)>;
QByteArray LibraryFile(const char* tag, uint8_t version, const TItemBytes& item, const QStringList& names)
{
    QByteArray data = MakePresetFileHeader(tag, version, static_cast<int32_t>(names.size()));
    for (const QString& name : names)
        data += item(name);
    return data;
}

QByteArray GreyItem(const QString& name)
{
    QByteArray pixels;
    for (int i = 0; i < 16; ++i)
        pixels.append(static_cast<char>(40 + 13 * i));
    return Int32Bytes(4) + Int32Bytes(4) + MakePresetNameField(name) + pixels;
}

QByteArray ShapeItem(const QString& name)
{
    QByteArray data = MakePresetNameField(name) + Int32Bytes(3);
    for (float v : {-1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f})
        data += FloatBytes(v);
    return data;
}

QByteArray StampItem(const QString& name)
{
    QByteArray data = MakePresetNameField(name);
    for (int32_t v : {8, 8, 4, 4, 0})
        data += Int32Bytes(v);
    for (int i = 0; i < 8 * 8 * 4; ++i)
        data.append(static_cast<char>(i * 7));
    return data;
}

QByteArray GradientItem(const QString& name)
{
    QByteArray data;
    data.append('\0');
    data.append(QByteArray(2, '\0'));  // angle
    data.append('\2');
    data += Int32Bytes(1) + MakePresetNameField(name) + QByteArray(GradientPreviewBytes, '\x40');
    data.append('\0');
    for (float v : {0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f})
        data += FloatBytes(v);
    return data;
}

struct TKindCase
{
    const char* What;
    QString Folder;
    QString DefaultFile;
    QString Extension;
    QString UserFile;  // where renamed factory items go
    const char* Tag;
    uint8_t Version;
    TItemBytes Item;
    std::function<std::unique_ptr<TCVGenericPresetLibrary>()> Make;
    QByteArray File(const QStringList& names) const { return LibraryFile(Tag, Version, Item, names); }
};

std::vector<TKindCase> Kinds()
{
    return {
        {"papers", "Papers", "Default Papers.pap", ".pap", "Custom Papers.pap", "PA2", 30, GreyItem,
         [] { return std::make_unique<TCVPaperLibrary>(); }},
        {"captured tips", "Captured", "Default Captured.cbr", ".cbr", "Custom Captured.cbr", "CBR", 30, GreyItem,
         [] { return std::make_unique<TCVCapturedLibrary>(); }},
        {"custom shapes", "Custom Shapes", "Default Custom Shapes.cvh", ".cvh", "Custom Custom Shapes.cvh", "CVH", 1,
         ShapeItem, [] { return std::make_unique<TCVCustomShapeLibrary>(); }},
        {"image stamps", "Imagestamp", "Default Imagestamps.ims", ".ims", "Custom Imagestamps.ims", "IMS", 20,
         StampItem, [] { return std::make_unique<TCVImageStampLibrary>(); }},
        {"gradients", "Gradients", "Default Gradients.grd", ".grd", "Custom Gradients.grd", "GRD", 30, GradientItem,
         [] { return std::make_unique<TCVGradientLibrary>(); }},
    };
}

class FactoryPresetItemsTest : public PresetFolders
{
protected:
    // Every file below the folder with its bytes.
    QMap<QString, QByteArray> Snapshot(const QString& folder) const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(folder).relativeFilePath(path), ReadBytes(path));
        }
        return files;
    }
    static QStringList Names(const TCVGenericPresetLibrary& library)
    {
        QStringList names;
        for (int32_t i = 0; i < library.GetCount(); ++i)
            names << library.GetItem(i)->Name;
        return names;
    }
};

TEST_F(FactoryPresetItemsTest, RenameAndDeleteOfFactoryItemsLeaveTheFactoryFolderAlone)
{
    for (const TKindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.What);
        const QString factory = Factory(kind.Folder);
        WriteBytes(factory + "/" + kind.DefaultFile, kind.File({"Alpha", "Beta"}));
        WriteBytes(factory + "/sub/Extra" + kind.Extension, kind.File({"Gamma", "Delta"}));
        const QMap<QString, QByteArray> before = Snapshot(factory);
        ASSERT_EQ(before.size(), 2);

        std::unique_ptr<TCVGenericPresetLibrary> library = kind.Make();
        library->Reload();
        ASSERT_EQ(Names(*library), (QStringList {"Alpha", "Beta", "Gamma", "Delta"}));
        ASSERT_TRUE(library->RenameItem(0, "Renamed"));
        EXPECT_EQ(library->GetItem(0)->Name, "Renamed");
        ASSERT_TRUE(library->DeleteItem(2));
        EXPECT_EQ(Snapshot(factory), before);
        // The renamed item is whole in the user's file, under its new name.
        EXPECT_EQ(ReadBytes(User(kind.Folder) + "/" + kind.UserFile), kind.File({"Renamed"}));

        // What the painter sees after the next start: the user's items behind
        // the factory's, the deleted and the renamed factory items gone.
        library = kind.Make();
        library->Reload();
        EXPECT_EQ(Names(*library), (QStringList {"Beta", "Delta", "Renamed"}));
        // The last item of the factory default file stays.
        EXPECT_FALSE(library->DeleteItem(0));
        // Renaming a renamed item changes the user's file only.
        ASSERT_TRUE(library->RenameItem(2, "Again"));
        EXPECT_EQ(ReadBytes(User(kind.Folder) + "/" + kind.UserFile), kind.File({"Again"}));
        ASSERT_TRUE(library->DeleteItem(1));
        library->Reload();
        EXPECT_EQ(Names(*library), (QStringList {"Beta", "Again"}));
        EXPECT_EQ(Snapshot(factory), before);
        EXPECT_TRUE(FileErrors.empty());
    }
}

TEST_F(FactoryPresetItemsTest, AFailedRenameHidesNothing)
{
    WriteBytes(Factory("Papers") + "/Default Papers.pap", PaperFileBytes({{"Canvas", 2, 2, {}}, {"Rough", 2, 2, {}}}));
    // The user's file of new papers is of another version: nothing is added to it.
    const QString userFile = User("Papers") + "/Custom Papers.pap";
    const QByteArray foreign = PaperFileBytes({{"Mine", 2, 2, {}}}, "PA2", 31);
    WriteBytes(userFile, foreign);
    TCVPaperLibrary library;
    library.Reload();
    ASSERT_EQ(library.GetCount(), 2);
    EXPECT_FALSE(library.RenameItem(1, "Smooth"));
    EXPECT_EQ(FileErrors, std::vector<int32_t> {10001});
    EXPECT_EQ(FileErrorNames, QStringList {"Custom Papers.pap"});
    EXPECT_EQ(library.GetItem(1)->Name, "Rough");
    EXPECT_EQ(ReadBytes(userFile), foreign);
    EXPECT_FALSE(QFile::exists(library.RemovedFactoryListFile()));
    library.Reload();
    EXPECT_EQ(Names(library), (QStringList {"Canvas", "Rough"}));
}

TEST_F(FactoryPresetItemsTest, AnEditedCopyOfAFactoryItemIsStillTakenOutByItsStoredName)
{
    WriteBytes(Factory("Papers") + "/Default Papers.pap", PaperFileBytes({{"Canvas", 2, 2, {}}, {"Rough", 2, 2, {}}}));
    TCVPaperLibrary library;
    library.Reload();
    // An editor hands back its copy of the item under the name it shows.
    const TCVPresetItem& old = *library.GetItem(1);
    auto copy = std::make_unique<TCVPaperItem>();
    copy->Name = "Shown";
    copy->FileName = old.FileName;
    copy->Offset = old.Offset;
    ASSERT_TRUE(library.ReplaceItem(1, std::move(copy)));
    ASSERT_TRUE(library.DeleteItem(1));
    library.Reload();
    EXPECT_EQ(Names(library), QStringList {"Canvas"});
}

TEST_F(FactoryPresetItemsTest, TheListOfRemovedItemsKeepsOnlyWellFormedEntries)
{
    const QString longest(254, QChar('n'));
    const QByteArray text = QByteArray("a.pap\tOne\r\n")      // a line end of another system
                            + "a.pap\tOne\n"                   // repeated
                            + "no tab\n"                       // no name
                            + "a.pap\tx\ty\n"                  // two tabs
                            + "\tName\n"                       // no file
                            + "a.pap\t\n"                      // no name
                            + "../a.pap\tUp\n"                 // outside the folder
                            + "/abs.pap\tAbsolute\n"           // absolute
                            + "sub/./a.pap\tDot\n"             // not a clean path
                            + "sub/a.pap\t50%25 %09tab\n"      // escaped percent and tab
                            + "b.pap\t" + longest.toUtf8() + "\n"
                            + "b.pap\t" + longest.toUtf8() + "n\n"  // too long for a name
                            + "c.pap\tNul%00\n"                // a zero can never be in a name
                            + QByteArray("\xff\xfe\x00\x01", 4);
    const std::vector<TCVRemovedFactoryItem> expected = {
        {"a.pap", "One"}, {"sub/a.pap", "50% \ttab"}, {"b.pap", longest}};
    const std::vector<TCVRemovedFactoryItem> parsed = ParseRemovedFactoryItems(text);
    EXPECT_EQ(parsed, expected);
    // Line ends, tabs and percent signs in names survive writing.
    const std::vector<TCVRemovedFactoryItem> odd = {{"x y/a.pap", "line\nend\r%41\t"}, {"a.pap", "One"}};
    EXPECT_EQ(ParseRemovedFactoryItems(FormatRemovedFactoryItems(odd)), odd);

    // A damaged list hides just what its good lines name, ignoring case.
    WriteBytes(Factory("Papers") + "/Default Papers.pap",
               PaperFileBytes({{"Canvas", 2, 2, {}}, {"Rough", 2, 2, {}}, {"Fine", 2, 2, {}}}));
    WriteBytes(User("Papers") + "/Removed factory items.txt",
               QByteArray("\x00\x01garbage\n", 10) + "Default Papers.pap\trough\n" + "Default Papers.pap\n");
    TCVPaperLibrary library;
    library.Reload();
    EXPECT_EQ(Names(library), (QStringList {"Canvas", "Fine"}));
}

} // namespace
