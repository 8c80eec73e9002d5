#include "tools/EraserTool.h"

#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolPropertiesLink.h"

#include <algorithm>

TCVToolPropertiesLink ToolPropertiesLink;

namespace {

int32_t IndexOrZero(int32_t index) { return std::max(index, 0); }

} // namespace

void InitOwnBrushSettings(TCVBrushSettings& s, bool stamp)
{
    InitBrushSettings(s);
    s.Size = 20;
    s.MinSize = 0;
    s.SizeController = csPressure;
    s.SizeInvert = 0;
    s.Angle = 0;
    s.AngleController = 0;
    s.AngleInvert = 0;
    s.AngleRatio = 100;
    s.Look = 0;
    s.Spacing = 25;
    s.MinSpacing = 0;
    s.ContinuousDraw = 0;
    s.JitterRate = 0;
    s.JitterController = stamp ? 1 : 0;
    s.JitterInvert = 0;
    s.ImpastoDrawTo = 0;
    s.ImpastoMethod = stamp ? 0 : 1;
    s.ImpastoInvert = 0;
    s.ImpastoDepth = 50;
    s.ImpastoSmoothing = 0;
    s.ImpastoController = stamp ? 0 : 1;
    s.ImpastoControllerInvert = 0;
    s.Resaturation = 100;
    s.Bleed = 0;
    s.CloneColor = 0;
    s.CloneColorMode = 1;
    s.ColorVariation = 0;
    s.ColorRange1 = s.ColorRange2 = s.ColorRange3 = 0;
    s.ColorController = 0;
    s.ColorInvert = 0;
    s.CloneMode = 0;
    s.Feature = 1;
    s.FeatureController = 0;
    s.FeatureInvert = 0;
    s.BrushType = PaintCore != nullptr ? IndexOrZero(PaintCore->IndexOfCategory(QStringLiteral("Circular"))) : 0;
    const QString method = stamp ? QStringLiteral("Clone") : QStringLiteral("Eraser");
    s.Method = PaintCore != nullptr ? IndexOrZero(PaintCore->IndexOfMethod(method)) : 0;
    s.Submethod = 1;
    s.Captured = 0;
    s.Profile = kHardEdgeProfile;
    s.Edges = 1;
    s.Opacity = 100;
    s.MinOpacity = 0;
    s.OpacityController = 1;
    s.OpacityInvert = 0;
    s.Grain = 100;
    s.GrainController = 0;
    s.GrainInvert = 0;
}

QString EdgeStyleName(bool soft) { return soft ? QStringLiteral("Flat") : QStringLiteral("Soft"); }

bool EdgeStyleIsSoft(const QString& word) { return word.compare(QLatin1String("FLAT"), Qt::CaseInsensitive) == 0; }

// ---- The eraser and the stamp tool

TCVOwnBrushTool::TCVOwnBrushTool(bool stamp) : FStamp(stamp)
{
    SetDescription(ToolTable[stamp ? tiStamp : tiEraser]);
    FCategoryOverride = true;
    InitOwnBrushSettings(FSettings, stamp);
}

TCVBrushSettings TCVOwnBrushTool::GetBrushSettings()
{
    TCVBrushSettings settings;
    if (IsPlaybackActive() && BrushToolEventLink.PlaybackBrushSettings
        && BrushToolEventLink.PlaybackBrushSettings(settings))
        return settings;
    CopyBrushSettings(FSettings, settings);
    return settings;
}

void TCVOwnBrushTool::SetBrushSize(int32_t size) { SetSize(size); }

void TCVOwnBrushTool::SetSize(int32_t size)
{
    size = std::clamp(size, 1, 0xFFFF);
    if (size == FSettings.Size)
        return;
    FSettings.Size = uint16_t(size);
    RebuildTip();
}

void TCVOwnBrushTool::SetSoft(bool soft)
{
    const uint8_t profile = soft ? kSoftEdgeProfile : kHardEdgeProfile;
    if (profile == FSettings.Profile)
        return;
    FSettings.Profile = profile;
    RebuildTip();
}

void TCVOwnBrushTool::RebuildTip()
{
    if (FLoadingSettings > 0)
        return;
    BuildTipAtOnce(FSettings);
    UpdateBrushCursor();
    ShowSize(FSettings.Size);
}

void TCVOwnBrushTool::Activate(TCVDocumentWindow* window)
{
    if (PaintCore != nullptr)
        PaintCore->InvalidateTip();
    TCVBrushTool::Activate(window);
}

void TCVOwnBrushTool::Deactivate(TCVDocumentWindow* window)
{
    if (PaintCore != nullptr)
        PaintCore->InvalidateTip();
    TCVBrushTool::Deactivate(window);
}

void TCVOwnBrushTool::RecordStrokeStart()
{
    const TCVBrushToolEventLink& events = BrushToolEventLink;
    if (IsPlaybackActive() || !events.Recording || !events.Recording())
        return;
    if (events.RecordBrushData)
        events.RecordBrushData(FSettings);
}

void TCVOwnBrushTool::ResetSettings()
{
    InitOwnBrushSettings(FSettings, FStamp);
    if (ToolPropertiesLink.SyncToolPropertiesPalette)
        ToolPropertiesLink.SyncToolPropertiesPalette();
}

void TCVOwnBrushTool::SaveCommonSettings(TGenericXMLParserUTF8& writer)
{
    writer.WriteInteger(FToolName, QStringLiteral("Size"), FSettings.Size);
    writer.WriteString(FToolName, QStringLiteral("Style"), EdgeStyleName(IsSoft()));
    writer.WriteInteger(FToolName, QStringLiteral("Opacity"), FSettings.Opacity);
}

void TCVOwnBrushTool::LoadCommonSettings(TGenericXMLParserUTF8& reader)
{
    // A size or opacity outside the field keeps the current value.
    const int32_t size = reader.ReadInteger(FToolName, QStringLiteral("Size"), FSettings.Size);
    if (size >= 1 && size <= 0xFFFF)
        SetSize(size);
    SetSoft(EdgeStyleIsSoft(reader.ReadString(FToolName, QStringLiteral("Style"), QString())));
    const int32_t opacity = reader.ReadInteger(FToolName, QStringLiteral("Opacity"), FSettings.Opacity);
    if (opacity >= 0 && opacity <= 0xFF)
        FSettings.Opacity = uint8_t(opacity);
}

// ---- The eraser

TCVEraserTool::TCVEraserTool() : TCVOwnBrushTool(false)
{
    FUndoCaption = TranslateText(QStringLiteral("Radierer"));
    FHistoryIcon = 11;
    FAltSetsCloneSource = false;
}

TCursor TCVEraserTool::GetCursor()
{
    const int32_t mode = IsToolBusy() ? FDragMode : DragModeOf(FLastShift);
    if (mode == dmSizeDrag)
        return crBrushCross;
    if (mode == dmCloneSource)
        return crBrushTool3;
    return crEraserTool;
}

void TCVEraserTool::ShowSize(int32_t size)
{
    if (ToolPropertiesLink.SetEraserSize)
        ToolPropertiesLink.SetEraserSize(size);
}

void TCVEraserTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    SaveCommonSettings(writer);
    writer.WriteBool(FToolName, QStringLiteral("Impasto"), GetImpasto());
}

void TCVEraserTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    ++FLoadingSettings;
    LoadCommonSettings(reader);
    SetImpasto(reader.ReadBool(FToolName, QStringLiteral("Impasto"), GetImpasto()));
    --FLoadingSettings;
}

void RegisterEraserTool()
{
    RegisterToolClass(tiEraser, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVEraserTool>()); });
}
