#pragma once
// The saved selections of a document window: named 8-bit masks, each with the
// rectangle it covers in the document and an id, in display order, and the
// index of the active one. The selection commands add and delete them, the
// undo facets recreate, delete and rewrite them by id. Main thread only.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The next id of a saved selection: the program-wide counter starts at 0 and
// counts up with every call.
int32_t NextStoredSelectionId();

// The new-tile callback of a saved selection's mask: a tile made on first
// use is not selected (all 0).
void ClearNewMaskTile(TTile* tile, TFGEBitmap* bitmap);

struct TCVSelectionHolderItem {
    QString Name;
    // One byte a pixel (format 1).
    std::unique_ptr<TFGEBitmap> Mask;
    // Where the mask lies in the document.
    TFGERect Rect;
    // -1 for an item made by NewItem until its undo facet gives it its id.
    int32_t Id = -1;
};

class TCVSelectionHolder {
public:
    TCVSelectionHolder() = default;
    ~TCVSelectionHolder() { Clear(); }

    TCVSelectionHolder(const TCVSelectionHolder&) = delete;
    TCVSelectionHolder& operator=(const TCVSelectionHolder&) = delete;

    // Frees every item; the active index stays as it is.
    void Clear();
    // Appends a saved selection whose mask shares the given mask's tiles
    // (copy-on-write) and makes it active.
    void AddFromBitmap(const QString& name, TFGEBitmap* mask, const TFGERect& rect);
    // Appends an all-0 mask of the rectangle's size and makes it active;
    // nothing for a rectangle narrower or lower than 1.
    void AddEmpty(const QString& name, const TFGERect& rect);
    // Appends an item without name, size, rectangle or id (-1); the active
    // index does not change.
    TCVSelectionHolderItem* NewItem();
    // Frees the item and moves the active index one down, whichever item it
    // was (not below 0; -1 when the list became empty). Nothing outside the list.
    void Delete(int32_t index);
    // Null outside 0 .. Count - 1.
    TCVSelectionHolderItem* GetItem(int32_t index) const;
    int32_t ActiveIndex() const { return FActiveIndex; }
    // The index clamped to 0 .. Count - 1; -1 for an empty list.
    void SetActiveIndex(int32_t index);
    // No item is active (-1), whatever the list holds.
    void ClearActiveIndex() { FActiveIndex = -1; }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // -1 when the holder does not hold the item.
    int32_t IndexOf(const TCVSelectionHolderItem* item) const;
    // Takes a held item out and inserts it at the position (clamped to the
    // list); nothing for an item not held.
    void Move(TCVSelectionHolderItem* item, int32_t position);

    // The window's saved-selection counter: it grows with every saved
    // selection the selection commands add and only feeds default names.
    int32_t NameCounter() const { return FNameCounter; }
    void SetNameCounter(int32_t value) { FNameCounter = value; }

private:
    TCVSelectionHolderItem* Append(const QString& name, const TFGERect& rect, int32_t id);

    std::vector<std::unique_ptr<TCVSelectionHolderItem>> FItems;
    int32_t FActiveIndex = -1;
    int32_t FNameCounter = 0;
};
