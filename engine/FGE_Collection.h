#pragma once
// The list mechanics shared by the engine's collections of owned objects
// (layers, overlays): an object is created into its collection, leaves it when
// destroyed and moves within it to a position clamped to the list.

#include "engine/FGE_Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fge_collection {

// The position of the item in the list, -1 when it is not there.
template <class T>
int32_t IndexOf(const std::vector<T*>& items, const T* item)
{
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int32_t>(it - items.begin());
}

template <class T>
void Remove(std::vector<T*>& items, T* item)
{
    const auto it = std::find(items.begin(), items.end(), item);
    if (it != items.end())
        items.erase(it);
}

// The new position of the item now at `current` when it is asked to move to
// `wanted`: clamped to the list; -1 when it does not move.
template <class T>
int32_t MoveTarget(const std::vector<T*>& items, int32_t current, int32_t wanted)
{
    if (current < 0 || wanted == current)
        return -1;
    wanted = std::clamp(wanted, 0, static_cast<int32_t>(items.size()) - 1);
    return wanted == current ? -1 : wanted;
}

template <class T>
void Move(std::vector<T*>& items, int32_t current, int32_t target)
{
    T* item = items[static_cast<size_t>(current)];
    items.erase(items.begin() + current);
    items.insert(items.begin() + target, item);
}

// Frees every item, last first; each one takes itself out of the list.
template <class T>
void DeleteAll(std::vector<T*>& items)
{
    while (!items.empty())
        delete items.back();
}

// Objects of a collection copy only from their own kind.
[[noreturn]] inline void CannotAssign(const char* from, const char* to)
{
    throw EFGEConvertError(std::string("Cannot assign a ") + from + " to a " + to);
}

}  // namespace fge_collection
