/*
 * Registers the gradient, bucket fill and shape tools and gives event replay a way to hand them
 * recorded settings. Each replay callback looks up its tool when an event arrives and copies the
 * event's values into the tool's playback fields.
 */
#include "shell/FillShapeToolWiring.h"

#include "history/EventBucketFillToolEvent.h"
#include "history/EventGradientToolEvent.h"
#include "history/EventGradientToolExEvent.h"
#include "history/EventShapeToolEvent.h"
#include "history/ToolEventServices.h"
#include "tools/BucketFillTool.h"
#include "tools/GradientTool.h"
#include "tools/ShapeTool.h"
#include "tools/ToolManager.h"

void InstallFillShapeToolWiring()
{
    RegisterGradientTool();
    RegisterBucketFillTool();
    RegisterShapeTool();

    TCVToolEventServices& services = ToolEventServices;
    services.ReplayGradientToolOptions = [](const TCVGradientToolEvent& options) {
        // When no such tool is found, the recorded options are dropped without a message.
        if (auto* tool = ToolOfClass<TCVGradientTool>(tiGradient))
            tool->PlaybackOptions = {options.Opacity, options.Reverse};
    };
    services.ReplayGradientToolExOptions = [](const TCVGradientToolExEvent& options) {
        // The extended event sets the same two fields as the plain one, so the later of the two
        // wins.
        if (auto* tool = ToolOfClass<TCVGradientTool>(tiGradient))
            tool->PlaybackOptions = {options.Opacity, options.Reverse};
    };
    services.ReplayBucketFillToolOptions = [](const TCVBucketFillToolEvent& options) {
        if (auto* tool = ToolOfClass<TCVBucketFillTool>(tiBucketFill)) {
            // The values are given by position, so their order must match what PlaybackOptions
            // expects. The colour has a field of its own.
            tool->PlaybackOptions = {options.Fill, options.Opacity, options.Tolerance, options.Continuous};
            tool->PlaybackColor = options.Color;
        }
    };
    services.ReplayShapeToolOptions = [](const TCVShapeToolEvent& options) {
        if (auto* tool = ToolOfClass<TCVShapeTool>(tiShape))
            tool->PlaybackOptions = {options.Shape,  options.Roundness, options.AntiAlias, options.Width,
                                     options.Filled, options.Points,    options.Opacity};
    };
}
