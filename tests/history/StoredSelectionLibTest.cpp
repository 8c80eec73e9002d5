/*
 * Exercises the saved selections of a document window: naming and counting them, saving and
 * loading the live selection, combining and copying them between windows, and turning one into a
 * new document. The helpers draw a mask onto a canvas-sized image, so a live selection and a saved
 * item can be compared pixel by pixel in canvas coordinates. Masks hold seeded random values, so a
 * shifted or altered copy shows up as a mismatch. Each test builds its own windows; the creation
 * hook in the last test is global and must be put back.
 */
#include "history/StoredSelectionLib.h"

#include "FakeDocumentWindow.h"
#include "operations/MaskTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_TileTypes.h"
#include "history/SelectionHolder.h"
#include "history/UndoLayerAccess.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace masktest;

// A window's selection or saved mask drawn onto an image of the canvas.
Image OnCanvas(TFGEBitmap* mask, const TFGERect& at, int32_t w, int32_t h)
{
    Image canvas(w, h);
    // A missing or empty mask gives the blank canvas before the rectangle is used, so the caller's
    // bounds need not mean anything in that case.
    if (!mask || mask->IsEmpty())
        return canvas;
    const Image m = FromBitmap(mask);
    // Mask pixel (0, 0) lands on (Left, Top). The test on each pixel clips a mask that reaches
    // over the canvas edge instead of writing outside the image.
    for (int32_t y = 0; y < m.H; ++y)
        for (int32_t x = 0; x < m.W; ++x)
            if (x + at.Left >= 0 && y + at.Top >= 0 && x + at.Left < w && y + at.Top < h)
                canvas.at(x + at.Left, y + at.Top) = m.at(x, y);
    return canvas;
}

Image SelectionCanvas(TFakeDocumentWindow& w)
{
    TFGERect b;
    TCVDocumentContext context = UndoLayerContext(&w);
    GetSelectionBounds(&context, b);
    return OnCanvas(w.View->Sel.Mask(), b, w.Doc().Width(), w.Doc().Height());
}

Image ItemCanvas(TFakeDocumentWindow& w, int32_t index)
{
    TCVSelectionHolderItem* item = GetStoredSelection(&w, index);
    return OnCanvas(item->Mask.get(), item->Rect, w.Doc().Width(), w.Doc().Height());
}

// A selection of random values at (left, top).
Image Select(TFakeDocumentWindow& w, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t seed)
{
    Image mask = RandomImage(width, height, seed);
    // Two opposite corners are enough: the first pins left and top, the second right and bottom,
    // even if the random values along an edge happen to be 0.
    mask.at(0, 0) = mask.at(width - 1, height - 1) = 255;  // the bounds stay as they are
    // Without clearing, a selection left by an earlier call could take part in the result; the
    // mode test calls this helper repeatedly on one window.
    w.View->Sel.Clear();
    w.View->Sel.Combine(ToBitmap(mask).get(), {left, top, left + width, top + height}, 0);
    return SelectionCanvas(w);
}

}  // namespace

TEST(StoredSelectionLib, DefaultNamesCountEverySavedSelection)
{
    // Without a window there is nothing to count, so the name comes without a number.
    EXPECT_EQ(GetDefaultSelectionName(nullptr), "Auswahl");
    TFakeDocumentWindow w;
    EXPECT_EQ(GetDefaultSelectionName(&w), "Auswahl 1");
    AddEmptyStoredSelection(&w, QString());
    AddStoredSelectionOfSize(&w, "Klein", 30, 20);
    AddUnnamedStoredSelection(&w);
    // All three additions used up a number, including the one with its own name and the unnamed
    // one, so the next is 4.
    EXPECT_EQ(GetDefaultSelectionName(&w), "Auswahl 4");
    ASSERT_EQ(GetStoredSelectionCount(&w), 3);
    EXPECT_EQ(GetStoredSelection(&w, 0)->Name, "Auswahl 1");
    // An empty saved selection spans the whole 200 x 100 canvas, while one made with a size starts
    // at the origin.
    EXPECT_EQ(GetStoredSelection(&w, 0)->Rect, (TFGERect{0, 0, 200, 100}));
    EXPECT_EQ(GetStoredSelection(&w, 0)->Mask->Width(), 200);
    EXPECT_EQ(GetStoredSelection(&w, 1)->Name, "Klein");
    EXPECT_EQ(GetStoredSelection(&w, 1)->Rect, (TFGERect{0, 0, 30, 20}));
    // An unnamed item carries the id -1, whereas items saved from a real selection get ids from 0
    // up.
    EXPECT_EQ(GetStoredSelection(&w, 2)->Id, -1);
    EXPECT_EQ(GetActiveStoredSelectionIndex(&w), 2);
    EXPECT_EQ(GetActiveStoredSelection(&w), GetStoredSelection(&w, 2));

    // Deleting does not give a name back.
    DeleteStoredSelection(&w, 2);
    // The deleted item was the active last one, so the active index moves back from 2 to 1.
    EXPECT_EQ(GetActiveStoredSelectionIndex(&w), 1);
    EXPECT_EQ(GetDefaultSelectionName(&w), "Auswahl 4");
    // A null window reports -1, which keeps it apart from a window with 0 saved selections.
    EXPECT_EQ(GetStoredSelectionCount(nullptr), -1);
    EXPECT_EQ(GetStoredSelection(&w, 5), nullptr);
}

TEST(StoredSelectionLib, SaveAndLoadRoundTrip)
{
    TFakeDocumentWindow w;
    SaveSelectionAs(&w, QString());  // nothing selected: nothing saved
    EXPECT_EQ(GetStoredSelectionCount(&w), 0);

    const Image selected = Select(w, 30, 20, 90, 70, 11);
    SaveSelectionAs(&w, QString());
    ASSERT_EQ(GetStoredSelectionCount(&w), 1);
    TCVSelectionHolderItem* item = GetStoredSelection(&w, 0);
    EXPECT_EQ(item->Name, "Auswahl 1");
    // Right and bottom are exclusive: 30 + 90 = 120 and 20 + 70 = 90.
    EXPECT_EQ(item->Rect, (TFGERect{30, 20, 120, 90}));
    EXPECT_GE(item->Id, 0);
    SaveSelectionAs(&w, "Zweite");
    EXPECT_GT(GetStoredSelection(&w, 1)->Id, item->Id);
    EXPECT_EQ(GetActiveStoredSelectionIndex(&w), 1);

    // Changing the selection leaves the saved masks as they were.
    TCVDocumentContext context = UndoLayerContext(&w);
    // If the saved item shared its bitmap with the live selection, inverting in place would show
    // up in the item too.
    InvertSelection(&context);
    EXPECT_EQ(ItemCanvas(w, 0).P, selected.P);

    // Starting from no selection makes sure the mask seen afterwards comes from the load.
    Deselect(&context);
    LoadStoredSelection(&w, 0);
    EXPECT_EQ(SelectionCanvas(w).P, selected.P);
    TFGERect b;
    GetSelectionBounds(&context, b);
    EXPECT_EQ(b, (TFGERect{30, 20, 120, 90}));
}

TEST(StoredSelectionLib, LoadIntoAnotherWindowWithModesAndInversion)
{
    TFakeDocumentWindow from, to;
    const Image saved = Select(from, 10, 10, 60, 50, 3);
    SaveSelectionAs(&from, QString());

    struct Case {
        int32_t Mode;
        bool Invert;
    };
    // Modes 0 to 2 run plainly; 3 and a second run of 1 use the inverted mask.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " invert " << c.Invert);
        // Every load changes the target's selection, so it is set up again with the same seed to
        // give each case the same start.
        const Image before = Select(to, 40, 30, 100, 50, 8);
        LoadStoredSelectionInto(&from, &to, 0, c.Mode, c.Invert);
        const Image after = SelectionCanvas(to);
        // The saved mask is never changed.
        ASSERT_EQ(ItemCanvas(from, 0).P, saved.P);
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                // The 60 x 50 mask at (10, 10) covers x 10 to 69 and y 10 to 59. Inversion stays
                // inside this rectangle; outside it the saved value counts as 0, not 255.
                const bool inSaved = x >= 10 && x < 70 && y >= 10 && y < 60;
                int32_t s = saved.at(x, y);
                if (c.Invert && inSaved)
                    s = 255 - s;
                const int32_t d = before.at(x, y);
                int32_t expected = 0;
                switch (c.Mode) {
                // Outside the rectangle modes 0 and 3 clear the old selection, while 1 and 2 leave
                // it alone.
                case 0: expected = inSaved ? s : 0; break;
                // With d = 50 and s = 100 this gives 50 + 100 * 205 / 255 = 130, so adding can
                // never pass 255.
                case 1: expected = inSaved ? d + s * (255 - d) / 255 : d; break;
                // With d = 200 and s = 100, subtracting leaves 200 * 155 / 255 = 121 and the
                // intersection below 200 * 100 / 255 = 78.
                case 2: expected = inSaved ? d * (255 - s) / 255 : d; break;
                case 3: expected = inSaved ? d * s / 255 : 0; break;
                }
                // The integer divisions here cut off fractions, so a difference of 1 from the
                // library's rounding is accepted.
                ASSERT_NEAR(after.at(x, y), expected, 1) << x << "," << y;
            }
    }
}

TEST(StoredSelectionLib, StoreSelectionOfAddsOrCombines)
{
    TFakeDocumentWindow from, to;
    StoreSelectionOf(&from, &to, -1, QString(), 0);  // nothing selected
    EXPECT_EQ(GetStoredSelectionCount(&to), 0);

    AddEmptyStoredSelection(&to, "Leer");
    const Image first = Select(from, 5, 6, 40, 30, 21);
    // Index -1 appends a new item. Its default name counts the target's items, and "Leer" already
    // took the first number.
    StoreSelectionOf(&from, &to, -1, QString(), 0);
    ASSERT_EQ(GetStoredSelectionCount(&to), 2);
    EXPECT_EQ(GetStoredSelection(&to, 1)->Name, "Auswahl 2");
    EXPECT_EQ(GetStoredSelection(&to, 1)->Rect, (TFGERect{5, 6, 45, 36}));
    EXPECT_EQ(ItemCanvas(to, 1).P, first.P);

    // Added into item 1: the rectangle becomes the union.
    Select(from, 100, 50, 20, 10, 22);
    // Solid 255 gives the added area a known value, whatever the seed produced.
    from.View->Sel.Mask()->FillGray(255);
    StoreSelectionOf(&from, &to, 1, QString(), 1);
    EXPECT_EQ(GetStoredSelectionCount(&to), 2);
    // The union of {5, 6, 45, 36} and {100, 50, 120, 60}.
    EXPECT_EQ(GetStoredSelection(&to, 1)->Rect, (TFGERect{5, 6, 120, 60}));
    const Image combined = ItemCanvas(to, 1);
    EXPECT_EQ(combined.at(110, 55), 255);
    EXPECT_EQ(combined.at(5, 6), first.at(5, 6));
    // (80, 20) lies in the union but in neither source rectangle, so growing the mask must fill
    // the gap with 0.
    EXPECT_EQ(combined.at(80, 20), 0);
}

TEST(StoredSelectionLib, DuplicateNeedsTheSameSizeAndMayInvert)
{
    TFakeDocumentWindow from, same, other(20, 300, 100);
    const Image saved = Select(from, 20, 10, 50, 40, 5);
    SaveSelectionAs(&from, QString());

    // 300 pixels wide against 200: a canvas of another size gets no copy.
    DuplicateStoredSelection(&from, &other, 0, QString(), false);
    EXPECT_EQ(GetStoredSelectionCount(&other), 0);

    DuplicateStoredSelection(&from, &same, 0, QString(), false);
    DuplicateStoredSelection(&from, &same, 0, "Umgekehrt", true);
    ASSERT_EQ(GetStoredSelectionCount(&same), 2);
    EXPECT_EQ(GetStoredSelection(&same, 0)->Name, "Auswahl 1");
    EXPECT_EQ(GetStoredSelection(&same, 1)->Name, "Umgekehrt");
    // Both are the first item of their window, yet the copy has an id of its own.
    EXPECT_NE(GetStoredSelection(&same, 0)->Id, GetStoredSelection(&from, 0)->Id);
    EXPECT_EQ(ItemCanvas(same, 0).P, saved.P);
    const Image inverted = ItemCanvas(same, 1);
    EXPECT_EQ(inverted.at(30, 20), 255 - saved.at(30, 20));
    EXPECT_EQ(inverted.at(21, 11), 255 - saved.at(21, 11));
    EXPECT_EQ(ItemCanvas(from, 0).P, saved.P);
}

TEST(StoredSelectionLib, NewDocumentShowsTheMaskOnItsBackground)
{
    TFakeDocumentWindow source(20, 200, 100, 150);
    Select(source, 20, 10, 70, 65, 9);
    SaveSelectionAs(&source, QString());
    const Image mask = FromBitmap(GetStoredSelection(&source, 0)->Mask.get());

    EXPECT_EQ(NewDocumentFromStoredSelection(&source, 0, "Neu 1"), nullptr);  // no shell wired

    std::unique_ptr<TFakeDocumentWindow> made;
    QString madeName, madeCaption;
    // Starts as something other than white, so the check below proves that white was passed in.
    TCVPaperColor madePaper{1, 2, 3};
    // The hook stands in for the shell. The test keeps ownership through `made` and hands out a
    // bare pointer, so the window lives until the test ends.
    CreateSelectionDocumentHook = [&](const QString& name, int32_t width, int32_t height, int32_t resolution,
                                      const TCVPaperColor& paper, const QString& caption) {
        made = std::make_unique<TFakeDocumentWindow>(20, width, height, resolution);
        madeName = name;
        madeCaption = caption;
        madePaper = paper;
        return made.get();
    };
    TCVDocumentWindowAccess* window = NewDocumentFromStoredSelection(&source, 0, "Neu 1");
    // The hook refers to locals of this test and must not outlive it.
    CreateSelectionDocumentHook = nullptr;
    ASSERT_EQ(window, made.get());
    EXPECT_EQ(madeName, "Neu 1");
    EXPECT_EQ(madeCaption, "Neu");
    EXPECT_EQ(madePaper, (TCVPaperColor{255, 255, 255}));
    // The new document has the size of the saved rectangle, not of the 200 x 100 canvas, and takes
    // over the source's resolution.
    EXPECT_EQ(made->Doc().Width(), 70);
    EXPECT_EQ(made->Doc().Height(), 65);
    EXPECT_EQ(made->Doc().Resolution(), 150);
    EXPECT_EQ(made->Flags & 3, 3);

    TCVDocumentContext context = UndoLayerContext(made.get());
    ASSERT_EQ(GetLayerCount(&context), 1);
    TCVLayer* background = GetLayer(&context, 0);
    EXPECT_EQ(background->Name(), "Hintergrund");
    ASSERT_EQ(background->Bitmap()->Format(), pfRGB);
    std::vector<uint8_t> rgb(size_t(70) * 65 * 3);
    // The read takes inclusive corners, so 69 and 64 are the last column and row of the 70 x 65
    // picture; each row is 210 bytes.
    TileManagerReadRect(background->Bitmap()->TileManager(), 0, 0, 69, 64, rgb.data(), 70 * 3);
    // The mask becomes a grey picture: its value stands in all three channels, 255 giving white.
    for (int32_t y = 0; y < 65; ++y)
        for (int32_t x = 0; x < 70; ++x)
            for (int32_t c = 0; c < 3; ++c)
                ASSERT_EQ(rgb[(size_t(y) * 70 + x) * 3 + c], mask.at(x, y)) << x << "," << y;
}
