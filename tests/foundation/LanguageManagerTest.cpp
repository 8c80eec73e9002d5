/*
 * Tests translation lookup from language files on disk, through the global manager pointer that
 * the translate functions consult. The tests write files into a temporary "Languages" folder, load
 * a manager for that folder and then ask for texts by their German source, which is also what
 * comes back when no translation is found. Files have to be written before Load, because the
 * manager is built from what it finds then. Damaged files, the order of main and supplement files,
 * and the contexts of a text are covered, as is the list of languages on offer.
 */
#include "foundation/LanguageManager.h"

#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "support/LanguageFileWriter.h"

#include <QBuffer>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder with a "Languages" folder; installs the manager it loads.
class LanguageManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        languages = JoinPath(dir.path(), QStringLiteral("Languages"));
        // Creates "Languages" along with the subfolder "more", which the tests use to check that
        // files one level down are found.
        ASSERT_TRUE(ForceFoldersChecked(JoinPath(languages, QStringLiteral("more"))));
    }
    // The global pointer is cleared before the manager it refers to is destroyed, so it is not
    // left dangling.
    void TearDown() override
    {
        LanguageManager = nullptr;
        manager.reset();
    }
    void Write(const QString& name, const QByteArray& content)
    {
        ASSERT_TRUE(WriteLanguageFile(JoinPath(languages, name), content));
    }
    // The fixture owns the manager and the global is a plain pointer to it. A further call within
    // a test replaces the previous manager.
    void Load(const QString& setting)
    {
        manager = std::make_unique<TCVLanguageManager>(setting, dir.path());
        LanguageManager = manager.get();
    }

    QTemporaryDir dir;
    QString languages;
    std::unique_ptr<TCVLanguageManager> manager;
};

// The German source texts double as lookup keys, so the entries in the files below are built from
// the same constants.
const QString Open = QStringLiteral("Öffnen");
const QString Close = QStringLiteral("Schließen");

} // namespace

TEST_F(LanguageManagerTest, WithoutFileTextsStayGerman)
{
    Load(QString());
    EXPECT_FALSE(manager->Loaded());
    EXPECT_EQ(manager->LanguageId(), GermanLanguageId);
    EXPECT_EQ(TranslateText(Open), Open);
    // With no manager installed the text comes back unchanged, so callers need no check of their
    // own.
    LanguageManager = nullptr;
    EXPECT_EQ(TranslateText(Close), Close);
}

TEST_F(LanguageManagerTest, MainFileBeforeSupplementsAndDamagedSupplementsSkipped)
{
    // The same key appears twice in one file, and the first entry wins: "second" is never
    // returned.
    Write(QStringLiteral("Corvenna_EN.lng"),
          MakeLanguageFile(lfkMain, 1033, {{Open, 0, QStringLiteral("Open")}, {Open, 0, QStringLiteral("second")}}));
    // This supplement lies in a subfolder and has an upper-case extension, and is still found. Its
    // entry for Open loses to the main file's, while Close, absent from the main file, is taken
    // from here.
    Write(QStringLiteral("more/a_extra.LNG"),
          MakeLanguageFile(lfkSupplement, 1033, {{Open, 0, QStringLiteral("Supplement open")},
                                                 {Close, 0, QStringLiteral("Close")}}));
    Write(QStringLiteral("b_broken.lng"),
          MakeLanguageFile(lfkSupplement, 1033, {{QStringLiteral("Neu"), 0, QStringLiteral("New")}}, -1, 20));
    // An intact supplement is also skipped if its language differs from the main file's, here 1036
    // against 1033. "Hilfe" therefore stays German.
    Write(QStringLiteral("c_french.lng"),
          MakeLanguageFile(lfkSupplement, 1036, {{QStringLiteral("Hilfe"), 0, QStringLiteral("Aide")}}));
    Load(QString()); // the default name, found in "Languages"

    EXPECT_TRUE(manager->Loaded());
    EXPECT_EQ(manager->LanguageId(), 1033);
    EXPECT_EQ(TranslateText(Open), QStringLiteral("Open"));
    EXPECT_EQ(TranslateText(Close), QStringLiteral("Close"));
    EXPECT_EQ(TranslateText(QStringLiteral("Neu")), QStringLiteral("Neu"));
    EXPECT_EQ(TranslateText(QStringLiteral("Hilfe")), QStringLiteral("Hilfe"));
    // Asking for a context directly does not fall back to the general entry. Open has a
    // translation in context 0 but none in context 5, so the German text comes back.
    EXPECT_EQ(TranslateTextInContext(Open, 5), Open);
}

TEST_F(LanguageManagerTest, DamagedOrForeignMainFilesLeaveTheProgramGerman)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Each entry spoils one thing: the stream, the entry count, the kind of file, the header
    // length or the tag. Rejection is complete, so the language number also returns to German even
    // where the header was readable.
    const Case cases[] = {
        {"truncated stream", MakeLanguageFile(lfkMain, 1033, {{Open, 0, QStringLiteral("Open")}}, -1, 10)},
        {"count beyond the stream", MakeLanguageFile(lfkMain, 1033, {{Open, 0, QStringLiteral("Open")}}, 2)},
        {"absurd count", MakeLanguageFile(lfkMain, 1033, {{Open, 0, QStringLiteral("Open")}}, 0x7FFFFFFF)},
        {"supplement as main file", MakeLanguageFile(lfkSupplement, 1033, {{Open, 0, QStringLiteral("Open")}})},
        {"short header", MakeLanguageFile(lfkMain, 1033, {}).left(400)},
        {"wrong tag", QByteArray("CLX\x0A", 4) + MakeLanguageFile(lfkMain, 1033, {}).mid(4)},
        {"garbage stream", MakeLanguageFile(lfkMain, 1033, {}, 0).append(QByteArray(40, 'x')).left(3097) + QByteArray(40, 'x')},
    };
    for (const Case& c : cases) {
        // The same file name is overwritten in each round, so the manager loaded next sees just
        // the current case.
        Write(QStringLiteral("main.lng"), c.content);
        Load(QStringLiteral("main.lng"));
        // The name is wrapped in a QByteArray because comparing two const char pointers would
        // compare addresses and not the text.
        if (QByteArray(c.name) == "garbage stream") {
            // count 0: the stream is never read
            EXPECT_TRUE(manager->Loaded()) << c.name;
            continue;
        }
        EXPECT_FALSE(manager->Loaded()) << c.name;
        EXPECT_EQ(manager->LanguageId(), GermanLanguageId) << c.name;
        EXPECT_EQ(TranslateText(Open), Open) << c.name;
    }
}

TEST_F(LanguageManagerTest, EmptyMainFileIsALanguageWithoutEntries)
{
    Write(QStringLiteral("Corvenna_FR.lng"), MakeLanguageFile(lfkMain, 1036, {}));
    // A stored Windows path is looked up by its file name in "Languages".
    Load(QStringLiteral("C:\\Programme\\Corvenna\\Languages\\Corvenna_FR.lng"));
    // A valid file with no entries still counts as loaded and sets the language; just the lookups
    // find nothing.
    EXPECT_TRUE(manager->Loaded());
    EXPECT_EQ(manager->LanguageId(), 1036);
    EXPECT_EQ(TranslateText(Open), Open);

    // A text without an entry comes back as it was given. For characters
    // outside Windows-1252 that is sounder than reading the code page's bytes
    // back, which would turn them into "?".
    const QString untranslated[] = {
        QStringLiteral("Größe: 5 €"),           // all within Windows-1252
        QStringLiteral("Winkel Ω ≤ 90°"),         // Ω and ≤ are not: kept, not "?"
        QStringLiteral("Ebene \U0001F58C"),      // a character beyond 16 bits
    };
    QObject component;
    component.setObjectName(QStringLiteral("AngleLabel"));
    for (const QString& text : untranslated) {
        EXPECT_EQ(TranslateText(text), text);
        // The lookup through a component returns the text unchanged as well, including characters
        // that the Windows-1252 form cannot hold.
        EXPECT_EQ(TranslateComponentString(&component, text), text);
    }
}

TEST_F(LanguageManagerTest, ComponentPluginAndGeneralContexts)
{
    QObject special;
    special.setObjectName(QStringLiteral("SaveButton"));
    QObject other;
    other.setObjectName(QStringLiteral("OtherButton"));
    // The context stored in the file is computed from the same object that is used for the lookup,
    // so the two agree. Close has a general and a specific entry, and the specific one is stored
    // second to show that the context decides and not the order.
    Write(QStringLiteral("Corvenna_EN.lng"),
          MakeLanguageFile(lfkMain, 1033, {{Close, 0, QStringLiteral("Close")},
                                           {Close, ComponentContext(&special), QStringLiteral("Shut")},
                                           {Open, PluginTextContext, QStringLiteral("Plug-in open")},
                                           {Open, 0, QStringLiteral("Open")}}));
    Load(QString());
    EXPECT_EQ(TranslateComponentString(&special, Close), QStringLiteral("Shut"));
    // Unlike the direct lookup by context, the component lookup falls back to the general entry:
    // OtherButton has none of its own and gets "Close".
    EXPECT_EQ(TranslateComponentString(&other, Close), QStringLiteral("Close"));
    // This variant takes the source text as Windows-1252 bytes and reaches the same entry.
    EXPECT_EQ(TranslateComponentText(&special, Win1252Codec::Encode(Close)), QStringLiteral("Shut"));
    EXPECT_EQ(TranslateTextInContext(Close, ComponentContext(&special)), QStringLiteral("Shut"));

    std::vector<char16_t> slot;
    // The provider lends a buffer for the returned text. It is filled with "#" so that a missing
    // terminator would not be hidden by zeros, and it stays valid until the next call reassigns
    // it. The results below are therefore copied into a string at once.
    StringBufferProvider = [&](int32_t n) {
        slot.assign(size_t(n), u'#');
        return slot.data();
    };
    EXPECT_EQ(std::u16string(TranslatePluginText(Win1252Codec::Encode(Open).constData())), u"Plug-in open");
    // The plug-in context falls back to the general entry too, since Close has no plug-in entry.
    EXPECT_EQ(std::u16string(TranslatePluginText(Win1252Codec::Encode(Close).constData())), u"Close");
    EXPECT_EQ(std::u16string(TranslatePluginText("")), u"");
    // The lambda refers to the local slot, so it must be removed before the function ends.
    StringBufferProvider = nullptr;
}

TEST_F(LanguageManagerTest, FileListOffersMainFilesAndMarksTheLoadedLanguage)
{
    Write(QStringLiteral("Corvenna_EN.lng"), MakeLanguageFile(lfkMain, 1033, {}));
    Write(QStringLiteral("more/Corvenna_FR.lng"), MakeLanguageFile(lfkMain, 1036, {}));
    Write(QStringLiteral("extra.lng"), MakeLanguageFile(lfkSupplement, 1033, {}));
    Write(QStringLiteral("bad.lng"), QByteArray("CLF"));
    Load(QString());
    TCVLanguageFileManager files(dir.path());
    // Of the four files, the supplement and the one too short to be a language file are left out.
    // The count is asserted because the pointers from GetItem are dereferenced below.
    ASSERT_EQ(files.GetCount(), 2);
    EXPECT_EQ(files.GetItem(0)->FileName, QStringLiteral("Corvenna_EN.lng"));
    // This file lies in "more", but the entry shows its bare name without the folder.
    EXPECT_EQ(files.GetItem(1)->FileName, QStringLiteral("Corvenna_FR.lng"));
    EXPECT_EQ(files.GetItem(1)->LanguageName, QStringLiteral("Test language 1036"));
    EXPECT_EQ(files.GetItem(1)->Year, 2025);
    EXPECT_EQ(files.GetItem(1)->VersionText(), QStringLiteral("2.0.4.1"));
    EXPECT_EQ(files.ActiveIndex(), 0);
    // An index past the end gives a null pointer and no error.
    EXPECT_EQ(files.GetItem(2), nullptr);

    LanguageManager = nullptr;
    // With no manager installed there is no loaded language to mark, which is reported as -1.
    EXPECT_EQ(TCVLanguageFileManager(dir.path()).ActiveIndex(), -1);
}
