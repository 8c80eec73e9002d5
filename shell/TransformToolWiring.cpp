#include "shell/TransformToolWiring.h"

#include "history/EventTextToolEvent.h"
#include "history/ToolEventServices.h"
#include "palettes/PaletteManagerUnit.h"
#include "shell/CVMenus.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"
#include "tools/TextTool.h"
#include "tools/ToolShellLink.h"
#include "tools/TransformTool.h"

#include <QAction>
#include <QMenu>

namespace {

TCVTransformTool* TransformTool()
{
    if (ToolManager == nullptr || tiTransform >= ToolManager->Count())
        return nullptr;
    return dynamic_cast<TCVTransformTool*>(ToolManager->Tool(tiTransform));
}

TCVTextTool* TextTool()
{
    if (ToolManager == nullptr || tiText >= ToolManager->Count())
        return nullptr;
    return dynamic_cast<TCVTextTool*>(ToolManager->Tool(tiText));
}

} // namespace

void InstallTransformToolWiring()
{
    RegisterTransformTool();
    RegisterTextTool();

    TCVToolShellLink& link = ToolShellLink;
    link.SetToolMode = [](bool on, const QStringList& keptPalettes) {
        if (TCVMainMenu* menu = GetMainMenu()) {
            if (on)
                menu->DisableAllItems();
            else
                menu->EnableAllItems();
        }
        SeamRun(ShellSeams.Units.SetShortcutsEnabled, !on);
        if (PaletteManager != nullptr) {
            if (on)
                PaletteManager->DisablePalettesExcept(keptPalettes);
            else
                PaletteManager->EnablePalettesExcept(keptPalettes);
        }
        UpdateZoomEdit(GetActiveDocumentForm(), !on);
    };
    link.FocusDocumentView = [](TCVDocumentWindow* window) {
        if (auto* form = dynamic_cast<TPaintForm*>(window))
            FocusDocumentView(form);
    };
    // ShortcutsEnabled stays empty until the shortcut manager reports its
    // state: the text tool then takes them as on and switches them on again.
    link.SetShortcutsEnabled = [](bool enabled) { SeamRun(ShellSeams.Units.SetShortcutsEnabled, enabled); };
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

void ConnectTransformToolCommands(TMainForm* form)
{
    if (form == nullptr)
        return;
    const std::pair<const char*, int32_t> starts[] = {{"MenuFreeTransform", tmFree},
                                                      {"MenuTransformRotate", tmRotate},
                                                      {"MenuTransformSkew", tmSkew},
                                                      {"MenuTransformScale", tmScale}};
    for (const auto& [name, mode] : starts) {
        if (QAction* item = form->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, form, [mode = mode] {
                if (TCVTransformTool* tool = TransformTool())
                    tool->StartTransform(mode);
            });
    }
    // The context menu's items end the transformation directly: while it
    // runs, the options bar may not be there to pass them on.
    const std::pair<const char*, bool> ends[] = {{"MenuTransformApply", false}, {"MenuTransformCancel", true}};
    for (const auto& [name, cancel] : ends) {
        if (QAction* item = form->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, form, [cancel = cancel] {
                if (TCVTransformTool* tool = TransformTool())
                    tool->Finish(cancel);
            });
    }
    const std::pair<const char*, bool> textEnds[] = {{"MenuApplyText", false}, {"MenuCancelText", true}};
    for (const auto& [name, cancel] : textEnds) {
        if (QAction* item = form->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, form, [cancel = cancel] {
                if (TCVTextTool* tool = TextTool())
                    tool->FinishEditing(cancel, nullptr);
            });
    }
}
