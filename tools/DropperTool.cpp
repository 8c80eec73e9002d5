#include "tools/DropperTool.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Utils.h"
#include "foundation/ColorConversionLib.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/ui/ErrorDialogs.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "presets/ColorManager.h"
#include "tools/InputControllerManager.h"
#include "tools/SelectionToolHelper.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolPropertiesLink.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

const QString SettingsSection = QStringLiteral("DropperTool");

// The platform colour (red low) of an engine pixel (blue low).
uint32_t PlatformColor(uint32_t colour)
{
    return uint32_t(SwapRedBlue(TEngineColor(colour & 0xFFFFFF)));
}

} // namespace

bool PickCompositeColor(TCVDocumentWindow* window, int32_t x, int32_t y, uint32_t& colour)
{
    colour = 0;
    if (window == nullptr || window->Viewer() == nullptr || window->Document() == nullptr)
        return false;
    TCVDocumentContext context;
    context.Document = window->Document();
    const int32_t count = GetLayerCount(&context);
    if (count <= 0)
        return false;
    const int32_t width = context.Document->Width(), height = context.Document->Height();
    uint8_t result[4] = {0, 0, 0, 0};
    bool answer = false;
    for (int32_t i = 0; i < count; ++i) {
        TCVLayer* layer = GetLayer(&context, i);
        if (layer == nullptr || layer->Kind() == kLayerKindGroup || !layer->Visible())
            continue;
        TFGEBitmap* bitmap = layer->Bitmap();
        if (bitmap == nullptr || bitmap->IsEmpty())
            continue;
        if (x < 0 || x >= width || y < 0 || y >= height)
            continue;
        const TFGEFloatRect& location = layer->Location();
        const int32_t left = int32_t(std::nearbyint(location.Left));
        const int32_t top = int32_t(std::nearbyint(location.Top));
        const int32_t right = int32_t(std::nearbyint(location.Right));
        const int32_t bottom = int32_t(std::nearbyint(location.Bottom));
        if (x < left || x >= right || y < top || y >= bottom)
            continue;
        const int32_t bx = x - left, by = y - top;
        if (bx < 0 || by < 0 || bx >= bitmap->Width() || by >= bitmap->Height())
            continue;
        uint8_t read[4] = {0, 0, 0, 0};
        if (!ReadBitmapPixel(bx, by, bitmap, read))
            continue;
        uint8_t pixel[4];
        switch (bitmap->Format()) {
        case pfGray: pixel[0] = pixel[1] = pixel[2] = read[0]; pixel[3] = 255; break;
        case pfRGB: pixel[0] = read[0]; pixel[1] = read[1]; pixel[2] = read[2]; pixel[3] = 255; break;
        case pfRGBA: std::copy(read, read + 4, pixel); break;
        default: continue;
        }
        const TFGEBlendMode mode = bitmap->BlendMode();
        const uint8_t alpha = uint8_t(std::min<uint32_t>(bitmap->MasterAlpha(), 255));
        if (size_t(mode) < size_t(kBlendModeCount))
            PixelBlendTable[pfRGBA][pfRGBA][mode](pixel, result, alpha);
        answer = result[3] > 0;
    }
    colour = uint32_t(result[0]) | uint32_t(result[1]) << 8 | uint32_t(result[2]) << 16 | uint32_t(result[3]) << 24;
    return answer;
}

TCVDropperTool::TCVDropperTool()
{
    SetDescription(ToolTable[tiDropper]);
}

bool TCVDropperTool::SampleArea(TCVDocumentWindow* window, int32_t x, int32_t y, int32_t radius, uint32_t& colour)
{
    uint32_t sums[4] = {0, 0, 0, 0};
    uint32_t count = 0;
    for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            uint32_t point = 0;
            if (!PickCompositeColor(window, x + dx, y + dy, point))
                continue;
            for (int32_t b = 0; b < 4; ++b)
                sums[b] += (point >> (8 * b)) & 0xFF;
            ++count;
        }
    colour = 0;
    if (count == 0)
        return false;
    for (int32_t b = 0; b < 4; ++b)
        colour |= (sums[b] / count) << (8 * b);
    return (colour >> 24) > 0;
}

bool TCVDropperTool::Sample(TCVDocumentWindow* window, int32_t x, int32_t y, uint32_t& colour) const
{
    switch (FSampleMode) {
    case 1: return SampleArea(window, x, y, 1, colour);
    case 2: return SampleArea(window, x, y, 2, colour);
    default: return PickCompositeColor(window, x, y, colour);
    }
}

void TCVDropperTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    FOtherButton = false;
    if (!HostReadyForUserAction() || IsToolBusy())
        return;
    if (input.Button != 0) {
        FOtherButton = true;
        return;
    }
    try {
        if (InputControllerManager != nullptr)
            InputControllerManager->CommitMouseEvent();
        uint32_t colour = 0;
        if (Sample(window, input.ImageX, input.ImageY, colour) && ColorManager != nullptr) {
            const TEngineColor packed = TEngineColor(colour & 0xFFFFFF);
            if (ColorManager->ActiveSlot() == csForeground)
                ColorManager->SetForegroundColor(packed);
            else if (ColorManager->ActiveSlot() == csBackground)
                ColorManager->SetBackgroundColor(packed);
        }
        ShowSelectionOutline(window, false);
        SetToolBusyAndDragging(true);
    } catch (...) {
        ShowCommandError();
    }
}

void TCVDropperTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    TCVToolHost* host = GetToolHost();
    if ((host != nullptr && host->ToolDragging()) || !ToolPropertiesLink.ShowDropperColor)
        return;
    uint32_t colour = 0;
    const bool read = Sample(window, input.ImageX, input.ImageY, colour);
    ToolPropertiesLink.ShowDropperColor(PlatformColor(colour), read);
}

void TCVDropperTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    TCVToolHost* host = GetToolHost();
    if (input.Button == 0 && host != nullptr && host->ToolDragging()) {
        if (InputControllerManager != nullptr)
            InputControllerManager->CommitMouseEvent();
        SetToolBusyAndDragging(false);
        ShowSelectionOutline(window, true);
    }
    if (FOtherButton) {
        FOtherButton = false;
        if (input.Button == 1 && !IsToolBusy() && FPopupMenu != nullptr)
            FPopupMenu->popup(QCursor::pos());
    }
}

void TCVDropperTool::HideSwatch()
{
    if (ToolPropertiesLink.ShowDropperColor)
        ToolPropertiesLink.ShowDropperColor(0, false);
}

void TCVDropperTool::MouseLeave(TCVDocumentWindow*) { HideSwatch(); }
void TCVDropperTool::Activate(TCVDocumentWindow*) { HideSwatch(); }
void TCVDropperTool::Deactivate(TCVDocumentWindow*) { HideSwatch(); }

TCursor TCVDropperTool::GetCursor() { return crDropper; }

bool TCVDropperTool::CanAct() { return true; }

bool TCVDropperTool::IsTemporaryKey(uint16_t& key, TCVShiftSet shift)
{
    const bool stampActive = ToolManager != nullptr && ToolManager->ActiveIndex() == tiStamp;
    return key == 18 && shift == 2 && !stampActive;
}

void TCVDropperTool::ResetSettings()
{
    FSampleMode = 0;
    if (ToolPropertiesLink.SyncToolPropertiesPalette)
        ToolPropertiesLink.SyncToolPropertiesPalette();
}

void TCVDropperTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    writer.WriteString(SettingsSection, QStringLiteral("Mode"),
                       FSampleMode == 1 ? QStringLiteral("3x3") : FSampleMode == 2 ? QStringLiteral("5x5")
                                                                                   : QStringLiteral("1x1"));
}

void TCVDropperTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    const QString mode = reader.ReadString(SettingsSection, QStringLiteral("Mode"), QString());
    if (mode.compare(QLatin1String("3X3"), Qt::CaseInsensitive) == 0)
        FSampleMode = 1;
    else if (mode.compare(QLatin1String("5X5"), Qt::CaseInsensitive) == 0)
        FSampleMode = 2;
    else
        FSampleMode = 0;
}

void RegisterDropperTool()
{
    RegisterToolClass(tiDropper, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVDropperTool>()); });
}
