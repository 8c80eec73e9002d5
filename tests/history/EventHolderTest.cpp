#include "EventTestSupport.h"

#include "history/EventKeyboardEvent.h"
#include "history/EventMouseEvent.h"
#include "history/EventPaperColorEvent.h"

using namespace event_test;

namespace {

TEST(EventHolder, StartsWithImageLooksAtTheFirstFiveActions)
{
    struct Case {
        std::initializer_list<uint8_t> kinds;
        bool answer;
    };
    const Case cases[] = {
        {{1, 11, 11, 11, 11, 11, 10}, false}, // the new image is the sixth action
        {{1, 11, 11, 11, 11, 10}, true},
        {{1, 2, 3, 10}, true},
        {{1, 2, 3, 4, 5, 6, 9, 30}, true},    // configuration does not count
        {{30}, true},
        {{}, false},
        {{11, 12, 13}, false},
    };
    for (const Case& c : cases) {
        TCVEventHolder holder;
        for (uint8_t kind : c.kinds)
            holder.AddRecord({kind, QByteArray()});
        EXPECT_EQ(holder.StartsWithImage(), c.answer) << holder.Count();
    }
}

TEST_F(EventFixture, CapacityStepsAndGrowth)
{
    TCVPaperColorEvent event;
    EXPECT_EQ(Holder.Capacity(), 100);
    for (int i = 0; i < 98; ++i)
        Holder.AddEvent(&event);
    EXPECT_EQ(Holder.Capacity(), 100);
    Holder.AddEvent(&event); // the 99th
    EXPECT_EQ(Holder.Capacity(), 200);
    for (int i = 0; i < 100; ++i)
        Holder.AddRecord({5, QByteArray("abc")});
    EXPECT_EQ(Holder.Count(), 199);
    EXPECT_EQ(Holder.Capacity(), 300);

    TCVEventHolder copy;
    copy.Assign(&Holder);
    EXPECT_EQ(copy.Capacity(), 199);
    EXPECT_EQ(copy.Records(), Holder.Records());

    Holder.Clear();
    EXPECT_EQ(Holder.Count(), 0);
    EXPECT_EQ(Holder.Capacity(), 100);
}

TEST_F(EventFixture, RecordsAreZeroFilledBlocksOfTheClassSize)
{
    TCVKeyboardEvent key;
    key.Key = 0x41;
    Manager->RecordEvent(&key);
    ASSERT_EQ(Holder.Count(), 1);
    EXPECT_EQ(Holder.GetRecord(0).Kind, ekKeyboard);
    EXPECT_EQ(Holder.GetRecord(0).Data, QByteArray("\xFF\x00\x41\x00\x00", 5));
    EXPECT_EQ(Manager->LastEvent, &key);
    // Out-of-range indexes are clamped.
    EXPECT_EQ(&Holder.GetRecord(5), &Holder.GetRecord(0));
    EXPECT_EQ(&Holder.GetRecord(-1), &Holder.GetRecord(0));
    EXPECT_EQ(IndexOfEventKind(&Holder, ekKeyboard), 0);
    EXPECT_EQ(IndexOfEventKind(&Holder, ekLoadImage), -1);
    EXPECT_EQ(IndexOfEventKind(nullptr, ekKeyboard), -1);
}

TEST_F(EventFixture, RecordingNeedsADocumentAndRecordingOn)
{
    TCVPaperColorEvent event;
    Active = nullptr;
    Manager->RecordEvent(&event);
    EXPECT_EQ(Manager->LastEvent, nullptr);
    EXPECT_TRUE(Manager->ActiveEventsLocked());
    EXPECT_FALSE(Manager->ActiveStartsWithImage());

    Active = &Holder;
    Manager->Recording = false;
    Manager->RecordEvent(&event);
    Holder.AddEvent(&event);
    EXPECT_EQ(Holder.Count(), 0);
    EXPECT_EQ(Manager->LastEvent, nullptr);
    // Records read from a file are kept whatever the flag says.
    Holder.AddRecord({ekNewImage, QByteArray(526, '\0')});
    EXPECT_EQ(Holder.Count(), 1);
    EXPECT_TRUE(Manager->ActiveStartsWithImage());
    EXPECT_FALSE(Manager->ActiveEventsLocked());

    // A declined event still becomes the last event; a freed one is forgotten.
    Manager->Recording = true;
    {
        TCVMouseEvent move;
        move.Capture(0, 1, 1, 0.0f, 0, 0, 0);
        Manager->RecordEvent(&move);
        EXPECT_EQ(Holder.Count(), 1);
        EXPECT_EQ(Manager->LastEvent, &move);
    }
    EXPECT_EQ(Manager->LastEvent, nullptr);
    Manager->RecordEvent(&event);
    EXPECT_EQ(Manager->LastEvent, &event);
    Holder.Clear();
    EXPECT_EQ(Manager->LastEvent, nullptr);

    // Without a manager nothing is recorded.
    EventManager = nullptr;
    Holder.AddEvent(&event);
    EXPECT_EQ(Holder.Count(), 0);
}

TEST(EventHolder, ProtectionCopiesAndUnlocks)
{
    TCVEventHolder source;
    source.AddRecord({1, QByteArray("a")});
    source.AddRecord({10, QByteArray()});
    source.SetProtection(epPassword, 0xCAFE);
    TCVEventHolder copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.Protection(), epPassword);
    EXPECT_EQ(copy.PasswordHash(), 0xCAFEu);
    EXPECT_FALSE(UnlockEventHolder(&copy, 0xBEEF));
    EXPECT_EQ(copy.Protection(), epPassword);
    EXPECT_TRUE(UnlockEventHolder(&copy, 0xCAFE));
    EXPECT_EQ(copy.Protection(), epFree);
    EXPECT_EQ(copy.PasswordHash(), 0u);
    EXPECT_FALSE(UnlockEventHolder(&copy, 0));

    // Clearing keeps the protection; assigning an empty source copies it too.
    source.Clear();
    EXPECT_EQ(source.Protection(), epPassword);
    TCVEventHolder playOnly;
    playOnly.SetProtection(epPlayOnly, 0);
    copy.Assign(&playOnly);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Protection(), epPlayOnly);
    for (uint32_t hash : {0u, 1u, 0xCAFEu})
        EXPECT_FALSE(UnlockEventHolder(&copy, hash));
    EXPECT_EQ(copy.Protection(), epPlayOnly);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Protection(), epPlayOnly);
}

// --- the pointer and keyboard events ---------------------------------------------

TEST_F(EventFixture, PointerSamplesAreRecordedBetweenPressAndRelease)
{
    TCVMouseEvent pointer;
    const auto sample = [&](uint8_t kind, int32_t x) {
        pointer.Capture(kind, x, 0, 0.25f, 0, 0, 0);
        Holder.AddEvent(&pointer);
    };
    sample(0, 1); // a move without a press
    sample(4, 2);
    sample(0, 3);
    Holder.AddEvent(&pointer); // the same sample committed twice
    sample(0, 4);
    sample(3, 5);
    sample(0, 6);
    sample(3, 7); // a release without a press
    ASSERT_EQ(Holder.Count(), 4);
    const uint8_t actions[] = {maPress, maMove, maMove, maRelease};
    const int32_t xs[] = {2, 3, 4, 5};
    for (int32_t i = 0; i < 4; ++i) {
        TCVMouseEvent back;
        const TCVEventRecord& record = Holder.GetRecord(i);
        back.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        EXPECT_EQ(back.Action, actions[i]);
        EXPECT_EQ(back.X, xs[i]);
    }
    // The kinds no device produces.
    pointer.Capture(1, 0, 0, 0.0f, 0, 0, 0);
    EXPECT_EQ(pointer.Action, maSampleKind1);
    pointer.Capture(2, 0, 0, 0.0f, 0, 0, 0);
    EXPECT_EQ(pointer.Action, maSampleKind2);
    pointer.Capture(9, 0, 0, 0.0f, 7, 0, 0);
    EXPECT_EQ(pointer.Action, maSampleKind2);
    EXPECT_EQ(pointer.Button, 0);
}

TEST_F(EventFixture, PointerReplayMapsBackAndDropsBadRecords)
{
    struct Replayed {
        uint8_t kind;
        uint8_t modifiers;
        uint8_t button;
    };
    std::vector<Replayed> replayed;
    std::vector<int32_t> tools;
    EventServices.ReplayInput = [&](uint8_t kind, int32_t, int32_t, uint8_t modifiers, uint8_t button, float) {
        replayed.push_back({kind, modifiers, button});
    };
    EventServices.SelectToolSilently = [&](int32_t tool) { tools.push_back(tool); };
    TCVMouseEvent event;
    const uint8_t expectedKinds[] = {4, 3, 0, 2, 1};
    for (uint8_t action = 0; action <= 4; ++action) {
        event.Action = action;
        event.Tool = action == 0 ? 3 : 255;
        event.Button = 2;
        event.Modifiers = 6;
        event.Pressure = 1.0f;
        event.Execute();
        ASSERT_EQ(replayed.size(), size_t(action) + 1);
        EXPECT_EQ(replayed.back().kind, expectedKinds[action]);
        EXPECT_EQ(replayed.back().modifiers, 6);
        EXPECT_EQ(replayed.back().button, 2);
    }
    EXPECT_EQ(tools, (std::vector<int32_t> {3}));

    // A tool, action or pressure that cannot be is never replayed.
    const auto dropped = [&](auto change) {
        TCVMouseEvent bad;
        bad.Action = maMove;
        bad.Tool = 255;
        change(bad);
        const size_t before = replayed.size();
        bad.Execute();
        return replayed.size() == before && tools.size() == 1;
    };
    EXPECT_TRUE(dropped([](TCVMouseEvent& e) { e.Tool = 18; }));
    EXPECT_TRUE(dropped([](TCVMouseEvent& e) { e.Action = 5; }));
    EXPECT_TRUE(dropped([](TCVMouseEvent& e) { e.Pressure = std::numeric_limits<float>::quiet_NaN(); }));
    EXPECT_TRUE(dropped([](TCVMouseEvent& e) { e.Pressure = 1.5f; }));
    EXPECT_FALSE(dropped([](TCVMouseEvent& e) { e.Tool = 255; }));
}

TEST_F(EventFixture, KeyDirectionsRecordAndReplay)
{
    int32_t active = 1;
    EventServices.ActiveToolIndex = [&] { return active; };
    std::vector<std::pair<uint8_t, uint16_t>> keys;
    std::vector<int32_t> tools;
    EventServices.ReplayKey = [&](uint8_t direction, uint16_t key, uint8_t) { keys.push_back({direction, key}); };
    EventServices.SelectToolSilently = [&](int32_t tool) { tools.push_back(tool); };

    TCVKeyboardEvent event;
    event.Capture(TCVKeyDirection::KeyDown, 0x25, 1);
    EXPECT_EQ(event.Direction, 1);
    EXPECT_EQ(event.Tool, 1);
    Manager->RecordEvent(&event);
    event.Capture(TCVKeyDirection::KeyUp, 0x25, 1);
    EXPECT_EQ(event.Direction, 2);
    Manager->RecordEvent(&event);

    TCVKeyboardEvent replay;
    for (const TCVEventRecord& record : Holder.Records()) {
        replay.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        replay.Execute();
    }
    EXPECT_EQ(keys, (std::vector<std::pair<uint8_t, uint16_t>> {{1, 0x25}, {2, 0x25}}));
    EXPECT_EQ(tools, (std::vector<int32_t> {1, 1}));

    replay.Direction = 0;
    replay.Execute();
    replay.Direction = 3;
    replay.Execute();
    replay.Direction = 1;
    replay.Tool = 40;
    replay.Execute();
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(tools.size(), 3u);
}

} // namespace
