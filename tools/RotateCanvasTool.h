#pragma once

// The view-rotation tool: dragging around the image centre turns the view
// (never the document) by the angle the pointer sweeps.

#include "tools/GenericTool.h"

#include <QPoint>

inline constexpr TCursor crRotateCanvasTool = 9939; // "ROTATECANVASTOOL"

class TCVRotateCanvasTool : public TCVGenericTool
{
public:
    TCVRotateCanvasTool();

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void Activate(TCVDocumentWindow* window) override;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override;
    TCursor GetCursor() override { return crRotateCanvasTool; }
    bool CanAct() override { return true; }
    bool IsTemporaryKey(uint16_t& key, TCVShiftSet shift) override;
    void ResetSettings() override;

    // Turns the active window's view to the angle (degrees), unless the
    // application closes, there is no window or the angle is already set.
    void SetViewAngle(int32_t degrees);

    // The clockwise screen angle (whole degrees, 0 to 360) of the offset
    // (view pixels, y downwards); the last angle when dx or dy is 0.
    int32_t PointerAngle(int32_t dx, int32_t dy) const;
    int32_t LastAngle() const { return FLastAngle; }

private:
    bool FOtherButton = false;
    QPoint FCentre;
    int32_t FLastAngle = 0;
};

void RegisterRotateCanvasTool();
