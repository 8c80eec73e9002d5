/*
 * Owns the tools in a vector indexed like ToolTable and routes window input to the one active
 * tool. Factories are registered first, then CreateTools builds the tools and selects the brush.
 * Each change of tool goes through SelectTool, which keeps FActiveTool and FActiveIndex in step.
 * Keys and the middle button can lend out another tool; the mark for that lives in the document
 * window, while the active tool is shared by all windows. Releases give the lent tool back once no
 * tool operation is busy.
 */
#include "tools/ToolManager.h"

#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/HashLib.h"
#include "foundation/PreferencesManager.h"
#include "platform/VirtualKeys.h"
#include "tools/CursorLib.h"
#include "tools/RotateCanvasTool.h"
#include "tools/ToolHost.h"

TCVToolManager* ToolManager = nullptr;

// clang-format off
const std::array<TCVToolDescription, ToolCount> ToolTable = {{
    {"TCVBrushTool", "BrushTool", "Pinsel-Werkzeug", 1, 9910, 7},
    {"TCVMoveTool", "MoveTool", "Verschieben-Werkzeug", 2, 9911, 7},
    {"TCVShapeSelectionTool", "ShapeSelectionTool", "Formauswahl-Werkzeug", 3, 9912, 3},
    {"TCVHandTool", "HandTool", "Hand-Werkzeug", 4, 9913, 6},
    {"TCVZoomTool", "ZoomTool", "Zoom-Werkzeug", 5, 9914, 7},
    {"TCVDropperTool", "DropperTool", "Pipette", 6, 9915, 7},
    {"TCVPerspectiveGridTool", "PerspectiveGridTool", "Perspektivraster-Werkzeug", 7, 9916, 6},
    {"TCVGradientTool", "GradientTool", "Verlaufswerkzeug", 8, 9917, 7},
    {"TCVShapeTool", "ShapeTool", "Form-Werkzeug", 9, 9918, 3},
    {"TCVTextTool", "TextTool", "Textwerkzeug", 10, 9919, 3},
    {"TCVLassoSelectionTool", "LassoSelectionTool", "Lasso-Werkzeug", 11, 9920, 7},
    {"TCVBucketFillTool", "BucketFillTool", "Füllwerkzeug", 12, 9921, 7},
    {"TCVMagicWandSelectionTool", "MagicWandSelectionTool", "Zauberstab-Werkzeug", 13, 9922, 7},
    {"TCVCropTool", "CropTool", "Freistellungswerkzeug", 14, 9923, 3},
    {"TCVEraserTool", "EraserTool", "Radierer-Werkzeug", 15, 9924, 7},
    {"TCVStampTool", "StampTool", "Stempel-Werkzeug", 16, 9925, 7},
    {"TCVTransformTool", "TransformTool", "Transformieren-Werkzeug", 17, 9926, 4},
    {"TCVRotateCanvasTool", "RotateCanvasTool", "Ansichtdrehung-Werkzeug", 19, 9928, 7},
}};
// clang-format on

namespace {

// Null entries mean that no class is registered. CreateTools reads the array once, so a later
// registration changes none of the tools already made.
std::array<TCVToolFactory, ToolCount> ToolClasses {};

// A tool whose class is not registered: the base behaviour under the names of its index.
class TCVUnregisteredTool : public TCVGenericTool
{
public:
    // The table is indexed without a check, so the index must be 0 to 17.
    explicit TCVUnregisteredTool(int32_t index) { SetDescription(ToolTable[size_t(index)]); }
};

} // namespace

bool UseThirdMouseButton()
{
    // Without a preferences manager, the answer is the default of a freshly constructed
    // TCVPreferences.
    return PreferencesManager ? PreferencesManager->GetPreferences()->UseThirdMouseButton
                              : TCVPreferences().UseThirdMouseButton;
}

void RegisterToolClass(int32_t index, TCVToolFactory factory)
{
    if (index >= 0 && index < ToolCount)
        ToolClasses[size_t(index)] = factory;
}

TCVToolFactory ToolClass(int32_t index)
{
    return index >= 0 && index < ToolCount ? ToolClasses[size_t(index)] : nullptr;
}

TCVToolManager::TCVToolManager() = default;

TCVToolManager::~TCVToolManager()
{
    ClearTools();
    FTools.clear();
    FActiveTool = nullptr;
}

// Before a second call, run ClearTools: the assignments free the former tools, and SelectTool
// returns early for an index that is already active.
void TCVToolManager::CreateTools()
{
    FTools.resize(ToolCount);
    for (int32_t i = 0; i < ToolCount; ++i) {
        const TCVToolFactory factory = ToolClasses[size_t(i)];
        FTools[size_t(i)] = factory ? factory() : std::make_unique<TCVUnregisteredTool>(i);
    }
    SelectTool(tiBrush);
}

void TCVToolManager::SelectTool(int32_t index)
{
    if (index == FActiveIndex)
        return;
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    // Deactivate runs while ActiveIndex still names the old tool, Activate when it already names
    // the new one. Both get a null window when no document is active.
    if (FActiveTool != nullptr)
        FActiveTool->Deactivate(window);
    FActiveIndex = index;
    FActiveTool = FTools.at(size_t(index)).get();
    FActiveTool->Activate(window);
    if (window != nullptr) {
        SetControlCursor(window->Viewer(), FActiveTool->GetCursor());
        window->RefreshStatus();
    }
    // Fired last, so the handler finds the new tool active and its cursor set.
    if (FFireChangeEvent && OnChange)
        OnChange(this);
}

void TCVToolManager::SelectToolSilently(int32_t index)
{
    // The former value is put back rather than true, so events a caller has switched off stay off,
    // also when silent switches nest.
    const bool fire = FFireChangeEvent;
    FFireChangeEvent = false;
    SelectTool(index);
    FFireChangeEvent = fire;
}

int32_t TCVToolManager::IndexOfToolHash(uint32_t hash) const
{
    // Compares hashes only, so the lowest index with an equal hash wins.
    for (size_t i = 0; i < FTools.size(); ++i)
        if (FTools[i] && HashWideString(FTools[i]->ToolName()) == hash)
            return int32_t(i);
    return -1;
}

int32_t TCVToolManager::IndexOfTool(const QString& name) const { return IndexOfToolHash(HashWideString(name)); }

bool TCVToolManager::UpdateCursor()
{
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    // The view touched is the active window's, and true also promises PointerDown that there is an
    // active tool.
    if (window == nullptr || FActiveTool == nullptr || !HostReadyForUserAction())
        return false;
    const bool canAct = CanActiveToolAct();
    SetControlCursor(window->Viewer(), canAct ? FActiveTool->GetCursor() : crNoAction);
    return canAct;
}

bool TCVToolManager::CanActiveToolAct() { return FActiveTool != nullptr && FActiveTool->CanAct(); }

void TCVToolManager::ClearTools()
{
    // A freed tool cannot stay the active one: tools made again start with
    // the brush tool selected afresh.
    FActiveTool = nullptr;
    // With -1 here, the next SelectTool(tiBrush) passes its test for the active index. The tools
    // are freed without a call to Deactivate.
    FActiveIndex = -1;
    for (auto& tool : FTools)
        tool.reset();
}

void TCVToolManager::ResetViewRotationForActiveTool()
{
    if (FActiveTool == nullptr || (FActiveTool->Flags() & tfRotatedView))
        return;
    // The view-rotation tool turns the view back and shows the angle.
    if (auto* rotation = Count() > tiRotateCanvas ? dynamic_cast<TCVRotateCanvasTool*>(Tool(tiRotateCanvas)) : nullptr) {
        rotation->SetViewAngle(0);
        return;
    }
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    TFGERotableImageViewer* view = window ? window->Viewer() : nullptr;
    if (view != nullptr && view->Rotation() != 0)
        view->SetRotation(0);
}

void TCVToolManager::SaveActiveTool(TGenericXMLParserUTF8& writer) const
{
    if (FActiveTool != nullptr)
        writer.WriteString(QStringLiteral("General"), QStringLiteral("ActiveTool"), FActiveTool->ToolName());
}

void TCVToolManager::SaveToolSettings(TGenericXMLParserUTF8& writer)
{
    for (auto& tool : FTools)
        if (tool)
            tool->SaveSettings(writer);
}

void TCVToolManager::LoadToolSettings(TGenericXMLParserUTF8& reader)
{
    for (auto& tool : FTools)
        if (tool)
            tool->LoadSettings(reader);
}

void TCVToolManager::SelectSavedTool(TGenericXMLParserUTF8& reader)
{
    const QString name = reader.ReadString(QStringLiteral("General"), QStringLiteral("ActiveTool"), QString());
    const int32_t index = IndexOfTool(name);
    // An unknown name leaves the current tool active. A match switches through SelectTool, so
    // OnChange can fire.
    if (index >= 0)
        SelectTool(index);
}

void TCVToolManager::PointerDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // The shift set must equal ssLeft exactly, so a held modifier key prevents the loan.
    if (UseThirdMouseButton() && input.Shift == ssLeft && input.Button == 2) {
        uint16_t key = VK_MBUTTON;
        SelectTemporaryTool(window, key, input.Shift);
    }
    // The order matters: UpdateCursor rules out a null tool, and CheckMemory is asked only when
    // the tool can act.
    if (UpdateCursor() && FActiveTool->CheckMemory())
        FActiveTool->MouseDown(window, input);
}

void TCVToolManager::PointerMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (FActiveTool != nullptr)
        FActiveTool->MouseMove(window, input);
}

void TCVToolManager::PointerUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (FActiveTool != nullptr)
        FActiveTool->MouseUp(window, input);
    // Comes after MouseUp so that a tool ending its drag there can clear the busy flag first;
    // while it is set, nothing is given back.
    RestoreTemporaryTool(window);
}

void TCVToolManager::KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    SelectTemporaryTool(window, key, shift);
    if (FActiveTool != nullptr)
        FActiveTool->KeyDown(window, key, shift);
}

void TCVToolManager::KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    if (FActiveTool != nullptr)
        FActiveTool->KeyUp(window, key, shift);
    // The release of any key gives the tool back, not just the one that borrowed it. During a drag
    // the tool stays lent until a later release finds no busy operation.
    RestoreTemporaryTool(window);
}

void TCVToolManager::KeyPress(TCVDocumentWindow* window, QChar& key)
{
    if (FActiveTool != nullptr)
        FActiveTool->KeyPress(window, key);
}

void TCVToolManager::SelectTemporaryTool(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    if (window == nullptr)
        return;
    int32_t found = -1;
    // The first match ends the search, so a lower index takes precedence when two tools accept the
    // same key.
    for (size_t i = 0; i < FTools.size(); ++i)
        if (FTools[i] && FTools[i]->IsTemporaryKey(key, shift)) {
            found = int32_t(i);
            break;
        }
    TCVTemporaryToolState& state = window->TemporaryTool;
    // Returns the first loan before another starts, so PreviousIndex never names a lent tool. With
    // brush 0 active and hand 3 lent, a key for zoom 4 goes back to 0, then lends 4 with
    // PreviousIndex 0. A key that matches no tool also ends the loan, while a repeat of the same
    // key finds the active index and changes nothing.
    if (!IsToolBusy() && state.InUse && found != FActiveIndex)
        RestoreTemporaryTool(window);
    if (!IsToolBusy() && !state.InUse && found >= 0) {
        // Must be stored before the switch, which overwrites FActiveIndex.
        state.PreviousIndex = FActiveIndex;
        SelectToolSilently(found);
        state.InUse = true;
    }
}

void TCVToolManager::RestoreTemporaryTool(TCVDocumentWindow* window)
{
    if (window == nullptr || IsToolBusy() || !window->TemporaryTool.InUse)
        return;
    window->TemporaryTool.InUse = false;
    // Silent like the loan itself, so OnChange handlers see neither switch.
    SelectToolSilently(window->TemporaryTool.PreviousIndex);
}
