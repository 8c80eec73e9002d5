#pragma once

// The hand tool: dragging scrolls the document's view. The middle button
// drags as well when the option "UseThirdMouseButton" is on.

#include "tools/GenericTool.h"

#include <QPoint>

inline constexpr TCursor crHandTool = 9983; // "HANDTOOL"

class TCVHandTool : public TCVGenericTool
{
public:
    TCVHandTool();

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    TCursor GetCursor() override { return crHandTool; }
    bool CanAct() override { return true; }
    bool IsTemporaryKey(uint16_t& key, TCVShiftSet shift) override;

private:
    bool FOtherButton = false;
    uint8_t FDragButton = 0;
    QPoint FLast;
};

void RegisterHandTool();
