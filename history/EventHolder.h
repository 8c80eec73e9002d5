#pragma once
// The recorded events of one document window (or of one loaded event file),
// in recording order, with the protection an event file brought along.

#include "history/EventGenericEvent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Protection states.
enum : uint8_t {
    epFree = 0,
    epPlayOnly = 1,
    epPassword = 2,
};

class TCVEventHolder
{
    struct TRun;

public:
    // The capacity a holder starts with and grows by.
    static constexpr int32_t CapacityStep = 100;

    // The records in order, as views (see TCVEventRecordView).
    class TRecordRange
    {
    public:
        class iterator
        {
        public:
            using value_type = TCVEventRecordView;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            TCVEventRecordView operator*() const;
            iterator& operator++();
            iterator operator++(int)
            {
                iterator was = *this;
                ++*this;
                return was;
            }
            friend bool operator==(const iterator&, const iterator&) = default;

        private:
            friend class TRecordRange;
            iterator(const TRun* run, uint32_t within) : FRun(run), FWithin(within) {}
            const TRun* FRun = nullptr;
            uint32_t FWithin = 0;
        };
        iterator begin() const { return {FFirst, 0}; }
        iterator end() const { return {FLast, 0}; }
        size_t size() const { return FCount; }

    private:
        friend class TCVEventHolder;
        TRecordRange(const TRun* first, const TRun* last, size_t count) : FFirst(first), FLast(last), FCount(count) {}
        const TRun* FFirst;
        const TRun* FLast;
        size_t FCount;
    };

    TCVEventHolder();
    ~TCVEventHolder();
    TCVEventHolder(const TCVEventHolder&) = delete;
    TCVEventHolder& operator=(const TCVEventHolder&) = delete;

    // Appends the record of the object, when the event manager exists, its
    // recording is on and the object agrees (ShouldRecord, asked once).
    void AddEvent(TCVGenericEventObject* event);
    // Appends a copy of a record read from a file (a document or an event
    // file). Such records are kept whatever the recording flag says.
    void AddRecord(const TCVEventRecordView& record);
    // Frees the records; the manager's LastEvent becomes nil. The protection
    // stays.
    void Clear();
    // The record at the index clamped to the list; the list must not be empty.
    TCVEventRecordView GetRecord(int32_t index) const;
    int32_t Count() const { return FCount; }
    // A deep copy of the source's records and protection; nothing for nil.
    void Assign(const TCVEventHolder* source);
    // Whether the records describe an image from their start: one of the
    // first five action records creates or loads an image.
    bool StartsWithImage() const;

    // The list's capacity as the program counts it: 100 at creation and
    // after clearing, 100 more whenever the count reaches capacity - 1. (The
    // storage itself grows in blocks.)
    int32_t Capacity() const { return FCapacity; }

    uint8_t Protection() const { return FProtection; }
    uint32_t PasswordHash() const { return FPasswordHash; }
    // Set by the event-file reader only.
    void SetProtection(uint8_t protection, uint32_t passwordHash);

    TRecordRange Records() const;
    // Every record with its own copy of the bytes.
    std::vector<TCVEventRecord> CopyRecords() const;

private:
    friend bool UnlockEventHolder(TCVEventHolder* holder, uint32_t passwordHash);

    // Consecutive records of one kind and one size whose bytes lie one after
    // the other in a block: the pointer samples of a stroke are one run.
    struct TRun
    {
        const uint8_t* Data;  // null for records of size 0
        int32_t First;        // index of the run's first record
        uint32_t Count;
        uint32_t Size;        // bytes of each record
        uint8_t Kind;
    };

    // Appends a record of the kind and size whose bytes fill() writes; when
    // fill throws nothing is appended.
    template<class Fill>
    void Append(uint8_t kind, uint32_t size, Fill&& fill);

    // Records are stored in blocks that never move, so views stay good while
    // the list grows. A record larger than kOwnBlock gets a block of its own.
    static constexpr uint32_t kOwnBlock = 1024;
    static constexpr size_t kFirstBlock = 4096;
    static constexpr size_t kLargestBlock = 65536;

    std::vector<TRun> FRuns;
    std::vector<std::unique_ptr<uint8_t[]>> FBlocks;
    uint8_t* FFree = nullptr;  // the unused end of the last shared block
    size_t FFreeBytes = 0;
    size_t FSharedBlocks = 0;
    int32_t FCount = 0;
    int32_t FCapacity = CapacityStep;
    uint8_t FProtection = epFree;
    uint32_t FPasswordHash = 0;
};

// Index of the first record of the kind; -1 when there is none.
int32_t IndexOfEventKind(const TCVEventHolder* holder, uint8_t kind);
// Frees a protected holder whose password hash matches; false (and nothing
// changed) otherwise, also for a play-only holder.
bool UnlockEventHolder(TCVEventHolder* holder, uint32_t passwordHash);
