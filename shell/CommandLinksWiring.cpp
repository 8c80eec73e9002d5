/*
 * Carries out a handful of menu commands and fills shell hooks for the colour-selector plug-in,
 * the tool's idle state and the preferences pages. InstallCommandLinksWiring sets the hooks, while
 * ConnectCommandLinks attaches handlers to items it finds by name in the main window's menus. The
 * handlers fetch palettes, managers and the active document when they run, so these may come and
 * go after the connection is made.
 */
#include "shell/CommandLinksWiring.h"

#include "dialogs/AboutFormUnit.h"
#include "dialogs/ImageCommandServices.h"
#include "dialogs/PreferencesFormUnit.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "files/ClipboardManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "history/UndoRedoManager.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ShapeTextToolOptionPages.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/ColorManager.h"
#include "shell/EditCommands.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/GenericTool.h"
#include "tools/ToolManager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

namespace {

// The first label of each preferences page, in page order; the page is the
// label's container.
constexpr const char* PreferencesPageLabels[] = {"GeneralLabel1",   "PaintingLabel1", "CalibrationLabel1",
                                                 "FileHandlingLabel1", "SpeedLabel1", "TransUnitLabel1",
                                                 "GuidesLabel1",    "NetworkLab1",    "LanguageLabel1"};

// Looks through the application's top-level widgets, so no pointer to the dialog has to be kept or
// cleared.
TPreferencesForm* OpenPreferencesForm()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TPreferencesForm*>(widget))
            return form;
    return nullptr;
}

} // namespace

bool RunColorSelectorPlugin(int32_t pluginIndex)
{
    // The null argument makes this a run without a document.
    TCVPlugInProcessor processor(nullptr);
    return processor.Execute(pluginIndex, 2, false, 0);
}

void MenuPurgeAllClick(TMainForm* form)
{
    form->RunCommand([] {
        // Asked before the wait cursor is made, so the question appears with the normal cursor and
        // a refusal changes nothing.
        if (!ConfirmPurge())
            return;
        // Must stay a named local: it lasts to the end of the lambda and so covers the whole
        // purge.
        const image_commands::TWaitCursor wait;
        if (ClipboardManager != nullptr && ClipboardManager->HasContent())
            ClipboardManager->Clear();
        // The clipboard has been dealt with by now, so it is purged even when no document is open.
        // The palettes are updated after the history is cleared, and also when the document has no
        // undo manager.
        if (TPaintForm* window = GetActiveDocumentForm()) {
            if (TCVUndoRedoManager* history = GetDocumentUndoManager(window))
                history->ClearHistory();
            UpdatePalettesForDocument(window, 2, 4);
        }
    });
}

void MenuShowHideImpastoClick(TMainForm* form)
{
    form->RunCommand([] {
        TPaintForm* window = GetActiveDocumentForm();
        TFGERotableImageViewer* viewer = GetDocumentViewer(window);
        if (viewer == nullptr || viewer->Impasto() == nullptr)
            return;
        // The switch flips for every view that has an impasto object; the redraw and palette
        // update follow only if the document has an impasto layer.
        viewer->Impasto()->Enabled = !viewer->Impasto()->Enabled;
        if (window->Document() != nullptr && window->Document()->HasImpastoLayer()) {
            RefreshDocumentView(window, 1);
            UpdatePalettesForDocument(window, 16, 0);
        }
    });
}

void MenuCorvennaOnlineClick()
{
    OpenWebAddress(MakerWebAddress);
}

QWidget* PreferencesPageContainer(int32_t page)
{
    // Valid pages run from 0 to 8, one for each label in the table. Page 2, for example, finds
    // "CalibrationLabel1" and returns the widget that holds it, so the table's order must match
    // the page numbers and its names the dialog's object names.
    if (page < 0 || page >= int32_t(std::size(PreferencesPageLabels)))
        return nullptr;
    TPreferencesForm* form = OpenPreferencesForm();
    if (form == nullptr)
        return nullptr;
    const QLabel* label = form->findChild<QLabel*>(QString::fromLatin1(PreferencesPageLabels[page]));
    return label != nullptr ? label->parentWidget() : nullptr;
}

void InstallCommandLinksWiring()
{
    // The plug-in handler is set when the shell runs this hook, not at installation, and is left
    // out if the colour manager does not exist at that moment.
    ShellSeams.Files.InstallColorSelectorHandler = [](TMainForm*) {
        if (ColorManager != nullptr)
            ColorManager->OnSelectColorPlugin = RunColorSelectorPlugin;
    };
    // A document window may be resized while the active tool is idle.
    ShellSeams.Tools.IsIdle = [] {
        TCVGenericTool* tool = ToolManager != nullptr ? ToolManager->ActiveTool() : nullptr;
        // No active tool counts as idle.
        return tool == nullptr || tool->AllowsWindowChange();
    };
    // The page reference handed to plug-ins is the page's widget.
    PluginServices.PreferencesPage = [](int32_t page) {
        // The pointer travels as an integer, 0 when there is no such page; it is usable only while
        // the dialog's widget exists.
        return uint64_t(reinterpret_cast<uintptr_t>(PreferencesPageContainer(page)));
    };
}

// Call once for each set of menus: a repeated call adds second connections, and one click on the
// impasto item would then switch it twice.
void ConnectCommandLinks(TMainForm* form)
{
    const auto on = [form](const char* name, auto handler) {
        // Names without a menu item are skipped. The form is the connection's context, so the
        // handlers are dropped when it is destroyed.
        if (QAction* item = form->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, form, handler);
    };
    on("MenuPurgeAll", [form] { MenuPurgeAllClick(form); });
    on("MenuShowHideImpasto", [form] { MenuShowHideImpastoClick(form); });
    on("MenuCorvennaOnline", [] { MenuCorvennaOnlineClick(); });
    // The shape tool's menu presses the tool options' shape button (0 line ..
    // 5 custom) and runs its handler; the brush tool's menu runs the brush
    // palette's variant commands. Nothing while the palette does not exist.
    const char* const shapes[] = {"MenuShapeLine",    "MenuShapeRect",    "MenuShapeRoundRect",
                                  "MenuShapeEllipse", "MenuShapePolygon", "MenuShapeCustom"};
    // The position in the table is the button number, so the order matters: "MenuShapeEllipse" at
    // 3 presses button 3. Each handler keeps its own copy of the number, since the loop variable
    // is gone by the time of the click.
    for (int32_t shape = 0; shape < int32_t(std::size(shapes)); ++shape)
        on(shapes[shape], [shape] {
            if (ToolPropertiesPaletteFrame != nullptr)
                ShapeButtonClick(*ToolPropertiesPaletteFrame, shape);
        });
    const std::pair<const char*, void (TBrushPaletteFrame::*)()> variants[] = {
        {"MenuBrushSave", &TBrushPaletteFrame::MenuSaveBrushVariantClick},
        {"MenuBrushSet", &TBrushPaletteFrame::MenuSetBrushVariantClick},
        {"MenuBrushRestore", &TBrushPaletteFrame::MenuRestoreBrushVariantClick}};
    for (const auto& [name, command] : variants)
        on(name, [command = command] {
            if (BrushPaletteFrame != nullptr)
                (BrushPaletteFrame->*command)();
        });
}
