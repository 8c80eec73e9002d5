/*
 * Zooms the document view by a click or by a dragged band. MouseDown records the press in image
 * and view coordinates, MouseMove grows the band once the drag is long enough, and MouseUp picks
 * the new scale, applies it and then scrolls. FBandDrawn decides between the two: when it is false
 * at the release, the gesture counts as a click. The zoom itself and the palette updates go
 * through ToolShellLink, whose unset functions are skipped.
 */
#include "tools/ZoomTool.h"

#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/ui/ErrorDialogs.h"
#include "tools/ToolBandOverlay.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString SettingsSection = QStringLiteral("ZoomTool");

bool IsOutText(const QString& text)
{
    static const QString out = QStringLiteral("OUT");
    if (text.size() != out.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].toUpper() != out[i])
            return false;
    return true;
}

} // namespace

// Only the larger sides count: scale 0.5 with a view of 800 by 600 and a band of 200 by 100 gives
// 0.5 * 800 / 200 = 2. A band without extent returns the scale unchanged, which avoids a division
// by zero.
float BandZoomScale(float scale, int32_t viewWidth, int32_t viewHeight, int32_t bandWidth, int32_t bandHeight)
{
    const int32_t band = std::max(bandWidth, bandHeight);
    if (band <= 0)
        return scale;
    return float(double(scale) * std::max(viewWidth, viewHeight) / band);
}

TCVZoomTool::TCVZoomTool()
{
    SetDescription(ToolTable[tiZoom]);
}

TCVZoomTool::~TCVZoomTool()
{
    TCVToolBandOverlay::Drop(FBandOverlay);
}

float TCVZoomTool::StepScale(float scale) const
{
    if (!ToolShellLink.GetZoomStep)
        return scale;
    // The second argument is true for zooming in.
    return ToolShellLink.GetZoomStep(scale, FZoomDirection != 1);
}

void TCVZoomTool::EraseBand()
{
    TCVToolBandOverlay::Drop(FBandOverlay);
    FBandDrawn = false;
}

void TCVZoomTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    try {
        if (!BeginViewToolDrag(window, input, input.Button == 0, FOtherButton))
            return;
        EraseBand();
        // The centre is kept in image pixels for scrolling, while the press point is kept in view
        // pixels so that the drag threshold does not depend on the scale.
        FCentre = QPoint(input.ImageX, input.ImageY);
        FBand = QRect();
        FPressView = QPoint(input.ViewX, input.ViewY);
    } catch (...) {
        ShowCommandError();
    }
}

void TCVZoomTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!IsToolDragging() || FZoomDirection != 0 || window == nullptr)
        return;
    try {
        const double d = std::hypot(double(input.ViewX - FPressView.x()), double(input.ViewY - FPressView.y()));
        // The distance is rounded first: an offset of 7 by 7 gives 9.9, so 10 and no band, while 7
        // by 8 gives 10.6, so 11 and a band. Moving back below the limit removes the band, and the
        // release is a click again.
        if (std::nearbyint(d) < 11) {
            EraseBand();
            FBand = QRect();
            return;
        }
        // Ordering the corners keeps the width and height from going negative when the drag runs
        // up or to the left.
        FBand = QRect(QPoint(std::min(FPressView.x(), input.ViewX), std::min(FPressView.y(), input.ViewY)),
                      QPoint(std::max(FPressView.x(), input.ViewX), std::max(FPressView.y(), input.ViewY)));
        TCVToolBandOverlay::Show(FBandOverlay, window->Viewer(), FBand);
        FBandDrawn = true;
    } catch (...) {
        ShowCommandError();
    }
}

void TCVZoomTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (input.Button == 0 && IsToolDragging()) {
        SetToolDragFlags(false, false);
        // This must be read before EraseBand clears FBandDrawn. FBand survives the erase and is
        // still used for the scale below.
        const bool band = FBandDrawn && FZoomDirection == 0;
        try {
            EraseBand();
            TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
            if (view != nullptr) {
                view->BeginUpdate();
                // The inner handler keeps BeginUpdate and EndUpdate paired on failure, then passes
                // the exception on to the outer one for display.
                try {
                    float scale = view->Scale();
                    if (!band) {
                        scale = StepScale(scale);
                    } else {
                        const TFGERect area = view->GetViewportRect();
                        // The band's corners are inclusive, as drawn.
                        scale = BandZoomScale(scale, area.Right - area.Left, area.Bottom - area.Top,
                                              FBand.right() - FBand.left(), FBand.bottom() - FBand.top());
                        // Moves the centre from the press to the middle of the band: a press at
                        // 100 and a release at 301 give 100 + 201 / 2 = 200, as the integer
                        // division drops the half.
                        FCentre += QPoint((input.ImageX - FCentre.x()) / 2, (input.ImageY - FCentre.y()) / 2);
                    }
                    if (ToolShellLink.SetDocumentZoom)
                        ToolShellLink.SetDocumentZoom(window, FResizeWindow, scale);
                    // Scrolling comes after the zoom so that it works with the new scale. A click
                    // keeps its point under the cursor, a band is centred in the view.
                    if (!band)
                        view->ScrollPointUnderCursor(FCentre.x(), FCentre.y());
                    else
                        view->ScrollToCenter(float(FCentre.x()), float(FCentre.y()));
                } catch (...) {
                    view->EndUpdate();
                    throw;
                }
                view->EndUpdate();
                if (ToolShellLink.RefreshDocumentView)
                    ToolShellLink.RefreshDocumentView(window, 0);
            }
            SetWindowSelectionOutline(window, true);
            if (ToolShellLink.NavigatorViewChanged)
                ToolShellLink.NavigatorViewChanged();
        } catch (...) {
            ShowCommandError();
        }
    }
    // This runs for the release of any button, also when no drag was under way.
    ViewToolReleaseMenu(this, input, FOtherButton);
}

bool TCVZoomTool::IsTemporaryKey(uint16_t& key, TCVShiftSet shift)
{
    // The shift set must match exactly: space with 4 selects zooming in, with 6 zooming out, and 5
    // is refused. The direction stays as chosen here after the call.
    if (key != 32 || (shift != 4 && shift != 6))
        return false;
    const int32_t direction = shift == 4 ? 0 : 1;
    // The palette is synchronised only on a real change, so repeated key events do not refresh it
    // each time.
    if (direction != FZoomDirection) {
        FZoomDirection = direction;
        if (ToolShellLink.SyncToolPropertiesPalette)
            ToolShellLink.SyncToolPropertiesPalette();
    }
    return true;
}

void TCVZoomTool::ResetSettings()
{
    FZoomDirection = 0;
    FResizeWindow = false;
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVZoomTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    // Any direction other than 1 is written as "In".
    writer.WriteString(SettingsSection, QStringLiteral("Direction"),
                       FZoomDirection == 1 ? QStringLiteral("Out") : QStringLiteral("In"));
    writer.WriteBool(SettingsSection, QStringLiteral("Resize"), FResizeWindow);
}

void TCVZoomTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    // Only "out", in upper or lower case, loads as 1; any other text loads as 0.
    FZoomDirection = IsOutText(reader.ReadString(SettingsSection, QStringLiteral("Direction"), QString())) ? 1 : 0;
    FResizeWindow = reader.ReadBool(SettingsSection, QStringLiteral("Resize"), FResizeWindow);
}

void RegisterZoomTool()
{
    RegisterToolClass(tiZoom, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVZoomTool>()); });
}
