/*
 * Packs event records into shared memory blocks and describes them by runs, so that many
 * equal-sized records of one kind cost a single run entry. AddEvent and AddRecord both end in
 * Append, which finds room, lets a callback write the bytes and then extends the last run or
 * starts a new one. Readers go the other way, from a run and a position inside it to the address
 * of the bytes. Clear drops the runs and blocks together, which ends the life of every view handed
 * out before.
 */
#include "history/EventHolder.h"

#include "history/EventManager.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

TCVEventHolder::TCVEventHolder() = default;

TCVEventHolder::~TCVEventHolder() = default;

template<class Fill>
void TCVEventHolder::Append(uint8_t kind, uint32_t size, Fill&& fill)
{
    uint8_t* data = nullptr;
    std::unique_ptr<uint8_t[]> own;
    if (size > kOwnBlock) {
        own.reset(new uint8_t[size]);
        data = own.get();
    } else if (size != 0) {
        // A record never spans two blocks: when the rest of the current block is too short, that
        // rest is given up and a new block starts. The shift gives 4096, 8192, 16384, 32768 and
        // then 65536 bytes for each later block.
        if (FFreeBytes < size) {
            // The blocks grow from 4 KiB to 64 KiB: a short list stays small.
            const size_t bytes = std::min(kLargestBlock, kFirstBlock << std::min<size_t>(FSharedBlocks, 4));
            std::unique_ptr<uint8_t[]> block(new uint8_t[bytes]);
            FFree = block.get();
            FFreeBytes = bytes;
            FBlocks.push_back(std::move(block));
            ++FSharedBlocks;
        }
        data = FFree;
    }
    // The bytes are written before the free pointer, the runs or the count move. If fill throws, a
    // large block is released with its owner, and space in a shared block is simply used by the
    // next record.
    fill(data);
    if (own) {
        FBlocks.push_back(std::move(own));
    } else if (size != 0) {
        FFree += size;
        FFreeBytes -= size;
    }
    // A record that follows the last run's bytes (or has none, as the run's
    // records) joins the run.
    TRun* last = FRuns.empty() ? nullptr : &FRuns.back();
    // Example with 5-byte records of one kind: the first lies at offset 0 with Count 1, so the
    // next one at offset 5 matches Data + 5 * 1 and Count becomes 2. A record of another kind or
    // size in between starts a new run.
    if (last != nullptr && last->Kind == kind && last->Size == size &&
        (size == 0 || last->Data + size_t(last->Size) * last->Count == data))
        ++last->Count;
    else
        FRuns.push_back({data, FCount, 1, size, kind});
    ++FCount;
    // With a capacity of 100 the step comes when the count reaches 99, and the capacity becomes
    // 200.
    if (FCount >= FCapacity - 1)
        FCapacity += CapacityStep;
}

void TCVEventHolder::AddEvent(TCVGenericEventObject* event)
{
    if (EventManager == nullptr || !EventManager->Recording || event == nullptr || !event->ShouldRecord())
        return;
    // LastEvent is set before the record is appended, and also for an event without data bytes.
    EventManager->LastEvent = event;
    const uint32_t size = event->DataSize();
    // The block is zero-filled before the object writes its fields.
    Append(uint8_t(event->Kind()), size, [&](uint8_t* block) {
        if (size == 0)
            return;
        std::memset(block, 0, size);
        event->WriteData(block);
    });
}

void TCVEventHolder::AddRecord(const TCVEventRecordView& record)
{
    const uint32_t size = record.Size();
    Append(record.Kind, size, [&](uint8_t* block) {
        if (size != 0)
            std::memcpy(block, record.Data.constData(), size);
    });
}

void TCVEventHolder::Clear()
{
    if (FCount != 0) {
        FRuns.clear();
        FRuns.shrink_to_fit();
        FBlocks.clear();
        FBlocks.shrink_to_fit();
        // The pointer leads into a block that was just freed, so it must go with it; the next
        // append then finds no free bytes and starts again with a 4 KiB block.
        FFree = nullptr;
        FFreeBytes = 0;
        FSharedBlocks = 0;
        FCount = 0;
        FCapacity = CapacityStep;
    }
    // LastEvent is reset even when the list was already empty.
    if (EventManager != nullptr)
        EventManager->LastEvent = nullptr;
}

TCVEventRecordView TCVEventHolder::GetRecord(int32_t index) const
{
    if (FCount == 0)
        throw std::out_of_range("TCVEventHolder::GetRecord: the list is empty");
    // A negative index gives the first record and one past the end gives the last.
    index = std::clamp(index, 0, FCount - 1);
    // The last run that starts at or before the index.
    const auto after = std::upper_bound(FRuns.begin(), FRuns.end(), index,
                                        [](int32_t i, const TRun& run) { return i < run.First; });
    // The first run starts at 0 and the index is not negative, so there is a run before the one
    // found. With runs starting at 0, 3 and 10, index 5 finds the run at 10, steps back to the one
    // at 3 and takes its record 2.
    const TRun& run = *(after - 1);
    const uint32_t within = uint32_t(index - run.First);
    return {run.Kind, run.Data != nullptr ? run.Data + size_t(run.Size) * within : nullptr, run.Size};
}

TCVEventRecordView TCVEventHolder::TRecordRange::iterator::operator*() const
{
    return {FRun->Kind, FRun->Data != nullptr ? FRun->Data + size_t(FRun->Size) * FWithin : nullptr, FRun->Size};
}

TCVEventHolder::TRecordRange::iterator& TCVEventHolder::TRecordRange::iterator::operator++()
{
    // A run holds at least one record, so the start of the next run is either a valid record or
    // equal to end().
    if (++FWithin == FRun->Count) {
        ++FRun;
        FWithin = 0;
    }
    return *this;
}

// The range points into the run vector itself. Adding a record can reallocate that vector, so no
// record may be added to this holder while its range is being walked, although the record bytes
// stay in place.
TCVEventHolder::TRecordRange TCVEventHolder::Records() const
{
    return {FRuns.data(), FRuns.data() + FRuns.size(), size_t(FCount)};
}

std::vector<TCVEventRecord> TCVEventHolder::CopyRecords() const
{
    std::vector<TCVEventRecord> records;
    records.reserve(size_t(FCount));
    for (const TCVEventRecordView& record : Records())
        records.push_back(record.ToRecord());
    return records;
}

void TCVEventHolder::Assign(const TCVEventHolder* source)
{
    // Assigning a holder to itself must stop here, as Clear would destroy the records about to be
    // copied.
    if (source == nullptr || source == this)
        return;
    Clear();
    if (source->FCount != 0) {
        for (const TCVEventRecordView& record : source->Records())
            AddRecord(record);
        // Replaces the capacity reached in steps of 100 by the exact count. After copying 250
        // records it is 250, and the next append raises it to 350 because 251 is not below 249.
        FCapacity = source->Count();
    }
    // The protection is taken over from an empty source too.
    FProtection = source->FProtection;
    FPasswordHash = source->FPasswordHash;
}

bool TCVEventHolder::StartsWithImage() const
{
    int32_t actions = 0;
    for (const TCVEventRecordView& record : Records()) {
        // Records below the first action kind do not use up any of the five tries.
        if (record.Kind < kFirstActionKind)
            continue;
        if (record.Kind == ekNewImage || record.Kind == ekLoadImage)
            return true;
        if (++actions >= 5)
            return false;
    }
    return false;
}

void TCVEventHolder::SetProtection(uint8_t protection, uint32_t passwordHash)
{
    FProtection = protection;
    FPasswordHash = passwordHash;
}

// The result counts single records, not runs, so it can be passed to GetRecord.
int32_t IndexOfEventKind(const TCVEventHolder* holder, uint8_t kind)
{
    if (holder == nullptr)
        return -1;
    int32_t index = 0;
    for (const TCVEventRecordView& record : holder->Records()) {
        if (record.Kind == kind)
            return index;
        ++index;
    }
    return -1;
}

bool UnlockEventHolder(TCVEventHolder* holder, uint32_t passwordHash)
{
    // A play-only holder is refused before the hash is compared, so no hash can open it.
    if (holder == nullptr || holder->FProtection == epFree || holder->FProtection == epPlayOnly ||
        passwordHash != holder->FPasswordHash)
        return false;
    holder->FProtection = epFree;
    holder->FPasswordHash = 0;
    return true;
}
