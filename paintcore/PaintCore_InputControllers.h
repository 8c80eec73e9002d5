#pragma once
// The nine input controllers of the paint core, in their fixed order.

#include <memory>
#include <vector>

#include "paintcore/PaintCore_GenericInputController.h"

enum TCVInputControllerIndex {
    icSize,
    icOpacity,
    icAngle,
    icJitter,
    icAirbrush,
    icImpasto,
    icGrain,
    icFeature,
    icImageStamp,
    kInputControllerCount
};

// The set, empty until CreateInputControllers.
extern std::vector<std::unique_ptr<TCVCustomPaintCoreInputController>> InputControllers;

void CreateInputControllers();
// Frees them in the order they were created and empties the set.
void DestroyInputControllers();
// Configure of every controller, in order.
void ConfigureInputControllers(const TCVBrushSettings& settings);
// The chosen source of every controller, in order: reads input, writes output.
void ApplyInputControllers(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                           TCVBrushSettings& output);
