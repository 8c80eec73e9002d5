/*
 * Drives an event list through the ways records get into it and checks what it gives back.
 * AddEvent turns a live event into a record and may decline it, as when recording is off or a
 * pointer sample falls outside a stroke; AddRecord takes finished bytes whatever the recording
 * flag says. Manager->RecordEvent goes the first way for the list in Active and remembers the
 * event as LastEvent. In the opposite direction, ReadData fills an event from a record and Execute
 * hands it to the EventServices callbacks. The long seeded test keeps a plain vector beside the
 * list as its reference.
 */
#include "EventTestSupport.h"

#include "history/EventKeyboardEvent.h"
#include "history/EventMouseEvent.h"
#include "history/EventPaperColorEvent.h"

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>

using namespace event_test;

namespace {

// Configuration kinds such as 1, 2 and 3 use up none of the five places, while 11 does. With 1,
// four times 11 and then 10, the image is in the fifth place and the answer is true; one more 11
// pushes it out. An empty list answers false.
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
        // The records carry no data, so the answer rests on the kinds alone.
        for (uint8_t kind : c.kinds)
            holder.AddRecord({kind, QByteArray()});
        EXPECT_EQ(holder.StartsWithImage(), c.answer) << holder.Count();
    }
}

// Capacity grows by 100 as soon as the count reaches capacity - 1, one before full: 98 records
// leave it at 100, the 99th makes it 200 and the 199th makes it 300. Assign sizes the copy to the
// exact count, and Clear goes back to the first step.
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
    EXPECT_EQ(copy.CopyRecords(), Holder.CopyRecords());

    Holder.Clear();
    EXPECT_EQ(Holder.Count(), 0);
    EXPECT_EQ(Holder.Capacity(), 100);
}

// An event whose fields cannot be written: it fails half-way through its block.
class FailingEvent : public TCVGenericEventObject
{
public:
    FailingEvent() : TCVGenericEventObject(ekMouse) {}
    uint32_t DataSize() const override { return 16; }
    void WriteData(uint8_t* block) const override
    {
        block[0] = 0xEE;
        throw std::runtime_error("Stream write error");
    }
};

// Seeded runs of what a session does to an event list: strokes of pointer
// samples, settings and command records of every size (none, small, the
// size that still shares a block, larger ones), records read from files,
// failed recordings, copies and clearing. After every step the list answers
// as a plain list of records with their own bytes does, and bytes handed out
// earlier stay as they were however much the list grew since.
TEST_F(EventFixture, TheListAnswersAsAPlainListOfRecords)
{
    const uint32_t sizes[] = {0, 1, 4, 5, 16, 93, 526, 1024, 1025, 4208, 70000};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        // Plain modulo on mt19937, whose output the standard fixes, instead of a library
        // distribution, whose results may differ between libraries. n must not be 0.
        const auto below = [&](uint32_t n) { return uint32_t(random() % n); };
        std::vector<TCVEventRecord> expected;
        // Tracks the capacity by rule instead of reading it back from the list, so a wrong growth
        // step shows at the step where it happens.
        int32_t capacity = TCVEventHolder::CapacityStep;
        Holder.Clear();
        // A view of the first record and the bytes it showed.
        std::optional<TCVEventRecordView> early;
        QByteArray earlyBytes;
        TCVMouseEvent pointer;
        FailingEvent failing;
        // Runs after the list has taken the record. It repeats the growth rule on the reference
        // side and, on the first record after an emptying, takes the view that later steps check.
        const auto appended = [&](const TCVEventRecord& record) {
            expected.push_back(record);
            if (int32_t(expected.size()) >= capacity - 1)
                capacity += TCVEventHolder::CapacityStep;
            if (!early) {
                early = Holder.GetRecord(0);
                // A deep copy is needed: the view points at the list's own bytes, so comparing it
                // with another view of them would prove nothing.
                earlyBytes = QByteArray(early->Data.constData(), early->Data.size());
            }
        };
        for (int32_t step = 0; step < 400; ++step) {
            const uint32_t what = below(100);
            if (what < 40) {
                // A stroke: press, moves, release, each sample through the one-shot test.
                const int32_t moves = int32_t(below(600));
                // Kind 4 is a press, 0 a move and 3 a release. The stroke is complete and each
                // sample is captured anew before AddEvent, so none is declined and the reference
                // can append without asking.
                pointer.Capture(4, int32_t(random()), int32_t(random()), 0.5f, uint8_t(below(3)), 0, 0);
                Holder.AddEvent(&pointer);
                appended(pointer.MakeRecord());
                for (int32_t i = 0; i < moves; ++i) {
                    pointer.Capture(0, int32_t(random()), int32_t(random()), float(below(1000)) / 1000.0f, 0,
                                    uint8_t(below(8)), 0);
                    Holder.AddEvent(&pointer);
                    appended(pointer.MakeRecord());
                }
                pointer.Capture(3, 1, 2, 0.0f, 0, 0, 0);
                Holder.AddEvent(&pointer);
                appended(pointer.MakeRecord());
            } else if (what < 80) {
                // A record as a file brings it: any kind, any size.
                const uint32_t size = below(4) == 0 ? below(3000) : sizes[below(std::size(sizes))];
                QByteArray data(qsizetype(size), Qt::Uninitialized);
                for (char& byte : data)
                    byte = char(random());
                // AddRecord does not apply the press and release rule, so random bytes under
                // ekMouse are kept as well.
                const uint8_t kind = uint8_t(below(4) == 0 ? below(256) : ekMouse);
                Holder.AddRecord({kind, data});
                appended({kind, data});
            } else if (what < 88) {
                // The exception comes through AddEvent and expected is left alone, so the checks
                // below demand the count, capacity and bytes from before the call.
                EXPECT_THROW(Holder.AddEvent(&failing), std::runtime_error);
            } else if (what < 94) {
                TCVEventHolder copy;
                copy.Assign(&Holder);
                ASSERT_EQ(copy.CopyRecords(), expected);
                Holder.Clear();
                EXPECT_EQ(Holder.Count(), 0);
                Holder.Assign(&copy);
                // Assign leaves the capacity equal to the count, or at 100 for an empty source.
                // From 199 records the next append sees 200 >= 198 and moves on to 299.
                capacity = expected.empty() ? TCVEventHolder::CapacityStep : int32_t(expected.size());
                // The list was cleared in between, so the old view no longer refers to live
                // records and has to be taken again from the refilled list.
                early.reset();
                if (!expected.empty()) {
                    early = Holder.GetRecord(0);
                    earlyBytes = QByteArray(early->Data.constData(), early->Data.size());
                }
            } else if (what < 97) {
                Holder.Clear();
                expected.clear();
                capacity = TCVEventHolder::CapacityStep;
                early.reset();
            }
            ASSERT_EQ(Holder.Count(), int32_t(expected.size())) << "seed " << seed << " step " << step;
            ASSERT_EQ(Holder.Capacity(), capacity) << "seed " << seed << " step " << step;
            if (expected.empty())
                continue;
            for (int probe = 0; probe < 8; ++probe) {
                // Runs from -2 to size + 1, so both ends are overshot by two. With 3 records, -2
                // and -1 must give record 0, and 3 and 4 must give record 2.
                const int32_t i = int32_t(below(uint32_t(expected.size()) + 4)) - 2;
                const size_t clamped = size_t(std::clamp(i, 0, int32_t(expected.size()) - 1));
                ASSERT_TRUE(Holder.GetRecord(i) == TCVEventRecordView(expected[clamped]))
                    << "seed " << seed << " step " << step << " index " << i;
                EXPECT_EQ(Holder.GetRecord(i).Size(), expected[clamped].Size());
            }
            // A non-empty list has a view at this point, since both appended and the copy branch
            // set one.
            ASSERT_TRUE(early.has_value());
            // The view may be hundreds of appends old, so this fails if growth moves or overwrites
            // bytes already handed out.
            ASSERT_EQ(early->Data, earlyBytes) << "seed " << seed << " step " << step;
        }
        // The whole list, in order, as the writers walk it.
        size_t at = 0;
        for (const TCVEventRecordView& record : Holder.Records()) {
            // Stops the walk before expected is indexed past its end, should the list yield too
            // many records.
            ASSERT_LT(at, expected.size());
            EXPECT_TRUE(record == TCVEventRecordView(expected[at])) << "seed " << seed << " record " << at;
            ++at;
        }
        EXPECT_EQ(at, expected.size());
        EXPECT_EQ(Holder.Records().size(), expected.size());
        EXPECT_EQ(Holder.CopyRecords(), expected);
        // A straight scan serves as the reference, with -1 for a kind that does not occur.
        const auto firstOf = [&](uint8_t kind) {
            for (size_t i = 0; i < expected.size(); ++i)
                if (expected[i].Kind == kind)
                    return int32_t(i);
            return -1;
        };
        for (uint8_t kind : {uint8_t(ekMouse), uint8_t(7), uint8_t(200)})
            EXPECT_EQ(IndexOfEventKind(&Holder, kind), firstOf(kind)) << "seed " << seed;
    }
}

// An event with just Key set still gives a full block of 5 bytes, with 0x41 in byte 2. The record
// is a snapshot: changing key.Key later leaves earlier records as they were.
TEST_F(EventFixture, RecordsAreZeroFilledBlocksOfTheClassSize)
{
    TCVKeyboardEvent key;
    key.Key = 0x41;
    Manager->RecordEvent(&key);
    ASSERT_EQ(Holder.Count(), 1);
    EXPECT_EQ(Holder.GetRecord(0).Kind, ekKeyboard);
    EXPECT_EQ(Holder.GetRecord(0).Data, QByteArray("\xFF\x00\x41\x00\x00", 5));
    // LastEvent is the address of the event object itself, not a copy, so its lifetime matters to
    // the manager.
    EXPECT_EQ(Manager->LastEvent, &key);
    // Out-of-range indexes are clamped.
    Manager->RecordEvent(&key);
    key.Key = 0x42;
    Manager->RecordEvent(&key);
    EXPECT_EQ(Holder.GetRecord(5).Data, QByteArray("\xFF\x00\x42\x00\x00", 5));
    EXPECT_EQ(Holder.GetRecord(-1).Data, QByteArray("\xFF\x00\x41\x00\x00", 5));
    EXPECT_EQ(IndexOfEventKind(&Holder, ekKeyboard), 0);
    EXPECT_EQ(IndexOfEventKind(&Holder, ekLoadImage), -1);
    EXPECT_EQ(IndexOfEventKind(nullptr, ekKeyboard), -1);
}

TEST_F(EventFixture, RecordingNeedsADocumentAndRecordingOn)
{
    TCVPaperColorEvent event;
    // With no active list nothing is recorded or remembered, and the manager answers that events
    // are locked and that there is no start image.
    Active = nullptr;
    Manager->RecordEvent(&event);
    EXPECT_EQ(Manager->LastEvent, nullptr);
    EXPECT_TRUE(Manager->ActiveEventsLocked());
    EXPECT_FALSE(Manager->ActiveStartsWithImage());

    Active = &Holder;
    Manager->Recording = false;
    Manager->RecordEvent(&event);
    // The flag stops a direct AddEvent too, not just the way through the manager.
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
        // The inner block ends this event's life, after which its address must not stay behind in
        // LastEvent. As a move without a press it is declined by the list, so the count stays at
        // 1.
        TCVMouseEvent move;
        move.Capture(0, 1, 1, 0.0f, 0, 0, 0);
        Manager->RecordEvent(&move);
        EXPECT_EQ(Holder.Count(), 1);
        EXPECT_EQ(Manager->LastEvent, &move);
    }
    EXPECT_EQ(Manager->LastEvent, nullptr);
    Manager->RecordEvent(&event);
    EXPECT_EQ(Manager->LastEvent, &event);
    // Emptying the list also makes the manager forget the last event, though the event object
    // itself still exists.
    Holder.Clear();
    EXPECT_EQ(Manager->LastEvent, nullptr);

    // Without a manager nothing is recorded.
    EventManager = nullptr;
    // The list is empty from the Clear above, so a count of 0 shows that this event was not added.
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
    // A wrong hash changes nothing, while the right one frees the list and sets the stored hash to
    // 0.
    EXPECT_FALSE(UnlockEventHolder(&copy, 0xBEEF));
    EXPECT_EQ(copy.Protection(), epPassword);
    EXPECT_TRUE(UnlockEventHolder(&copy, 0xCAFE));
    EXPECT_EQ(copy.Protection(), epFree);
    EXPECT_EQ(copy.PasswordHash(), 0u);
    // The stored hash is 0 by now and would match, but a list that is already free has nothing to
    // unlock, so the answer is false.
    EXPECT_FALSE(UnlockEventHolder(&copy, 0));

    // Clearing keeps the protection; assigning an empty source copies it too.
    source.Clear();
    EXPECT_EQ(source.Protection(), epPassword);
    TCVEventHolder playOnly;
    playOnly.SetProtection(epPlayOnly, 0);
    copy.Assign(&playOnly);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Protection(), epPlayOnly);
    // No password opens a play-only list: even 0, the hash it was given, is refused.
    for (uint32_t hash : {0u, 1u, 0xCAFEu})
        EXPECT_FALSE(UnlockEventHolder(&copy, hash));
    EXPECT_EQ(copy.Protection(), epPlayOnly);
    // A null source is accepted and leaves the protection as it was.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Protection(), epPlayOnly);
}

// --- the pointer and keyboard events ---------------------------------------------

TEST_F(EventFixture, PointerSamplesAreRecordedBetweenPressAndRelease)
{
    TCVMouseEvent pointer;
    // x numbers the samples, so the recorded values tell which got through: 2 to 5 out of 1 to 7.
    const auto sample = [&](uint8_t kind, int32_t x) {
        pointer.Capture(kind, x, 0, 0.25f, 0, 0, 0);
        Holder.AddEvent(&pointer);
    };
    sample(0, 1); // a move without a press
    sample(4, 2);
    sample(0, 3);
    // No Capture comes before this call, so the sample counts as already used and x = 3 appears
    // once.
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
        const TCVEventRecordView record = Holder.GetRecord(i);
        back.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        EXPECT_EQ(back.Action, actions[i]);
        EXPECT_EQ(back.X, xs[i]);
    }
    // The kinds no device produces.
    pointer.Capture(1, 0, 0, 0.0f, 0, 0, 0);
    EXPECT_EQ(pointer.Action, maSampleKind1);
    pointer.Capture(2, 0, 0, 0.0f, 0, 0, 0);
    EXPECT_EQ(pointer.Action, maSampleKind2);
    // An unknown kind such as 9 ends in the same action as kind 2, and button 7 becomes 0.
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
    // Indexed by the recorded action. Replay has to turn it back into the device's kind; action 0
    // comes out as 4, the kind that Capture takes for a press.
    const uint8_t expectedKinds[] = {4, 3, 0, 2, 1};
    for (uint8_t action = 0; action <= 4; ++action) {
        event.Action = action;
        // 255 means that no tool is selected, so five replays leave a single entry in tools, the 3
        // from action 0.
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
        // Starts from an event that replays, so the one changed field is what gets it refused.
        // Dropped means that neither input nor a tool selection goes out; tools still holds the
        // single 3 from the loop above.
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
    // NaN makes every ordered comparison false, so a check that just looked for values below 0 or
    // above 1 would let it through.
    EXPECT_TRUE(dropped([](TCVMouseEvent& e) { e.Pressure = std::numeric_limits<float>::quiet_NaN(); }));
    EXPECT_TRUE(dropped([](TCVMouseEvent& e) { e.Pressure = 1.5f; }));
    // The counter-check: with its fields left valid the event is replayed, so the four refusals
    // above are due to the changed values.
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
    // Capture asks ActiveToolIndex and stores the answer, which lets the replay select the same
    // tool again along with the key.
    EXPECT_EQ(event.Tool, 1);
    Manager->RecordEvent(&event);
    event.Capture(TCVKeyDirection::KeyUp, 0x25, 1);
    EXPECT_EQ(event.Direction, 2);
    Manager->RecordEvent(&event);

    TCVKeyboardEvent replay;
    for (const TCVEventRecordView& record : Holder.Records()) {
        replay.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        replay.Execute();
    }
    EXPECT_EQ(keys, (std::vector<std::pair<uint8_t, uint16_t>> {{1, 0x25}, {2, 0x25}}));
    EXPECT_EQ(tools, (std::vector<int32_t> {1, 1}));

    // Three replays that must send no key: directions 0 and 3, then tool 40. Together they add one
    // tool selection to the two from before, which is why tools ends at 3 and keys stays at 2.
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
