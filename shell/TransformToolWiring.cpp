/*
 * Registers the transform and text tools, replays their recorded events and connects their menu
 * items. InstallTransformToolWiring fills the shared tool and event tables;
 * ConnectTransformToolCommands needs the main window's menu items and binds them to the same
 * tools. Both paths look the tool up when they run and do nothing when it is not there.
 */
#include "shell/TransformToolWiring.h"

#include "history/EventTextToolEvent.h"
#include "history/ToolEventServices.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"
#include "tools/TextTool.h"
#include "tools/ToolShellLink.h"
#include "tools/TransformTool.h"

#include <QAction>
#include <QMenu>

#include <functional>

namespace {

TCVTransformTool* TransformTool()
{
    // The index must lie below the count before the tool is fetched: with Count() equal to
    // tiTransform the last valid index is one less, so null is returned.
    if (ToolManager == nullptr || tiTransform >= ToolManager->Count())
        return nullptr;
    return dynamic_cast<TCVTransformTool*>(ToolManager->Tool(tiTransform));
}

TCVTextTool* TextTool()
{
    if (ToolManager == nullptr || tiText >= ToolManager->Count())
        return nullptr;
    // A tool of another class at this index gives null as well, which the callers treat like a
    // missing tool.
    return dynamic_cast<TCVTextTool*>(ToolManager->Tool(tiText));
}

} // namespace

void InstallTransformToolWiring()
{
    RegisterTransformTool();
    RegisterTextTool();

    TCVToolShellLink& link = ToolShellLink;
    // The link is shared with other wiring, so members are set one by one. A window that is not a
    // TPaintForm gets no focus call.
    link.FocusDocumentView = [](TCVDocumentWindow* window) {
        if (auto* form = dynamic_cast<TPaintForm*>(window))
            FocusDocumentView(form);
    };
    // ShortcutsEnabled: shell/CrossLinkWiring.cpp.
    link.SetShortcutsEnabled = [](bool enabled) { SeamRun(ShellSeams.Units.SetShortcutsEnabled, enabled); };
    // The whole event is passed with its position; the pointer is to the caller's event and is
    // valid for this call.
    ToolEventServices.ReplayTextClick = [](const TCVTextToolEvent& event) {
        if (TCVTextTool* tool = TextTool())
            tool->ReplayClick(event.X, event.Y, &event);
    };
    ToolEventServices.ReplayTextFormat = [](const TCVTextToolEvent& event) {
        if (TCVTextTool* tool = TextTool())
            tool->ApplyFormat(true, &event);
    };
    ToolEventServices.ReplayTransform = [](const TCVTransformToolEvent& event) {
        if (TCVTransformTool* tool = TransformTool())
            tool->ReplayTransform(&event);
    };
}

// Call once for a form: a second call would connect the items again, and one click would then run
// its command twice.
void ConnectTransformToolCommands(TMainForm* form)
{
    if (form == nullptr)
        return;
    const auto on = [form](const char* name, std::function<void()> command) {
        // A name without a menu item is skipped silently. The form is the connection's context, so
        // Qt drops the connection when the form is destroyed.
        if (QAction* item = form->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, form, std::move(command));
    };
    const auto start = [](int32_t mode) {
        if (TCVTransformTool* tool = TransformTool())
            tool->StartTransform(mode);
    };
    // The helper is captured by copy because the click comes long after this function and its
    // local variables have gone.
    on("MenuFreeTransform", [start] { start(tmFree); });
    on("MenuTransformRotate", [start] { start(tmRotate); });
    on("MenuTransformSkew", [start] { start(tmSkew); });
    on("MenuTransformScale", [start] { start(tmScale); });
    // The context menus' items end the operation directly: the options bar,
    // whose buttons do the same, may not be there to pass them on.
    const auto finishTransform = [](bool cancel) {
        if (TCVTransformTool* tool = TransformTool())
            tool->Finish(cancel);
    };
    const auto finishText = [](bool cancel) {
        if (TCVTextTool* tool = TextTool())
            tool->FinishEditing(cancel, nullptr);
    };
    // The flag means cancel: false keeps the transform or text, true gives it up.
    on("MenuTransformApply", [finishTransform] { finishTransform(false); });
    on("MenuTransformCancel", [finishTransform] { finishTransform(true); });
    on("MenuApplyText", [finishText] { finishText(false); });
    on("MenuCancelText", [finishText] { finishText(true); });
}
