/*
 * Connects the tool options bar in both directions: the bar's hooks ask the session, main window
 * and active document, while tools, brush palette, menus and event playback reach the bar through
 * their own tables. The text editor gets its command and document services here too.
 * InstallToolPropertiesWiring fills the tables once, and the entries test the global objects at
 * each call, so they can be installed before the bar or main window exists. One entry,
 * SyncToolPalettes, extends an existing function, which makes its place in the installation order
 * matter.
 */
#include "shell/ToolPropertiesWiring.h"

#include "dialogs/TextEditorFormUnit.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/VanishingGridPresetManager.h"
#include "shell/BrushLibraryWiring.h"
#include "shell/EventWiring.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"
#include "tools/ToolPropertiesLink.h"
#include "tools/ToolShellLink.h"

#include <QComboBox>

namespace {

// Returns null while there is no bar; the callers below test it before use, since tools and
// palettes may call at such a time.
TToolPropertiesPaletteFrame* Bar()
{
    return ToolPropertiesPaletteFrame;
}

// The current perspective-grid values go into the active window's grid
// overlay; its view is repainted when it shows the grid.
void ApplyPerspectiveGrid()
{
    TPaintForm* window = GetActiveDocumentForm();
    const TCVPerspectiveGridPresetManager* manager = PerspectiveGridPresetManager;
    // Both the window and the preset manager are needed; without either the overlay keeps its
    // values.
    if (window == nullptr || manager == nullptr)
        return;
    SetPerspectiveGridHorizontalColor(window, manager->HorizontalColorValue());
    SetPerspectiveGridVerticalColor(window, manager->VerticalColorValue());
    SetPerspectiveGridDensity(window, manager->Spacing());
    SetPerspectiveGridLineKinds(window, manager->ShowVertical(), manager->ShowHorizontal());
    // The four setters come before the repaint, so one refresh shows the new colours, spacing and
    // line kinds together. A hidden grid is still updated and has the values when it is shown
    // later.
    if (IsPerspectiveGridVisible(window))
        RefreshDocumentView(window, 0);
}

void InstallBarHooks()
{
    TToolPropertiesHooks& hooks = ToolPropertiesHooks;
    // Without a session manager the bar is told that no playback runs; ApplicationClosing answers
    // false in the same case.
    hooks.PlayingEvents = [] { return SessionManager != nullptr && SessionManager->EventPlayback(); };
    hooks.ApplicationClosing = [] { return SessionManager != nullptr && SessionManager->ApplicationState() == asClosing; };
    hooks.ReadyForUserAction = [] { return IsReadyForUserAction(); };
    // BeginCommand and EndCommand both test the main window on their own, so a call without one
    // does nothing.
    hooks.BeginCommand = [] {
        if (MainForm != nullptr)
            MainForm->BeginCommand();
    };
    hooks.EndCommand = [] {
        if (MainForm != nullptr)
            MainForm->EndCommand(true);
    };
    // The list's size is converted to the hook's 32-bit count; without a main window the count is
    // 0.
    hooks.DocumentWindowCount = [] { return MainForm != nullptr ? int32_t(MainForm->DocumentWindows().size()) : 0; };
    hooks.ActiveWindowShowsPerspectiveGrid = [] {
        TPaintForm* window = GetActiveDocumentForm();
        return window != nullptr && IsPerspectiveGridVisible(window);
    };
    // A plain function fits here because it takes its window and values from globals and needs no
    // captured state.
    hooks.ApplyPerspectiveGridToActiveWindow = ApplyPerspectiveGrid;
    // The names are compared exactly, case included. The pointers refer to the lists returned by
    // reference, so the bar does not own them, and it must expect null for another name.
    hooks.ImageList = [](const QString& name) -> const TCVPresetImageList* {
        if (name == QLatin1String("BrushTypePreviewList"))
            return &BrushTypePreviewList();
        if (name == QLatin1String("BrushVariantPreviewList"))
            return &BrushVariantPreviewList();
        return nullptr;
    };
    // The brush editor pop-up and VariantAsCommand: shell/ToolPagesWiring.cpp.
}

void InstallToolLinks()
{
    ToolPropertiesLink.SetEraserSize = [](int32_t size) {
        if (Bar() != nullptr)
            Bar()->SetEraserSize(size);
    };
    ToolPropertiesLink.SetStampSize = [](int32_t size) {
        if (Bar() != nullptr)
            Bar()->SetStampSize(size);
    };
    ToolPropertiesLink.ShowDropperColor = [](uint32_t colour, bool visible) {
        if (Bar() != nullptr)
            Bar()->ShowDropperColor(colour, visible);
    };
    // This entry and ShowCropButtons belong to ToolShellLink, which the view and transform tool
    // wiring also fill. They set single members there and do not replace the whole table, so the
    // installers do not erase one another's entries.
    ToolShellLink.UpdateRotateCanvasAngle = [](int32_t angle) {
        if (Bar() != nullptr)
            Bar()->UpdateRotateCanvasAngle(angle);
    };
    ToolShellLink.ShowCropButtons = [](bool show) {
        if (Bar() != nullptr)
            Bar()->ShowCropButtons(show);
    };
}

void InstallBrushPaletteEntries()
{
    BrushPaletteHooks.UpdateBrushValues = [] {
        if (Bar() != nullptr)
            Bar()->UpdateBrushValues();
    };
    BrushPaletteHooks.LayoutBrushOptions = [] {
        if (Bar() != nullptr)
            Bar()->LayoutBrushOptions();
    };
    BrushPaletteHooks.UpdateBrushOptionStates = [] {
        if (Bar() != nullptr)
            Bar()->UpdateBrushOptionStates();
    };
    // Forwarded to the bar's own BeginUpdate, so the brush palette has to match it with
    // ToolPropertiesEndUpdate.
    BrushPaletteHooks.ToolPropertiesBeginUpdate = [] {
        if (Bar() != nullptr)
            Bar()->BeginUpdate();
    };
    BrushPaletteHooks.ToolPropertiesEndUpdate = [] {
        if (Bar() != nullptr)
            Bar()->EndUpdate();
    };
    // The palette gets a pointer to the bar's own edit, or null without a bar. It must not keep
    // the pointer beyond the bar's life.
    BrushPaletteHooks.ToolPropertiesEdit = [](const QString& name) -> TCVSpinEditEx* {
        return Bar() != nullptr ? Bar()->Edit(name) : nullptr;
    };
}

void InstallShellEntries()
{
    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    palettes.SyncToolPropertiesPalette = [] { SyncToolPropertiesPalette(); };
    // The active tool's page and icon follow the tool change.
    auto previous = palettes.SyncToolPalettes;
    // The earlier function is captured by value and called first, so the tool palette's button
    // sync set in InstallToolColorPaletteWiring still runs. Installing this entry twice would make
    // the page and icon update run twice.
    palettes.SyncToolPalettes = [previous] {
        if (previous)
            previous();
        TCVGenericTool* tool = ToolManager != nullptr ? ToolManager->ActiveTool() : nullptr;
        // With no active tool the bar keeps the page and icon it had.
        if (tool != nullptr && Bar() != nullptr) {
            Bar()->ShowToolPage(tool->ToolId());
            Bar()->SetToolImage(tool->Icon());
        }
    };
    palettes.DropperModeItemClick = [](int32_t item) {
        auto* box = Bar() != nullptr ? Bar()->Control<QComboBox>(QStringLiteral("DropperModeBox")) : nullptr;
        if (box == nullptr)
            return;
        box->setCurrentIndex(item);
        // Called directly, so the bar's handler runs even when item was already the current index,
        // a case in which setCurrentIndex emits no change signal.
        Bar()->DropperModeBoxChange();
    };
    ShellSeams.MenuState.DropperModeIndex = [] {
        auto* box = Bar() != nullptr ? Bar()->Control<QComboBox>(QStringLiteral("DropperModeBox")) : nullptr;
        // A combo box without a selection also gives -1, so the menu cannot tell that case from a
        // missing bar or box.
        return box != nullptr ? int32_t(box->currentIndex()) : -1;
    };
    ShellSeams.Units.ShowPerspectiveGridSettings = [](TPaintForm* window) {
        // Without a bar the window's settings are not stored either.
        if (Bar() == nullptr)
            return;
        Bar()->BeginUpdate();
        // Stored before the fields are refreshed, and both steps stay between BeginUpdate and
        // EndUpdate, so the refresh follows the window's values.
        StorePerspectiveGridSettings(window);
        Bar()->UpdatePerspectiveGridValues();
        Bar()->EndUpdate();
    };
    // Answers the bar's result, or -1 when there is no bar to show the playback page.
    EventCommandHooks.ShowPlaybackToolPage = [] { return Bar() != nullptr ? Bar()->ShowPlaybackPage() : -1; };
    EventCommandHooks.SetPlaybackProgress = [](int32_t percent) {
        if (Bar() != nullptr)
            Bar()->SetPlaybackProgress(percent);
    };
    EventCommandHooks.RestoreToolPage = [](int32_t page) {
        if (Bar() != nullptr)
            Bar()->RestoreToolPage(page);
    };
    // ShapeButtonDown: shell/ToolPagesWiring.cpp.
}

// The text editor opened from the bar's text page (its ToolOptions entry is
// set in shell/ToolPagesWiring.cpp).
void InstallTextEditorHooks()
{
    TTextEditorHooks& hooks = TextEditorHooks;
    hooks.BeginCommand = [] {
        if (MainForm != nullptr)
            MainForm->BeginCommand();
    };
    hooks.EndCommand = [] {
        if (MainForm != nullptr)
            MainForm->EndCommand(true);
    };
    // Passed through the shell's seam table when called, so the wait cursor functions may be
    // installed after these hooks.
    hooks.BeginWaitCursor = [] { SeamRun(ShellSeams.Tools.BeginWaitCursor); };
    hooks.EndWaitCursor = [] { SeamRun(ShellSeams.Tools.EndWaitCursor); };
    hooks.MarkDocumentModified = [](TCVDocumentWindowAccess* window, uint8_t bits) {
        // The editor knows its window by the access interface, while the shell routine takes a
        // TPaintForm. A window of another class becomes null and is passed on as null, here and in
        // the two entries below.
        MarkDocumentModified(dynamic_cast<TPaintForm*>(window), bits);
    };
    hooks.RefreshDocumentView = [](TCVDocumentWindowAccess* window, int32_t mode) {
        RefreshDocumentView(dynamic_cast<TPaintForm*>(window), mode);
    };
    hooks.UpdatePalettesForDocument = [](TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail) {
        UpdatePalettesForDocument(dynamic_cast<TPaintForm*>(window), flags, detail);
    };
}

} // namespace

void InstallToolPropertiesWiring()
{
    InstallBarHooks();
    InstallToolLinks();
    InstallBrushPaletteEntries();
    InstallShellEntries();
    InstallTextEditorHooks();
}
