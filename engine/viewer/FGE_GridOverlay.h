#pragma once
// The drawing aids over a document view: a square grid, guide lines and a
// perspective grid of two trapezoid planes whose lines run toward a point on
// the horizon. One overlay holds the guides and the settings of all three and
// draws them into the view's back buffer while the view is rendered. Nothing
// here repaints: callers change settings inside the view's update bracket or
// refresh the view themselves.

#include "engine/FGE_Overlays.h"
#include "engine/FGE_Types.h"

#include <QPoint>

#include <cstdint>
#include <vector>

// One guide line. Kind 0 is vertical (a position on the x axis), 1
// horizontal (on the y axis); other kinds are kept but neither drawn nor hit.
struct TFGEGuide {
    uint8_t Kind = 0;
    int32_t Position = 0;  // image pixels
    friend bool operator==(const TFGEGuide&, const TFGEGuide&) = default;
};

// The two line families of the perspective grid. Each has one flag and one
// colour slot; every caller maps a family through this table, whatever the
// family is called where it comes from.
enum TFGEPerspectiveFamily : uint8_t { gpfHorizontalLines = 0, gpfVerticalLines = 1 };
struct TFGEPerspectiveFamilyInfo {
    uint8_t Flag;
    int32_t ColorSlot;
};
inline constexpr TFGEPerspectiveFamilyInfo PerspectiveFamilies[2] = {{8, 2}, {16, 3}};

// The current values of the perspective grid presets: what a new overlay
// starts from and what a window stores back. Colours are packed blue in bits
// 0-7, green 8-15, red 16-23. The defaults are the overlay's own.
struct TFGEPerspectiveGridValues {
    bool ShowHorizontal = true;
    bool ShowVertical = true;
    uint32_t HorizontalColor = 0xBFBFBF;
    uint32_t VerticalColor = 0x7F7F7F;
    QPoint Point1 {100, 100};
    QPoint Point2 {255, 255};
    int32_t Spacing = 100;
};

class TFGEGridOverlay : public TFGECustomOverlay {
public:
    // Flags bits.
    static constexpr uint8_t gfGrid = 1;
    static constexpr uint8_t gfGuides = 2;
    static constexpr uint8_t gfPerspective = 4;
    static constexpr uint8_t gfPerspectiveHorizontal = 8;
    static constexpr uint8_t gfPerspectiveVertical = 16;
    static constexpr uint8_t gfPerspectiveEditing = 32;
    static constexpr int32_t ColorSlotCount = 4;
    static constexpr int32_t MinPerspectiveSpacing = 10;

    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);
    ~TFGEGridOverlay() override;

    const char* ClassName() const override { return "TFGEGridOverlay"; }
    TFGEOverlayClass OverlayClass() const override { return &TFGEGridOverlay::Create; }
    void DrawOnBuffer(TFGECustomImage* Viewer, const TFGERect& Rect) override;

    uint8_t Flags() const { return FFlags; }
    void SetFlags(uint8_t value) { FFlags = value; }
    int32_t GridSpacing() const { return FGridSpacing; }
    void SetGridSpacing(int32_t value) { FGridSpacing = value; }
    // Slots 0 grid, 1 guides, 2 horizontal and 3 vertical perspective lines;
    // packed blue low. Other slots are ignored (and read as black).
    void SetColor(int32_t slot, uint32_t packed);
    uint32_t Color(int32_t slot) const;
    int32_t PerspectiveSpacing() const { return FPerspectiveSpacing; }
    // Values below 10 become 10.
    void SetPerspectiveSpacing(int32_t value);
    const QPoint& Point1() const { return FPoint1; }
    void SetPoint1(const QPoint& value) { FPoint1 = value; }
    const QPoint& Point2() const { return FPoint2; }
    void SetPoint2(const QPoint& value) { FPoint2 = value; }
    bool GuidesLocked() const { return FGuidesLocked; }
    void SetGuidesLocked(bool value) { FGuidesLocked = value; }

    // The guides in the order they were added. No bounds are checked here.
    int32_t AddGuide(uint8_t kind, int32_t position);
    int32_t GuideCount() const { return int32_t(FGuides.size()); }
    TFGEGuide& GetGuide(int32_t index) { return FGuides[size_t(index)]; }
    void DeleteGuide(int32_t index);
    void ClearGuides() { FGuides.clear(); }

    // The index of the first guide within the tolerance of an image point
    // (vertical guides by x, horizontal ones by y); -1 when none.
    int32_t FindGuideAt(int32_t x, int32_t y, int32_t tolerance) const;

protected:
    TFGEGridOverlay() = default;

private:
    friend class TFGECustomOverlay;
    class TPainter;

    uint8_t FFlags = 63;
    int32_t FGridSpacing = 15;
    uint32_t FColors[ColorSlotCount] = {0x7F7F7F, 0x0000FF, 0xBFBFBF, 0x7F7F7F};
    std::vector<TFGEGuide> FGuides;
    bool FGuidesLocked = false;
    QPoint FPoint1 {100, 100};
    QPoint FPoint2 {255, 255};
    int32_t FPerspectiveSpacing = 100;
};

// The view's grid overlay: the first overlay of its collection that is one;
// nullptr when there is none.
TFGEGridOverlay* FindGridOverlay(TFGECustomImage* viewer);

// What a new grid overlay of a view starts from: the grid's spacing, the grid
// and guide colours (packed blue low) and the perspective values.
struct TFGEGridSeed {
    int32_t GridSpacing = 15;
    uint32_t GridColor = 0x7F7F7F;
    uint32_t GuidesColor = 0x0000FF;
    TFGEPerspectiveGridValues Perspective;
};

// The view's grid overlay, added to its collection when there is none: its
// flags 0, then the grid spacing, slots 0 and 1, the two points, the
// perspective spacing and slots 2 and 3 from the seed.
TFGEGridOverlay* FindOrCreateGridOverlay(TFGECustomImage* viewer, const TFGEGridSeed& seed);
