#pragma once
// What the stroke undo of the paint core hands to the undo history of the
// document it paints on. The history lives above the paint core: each
// document's undo manager implements this interface, and whoever starts a
// stroke gives the paint core the stroke document's manager through it.
//
// The Add... calls record into the step opened by BeginStep; with no step
// open they do nothing. Main thread only.

#include "engine/FGE_Types.h"

#include <QString>

#include <cstdint>

class TCVLayer;
struct TTileManager;

class TCVPaintCoreUndoLink {
public:
    virtual ~TCVPaintCoreUndoLink() = default;

    // Opens a step with the caption and the history icon, unless one is open.
    virtual void BeginStep(const QString& caption, uint8_t icon) = 0;
    // Closes the open step.
    virtual void EndStep() = 0;
    // The bitmap layer's place, opacity and blend mode.
    virtual void AddLayerProperties(TCVLayer* layer) = 0;
    // The whole colour (which 0) or relief (which 1) bitmap of the layer.
    virtual void AddLayerBitmap(TCVLayer* layer, uint8_t which) = 0;
    // A stroke's backup grid: the tiles the stroke touched as they were
    // before it, for the rectangle (empty for the whole grid) of the colour
    // (which 0) or relief (which 1) bitmap in the pixel format. The history
    // takes its own reference to the grid; the caller keeps and releases its
    // own. Undo writes back only the grid's filled tiles.
    virtual void AddTileCopy(int32_t layerId, const TFGERect& rect, uint8_t which, uint8_t format,
                             TTileManager* grid) = 0;
};
