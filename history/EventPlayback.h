#pragma once
// Plays the records of an event file back on the main thread, one after the
// other, through the same commands, dialogs, tools and palettes a user
// drives, at one of four speeds, with progress and a pause through a
// callback. From Play to the end of Stop the program is in playback state.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TCVEventHolder;

// Kind 1, before each record with the value 0: a value above 0 holds
// playback. Kind 0, after each record: the progress in percent.
using TCVEventPlaybackCallback = std::function<void(uint8_t kind, int32_t& value)>;

// What playback needs of the program above the history. Empty hooks do
// nothing (and the interface counts as disabled).
struct TCVEventPlaybackServices
{
    // The session's playback state.
    std::function<void(bool active)> SetPlaybackActive;
    // The main window's interface: whether it is enabled, and disabling it.
    std::function<bool()> InterfaceEnabled;
    std::function<void()> DisableInterface;
    // The brush library hands its current brush back to the brush engine.
    std::function<void()> ApplyLibraryBrush;
    // Whether the brush engine still has stroke points to paint.
    std::function<bool()> PaintCoreBusy;
};

extern TCVEventPlaybackServices EventPlaybackServices;

// Processes pending messages (user input excluded) while the brush engine
// has stroke points queued or in hand, pausing briefly between rounds.
void WaitForPaintCoreIdle();
// Processes pending messages, user input excluded.
void ProcessPlaybackMessages();

// Reads every record into an object of its class without replaying it;
// false when a record does not read. Records of kinds without a class pass.
bool ValidateEventRecords(const TCVEventHolder& holder);

class TCVEventPlayback
{
public:
    TCVEventPlayback();
    ~TCVEventPlayback();
    TCVEventPlayback(const TCVEventPlayback&) = delete;
    TCVEventPlayback& operator=(const TCVEventPlayback&) = delete;

    // When the file exists: drops the holder and reads the file into a new
    // one. In every case the position goes back to 0.
    void LoadFromFile(const QString& fileName);
    // Plays from the position to the end; returns when playback has ended.
    // Nothing without a holder.
    void Play(const TCVEventPlaybackCallback& callback);
    // Ends playback and restores the configuration. While the loop runs (a
    // record or the callback calls it) it only asks the loop to end; the
    // loop then stops.
    void Stop();
    // Stop, then frees the holder (not while the loop runs).
    void Close();
    void SetSpeed(uint8_t speed);

    TCVEventHolder* Holder() const { return FHolder.get(); }
    // Takes over a holder (loaded and checked by the caller).
    void SetHolder(std::unique_ptr<TCVEventHolder> holder);
    int32_t Position() const { return FPosition; }
    bool Running() const { return FRunning; }
    uint8_t Speed() const { return FSpeed; }
    uint32_t DelayMs() const { return FDelay; }
    int32_t Played() const { return FPlayed; }

    // The delay after a visible record; the test replaces the clock's wait.
    std::function<void(uint32_t milliseconds)> OnDelay;

private:
    void Run(const TCVEventPlaybackCallback& callback);
    void Delay();
    void StopNow();

    std::unique_ptr<TCVEventHolder> FHolder;
    int32_t FPosition = 0;
    bool FRunning = false;
    bool FAbort = false;
    bool FActive = false;
    uint8_t FSpeed = 0;
    uint32_t FDelay = 0;
    int32_t FPlayed = 0;
};
