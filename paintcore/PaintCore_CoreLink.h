#pragma once
// What brush categories and paint methods reach of the paint core that owns
// them. The paint core implements it; tests use small fakes.
//
// Main thread only.

#include <cstdint>

#include "engine/FGE_Types.h"
#include "paintcore/PaintCore_PointsList.h"
#include "paintcore/PaintCore_Settings.h"

class TCVPaintCoreGenericCategory;
class TCVPaintCoreGenericMethod;
class TCVPaintCorePointsHolder;
struct TTileManager;

class TCVPaintCoreLink {
public:
    virtual ~TCVPaintCoreLink() = default;

    // Registration: appends the object, sets its Id to its index and makes
    // it the current one.
    virtual void AddCategory(TCVPaintCoreGenericCategory& category) = 0;
    virtual void AddMethod(TCVPaintCoreGenericMethod& method) = 0;

    // The brush as chosen and the per-dab working copy.
    virtual TCVBrushSettings* GetBaseSettings() = 0;
    virtual TCVBrushSettings* GetWorkingSettings() = 0;

    // The stroke's layer bounds in document pixels and whether the document
    // had a selection, both taken when the stroke began.
    virtual TFGERect GetLayerRect() const = 0;
    virtual bool GetSelectionActive() const = 0;

    // The current paint method, or null.
    virtual TCVPaintCoreGenericMethod* GetMethod() const = 0;
    // The stroke-point queue, or null.
    virtual TCVPaintCorePointsHolder* GetPointsHolder() = 0;
    // The stroke window's view scale; 1 without a view.
    virtual double GetViewerScale() const = 0;

    // Waits for a pending tip build and makes the tip ready; false when no
    // tip could be made.
    virtual bool WaitForTip() = 0;
    // Asks whether the missing brush is to be built now (dialog result, 6 = Yes).
    virtual int32_t ShowPaintCoreMessage(int32_t kind) = 0;
    // The brush library's current brush; false when it has none.
    virtual bool GetLibraryBrushSettings(TCVBrushSettings& settings) = 0;
    // Queues a background build of the tip.
    virtual void RequestTip(uint8_t tag, const TCVBrushSettings& settings) = 0;

    // The colour manager: computes the dab colour at point, and the address
    // of that colour (3 bytes blue, green, red; stable for the core's life).
    virtual void ComputeDabColor(const TCVPaintCorePoint& point) = 0;
    virtual const uint8_t* GetDabColor() const = 0;

    // The stroke's layer bitmap and the stroke backup's colour tiles (null
    // when there is no backup yet).
    virtual TTileManager* GetLayerTiles() const = 0;
    virtual TTileManager* GetStrokeBackupTiles() const = 0;
};
