#pragma once

// The perspective-grid tool: drags the two vanishing points of the active
// document's perspective grid, or the lines through them. While the tool is
// active the grid of the active window shows its editing form. It changes
// no pixels and records no undo step, event or setting.

#include "tools/CursorLib.h"
#include "tools/GenericTool.h"

#include <QPoint>

#include <functional>

inline constexpr TCursor crMoveTool2 = 9989;        // "MOVETOOL2"
inline constexpr TCursor crMoveTool3 = 9990;        // "MOVETOOL3"
inline constexpr TCursor crPerspectiveGridTool = 9980; // "PERSGRIDTOOL"

// The grid of a document window as the shell keeps it. Empty until the shell
// wires it: no window then shows a grid.
struct TCVPerspectiveGridLink
{
    std::function<bool(TCVDocumentWindow* window)> IsPerspectiveGridVisible;
    std::function<void(TCVDocumentWindow* window, bool on)> SetPerspectiveGridEditing;
    std::function<QPoint(TCVDocumentWindow* window)> GetVanishingPoint1;
    std::function<QPoint(TCVDocumentWindow* window)> GetVanishingPoint2;
    std::function<void(TCVDocumentWindow* window, const QPoint& point)> SetVanishingPoint1;
    std::function<void(TCVDocumentWindow* window, const QPoint& point)> SetVanishingPoint2;
    // RefreshDocumentView (window, 0).
    std::function<void(TCVDocumentWindow* window)> RefreshDocumentView;
};
extern TCVPerspectiveGridLink PerspectiveGridLink;

// Grid handles: 0 none, 1 the first vanishing point, 2 its height, 3 the
// second vanishing point, 4 its height, 5 its horizontal position.
enum : int32_t { ghNone = 0, ghPoint1, ghHeight1, ghPoint2, ghHeight2, ghHorizontal2 };

// The handle at an image point of vanishing points p and q, with the
// tolerance of 10 view pixels at the scale; the first test that holds wins.
int32_t GridHandleAt(int32_t x, int32_t y, const QPoint& p, const QPoint& q, double scale);

class TCVPerspectiveGridTool : public TCVGenericTool
{
public:
    TCVPerspectiveGridTool();

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void Activate(TCVDocumentWindow* window) override;
    void Deactivate(TCVDocumentWindow* window) override;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override;
    TCursor GetCursor() override;
    bool CanAct() override;

    // The handle at an image point of the active window; 0 without a
    // visible grid.
    int32_t HandleAt(int32_t x, int32_t y);
    int32_t GridHandle() const { return FGridHandle; }

private:
    void SetEditing(TCVDocumentWindow* window, bool on);

    int32_t FGridHandle = ghNone;
};

void RegisterPerspectiveGridTool();
