// The program's wiring fills global hook tables (the shell's InstallShellWiring
// alone about forty of them, some opening real dialogs). Each test of this
// program gets them back as they stood when the program started, whatever the
// test before it installed, so tests pass alone and in any order. Keys a test
// left pressed (Qt remembers the last modifiers it saw, and a start-up with
// Shift held asks to reset the profile) are let go as well.

#include "dialogs/BrushEditorFrameUnit.h"
#include "dialogs/ColorSelectorFormUnit.h"
#include "dialogs/FillLayerFormUnit.h"
#include "dialogs/GradientEditorFormUnit.h"
#include "dialogs/ImageCommandServices.h"
#include "dialogs/ImagePrintLib.h"
#include "dialogs/LayerColorLabelControls.h"
#include "dialogs/LayerPropertiesFormUnit.h"
#include "dialogs/NewImageFormUnit.h"
#include "dialogs/PreferencesFormUnit.h"
#include "dialogs/PresetManagerFormUnit.h"
#include "dialogs/SelectionDialogsLib.h"
#include "dialogs/SelectionPropertiesFormUnit.h"
#include "dialogs/SetPaperColorFormUnit.h"
#include "dialogs/TextEditorFormUnit.h"
#include "engine/AreaIteratorLib.h"
#include "files/CVDDocument.h"
#include "files/CVDWriters.h"
#include "files/VCLBitmap.h"
#include "files/plugins/PluginServices.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/DocumentEventServices.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventPlayback.h"
#include "history/EventServices.h"
#include "history/EventsLoadSaveLib.h"
#include "history/StoredSelectionLib.h"
#include "history/ToolEventServices.h"
#include "operations/GradientRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionMaskLib.h"
#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_ImageStampInputController.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ColorPaletteFrameUnit.h"
#include "palettes/ColorSetPaletteFrameUnit.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/DocumentPaletteHooks.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PresetCommandsLib.h"
#include "palettes/SelectionPaletteFrameUnit.h"
#include "palettes/ShapeTextToolOptionPages.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/BrushImportExport.h"
#include "presets/PresetServices.h"
#include "shell/DebugLib.h"
#include "shell/DocumentEventWiring.h"
#include "shell/DocumentPaletteWiring.h"
#include "shell/EditCommands.h"
#include "shell/EventWiring.h"
#include "shell/FatalErrorFormUnit.h"
#include "shell/PluginMenuCreator.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellSeams.h"
#include "shell/SingleInstanceLib.h"
#include "shell/TolvexClient.h"
#include "tools/BrushTool.h"
#include "tools/SelectionToolHelper.h"
#include "tools/StampTool.h"
#include "tools/ToolPropertiesLink.h"
#include "tools/ToolShellLink.h"
#include "tools/VanishingGridTool.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Copies the program's global hook tables once, before the first test, and writes the copies back
// when a test ends. Keep turns a global into a closure that knows both the variable and its
// starting value; the closures gather in m_Restore, and OnTestEnd runs through them. The listener
// enters itself into GoogleTest during static initialization, through Registered, so no test has
// to mention it. It works from a fixed list: a global left out keeps whatever a test wrote to it.
class TRestoreHookTables : public ::testing::EmptyTestEventListener
{
public:
    // Runs inside RUN_ALL_TESTS, when static initialization is over; copying earlier could read
    // another source file's table before its initializer ran. A new global hook needs a line here.
    // ToolManager, InputControllerManager, ProgressBarManager and SessionPresets are not listed,
    // so tests that change them put them back themselves.
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        Keep(ActiveAreaIteratorFormHook);
        Keep(ActiveCVDDocumentHook);
        Keep(ActiveDocumentContextHook);
        Keep(ActiveDocumentFormHook);
        Keep(ActiveImageStampFrameCountHook);
        Keep(AreaIteratorProcessMessagesHook);
        Keep(AvailableMemoryHook);
        Keep(BrushEditorServices);
        Keep(BrushImportServices);
        Keep(BrushPaletteHooks);
        Keep(BrushToolEventLink);
        Keep(BrushToolLibraryLink);
        Keep(BrushToolShellLink);
        Keep(CVDPluginDataTable);
        Keep(CVDProgress);
        Keep(CVDSaveHooks);
        Keep(ClipboardMakeRoomHook);
        Keep(ColorPaletteHooks);
        Keep(ColorSelectorFormHooks);
        Keep(ColorSetPaletteHooks);
        Keep(CustomPaletteHooks);
        Keep(DocumentEventHooks);
        Keep(DocumentEventServices);
        Keep(DocumentPaletteHooks);
        Keep(EditCommandServices);
        Keep(EventCommandHooks);
        Keep(EventFileServices);
        Keep(EventPlaybackServices);
        Keep(EventServices);
        Keep(FillLayerFormServices);
        Keep(GradientColorSourceHook);
        Keep(GradientEditorServices);
        Keep(ImageCommandServices);
        Keep(ImagePrintServices);
        Keep(LayerDialogSelectColorHook);
        Keep(LayerPaletteServices);
        Keep(LayerPropertiesFormServices);
        Keep(MaskProgressSetStepCountHook);
        Keep(MaskProgressStepHook);
        Keep(NewImageFormServices);
        Keep(PaintCoreProcessMessagesHook);
        Keep(PerspectiveGridLink);
        Keep(PlaybackImageStampFrameCountHook);
        Keep(PlayedSelectionPropertiesEventHook);
        Keep(PluginServices);
        Keep(PreferencesServices);
        Keep(PresetCommandServices);
        Keep(PresetManagerServices);
        Keep(PresetServices);
        Keep(SelectionDialogServices);
        Keep(SelectionEventServices);
        Keep(SelectionMoveRefreshHook);
        Keep(SelectionPaletteServices);
        Keep(SetPaperColorFormServices);
        Keep(ShapeTextPageHooks);
        // The shell fixture empties this table in SetUp and TearDown; the value from program start
        // returns after that.
        Keep(ShellSeams);
        Keep(ShowErrorMessageHook);
        Keep(ShowErrorReportFormHook);
        Keep(TextEditorHooks);
        Keep(ToolEventServices);
        Keep(ToolPaletteHooks);
        Keep(ToolPropertiesHooks);
        Keep(ToolPropertiesLink);
        Keep(ToolShellLink);
        Keep(ViewUpdateHook);
        Keep(ZoomToolResizesWindow);
        Keep(SingleInstanceMutexName);
        // The single-instance test installs a lambda that refers to its locals and clears it on
        // its last line. A failed ASSERT returns before that line, and then this entry is what
        // removes the handler.
        Keep(SingleInstanceArgumentsHandler);
        Keep(ShowStampToolMessage);
        Keep(ReportSources);
        Keep(PluginMenuHandlerResolver);
        Keep(EventHolderRecords);
        Keep(CreatePluginAboutForm);
        Keep(CreateErrorReportForm);
        Keep(CreateSelectionDocumentHook);
    }
    // GoogleTest calls this after the fixture is torn down and destroyed, so the values written
    // here win over those TearDown leaves behind.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const std::function<void()>& restore : m_Restore)
            restore();
        if (QGuiApplication::keyboardModifiers() != Qt::NoModifier) {
            // A throwaway widget takes the key, so no window of the program sees it. The release
            // carries no modifiers, and that is the state Qt then remembers.
            QWidget receiver;
            QTest::keyRelease(&receiver, Qt::Key_Shift);
        }
    }

private:
    template<class T>
    void Keep(T& table)
    {
        // The reference capture binds to the global itself, not to the parameter, so it stays
        // valid after Keep returns. The second capture is a copy owned by the closure; assigning
        // from it leaves it unchanged, so the same closure serves after any number of tests. T
        // must be copyable, and a built-in array would not work, as it decays to a pointer in the
        // capture.
        m_Restore.push_back([&table, pristine = table] { table = pristine; });
    }

    // Filled once at program start and not emptied between tests.
    std::vector<std::function<void()>> m_Restore;
};

// The bool exists for its initializer, which runs before main. Append hands the listener to
// GoogleTest, which deletes it. Nothing here is visible to other source files, so the object file
// must be linked in directly; a linker may drop it from a static library.
[[maybe_unused]] const bool Registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TRestoreHookTables);
    return true;
}();

} // namespace
