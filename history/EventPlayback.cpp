/*
 * Replays a holder's records on the calling thread. Play marks the session active, takes the
 * libraries' current objects as playback data, creates the event objects and enters Run, which
 * reads each record into the object of its kind and executes it. Messages are processed between
 * records, so Stop or Close can be called from inside the loop; they then only set FAbort, and Run
 * itself calls StopNow. StopNow undoes what Play set up, and FActive makes it do so once.
 */
#include "history/EventPlayback.h"

#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventServices.h"
#include "history/EventStoreRestoreEvent.h"
#include "history/EventsLoadSaveLib.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

TCVEventPlaybackServices EventPlaybackServices;

namespace {

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Puts the event manager's recording flag back when a record ends, however
// it ends.
class TRecordingOff
{
public:
    TRecordingOff() : FSaved(EventManager != nullptr && EventManager->Recording)
    {
        if (EventManager != nullptr)
            EventManager->Recording = false;
    }
    ~TRecordingOff()
    {
        if (EventManager != nullptr)
            EventManager->Recording = FSaved;
    }
    TRecordingOff(const TRecordingOff&) = delete;
    TRecordingOff& operator=(const TRecordingOff&) = delete;

private:
    bool FSaved;
};

} // namespace

void ProcessPlaybackMessages()
{
    // Qt keeps the excluded user input queued for a later call without the flag, so clicks and
    // keys are delayed here, not lost.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WaitForPaintCoreIdle()
{
    // The drawing thread hands one point at a time to this thread: a short
    // pause between rounds lets it post the next without a millisecond lost
    // for every point.
    while (EventPlaybackServices.PaintCoreBusy && EventPlaybackServices.PaintCoreBusy()) {
        ProcessPlaybackMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

bool ValidateEventRecords(const TCVEventHolder& holder)
{
    if (EventManager == nullptr)
        return false;
    std::map<int32_t, std::unique_ptr<TCVGenericEventObject>> objects;
    for (TCVEventObjectCreateFunction create : EventManager->Accessor().CreateFunctions())
        if (create != nullptr) {
            std::unique_ptr<TCVGenericEventObject> object = create();
            const int32_t kind = object->Kind();
            // try_emplace keeps the first object of a kind, the same one FindByKind would pick.
            objects.try_emplace(kind, std::move(object));
        }
    try {
        for (const TCVEventRecordView& record : holder.Records()) {
            const auto found = objects.find(record.Kind);
            // Skips the same records that Run does not read: kind 0, unknown kinds and records
            // without data.
            if (record.Kind == 0 || found == objects.end() || record.Size() == 0)
                continue;
            found->second->ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TCVEventPlayback::TCVEventPlayback() = default;

TCVEventPlayback::~TCVEventPlayback()
{
    Close();
}

void TCVEventPlayback::LoadFromFile(const QString& fileName)
{
    if (QFileInfo::exists(fileName) && !FRunning) {
        Close();
        FHolder = std::make_unique<TCVEventHolder>();
        ReadEventFile(FHolder.get(), fileName);
    }
    FPosition = 0;
}

void TCVEventPlayback::SetHolder(std::unique_ptr<TCVEventHolder> holder)
{
    if (FRunning)
        return;
    Close();
    FHolder = std::move(holder);
    FPosition = 0;
}

void TCVEventPlayback::SetSpeed(uint8_t speed)
{
    // Speeds 1 to 3 wait 10, 20 and 30 ms; any other value is kept in FSpeed but plays without a
    // delay.
    FSpeed = speed;
    switch (speed) {
    case 1: FDelay = 10; break;
    case 2: FDelay = 20; break;
    case 3: FDelay = 30; break;
    default: FDelay = 0; break;
    }
}

void TCVEventPlayback::Play(const TCVEventPlaybackCallback& callback)
{
    if (FHolder == nullptr || FRunning || EventManager == nullptr)
        return;
    FActive = true;
    if (EventPlaybackServices.SetPlaybackActive)
        EventPlaybackServices.SetPlaybackActive(true);
    EventManager->PlaybackData().TakeCurrent();
    EventManager->Accessor().CreateAll();
    FPlayed = 0;
    Run(callback);
}

void TCVEventPlayback::Run(const TCVEventPlaybackCallback& callback)
{
    if (FHolder->Count() == 0)
        return;
    FRunning = true;
    FAbort = false;
    const int32_t count = FHolder->Count();
    // A single record is the whole way at once.
    const float step = count > 1 ? 100.0f / float(count - 1) : 0.0f;
    int32_t i = FPosition;
    try {
        while (!FAbort && i < FHolder->Count()) {
            if (callback) {
                // A held round goes back to the top with i unchanged, and the 1 ms sleep keeps the
                // wait from spinning. Messages are still processed, so Stop can end the pause.
                int32_t hold = 0;
                callback(1, hold);
                if (hold > 0) {
                    SleepMs(1);
                    ProcessPlaybackMessages();
                    continue;
                }
            }
            // The record view ends with the block below, so the kind is kept for the delay test.
            const uint8_t kind = FHolder->GetRecord(i).Kind;
            {
                TRecordingOff recordingOff;
                const TCVEventRecordView record = FHolder->GetRecord(i);
                // Records of one kind share one object, so a record without data executes with the
                // values the object already holds.
                TCVGenericEventObject* object = EventManager->Accessor().FindByKind(record.Kind);
                EventManager->LastEvent = object;
                if (record.Kind != 0 && object != nullptr && object->Kind() == record.Kind) {
                    if (record.Size() != 0)
                        object->ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
                    object->Execute();
                    ++FPlayed;
                }
                ++FPosition;
            }
            if (EventPlaybackServices.InterfaceEnabled && EventPlaybackServices.InterfaceEnabled() &&
                EventPlaybackServices.DisableInterface)
                EventPlaybackServices.DisableInterface();
            if (callback) {
                // With 5 records step is 25, so record index 2 reports lrint(50) = 50 and the last
                // one 100.
                int32_t progress = count > 1 ? int32_t(std::lrint(float(i) * step)) : 100;
                callback(0, progress);
            }
            ProcessPlaybackMessages();
            // Kinds below kFirstActionKind pass without a pause, and nothing waits after the last
            // record.
            if (kind >= kFirstActionKind && i != FHolder->Count() - 1)
                Delay();
            ++i;
        }
    } catch (...) {
        // A record that fails ends playback; Stop still restores the configuration.
    }
    // Cleared first, so a Stop or Close made while StopNow runs is carried out and does not just
    // set FAbort.
    FRunning = false;
    StopNow();
}

void TCVEventPlayback::Delay()
{
    if (FDelay == 0)
        return;
    if (OnDelay) {
        OnDelay(FDelay);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    while (uint64_t(timer.elapsed()) < FDelay) {
        SleepMs(10);
        ProcessPlaybackMessages();
    }
}

void TCVEventPlayback::Stop()
{
    if (FRunning) {
        FAbort = true;
        return;
    }
    StopNow();
}

void TCVEventPlayback::StopNow()
{
    const bool wasActive = FActive;
    // Cleared before the wait below, which processes messages: a nested call finds FActive false
    // and does not tear down twice.
    FActive = false;
    if (wasActive) {
        WaitForPaintCoreIdle();
        if (EventManager != nullptr) {
            // Must come before ReleaseAll, which destroys this object.
            if (auto* store = dynamic_cast<TCVConfStoreRestoreEvent*>(EventManager->Accessor().FindByKind(ekStoreRestore))) {
                TRecordingOff recordingOff;
                store->ApplyStoredConfiguration();
            }
        }
        if (EventServices.RebuildBrush)
            EventServices.RebuildBrush();
        if (EventManager != nullptr) {
            // LastEvent points at one of the accessor's objects, so it is cleared before they are
            // freed.
            EventManager->LastEvent = nullptr;
            EventManager->Accessor().ReleaseAll();
            EventManager->PlaybackData().ReleaseAll();
        }
        if (EventPlaybackServices.SetPlaybackActive)
            EventPlaybackServices.SetPlaybackActive(false);
    }
    FPosition = 0;
    if (wasActive && EventPlaybackServices.ApplyLibraryBrush)
        EventPlaybackServices.ApplyLibraryBrush();
}

void TCVEventPlayback::Close()
{
    // Run still reads FHolder, so it is not freed here and stays until a later Close, load or
    // SetHolder.
    if (FRunning) {
        FAbort = true;
        return;
    }
    StopNow();
    FHolder.reset();
}
