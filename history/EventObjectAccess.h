#pragma once
// The registered event classes and, during playback, one object of each.

#include "history/EventGenericEvent.h"

#include <memory>
#include <vector>

// Makes a new object of one event class.
using TCVEventObjectCreateFunction = std::unique_ptr<TCVGenericEventObject> (*)();

class TCVEventObjectAccessor
{
public:
    TCVEventObjectAccessor() = default;
    ~TCVEventObjectAccessor();
    TCVEventObjectAccessor(const TCVEventObjectAccessor&) = delete;
    TCVEventObjectAccessor& operator=(const TCVEventObjectAccessor&) = delete;

    // Appends a create function; an empty one keeps its place in the order.
    void Register(TCVEventObjectCreateFunction create);
    // One object per registered function, in registration order; nothing
    // when the objects exist already.
    void CreateAll();
    void ReleaseAll();
    bool HasObjects() const { return !FObjects.empty(); }
    // The first object whose kind is the given one; nil when none.
    TCVGenericEventObject* FindByKind(int32_t kind) const;
    int32_t RegisteredCount() const { return int32_t(FCreateFunctions.size()); }
    const std::vector<TCVEventObjectCreateFunction>& CreateFunctions() const { return FCreateFunctions; }

private:
    std::vector<TCVEventObjectCreateFunction> FCreateFunctions;
    std::vector<std::unique_ptr<TCVGenericEventObject>> FObjects;
};
