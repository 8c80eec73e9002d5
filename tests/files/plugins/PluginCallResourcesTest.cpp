/*
 * Exercises the two stores whose memory outlives a single call: the ring of text buffers and the
 * collector that holds handles and objects until the outermost call has ended. The ring is driven
 * once through its global functions, between CreateStringBufferManager and
 * FreeStringBufferManager, and once as a local object. The collector tests add objects that log
 * their number when destroyed, so the moment and the order of freeing can be read from a vector.
 */
#include "files/plugins/PluginObjectCollector.h"
#include "files/plugins/StringBufferManager.h"
#include "foundation/CVUtilsLib.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

QString TextAt(const char16_t* buffer)
{
    return QString::fromUtf16(buffer);
}

} // namespace

TEST(StringBufferManagerTest, ATextLivesUntil500FurtherTextsWereReturned)
{
    CreateStringBufferManager();
    char16_t* first = CopyToStringBuffer(QStringLiteral("first"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TCVStringBufferManager::BufferByteLength(first), 12u); // "first" and its terminator
    // 499 further texts, every one alive at the same time as the first.
    std::set<const char16_t*> live {first};
    for (int i = 0; i < 499; ++i)
        live.insert(CopyToStringBuffer(QString::number(i)));
    EXPECT_EQ(live.size(), 500u);
    EXPECT_EQ(TextAt(first), QStringLiteral("first"));
    // 500 texts have used every slot, so the index has wrapped to 0 and the next copy overwrites
    // "first".
    EXPECT_EQ(StringBufferManager->NextSlot(), 0);
    // The 501st text takes the first one's slot; the second text is next.
    CopyToStringBuffer(QStringLiteral("501st"));
    EXPECT_EQ(StringBufferManager->NextSlot(), 1);
    FreeStringBufferManager();
    EXPECT_EQ(CopyToStringBuffer(QStringLiteral("no ring")), nullptr);
}

TEST(StringBufferManagerTest, BuffersAreZeroFilledAndMayBeEmpty)
{
    TCVStringBufferManager ring;
    char16_t* empty = ring.GetBuffer(0);
    ASSERT_NE(empty, nullptr);
    // GetBuffer counts 16-bit units and adds no terminator: 0 units give 0 bytes behind a non-null
    // pointer, 3 give 6.
    EXPECT_EQ(TCVStringBufferManager::BufferByteLength(empty), 0u);
    char16_t* three = ring.GetBuffer(3);
    EXPECT_EQ(TCVStringBufferManager::BufferByteLength(three), 6u);
    EXPECT_EQ(std::u16string(three, 3), std::u16string(3, u'\0'));
    EXPECT_EQ(ring.GetBuffer(-1), nullptr);
}

namespace {

// Log is a reference, so the vector must be declared before the collector that owns these objects.
struct TLoggedObject
{
    std::vector<int>& Log;
    int Number;
    ~TLoggedObject() { Log.push_back(Number); }
};

} // namespace

TEST(PluginObjectCollectorTest, WhatANestedCallCollectsLivesUntilTheOutermostCallEnds)
{
    std::vector<int> freed;
    TCVPluginObjectCollector collector;
    collector.BeginCall(); // outer call
    collector.AddObject(std::unique_ptr<TLoggedObject>(new TLoggedObject {freed, 1}));
    collector.BeginCall(); // nested call
    CVPluginHandleHeader* handle = collector.AddTaggedBlock(7, NewPluginHandleRecord(3));
    // A recognisable pointer in the record shows after the nested Release that the block is still
    // there and unchanged.
    handle->Object = &collector;
    collector.AddObject(std::unique_ptr<TLoggedObject>(new TLoggedObject {freed, 2}));
    collector.EndCall();
    collector.Release(); // the nested call returns: nothing goes
    EXPECT_EQ(collector.BlockCount(), 1);
    EXPECT_EQ(handle->Object, &collector);
    EXPECT_TRUE(freed.empty());
    collector.EndCall();
    collector.EndCall(); // never below 0
    collector.Release(); // the outer call returns
    EXPECT_EQ(collector.BlockCount(), 0);
    EXPECT_EQ(collector.ObjectCount(), 0);
    EXPECT_EQ(freed, (std::vector<int> {1, 2})); // in collection order
}

TEST(PluginObjectCollectorTest, DestroyingFreesWhatACallLeftBehind)
{
    std::vector<int> freed;
    {
        TCVPluginObjectCollector collector;
        collector.BeginCall();
        collector.AddBlock(NewPluginHandleRecord(1));
        collector.AddObject(std::unique_ptr<TLoggedObject>(new TLoggedObject {freed, 5}));
    }
    EXPECT_EQ(freed, (std::vector<int> {5}));
}
