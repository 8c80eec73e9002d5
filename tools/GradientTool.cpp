/*
 * Turns a left-button drag into a gradient fill of the active bitmap layer. The press stores the
 * start point in view and image pixels: the view points feed the rubber line during the drag, and
 * the image point feeds the fill on release. RecordStrokeStart selects the live or the playback
 * options, and ApplyGradient later reads them through FActiveOptions. The release runs the fill
 * inside RunPixelToolChange, and EndDrag cleans up whether or not anything was drawn.
 */
#include "tools/GradientTool.h"

#include "engine/CVLayers.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/EventManager.h"
#include "history/UndoRedoManager.h"
#include "operations/FillLayerLib.h"
#include "operations/PaintFormHelper.h"
#include "presets/GradientLib.h"
#include "tools/CursorLib.h"
#include "tools/PixelToolHelper.h"
#include "tools/ToolBandOverlay.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

const QString SettingsSection = QStringLiteral("GradientTool");

} // namespace

// Works on absolute differences, so the direction of the drag is lost here; ApplyGradient passes
// the signed differences alongside the angle. A drag by (30, 40) gives arctan(40 / 30) = 53.13,
// rounded to 53, and a drag by (-30, 40) gives 53 too.
int32_t GradientDragAngle(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Widened to double before subtracting, so coordinates far apart can't overflow an int32_t.
    const double adx = std::abs(double(x1) - x0);
    const double ady = std::abs(double(y1) - y0);
    // A vertical drag is a quarter turn, not 0: with 0 the gradient would
    // take its length from the drag's zero width.
    if (adx == 0)
        return ady == 0 ? 0 : 90;
    if (ady == 0)
        return 0;
    return int32_t(std::nearbyint(std::atan(ady / adx) * 180.0 / std::numbers::pi));
}

TCVGradientTool::TCVGradientTool()
    : FPresetEvent(std::make_unique<TCVPresetInfoEvent>()), FToolEvent(std::make_unique<TCVGradientToolExEvent>())
{
    SetDescription(ToolTable[tiGradient]);
}

// The rubber line may still exist if the tool is destroyed in the middle of a drag.
TCVGradientTool::~TCVGradientTool() { TCVToolBandOverlay::Drop(FRubberLine); }

bool TCVGradientTool::CanAct() { return ActiveBitmapLayerCanAct(); }

void TCVGradientTool::ResetSettings()
{
    LiveOptions = TCVGradientToolOptions();
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVGradientTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    writer.WriteInteger(SettingsSection, QStringLiteral("Opacity"), LiveOptions.Opacity);
    writer.WriteBool(SettingsSection, QStringLiteral("Reverse"), LiveOptions.Reverse != 0);
}

// The current values serve as the defaults, so an entry absent from the session leaves that option
// as it was.
void TCVGradientTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    LiveOptions.Opacity = uint8_t(reader.ReadInteger(SettingsSection, QStringLiteral("Opacity"), LiveOptions.Opacity));
    LiveOptions.Reverse = reader.ReadBool(SettingsSection, QStringLiteral("Reverse"), LiveOptions.Reverse != 0) ? 1 : 0;
}

// Fixes the options for the stroke and records what a replay needs to repeat it. During playback
// it returns early, so replayed strokes aren't recorded a second time and the options set by the
// replayed event are used.
void TCVGradientTool::RecordStrokeStart()
{
    FActiveOptions = &LiveOptions;
    if (IsPlaybackActive()) {
        FActiveOptions = &PlaybackOptions;
        return;
    }
    // The preset event goes out before the tool event, and is left out when no library or active
    // gradient exists.
    if (GradientLibrary != nullptr) {
        if (const TCVGradientItem* item = GradientLibrary->GetActiveItem()) {
            FPresetEvent->SetPresetName(pkGradient, item->Name);
            RecordEvent(FPresetEvent.get());
        }
    }
    FToolEvent->CaptureToolOptions(LiveOptions.Opacity, LiveOptions.Reverse != 0, CurrentForegroundColor(),
                                   CurrentBackgroundColor());
    RecordEvent(FToolEvent.get());
}

// Ignores the press while the host isn't ready or another operation is busy. If starting the drag
// throws, EndDrag undoes whatever part of it was set up.
void TCVGradientTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!HostReadyForUserAction() || IsToolBusy() || input.Button != 0)
        return;
    try {
        FDragStartView = QPoint(input.ViewX, input.ViewY);
        FDragEndView = FDragStartView;
        FDragStartImage = QPoint(input.ImageX, input.ImageY);
        TCVToolBandOverlay::Drop(FRubberLine);
        BeginPixelToolDrag(window);
    } catch (...) {
        ShowCommandError();
        EndDrag(window);
    }
}

void TCVGradientTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!IsToolDragging())
        return;
    // Only view points are updated here; the end point of the fill comes from the image
    // coordinates of the release.
    FDragEndView = QPoint(input.ViewX, input.ViewY);
    QPainterPath line(FDragStartView);
    line.lineTo(FDragEndView);
    TCVToolBandOverlay::ShowPath(FRubberLine, window != nullptr ? window->Viewer() : nullptr, line);
}

// Shared by the failed press and every handled release, so it has to cope with a rubber line that
// is already dropped.
void TCVGradientTool::EndDrag(TCVDocumentWindow* window)
{
    TCVToolBandOverlay::Drop(FRubberLine);
    EndPixelToolDrag(window);
}

void TCVGradientTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (input.Button != 0 || !IsToolDragging())
        return;
    try {
        // The drag is released and the rubber line removed before the layer changes; EndDrag
        // completes the cleanup after the change or after an exception.
        ReleasePixelToolDrag();
        TCVToolBandOverlay::Drop(FRubberLine);
        const double dx = double(FDragStartImage.x()) - input.ImageX;
        const double dy = double(FDragStartImage.y()) - input.ImageY;
        // The rounded length is what gets compared: a drag by (3, 3) is 4.24, rounds to 4 and
        // draws nothing, while (3, 4) gives 5 and draws.
        const int64_t distance = std::llrint(std::sqrt(dx * dx + dy * dy));
        // Without any gradient there is nothing to draw: no undo step either.
        TCVGradientRecord* item = ToolGradientItem();
        // The memory check comes last, so a mere click or an absent gradient never reaches it.
        if (distance > 4 && item != nullptr && CheckMemoryForCommand(1, 0))
            RunPixelToolChange(window, TranslateText(QStringLiteral("Verlaufswerkzeug")), hiGradient,
                               [&] { ApplyGradient(window, item, input.ImageX, input.ImageY); });
    } catch (...) {
        ShowCommandError();
    }
    EndDrag(window);
}

// Checks the layer again itself, since it is public and can be called without the tests in
// MouseUp. The start point is the one stored by the last press, so only the end point is passed
// in.
void TCVGradientTool::ApplyGradient(TCVDocumentWindow* window, TCVGradientRecord* item, int32_t x1, int32_t y1)
{
    TCVToolWindowContext context(window);
    TCVDocumentContext* form = context.Context;
    TCVLayer* layer = form != nullptr ? GetActiveLayer(form) : nullptr;
    if (layer == nullptr || layer->Kind() != kLayerKindBitmap || item == nullptr)
        return;
    // Must come before the location is read: growing the layer can move its top left corner, and
    // the gradient's start is measured from there.
    ExtendLayerToCanvas(form, GetActiveLayerIndex(form));
    const TFGERect origin = RoundedLayerLocation(layer);
    const int32_t x0 = FDragStartImage.x();
    const int32_t y0 = FDragStartImage.y();
    TCVFillJob job;
    job.Layer = layer;
    job.Opacity = FActiveOptions->Opacity;
    // The start is made relative to the layer: with the layer at (-10, 5), a start at (20, 30)
    // becomes (30, 25). The differences need no such shift, because the origin cancels out.
    GradientGeometry(item, FActiveOptions->Reverse, x0 - origin.Left, y0 - origin.Top, item->GradientType,
                     GradientDragAngle(x0, y0, x1, y1), x1 - x0, y1 - y0, job.Geometry);
    SelectFillRoutine(job, true);
    IterateLayerFill(form, layer, FillGradientBlock, kAreaLayerBitmap, &job);
}

void RegisterGradientTool()
{
    RegisterToolClass(tiGradient, [] { return std::unique_ptr<TCVGenericTool>(new TCVGradientTool()); });
}
