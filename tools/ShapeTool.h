#pragma once

// The shape tool: a drag with the left button spans a rectangle in which a
// line, rectangle, rounded rectangle, ellipse, regular polygon or custom
// shape follows the pointer as an outline; on release the shape is
// rasterised into a coverage mask and the foreground colour composited
// through it onto the active bitmap layer, as one undo step. A right click
// pops up the tool's menu.

#include "engine/FGE_Types.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventShapeToolEvent.h"
#include "presets/CustomShapeLib.h"
#include "tools/GenericTool.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TCVToolBandOverlay;
class TFGEBitmap;

enum TCVShapeKind : uint8_t {
    skLine = 0,
    skRect = 1,
    skRoundRect = 2,
    skEllipse = 3,
    skPolygon = 4,
    skCustom = 5,
};

// The cursor of a shape kind: 9979 for a line ("GRADIENTTOOL"), 9974 to
// 9978 ("SHAPETOOL1" .. "SHAPETOOL5") for the others.
TCursor ShapeToolCursor(uint8_t shape);
// The settings text of a kind ("Line" .. "Custom"), and the kind of a text:
// "RECT", "ROUNDRECT", "ELLIPSE", "POLYGON" and "CUSTOM" in any letter case
// give 1 to 5, every other text 0.
QString ShapeKindText(uint8_t shape);
uint8_t ShapeKindOfText(const QString& text);

// The options a drag uses, in the order of the recorded shape-tool event.
struct TCVShapeToolOptions
{
    uint8_t Shape = skLine;
    uint8_t Roundness = 10; // corner radius of the rounded rectangle, image pixels
    uint8_t AntiAlias = 1;
    uint8_t Width = 1;      // stroke width of lines and unfilled shapes
    uint8_t Filled = 1;     // shapes 1 to 5 filled (and outlined 1 pixel wide)
    uint8_t Points = 3;     // polygon corners
    uint8_t Opacity = 255;
};

// The corners of a regular polygon on the unit circle: from -90 degrees
// (the top) in steps of 360 div n whole degrees, where n is Points (3 for a
// Points of 0).
std::vector<TCVShapePoint> PolygonUnitPoints(uint8_t points);
// Unit points mapped into a rectangle as dragged (not normalised): with hw
// and hh half its width and height (truncated), x = round(hw x px) + left +
// hw and y likewise, so a drag leftwards or upwards mirrors the shape.
std::vector<QPoint> MapUnitPoints(const std::vector<TCVShapePoint>& points, const TFGERect& rect);
// Whether the shape is large enough to draw in the normalised rectangle:
// a line longer than 3 pixels (rounded), any other shape wider and higher
// than 3 pixels.
bool ShapePassesSizeTest(uint8_t shape, const TFGERect& rect);
// The rectangle of the mask the renderer draws in: the normalised rectangle
// grown by 1, for a line or an unfilled shape by Width - 1 more, within
// (0, 0, width, height); empty (all 0) when they do not meet.
TFGERect ShapeDirtyRect(const TCVShapeToolOptions& options, const TFGERect& rect, int32_t width, int32_t height);
// A new 8-bit mask of the size (0 outside the shape) with the coverage of
// the shape of the options in the rectangle (as dragged, in the mask's
// pixels); polygons and custom shapes take the unit points.
std::unique_ptr<TFGEBitmap> RasterizeShapeMask(int32_t width, int32_t height, const TFGERect& rect,
                                               const TCVShapeToolOptions& options,
                                               const std::vector<TCVShapePoint>& unitPoints);

class TCVShapeTool : public TCVGenericTool
{
public:
    TCVShapeTool();
    ~TCVShapeTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    TCursor GetCursor() override { return ShapeToolCursor(LiveOptions.Shape); }
    void ResetSettings() override;
    bool CanAct() override;
    void RecordStrokeStart() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // Draws the active options' shape in the rectangle (image pixels, as
    // dragged) into the window's active bitmap layer, grown to the canvas.
    void DrawShape(TCVDocumentWindow* window, const TFGERect& imageRect);
    // The unit points of the active options' shape: the polygon's corners,
    // the custom shape's points (the recorded one while events play back),
    // none for the other kinds.
    std::vector<TCVShapePoint> UnitPoints() const;

    // The live options (the options bar and the session file), the ones the
    // replay of a recorded shape-tool event sets, and the set the next drag
    // uses (chosen when a stroke starts).
    TCVShapeToolOptions LiveOptions;
    TCVShapeToolOptions PlaybackOptions;
    const TCVShapeToolOptions& ActiveOptions() const { return *FActiveOptions; }

private:
    void ShowOutline(TCVDocumentWindow* window);
    void EndDrag(TCVDocumentWindow* window);

    const TCVShapeToolOptions* FActiveOptions = &LiveOptions;
    std::vector<TCVShapePoint> FUnitPoints;
    QPoint FDragStartView;
    TFGERect FViewRect;
    QPoint FDragStartImage;
    TFGERect FImageRect;
    bool FRightButton = false;
    TCVToolBandOverlay* FOutline = nullptr;
    std::unique_ptr<TCVPresetInfoEvent> FPresetEvent;
    std::unique_ptr<TCVShapeToolEvent> FToolEvent;
};

void RegisterShapeTool();
