/*
 * Joins the selection palette to the rest of the shell through tables of function hooks. Menu
 * items, the plug-ins, the selection tools and the shell's document notices lead into the palette;
 * the palette and the selection dialogs get back the active document, the window list and event
 * recording. Replayed selection events all enter by the palette's ReplaySelectionTask. The shared
 * state is the SelectionPaletteFrame pointer, which hooks test on each call, so they can be
 * installed before the frame is made and outlast it once ClearSelectionPaletteFrame has run.
 */
#include "shell/SelectionPaletteWiring.h"

#include "dialogs/SelectionDialogsLib.h"
#include "files/plugins/PluginServices.h"
#include "history/DocumentEventServices.h"
#include "history/EventSelectionPropertiesEvent.h"
#include "history/EventSelectionTaskEvent.h"
#include "history/StoredSelectionLib.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/SelectionPaletteFrameUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/PaletteCommandWiring.h"
#include "shell/ShellSeams.h"
#include "tools/ToolShellLink.h"

#include <QAction>
#include <QFileInfo>

namespace {

TPaintForm* FormOf(TCVDocumentWindowAccess* window)
{
    // Gives null for a null window and for one that is not a TPaintForm.
    return dynamic_cast<TPaintForm*>(window);
}

// The Select menu's commands and the selection tools' menu; the connections
// end with the frame.
void ConnectSelectMenu(TSelectionPaletteFrame* frame)
{
    if (MainForm == nullptr)
        return;
    // Items are looked up by name once, at this moment, and a name that is not found is skipped
    // without notice. The menu must therefore exist before the palette is created, and a renamed
    // item loses its command. The inner lambda copies frame and command, because this helper is
    // gone when the item is triggered.
    const auto on = [frame](const char* name, void (TSelectionPaletteFrame::*command)()) {
        if (QAction* item = MainForm->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, frame, [frame, command] { (frame->*command)(); });
    };
    on("MenuSelectAll", &TSelectionPaletteFrame::SelectAll);
    on("MenuDeselect", &TSelectionPaletteFrame::Deselect);
    on("MenuInvertSelection", &TSelectionPaletteFrame::InvertSelection);
    on("MenuFeatherSelection", &TSelectionPaletteFrame::FeatherSelection);
    on("MenuExpandSelection", &TSelectionPaletteFrame::ExpandSelection);
    on("MenuContractSelection", &TSelectionPaletteFrame::ContractSelection);
    on("MenuGrowSelection", &TSelectionPaletteFrame::GrowSelection);
    on("MenuLoadSelection", &TSelectionPaletteFrame::LoadSelection);
    on("MenuSaveSelection", &TSelectionPaletteFrame::SaveSelection);
    // These three items lead to the same methods as their namesakes above, so both sets behave
    // alike.
    on("MenuSelectAll2", &TSelectionPaletteFrame::SelectAll);
    on("MenuDeselect2", &TSelectionPaletteFrame::Deselect);
    on("MenuInvertSelection2", &TSelectionPaletteFrame::InvertSelection);
}

} // namespace

void CreateSelectionPaletteFrame(TCVPaletteManager& manager)
{
    // Without a parent until the arrangement places it: a palette placed
    // nowhere is hidden (the Window menu offers to show it).
    auto* frame = new TSelectionPaletteFrame();
    // The global is set before registration, so anything that RegisterFrame reaches can already
    // find the palette through it.
    SelectionPaletteFrame = frame;
    manager.RegisterFrame(frame);
    ConnectSelectMenu(frame);
}

void ClearSelectionPaletteFrame()
{
    // Only the pointer is cleared; the frame is not deleted here. From now on the hooks that test
    // it do nothing.
    SelectionPaletteFrame = nullptr;
}

void InstallSelectionPaletteWiring()
{
    TSelectionPaletteServices& s = SelectionPaletteServices;
    s.ActiveDocument = []() -> TSelectionPaletteDocument {
        TPaintForm* form = GetActiveDocumentForm();
        // The palette gets either a window with both a context and a document or an empty pair,
        // never a part of it.
        if (form == nullptr || form->Context() == nullptr || form->Context()->Document == nullptr)
            return {};
        return {form, form->Context()};
    };
    WirePaletteCommandServices(s);
    // The palette records its tasks and properties as events; replayed
    // records come back through its own checks (indexes and amounts).
    s.RecordSelectionTaskEvent = [](const TCVSelectionTaskEventData& event) {
        RecordSelectionTask(event.Task, event.A1, event.A2);
    };
    s.RecordSelectionPropertiesEvent = [](const TCVSelectionPropertiesEventData& event) {
        RecordSelectionProperties(event.Name);
    };
    s.ReportSkippedReplay = [](const QString& message) { LogSkippedEventRecord(message); };
    PlayedSelectionPropertiesEventHook = []() -> const TCVSelectionPropertiesEventData* {
        // The hook returns a pointer, so the data must outlive the call. Each call that finds a
        // name overwrites the same object: use or copy the result before asking again. Null means
        // that no name is being played back.
        static TCVSelectionPropertiesEventData played;
        const std::optional<QString> name = PlayedSelectionPropertiesName();
        if (!name)
            return nullptr;
        played.Name = *name;
        return &played;
    };
    TCVSelectionEventServices& e = SelectionEventServices;
    e.SelectionPaletteExists = [] { return SelectionPaletteFrame != nullptr; };
    // Turns a replay call into the task record the palette takes: a1 carries a list index, a2 a
    // radius or amount. Loading selection 2 gives {stLoadSelection, 2, 0}, and feathering by 5
    // gives {stFeatherSelection, 0, 5}. Each hook keeps its own copy of this lambda, since the
    // local one ends with the function.
    const auto replay = [](uint8_t task, int32_t a1 = 0, int32_t a2 = 0) {
        if (SelectionPaletteFrame != nullptr)
            SelectionPaletteFrame->ReplaySelectionTask({task, a1, a2});
    };
    e.ReplaySaveSelection = [replay] { replay(stSaveSelection); };
    e.ReplaySelectAll = [replay] { replay(stSelectAll); };
    e.ReplaySetActiveSelection = [replay](int32_t index) { replay(stSetActiveSelection, index); };
    e.ReplayDeleteSelection = [replay](int32_t index) { replay(stDeleteSelection, index); };
    e.ReplayDeselect = [replay] { replay(stDeselect); };
    e.ReplayInvertSelection = [replay] { replay(stInvertSelection); };
    e.ReplayLoadSelection = [replay](int32_t index) { replay(stLoadSelection, index); };
    e.ReplayNewSelection = [replay] { replay(stNewSelection); };
    e.ReplayGrowSelection = [replay] { replay(stGrowSelection); };
    // The 0 fills the unused index; a radius passed in its place would compile and arrive as a1.
    e.ReplayFeatherSelection = [replay](int32_t radius) { replay(stFeatherSelection, 0, radius); };
    e.ReplayExpandSelection = [replay](int32_t amount) { replay(stExpandSelection, 0, amount); };
    e.ReplayContractSelection = [replay](int32_t amount) { replay(stContractSelection, 0, amount); };
    e.MenuSelectionPropertiesClick = [] {
        if (SelectionPaletteFrame != nullptr)
            SelectionPaletteFrame->MenuSelectionPropertiesClick();
    };
    // A selection tool's combine that leaves no selected pixels goes
    // through the palette's check (the palette follows the active window).
    ToolShellLink.ValidateSelection = [](TCVDocumentWindow* window) {
        // A combine in another window is left alone, since the palette would check its own
        // document and not that one.
        if (SelectionPaletteFrame != nullptr && window == GetActiveDocumentForm())
            SelectionPaletteFrame->ValidateSelection();
    };

    TSelectionDialogServices& d = SelectionDialogServices;
    d.ActiveDocument = []() -> TCVDocumentWindowAccess* { return GetActiveDocumentForm(); };
    d.DocumentWindows = [] {
        // The list is built afresh on each call and leaves out windows that are already closing.
        // It holds plain pointers, so it should not be kept while windows may close.
        std::vector<TCVDocumentWindowAccess*> windows;
        if (MainForm != nullptr)
            for (TPaintForm* form : MainForm->DocumentWindows())
                if (!form->Closing())
                    windows.push_back(form);
        return windows;
    };
    d.DocumentFileName = [](TCVDocumentWindowAccess* window) {
        return QFileInfo(GetDocumentFileName(FormOf(window))).fileName();
    };
    d.MakeUntitledName = [] { return MakeUntitledName(); };
    d.PlaybackActive = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };

    // The duplicate into a new document opens its window here.
    CreateSelectionDocumentHook = [](const QString& name, int32_t width, int32_t height, int32_t resolution,
                                     const TCVPaperColor& paper, const QString& caption) -> TCVDocumentWindowAccess* {
        // The hook receives width, height and resolution side by side, but CreateDocumentWindow
        // takes width third and height last, after the resolution. All are integers, so a mix-up
        // would compile.
        return CreateDocumentWindow(MainForm, name, width, true, caption, paper, 0, resolution, height);
    };

    PluginServices.ValidateSelection = [] {
        if (SelectionPaletteFrame != nullptr)
            SelectionPaletteFrame->ValidateSelection();
    };

    // The shell's calls into the palette; the hooks set before keep running.
    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    // The hook present at installation is copied into the new one and runs first. Each further
    // installation would wrap the last and make the palette attach once more, so this function is
    // meant to run once.
    palettes.AttachActiveDocument = [previous = palettes.AttachActiveDocument] {
        SeamRun(previous);
        if (SelectionPaletteFrame != nullptr)
            SelectionPaletteFrame->AttachActiveDocument();
    };
    palettes.DetachDocument = [previous = palettes.DetachDocument] {
        SeamRun(previous);
        if (SelectionPaletteFrame != nullptr)
            SelectionPaletteFrame->DetachDocument();
    };
    // The seam carries only the rebuild bit of the detail value: previews
    // and rows are rebuilt together.
    palettes.SelectionPaletteDocumentChanged = [](bool rebuild) {
        // A palette without a document window has nothing to refresh, so the notice is dropped.
        // Unlike the two hooks above, this one replaces whatever was set before.
        if (SelectionPaletteFrame != nullptr && SelectionPaletteFrame->DocumentWindow() != nullptr)
            SelectionPaletteFrame->DocumentChanged(rebuild ? 24 : 0);
    };
}
