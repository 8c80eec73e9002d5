#pragma once
// The one program-wide entry through which every recorder hands an event
// over: it knows whether recording is on, appends the event to the holder of
// the active document, remembers the last event recorded or replayed and
// keeps the registered event classes.

#include "history/EventObjectAccess.h"
#include "history/EventPlaybackData.h"

#include <functional>

class TCVEventHolder;

class TCVEventManager
{
public:
    TCVEventManager() = default;
    ~TCVEventManager();
    TCVEventManager(const TCVEventManager&) = delete;
    TCVEventManager& operator=(const TCVEventManager&) = delete;

    // The one way to record: nothing while recording is off or without an
    // active document; otherwise the active holder takes the event and
    // LastEvent becomes it (also when the holder declined it).
    void RecordEvent(TCVGenericEventObject* event);
    // Registers the 38 event classes in their fixed order (a class this
    // program does not have keeps its place empty); once.
    void RegisterEventClasses();
    // True without an active holder or while its events are protected.
    bool ActiveEventsLocked() const;
    bool ActiveStartsWithImage() const;
    TCVEventHolder* ActiveHolder() const;
    // The event of the kind being replayed: LastEvent when it is the
    // playback's object of that kind; nil otherwise (also outside playback).
    TCVGenericEventObject* PlayedEvent(int32_t kind) const;

    TCVEventObjectAccessor& Accessor() { return FAccessor; }
    // The presets the tools and the brush engine take while events play back.
    TCVEventPlaybackData& PlaybackData() { return FPlaybackData; }

    // On at creation; playback switches it off around each replayed record.
    bool Recording = true;
    // The object last passed to a holder or being replayed; nil at creation,
    // after a holder was cleared and once that object is freed.
    TCVGenericEventObject* LastEvent = nullptr;

    // The holder of the active document window (the window whose id is the
    // session's active document id); nil when none. Set by the shell.
    std::function<TCVEventHolder*()> ActiveHolderHook;

private:
    TCVEventObjectAccessor FAccessor;
    TCVEventPlaybackData FPlaybackData;
};

// The one instance (nil until the global managers create it).
extern TCVEventManager* EventManager;

// Records through the manager when it exists.
void RecordEvent(TCVGenericEventObject* event);
