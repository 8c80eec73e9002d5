#include "shell/ShellWiring.h"

#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"

#include <QMenu>

namespace {

TCVGenericTool* ActiveTool()
{
    return ToolManager != nullptr ? ToolManager->ActiveTool() : nullptr;
}

} // namespace

void AssignToolPopupMenus(TMainForm* form)
{
    if (form == nullptr || ToolManager == nullptr)
        return;
    const std::pair<int32_t, const char*> menus[] = {
        {tiZoom, "ZoomToolPopupMenu"},       {tiTransform, "TransformToolPopupMenu"},
        {tiText, "TextToolPopupMenu"},       {tiShape, "ShapeToolPopupMenu"},
        {tiHand, "HandToolPopupMenu"},       {tiDropper, "DropperToolPopupMenu"},
        {tiCrop, "CropToolPopupMenu"},       {tiBrush, "BrushToolPopupMenu"},
        {tiMagicWand, "SelectionToolPopupMenu"}, {tiLasso, "SelectionToolPopupMenu"},
        {tiShapeSelection, "SelectionToolPopupMenu"},
    };
    for (const auto& [index, name] : menus)
        if (index < ToolManager->Count() && ToolManager->Tool(index) != nullptr)
            ToolManager->Tool(index)->SetPopupMenu(form->FindPopupMenu(QString::fromLatin1(name)));
}

void InstallShellWiring()
{
    TShellToolSeams& tools = ShellSeams.Tools;
    tools.HasActiveTool = [] { return ActiveTool() != nullptr; };
    tools.ActiveToolIndex = [] { return ToolManager != nullptr ? ToolManager->ActiveIndex() : -1; };
    tools.ActiveToolFlags = [] { return ActiveTool() != nullptr ? ActiveTool()->Flags() : uint8_t(0); };
    tools.CommandStateChanged = [](bool opening) {
        if (TCVGenericTool* tool = ActiveTool())
            tool->CommandStateChanged(opening);
    };
    tools.CloseQuery = [](TPaintForm* window, bool& mayClose) {
        if (TCVGenericTool* tool = ActiveTool())
            tool->CloseQuery(window, mayClose);
    };
    tools.GetCursor = [] { return ActiveTool() != nullptr ? int32_t(ActiveTool()->GetCursor()) : 0; };
    tools.UpdateCursor = [] { return ToolManager != nullptr && ToolManager->UpdateCursor(); };
    tools.MouseEnter = [](TPaintForm* window) {
        if (TCVGenericTool* tool = ActiveTool())
            tool->MouseEnter(window);
    };
    tools.MouseLeave = [](TPaintForm* window) {
        if (TCVGenericTool* tool = ActiveTool())
            tool->MouseLeave(window);
    };
    tools.ViewChanged = [](TPaintForm* window, int32_t kind) {
        if (TCVGenericTool* tool = ActiveTool())
            tool->ViewChanged(window, kind);
    };
    tools.ResetViewRotation = [] {
        if (ToolManager != nullptr)
            ToolManager->ResetViewRotationForActiveTool();
    };
    tools.CreateTools = [](TMainForm* form) {
        if (ToolManager == nullptr)
            return;
        ToolManager->CreateTools();
        AssignToolPopupMenus(form);
    };
    tools.CreateDevices = [] {
        if (InputControllerManager != nullptr)
            InputControllerManager->CreateDevices();
    };
    tools.SetActiveForm = [](TPaintForm* window) {
        if (InputControllerManager != nullptr)
            InputControllerManager->SetActiveForm(window);
    };
    tools.ClearActiveForm = [] {
        if (InputControllerManager != nullptr)
            InputControllerManager->ClearActiveForm();
    };
    tools.RegisterCursors = [] { RegisterCursors(); };
    tools.BeginWaitCursor = [] { BeginWaitCursor(); };
    tools.EndWaitCursor = [] { EndWaitCursor(); };
    tools.ResetWaitCursor = [] { ResetWaitCursor(); };
    tools.SetScreenCursor = [](int16_t cursor) { SetScreenCursor(cursor); };
    tools.InstallToolChangedHandler = [](TMainForm* form) {
        if (ToolManager != nullptr && form != nullptr)
            ToolManager->OnChange = [form](TCVToolManager*) { form->ToolChanged(); };
    };

    // The two busy flags the tools set through their host.
    TShellSessionSeams& session = ShellSeams.Session;
    session.IsToolOperationBusy = [] { return IsToolBusy(); };
    session.IsPointerDragBusy = [] { return GetToolHost() != nullptr && GetToolHost()->ToolDragging(); };
    session.ResetBusyState = [] {
        if (TCVToolHost* host = GetToolHost()) {
            host->SetToolBusy(false);
            host->SetToolDragging(false);
        }
    };
}
