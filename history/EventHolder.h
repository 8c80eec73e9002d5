#pragma once
// The recorded events of one document window (or of one loaded event file),
// in recording order, with the protection an event file brought along.

#include "history/EventGenericEvent.h"

#include <cstdint>
#include <vector>

// Protection states.
enum : uint8_t {
    epFree = 0,
    epPlayOnly = 1,
    epPassword = 2,
};

class TCVEventHolder
{
public:
    // The capacity a holder starts with and grows by.
    static constexpr int32_t CapacityStep = 100;

    TCVEventHolder();
    ~TCVEventHolder();
    TCVEventHolder(const TCVEventHolder&) = delete;
    TCVEventHolder& operator=(const TCVEventHolder&) = delete;

    // Appends the record of the object, when the event manager exists, its
    // recording is on and the object agrees (ShouldRecord, asked once).
    void AddEvent(TCVGenericEventObject* event);
    // Appends a record read from a file (a document or an event file). Such
    // records are kept whatever the recording flag says.
    void AddRecord(TCVEventRecord record);
    // Frees the records; the manager's LastEvent becomes nil. The protection
    // stays.
    void Clear();
    // The record at the index clamped to the list; the list must not be empty.
    const TCVEventRecord& GetRecord(int32_t index) const;
    int32_t Count() const { return int32_t(FRecords.size()); }
    // A deep copy of the source's records and protection; nothing for nil.
    void Assign(const TCVEventHolder* source);
    // Whether the records describe an image from their start: one of the
    // first five action records creates or loads an image.
    bool StartsWithImage() const;

    // The list's capacity as the program counts it: 100 at creation and
    // after clearing, 100 more whenever the count reaches capacity - 1. (The
    // storage itself grows geometrically.)
    int32_t Capacity() const { return FCapacity; }

    uint8_t Protection() const { return FProtection; }
    uint32_t PasswordHash() const { return FPasswordHash; }
    // Set by the event-file reader only.
    void SetProtection(uint8_t protection, uint32_t passwordHash);

    const std::vector<TCVEventRecord>& Records() const { return FRecords; }

private:
    friend bool UnlockEventHolder(TCVEventHolder* holder, uint32_t passwordHash);
    void Append(TCVEventRecord&& record);

    std::vector<TCVEventRecord> FRecords;
    int32_t FCapacity = CapacityStep;
    uint8_t FProtection = epFree;
    uint32_t FPasswordHash = 0;
};

// Index of the first record of the kind; -1 when there is none.
int32_t IndexOfEventKind(const TCVEventHolder* holder, uint8_t kind);
// Frees a protected holder whose password hash matches; false (and nothing
// changed) otherwise, also for a play-only holder.
bool UnlockEventHolder(TCVEventHolder* holder, uint32_t passwordHash);
