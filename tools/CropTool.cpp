/*
 * Turns a left-button drag into a crop of the document. MouseDown opens a pending crop, MouseMove
 * draws a band in view coordinates, and MouseUp replaces the band with an overlay in image pixels
 * that later mouse and key input adjusts. FCropPending spans both phases, and a null FCropOverlay
 * tells the first from the second. FinishCrop ends either phase, undoes what MouseDown set up and,
 * unless discarding, hands the clipped frame to CropToRect. Playback enters through
 * CropDocumentToRect and uses no pending state.
 */
#include "tools/CropTool.h"

#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventCropToolEvent.h"
#include "history/EventManager.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRecording.h"
#include "history/UndoRedoManager.h"
#include "operations/DocumentGeometryLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "tools/CursorLib.h"
#include "tools/ToolBandOverlay.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Saving and loading share this name, so both work on the same section.
const QString SettingsSection = QStringLiteral("CropTool");

// Rounded and held inside the integer range: the ratio values come from
// settings and recorded events and may be anything.
int32_t Nearest(double v)
{
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined. In the default rounding mode halves go to the even neighbour, so 2.5 gives 2.
    return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
}

// a + b held inside the integer range.
int32_t Offset(int32_t a, int64_t b)
{
    // The sum is formed in 64 bits, so it cannot wrap before the clamp sees it.
    return int32_t(std::clamp(int64_t(a) + b, int64_t(INT32_MIN), int64_t(INT32_MAX)));
}

// Orders the edges so that a drag to the left or upwards gives a usable rectangle: {50, 40, 10,
// 80} becomes {10, 40, 50, 80}.
TFGERect Normalized(const TFGERect& r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

TFGERect Grown(const TFGERect& r, int32_t d) { return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }

// Right and Bottom are exclusive, so equal edges mean empty, and an inverted rectangle counts as
// empty too.
bool IsEmptyRect(const TFGERect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

void RefreshRect(TCVDocumentWindow* window, const TFGERect& rect, int32_t mode)
{
    RefreshWindowRect(window, rect, mode);
}

using TWindowContext = TCVToolWindowContext;
using TWaitCursorScope = TCVWaitCursorScope;

// Clips to the image; an inverted result becomes empty.
TFGERect ClipToImage(const TFGERect& rect, int32_t width, int32_t height)
{
    TFGERect r {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width),
                std::min(rect.Bottom, height)};
    // In an image 100 wide, {120, 10, 150, 40} clips to {120, 10, 100, 40}, which is inverted.
    // Setting it to zeros keeps negative sizes away from the callers.
    if (IsEmptyRect(r))
        r = {0, 0, 0, 0};
    return r;
}

} // namespace

// Opposite handles share a cursor because they resize along the same axis. Every code other than
// the eight handles gets the move cursor.
TCursor CropOverlayCursor(uint8_t handle)
{
    switch (handle) {
    case TFGERubberbandOverlay::hcLeft:
    case TFGERubberbandOverlay::hcRight: return crSizeWE;
    case TFGERubberbandOverlay::hcTop:
    case TFGERubberbandOverlay::hcBottom: return crSizeNS;
    case TFGERubberbandOverlay::hcTopLeft:
    case TFGERubberbandOverlay::hcBottomRight: return crSizeNWSE;
    case TFGERubberbandOverlay::hcTopRight:
    case TFGERubberbandOverlay::hcBottomLeft: return crSizeNESW;
    default: return 9998; // "MOVETOOL1"
    }
}

TCVCropToolOverlay::TCVCropToolOverlay()
{
    // The lambda captures nothing, so it does not depend on the lifetime of the overlay or the
    // tool. The move cursor's number must have been registered, otherwise CursorById returns an
    // arrow.
    OnGetCursor = [](uint8_t code) { return CursorById(CropOverlayCursor(code)); };
}

TFGECustomOverlay* TCVCropToolOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TCVCropToolOverlay>(collection);
}

TCVCropToolOverlay* TCVCropToolOverlay::CreateWithRect(TFGEOverlayCollection* collection, const TFGERect& rect)
{
    // The downcast holds because Create constructs exactly this class.
    auto* overlay = static_cast<TCVCropToolOverlay*>(Create(collection));
    overlay->SetRect(rect);
    if (overlay->DashTimer() != nullptr)
        overlay->DashTimer()->start();
    return overlay;
}

TFGERect ConstrainCropRect(TFGERect rect, TCVShiftSet shift, bool ratioOn, int32_t ratioX, int32_t ratioY)
{
    if (!ratioOn) {
        // The height follows the width and the pointer's own height is ignored: a press at (10,
        // 10) with the pointer at (50, 20) gives Bottom = 10 + 40 = 50.
        if ((shift & 1) != 0)
            rect.Bottom = Offset(rect.Top, int64_t(rect.Right) - rect.Left);
    } else {
        // The ratio options are hundredths, so 150 means 1.5. The lower limit keeps both factors
        // positive, which the divisions below need when an option is zero or negative.
        const double rx = std::max(ratioX / 100.0, 0.001);
        const double ry = std::max(ratioY / 100.0, 0.001);
        // The side with the larger factor leads and the other is derived from it. With 150 to 100
        // a drag 40 wide gives w = 60 and a height of 60 * 1 / 1.5 = 40; with 100 to 200 a drag 30
        // high gives h = 60 and a width of 30.
        if (rx < ry) {
            const int32_t h = Nearest((double(rect.Bottom) - rect.Top) * ry);
            rect.Bottom = Offset(rect.Top, h);
            rect.Right = Offset(rect.Left, Nearest(h * rx / ry));
        } else {
            const int32_t w = Nearest((double(rect.Right) - rect.Left) * rx);
            rect.Right = Offset(rect.Left, w);
            rect.Bottom = Offset(rect.Top, Nearest(w * ry / rx));
        }
    }
    // Ordering the edges must come last, because the signed width and height above carry the
    // direction of the drag.
    return Normalized(rect);
}

// One event object is made here and reused: CropToRect sets its rectangle anew before each
// recording.
TCVCropTool::TCVCropTool() : FCropEvent(std::make_unique<TCVCropToolEvent>())
{
    SetDescription(ToolTable[tiCrop]);
}

TCVCropTool::~TCVCropTool()
{
    TCVToolBandOverlay::Drop(FBand);
    delete FCropOverlay;
    ReleaseSelection();
}

void TCVCropTool::ShowBand(TCVDocumentWindow* window, const QRect& band)
{
    TCVToolBandOverlay::Show(FBand, window != nullptr ? window->Viewer() : nullptr, band);
}

void TCVCropTool::HoldSelection(TCVDocumentWindow* window) { FHeldSelection = HoldWindowSelection(window, 1); }

// Balances HoldSelection by ending the update on the held object. Clearing the pointer makes a
// second call harmless, so both FinishCrop and the destructor may call it.
void TCVCropTool::ReleaseSelection()
{
    if (FHeldSelection != nullptr)
        FHeldSelection->EndUpdate();
    FHeldSelection = nullptr;
}

// Each shell hook is tested before use, so the tool also works where none is installed.
void TCVCropTool::SetCropMode(bool on)
{
    if (ToolShellLink.SetCropMode)
        ToolShellLink.SetCropMode(on, {QStringLiteral("ToolBar"), QStringLiteral("ToolProperties")});
    if (ToolShellLink.ShowCropButtons)
        ToolShellLink.ShowCropButtons(on);
}

void TCVCropTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // While a crop is pending no new drag can start. Presses reach the overlay only in the second
    // phase, when the tool is busy but no longer dragging.
    if (FCropPending) {
        if (FCropOverlay != nullptr && IsToolBusy() && !IsToolDragging()) {
            if (input.Button != 0)
                FOtherButton = true;
            FCropOverlay->MouseDown(TMouseButton(input.Button), input.Shift, input.ViewX, input.ViewY);
        }
        return;
    }
    if (!HostReadyForUserAction() || IsToolBusy())
        return;
    FOtherButton = false;
    // Another button starts nothing here; it is only remembered so that MouseUp can decide about
    // the context menu.
    if (input.Button != 0) {
        FOtherButton = true;
        return;
    }
    try {
        // Both flags go up together. MouseUp lowers only the dragging one, and busy without
        // dragging then marks the overlay phase.
        SetToolDragFlags(true, true);
        // Set before the remaining steps, because FinishCrop returns at once without it and could
        // not clean up if one of them threw.
        FCropPending = true;
        FWindow = window;
        ShowBand(window, QRect());
        // The press is kept in both coordinate systems: the band is drawn in view pixels, while
        // the final rectangle is built from image pixels.
        FPressView = QPoint(input.ViewX, input.ViewY);
        FPressImage = QPoint(input.ImageX, input.ImageY);
        SetWindowSelectionOutline(window, false);
        HoldSelection(window);
    } catch (...) {
        ShowCommandError();
    }
}

void TCVCropTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!FCropPending)
        return;
    try {
        if (IsToolDragging() && FCropOverlay == nullptr) {
            const TFGERect r = ConstrainCropRect({FPressView.x(), FPressView.y(), input.ViewX, input.ViewY},
                                                 input.Shift, FRatioOn, FRatioX, FRatioY);
            // A QRect made from two points includes its bottom right corner, so the band is one
            // pixel wider and higher than r.
            ShowBand(window, IsEmptyRect(r) ? QRect() : QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
            TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
            // The band is measured in view pixels, so its size is divided by the zoom: 300 pixels
            // at scale 2 are reported as 150. Without a viewer or a positive scale, 1 is used.
            const double scale = view != nullptr && view->Scale() > 0 ? view->Scale() : 1.0;
            if (ToolShellLink.ShowSelectionSize)
                ToolShellLink.ShowSelectionSize(int32_t((r.Right - r.Left) / scale),
                                                int32_t((r.Bottom - r.Top) / scale), true);
        } else if (FCropOverlay != nullptr && IsToolBusy()) {
            // The overlay takes view coordinates but keeps its frame in image pixels, so the size
            // below needs no scaling.
            FCropOverlay->MouseMove(input.Shift, input.ViewX, input.ViewY);
            const TFGERect r = FCropOverlay->BandRect();
            if (ToolShellLink.ShowSelectionSize)
                ToolShellLink.ShowSelectionSize(r.Right - r.Left, r.Bottom - r.Top, true);
        }
    } catch (...) {
        ShowCommandError();
    }
}

void TCVCropTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    try {
        if (FCropPending && FCropOverlay == nullptr && input.Button == 0 && IsToolDragging()) {
            if (TCVToolHost* host = GetToolHost())
                host->SetToolDragging(false);
            TCVToolBandOverlay::Drop(FBand);
            // The frame is computed again from the image points instead of being converted from
            // the band, which avoids rounding through the zoom.
            const TFGERect r = ConstrainCropRect({FPressImage.x(), FPressImage.y(), input.ImageX, input.ImageY},
                                                 input.Shift, FRatioOn, FRatioX, FRatioY);
            TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
            // A frame must be at least two pixels in both directions. Anything smaller is treated
            // as a plain click, and the pending crop is dropped below.
            if (r.Right - r.Left > 1 && r.Bottom - r.Top > 1 && view != nullptr && view->Overlays() != nullptr) {
                FCropOverlay = TCVCropToolOverlay::CreateWithRect(view->Overlays(), r);
                // The overlay can be destroyed from outside the tool; clearing the pointer here
                // keeps the later null tests valid.
                FCropOverlay->OnDestroy = [this](TFGECustomOverlay*) { FCropOverlay = nullptr; };
                FCropOverlay->SetKeepProportions(FRatioOn);
                // Edge handles move one side alone, which would break a fixed ratio, so only the
                // other handles remain.
                if (FRatioOn)
                    FCropOverlay->SetBandFlags(uint8_t(FCropOverlay->BandFlags() & ~TFGERubberbandOverlay::bfEdgeHandles));
                RefreshRect(window, Grown(r, 2 * FCropOverlay->HandleSize()), 0);
                SetCropMode(true);
            } else {
                FinishCrop(true, window);
            }
        } else if (FCropPending && FCropOverlay != nullptr && IsToolBusy()) {
            FCropOverlay->MouseUp(TMouseButton(input.Button), input.Shift, input.ViewX, input.ViewY);
        }
    } catch (...) {
        ShowCommandError();
    }
    // Runs after each release, whichever branch was taken above, so a remembered press never
    // outlives its release. The menu needs button 1 and a busy tool.
    if (FOtherButton) {
        FOtherButton = false;
        if (input.Button == 1 && IsToolBusy())
            PopupToolMenu(this);
    }
}

void TCVCropTool::KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    if (!FCropPending || FCropOverlay == nullptr || !IsToolBusy() || !IsSelectionMoveKey(key, shift))
        return;
    try {
        // The first key of a series stores the starting frame. Later keys only change the offset,
        // and each new position is start plus offset: a left edge of 10 with an offset of 3 gives
        // 13.
        if (!FKeyMove) {
            const TFGERect r = FCropOverlay->BandRect();
            FKeyMoveState = {r.Left, r.Top, r.Right, r.Bottom, 0, 0};
            FKeyMove = true;
        }
        ApplySelectionMoveKey(FKeyMoveState, key);
        const TFGERect old = FCropOverlay->BandRect();
        const int32_t dx = FKeyMoveState.ReferenceX, dy = FKeyMoveState.ReferenceY;
        const TFGERect now {FKeyMoveState.StartLeft + dx, FKeyMoveState.StartTop + dy, FKeyMoveState.StartRight + dx,
                            FKeyMoveState.StartBottom + dy};
        FCropOverlay->SetRect(now);
        // The repainted area covers the old and the new frame with a margin of 5, so no trace of
        // the old one stays behind.
        RefreshRect(window,
                    Grown({std::min(old.Left, now.Left), std::min(old.Top, now.Top), std::max(old.Right, now.Right),
                           std::max(old.Bottom, now.Bottom)},
                          5),
                    0);
    } catch (...) {
        ShowCommandError();
    }
}

void TCVCropTool::KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    // Esc (27) without modifiers drops the crop, but not when its release ends a series of move
    // keys. Every key release ends the series, and the next move key starts from the current
    // frame.
    if (!FKeyMove && FCropPending && IsToolBusy() && key == 27 && shift == 0)
        FinishCrop(true, window);
    FKeyMove = false;
}

void TCVCropTool::CloseQuery(TCVDocumentWindow* window, bool& canClose)
{
    if (!FCropPending)
        return;
    // The question asks whether to crop before closing, and the answer arrives as the discard
    // argument of the callback.
    AskToFinishBeforeClose(TranslateText(QStringLiteral("Möchten Sie das Bild vor dem Schließen freistellen?")),
                           [this, window](bool discard) { FinishCrop(discard, window); }, canClose);
}

void TCVCropTool::DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow*)
{
    // The crop goes to the window being left, since the frame was drawn there and the active
    // window is already changing.
    if (FCropPending && oldWindow != nullptr)
        FinishCrop(false, oldWindow);
}

TCursor TCVCropTool::GetCursor()
{
    if (FCropPending && FCropOverlay != nullptr)
        return CropOverlayCursor(FCropOverlay->ActiveHandle());
    return crCropTool;
}

void TCVCropTool::FinishCrop(bool discard, TCVDocumentWindow* window)
{
    if (!FCropPending)
        return;
    // Stays empty if the drag never reached the overlay phase. Such a rectangle passes the
    // position test below, clips to empty and ends without a crop or a message.
    TFGERect rect {0, 0, 0, 0};
    if (FCropOverlay != nullptr) {
        // The frame must be read before the overlay is freed.
        rect = Normalized(FCropOverlay->BandRect());
        FreeToolOverlay(FCropOverlay);
    }
    TCVToolBandOverlay::Drop(FBand);
    if (window == nullptr)
        window = GetActiveDocumentWindow();
    bool repaint = true;
    try {
        TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
        TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
        if (view != nullptr && document != nullptr && !discard) {
            const int32_t width = document->Width(), height = document->Height();
            // Tests whether the frame misses the image. In an image 100 wide, Left = 100 brings
            // the message; Right = 0 passes but clips to empty, so nothing is cropped.
            if (rect.Right >= 0 && rect.Bottom >= 0 && rect.Top < height && rect.Left < width) {
                const TFGERect clipped = ClipToImage(rect, width, height);
                if (!IsEmptyRect(clipped) && CheckCropMemory(window)) {
                    CropToRect(window, clipped);
                    // CropToRect refreshes the whole view itself, so only the other outcomes need
                    // the frame's area repainted.
                    repaint = false;
                }
            } else if (ToolShellLink.ShowMessage) {
                ToolShellLink.ShowMessage(TranslateText(
                    QStringLiteral("Konnte den Vorgang nicht ausführen, weil der betroffene\rBereich leer ist oder "
                                   "nicht über das Papierformat\rhinausreicht.")));
            }
        }
    } catch (...) {
        ShowCommandError();
    }
    // From here on the cleanup lies outside the try block, so the tool leaves its pending state
    // even after an error.
    SetToolDragFlags(false, false);
    FCropPending = false;
    FKeyMove = false;
    if (ToolShellLink.UpdatePalettesForDocument)
        ToolShellLink.UpdatePalettesForDocument(window, 8, 0);
    SetCropMode(false);
    if (repaint)
        RefreshRect(window, Grown(rect, 5), 0);
    ReleaseSelection();
    SetWindowSelectionOutline(window, true);
    FWindow = nullptr;
}

bool TCVCropTool::CheckCropMemory(TCVDocumentWindow* window)
{
    TWindowContext context(window);
    if (context.Context == nullptr)
        return true;
    const bool selection = HasSelection(context.Context);
    // The amount depends on what the crop has to process: 4 with background layer and selection, 3
    // with the background layer alone, 1 with a selection alone. With neither, 0 skips the check.
    const int32_t bytes = HasBackgroundLayer(context.Context) ? (selection ? 4 : 3) : (selection ? 1 : 0);
    return bytes == 0 || CheckMemoryForCommand(5, bytes);
}

void TCVCropTool::CropToRect(TCVDocumentWindow* window, const TFGERect& rect)
{
    TCVDocumentWindowAccess* access = WindowAccessOf(window);
    TWindowContext context(window);
    if (access == nullptr || context.Context == nullptr || context.Context->Document == nullptr)
        return;
    try {
        {
            const TWaitCursorScope wait;
            // The undo step has to be recorded while the canvas still has its old size and
            // content.
            RecordCanvasSizeUndo(access, TranslateText(QStringLiteral("Freistellungswerkzeug")), hiCrop);
            const TCVPaperColor paper = access->PaperColor();
            // A crop is a canvas resize with an explicit offset. For {10, 20, 110, 70} the new
            // size is 100 x 50 and the layers move by -10, -20, so pixel (10, 20) lands at (0, 0).
            ResizeCanvasLayers(context.Context, rect.Right - rect.Left, rect.Bottom - rect.Top, kAnchorExplicit,
                               PackARGB(paper.Red, paper.Green, paper.Blue, 0), -rect.Left, -rect.Top);
            if (TCVDocumentViewAccess* view = access->DocumentViewer())
                view->DocumentResized();
            // During playback the crop itself comes from an event, and recording it again would
            // duplicate it.
            if (!IsPlaybackActive()) {
                FCropEvent->SetRect(rect);
                RecordEvent(FCropEvent.get());
            }
            access->SetChangeFlags(uint8_t(access->ChangeFlags() | 3));
        }
        // The refresh follows the inner block, so the wait cursor scope has already ended.
        if (ToolShellLink.RefreshDocumentView)
            ToolShellLink.RefreshDocumentView(window, 1);
        if (ToolShellLink.UpdatePalettesForDocument)
            ToolShellLink.UpdatePalettesForDocument(window, 31, 7);
    } catch (...) {
        // Errors stop here, so the callers still reach the steps that show the selection outline
        // again.
        ShowCommandError();
    }
}

void TCVCropTool::ResetSettings()
{
    FRatioOn = false;
    FRatioX = 100;
    FRatioY = 100;
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVCropTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    writer.WriteBool(SettingsSection, QStringLiteral("Ratio"), FRatioOn);
    writer.WriteInteger(SettingsSection, QStringLiteral("RatioX"), FRatioX);
    writer.WriteInteger(SettingsSection, QStringLiteral("RatioY"), FRatioY);
}

void TCVCropTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    // The present values are handed in as the defaults for entries that cannot be read.
    FRatioOn = reader.ReadBool(SettingsSection, QStringLiteral("Ratio"), FRatioOn);
    FRatioX = reader.ReadInteger(SettingsSection, QStringLiteral("RatioX"), FRatioX);
    FRatioY = reader.ReadInteger(SettingsSection, QStringLiteral("RatioY"), FRatioY);
}

void CropDocumentToRect(TCVCropTool* tool, TCVDocumentWindow* window, const TFGERect& rect)
{
    TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
    if (tool == nullptr || document == nullptr)
        return;
    // Normalised before clipping, because ClipToImage would turn an inverted rectangle into an
    // empty one.
    const TFGERect clipped = ClipToImage(Normalized(rect), document->Width(), document->Height());
    if (IsEmptyRect(clipped) || !tool->CheckCropMemory(window))
        return;
    SetWindowSelectionOutline(window, false);
    tool->CropToRect(window, clipped);
    SetWindowSelectionOutline(window, true);
}

void RegisterCropTool()
{
    RegisterToolClass(tiCrop, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVCropTool>()); });
}
