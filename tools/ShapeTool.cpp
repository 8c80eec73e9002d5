/*
 * Draws a line, rectangle, rounded rectangle, ellipse, polygon or custom shape into the active
 * bitmap layer in the foreground colour. MouseDown stores the start point, MouseMove previews the
 * outline in view coordinates, and MouseUp rebuilds the rectangle in image coordinates, tests its
 * size and runs DrawShape as one undoable change. DrawShape turns the shape into a gray mask and
 * fills the layer through it. The drawing code reads its settings through FActiveOptions, so
 * RecordStrokeStart must have pointed that at the live or the playback options beforehand. The
 * free functions hold the geometry and use no tool state.
 */
#include "tools/ShapeTool.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/EventManager.h"
#include "history/UndoRedoManager.h"
#include "operations/AggShapeLib.h"
#include "operations/FillLayerLib.h"
#include "operations/PaintFormHelper.h"
#include "tools/CursorLib.h"
#include "tools/PixelToolHelper.h"
#include "tools/ToolBandOverlay.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

const QString SettingsSection = QStringLiteral("ShapeTool");

// Indexed by the shape kind, so the order must follow the kind constants. The texts are also what
// the settings store: after a change here, a shape saved under the old text would load as a line.
const std::array<QString, 6> KindTexts = {QStringLiteral("Line"),    QStringLiteral("Rect"),
                                          QStringLiteral("RoundRect"), QStringLiteral("Ellipse"),
                                          QStringLiteral("Polygon"), QStringLiteral("Custom")};

// A drag to the left or upwards gives Right below Left or Bottom below Top. This sorts the edges
// for code that needs a positive size.
TFGERect Normalized(const TFGERect& r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// Rectangles that merely touch count as disjoint: 0 to 10 and 10 to 20 share no pixel, so the
// result is the zero rectangle.
TFGERect Intersected(const TFGERect& a, const TFGERect& b)
{
    const TFGERect r {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                      std::min(a.Bottom, b.Bottom)};
    return r.Right > r.Left && r.Bottom > r.Top ? r : TFGERect {0, 0, 0, 0};
}

// The part of a rectangle within the bounds for the size test. A rectangle
// of no height or no width inside the bounds (a horizontal or vertical
// line) keeps its extent; only one that misses them becomes empty.
TFGERect ClippedToBounds(const TFGERect& a, const TFGERect& bounds)
{
    const TFGERect r {std::max(a.Left, bounds.Left), std::max(a.Top, bounds.Top), std::min(a.Right, bounds.Right),
                      std::min(a.Bottom, bounds.Bottom)};
    return r.Right >= r.Left && r.Bottom >= r.Top ? r : TFGERect {0, 0, 0, 0};
}

// Lines and unfilled shapes are stroked with the width.
bool Stroked(const TCVShapeToolOptions& options) { return options.Shape == skLine || options.Filled == 0; }

} // namespace

TCursor ShapeToolCursor(uint8_t shape)
{
    // The kinds from skRect to skCustom have consecutive cursor numbers counted from 9973. The
    // line and unknown kinds share 9979.
    return shape >= skRect && shape <= skCustom ? TCursor(9973 + shape) : TCursor(9979);
}

QString ShapeKindText(uint8_t shape) { return KindTexts[shape < KindTexts.size() ? shape : size_t(skLine)]; }

// Case is ignored. The search begins at skRect because the line is the fallback anyway, which also
// covers empty and unknown texts.
uint8_t ShapeKindOfText(const QString& text)
{
    const QString upper = UpperCaseUnits(text);
    for (uint8_t kind = skRect; kind <= skCustom; ++kind)
        if (upper == UpperCaseUnits(KindTexts[kind]))
            return kind;
    return skLine;
}

// Spreads the corners over the unit circle, starting at the top because y grows downwards. Five
// points give a step of 72 degrees and the angles -90, -18, 54, 126 and 198, the first being the
// point 0,-1.
std::vector<TCVShapePoint> PolygonUnitPoints(uint8_t points)
{
    // A Points of 0 only a hand-edited file or event can hold; it would
    // divide by zero.
    const int32_t n = points == 0 ? 3 : points;
    const int32_t step = 360 / n;
    std::vector<TCVShapePoint> result;
    result.reserve(size_t(n));
    int32_t angle = -90;
    for (int32_t i = 0; i < n; ++i) {
        const double a = angle * std::numbers::pi / 180.0;
        result.push_back({float(std::cos(a)), float(std::sin(a))});
        angle += step;
        if (angle > 360)
            angle -= 360;
    }
    return result;
}

// Scales unit points by half the size and shifts them to the centre. In the rectangle 0,0 to
// 100,60 the point 0,-1 lands on 50,0. The rectangle may be reversed: with Top 60 and Bottom 0 the
// half height is -30, and the same point lands on 50,60, so dragging upwards turns the shape
// upside down.
std::vector<QPoint> MapUnitPoints(const std::vector<TCVShapePoint>& points, const TFGERect& rect)
{
    const int32_t hw = (rect.Right - rect.Left) / 2;
    const int32_t hh = (rect.Bottom - rect.Top) / 2;
    std::vector<QPoint> result;
    result.reserve(points.size());
    for (const TCVShapePoint& p : points)
        result.emplace_back(int32_t(std::nearbyint(double(hw) * p.X)) + rect.Left + hw,
                            int32_t(std::nearbyint(double(hh) * p.Y)) + rect.Top + hh);
    return result;
}

// Keeps a mere click from drawing. Apart from the line, the rectangle must be normalized, because
// a negative width or height fails.
bool ShapePassesSizeTest(uint8_t shape, const TFGERect& rect)
{
    // Widened to 64 bits before subtracting, so that neither the differences nor the squares below
    // overflow 32 bits at ordinary coordinates.
    const int64_t w = int64_t(rect.Right) - rect.Left;
    const int64_t h = int64_t(rect.Bottom) - rect.Top;
    // A line is judged by its rounded length, so it may be flat: 10 by 0 passes. 3 by 0 fails,
    // while 3 by 2 has a length of about 3.6, rounds to 4 and passes.
    if (shape == skLine)
        return std::llrint(std::sqrt(double(w * w + h * h))) > 3;
    return w > 3 && h > 3;
}

TFGERect ShapeDirtyRect(const TCVShapeToolOptions& options, const TFGERect& rect, int32_t width, int32_t height)
{
    const TFGERect n = Normalized(rect);
    // One pixel of margin on each side, plus Width - 1 for a stroke. With a width of 5, a stroked
    // rectangle from 10 to 20 needs 5 to 25, a filled one 9 to 21. The test for Width above 0
    // keeps a zero width from shrinking the margin.
    const int32_t grow = 1 + (Stroked(options) && options.Width > 0 ? options.Width - 1 : 0);
    return Intersected({n.Left - grow, n.Top - grow, n.Right + grow, n.Bottom + grow}, {0, 0, width, height});
}

// The mask has the full size of the target bitmap so that both share coordinates, but drawing is
// limited to the dirty rectangle. The rectangle is relative to the bitmap and may be reversed or
// partly outside.
std::unique_ptr<TFGEBitmap> RasterizeShapeMask(int32_t width, int32_t height, const TFGERect& rect,
                                               const TCVShapeToolOptions& options,
                                               const std::vector<TCVShapePoint>& unitPoints)
{
    auto mask = std::make_unique<TFGEBitmap>();
    mask->SetFillPixel(0);
    if (width > 0 && height > 0)
        mask->SetSize(width, height, pfGray);
    const TFGERect dirty = ShapeDirtyRect(options, rect, width, height);
    // A shape wholly outside, or a bitmap without size, returns the mask undrawn. The caller gets
    // a valid pointer in either case.
    if (dirty.Right <= dirty.Left || dirty.Bottom <= dirty.Top)
        return mask;
    const TFGERect n = Normalized(rect);
    mask->BeginUpdate();
    {
        TCVAggShapeRenderer renderer;
        renderer.AttachBitmapRect(mask.get(), dirty, true, 0);
        renderer.SetFillColor({255, 255, 255, 255});
        renderer.SetLineColor({255, 255, 255, 255});
        renderer.SetAntiAliased(options.AntiAlias != 0 ? 1 : 0);
        renderer.SetMode(options.Filled != 0 ? 2 : 1);
        // The stroke width matters for unfilled shapes. Filled ones use 1, and a line passes its
        // width to DrawLine itself.
        renderer.SetLineWidth(Stroked(options) && options.Shape != skLine ? options.Width : 1);
        renderer.Clear(0, 0, 0, 255);
        // The renderer is attached to the dirty rectangle, so its origin is that corner. With
        // dirty.Left at 5, a left edge of 10 is drawn at 5.
        const double ox = dirty.Left;
        const double oy = dirty.Top;
        switch (options.Shape) {
        case skLine:
            renderer.SetMode(1);
            // Uses the rectangle as dragged, since sorting the edges would change the slope: a
            // line from 10,20 to 30,5 would become one from 10,5 to 30,20.
            renderer.DrawLine(rect.Left - ox, rect.Top - oy, rect.Right - ox, rect.Bottom - oy, options.Width);
            break;
        case skRect: renderer.DrawRectangle(n.Left - ox, n.Top - oy, n.Right - ox, n.Bottom - oy); break;
        case skRoundRect:
            renderer.DrawRoundedRectangle(n.Left - ox, n.Top - oy, n.Right - ox, n.Bottom - oy, options.Roundness);
            break;
        case skEllipse: {
            const int32_t rx = (n.Right - n.Left) / 2;
            const int32_t ry = (n.Bottom - n.Top) / 2;
            renderer.DrawEllipse(n.Left + rx - ox, n.Top + ry - oy, rx, ry);
            break;
        }
        case skPolygon:
        case skCustom: {
            // Also mapped from the unsorted rectangle, so the mask is mirrored in the same way as
            // the outline in the preview.
            std::vector<QPoint> points = MapUnitPoints(unitPoints, rect);
            for (QPoint& p : points)
                p -= QPoint(dirty.Left, dirty.Top);
            if (!points.empty())
                renderer.DrawPolygon(points.data(), int32_t(points.size()));
            break;
        }
        default: break;
        }
        // The renderer lets go of the bitmap and leaves its scope before EndUpdate closes the
        // update.
        renderer.Detach();
    }
    mask->EndUpdate();
    return mask;
}

TCVShapeTool::TCVShapeTool()
    : FPresetEvent(std::make_unique<TCVPresetInfoEvent>()), FToolEvent(std::make_unique<TCVShapeToolEvent>())
{
    SetDescription(ToolTable[tiShape]);
}

TCVShapeTool::~TCVShapeTool() { TCVToolBandOverlay::Drop(FOutline); }

bool TCVShapeTool::CanAct() { return ActiveBitmapLayerCanAct(); }

void TCVShapeTool::ResetSettings()
{
    LiveOptions = TCVShapeToolOptions();
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVShapeTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    writer.WriteString(SettingsSection, QStringLiteral("Shape"), ShapeKindText(LiveOptions.Shape));
    writer.WriteInteger(SettingsSection, QStringLiteral("Roundness"), LiveOptions.Roundness);
    writer.WriteBool(SettingsSection, QStringLiteral("AntiAlias"), LiveOptions.AntiAlias != 0);
    writer.WriteInteger(SettingsSection, QStringLiteral("Width"), LiveOptions.Width);
    writer.WriteBool(SettingsSection, QStringLiteral("Filled"), LiveOptions.Filled != 0);
    writer.WriteInteger(SettingsSection, QStringLiteral("Points"), LiveOptions.Points);
    writer.WriteInteger(SettingsSection, QStringLiteral("Opacity"), LiveOptions.Opacity);
}

// Options missing from the file keep their current value, except the shape: its default is an
// empty text, which ShapeKindOfText turns into a line.
void TCVShapeTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    TCVShapeToolOptions& o = LiveOptions;
    o.Shape = ShapeKindOfText(reader.ReadString(SettingsSection, QStringLiteral("Shape"), QString()));
    o.Roundness = uint8_t(reader.ReadInteger(SettingsSection, QStringLiteral("Roundness"), o.Roundness));
    o.AntiAlias = reader.ReadBool(SettingsSection, QStringLiteral("AntiAlias"), o.AntiAlias != 0) ? 1 : 0;
    o.Width = uint8_t(reader.ReadInteger(SettingsSection, QStringLiteral("Width"), o.Width));
    o.Filled = reader.ReadBool(SettingsSection, QStringLiteral("Filled"), o.Filled != 0) ? 1 : 0;
    o.Points = uint8_t(reader.ReadInteger(SettingsSection, QStringLiteral("Points"), o.Points));
    o.Opacity = uint8_t(reader.ReadInteger(SettingsSection, QStringLiteral("Opacity"), o.Opacity));
}

// Chooses the options for the stroke. Playback uses the recorded ones and returns at once, so
// replaying a stroke does not record it again.
void TCVShapeTool::RecordStrokeStart()
{
    FActiveOptions = &LiveOptions;
    if (IsPlaybackActive()) {
        FActiveOptions = &PlaybackOptions;
        return;
    }
    // The name of the active custom shape is recorded ahead of the options, whichever shape kind
    // is selected.
    if (CustomShapeLibrary != nullptr) {
        if (const TCVCustomShapeItem* item = CustomShapeLibrary->GetActiveItem()) {
            FPresetEvent->SetPresetName(pkCustomShape, item->Name);
            RecordEvent(FPresetEvent.get());
        }
    }
    // Copied field by field, so a new option has to be added here as well as in SaveSettings and
    // LoadSettings, or it will be absent from the recording.
    TCVShapeToolEvent options;
    options.Shape = LiveOptions.Shape;
    options.Roundness = LiveOptions.Roundness;
    options.AntiAlias = LiveOptions.AntiAlias;
    options.Width = LiveOptions.Width;
    options.Filled = LiveOptions.Filled;
    options.Points = LiveOptions.Points;
    options.Opacity = LiveOptions.Opacity;
    FToolEvent->CaptureToolOptions(options);
    RecordEvent(FToolEvent.get());
}

// An empty result is normal for the kinds drawn straight from the rectangle. For a custom shape it
// means there is nothing to draw, which MouseUp checks.
std::vector<TCVShapePoint> TCVShapeTool::UnitPoints() const
{
    if (FActiveOptions->Shape == skPolygon)
        return PolygonUnitPoints(FActiveOptions->Points);
    if (FActiveOptions->Shape != skCustom)
        return {};
    // Playback prefers the recorded points, so the result does not depend on which library item is
    // active now. Without a recorded preset the library item is used.
    if (IsPlaybackActive() && EventManager != nullptr) {
        if (const TCVPresetContent* recorded = EventManager->PlaybackData().Preset(psCustomShape)) {
            std::vector<TCVShapePoint> points;
            points.reserve(recorded->Points.size());
            for (const auto& p : recorded->Points)
                points.push_back({p[0], p[1]});
            return points;
        }
    }
    const TCVCustomShapeItem* item = CustomShapeLibrary != nullptr ? CustomShapeLibrary->GetActiveItem() : nullptr;
    return item != nullptr ? item->Points : std::vector<TCVShapePoint>();
}

void TCVShapeTool::ShowOutline(TCVDocumentWindow* window)
{
    const TFGERect& r = FViewRect;
    QPainterPath path;
    // The box is sorted for the symmetrical shapes, while the line and the polygons below use the
    // raw corners to keep their direction.
    const QRectF box = QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized();
    switch (FActiveOptions->Shape) {
    case skLine:
        path.moveTo(r.Left, r.Top);
        path.lineTo(r.Right, r.Bottom);
        break;
    case skRect: path.addRect(box); break;
    case skRoundRect: path.addRoundedRect(box, FActiveOptions->Roundness, FActiveOptions->Roundness); break;
    case skEllipse: path.addEllipse(box); break;
    default: {
        const std::vector<QPoint> points = MapUnitPoints(FUnitPoints, r);
        if (!points.empty())
            path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(points.begin(), points.end()))));
        // addPolygon does not join the last point to the first, so the outline is closed here.
        path.closeSubpath();
        break;
    }
    }
    TCVToolBandOverlay::ShowPath(FOutline, window != nullptr ? window->Viewer() : nullptr, path);
}

void TCVShapeTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    FRightButton = false;
    if (!HostReadyForUserAction() || IsToolBusy())
        return;
    if (input.Button != 0) {
        FRightButton = true;
        return;
    }
    try {
        // The leftovers of the previous drag are cleared before the new one begins, so a failure
        // in BeginPixelToolDrag cannot leave an old outline or rectangle behind.
        FUnitPoints.clear();
        FDragStartView = QPoint(input.ViewX, input.ViewY);
        FViewRect = {0, 0, 0, 0};
        FDragStartImage = QPoint(input.ImageX, input.ImageY);
        FImageRect = {0, 0, 0, 0};
        TCVToolBandOverlay::Drop(FOutline);
        BeginPixelToolDrag(window);
    } catch (...) {
        ShowCommandError();
        EndDrag(window);
    }
}

void TCVShapeTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!IsToolDragging())
        return;
    FViewRect = {FDragStartView.x(), FDragStartView.y(), input.ViewX, input.ViewY};
    ApplyShiftConstraint(FViewRect, input.Shift);
    // Fetched before ShowOutline, which reads FUnitPoints for polygons and custom shapes.
    FUnitPoints = UnitPoints();
    ShowOutline(window);
    FImageRect = {FDragStartImage.x(), FDragStartImage.y(), input.ImageX, input.ImageY};
    ApplyShiftConstraint(FImageRect, input.Shift);
}

void TCVShapeTool::EndDrag(TCVDocumentWindow* window)
{
    TCVToolBandOverlay::Drop(FOutline);
    EndPixelToolDrag(window);
}

void TCVShapeTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (input.Button == 0 && IsToolDragging()) {
        try {
            ReleasePixelToolDrag();
            TCVToolBandOverlay::Drop(FOutline);
            TCVToolWindowContext context(window);
            TCVDocumentContext* form = context.Context;
            TCVLayer* layer = form != nullptr && form->Document != nullptr ? GetActiveLayer(form) : nullptr;
            if (layer != nullptr) {
                // Rebuilt from the release position, so the shape ends there even if no move event
                // came just before.
                FImageRect = {FDragStartImage.x(), FDragStartImage.y(), input.ImageX, input.ImageY};
                ApplyShiftConstraint(FImageRect, input.Shift);
                // The clipped copy is for the size test alone. DrawShape gets the full rectangle,
                // so a shape crossing the layer edge is cut off there and not squeezed. On a layer
                // starting at 0, a rectangle from -100 to 2 has a tested width of 2 and is not
                // drawn.
                const TFGERect tested = ClippedToBounds(Normalized(FImageRect), RoundedLayerLocation(layer));
                // A custom shape without any shape to draw changes nothing.
                const bool drawable = FActiveOptions->Shape != skCustom || !UnitPoints().empty();
                if (ShapePassesSizeTest(FActiveOptions->Shape, tested) && drawable &&
                    CheckMemoryForCommand(0, int64_t(layer->Bitmap()->BytesPerPixel()) + 1))
                    RunPixelToolChange(window, TranslateText(QStringLiteral("Form-Werkzeug")), hiShape,
                                       [&] { DrawShape(window, FImageRect); });
            }
            // These steps follow whether or not something was drawn, so a drag that was too small
            // also ends cleanly.
            SetToolDragFlags(false, false);
            if (ToolShellLink.RefreshDocumentView)
                ToolShellLink.RefreshDocumentView(window, 0);
            SetWindowSelectionOutline(window, true);
        } catch (...) {
            ShowCommandError();
            EndDrag(window);
        }
    }
    // The flag is set for any button but the left, yet the menu opens just for button 1. It is
    // cleared before the menu opens, so the press is used up either way.
    if (FRightButton) {
        FRightButton = false;
        if (input.Button == 1 && !IsToolBusy())
            PopupToolMenu(this);
    }
}

void TCVShapeTool::DrawShape(TCVDocumentWindow* window, const TFGERect& imageRect)
{
    TCVToolWindowContext context(window);
    TCVDocumentContext* form = context.Context;
    TCVLayer* layer = form != nullptr ? GetActiveLayer(form) : nullptr;
    if (layer == nullptr || layer->Kind() != kLayerKindBitmap)
        return;
    // Has to come before the location and the bitmap size are read below, because extending the
    // layer can change both.
    ExtendLayerToCanvas(form, GetActiveLayerIndex(form));
    FUnitPoints = UnitPoints();
    const TFGERect origin = RoundedLayerLocation(layer);
    // Converts from image to layer coordinates: with the layer at 20,10 the image point 50,40
    // becomes 30,30.
    const TFGERect rect {imageRect.Left - origin.Left, imageRect.Top - origin.Top, imageRect.Right - origin.Left,
                         imageRect.Bottom - origin.Top};
    TFGEBitmap* bitmap = layer->Bitmap();
    std::unique_ptr<TFGEBitmap> mask =
        RasterizeShapeMask(bitmap->Width(), bitmap->Height(), rect, *FActiveOptions, FUnitPoints);
    TCVFillJob job;
    job.Layer = layer;
    const TRGBTriple colour = CurrentForegroundColor();
    // The fill job takes its colour in the order blue, green, red.
    job.Color[0] = colour.Blue;
    job.Color[1] = colour.Green;
    job.Color[2] = colour.Red;
    job.Opacity = FActiveOptions->Opacity;
    // The job borrows the mask, which stays owned by the local pointer and so lives until the fill
    // below has finished.
    job.Mask = mask.get();
    // Called once the job is filled in and before the iteration that uses it.
    SelectFillRoutineForSource(job, pfRGB);
    IterateLayerFill(form, layer, FillMaskedColorBlock, kAreaLayerBitmap, &job);
}

void RegisterShapeTool()
{
    RegisterToolClass(tiShape, [] { return std::unique_ptr<TCVGenericTool>(new TCVShapeTool()); });
}
