/*
 * Links the option bar's text, shape, transform and brush pages to the document windows, palettes
 * and tools by filling global hook tables. InstallToolPagesWiring runs four independent
 * installers; nothing happens until a hook is called. Entries fetch the bar or the active window
 * at that moment and do nothing, or answer false or -1, when it is missing.
 */
#include "shell/ToolPagesWiring.h"

#include "dialogs/BrushEditorFrameUnit.h"
#include "dialogs/TextEditorFormUnit.h"
#include "engine/CVLayers.h"
#include "operations/PaintFormHelper.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ColorPaletteFrameUnit.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/ShapeTextToolOptionPages.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "palettes/TransformToolOptionPage.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/ToolPropertiesLink.h"

namespace {

// Read anew at each call rather than captured, so the hooks follow the global pointer when the bar
// is created or removed later.
TToolPropertiesPaletteFrame* Bar()
{
    return ToolPropertiesPaletteFrame;
}

void InstallPageHooks()
{
    ShapeTextPageHooks.ActiveLayerIsText = [] {
        TPaintForm* window = GetActiveDocumentForm();
        // No window and a window without a context both end as a null context, which counts as
        // "not a text layer".
        const TCVDocumentContext* context = window != nullptr ? window->Context() : nullptr;
        if (context == nullptr)
            return false;
        return GetLayerKind(context, GetActiveLayerIndex(context)) == kLayerKindText;
    };
    ShapeTextPageHooks.RunTextEditor = [](QWidget* owner) {
        TPaintForm* window = GetActiveDocumentForm();
        if (window != nullptr && window->Context() != nullptr)
            RunTextEditorCommand(owner, window, window->Context());
    };
    // False tells the text editor that options was not filled, either because there is no bar or
    // because TextEditorToolOptions answered so.
    TextEditorHooks.ToolOptions = [](TTextEditorToolOptions& options) {
        return Bar() != nullptr && TextEditorToolOptions(*Bar(), options);
    };
}

void InstallPaletteEntries()
{
    ColorPaletteHooks.TakeTextColorFromForeground = [] {
        if (Bar() != nullptr)
            TakeTextColorFromForeground(*Bar());
    };
    LayerPaletteServices.TextLayerActivated = [](TCVLayer* layer) {
        if (Bar() != nullptr)
            TakeTextFormatFromLayer(*Bar(), layer);
    };
    // Answers -1 when there is no bar to ask.
    ShellSeams.MenuState.ShapeButtonDown = [](int32_t shape) {
        return Bar() != nullptr ? ShapeButtonDown(*Bar(), shape) : -1;
    };
}

void InstallToolLinks()
{
    ToolPropertiesLink.UpdateTransformValues = [] {
        if (Bar() != nullptr)
            UpdateTransformValues(*Bar());
    };
    ToolPropertiesLink.ShowTextButtons = [](bool show) {
        if (Bar() != nullptr)
            ShowTextButtons(*Bar(), show);
    };
}

// The brush page's pop-up holds the live brush editor; closing it writes the
// editor back into the brush library.
void InstallBrushPageEntries()
{
    // The panel becomes the editor's parent. FreeBrushEditorFrame is the counterpart that deletes
    // the editor earlier, when the pop-up closes.
    ToolPropertiesHooks.CreateBrushEditorFrame = [](QWidget* panel) -> QWidget* {
        auto* editor = new TBrushEditorFrame(panel, /*live*/ true);
        editor->show();
        return editor;
    };
    ToolPropertiesHooks.FreeBrushEditorFrame = [](QWidget* widget) {
        auto* editor = qobject_cast<TBrushEditorFrame*>(widget);
        // A null pointer or a widget of another class is left alone, neither written back nor
        // deleted.
        if (editor == nullptr)
            return;
        // Freed whatever the write-back does.
        const std::unique_ptr<TBrushEditorFrame> owned(editor);
        // Both calls still need the living frame; owned deletes it when the lambda ends, also when
        // one of them throws.
        editor->ApplyToBrushLibrary();
        editor->SavePopupHeights();
    };
    ToolPropertiesHooks.VariantAsCommand = [] {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->MenuVariantAsCommandClick();
    };
}

} // namespace

void InstallToolPagesWiring()
{
    InstallPageHooks();
    InstallPaletteEntries();
    InstallToolLinks();
    InstallBrushPageEntries();
}
