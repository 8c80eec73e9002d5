/*
 * Selects an area of similar colour from a clicked pixel, or moves the existing selection when the
 * press lands on it. MouseDown fixes the click point and combine mode, and MouseUp hands over to
 * MakeSelection, which checks position and memory before MagicWandAreaMask computes the mask
 * inside the combine step. The previous selection is held or has its outline hidden from the press
 * on, so each failing path must release it and bring the outline back.
 */
#include "tools/MagicWandSelectionTool.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/EventManager.h"
#include "history/UndoRedoManager.h"
#include "operations/BitmapContinousAreaLib.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <algorithm>

namespace {

// Ends the update bracket of a bitmap when the scope is left.
struct TBitmapUpdateScope
{
    // The bitmap must not be null and has to outlive the scope.
    explicit TBitmapUpdateScope(TFGEBitmap* bitmap) : Bitmap(bitmap) { Bitmap->BeginUpdate(); }
    ~TBitmapUpdateScope() { Bitmap->EndUpdate(); }
    TFGEBitmap* Bitmap;
};

} // namespace

uint8_t MagicWandClickMode(TCVShiftSet shift, uint8_t optionsMode)
{
    // The whole set is compared, not single bits: 9 gives mode 1 and 10 gives mode 2, but 13 falls
    // through to the mode of the options.
    if (shift == 9)
        return 1;
    if (shift == 10)
        return 2;
    return optionsMode;
}

std::unique_ptr<TFGEBitmap> MagicWandAreaMask(TCVDocumentWindow* window, int32_t x, int32_t y,
                                              const TCVMagicWandSelectionToolEvent& options, TFGERect& rect)
{
    if (window == nullptr || window->Viewer() == nullptr)
        return nullptr;
    TCVToolWindowContext context(window);
    if (context.Context == nullptr || context.Context->Document == nullptr)
        return nullptr;
    const int32_t index = GetActiveLayerIndex(context.Context);
    TCVLayer* layer = GetLayer(context.Context, index);
    // Groups and layers without a bitmap have no pixels to compare. rect is left untouched on
    // these early returns.
    if (layer == nullptr || layer->Kind() == kLayerKindGroup || layer->Bitmap() == nullptr)
        return nullptr;
    // The bracket stays open until the function returns, so it covers the extension of the layer
    // and the reading of its pixels.
    const TBitmapUpdateScope update(layer->Bitmap());
    ExtendLayerToCanvas(context.Context, index);
    const int32_t width = context.Context->Document->Width(), height = context.Context->Document->Height();
    std::unique_ptr<TFGEBitmap> composite;
    // Fetched after the extension, as is the layer's location below, so both describe the extended
    // layer.
    TFGEBitmap* source = layer->Bitmap();
    if (options.AllLayers != 0) {
        // The composite is declared outside this branch because source is a plain pointer to it
        // and is still needed by the mask call at the end.
        composite = std::make_unique<TFGEBitmap>();
        composite->SetSize(width, height, pfRGBA);
        composite->FillRGBA(0xFFFFFFFFu);
        RenderImageToBitmap(context.Context, composite.get(), kRenderFreshComposite);
        source = composite.get();
        rect = {0, 0, width, height};
    } else {
        rect = RoundedLayerLocation(layer);
    }
    // The area is clipped in document coordinates, then shifted into those of the source. A layer
    // at -20, 10, 180, 110 in a 150 x 150 document clips to 0, 10, 150, 110 and becomes 20, 0,
    // 170, 100; a click at (30, 40) becomes the seed (50, 30).
    TFGERect area = ClipSelectionRect(rect, {0, 0, width, height});
    if (area.Right > area.Left)
        area = {area.Left - rect.Left, area.Top - rect.Top, area.Right - rect.Left, area.Bottom - rect.Top};
    const int32_t seedX = x - rect.Left, seedY = y - rect.Top;
    const bool soft = options.AntiAlias != 0;
    return options.Continuous != 0
               ? ContinuousAreaMask(source, area, soft, options.Tolerance, true, seedX, seedY)
               : GlobalAreaMask(source, area, soft, options.Tolerance, true, seedX, seedY);
}

TCVMagicWandSelectionTool::TCVMagicWandSelectionTool() : TCVSelectionToolBase(tiMagicWand) {}

TCVMagicWandSelectionTool::~TCVMagicWandSelectionTool() = default;

void TCVMagicWandSelectionTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    FRightButton = false;
    if (!HostReadyForUserAction() || IsToolBusy())
        return;
    if (input.Button != 0) {
        FRightButton = true;
        return;
    }
    try {
        CommitPendingMouseEvent();
        FDragKind = IsOverMovableSelection(window, FOptions.Mode, input.ImageX, input.ImageY) ? 1 : 0;
        // With Shift or Alt held, a press on the selection makes a new area instead of moving the
        // old one.
        if ((input.Shift & (ssShift | ssAlt)) != 0)
            FDragKind = 0;
        // Fixed at the press, so letting go of a modifier before the button doesn't change how the
        // area is combined.
        FClickMode = MagicWandClickMode(input.Shift, FActiveOptions->Mode);
        SetToolDragFlags(true, true);
        if (FDragKind == 1) {
            BeginSelectionMove(FMoveState, WindowAccessOf(window), input);
            return;
        }
        // The release position is not used; dragging before the release has no influence on the
        // selected colour.
        FClickPoint = QPoint(input.ImageX, input.ImageY);
        FHeld.Release();
        if (FClickMode != 0)
            SetWindowSelectionOutline(window, false);
        else
            FHeld.Hold(window);
    } catch (...) {
        // With the flags cleared, the release that follows finds no drag and does not try to make
        // a selection.
        FHeld.Release();
        SetToolDragFlags(false, false);
        ShowCommandError();
    }
}

void TCVMagicWandSelectionTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (HoverCursor(window))
        return;
    if (FDragKind != 1)
        return;
    try {
        DragSelectionMove(FMoveState, WindowAccessOf(window), input);
    } catch (...) {
        ShowCommandError();
    }
}

void TCVMagicWandSelectionTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (input.Button == 0 && IsToolDragging()) {
        try {
            CommitPendingMouseEvent();
            // Cleared first, so the tool is no longer busy while the selection is being made.
            SetToolDragFlags(false, false);
            if (FDragKind == 1)
                EndSelectionMove(FMoveState, WindowAccessOf(window), input);
            else
                MakeSelection(window);
        } catch (...) {
            // Has to be read before Release. When nothing was held, the outline is switched on
            // again here.
            const bool held = FHeld.Held();
            FHeld.Release();
            SetToolDragFlags(false, false);
            if (!held)
                SetWindowSelectionOutline(window, true);
            ShowCommandError();
        }
    }
    RightButtonRelease(input, !IsToolBusy());
}

void TCVMagicWandSelectionTool::MakeSelection(TCVDocumentWindow* window)
{
    TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
    const int32_t x = FClickPoint.x(), y = FClickPoint.y();
    // Width and height themselves are already outside: in a 100 pixel wide document the last valid
    // x is 99.
    const bool inside = document != nullptr && x >= 0 && y >= 0 && x < document->Width() && y < document->Height();
    bool memory = false;
    if (inside) {
        if (FActiveOptions->AllLayers != 0) {
            memory = CheckMemoryForCommand(5, 6);
        } else {
            // This context ends with the block, before the mask routine opens its own for the same
            // window. Without a layer bitmap the pixel size counts as 0.
            TCVToolWindowContext context(window);
            TCVLayer* layer = context.Context != nullptr ? GetActiveLayer(context.Context) : nullptr;
            const int64_t bytes = layer != nullptr && layer->Bitmap() != nullptr ? layer->Bitmap()->BytesPerPixel() : 0;
            memory = CheckMemoryForCommand(0, bytes + 2);
        }
    }
    bool combined = false;
    if (inside && memory) {
        const TCVMagicWandSelectionToolEvent& options = *FActiveOptions;
        TFGERect rect {0, 0, 0, 0};
        // The mask routine fills rect before the combine reads it.
        combined = CombineSelectionArea(
            window, [&] { return MagicWandAreaMask(window, x, y, options, rect); }, rect, FClickMode, true,
            TranslateText(QStringLiteral("Zauberstab-Werkzeug")), hiMagicWand, FHeld);
    }
    // Covers a click outside the document, refused memory and a combine that reports no change.
    if (!combined) {
        // Nothing changed: the selection stays as it was, with its outline.
        const bool held = FHeld.Held();
        FHeld.Release();
        if (!held)
            SetWindowSelectionOutline(window, true);
        ShowSelectionSize(0, 0, false);
    }
}

TCursor TCVMagicWandSelectionTool::GetCursor()
{
    // The cursor numbers run against the modes: mode 1 uses crMagicWand4 and mode 3 crMagicWand2.
    // A mode above 3 takes the first entry.
    static constexpr TCursor modes[4] = {crMagicWand1, crMagicWand4, crMagicWand3, crMagicWand2};
    return CursorFor(modes[FOptions.Mode <= 3 ? FOptions.Mode : 0]);
}

void TCVMagicWandSelectionTool::ResetSettings()
{
    FOptions.Mode = 0;
    FOptions.Tolerance = 0;
    FOptions.AntiAlias = 0;
    // The one switch that is on by default: the area is limited to pixels connected with the
    // clicked one.
    FOptions.Continuous = 1;
    FOptions.AllLayers = 0;
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVMagicWandSelectionTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    const QString section = ToolName();
    writer.WriteString(section, QStringLiteral("Mode"), SelectionModeKey(FOptions.Mode));
    writer.WriteInteger(section, QStringLiteral("Tolerance"), FOptions.Tolerance);
    writer.WriteBool(section, QStringLiteral("AntiAlias"), FOptions.AntiAlias != 0);
    // LoadSettings reads the key in this same spelling; changing it in one place would lose the
    // stored value.
    writer.WriteBool(section, QStringLiteral("Continous"), FOptions.Continuous != 0);
    writer.WriteBool(section, QStringLiteral("AllLayers"), FOptions.AllLayers != 0);
}

void TCVMagicWandSelectionTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    const QString section = ToolName();
    // The present values serve as defaults here, so the order of ResetSettings and LoadSettings
    // decides what an absent entry yields.
    FOptions.Mode = uint8_t(ParseSelectionMode(
        reader.ReadString(section, QStringLiteral("Mode"), SelectionModeKey(FOptions.Mode))));
    FOptions.Tolerance = uint8_t(reader.ReadInteger(section, QStringLiteral("Tolerance"), FOptions.Tolerance));
    FOptions.AntiAlias = reader.ReadBool(section, QStringLiteral("AntiAlias"), FOptions.AntiAlias != 0) ? 1 : 0;
    FOptions.Continuous = reader.ReadBool(section, QStringLiteral("Continous"), FOptions.Continuous != 0) ? 1 : 0;
    FOptions.AllLayers = reader.ReadBool(section, QStringLiteral("AllLayers"), FOptions.AllLayers != 0) ? 1 : 0;
}

void RegisterMagicWandSelectionTool()
{
    // The lambda returns the base class pointer, the type in which the other tool is registered
    // too.
    RegisterToolClass(tiMagicWand,
                      [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVMagicWandSelectionTool>()); });
}
