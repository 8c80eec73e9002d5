/*
 * Runs whole playbacks against hooks in place of the program. The helpers make real records, a
 * holder carries them into a TCVEventPlayback, and Play walks through them, using the event
 * objects of the manager's accessor to read and replay each one. The results are seen through
 * ReplayInput, the colour hooks and the callback given to Play, which is called with kind 0 for
 * progress and kind 1 to ask whether to pause. The hooks and the manager's Recording flag are
 * global state, so the fixture sets them up for each test and the tests check that playback puts
 * them back.
 */
#include "EventTestSupport.h"

#include "history/EventBrushDataExEvent.h"
#include "history/EventMouseEvent.h"
#include "history/EventPlayback.h"
#include "history/EventPlaybackData.h"
#include "history/EventPresetInfoEvent.h"

#include <limits>
#include "history/EventStoreRestoreEvent.h"
#include "history/EventsLoadSaveLib.h"

#include <QTemporaryDir>

using namespace event_test;

namespace {

TCVEventRecord StoreRestore(uint16_t mode, uint16_t flags)
{
    TCVConfStoreRestoreEvent event;
    event.SetMode(mode, flags);
    return event.MakeRecord();
}

// Only x varies, so the list of replayed x values shows which records ran and in what order.
TCVEventRecord Press(int32_t x)
{
    TCVMouseEvent event;
    event.Action = maPress;
    event.X = x;
    return event.MakeRecord();
}

class EventPlaybackTest : public EventFixture
{
protected:
    void SetUp() override
    {
        // The base must run first, because the next line already uses Manager. Playback needs the
        // classes registered to find an object for a record's kind.
        EventFixture::SetUp();
        Manager->RegisterEventClasses();
        EventPlaybackServices = TCVEventPlaybackServices {};
        EventPlaybackServices.SetPlaybackActive = [this](bool active) { Active_ = active; };
        // Notes the state at the moment of replay, since Recording and the active flag have
        // changed back by the time Play returns.
        EventServices.ReplayInput = [this](uint8_t, int32_t x, int32_t, uint8_t, uint8_t, float) {
            Replayed.push_back(x);
            RecordingDuringReplay.push_back(EventManager->Recording);
            ActiveDuringReplay = Active_;
        };
        // Both colour hooks work on Foreground, so a store and restore really changes it and the
        // tests can compare the value.
        EventServices.GetColors = [this](TRGBTriple& f, TRGBTriple& b, bool& c) {
            f = Foreground;
            b = {255, 255, 255};
            c = false;
        };
        EventServices.SetColorsSilently = [this](const TRGBTriple& f, const TRGBTriple&, bool) { Foreground = f; };
    }
    void TearDown() override
    {
        // The hooks capture this, so they are cleared before the fixture goes away.
        EventPlaybackServices = TCVEventPlaybackServices {};
        EventFixture::TearDown();
    }
    // A playback of the records.
    std::unique_ptr<TCVEventPlayback> Playback(std::vector<TCVEventRecord> records)
    {
        // The holder is filled first and then moved into the playback, which owns it from there
        // on.
        auto holder = std::make_unique<TCVEventHolder>();
        for (TCVEventRecord& r : records)
            holder->AddRecord(std::move(r));
        auto playback = std::make_unique<TCVEventPlayback>();
        playback->SetHolder(std::move(holder));
        return playback;
    }

    bool Active_ = false;
    bool ActiveDuringReplay = false;
    std::vector<int32_t> Replayed;
    std::vector<bool> RecordingDuringReplay;
    TRGBTriple Foreground {1, 2, 3};
};

TEST_F(EventPlaybackTest, DelaysFollowVisibleRecordsButNotTheLast)
{
    // Of the three records only the new image causes a wait; the store and the restore don't.
    // Speed 2 gives 20 ms.
    auto playback = Playback({StoreRestore(srStore, 0), {ekNewImage, QByteArray(526, '\0')}, StoreRestore(srRestore, 0)});
    std::vector<uint32_t> waits;
    playback->OnDelay = [&](uint32_t ms) { waits.push_back(ms); };
    playback->SetSpeed(2);
    playback->Play({});
    EXPECT_EQ(waits, std::vector<uint32_t> {20});
    // The new image replays (its hook is empty here) and counts.
    EXPECT_EQ(playback->Played(), 3);

    auto last = Playback({StoreRestore(srStore, 0), Press(1), Press(2)});
    waits.clear();
    last->OnDelay = [&](uint32_t ms) { waits.push_back(ms); };
    // Speeds 1 and 3 wait 10 and 30 ms after Press(1), and Press(2) is last and has no wait.
    // Speeds 0 and 7 give no waits. Playing the same object repeatedly works because each run
    // starts again at the first record.
    for (uint8_t speed : {1, 3, 0, 7}) {
        last->SetSpeed(speed);
        last->Play({});
    }
    EXPECT_EQ(waits, (std::vector<uint32_t> {10, 30}));
}

TEST_F(EventPlaybackTest, ProgressPauseAndTheStateAroundEachRecord)
{
    auto playback = Playback({Press(1), Press(2), Press(3), Press(4), Press(5)});
    std::vector<int32_t> progress;
    int32_t holds = 3;
    int32_t questions = 0;
    playback->Play([&](uint8_t kind, int32_t& value) {
        if (kind == 1) {
            ++questions;
            // Answering 1 holds playback before the third record. The question is then asked
            // again, so three holds add three questions to the usual five.
            if (Replayed.size() == 2 && holds > 0) {
                --holds;
                value = 1;
            }
        } else {
            progress.push_back(value);
        }
    });
    // Progress is the record's index over count - 1: with five records, index 1 gives 100 * 1 / 4
    // = 25.
    EXPECT_EQ(progress, (std::vector<int32_t> {0, 25, 50, 75, 100}));
    EXPECT_EQ(questions, 5 + 3);
    EXPECT_EQ(Replayed, (std::vector<int32_t> {1, 2, 3, 4, 5}));
    EXPECT_EQ(RecordingDuringReplay, std::vector<bool>(5, false));
    EXPECT_TRUE(ActiveDuringReplay);
    EXPECT_FALSE(Active_);
    EXPECT_TRUE(Manager->Recording);
    EXPECT_EQ(playback->Position(), 0);
    // The event objects live only as long as the playback.
    EXPECT_FALSE(Manager->Accessor().HasObjects());

    // A single record is the whole way at once.
    auto one = Playback({Press(9)});
    progress.clear();
    // With one record count - 1 is 0, so the usual division is not possible and 100 is reported
    // directly.
    one->Play([&](uint8_t kind, int32_t& value) {
        if (kind == 0)
            progress.push_back(value);
    });
    EXPECT_EQ(progress, std::vector<int32_t> {100});
}

TEST_F(EventPlaybackTest, AFailingRecordEndsPlaybackWithTheConfigurationRestored)
{
    // The third record has 3 bytes where a mouse record needs 16, so its read fails. Play ends
    // quietly after two records, and the restore in the list is never reached.
    auto playback = Playback({StoreRestore(srStore, srfColors), Press(1), {ekMouse, QByteArray(3, '\0')}, Press(2),
                              StoreRestore(srRestore, srfColors)});
    EventServices.ReplayInput = [this](uint8_t, int32_t x, int32_t, uint8_t, uint8_t, float) {
        Replayed.push_back(x);
        Foreground = {9, 9, 9}; // the replay changes the colours
    };
    playback->Play({});
    EXPECT_EQ(Replayed, std::vector<int32_t> {1});
    // The colours are back although the restore record didn't run, so the end of playback applies
    // what the store captured.
    EXPECT_EQ(Foreground.Blue, 1); // captured at the store, set back at the end
    EXPECT_EQ(Foreground.Red, 3);
    EXPECT_TRUE(Manager->Recording);
    EXPECT_FALSE(Active_);
    EXPECT_EQ(playback->Played(), 2);
}

TEST_F(EventPlaybackTest, StopFromInsideOnlyEndsTheLoop)
{
    auto playback = Playback({Press(1), Press(2), Press(3)});
    // The callback needs a plain pointer; the unique_ptr outside keeps the object alive for the
    // whole run.
    TCVEventPlayback* self = playback.get();
    playback->Play([&](uint8_t kind, int32_t&) {
        if (kind == 0 && Replayed.size() == 1) {
            self->Stop();
            self->Close(); // the holder stays while the loop runs
        }
    });
    EXPECT_EQ(Replayed, std::vector<int32_t> {1});
    EXPECT_FALSE(Active_);
    EXPECT_NE(playback->Holder(), nullptr);
    // With the loop finished, the same call now does drop the holder.
    playback->Close();
    EXPECT_EQ(playback->Holder(), nullptr);
}

// One category, method and submethod leave index 0 as the only valid choice, which is enough for
// the recorded brush to be checked and handed over.
class OneBrushRegistry : public TCVBrushRegistry
{
public:
    int32_t CategoryCount() const override { return 1; }
    int32_t MethodCount() const override { return 1; }
    int32_t SubmethodCount(int32_t) const override { return 1; }
    int32_t CategoryIndexOfKey(std::string_view) const override { return -1; }
    int32_t MethodIndexOfKey(std::string_view) const override { return -1; }
};

TEST_F(EventPlaybackTest, TheBrushSlotHoldsTheReplayedBrushOnlyDuringPlayback)
{
    OneBrushRegistry registry;
    EventServices.BrushRegistry = [&]() -> const TCVBrushRegistry* { return &registry; };
    TCVBrushSettings library;
    InitBrushSettings(library);
    library.Size = 7;
    TCVEventPlaybackData& data = Manager->PlaybackData();
    data.CurrentBrush = [&] { return &library; };
    // Passes the replayed brush on to the playback data, which puts it in a slot of its own.
    EventServices.SetPlaybackBrush = [&](const TCVBrushSettings& s) { data.SetBrush(s); };
    int32_t seenSize = -1;
    bool owned = false;
    // The slot has to be looked at during the replay, because it is empty again once Play returns.
    EventServices.ReplayInput = [&](uint8_t, int32_t, int32_t, uint8_t, uint8_t, float) {
        seenSize = data.Brush()->Size;
        owned = data.Owned(psBrush);
    };
    TCVBrushSettings recorded;
    InitBrushSettings(recorded);
    recorded.Size = 42;
    TCVBrushDataExEvent brush;
    brush.CaptureBrush(recorded);
    bool libraryBrushApplied = false;
    EventPlaybackServices.ApplyLibraryBrush = [&] { libraryBrushApplied = true; };
    // The brush record comes first so that the press already finds it in the slot.
    auto playback = Playback({brush.MakeRecord(), Press(1)});
    playback->Play({});
    EXPECT_EQ(seenSize, 42);
    EXPECT_TRUE(owned);
    EXPECT_EQ(data.Brush(), nullptr);
    EXPECT_EQ(data.OwnedBits(), 0);
    EXPECT_TRUE(libraryBrushApplied);

    // Taking the current objects owns nothing.
    data.TakeCurrent();
    EXPECT_EQ(data.Brush(), &library);
    EXPECT_EQ(data.OwnedBits(), 0);
    data.AllocateSlot(psGradient);
    data.AllocateSlot(psPaper);
    // Gradient is bit 1 and paper bit 2, giving 0b110. The brush bit stays clear because that
    // brush is only borrowed.
    EXPECT_EQ(data.OwnedBits(), 0b110);
    ASSERT_NE(data.Gradient(), nullptr);
    EXPECT_EQ(GradientSegmentCount(*data.Gradient()), 0);
    data.ReleaseSlot(psPaper);
    EXPECT_EQ(data.OwnedBits(), 0b010);
    EXPECT_EQ(data.Brush(), &library);
    // The data belongs to the manager and outlives this test's library brush, so the borrowed
    // pointer is dropped here.
    data.ReleaseAll();
}

TEST_F(EventPlaybackTest, RecordedGradientsAreCheckedBeforeUse)
{
    TCVEventPlaybackData data;
    TCVPresetContent gradient;
    gradient.Kind = pkGradient;
    gradient.GradientKind = gkSegments;
    // The two segments meet at 0.5 and cover 0 to 1, so the list is accepted. The unknown blend 9
    // is replaced by linear without rejecting the segment.
    gradient.Segments = {{0.0f, 0.25f, 0.5f, {0, 0, 0, 1}, {1, 1, 1, 1}, 9}, {0.5f, 0.75f, 1.0f, {}, {}, 2}};
    data.SetPreset(gradient);
    ASSERT_NE(data.Gradient(), nullptr);
    ASSERT_EQ(GradientSegmentCount(*data.Gradient()), 2);
    EXPECT_EQ(data.Gradient()->FirstSegment->Blend, gbLinear); // an unknown blend
    gradient.Segments[1].Start = 0.4f;                           // a gap
    // Start 0.4 no longer meets the previous End of 0.5. The whole list is dropped, not just the
    // segment that doesn't fit.
    data.SetPreset(gradient);
    EXPECT_EQ(GradientSegmentCount(*data.Gradient()), 0);
    // The start is put right again so that the NaN alone is tested. NaN makes ordered comparisons
    // false, so a check that only looks for values out of range would let it through.
    gradient.Segments[1].Start = 0.5f;
    gradient.Segments[1].End = std::numeric_limits<float>::quiet_NaN();
    data.SetPreset(gradient);
    EXPECT_EQ(GradientSegmentCount(*data.Gradient()), 0);

    TCVPresetContent paper;
    paper.Kind = pkPaper;
    paper.Width = 1;
    paper.Height = 1;
    paper.Pixels = QByteArray(1, '\x40');
    data.SetPreset(paper);
    ASSERT_NE(data.Preset(psPaper), nullptr);
    EXPECT_EQ(data.Preset(psPaper)->Pixels, paper.Pixels);
    // Each preset kind has its own slot; setting the paper leaves the image stamp empty.
    EXPECT_EQ(data.Preset(psImageStamp), nullptr);
}

TEST_F(EventPlaybackTest, LoadingAMissingFileKeepsTheRecordsAndTheValidatingPass)
{
    QTemporaryDir dir;
    auto playback = Playback({Press(1)});
    // The file doesn't exist in the new directory. Loading returns without an exception and must
    // not replace the holder before it has something to put there.
    playback->LoadFromFile(dir.filePath(QStringLiteral("none.cve")));
    ASSERT_NE(playback->Holder(), nullptr);
    EXPECT_EQ(playback->Holder()->Count(), 1);
    EXPECT_TRUE(ValidateEventRecords(*playback->Holder()));

    TCVEventHolder bad;
    bad.AddRecord(Press(1));
    bad.AddRecord({ekBrushDataEx, QByteArray(5, '\x01')});
    // The list mixes one good record with damaged ones; the good first record must not decide the
    // result.
    bad.AddRecord({ekNewImage, QByteArray(2, '\0')}); // too short for its class
    EXPECT_FALSE(ValidateEventRecords(bad));
    // Both holders contain a press, yet nothing was replayed: validating reads the records and
    // doesn't execute them.
    EXPECT_FALSE(Replayed.size());
}

} // namespace
