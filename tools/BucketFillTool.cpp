/*
 * Fills an area of the active bitmap layer with a colour or a gradient when the mouse button is
 * released, starting from the point where it was pressed. MouseDown stores the point and opens the
 * drag; MouseUp checks that there is something to fill and runs Fill as one undoable change. Fill
 * builds a mask from the layer's pixels around the click and paints through it. The fill reads its
 * options through FActiveOptions, which RecordStrokeStart points at the live or the playback set,
 * so user strokes and replayed ones share the same path.
 */
#include "tools/BucketFillTool.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventManager.h"
#include "history/UndoRedoManager.h"
#include "operations/BitmapContinousAreaLib.h"
#include "operations/FillLayerLib.h"
#include "operations/PaintFormHelper.h"
#include "presets/GradientLib.h"
#include "tools/CursorLib.h"
#include "tools/PixelToolHelper.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <algorithm>
#include <array>

namespace {

const QString SettingsSection = QStringLiteral("BucketFillTool");

// Indexed by the fill kind, so the order has to match the values of the bf constants.
const std::array<QString, 4> KindTexts = {QStringLiteral("PaperColor"), QStringLiteral("ForegroundColor"),
                                          QStringLiteral("BackgroundColor"), QStringLiteral("Gradient")};

uint32_t ColorValueOf(const TRGBTriple& colour)
{
    // Red goes into the high byte: red 255, green 128, blue 0 gives 0xFF8000.
    return uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
}

TRGBTriple TripleOfColorValue(uint32_t value)
{
    // The triple's members run blue, green, red, so the lowest byte comes first and 0xFF8000
    // yields blue 0, green 128, red 255 again.
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)};
}

} // namespace

QString BucketFillKindText(uint8_t kind)
{
    // A kind beyond the table is written as the foreground colour, the same fallback that
    // BucketFillKindOfText uses.
    return KindTexts[kind < KindTexts.size() ? kind : size_t(bfForegroundColor)];
}

uint8_t BucketFillKindOfText(const QString& text)
{
    // Upper-casing makes the comparison ignore case; text that matches none of the names gives the
    // foreground colour.
    const QString upper = UpperCaseUnits(text);
    if (upper == QLatin1String("PAPERCOLOR"))
        return bfPaperColor;
    if (upper == QLatin1String("BACKGROUNDCOLOR"))
        return bfBackgroundColor;
    if (upper == QLatin1String("GRADIENT"))
        return bfGradient;
    return bfForegroundColor;
}

TCVBucketFillTool::TCVBucketFillTool()
    : FPresetEvent(std::make_unique<TCVPresetInfoEvent>()), FToolEvent(std::make_unique<TCVBucketFillToolEvent>())
{
    SetDescription(ToolTable[tiBucketFill]);
}

TCVBucketFillTool::~TCVBucketFillTool() = default;

bool TCVBucketFillTool::CanAct() { return ActiveBitmapLayerCanAct(); }

void TCVBucketFillTool::ResetSettings()
{
    // Assigned in place, so FActiveOptions stays valid when it points at LiveOptions.
    LiveOptions = TCVBucketFillToolOptions();
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVBucketFillTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    writer.WriteString(SettingsSection, QStringLiteral("Fill"), BucketFillKindText(LiveOptions.Fill));
    writer.WriteInteger(SettingsSection, QStringLiteral("Opacity"), LiveOptions.Opacity);
    writer.WriteInteger(SettingsSection, QStringLiteral("Tolerance"), LiveOptions.Tolerance);
    writer.WriteBool(SettingsSection, QStringLiteral("Continous"), LiveOptions.Continous != 0);
    writer.WriteColor(SettingsSection, QStringLiteral("Color"), ColorValueOf(Color));
}

void TCVBucketFillTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    // Unlike the values below, which pass the present setting as the default, the kind does not
    // keep its old value: unknown text sets the foreground colour.
    LiveOptions.Fill = BucketFillKindOfText(reader.ReadString(SettingsSection, QStringLiteral("Fill"), QString()));
    LiveOptions.Opacity = uint8_t(reader.ReadInteger(SettingsSection, QStringLiteral("Opacity"), LiveOptions.Opacity));
    LiveOptions.Tolerance =
        uint8_t(reader.ReadInteger(SettingsSection, QStringLiteral("Tolerance"), LiveOptions.Tolerance));
    LiveOptions.Continous =
        reader.ReadBool(SettingsSection, QStringLiteral("Continous"), LiveOptions.Continous != 0) ? 1 : 0;
    Color = TripleOfColorValue(reader.ReadColor(SettingsSection, QStringLiteral("Color"), ColorValueOf(Color)));
}

TRGBTriple TCVBucketFillTool::FillColor(TCVDocumentWindow* window) const
{
    // A replayed fill uses the playback colour whatever its kind, so the colours chosen at present
    // do not affect it.
    if (IsPlaybackActive())
        return PlaybackColor;
    switch (FActiveOptions->Fill) {
    case bfPaperColor: {
        TCVDocumentWindowAccess* access = WindowAccessOf(window);
        const TCVPaperColor paper = access != nullptr ? access->PaperColor() : TCVPaperColor();
        return {paper.Blue, paper.Green, paper.Red};
    }
    case bfForegroundColor: return CurrentForegroundColor();
    case bfBackgroundColor: return CurrentBackgroundColor();
    // A gradient has no single colour; black only fills the colour fields of the event and the
    // job.
    default: return {0, 0, 0};
    }
}

void TCVBucketFillTool::RecordStrokeStart()
{
    FActiveOptions = &LiveOptions;
    if (IsPlaybackActive()) {
        // Playback switches the options and returns before anything is recorded, so a replayed
        // stroke is not recorded again.
        FActiveOptions = &PlaybackOptions;
        return;
    }
    if (LiveOptions.Fill == bfGradient && GradientLibrary != nullptr) {
        if (const TCVGradientItem* item = GradientLibrary->GetActiveItem()) {
            // The gradient's name is recorded ahead of the tool event, which carries only the fill
            // kind and no gradient.
            FPresetEvent->SetPresetName(pkGradient, item->Name);
            RecordEvent(FPresetEvent.get());
        }
    }
    TCVBucketFillToolEvent options;
    options.Fill = LiveOptions.Fill;
    options.Opacity = LiveOptions.Opacity;
    options.Tolerance = LiveOptions.Tolerance;
    options.Continuous = LiveOptions.Continous;
    // Stores the colour as resolved at this moment, beside the kind it came from.
    options.Color = FillColor(GetActiveDocumentWindow());
    FToolEvent->CaptureToolOptions(options);
    // The event object belongs to the tool and is filled anew for each recorded stroke.
    RecordEvent(FToolEvent.get());
}

void TCVBucketFillTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!HostReadyForUserAction() || IsToolBusy() || input.Button != 0)
        return;
    try {
        // The fill starts where the button went down; the position at the release is not used.
        FClickPoint = QPoint(input.ImageX, input.ImageY);
        BeginPixelToolDrag(window);
    } catch (...) {
        ShowCommandError();
        // Closes the drag again when its start failed, so that the tool is not left in the middle
        // of one.
        EndPixelToolDrag(window);
    }
}

void TCVBucketFillTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (input.Button != 0 || !IsToolDragging())
        return;
    try {
        ReleasePixelToolDrag();
        TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
        TCVToolWindowContext context(window);
        const TCVLayer* layer = context.Context != nullptr ? GetActiveLayer(context.Context) : nullptr;
        // The far edges are excluded: in a document 100 pixels wide, x may be 0 to 99.
        const bool inside = document != nullptr && FClickPoint.x() >= 0 && FClickPoint.x() < document->Width() &&
                            FClickPoint.y() >= 0 && FClickPoint.y() < document->Height();
        // A gradient fill without any gradient draws nothing: no undo step either.
        const bool source = FActiveOptions->Fill != bfGradient || ToolGradientItem() != nullptr;
        // The layer test has to stand before the memory check, which reads the layer's bitmap.
        if (inside && source && layer != nullptr &&
            CheckMemoryForCommand(0, int64_t(layer->Bitmap()->BytesPerPixel()) + 1))
            RunPixelToolChange(window, TranslateText(QStringLiteral("Füllwerkzeug")), hiBucketFill,
                               [&] { Fill(window, FClickPoint.x(), FClickPoint.y()); });
    } catch (...) {
        ShowCommandError();
    }
    // Reached after a fill, a refused click and a reported error alike, so the drag is closed in
    // each case.
    EndPixelToolDrag(window);
}

void TCVBucketFillTool::Fill(TCVDocumentWindow* window, int32_t x, int32_t y)
{
    TCVToolWindowContext context(window);
    TCVDocumentContext* form = context.Context;
    if (form == nullptr || form->Document == nullptr)
        return;
    TCVLayer* layer = GetActiveLayer(form);
    if (layer == nullptr || layer->Kind() != kLayerKindBitmap)
        return;
    const bool gradient = FActiveOptions->Fill == bfGradient;
    TCVGradientRecord* item = ToolGradientItem();
    if (gradient && item == nullptr)
        return;
    // Has to run before the location and the bitmap are read, so that the rectangle and the mask
    // fit the layer as it is afterwards.
    ExtendLayerToCanvas(form, GetActiveLayerIndex(form));
    const TFGERect origin = RoundedLayerLocation(layer);
    // Cuts the layer to the document in document coordinates. A layer from (-20, 10) to (180, 110)
    // in a 150 by 80 document gives (0, 10) to (150, 80).
    TFGERect rect {std::max(origin.Left, 0), std::max(origin.Top, 0), std::min(origin.Right, form->Document->Width()),
                   std::min(origin.Bottom, form->Document->Height())};
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        rect = {0, 0, 0, 0};
    // Moves the rectangle into the layer's own coordinates, which the mask and the gradient use:
    // the example becomes (20, 0) to (170, 70).
    rect = {rect.Left - origin.Left, rect.Top - origin.Top, rect.Right - origin.Left, rect.Bottom - origin.Top};

    const TCVBucketFillToolOptions& options = *FActiveOptions;
    // The click is shifted by the same origin, so (0, 10) in the document becomes (20, 0) in the
    // layer.
    std::unique_ptr<TFGEBitmap> mask =
        options.Continous != 0
            ? ContinuousAreaMask(layer->Bitmap(), rect, false, options.Tolerance, true, x - origin.Left, y - origin.Top)
            : GlobalAreaMask(layer->Bitmap(), rect, false, options.Tolerance, true, x - origin.Left, y - origin.Top);
    TCVFillJob job;
    job.Layer = layer;
    const TRGBTriple colour = FillColor(window);
    job.Color[0] = colour.Blue;
    job.Color[1] = colour.Green;
    job.Color[2] = colour.Red;
    job.Opacity = options.Opacity;
    // The job only borrows the mask, so the owning pointer has to live until IterateLayerFill
    // returns.
    job.Mask = mask.get();
    // The geometry spans the clipped rectangle, not just the masked area. It is also set up for a
    // plain colour when a gradient item exists, but the block routine chosen below decides which
    // fill is painted.
    if (item != nullptr)
        GradientGeometry(item, 0, rect.Left, rect.Top, item->GradientType, item->Angle, rect.Right - rect.Left,
                         rect.Bottom - rect.Top, job.Geometry);
    SelectFillRoutine(job, true);
    IterateLayerFill(form, layer, gradient ? FillMaskedGradientBlock : FillMaskedColorBlock, kAreaLayerBitmap, &job);
}

void RegisterBucketFillTool()
{
    // The factory makes a new tool on each call and hands its ownership to the caller.
    RegisterToolClass(tiBucketFill, [] { return std::unique_ptr<TCVGenericTool>(new TCVBucketFillTool()); });
}
