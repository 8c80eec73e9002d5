#pragma once
// What brush categories and paint methods reach of the paint core that owns
// them. The paint core implements it; tests use small fakes.
//
// Main thread only.

#include <QString>

#include <cstdint>

#include "engine/FGE_Types.h"
#include "foundation/ColorConversionLib.h"
#include "paintcore/PaintCore_PointsList.h"
#include "paintcore/PaintCore_Settings.h"

class TCVPaintCoreGenericCategory;
class TCVPaintCoreGenericMethod;
class TCVPaintCorePointsHolder;
class TCVPaintCoreUndo;
class TCVPaintCoreUndoLink;
class TCVPaintCoreClone;
class TCVPaintCoreSmear;
class TCVPaintCoreColorManager;
class TCVLayer;
class TFGESelection;
struct TCVBrushTip;
struct TCVDabArea;
template <int PixelBytes>
struct TCVPixelBuffer;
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

    // The stroke's layer (null when the stroke paints on none), the document
    // selection (null without one) and the document's canvas size.
    virtual TCVLayer* GetLayer() const = 0;
    virtual TFGESelection* GetSelection() const = 0;
    virtual void GetDocumentSize(int32_t& width, int32_t& height) const = 0;
    // The document's paper colour (blue, green, red).
    virtual TRGBTriple GetPaperColor() const = 0;

    // The current brush tip; it stays valid until the next stroke point.
    virtual const TCVBrushTip* GetTip() = 0;
    // Set at stroke begin when per-dab tip transforms take the nearest
    // pixel instead of resampling.
    virtual bool GetHardTip() const = 0;
    virtual void SetHardTip(bool value) = 0;
    // The current category, or null.
    virtual TCVPaintCoreGenericCategory* GetCategory() const = 0;

    // The stroke's undo recorder and the clone source of the core.
    virtual TCVPaintCoreUndo* GetUndo() = 0;
    virtual TCVPaintCoreClone* GetClone() = 0;
    // The stroke document's undo history (null: the stroke is not recorded)
    // and the caption and history icon of the stroke's step.
    virtual TCVPaintCoreUndoLink* GetUndoLink() = 0;
    virtual QString GetUndoCaption() const = 0;
    virtual uint8_t GetUndoIcon() const = 0;

    // The relief step of a dab: the impasto object lays the relief of the
    // mask into the area's relief pixels.
    virtual void ApplyImpasto(const TCVPixelBuffer<1>& mask, TCVDabArea& area) = 0;

    // The smear source of the core.
    virtual TCVPaintCoreSmear* GetSmear() = 0;
    // While set, the clone method stops strokes whose clone source is the
    // document being painted.
    virtual bool GetCloneCheck() const = 0;
    // The core's colour manager (variation colours, the gamma table).
    virtual TCVPaintCoreColorManager* GetColorManager() = 0;
};
