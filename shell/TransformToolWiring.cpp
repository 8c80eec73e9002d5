#include "shell/TransformToolWiring.h"

#include "history/ToolEventServices.h"
#include "palettes/PaletteManagerUnit.h"
#include "shell/CVMenus.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"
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

} // namespace

void InstallTransformToolWiring()
{
    RegisterTransformTool();

    TCVToolShellLink& link = ToolShellLink;
    link.SetTransformMode = [](bool on, const QStringList& keptPalettes) {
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
}
