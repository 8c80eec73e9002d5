/*
 * Tests which plug-in libraries the manager registers at start, in what order, and when the start
 * is abandoned. The tests first fill the fixture's program folder with the two mandatory libraries
 * and, where wanted, an extra plug-in. LoadFailure then runs the load and turns a thrown
 * ECVException into its message, so an empty string means success. A separate test takes the ELF
 * header of a real test plug-in and spoils one byte at a time to show which headers are refused.
 */
#include "PluginHostTestSupport.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVExceptions.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"

#include <elf.h>

#include <cstring>

namespace {

QString InternalIds(const TCVPluginDB& list)
{
    QStringList ids;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        ids << QString::fromLatin1(list.GetItem(i)->Id);
    return ids.join(QLatin1Char(' '));
}

} // namespace

class PluginStartupTest : public PluginHostFixture
{
protected:
    // The old copy is removed first because QFile::copy refuses to overwrite an existing file. A
    // failed ASSERT leaves only this function, not the calling test.
    void InstallMandatoryLibraries()
    {
        for (const QString& name : {DialogManagerLibraryName, StandardPluginLibraryName}) {
            const QString target = m_Program + QLatin1Char('/') + name;
            QFile::remove(target);
            ASSERT_TRUE(QFile::copy(QStringLiteral(CORVENNA_PROGRAM_DIR "/") + name, target)) << name.toStdString();
        }
    }
    QString LoadFailure()
    {
        try {
            m_Manager->LoadPlugins();
        } catch (const ECVException& error) {
            return error.Message();
        }
        return QString();
    }
};

TEST_F(PluginStartupTest, TheMandatoryLibrariesComeFirstThenThePluginFolders)
{
    InstallMandatoryLibraries();
    Install(QStringLiteral("Plug-Ins/extra.PLG"));
    EXPECT_EQ(LoadFailure(), QString());
    // One comparison covers the set, the number and the order of the plug-ins. The two internal
    // entries stand before the libraries.
    EXPECT_EQ(InternalIds(m_Manager->Plugins()),
              QStringLiteral("CV_INTERNAL_CVD_READER CV_INTERNAL_CVD_WRITER VELLUMKIT_DIALOG_MANAGER "
                             "CORVENNA_STANDARD_LIBRARY TEST_PLUGIN_A TEST_PLUGIN_B"));
    const TCVPluginItem& reader = *m_Manager->Plugins().GetItem(0);
    EXPECT_EQ(reader.Flags, CV_FLAG_NOT_CACHED | CV_FLAG_INTERNAL);
    EXPECT_EQ(reader.IdHash, 0u);
    EXPECT_EQ(reader.MenuPathOrExtensions, QStringLiteral("CVD"));
    EXPECT_EQ(m_Manager->Plugins().GetItem(2)->FileName, m_Program + QStringLiteral("/Vellumkit.so"));
    // The standard library's formats depend on Qt's image plug-ins of the
    // day: it is never replayed from the cache.
    EXPECT_NE(Item("CORVENNA_STANDARD_LIBRARY")->Flags & CV_FLAG_NOT_CACHED, 0);
    EXPECT_TRUE(m_FileErrors.isEmpty());
}

TEST_F(PluginStartupTest, WithThePluginHostOffOnlyTheMandatoryLibrariesRegister)
{
    InstallMandatoryLibraries();
    Install(QStringLiteral("Plug-Ins/extra.PLG"));
    TCVPreferencesManager options;
    options.GetPreferences()->PluginHostEnabled = false;
    PreferencesManager = &options;
    // The global points at a local object, so it is reset before anything is checked. LoadFailure
    // catches ECVException, which lets the reset run after a failed load too.
    const QString failure = LoadFailure();
    PreferencesManager = nullptr;
    EXPECT_EQ(failure, QString());
    // Two internal CVD entries plus the two mandatory libraries; extra.PLG adds nothing.
    EXPECT_EQ(m_Manager->Plugins().GetCount(), 4);
}

TEST_F(PluginStartupTest, AMissingOrBrokenMandatoryLibraryStopsTheStart)
{
    struct Case
    {
        const char* name;
        std::function<void()> damage;
        QString failure;
        QStringList fileErrors;
    };
    const Case cases[] = {
        {"standard library missing", [&] { QFile::remove(m_Program + QStringLiteral("/Corvenna.so")); },
         QStringLiteral("Corvenna.so"), {}},
        {"dialog manager no library",
         [&] {
             QFile file(m_Program + QStringLiteral("/Vellumkit.so"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("not a library");
         },
         QStringLiteral("Vellumkit.so"), {QStringLiteral("10007 Vellumkit.so")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an undamaged program folder, so the fixture is rebuilt by hand. The
        // framework's own TearDown ends the last case.
        TearDown();
        SetUp();
        InstallMandatoryLibraries();
        c.damage();
        EXPECT_EQ(LoadFailure(), c.failure);
        // A missing file leaves this list empty, while a file that exists but is no library also
        // reports 10007.
        EXPECT_EQ(m_FileErrors, c.fileErrors);
    }
}

TEST(PluginImageTest, OnlySharedObjectsOfThisProcessKindAreLoadable)
{
    QFile library(QStringLiteral(CORVENNA_TEST_PLUGIN_DIR "/TestPlugin.PLG"));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    const QByteArray original = library.read(sizeof(Elf64_Ehdr));
    // The untouched header must pass first, otherwise the refusals below would prove nothing.
    ASSERT_TRUE(IsLoadablePluginImage(reinterpret_cast<const uint8_t*>(original.constData()), size_t(original.size())));
    struct Case
    {
        const char* name;
        size_t offset;
        uint8_t value;
    };
    // e_type and e_machine are 16-bit fields. In a little-endian header the byte at the field's
    // offset is the low one, so a single byte turns ET_DYN (3) into ET_EXEC (2).
    const Case cases[] = {
        {"magic", 1, 'X'},
        {"32-bit class", EI_CLASS, ELFCLASS32},
        {"big-endian", EI_DATA, ELFDATA2MSB},
        {"ELF version", EI_VERSION, 2},
        {"executable", offsetof(Elf64_Ehdr, e_type), ET_EXEC},
        {"other machine", offsetof(Elf64_Ehdr, e_machine), EM_386},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray header = original;
        header[qsizetype(c.offset)] = char(c.value);
        EXPECT_FALSE(IsLoadablePluginImage(reinterpret_cast<const uint8_t*>(header.constData()), size_t(header.size())));
    }
    EXPECT_FALSE(IsLoadablePluginImage(reinterpret_cast<const uint8_t*>(original.constData()), sizeof(Elf64_Ehdr) - 1));
}
