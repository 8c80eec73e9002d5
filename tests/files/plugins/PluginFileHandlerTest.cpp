/*
 * Checks how plug-in file formats travel from registration into the filter strings of the open and
 * save dialogs. The first tests drive the format table on its own. The later ones call the
 * registration block's operations, fetched by slot number, and then read the plug-in list and
 * format table behind m_Manager. Those operations take no host argument, so they depend on shared
 * state that SetUp prepares first: the manager's open flag and the fields of
 * PluginLoaderStaticData.
 */
#include "PluginHostTestSupport.h"

#include "files/plugins/PluginFileHandler.h"
#include "files/plugins/PluginRegisterBlock.h"
#include "foundation/LanguageManager.h"

TEST(PluginFileHandlerTest, SplitExtensionsKeepsEveryPartAsItStands)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        QStringList parts;
    };
    const Case cases[] = {
        {"", ".", {}},
        {"PNG", ".", {".PNG"}},
        {"JPG,JPEG", ".", {".JPG", ".JPEG"}},
        {"A, B", ".", {".A", ". B"}},     // a blank after the comma stays
        {"A,,B", ".", {".A", ".", ".B"}}, // an empty part gives the prefix alone
        {"A,", "", {"A"}},                // a trailing comma adds nothing
    };
    for (const Case& c : cases) {
        // The list starts with a leftover entry, so a split that only appended would fail, most
        // plainly for the empty text, which must give an empty list.
        QStringList parts {QStringLiteral("stale")};
        TCVPluginFileHandler::SplitExtensions(QString::fromLatin1(c.text), QString::fromLatin1(c.prefix), parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(PluginFileHandlerTest, FormatsKeepThreeExtensionsAndMergeIntoAllFormats)
{
    TCVPluginFileHandler table;
    // Four extensions meet a limit of three, so D is dropped and the save filter below ends at
    // *.C. Being writable, this format stays out of the open filter.
    table.AddFormat(QStringLiteral("Four"), QStringLiteral("A,B,C,D"), TCVPluginFileHandler::fdWritable, 5);
    table.AddFormat(QStringLiteral("PNG"), QStringLiteral("PNG"), TCVPluginFileHandler::fdReadable, 6);
    table.AddFormat(QStringLiteral("JPEG"), QStringLiteral("JPG,JPEG"), TCVPluginFileHandler::fdReadable, 7);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Item(0).ExtensionCount, 3);
    EXPECT_EQ(table.Item(0).PluginIndex, 5);

    const QString all = TranslateText(QStringLiteral("Alle Formate|*"));
    TCVFileDialogFilter open {all + QStringLiteral(".cvd|CVD|*.cvd")};
    TCVFileDialogFilter save {QStringLiteral("CVD|*.cvd")};
    table.AddDialogFilters(&open, &save);
    // The translated entry ends in a star, which the merged patterns replace; left(size - 1) cuts
    // it off here too. JPEG was added after PNG but its patterns come first, and *.cvd stays last.
    // The separate entries at the end keep table order.
    EXPECT_EQ(open.Filter, all.left(all.size() - 1) + QStringLiteral("*.JPG;*.JPEG;*.PNG;*.cvd|CVD|*.cvd|PNG|*.PNG|JPEG|*.JPG;*.JPEG"));
    EXPECT_EQ(save.Filter, QStringLiteral("CVD|*.cvd|Four|*.A;*.B;*.C"));
    table.AddDialogFilters(nullptr, nullptr);  // missing dialogs are skipped

    EXPECT_EQ(DialogFilterToQt(save.Filter), QStringLiteral("CVD (*.cvd);;Four (*.A *.B *.C)"));
    // Filter indexes count from 1, so the second entry gives 2; a text that matches no entry falls
    // back to 1.
    EXPECT_EQ(QtFilterIndex(save.Filter, QStringLiteral("Four (*.A *.B *.C)")), 2);
    EXPECT_EQ(QtFilterIndex(save.Filter, QStringLiteral("gone")), 1);
}

// The real registration block over the test host's list.
class PluginRegistrationTest : public PluginHostFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because m_Manager is used right after it. The pending flags
        // are static data and would otherwise carry over from an earlier test.
        PluginHostFixture::SetUp();
        m_Block = BuildRegistrationBlock();
        m_Manager->SetRegistrationOpen(1);
        PluginLoaderStaticData.SetPendingFlagBits(0);
        PluginLoaderStaticData.LibraryFileName = QStringLiteral("/lib/test.PLG");
    }
    void TearDown() override
    {
        std::free(m_Block);
        PluginHostFixture::TearDown();
    }
    template<class F>
    F Op(int32_t slot)
    {
        // The slot yields an untyped operation, so F has to be the signature belonging to that
        // slot; the cast checks nothing.
        return reinterpret_cast<F>(CVPluginBlockOperation(m_Block, slot));
    }
    CVPluginBlockHeader* m_Block = nullptr;
};

TEST_F(PluginRegistrationTest, LoadersAndSaversEnterTheListAndTheFormatTable)
{
    auto loader = Op<CVRegisterFileLoaderFunc>(CV_REGISTER_FILE_LOADER);
    auto saver = Op<CVRegisterFileSaverFunc>(CV_REGISTER_FILE_SAVER);
    auto setFlags = Op<CVRegisterSetFlagsFunc>(CV_REGISTER_SET_FLAGS);
    // Flags are set before anything registers. The saver comes after the loader and still carries
    // both, so the second call adds to the first and the loader's registration does not use them
    // up.
    EXPECT_EQ(setFlags(8), 0);
    EXPECT_EQ(setFlags(1), 0);
    EXPECT_EQ(loader("L", reinterpret_cast<const CVChar16*>(u"Name"), reinterpret_cast<const CVChar16*>(u"X,Y")),
              CV_BYTE_DONE);
    EXPECT_EQ(saver("S", reinterpret_cast<const CVChar16*>(u"Name"), reinterpret_cast<const CVChar16*>(u"X"), 15),
              CV_BYTE_DONE);
    const TCVPluginDB& list = m_Manager->Plugins();
    const TCVPluginItem& saved = *list.GetItem(list.IndexOfId("S"));
    EXPECT_EQ(saved.Kind, CV_KIND_FILE_SAVER);
    // 15 is binary 1111; the three low bits are kept, which leaves 7.
    EXPECT_EQ(saved.SaveCapabilities, 7);
    EXPECT_EQ(saved.Flags, CV_FLAG_RESIDENT | CV_FLAG_NOTIFICATIONS);
    EXPECT_EQ(saved.FileName, QStringLiteral("/lib/test.PLG"));
    ASSERT_EQ(m_Manager->FileHandler().Count(), 2);
    EXPECT_EQ(m_Manager->FileHandler().Item(0).Direction, TCVPluginFileHandler::fdReadable);
    EXPECT_EQ(m_Manager->FileHandler().Item(0).PluginIndex, list.IndexOfId("L"));
    EXPECT_EQ(m_Manager->FileHandler().Item(1).PluginIndex, list.IndexOfId("S"));
}

TEST_F(PluginRegistrationTest, BadOrLateRegistrationsAreRefusedWithoutATrace)
{
    auto loader = Op<CVRegisterFileLoaderFunc>(CV_REGISTER_FILE_LOADER);
    auto filter = Op<CVRegisterFilterFunc>(CV_REGISTER_FILTER);
    auto about = Op<CVRegisterAboutFunc>(CV_REGISTER_ABOUT);
    const auto* name = reinterpret_cast<const CVChar16*>(u"N");
    // No element is zero, so the search for the end of the text has to give up at a limit within
    // these 40000 units.
    std::vector<CVChar16> unterminated(40000, 'x');
    const std::string longId(300, 'i');
    ASSERT_EQ(loader("FIRST", name, name), CV_BYTE_DONE);
    const int32_t before = m_Manager->Plugins().GetCount();
    struct Case
    {
        const char* what;
        std::function<uint8_t()> call;
    };
    // The cases run in this order and build on FIRST being registered. For the doubled about call
    // only the second status counts; the last case reopens registration so that the filter below
    // is accepted.
    const Case cases[] = {
        {"same id again", [&] { return loader("FIRST", name, name); }},
        {"null id", [&] { return loader(nullptr, name, name); }},
        {"empty id", [&] { return loader("", name, name); }},
        {"id over 255 bytes", [&] { return loader(longId.c_str(), name, name); }},
        {"text without end", [&] { return loader("LONG", unterminated.data(), name); }},
        {"about for an unknown id", [&] { return about("NOBODY", name); }},
        {"about twice", [&] { about("FIRST", name); return about("FIRST", name); }},
        {"after registration closed", [&] {
             m_Manager->SetRegistrationOpen(0);
             const uint8_t status = filter("LATE", name, name, 16);
             m_Manager->SetRegistrationOpen(1);
             return status;
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), CV_BYTE_REFUSED) << c.what;
    EXPECT_EQ(m_Manager->Plugins().GetCount(), before);
    EXPECT_EQ(m_Manager->FileHandler().Count(), 1);
    // Layer formats are cut to four bits.
    ASSERT_EQ(filter("F", name, name, 16), CV_BYTE_DONE);
    // 16 is binary 10000, so its four low bits are 0. The excess bit is dropped silently and the
    // registration still succeeds.
    EXPECT_EQ(m_Manager->Plugins().GetItem(m_Manager->Plugins().IndexOfId("F"))->LayerFormats, 0);
}
