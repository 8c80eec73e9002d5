#include "engine/viewer/FGE_GridOverlay.h"

#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr uint32_t kGrid = 0x102030, kGuides = 0x405060, kHorizontal = 0x708090, kVertical = 0xA0B0C0;

// A 40 x 30 document in a 100 x 80 view at scale 1, with one grid overlay
// whose colours tell the aids apart.
struct View {
    std::unique_ptr<TFGEDocument> doc = std::make_unique<TFGEDocument>(40, 30, 72);
    TFGERotableImageViewer view;
    TFGEGridOverlay* grid = nullptr;
    View()
    {
        // A white layer, so that the view renders the image.
        auto* layer = doc->Layers()->Add<TFGEBitmapLayer>();
        layer->Bitmap()->SetSize(40, 30, pfRGBA);
        layer->Bitmap()->FillRGBA(0xFFFFFFFFu);
        layer->SetLocation({0.0f, 0.0f, 40.0f, 30.0f});
        view.SetBarSize(-1);
        view.resize(100, 80);
        view.show();
        view.SetDocument(doc.get());
        grid = static_cast<TFGEGridOverlay*>(view.Overlays()->Add<TFGEGridOverlay>());
        grid->SetColor(0, kGrid);
        grid->SetColor(1, kGuides);
        grid->SetColor(2, kHorizontal);
        grid->SetColor(3, kVertical);
        grid->SetFlags(0);
    }
    int OffsetX() const { return int(view.OffsetX()); }
    int OffsetY() const { return int(view.OffsetY()); }
    bool Is(int x, int y, uint32_t colour) const
    {
        return *view.BackBuffer()->PixelAddress(x, y) == (0xFF000000u | colour);
    }
    // Every pixel of the colour after a repaint.
    std::vector<QPoint> Pixels(uint32_t colour)
    {
        view.Repaint();
        std::vector<QPoint> found;
        for (int y = 0; y < view.BackBuffer()->Height(); ++y)
            for (int x = 0; x < view.BackBuffer()->Width(); ++x)
                if (Is(x, y, colour))
                    found.emplace_back(x, y);
        return found;
    }
};

TEST(GridOverlay, ConstructionValuesAndSettersThatBound)
{
    TFGEOverlayCollection overlays;
    auto* grid = static_cast<TFGEGridOverlay*>(overlays.Add<TFGEGridOverlay>());
    EXPECT_EQ(grid->Flags(), 63);
    EXPECT_EQ(grid->GridSpacing(), 15);
    EXPECT_EQ(grid->Color(0), 0x7F7F7Fu);
    EXPECT_EQ(grid->Color(1), 0x0000FFu); // blue
    EXPECT_EQ(grid->Color(2), 0xBFBFBFu);
    EXPECT_EQ(grid->Color(3), 0x7F7F7Fu);
    EXPECT_EQ(grid->Point1(), QPoint(100, 100));
    EXPECT_EQ(grid->Point2(), QPoint(255, 255));
    EXPECT_EQ(grid->PerspectiveSpacing(), 100);
    EXPECT_FALSE(grid->GuidesLocked());
    grid->SetPerspectiveSpacing(5);
    EXPECT_EQ(grid->PerspectiveSpacing(), 10);
    grid->SetColor(4, 0x123456);
    grid->SetColor(-1, 0x123456);
    EXPECT_EQ(grid->Color(4), 0u);
    EXPECT_EQ(grid->Color(3), 0x7F7F7Fu);
    EXPECT_EQ(FindGridOverlay(nullptr), nullptr);
}

TEST(GridOverlay, FindGuideAtTakesTheFirstMatchInListOrder)
{
    TFGEOverlayCollection overlays;
    auto* grid = static_cast<TFGEGridOverlay*>(overlays.Add<TFGEGridOverlay>());
    EXPECT_EQ(grid->FindGuideAt(10, 10, 5), -1); // no guides
    grid->AddGuide(2, 12);  // never found
    grid->AddGuide(0, 10);  // vertical at x = 10
    grid->AddGuide(1, 12);  // horizontal at y = 12
    grid->AddGuide(0, 12);
    struct Case {
        int x, y, tolerance, want;
    } cases[] = {
        {12, 100, 2, 1}, // 10 is within 12 +- 2 and comes first
        {12, 100, 1, 3}, // not within 1: the later vertical guide at 12
        {100, 12, 0, 2}, // the horizontal guide by y
        {50, 50, 3, -1},
        {8, 100, 2, 1},  // the lower bound is inclusive too
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid->FindGuideAt(c.x, c.y, c.tolerance), c.want) << c.x << "," << c.y << " +-" << c.tolerance;
    grid->DeleteGuide(1);
    EXPECT_EQ(grid->FindGuideAt(12, 100, 2), 2);
}

TEST(GridOverlay, SquareGridLinesStopAtTheImageAndVanishWhenRotated)
{
    View v;
    v.grid->SetFlags(TFGEGridOverlay::gfGrid);
    const std::vector<QPoint> pixels = v.Pixels(kGrid);
    ASSERT_FALSE(pixels.empty());
    // A row between horizontal lines: only the vertical lines at x = 0, 15 and 30.
    std::set<int> columns;
    for (const QPoint& p : pixels) {
        EXPECT_TRUE(p.x() >= v.OffsetX() && p.x() < v.OffsetX() + 40 && p.y() >= v.OffsetY() && p.y() < v.OffsetY() + 30)
            << p.x() << "," << p.y();
        if (p.y() == v.OffsetY() + 7)
            columns.insert(p.x() - v.OffsetX());
    }
    EXPECT_EQ(columns, (std::set<int> {0, 15, 30}));
    // The horizontal lines at y = 0 and 15 span the image's width.
    for (int x = 0; x < 40; ++x) {
        EXPECT_TRUE(v.Is(v.OffsetX() + x, v.OffsetY() + 15, kGrid)) << x;
        EXPECT_FALSE(v.Is(v.OffsetX() + x, v.OffsetY() + 30, kGrid)) << x; // 30 is the height: no line
    }

    v.grid->AddGuide(0, 10);
    v.grid->SetFlags(TFGEGridOverlay::gfGrid | TFGEGridOverlay::gfGuides | TFGEGridOverlay::gfPerspective
                     | TFGEGridOverlay::gfPerspectiveHorizontal);
    v.grid->SetPoint1({20, 5});
    v.grid->SetPoint2({30, 25});
    EXPECT_FALSE(v.Pixels(kGuides).empty());
    v.view.SetRotation(30);
    EXPECT_TRUE(v.Pixels(kGrid).empty());
    EXPECT_TRUE(v.Pixels(kGuides).empty());
    EXPECT_FALSE(v.Pixels(kHorizontal).empty()); // turned with the view
}

TEST(GridOverlay, GuidesCrossTheWholeBufferAndOtherKindsAreNotDrawn)
{
    View v;
    v.grid->SetFlags(TFGEGridOverlay::gfGuides);
    v.grid->AddGuide(0, 10);
    v.grid->AddGuide(1, 4);
    v.grid->AddGuide(2, 20);
    v.Pixels(kGuides);
    const int column = v.OffsetX() + 10, row = v.OffsetY() + 4;
    for (int y = 0; y < 80; ++y)
        EXPECT_TRUE(v.Is(column, y, kGuides)) << y;
    for (int x = 0; x < 100; ++x)
        EXPECT_TRUE(v.Is(x, row, kGuides)) << x;
    EXPECT_EQ(v.Pixels(kGuides).size(), size_t(80 + 100 - 1));
}

TEST(GridOverlay, PerspectivePlanesAndEditingMarks)
{
    View v;
    const uint8_t shown = TFGEGridOverlay::gfPerspective | TFGEGridOverlay::gfPerspectiveHorizontal;
    v.grid->SetPerspectiveSpacing(10);
    // Horizon and ground on one row: no cross lines, and the converging lines
    // and edges lie on that row as well.
    v.grid->SetPoint1({20, 12});
    v.grid->SetPoint2({25, 12});
    v.grid->SetFlags(shown);
    std::vector<QPoint> pixels = v.Pixels(kHorizontal);
    ASSERT_FALSE(pixels.empty());
    for (const QPoint& p : pixels)
        EXPECT_EQ(p.y(), v.OffsetY() + 12) << p.x();
    // Apart, the plane fills rows between them, inside the image only.
    v.grid->SetPoint2({25, 28});
    std::set<int> rows;
    for (const QPoint& p : v.Pixels(kHorizontal)) {
        rows.insert(p.y() - v.OffsetY());
        EXPECT_TRUE(p.x() >= v.OffsetX() && p.x() < v.OffsetX() + 40) << p.x();
    }
    EXPECT_GT(rows.size(), 5u);
    EXPECT_TRUE(v.Pixels(kVertical).empty());
    v.grid->SetFlags(TFGEGridOverlay::gfPerspective | TFGEGridOverlay::gfPerspectiveVertical);
    EXPECT_FALSE(v.Pixels(kVertical).empty());
    EXPECT_TRUE(v.Pixels(kHorizontal).empty());

    // Editing without line kinds: the marks alone, in the guides' colour;
    // the horizon crosses the whole buffer.
    v.grid->SetFlags(TFGEGridOverlay::gfPerspective | TFGEGridOverlay::gfPerspectiveEditing);
    EXPECT_TRUE(v.Pixels(kHorizontal).empty());
    EXPECT_TRUE(v.Pixels(kVertical).empty());
    v.Pixels(kGuides);
    for (int x = 0; x < 100; ++x) {
        EXPECT_TRUE(v.Is(x, v.OffsetY() + 12, kGuides)) << x;
        EXPECT_TRUE(v.Is(x, v.OffsetY() + 28, kGuides)) << x; // the ground line, since flag 8 is off
    }
    EXPECT_TRUE(v.Is(v.OffsetX() + 20, v.OffsetY() + 6, kGuides)); // the mark above the horizon point
}

TEST(GridOverlay, FindOrCreateSeedsANewOverlayAndFindsTheFirst)
{
    View v;
    EXPECT_EQ(FindGridOverlay(&v.view), v.grid);
    TFGERotableImageViewer plain;
    EXPECT_EQ(FindGridOverlay(&plain), nullptr);
    TFGEGridSeed seed;
    seed.GridSpacing = 7;
    seed.GridColor = 0x010203;
    seed.GuidesColor = 0x040506;
    seed.Perspective.Point1 = {1, 2};
    seed.Perspective.Point2 = {3, 4};
    seed.Perspective.Spacing = 3;
    seed.Perspective.HorizontalColor = 0x070809;
    seed.Perspective.VerticalColor = 0x0A0B0C;
    const int32_t before = plain.Overlays()->Count();
    TFGEGridOverlay* made = FindOrCreateGridOverlay(&plain, seed);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Flags(), 0);
    EXPECT_EQ(made->GridSpacing(), 7);
    EXPECT_EQ(made->Color(0), 0x010203u);
    EXPECT_EQ(made->Color(1), 0x040506u);
    EXPECT_EQ(made->Color(2), 0x070809u);
    EXPECT_EQ(made->Color(3), 0x0A0B0Cu);
    EXPECT_EQ(made->Point1(), QPoint(1, 2));
    EXPECT_EQ(made->Point2(), QPoint(3, 4));
    EXPECT_EQ(made->PerspectiveSpacing(), 10);
    EXPECT_EQ(FindOrCreateGridOverlay(&plain, TFGEGridSeed {}), made);
    EXPECT_EQ(plain.Overlays()->Count(), before + 1);
}

} // namespace
