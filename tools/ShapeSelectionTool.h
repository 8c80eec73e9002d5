#pragma once

// The shape selection tool: a dragged rectangle or ellipse (optionally with a
// fixed aspect ratio, a feathered edge and anti-aliasing) is combined into
// the selection by the combine mode. In the replace mode a drag that starts
// on the selection moves it instead; the arrow keys move it by one pixel.

#include "engine/FGE_Types.h"
#include "history/EventShapeSelectionToolEvent.h"
#include "tools/SelectionToolBase.h"

#include <QPoint>

#include <cstdint>
#include <memory>

class TCVKeyboardEvent;
class TCVToolBandOverlay;

// The cursors of the combine modes (replace, add, subtract, intersect).
inline constexpr TCursor crShapeSelToolNorm = 9985; // "SHAPESELTOOLNORM"
inline constexpr TCursor crShapeSelToolAdd = 9986;  // "SHAPESELTOOLADD"
inline constexpr TCursor crShapeSelToolCut = 9987;  // "SHAPESELTOOLCUT"
inline constexpr TCursor crShapeSelToolSub = 9988;  // "SHAPESELTOOLSUB"

// The coverage mask of the shape for a w x h rectangle: inset by the
// feather's inset, drawn filled, then blurred when feathered.
std::unique_ptr<TFGEBitmap> MakeShapeSelectionMask(int32_t width, int32_t height,
                                                   const TCVShapeSelectionToolEvent& options);

class TCVShapeSelectionTool : public TCVSelectionToolBase<TCVShapeSelectionToolEvent>
{
public:
    TCVShapeSelectionTool();
    ~TCVShapeSelectionTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    void KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    TCursor GetCursor() override;
    void ResetSettings() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    bool KeyMoving() const { return FKeyMove.Active(); }

private:
    void MakeSelection(TCVDocumentWindow* window, const TCVToolInput& input);
    void ReturnToIdle(TCVDocumentWindow* window);

    QPoint FStartView;
    QPoint FStartImage;
    TCVToolBandOverlay* FBand = nullptr;
    TCVSelectionKeyMove FKeyMove;
    std::unique_ptr<TCVKeyboardEvent> FKeyboardEvent;
};

void RegisterShapeSelectionTool();
