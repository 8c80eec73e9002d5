/*
 * Owns the set of controllers that turn pen input into per-dab brush settings. The set is created
 * once, configured from the brush settings and then applied to each point, and every pass runs in
 * creation order.
 */
#include "paintcore/PaintCore_InputControllers.h"

#include "paintcore/PaintCore_AirbrushInputController.h"
#include "paintcore/PaintCore_AngleInputController.h"
#include "paintcore/PaintCore_FeatureInputController.h"
#include "paintcore/PaintCore_GrainInputController.h"
#include "paintcore/PaintCore_ImageStampInputController.h"
#include "paintcore/PaintCore_ImpastoInputController.h"
#include "paintcore/PaintCore_JitterInputController.h"
#include "paintcore/PaintCore_OpacityInputController.h"
#include "paintcore/PaintCore_SizeInputController.h"

std::vector<std::unique_ptr<TCVCustomPaintCoreInputController>> InputControllers;

void CreateInputControllers()
{
    // Emptying the set first keeps a repeated call from appending a second series.
    DestroyInputControllers();
    // The order must match TCVInputControllerIndex, as the position is the index: icSize is 0 and
    // icImageStamp is 8.
    InputControllers.push_back(std::make_unique<TCVPaintCoreSizeController>());
    InputControllers.push_back(std::make_unique<TCVPaintCoreOpacityController>());
    InputControllers.push_back(std::make_unique<TCVPaintCoreAngleController>());
    InputControllers.push_back(std::make_unique<TCVPaintCoreJitterController>());
    InputControllers.push_back(std::make_unique<TCVPaintCoreAirbrushController>());
    InputControllers.push_back(std::make_unique<TCVPaintCoreImpastoController>());
    InputControllers.push_back(std::make_unique<TCVPaintCoreGrainController>());
    InputControllers.push_back(std::make_unique<TCVPaintCoreFeatureController>());
    InputControllers.push_back(std::make_unique<TCVPaintCoreImageStampController>());
}

void DestroyInputControllers()
{
    // Reset one by one, because clear alone does not promise an order of destruction.
    for (auto& controller : InputControllers)
        controller.reset();
    InputControllers.clear();
}

void ConfigureInputControllers(const TCVBrushSettings& settings)
{
    for (auto& controller : InputControllers)
        controller->Configure(settings);
}

void ApplyInputControllers(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                           TCVBrushSettings& output)
{
    // Each controller gets the same input, while output already carries the writes of those before
    // it.
    for (auto& controller : InputControllers)
        controller->Apply(point, input, output);
}
