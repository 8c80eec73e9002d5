/*
 * Connects the shell's hook tables to the managers, libraries and tools that do the work.
 * InstallShellWiring runs the other units' installers and then fills the tool, session, save and
 * progress hooks itself; a separate routine wires a progress manager passed to it. Most hooks here
 * test a global pointer when they are called, so they can be installed before the managers exist,
 * and they do nothing or give a neutral answer while the pointer is null.
 */
#include "shell/ShellWiring.h"

#include "files/CVDDocument.h"
#include "files/CVDWriters.h"
#include "files/CVPrintSettings.h"
#include "foundation/ProgressBarManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/MessageDialogs.h"
#include "operations/ColorFormatConversionLib.h"
#include "operations/SelectionLib.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/ColorSetLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"
#include "shell/BrushImportWiring.h"
#include "shell/BrushLibraryWiring.h"
#include "shell/CrossLinkWiring.h"
#include "shell/CommandLinksWiring.h"
#include "shell/EventDialogWiring.h"
#include "shell/PluginLinkWiring.h"
#include "shell/PreviewListWiring.h"
#include "shell/BrushPaletteWiring.h"
#include "shell/PresetCommandWiring.h"
#include "shell/MainFormUnit.h"
#include "shell/PaletteLayoutWiring.h"
#include "shell/EventWiring.h"
#include "shell/FatalErrorFormUnit.h"
#include "shell/FillShapeToolWiring.h"
#include "shell/GradientPageWiring.h"
#include "shell/HTMLHelpLib.h"
#include "shell/EditCommands.h"
#include "shell/EditorDialogsWiring.h"
#include "shell/ImageCommands.h"
#include "shell/InstanceWiring.h"
#include "shell/PluginAboutFormUnit.h"
#include "shell/BrushToolWiring.h"
#include "shell/TransformToolWiring.h"
#include "shell/ViewMoveToolWiring.h"
#include "shell/SelectionToolWiring.h"
#include "shell/ColorSetPaletteWiring.h"
#include "shell/PaintingToolsWiring.h"
#include "shell/DialogWiring.h"
#include "shell/DocumentEventWiring.h"
#include "shell/DocumentPaletteWiring.h"
#include "shell/PaintCoreWiring.h"
#include "shell/PaintFormUnit.h"
#include "shell/PaletteWiring.h"
#include "shell/LayerPaletteWiring.h"
#include "shell/SelectionPaletteWiring.h"
#include "shell/PaperColorCommand.h"
#include "shell/PluginWiring.h"
#include "shell/PrintCommands.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "shell/StartupSequence.h"
#include "shell/ToolColorPaletteWiring.h"
#include "shell/ToolPropertiesWiring.h"
#include "shell/ToolPagesWiring.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"

#include <QMenu>

namespace {

// The preset library of a start-up step and of the session's active presets:
// 0 papers, 1 image stamps, 2 captured tips, 3 gradients, 4 custom shapes.
TCVGenericPresetLibrary* PresetLibrary(int32_t library)
{
    // The globals are read on each call rather than stored, so a library created later is found.
    // An unknown number gives the same null answer as a global that is still null, and callers
    // handle both with one test.
    switch (library) {
    case 0:
        return PaperLibrary;
    case 1:
        return ImageStampLibrary;
    case 2:
        return CapturedLibrary;
    case 3:
        return GradientLibrary;
    case 4:
        return CustomShapeLibrary;
    default:
        return nullptr;
    }
}

// A library's start-up load: a missing factory file ends the program while
// the start-up flag is set; then every file is read and the first item
// becomes active.
void LoadPresetLibraryAtStartup(int32_t library)
{
    TCVGenericPresetLibrary* presets = PresetLibrary(library);
    if (presets == nullptr)
        return;
    // The flag has to cover both the factory-file check and the reading, and is taken back
    // afterwards so that later reloads do not count as start-up ones.
    presets->SetStartupFlag(true);
    presets->CheckDefaultFile();
    presets->Reload();
    presets->SetStartupFlag(false);
    // A provisional choice: for gradients, image stamps and custom shapes, a session read
    // afterwards can select another item by name through SessionPresetOf.
    presets->SetActiveIndex(0);
}

// The session file's active gradient, image stamp and custom shape.
TSessionPresetAccess SessionPresetOf(int32_t library)
{
    // Both functions capture the library number, not the pointer. They look the library up when
    // they are called, so the pair can be built while the globals are still null.
    return {[library] {
                TCVGenericPresetLibrary* presets = PresetLibrary(library);
                const TCVPresetItem* item = presets != nullptr ? presets->GetActiveItemRecord() : nullptr;
                // A missing library and a library without an active item both give an empty name.
                return item != nullptr ? item->Name : QString();
            },
            [library](const QString& name) {
                TCVGenericPresetLibrary* presets = PresetLibrary(library);
                // A missing library counts as index -1, like a name that is not found, so the
                // single test below covers both and the active item stays as it was.
                const int32_t index = presets != nullptr ? presets->IndexOfName(name) : -1;
                if (index < 0)
                    return false;
                presets->SetActiveIndex(index);
                return true;
            }};
}

// The preset libraries: their creation order is the process managers'; here
// their start-up loads, the preview cache, the session's active presets and
// what the libraries ask of the shell.
void InstallPresetWiring()
{
    TShellPresetSeams& presets = ShellSeams.Presets;
    presets.PresetImgCacheOpen = [](const QString& file) {
        if (PresetImgCache != nullptr)
            PresetImgCache->Open(file);
    };
    presets.PresetImgCacheSave = [](const QString& file) {
        if (PresetImgCache != nullptr)
            PresetImgCache->Save(file);
    };
    presets.ColorManagerLoadSettings = [] {
        if (ColorManager != nullptr)
            ColorManager->LoadSettings();
    };
    presets.ColorSetLoadUserSet = [] {
        if (ColorSetLibrary != nullptr)
            ColorSetLibrary->LoadUserSet();
    };
    presets.LoadPresetLibrary = LoadPresetLibraryAtStartup;
    // The slots follow the session's order, not the library numbers: slot 0 is library 3
    // (gradients), slot 1 is library 1 (image stamps) and slot 2 is library 4 (custom shapes).
    // Changing one numbering without the other would tie names to the wrong library.
    SessionPresets[0] = SessionPresetOf(3);
    SessionPresets[1] = SessionPresetOf(1);
    SessionPresets[2] = SessionPresetOf(4);

    PresetServices.ShowUnknownError = [](bool terminate, int32_t code) { ShowUnknownError(terminate, code); };
    PresetServices.ShowUnknownErrorText = [](const QString& text, bool terminate) {
        ShowUnknownErrorText(text, terminate);
    };
    PresetServices.ShowUnknownFileError = [](bool terminate, int32_t code, const QString& fileName) {
        ShowUnknownFileError(terminate, code, fileName);
    };
    PresetServices.ShowFileError = [](int32_t code, const QString& firstName, const QString& secondName) {
        ShowFileError(code, firstName, secondName);
    };
    PresetServices.ShowWarning = [](const QString& text) { MessageDlg(text, mtWarning, Btn(mbOK)); };
    PresetServices.ShowCommandError = [] { ShowCommandError(); };
    PresetServices.SetSplashStatusText = [](const QString& text) { SetSplashStatusText(text); };
    PresetServices.IsReadyForUserAction = [] { return IsReadyForUserAction(); };
    // Busy means a pointer drag here; a running tool operation does not count. Without a session
    // manager the answer is not busy.
    PresetServices.IsBusy = [] { return SessionManager != nullptr && SessionManager->PointerDragBusy(); };
    PresetServices.RegisterCustomCommand = [](int32_t index, const QString& caption, std::function<void()> handler) {
        // The seam is looked up when a command is registered, so its hook may be filled after this
        // point. While it is empty, the registration is dropped together with its handler.
        SeamRun(ShellSeams.Units.RegisterCustomCommand, index, caption, std::move(handler));
    };
    PresetServices.ConvertPixelBuffer = [](const std::vector<uint8_t>& pixels, int64_t count, int32_t sourceKind,
                                           bool invert, int32_t targetKind) {
        // The argument order changes here: invert moves from fourth to last place. The kinds are
        // cut to eight bits, so they have to lie within 0 to 255; 256 would arrive as 0.
        return ConvertPixelBuffer(pixels, count, uint8_t(sourceKind), uint8_t(targetKind), invert);
    };
}

// The global progress manager's run, for the lower subsystems' hooks;
// nothing without the manager.
void BeginManagedProgress(int32_t documentId)
{
    // This and the next three are named functions because InstallShellWiring gives the same four
    // to the document-file and the preset hooks, which then drive one shared manager.
    if (ProgressBarManager != nullptr)
        ProgressBarManager->BeginProgress(documentId);
}

void SetManagedProgressSteps(int32_t steps)
{
    if (ProgressBarManager != nullptr)
        ProgressBarManager->SetStepCount(steps);
}

void StepManagedProgress()
{
    if (ProgressBarManager != nullptr)
        ProgressBarManager->Step();
}

void EndManagedProgress()
{
    if (ProgressBarManager != nullptr)
        ProgressBarManager->EndProgress();
}

TCVGenericTool* ActiveTool()
{
    // Null means either no manager or no active tool, and the hooks below treat the two alike.
    // They ask anew on each call, so a tool change needs no rewiring.
    return ToolManager != nullptr ? ToolManager->ActiveTool() : nullptr;
}

} // namespace

void AssignToolPopupMenus(TMainForm* form)
{
    if (form == nullptr || ToolManager == nullptr)
        return;
    // The three selection tools share one menu, so a change to that menu reaches each of them.
    const std::pair<int32_t, const char*> menus[] = {
        {tiZoom, "ZoomToolPopupMenu"},       {tiTransform, "TransformToolPopupMenu"},
        {tiText, "TextToolPopupMenu"},       {tiShape, "ShapeToolPopupMenu"},
        {tiHand, "HandToolPopupMenu"},       {tiDropper, "DropperToolPopupMenu"},
        {tiCrop, "CropToolPopupMenu"},       {tiBrush, "BrushToolPopupMenu"},
        {tiMagicWand, "SelectionToolPopupMenu"}, {tiLasso, "SelectionToolPopupMenu"},
        {tiShapeSelection, "SelectionToolPopupMenu"},
    };
    // The index is compared with the count before Tool is asked, so an entry beyond the created
    // tools, or one whose slot is empty, is passed over. With a count of 5, entries with index 5
    // or more are skipped.
    for (const auto& [index, name] : menus)
        if (index < ToolManager->Count() && ToolManager->Tool(index) != nullptr)
            ToolManager->Tool(index)->SetPopupMenu(form->FindPopupMenu(QString::fromLatin1(name)));
}

void InstallShellWiring()
{
    // The assignments further down run after all the installers. A hook set twice keeps its last
    // value, so whatever an installer puts into a hook assigned below is replaced, and moving a
    // call can change which function a hook ends up with.
    InstallPluginWiring();
    InstallPresetWiring();
    InstallPrintCommands();
    InstallFatalErrorForm();
    InstallPluginAboutForm();
    InstallHTMLHelp();
    InstallPaintCoreWiring();
    InstallBrushLibraryWiring();
    InstallBrushToolWiring();
    InstallViewMoveToolWiring();
    InstallSelectionToolWiring();
    InstallFillShapeToolWiring();
    InstallTransformToolWiring();
    InstallBrushImportWiring();
    InstallPaintingToolsWiring();
    InstallPaletteWiring();
    InstallPaletteLayoutWiring();
    InstallLayerPaletteWiring();
    InstallSelectionPaletteWiring();
    InstallPaperColorWiring();
    InstallBrushPaletteWiring();
    InstallPresetCommandWiring();
    InstallDocumentPaletteWiring();
    InstallColorSetPaletteWiring();
    InstallImageCommands();
    InstallEventWiring();
    InstallDocumentEventWiring();
    InstallDialogWiring();
    InstallEditCommands();
    InstallInstanceWiring();
    InstallToolColorPaletteWiring();
    InstallEditorDialogsWiring();
    InstallToolPropertiesWiring();
    InstallGradientPageWiring();
    InstallCrossLinkWiring();
    InstallEventDialogWiring();
    InstallPluginLinkWiring();
    InstallPreviewListWiring();
    InstallToolPagesWiring();
    InstallCommandLinksWiring();
    // The marching ants of a document: hidden inside a command, while the
    // program is inactive and during strokes, shown again afterwards.
    ShellSeams.Operations.SetSelectionOutlineVisible = [](TPaintForm* window, bool visible) {
        // A window without a context is skipped. The call goes to the free selection routine,
        // which takes the context instead of the window; it is not a call of this hook.
        if (window != nullptr && window->Context() != nullptr)
            SetSelectionOutlineVisible(window->Context(), visible);
    };
    TShellToolSeams& tools = ShellSeams.Tools;
    tools.HasActiveTool = [] { return ActiveTool() != nullptr; };
    tools.ActiveToolIndex = [] { return ToolManager != nullptr ? ToolManager->ActiveIndex() : -1; };
    tools.ActiveToolFlags = [] { return ActiveTool() != nullptr ? ActiveTool()->Flags() : uint8_t(0); };
    tools.CommandStateChanged = [](bool opening) {
        if (TCVGenericTool* tool = ActiveTool())
            tool->CommandStateChanged(opening);
    };
    tools.CloseQuery = [](TPaintForm* window, bool& mayClose) {
        // The flag is passed on by reference, so the tool can change the answer; without an active
        // tool the caller's value stays as it was.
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
        // The tools have to be made first: the menu assignment looks them up by index and passes
        // over those that do not exist.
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
        // The handler keeps the raw pointer of the form, so the form has to outlive it or the
        // handler must be replaced first.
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
    // Without a manager the answer 0 equals asStarting, so callers see a program that is still
    // starting up.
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
        // The form passed in serves only as a test; the handler reads the global MainForm each
        // time and does nothing while that is null. TCVSessionManager::Reset empties this handler,
        // so the installation has to come after a reset.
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
        // The list needs no test of its own, because the manager's constructor creates it and the
        // manager owns it until destruction.
        if (SessionManager != nullptr)
            SessionManager->FileMRU()->Load();
    };


    // A closing document window's save question runs the Save command.
    ShellSeams.Files.SaveCommand = [](TPaintForm* window) {
        if (MainForm != nullptr)
            MainForm->MenuSaveClick(window);
    };

    // The progress display: the start-up's last step enables it, every
    // outermost command end and a closing window that shows it end the run;
    // the preset libraries report through the same manager.
    TShellUnitSeams& units = ShellSeams.Units;
    // New windows take the relief lighting of the window that was active.
    units.CopyImpastoSettings = CopyImpastoSettings;
    units.ShowImpastoSettings = ShowImpastoSettings;
    units.EnableProgress = [] {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->Enable();
    };
    units.EndProgress = EndManagedProgress;
    units.ProgressShownIn = [](TPaintForm* window) {
        // The null test matters: a run without a target would otherwise match a null window. An
        // idle manager or a run shown in another window also gives false.
        return ProgressBarManager != nullptr && window != nullptr && ProgressBarManager->Active()
               && ProgressBarManager->Target() == window;
    };
    // The document files and the preset libraries report through the same
    // progress manager.
    CVDProgress.BeginProgress = PresetServices.BeginProgress = BeginManagedProgress;
    // Each chained assignment stores one helper in both records. The four belong together, since a
    // run is begun, given its step count, stepped and ended through them.
    CVDProgress.SetStepCount = PresetServices.SetProgressStepCount = SetManagedProgressSteps;
    CVDProgress.Step = PresetServices.StepProgress = StepManagedProgress;
    CVDProgress.EndProgress = PresetServices.EndProgress = EndManagedProgress;
}

void WireProgressBarManager(TCVProgressBarManager& manager)
{
    // Wires the manager passed in, so the global pointer need not be set yet. The id -1 asks for
    // the active document window; another value is looked up by id.
    manager.Hooks.FindTarget = [](int32_t documentId) -> QObject* {
        return documentId == -1 ? GetActiveDocumentForm() : FindDocumentFormById(documentId);
    };
    manager.Hooks.ShowProgress = [](QObject* window, int32_t mode, int32_t value) {
        // The cast turns the QObject back into a document window and gives null for a null pointer
        // or an object of another class.
        ShowDocumentProgress(qobject_cast<TPaintForm*>(window), mode, value);
    };
    manager.Hooks.IsWaitCursorActive = [] { return IsWaitCursorActive(); };
    manager.Hooks.SetScreenCursor = [](int16_t cursor) { SetScreenCursor(cursor); };
}
