#pragma once

// The transform tool: shows the transformation frame on the active layer,
// lets the pointer (or the options bar) move, scale, skew and rotate it, and
// on apply renders the layer's pixels again through the resulting affine
// transformation, as one undo step and one recorded event. It is started by
// the four transform commands of the main window, selects itself for the
// time of the transformation (in which the program is in transform mode:
// menus, shortcuts and most palettes disabled) and gives the previous tool
// back at the end.

#include "engine/FGE_Types.h"
#include "tools/FGE_TransformationOverlay.h"
#include "tools/GenericTool.h"

#include <cstdint>
#include <memory>

class TCVLayer;
class TCVTransformToolEvent;
class TThreadPersistent;

// The options bar's limits: scale and skew boxes in percent, the rotation
// box in degrees.
inline constexpr int32_t kTransformPercentLimit = 100000;
inline constexpr int32_t kTransformDegreeLimit = 360;

// Whether a recorded transformation may be replayed: every value finite,
// scale and skew within the options bar's percentages, the rotation within
// its degrees.
bool TransformValuesUsable(const TCVTransformToolEvent& event);

// The cursor of a handle kind of the transformation frame at a direction index.
TCursor TransformToolCursor(uint8_t kind, int32_t index);

class TCVTransformToolOverlay : public TFGETransformationOverlay
{
public:
    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);
    static TCVTransformToolOverlay* CreateForLayer(TFGEOverlayCollection* collection, TFGETransformationLayer* layer);
    const char* ClassName() const override { return "TCVTransformToolOverlay"; }
    TFGEOverlayClass OverlayClass() const override { return &TCVTransformToolOverlay::Create; }

protected:
    TCVTransformToolOverlay();
    friend class TFGECustomOverlay;
};

// Transformation modes of StartTransform.
enum : int32_t { tmFree = 0, tmRotate = 1, tmSkew = 2, tmScale = 3 };

// The overlay flags of a mode (0 for an unknown mode).
uint8_t TransformModeFlags(int32_t mode);

class TCVTransformTool : public TCVGenericTool
{
public:
    TCVTransformTool();
    ~TCVTransformTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void CloseQuery(TCVDocumentWindow* window, bool& canClose) override;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override;
    TCursor GetCursor() override;
    bool CanAct() override;

    // Opens a transformation of the active document's active layer (modes
    // tmFree .. tmScale); nothing unless the tool can act.
    void StartTransform(int32_t mode);
    void Apply() { Finish(false); }
    void Cancel() { Finish(true); }
    // Closes the open transformation, applying it unless cancelled; nothing
    // while no transformation is open or a drag is in progress.
    void Finish(bool cancel);
    // The options bar's values: 0 scale x, 1 scale y, 2 rotation (shown
    // negated), 3 skew x, 4 skew y.
    void SetTransformValue(int32_t index, float value);
    float GetTransformValue(int32_t index) const;
    // Applies a recorded transformation to the active layer (event playback).
    void ReplayTransform(const TCVTransformToolEvent* event);

    TCVTransformToolOverlay* Overlay() const { return FOverlay; }
    TCVDocumentWindow* TransformWindow() const { return FWindow; }
    TCVLayer* TransformLayer() const { return FLayer; }
    int32_t PreviousToolIndex() const { return FPreviousToolIndex; }
    const TFGERect& RepaintBox() const { return FRepaintBox; }
    TCVTransformToolEvent* TransformEvent() const { return FTransformEvent.get(); }

private:
    // Renders the layer through its transformation; false when the memory
    // check refused (nothing changed).
    bool ApplyTransform();
    void RecordTransformUndo();
    void ResetLayerTransform();
    void SetTransformMode(bool normal);
    void HoldSelection(bool hold);
    void DragRepaint();
    void RepaintViewRect(TFGERect viewRect);
    void FreeOverlay();

    int32_t FPreviousToolIndex = 0;
    bool FOtherButton = false;
    TCVTransformToolOverlay* FOverlay = nullptr;
    TCVDocumentWindow* FWindow = nullptr;
    TCVLayer* FLayer = nullptr;
    TThreadPersistent* FHeldSelection = nullptr;
    std::unique_ptr<TCVTransformToolEvent> FTransformEvent;
    TFGERect FRepaintBox {0, 0, 0, 0};
};

void RegisterTransformTool();
