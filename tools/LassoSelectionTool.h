#pragma once

// The lasso selection tool: a freehand outline dragged with the pointer, or a
// polygon whose corners are clicked and which closes near its first corner
// (or with Esc), is filled into a mask and combined into the selection. While
// a polygon is open the whole interface is locked. Moving the selection by
// dragging on it (replace mode) or with the arrow keys works as with the
// shape selection tool.

#include "engine/FGE_Types.h"
#include "history/EventLassoSelectionToolEvent.h"
#include "tools/SelectionToolBase.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

class TCVKeyboardEvent;
class TCVToolBandOverlay;

inline constexpr TCursor crLassoNearStart = 9964; // "LASSOTOOL2"
// Near the first corner: within 10 view pixels in x and in y.
inline constexpr int32_t LassoCloseDistance = 10;

// The cursor of a style (0 freehand, 1 polygon) and combine mode.
TCursor LassoCursor(uint8_t style, uint8_t mode);
// The bounding box of the outline (right and bottom are the largest x and
// y); empty for fewer than 3 points.
TFGERect LassoBounds(const std::vector<QPoint>& points);
// The outline's mask for the rectangle: with a feather the points are
// scaled toward the rectangle's top-left by (m - 2c) / m (m the shorter
// side, c the inset) and moved in by c; then filled and blurred.
std::unique_ptr<TFGEBitmap> MakeLassoSelectionMask(const TFGERect& rect, const std::vector<QPoint>& points,
                                                   const TCVLassoSelectionToolEvent& options);
// The points as MakeLassoSelectionMask draws them (mask coordinates).
std::vector<QPoint> LassoMaskPoints(const TFGERect& rect, const std::vector<QPoint>& points, int32_t feather);

class TCVLassoSelectionTool : public TCVSelectionToolBase<TCVLassoSelectionToolEvent>
{
public:
    TCVLassoSelectionTool();
    ~TCVLassoSelectionTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    void KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    void CloseQuery(TCVDocumentWindow* window, bool& canClose) override;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override;
    TCursor GetCursor() override;
    void ResetSettings() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // A polygon is being clicked (busy and dragging set, polygon style).
    bool PolygonOpen() const;
    const std::vector<QPoint>& ImagePoints() const { return FImagePoints; }
    bool KeyMoving() const { return FKeyMove.Active(); }

private:
    void FinishLasso(TCVDocumentWindow* window);
    void LockInterface(bool locked);
    void ShowOutline(TCVDocumentWindow* window);
    bool NearFirstCorner(const QPoint& p) const;

    std::vector<QPoint> FViewPoints;
    std::vector<QPoint> FImagePoints;
    QPoint FSegmentStart;
    QPoint FSegmentEnd;
    bool FSegmentDrawn = false;
    bool FNewLasso = true;
    bool FInterfaceLocked = false;
    TCVDocumentWindow* FWindow = nullptr;
    TCVToolBandOverlay* FBand = nullptr;
    TCVSelectionKeyMove FKeyMove;
    std::unique_ptr<TCVKeyboardEvent> FKeyboardEvent;
};

void RegisterLassoSelectionTool();
