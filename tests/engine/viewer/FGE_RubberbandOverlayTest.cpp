/*
 * Checks the rubber band through its calls: hit testing a rectangle, turning a pointer position
 * into a new rectangle, dragging by press, move and release, the dash timer and the painted
 * pixels. The table tests pass their rectangles in, while the drag tests feed one band a sequence
 * of pointer positions, since a move changes the band only after a press has taken hold of it.
 * Rectangles leave out their right and bottom, so the last column of 10..50 is 49.
 */
#include "engine/viewer/FGE_RubberbandOverlay.h"

#include "engine/FGE_Selection.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <vector>

namespace {

using Band = TFGERubberbandOverlay;

// A band in a collection without a view: image and view pixels coincide.
struct Fixture {
    // Must stand before the band: members are initialised in this order, and CreateWithRect needs
    // a collection that already exists.
    TFGEOverlayCollection overlays;
    Band* band = Band::CreateWithRect(&overlays, {10, 10, 50, 50});
};

TEST(RubberbandTest, HitTestTable)
{
    Fixture f;
    const TFGERect V{10, 10, 50, 50};  // last column and row 49, middles 29
    struct Case {
        uint8_t flags;
        int x, y;
        uint8_t want;
    };
    // Bit 4 stands for the corners and bit 1 for the inside. Without 4 the point (10, 10) falls
    // through to the inside; without 1 the point (20, 20) hits nothing.
    const uint8_t all = 15, noCorners = 1 | 2 | 8, fixed = 2 | 4 | 8;
    // A handle reaches 4 pixels from its centre: 49 + 4 = 53 still hits the corner, 54 misses.
    // Edge handles sit only at the middles, so (20, 48), near the bottom edge but far from column
    // 29, counts as inside.
    const std::vector<Case> cases = {
        {all, 49, 49, Band::hcBottomRight}, {all, 10, 49, Band::hcBottomLeft}, {all, 49, 10, Band::hcTopRight},
        {all, 10, 10, Band::hcTopLeft},     {all, 53, 53, Band::hcBottomRight}, {all, 54, 54, Band::hcNone},
        {all, 6, 6, Band::hcTopLeft},       {all, 49, 29, Band::hcRight},       {all, 29, 49, Band::hcBottom},
        {all, 10, 29, Band::hcLeft},        {all, 29, 10, Band::hcTop},         {all, 29, 25, Band::hcInside},
        {all, 20, 48, Band::hcInside},      {all, 20, 54, Band::hcNone},        {noCorners, 10, 10, Band::hcInside},
        {noCorners, 12, 29, Band::hcLeft},  {fixed, 20, 20, Band::hcNone},      {fixed, 10, 10, Band::hcTopLeft},
    };
    for (const Case& c : cases) {
        f.band->SetBandFlags(c.flags);
        EXPECT_EQ(f.band->HitTest(V, c.x, c.y), c.want) << int(c.flags) << " " << c.x << "," << c.y;
    }
    // One pixel wide: the left edge meets the handles, never the inside.
    f.band->SetBandFlags(all);
    // Both side handles lie on column 10 here, and the right one wins.
    EXPECT_EQ(f.band->HitTest({10, 10, 11, 50}, 10, 29), Band::hcRight);
    EXPECT_EQ(f.band->HitTest({10, 10, 11, 50}, 10, 20), Band::hcNone);
}

TEST(RubberbandTest, DragTable)
{
    const TFGERect S{10, 10, 20, 20};
    struct Case {
        const char* name;
        uint8_t code;
        int x, y;
        bool keep;
        TFGERect want;
    };
    // With keep set, the corner rows take their size from y alone: top-left at (5, 7) gives a
    // height of 20 - 7 = 13, so the left becomes 20 - 13 = 7 and x = 5 is ignored. An edge dropped
    // exactly on its opposite gives way by one pixel, so the band never becomes empty.
    const std::vector<Case> cases = {
        {"right edge out", Band::hcRight, 25, 0, false, {10, 10, 25, 20}},
        {"left edge past the right swaps", Band::hcLeft, 25, 0, false, {20, 10, 25, 20}},
        {"left edge onto the right leaves one pixel", Band::hcLeft, 20, 0, false, {19, 10, 20, 20}},
        {"right edge onto the left leaves one pixel", Band::hcRight, 10, 0, false, {9, 10, 10, 20}},
        {"top edge up", Band::hcTop, 0, 5, false, {10, 5, 20, 20}},
        {"bottom edge onto the top", Band::hcBottom, 0, 10, false, {10, 9, 20, 10}},
        {"corner freely", Band::hcBottomRight, 25, 30, false, {10, 10, 25, 30}},
        {"bottom-right along the diagonal", Band::hcBottomRight, 25, 30, true, {10, 10, 30, 30}},
        {"bottom-left along the diagonal", Band::hcBottomLeft, 5, 26, true, {4, 10, 20, 26}},
        {"top-left along the diagonal", Band::hcTopLeft, 5, 7, true, {7, 7, 20, 20}},
        {"top-right along the diagonal", Band::hcTopRight, 25, 4, true, {10, 4, 26, 20}},
        {"diagonal past the opposite corner swaps", Band::hcBottomRight, 0, 0, true, {0, 0, 10, 10}},
        {"diagonal onto the opposite side", Band::hcBottomRight, 0, 10, true, {9, 9, 10, 10}},
        {"edges ignore the proportions", Band::hcRight, 25, 40, true, {10, 10, 25, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Band::DragRect(c.code, S, S, S, 0, 0, c.x, c.y, c.keep), c.want);
    }
    // At twice the size the pointer is halved back into image pixels.
    EXPECT_EQ(Band::DragRect(Band::hcRight, S, S, {20, 20, 40, 40}, 0, 0, 30, 0, false), (TFGERect{10, 10, 15, 20}));
}

TEST(RubberbandTest, MovingKeepsWhereTheBandWasTaken)
{
    Fixture f;
    // The press lies 12 right of and 13 below the band's corner. The first move puts the corner at
    // 42 - 12 = 30 and 33 - 13 = 20; the second is measured from the same grip, so moves do not
    // add up.
    f.band->MouseDown(mbLeft, 0, 22, 23);
    ASSERT_TRUE(f.band->Dragging());
    EXPECT_EQ(f.band->ActiveHandle(), Band::hcInside);
    EXPECT_EQ(f.band->PaintNesting(), 1);
    f.band->MouseMove(0, 42, 33);
    EXPECT_EQ(f.band->BandRect(), (TFGERect{30, 20, 70, 60}));
    f.band->MouseMove(0, 32, 33);
    EXPECT_EQ(f.band->BandRect(), (TFGERect{20, 20, 60, 60}));
    f.band->MouseUp(mbLeft, 0, 32, 33);
    EXPECT_FALSE(f.band->Dragging());
    EXPECT_EQ(f.band->PaintNesting(), 0);
}

TEST(RubberbandTest, ShiftKeepsProportionsLikeTheOption)
{
    for (bool option : {false, true}) {
        Fixture f;
        f.band->SetRect({10, 10, 20, 20});
        f.band->SetKeepProportions(option);
        // Only the bottom-right handle reaches (19, 19), as the middle handles at 14 end at 18.
        // Without proportions the move would give {10, 10, 25, 30}.
        f.band->MouseDown(mbLeft, 0, 19, 19);
        f.band->MouseMove(option ? 0 : ssShift, 25, 30);
        EXPECT_EQ(f.band->BandRect(), (TFGERect{10, 10, 30, 30}));
    }
}

TEST(RubberbandTest, MouseDownOutsideEveryHandleStartsNoDrag)
{
    Fixture f;
    f.band->SetBandFlags(Band::bfEdgeHandles | Band::bfCornerHandles);
    f.band->MouseDown(mbLeft, 0, 30, 30);
    EXPECT_FALSE(f.band->Dragging());
    f.band->MouseMove(0, 40, 40);
    EXPECT_EQ(f.band->BandRect(), (TFGERect{10, 10, 50, 50}));
}

TEST(RubberbandTest, DashesStandStillDuringADrag)
{
    Fixture f;
    EXPECT_TRUE(f.band->DashTimer()->isActive());
    EXPECT_EQ(f.band->DashTimer()->interval(), 200);
    f.band->DashTimerTick();
    EXPECT_EQ(f.band->DashPhase(), 1);
    f.band->MouseDown(mbLeft, 0, 49, 49);
    // A tick during the drag must leave the phase at 1; after the release, counting goes on from
    // there to 2.
    f.band->DashTimerTick();
    EXPECT_EQ(f.band->DashPhase(), 1);
    f.band->MouseUp(mbLeft, 0, 49, 49);
    f.band->DashTimerTick();
    EXPECT_EQ(f.band->DashPhase(), 2);
}

TEST(RubberbandTest, TimerStartsWithTheFirstRectangle)
{
    TFGEOverlayCollection overlays;
    auto* band = static_cast<Band*>(overlays.Add<Band>());
    EXPECT_FALSE(band->DashTimer()->isActive());
    // A width of 0 is an empty rectangle and does not start the timer; one pixel does. Emptying
    // the band later does not stop it again.
    band->SetRect({0, 0, 0, 5});
    EXPECT_FALSE(band->DashTimer()->isActive());
    band->SetRect({0, 0, 1, 5});
    EXPECT_TRUE(band->DashTimer()->isActive());
    band->SetRect({});
    EXPECT_TRUE(band->DashTimer()->isActive());
}

TEST(RubberbandTest, ViewRectIsMappedIn64Bits)
{
    TFGEImageMapping m;
    m.ScaleX = 40 * 65536;
    m.ScaleY = 65536 / 2;
    m.OffsetX = -7;
    m.OffsetY = 3;
    // A scale of 65536 means 1, so the right edge is 100000 * 40 - 7 = 3999993. The product before
    // dividing by 65536 is about 2.6e11, too large for 32 bits.
    EXPECT_EQ(Band::MapToView(m, {0, -3, 100000, 9}), (TFGERect{-7, 1, 3999993, 7}));
    // The offset is added before truncating: -1.5 + 3 gives 1, 2.5 - 10 gives -7.
    m.ScaleX = 65536 / 2;
    m.OffsetX = -10;
    // Truncation goes towards zero: -7.5 becomes -7, where rounding down would give -8.
    EXPECT_EQ(Band::MapToView(m, {5, 0, 21, 1}), (TFGERect{-7, 3, 0, 3}));
}

TEST(RubberbandTest, DrawsDashedFrameAndInvertedHandles)
{
    Fixture f;
    f.band->SetRect({10, 10, 50, 30});
    // Each channel is 255 minus the background's, so a pixel inverted twice would show the
    // background again.
    const QRgb back = qRgb(10, 20, 30), inverted = qRgb(245, 235, 225);
    QImage screen(60, 40, QImage::Format_ARGB32_Premultiplied);
    screen.fill(back);
    {
        QPainter painter(&screen);
        f.overlays.DrawOnScreen(nullptr, painter, {0, 0, 60, 40});
    }
    // Frame pixels in the dash pattern anchored at the band's corner; the
    // edges run along the last column and row.
    EXPECT_EQ(screen.pixel(14, 10), AntsColor(14, 10, 10, 10, 0));
    EXPECT_EQ(screen.pixel(49, 15), AntsColor(49, 15, 10, 10, 0));
    EXPECT_EQ(screen.pixel(15, 29), AntsColor(15, 29, 10, 10, 0));
    // The corner handle's square outline (7..12) is inverted once, its
    // inside left alone.
    EXPECT_EQ(screen.pixel(7, 7), inverted);
    EXPECT_EQ(screen.pixel(12, 12), inverted);
    EXPECT_EQ(screen.pixel(7, 12), inverted);
    EXPECT_EQ(screen.pixel(8, 8), back);
    // The handle at the middle of the top edge (30, 10).
    EXPECT_EQ(screen.pixel(27, 7), inverted);
    EXPECT_EQ(screen.pixel(30, 5), back);
    EXPECT_EQ(screen.pixel(30, 20), back);
}

TEST(RubberbandTest, DrawingKeepsToTheClip)
{
    Fixture f;
    f.band->SetRect({10, 10, 30, 20});
    const QRgb back = qRgb(10, 20, 30);
    QImage screen(60, 40, QImage::Format_ARGB32_Premultiplied);
    screen.fill(back);
    {
        QPainter painter(&screen);
        f.band->DrawOnScreen(nullptr, painter, {20, 0, 60, 40});
    }
    EXPECT_EQ(screen.pixel(14, 10), back);
    EXPECT_EQ(screen.pixel(7, 7), back);
    // The pattern still counts from the band's corner at 10, not from the clip's left side at 20,
    // so a partial repaint joins up with the dashes around it.
    EXPECT_EQ(screen.pixel(24, 10), AntsColor(24, 10, 10, 10, 0));
}

}  // namespace
