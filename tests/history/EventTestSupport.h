#pragma once
// What the event tests share: an event manager of their own, the services
// reset around each test, and the bytes of an object's record.

#include "history/EventGenericEvent.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace event_test {

inline std::vector<uint8_t> Bytes(const TCVGenericEventObject& event)
{
    const TCVEventRecord record = event.MakeRecord();
    return std::vector<uint8_t>(record.Data.begin(), record.Data.end());
}

inline void Read(TCVGenericEventObject& event, const std::vector<uint8_t>& bytes)
{
    event.ReadData(bytes.data(), uint32_t(bytes.size()));
}

// A manager whose active holder is the test's holder (none when Active is nil).
class EventFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EventServices = TCVEventServices {};
        Manager = std::make_unique<TCVEventManager>();
        EventManager = Manager.get();
        Manager->ActiveHolderHook = [this] { return Active; };
        Active = &Holder;
    }
    void TearDown() override
    {
        EventManager = nullptr;
        Manager.reset();
        EventServices = TCVEventServices {};
    }

    std::unique_ptr<TCVEventManager> Manager;
    TCVEventHolder Holder;
    TCVEventHolder* Active = nullptr;
};

} // namespace event_test
