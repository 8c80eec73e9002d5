/*
 * Checks how per-document plug-in data travels from the program through CVDPluginDataTable to
 * routines a plug-in registered in a block table. Three stand-alone routines play the plug-in and
 * keep their bytes in one global map, which SetUp empties. One test follows the data while the
 * table is added, used and removed; the other registers routines that crash and expects the caller
 * to see ordinary "no data" answers.
 */
#include "files/CVDDocument.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginInterface.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/StringBufferManager.h"
#include "shell/PluginLinkWiring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// What a plug-in keeps per document, through the three routines of its table.
std::map<int32_t, std::vector<uint8_t>> Kept;

int32_t HasData(int32_t document) { return Kept.contains(document) ? 1 : 0; }

int32_t SetData(int32_t document, const uint8_t* data, uint32_t size)
{
    // An empty block is refused with a non-zero result, which gives the test a failing call to
    // look for.
    if (size == 0)
        return 1;
    Kept[document].assign(data, data + size);
    return 0;
}

int32_t GetData(int32_t document, uint8_t* buffer, uint32_t* size)
{
    const auto it = Kept.find(document);
    // On entry *size is the capacity of the buffer, on success the number of bytes written. With 4
    // bytes kept and a capacity of 16 the copy runs and *size becomes 4.
    if (it == Kept.end() || it->second.size() > *size)
        return 1;
    std::memcpy(buffer, it->second.data(), it->second.size());
    *size = uint32_t(it->second.size());
    return 0;
}

class PluginDataTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kept.clear();
        CreateStringBufferManager();
        PluginManager = new TCVPluginManager();
        InstallPluginLinkWiring();
    }
    void TearDown() override
    {
        delete PluginManager;
        PluginManager = nullptr;
        FreeStringBufferManager();
        CVDPluginDataTable = TCVDPluginDataTable {};
        PluginServices = TCVPluginServices {};
    }
    // The table a plug-in registers; slots 1 and 2 are its own.
    static CVPluginBlockHeader* Table()
    {
        // Built on the first call and kept for the whole run. The routines hold no state of their
        // own beyond the map, so sharing the table between tests is harmless.
        static CVPluginBlockHeader* table = [] {
            CVPluginBlockHeader* t = NewPluginBlockTable(5);
            SetPluginBlockOperation(t, CV_PLUGIN_DATA_HAS, reinterpret_cast<CVPluginRoutine>(&HasData));
            SetPluginBlockOperation(t, CV_PLUGIN_DATA_SET, reinterpret_cast<CVPluginRoutine>(&SetData));
            SetPluginBlockOperation(t, CV_PLUGIN_DATA_GET, reinterpret_cast<CVPluginRoutine>(&GetData));
            return t;
        }();
        return table;
    }
};

TEST_F(PluginDataTable, DocumentDataGoesThroughTheTableThePlugInRegistered)
{
    // Without the plug-in's table the files neither write nor read the data.
    EXPECT_FALSE(CVDPluginDataTable.Exists());
    // Only the address matters: it is the owner key given to Add, and RemoveOwnedBy finds the
    // table by it later.
    int module = 0;
    ASSERT_TRUE(PluginManager->BlockHolder().Add(CV_PLUGIN_DATA_TABLE, Table(), false, &module));
    ASSERT_TRUE(CVDPluginDataTable.Exists());

    EXPECT_EQ(CVDPluginDataTable.HasData(7), 0);
    const uint8_t bytes[] = {1, 2, 3, 4};
    EXPECT_EQ(CVDPluginDataTable.SetData(7, bytes, 4), 0);
    EXPECT_NE(CVDPluginDataTable.SetData(8, bytes, 0), 0) << "a refusal reaches the reader";
    EXPECT_NE(CVDPluginDataTable.HasData(7), 0);
    std::vector<uint8_t> buffer(16);
    uint32_t size = 16;
    ASSERT_EQ(CVDPluginDataTable.GetData(7, buffer.data(), size), 0);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), std::vector<uint8_t>(bytes, bytes + 4));

    // The table goes with the library that added it.
    PluginManager->BlockHolder().RemoveOwnedBy(&module);
    EXPECT_FALSE(CVDPluginDataTable.Exists());
}

// Real faults: the sanitizers of the test builds must not report them first.
volatile int32_t* volatile Null = nullptr;

__attribute__((noinline, no_sanitize("address", "undefined"))) int32_t CrashingHasData(int32_t)
{
    return *Null;
}

__attribute__((noinline, no_sanitize("address", "undefined"))) int32_t DividingGetData(int32_t, uint8_t*, uint32_t*)
{
    // Volatile keeps the compiler from working out the division at build time, so it happens when
    // the routine is called.
    volatile int32_t zero = 0;
    return 100 / zero;
}

// A table whose routines fault: the files see no data and the program goes on.
TEST_F(PluginDataTable, ARoutineThatFaultsCountsAsNoData)
{
    CVPluginBlockHeader* table = NewPluginBlockTable(5);
    SetPluginBlockOperation(table, CV_PLUGIN_DATA_HAS, reinterpret_cast<CVPluginRoutine>(&CrashingHasData));
    SetPluginBlockOperation(table, CV_PLUGIN_DATA_SET, reinterpret_cast<CVPluginRoutine>(&SetData));
    SetPluginBlockOperation(table, CV_PLUGIN_DATA_GET, reinterpret_cast<CVPluginRoutine>(&DividingGetData));
    int module = 0;
    ASSERT_TRUE(PluginManager->BlockHolder().Add(CV_PLUGIN_DATA_TABLE, table, true, &module));
    EXPECT_EQ(CVDPluginDataTable.HasData(7), 0);
    uint8_t buffer[4] = {};
    uint32_t size = 4;
    // The -1 cannot come from the plug-in's side, whose working routines return 0 or 1; it marks a
    // call that did not complete.
    EXPECT_EQ(CVDPluginDataTable.GetData(7, buffer, size), -1);
    // A further call after two crashes shows that recovery works more than once.
    EXPECT_EQ(CVDPluginDataTable.HasData(8), 0);
}

} // namespace
