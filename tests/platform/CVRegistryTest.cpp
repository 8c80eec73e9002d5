/*
 * Exercises a registry-like store of keys and typed values that lives in one file for the user and
 * one for the machine. The fixture points the configuration folders at fresh temporary ones, so
 * each test starts with an empty store. Tests write through one TCVRegistry and then check through
 * another object or through the raw bytes of the file. Where the bytes matter, the writing object
 * goes out of scope first, so that its changes are on disk.
 */
#include "platform/CVRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_System.isValid());
        // Must be set before a test makes a TCVRegistry or asks for its file name, as both folders
        // are found through these variables.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.path()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_System.path()));
    }

    QByteArray StoreBytes() const
    {
        QFile f(TCVRegistry::CurrentUserFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void WriteStore(const QByteArray& bytes) const
    {
        // QFile creates no folders, so this one has to exist before the open below.
        QDir().mkpath(m_Home.path() + "/Corvenna Studio");
        QFile f(TCVRegistry::CurrentUserFileName());
        // WriteOnly truncates, so a short text leaves no tail of a longer one. A failed ASSERT
        // leaves only this helper; the calling test runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_Home;
    QTemporaryDir m_System;
};

TEST_F(RegistryTest, TypedValuesSurviveTheFileAndKeepTheirTypes)
{
    {
        TCVRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Corvenna Studio\\2.0\\Dialogs\\MainWindow", true));
        EXPECT_TRUE(reg.WriteString("Name", QString::fromUtf8("Grüße \xF0\x9F\x8E\xA8")));
        EXPECT_TRUE(reg.WriteInteger("Top", -12));
        EXPECT_TRUE(reg.WriteBool("Maximized", true));
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end.
        EXPECT_TRUE(reg.WriteBinaryData("Blob", QByteArray("\x00\x01\xFF", 3)));
        reg.CloseKey();
    }
    TCVRegistry reg;
    EXPECT_TRUE(reg.KeyExists("software\\CORVENNA STUDIO\\2.0"));  // parents exist, any case
    // The backslashes at both ends do not change which key is meant.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Corvenna Studio\\2.0\\Dialogs\\MainWindow\\"));
    EXPECT_EQ(reg.ReadString("name"), QString::fromUtf8("Grüße \xF0\x9F\x8E\xA8"));
    EXPECT_EQ(reg.ReadInteger("TOP"), -12);
    EXPECT_EQ(reg.ReadBool("Maximized"), true);
    EXPECT_EQ(reg.ReadBinaryData("Blob"), QByteArray("\x00\x01\xFF", 3));
    // A value of another type is not read as this type.
    EXPECT_FALSE(reg.ReadInteger("Name").has_value());
    EXPECT_FALSE(reg.ReadString("Top").has_value());
    EXPECT_FALSE(reg.ReadInteger("Missing").has_value());
    // Opened read-only: no writes.
    EXPECT_FALSE(reg.WriteInteger("Top", 1));
}

TEST_F(RegistryTest, ObjectsOnTheSameFileShareChanges)
{
    // Both objects are open at once. If each saved a private copy, the one saved last could drop
    // the value written by the other.
    TCVRegistry a;
    TCVRegistry b;
    ASSERT_TRUE(a.OpenKey("K", true));
    a.WriteInteger("V", 1);
    ASSERT_TRUE(b.OpenKey("K", true));
    b.WriteInteger("W", 2);
    a.CloseKey();
    b.CloseKey();
    TCVRegistry c;
    ASSERT_TRUE(c.OpenKey("K", false));
    EXPECT_EQ(c.ReadInteger("V"), 1);
    EXPECT_EQ(c.ReadInteger("W"), 2);
}

TEST_F(RegistryTest, DeletesValuesAndWholeKeyTrees)
{
    TCVRegistry reg;
    ASSERT_TRUE(reg.OpenKey("A\\B\\C", true));
    reg.WriteInteger("X", 1);
    ASSERT_TRUE(reg.OpenKey("A", true));
    reg.WriteInteger("Y", 2);
    EXPECT_TRUE(reg.DeleteValue("y"));
    EXPECT_FALSE(reg.ValueExists("Y"));
    // The result tells whether something was removed, so a second delete of the same value is
    // false.
    EXPECT_FALSE(reg.DeleteValue("Y"));
    EXPECT_FALSE(reg.OpenKey("Missing", false));
    // Removes B together with C below it, but leaves the parent A.
    EXPECT_TRUE(reg.DeleteKey("a\\b"));
    EXPECT_TRUE(reg.KeyExists("A"));
    EXPECT_FALSE(reg.KeyExists("A\\B"));
    EXPECT_FALSE(reg.KeyExists("A\\B\\C"));
}

TEST_F(RegistryTest, MachineRootIsReadOnly)
{
    // Make a machine file: a user store written elsewhere, copied into the
    // system-wide folder.
    {
        TCVRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Corvenna Studio\\2.0\\Settings", true));
        reg.WriteString("LangFilePath", "Corvenna_DE.lng");
    }
    QDir().mkpath(m_System.path() + "/Corvenna Studio");
    // QFile::copy needs an existing target folder and a finished source, hence the mkpath and the
    // inner scope above.
    ASSERT_TRUE(QFile::copy(TCVRegistry::CurrentUserFileName(), m_System.path() + "/Corvenna Studio/LocalMachine.dat"));
    const QByteArray before = StoreBytes();

    TCVRegistry full;
    full.SetRootKey(HKEY_LOCAL_MACHINE);
    // The same key opens further down with KEY_READ and OpenKeyReadOnly, so this refusal does not
    // come from a missing key.
    EXPECT_FALSE(full.OpenKey("Software\\Corvenna Studio\\2.0\\Settings", false));
    EXPECT_FALSE(full.OpenKey("Software\\Corvenna Studio\\2.0\\New", true));
    EXPECT_FALSE(full.DeleteKey("Software"));

    TCVRegistry readOnly(KEY_READ);
    readOnly.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(readOnly.OpenKeyReadOnly("Software\\Corvenna Studio\\2.0\\Settings"));
    EXPECT_EQ(readOnly.ReadString("LangFilePath"), QString("Corvenna_DE.lng"));
    EXPECT_FALSE(readOnly.WriteString("LangFilePath", "x"));
    // Shows that no refused write ended up in the user's store instead.
    EXPECT_EQ(StoreBytes(), before);
}

TEST_F(RegistryTest, DamagedFilesAreRefusedAndLeftAsTheyAre)
{
    QByteArray good;
    {
        TCVRegistry reg;
        ASSERT_TRUE(reg.OpenKey("K", true));
        reg.WriteInteger("V", 7);
        reg.WriteString("S", "abc");
    }
    good = StoreBytes();
    // Magic, version and key count take four bytes each, so the first key record starts at offset
    // 12, where one case below overwrites the path length.
    ASSERT_GT(good.size(), 12);

    // Returns a copy of the good store with four bytes replaced, lowest byte first: the value 2 at
    // offset 4 becomes 02 00 00 00.
    auto withU32 = [&](int offset, uint32_t value) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + i] = char((value >> (8 * i)) & 0xFF);
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"bad magic", QByteArray("XXXX") + good.mid(4)},
        {"unknown version", withU32(4, 2)},
        {"huge key count", withU32(8, 0xFFFFFFFF)},
        {"key path longer than the file", withU32(12, 0x7FFFFFFF)},
        {"truncated", good.left(good.size() - 3)},
        {"trailing bytes", good + QByteArray(1, '\0')},
        {"too short", QByteArray("CVRG")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStore(c.bytes);
        {
            TCVRegistry reg;
            // Even with creation allowed the open has to fail, as starting an empty store here
            // would replace the damaged file at the next save.
            EXPECT_FALSE(reg.OpenKey("K", true));
            EXPECT_FALSE(reg.LastError().isEmpty());
            EXPECT_FALSE(reg.OpenKey("Other", true));
        }
        // Compared after reg is destroyed, so a save made on destruction would show up as well.
        EXPECT_EQ(StoreBytes(), c.bytes);
    }
    // With good bytes back in place a new object can read them, so the earlier refusals must not
    // stick to the file name.
    WriteStore(good);
    TCVRegistry reg;
    ASSERT_TRUE(reg.OpenKey("K", false));
    EXPECT_EQ(reg.ReadInteger("V"), 7);
}

} // namespace
