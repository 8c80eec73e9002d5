#include "history/EventHolder.h"

#include "history/EventManager.h"

#include <algorithm>

TCVEventHolder::TCVEventHolder()
{
    FRecords.reserve(size_t(CapacityStep));
}

TCVEventHolder::~TCVEventHolder() = default;

void TCVEventHolder::Append(TCVEventRecord&& record)
{
    FRecords.push_back(std::move(record));
    if (Count() >= FCapacity - 1)
        FCapacity += CapacityStep;
}

void TCVEventHolder::AddEvent(TCVGenericEventObject* event)
{
    if (EventManager == nullptr || !EventManager->Recording || event == nullptr || !event->ShouldRecord())
        return;
    EventManager->LastEvent = event;
    // The block is zero-filled before the object writes its fields.
    Append(event->MakeRecord());
}

void TCVEventHolder::AddRecord(TCVEventRecord record)
{
    Append(std::move(record));
}

void TCVEventHolder::Clear()
{
    if (!FRecords.empty()) {
        FRecords.clear();
        FRecords.shrink_to_fit();
        FRecords.reserve(size_t(CapacityStep));
        FCapacity = CapacityStep;
    }
    if (EventManager != nullptr)
        EventManager->LastEvent = nullptr;
}

const TCVEventRecord& TCVEventHolder::GetRecord(int32_t index) const
{
    return FRecords.at(size_t(std::clamp(index, 0, std::max(Count() - 1, 0))));
}

void TCVEventHolder::Assign(const TCVEventHolder* source)
{
    if (source == nullptr || source == this)
        return;
    Clear();
    if (!source->FRecords.empty()) {
        FRecords = source->FRecords; // QByteArray copies are detached on write
        for (TCVEventRecord& record : FRecords)
            record.Data.detach();
        FCapacity = source->Count();
    }
    FProtection = source->FProtection;
    FPasswordHash = source->FPasswordHash;
}

bool TCVEventHolder::StartsWithImage() const
{
    int32_t actions = 0;
    for (const TCVEventRecord& record : FRecords) {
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

int32_t IndexOfEventKind(const TCVEventHolder* holder, uint8_t kind)
{
    if (holder == nullptr)
        return -1;
    for (int32_t i = 0; i < holder->Count(); ++i)
        if (holder->Records()[size_t(i)].Kind == kind)
            return i;
    return -1;
}

bool UnlockEventHolder(TCVEventHolder* holder, uint32_t passwordHash)
{
    if (holder == nullptr || holder->FProtection == epFree || holder->FProtection == epPlayOnly ||
        passwordHash != holder->FPasswordHash)
        return false;
    holder->FProtection = epFree;
    holder->FPasswordHash = 0;
    return true;
}
