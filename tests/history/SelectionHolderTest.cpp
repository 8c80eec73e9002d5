/*
 * Pins down how the list of saved selections behaves: which rectangles are accepted, how the
 * active index follows additions, deletions and clearing, how items are reordered and how ids are
 * given out. One test also checks that a saved mask shares its tiles with the source until either
 * side is written. The helpers fill a holder with numbered selections and read the names back, so
 * an order can be compared as a list of strings.
 */
#include "history/SelectionHolder.h"

#include "engine/FGE_Utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint8_t MaskByte(TFGEBitmap* mask, int32_t x, int32_t y)
{
    // The start value is neither 0 nor a value the tests write, so a read that stores nothing
    // cannot pass for an unselected pixel.
    uint8_t value = 0xEE;
    EXPECT_TRUE(ReadBitmapPixel(x, y, mask, &value));
    return value;
}

void WriteMaskByte(TFGEBitmap* mask, int32_t x, int32_t y, uint8_t value)
{
    // Both corners are inclusive, so x, y given twice covers exactly one pixel.
    TileManagerWriteRect(mask->TileManager(), x, y, x, y, &value, 1);
}

// A holder with n empty saved selections named "0", "1", ...
void Fill(TCVSelectionHolder& holder, int n)
{
    // An added selection becomes the active one, which is why tests that depend on the active
    // index set it after calling Fill.
    for (int i = 0; i < n; ++i)
        holder.AddEmpty(QString::number(i), {0, 0, 4, 4});
}

std::vector<QString> Names(const TCVSelectionHolder& holder)
{
    std::vector<QString> names;
    for (int32_t i = 0; i < holder.Count(); ++i)
        names.push_back(holder.GetItem(i)->Name);
    return names;
}

}  // namespace

// Width and height are right minus left and bottom minus top, and both must be at least 1: {5, 5,
// 4, 9} is -1 wide and refused, {3, 4, 4, 5} is a single pixel and accepted. Negative corners are
// fine. The last case is 4294967295 wide, more than 32 signed bits hold, and is refused.
TEST(SelectionHolder, AddEmptyNeedsAtLeastOnePixelEachWay)
{
    const struct {
        TFGERect rect;
        bool added;
    } cases[] = {{{0, 0, 0, 5}, false}, {{0, 0, 5, 0}, false},  {{5, 5, 4, 9}, false},
                 {{3, 4, 4, 5}, true},  {{-10, -4, 90, 70}, true}, {{INT32_MIN, 0, INT32_MAX, 1}, false}};
    for (const auto& c : cases) {
        TCVSelectionHolder holder;
        Fill(holder, 2);
        // Starting at 0 separates the outcomes: an accepted selection moves the index to 2, a
        // refused one leaves it.
        holder.SetActiveIndex(0);
        holder.AddEmpty("Auswahl", c.rect);
        EXPECT_EQ(holder.Count(), c.added ? 3 : 2);
        EXPECT_EQ(holder.ActiveIndex(), c.added ? 2 : 0);
        if (c.added) {
            TCVSelectionHolderItem* item = holder.GetItem(2);
            EXPECT_EQ(item->Rect, c.rect);
            EXPECT_EQ(item->Mask->Width(), c.rect.Right - c.rect.Left);
            EXPECT_EQ(item->Mask->Height(), c.rect.Bottom - c.rect.Top);
            EXPECT_EQ(item->Mask->Format(), pfGray);
            EXPECT_EQ(MaskByte(item->Mask.get(), 0, 0), 0);
        }
    }
}

// The index steps down whichever item goes, not only for one at or below it: with 1 active,
// deleting item 3 gives 0. It stops at 0 while items remain and becomes -1 once the list is empty.
// A position outside the list changes neither names nor index.
TEST(SelectionHolder, DeleteMovesTheActiveIndexOneDown)
{
    const struct {
        int count, active, deleted;
        std::vector<QString> names;
        int32_t activeAfter;
    } cases[] = {
        {5, 1, 3, {"0", "1", "2", "4"}, 0},
        {5, 4, 4, {"0", "1", "2", "3"}, 3},
        {3, 0, 0, {"1", "2"}, 0},
        {1, 0, 0, {}, -1},
        {3, 2, 3, {"0", "1", "2"}, 2},   // outside: nothing
        {3, 2, -1, {"0", "1", "2"}, 2},
    };
    for (const auto& c : cases) {
        TCVSelectionHolder holder;
        Fill(holder, c.count);
        holder.SetActiveIndex(c.active);
        holder.Delete(c.deleted);
        EXPECT_EQ(Names(holder), c.names);
        EXPECT_EQ(holder.ActiveIndex(), c.activeAfter);
    }
}

// An empty list turns every request into -1. With three items, -50 becomes 0 and 3 becomes 2, so
// -1 cannot be used to deselect.
TEST(SelectionHolder, ActiveIndexIsClampedToTheList)
{
    TCVSelectionHolder holder;
    holder.SetActiveIndex(-1);
    EXPECT_EQ(holder.ActiveIndex(), -1);
    holder.SetActiveIndex(3);
    EXPECT_EQ(holder.ActiveIndex(), -1);
    Fill(holder, 3);
    for (auto [asked, active] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {-50, 0}, {1, 1}, {2, 2}, {3, 2}}) {
        holder.SetActiveIndex(asked);
        EXPECT_EQ(holder.ActiveIndex(), active) << asked;
    }
    // Clearing leaves the index alone.
    holder.Clear();
    // An index of 2 with no items is therefore a valid state, and code that reads ActiveIndex has
    // to check it against the count.
    EXPECT_EQ(holder.Count(), 0);
    EXPECT_EQ(holder.ActiveIndex(), 2);
}

TEST(SelectionHolder, SavedSelectionSharesTheSourceMaskCopyOnWrite)
{
    TFGEBitmap source;
    // The handler is set before the bitmap gets its size, so it is in place for every tile made
    // afterwards.
    source.OnInitTile = ClearNewMaskTile;
    source.SetSize(130, 70, pfGray);
    WriteMaskByte(&source, 5, 5, 200);
    WriteMaskByte(&source, 100, 60, 77);

    TCVSelectionHolder holder;
    holder.AddFromBitmap("Auswahl 1", &source, {10, 20, 140, 90});
    ASSERT_EQ(holder.Count(), 1);
    EXPECT_EQ(holder.ActiveIndex(), 0);
    TCVSelectionHolderItem* saved = holder.GetItem(0);
    TFGEBitmap* mask = saved->Mask.get();
    ASSERT_NE(mask, &source);
    EXPECT_EQ(saved->Rect, (TFGERect{10, 20, 140, 90}));
    EXPECT_EQ(mask->Width(), 130);
    EXPECT_EQ(mask->Format(), pfGray);
    // No pixel was copied: the grids hold the same tiles.
    EXPECT_EQ(TileManagerGetTile(mask->TileManager(), 0, false, false),
              TileManagerGetTile(source.TileManager(), 0, false, false));

    // Sharing is tested in both directions: first the source is written and the saved mask keeps
    // 200, then the mask is written and the source keeps 77.
    WriteMaskByte(&source, 5, 5, 1);
    EXPECT_EQ(MaskByte(mask, 5, 5), 200);
    WriteMaskByte(mask, 100, 60, 2);
    EXPECT_EQ(MaskByte(&source, 100, 60), 77);
    EXPECT_EQ(MaskByte(mask, 100, 60), 2);
    // A tile the saved mask makes later starts unselected.
    EXPECT_EQ(MaskByte(mask, 129, 0), 0);
}

TEST(SelectionHolder, NewItemWaitsForItsIdAndMoveReorders)
{
    TCVSelectionHolder holder;
    Fill(holder, 3);
    holder.SetActiveIndex(1);
    // Unlike AddEmpty, NewItem leaves the active index alone and gives no id; the item starts with
    // -1, no name, an empty mask and a zero rectangle for the caller to fill.
    TCVSelectionHolderItem* item = holder.NewItem();
    EXPECT_EQ(holder.Count(), 4);
    EXPECT_EQ(holder.ActiveIndex(), 1);
    EXPECT_EQ(item->Id, -1);
    EXPECT_TRUE(item->Name.isEmpty());
    EXPECT_TRUE(item->Mask->IsEmpty());
    EXPECT_EQ(item->Rect, TFGERect{});
    // Once given a size its new tiles are unselected.
    item->Mask->SetSize(70, 70, pfGray);
    EXPECT_EQ(MaskByte(item->Mask.get(), 69, 69), 0);
    item->Name = "N";

    // The index is the item's position after the move. Below, "0" goes from 1 to 3 and ends up
    // last, with "1" and "2" each sliding down by one.
    holder.Move(item, 1);
    EXPECT_EQ(Names(holder), (std::vector<QString>{"0", "N", "1", "2"}));
    EXPECT_EQ(holder.IndexOf(item), 1);
    holder.Move(item, 0);
    EXPECT_EQ(Names(holder), (std::vector<QString>{"N", "0", "1", "2"}));
    holder.Move(holder.GetItem(1), 3);
    EXPECT_EQ(Names(holder), (std::vector<QString>{"N", "1", "2", "0"}));

    // An item the holder does not own is not found, and moving it leaves the order as it was.
    TCVSelectionHolderItem stranger;
    EXPECT_EQ(holder.IndexOf(&stranger), -1);
    holder.Move(&stranger, 0);
    EXPECT_EQ(Names(holder), (std::vector<QString>{"N", "1", "2", "0"}));
    EXPECT_EQ(holder.GetItem(4), nullptr);
    EXPECT_EQ(holder.GetItem(-1), nullptr);
}

TEST(SelectionHolder, EveryAddedSelectionGetsTheNextId)
{
    TCVSelectionHolder holder;
    TFGEBitmap mask;
    mask.SetSize(2, 2, pfGray);
    holder.AddEmpty("a", {0, 0, 1, 1});
    holder.AddFromBitmap("b", &mask, {0, 0, 2, 2});
    holder.AddEmpty("c", {0, 0, 0, 1});  // not added: takes no id
    holder.AddEmpty("d", {0, 0, 1, 1});
    // Ids are compared relative to the first one, as the numbering is not bound to this holder and
    // other tests may already have used some.
    const int32_t first = holder.GetItem(0)->Id;
    EXPECT_GE(first, 0);
    EXPECT_EQ(holder.GetItem(1)->Id, first + 1);
    EXPECT_EQ(holder.GetItem(2)->Id, first + 2);
    EXPECT_EQ(NextStoredSelectionId(), first + 3);
}
