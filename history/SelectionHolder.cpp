/*
 * Keeps a window's saved selections in a list that owns its items, with the active one known by
 * its position. Adding a filled or an empty mask appends the item first and then activates the
 * last position, while NewItem leaves activation and the id to its caller. Item pointers handed
 * out survive adding, moving and deleting other items, because the list moves only the
 * unique_ptrs.
 */
#include "history/SelectionHolder.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace {
std::atomic<int32_t> StoredSelectionIdCounter{0};
}

int32_t NextStoredSelectionId() { return StoredSelectionIdCounter.fetch_add(1); }

void ClearNewMaskTile(TTile* tile, TFGEBitmap* bitmap)
{
    (void)bitmap;
    if (!tile || !tile->Data)
        return;
    std::memset(tile->Data, 0, tile->Size);
    tile->Valid = true;
}

TCVSelectionHolderItem* TCVSelectionHolder::Append(const QString& name, const TFGERect& rect, int32_t id)
{
    auto item = std::make_unique<TCVSelectionHolderItem>();
    item->Name = name;
    item->Mask = std::make_unique<TFGEBitmap>();
    // Set before the mask gets size or tiles, so tiles it makes later start unselected.
    item->Mask->OnInitTile = ClearNewMaskTile;
    item->Rect = rect;
    item->Id = id;
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

void TCVSelectionHolder::Clear() { FItems.clear(); }

void TCVSelectionHolder::AddFromBitmap(const QString& name, TFGEBitmap* mask, const TFGERect& rect)
{
    TCVSelectionHolderItem* item = Append(name, rect, NextStoredSelectionId());
    item->Mask->Assign(mask);
    SetActiveIndex(Count() - 1);
}

void TCVSelectionHolder::AddEmpty(const QString& name, const TFGERect& rect)
{
    // Subtracted in 64 bits: edges at -2000000000 and 2000000000 give 4000000000, which the
    // INT32_MAX test refuses instead of overflowing.
    const int64_t width = int64_t(rect.Right) - rect.Left;
    const int64_t height = int64_t(rect.Bottom) - rect.Top;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return;
    TCVSelectionHolderItem* item = Append(name, rect, NextStoredSelectionId());
    item->Mask->SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height), pfGray);
    SetActiveIndex(Count() - 1);
}

TCVSelectionHolderItem* TCVSelectionHolder::NewItem() { return Append(QString(), TFGERect{}, -1); }

void TCVSelectionHolder::Delete(int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    FItems.erase(FItems.begin() + index);
    SetActiveIndex(FActiveIndex - 1);
}

TCVSelectionHolderItem* TCVSelectionHolder::GetItem(int32_t index) const
{
    return index >= 0 && index < Count() ? FItems[index].get() : nullptr;
}

void TCVSelectionHolder::SetActiveIndex(int32_t index)
{
    // The empty list is handled first because std::clamp is undefined when its upper bound, here
    // -1, lies below the lower one.
    FActiveIndex = Count() == 0 ? -1 : std::clamp(index, 0, Count() - 1);
}

int32_t TCVSelectionHolder::IndexOf(const TCVSelectionHolderItem* item) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[i].get() == item)
            return i;
    return -1;
}

void TCVSelectionHolder::Move(TCVSelectionHolderItem* item, int32_t position)
{
    const int32_t from = IndexOf(item);
    if (from < 0)
        return;
    std::unique_ptr<TCVSelectionHolderItem> held = std::move(FItems[from]);
    FItems.erase(FItems.begin() + from);
    // Clamped against the list without the item, so the position is the final one: of 4 items, 3
    // means last.
    position = std::clamp(position, 0, Count());
    FItems.insert(FItems.begin() + position, std::move(held));
}
