#pragma once

// The move tool: a drag moves the active layer (with "AutoSelect" the
// topmost visible layer with paint under the pointer; a group with its
// direct members) or, starting on an unlocked guide line, that guide. The
// arrow keys and the keypad's 2, 4, 6 and 8 move the active layer one image
// pixel a press; a key press and its release are one undo step.

#include "engine/FGE_Types.h"
#include "tools/GenericTool.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

class TCVDocumentWindowAccess;
class TCVKeyboardEvent;
class TCVLayer;
class TCVMoveToolEvent;

inline constexpr TCursor crMoveTool1 = 9998; // "MOVETOOL1"
inline constexpr TCursor crMoveTool2 = 9989; // "MOVETOOL2", a horizontal guide
inline constexpr TCursor crMoveTool3 = 9990; // "MOVETOOL3", a vertical guide

struct TCVMoveLayerItem
{
    int32_t LayerIndex = 0;
    TFGERect StartBounds;
};

// The distance in image pixels within which a press catches a guide: the
// larger of 1 and 2 divided by the view scale, to the nearest integer.
int32_t GuideTolerance(float scale);

// The layer a press at the image point picks with "AutoSelect": from the
// top, the first visible non-group layer whose location holds the point
// (right and bottom exclusive), taken when its bitmap is gray or RGB, or,
// for a 32-bit bitmap, when the pixel under the point is not fully
// transparent. Nil when none.
TCVLayer* FindLayerAtPoint(TCVDocumentWindowAccess* window, int32_t x, int32_t y);

class TCVMoveTool : public TCVGenericTool
{
public:
    TCVMoveTool();
    ~TCVMoveTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    void KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    TCursor GetCursor() override;
    bool CanAct() override;
    void RecordStrokeStart() override;
    bool IsTemporaryKey(uint16_t& key, TCVShiftSet shift) override;
    void ResetSettings() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    bool PlaybackAutoSelect() const { return FPlaybackAutoSelect; }
    void SetPlaybackAutoSelect(bool value) { FPlaybackAutoSelect = value; }
    bool KeyboardMove() const { return FKeyboardMove; }
    bool LayerLocked() const { return FLayerLocked; }
    // 0 layer, 1 guide.
    int32_t DragKind() const { return FDragKind; }
    const std::vector<TCVMoveLayerItem>& MoveList() const { return FMoveList; }

protected:
    bool BeginLayerMove(TCVDocumentWindow* window, int32_t x, int32_t y, bool autoSelect);
    bool BeginGuideMove(TCVDocumentWindow* window, int32_t x, int32_t y);
    void RecordMoveUndo(TCVDocumentWindow* window, int32_t kind);
    void ContinueLayerMove(TCVDocumentWindow* window, int32_t dx, int32_t dy);
    void ContinueGuideMove(TCVDocumentWindow* window, int32_t x, int32_t y);
    void RecordKey(uint8_t direction, uint16_t key, TCVShiftSet shift);

private:
    // The drag kind a press at the image point would start.
    // The moved layer and its move list: a group's direct members with
    // their rounded locations, else the layer itself; false when empty.
    bool TakeMoveList(TCVLayer* layer);
    int32_t DragKindAt(TCVDocumentWindow* window, int32_t x, int32_t y, int32_t* guide) const;
    bool OptionInForce() const { return FUsePlaybackOption ? FPlaybackAutoSelect : FAutoSelect; }

    int32_t FDragKind = 0;
    TCVLayer* FMovedLayer = nullptr;
    std::vector<TCVMoveLayerItem> FMoveList;
    QPoint FStart;
    bool FLayerLocked = false;
    int32_t FGuideIndex = -1;
    bool FKeyboardMove = false;
    std::unique_ptr<TCVKeyboardEvent> FKeyboardEvent;
    bool FAutoSelect = false;
    bool FPlaybackAutoSelect = false;
    bool FUsePlaybackOption = false;
    std::unique_ptr<TCVMoveToolEvent> FMoveToolEvent;
    // The pointer's last image point over the document.
    QPoint FPointer;
};

void RegisterMoveTool();
