#include "shell/ShellWiring.h"

#include "foundation/ProgressBarManager.h"
#include "presets/PresetServices.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintCoreWiring.h"
#include "shell/PaintFormUnit.h"
#include "shell/PluginWiring.h"
#include "shell/SessionManager.h"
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
    InstallPluginWiring();
    InstallPaintCoreWiring();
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

    // The session manager: application state, busy flags, playback, the
    // active document, the session file and the recent files.
    TShellSessionSeams& session = ShellSeams.Session;
    session.SetApplicationState = [](int32_t state) {
        if (SessionManager != nullptr)
            SessionManager->SetApplicationState(uint8_t(state));
    };
    session.ApplicationState = [] { return SessionManager != nullptr ? int32_t(SessionManager->ApplicationState()) : 0; };
    session.IsPlayingEvents = [] { return SessionManager != nullptr && SessionManager->EventPlayback(); };
    session.IsToolOperationBusy = [] { return SessionManager != nullptr && SessionManager->ToolOperationBusy(); };
    session.IsPointerDragBusy = [] { return SessionManager != nullptr && SessionManager->PointerDragBusy(); };
    session.ResetBusyState = [] {
        if (SessionManager != nullptr)
            SessionManager->ResetBusyState();
    };
    session.SetActiveDocument = [](int32_t id) {
        if (SessionManager != nullptr)
            SessionManager->SetActiveDocument(id);
    };
    session.ActiveDocumentId = [] { return SessionManager != nullptr ? SessionManager->ActiveDocumentId() : -1; };
    session.InstallActiveDocumentHandler = [](TMainForm* form) {
        if (SessionManager != nullptr && form != nullptr)
            SessionManager->OnActiveDocumentChange = [](TCVSessionManager*) {
                if (MainForm != nullptr)
                    MainForm->ActiveDocumentChanged();
            };
    };
    session.LoadSession = [] {
        if (SessionManager != nullptr)
            SessionManager->LoadSession();
    };
    session.SaveSession = [] {
        if (SessionManager != nullptr)
            SessionManager->SaveSession();
    };
    session.LoadFileMRU = [] {
        if (SessionManager != nullptr)
            SessionManager->FileMRU()->Load();
    };

    // A closing document window's save question runs the Save command.
    ShellSeams.Files.SaveCommand = [](TPaintForm*) {
        if (MainForm != nullptr)
            MainForm->MenuSaveClick();
    };

    // The progress display: the start-up's last step enables it, every
    // outermost command end and a closing window that shows it end the run;
    // the preset libraries report through the same manager.
    TShellUnitSeams& units = ShellSeams.Units;
    units.EnableProgress = [] {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->Enable();
    };
    units.EndProgress = [] {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->EndProgress();
    };
    units.ProgressShownIn = [](TPaintForm* window) {
        return ProgressBarManager != nullptr && window != nullptr && ProgressBarManager->Active()
               && ProgressBarManager->Target() == window;
    };
    PresetServices.BeginProgress = [](int32_t documentId) {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->BeginProgress(documentId);
    };
    PresetServices.SetProgressStepCount = [](int32_t steps) {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->SetStepCount(steps);
    };
    PresetServices.StepProgress = [] {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->Step();
    };
    PresetServices.EndProgress = [] {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->EndProgress();
    };
}

void WireProgressBarManager(TCVProgressBarManager& manager)
{
    manager.Hooks.FindTarget = [](int32_t documentId) -> QObject* {
        return documentId == -1 ? GetActiveDocumentForm() : FindDocumentFormById(documentId);
    };
    manager.Hooks.ShowProgress = [](QObject* window, int32_t mode, int32_t value) {
        ShowDocumentProgress(qobject_cast<TPaintForm*>(window), mode, value);
    };
    manager.Hooks.IsWaitCursorActive = [] { return IsWaitCursorActive(); };
    manager.Hooks.SetScreenCursor = [](int16_t cursor) { SetScreenCursor(cursor); };
}
