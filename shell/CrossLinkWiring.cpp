#include "shell/CrossLinkWiring.h"

#include "dialogs/CVFileDialogs.h"
#include "dialogs/NotificationDialogFormUnit.h"
#include "foundation/LanguageManager.h"
#include "history/DocumentEventServices.h"
#include "history/EventPlayback.h"
#include "history/EventServices.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PreviewPaletteFrameUnit.h"
#include "presets/BrushLib.h"
#include "shell/DocumentPaletteWiring.h"
#include "shell/EventWiring.h"
#include "shell/MainFormUnit.h"
#include "shell/MenuShortcutManager.h"
#include "tools/BrushTool.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"
#include "tools/ZoomTool.h"

namespace {

TCVZoomTool* ZoomTool()
{
    if (ToolManager == nullptr || tiZoom >= ToolManager->Count())
        return nullptr;
    return dynamic_cast<TCVZoomTool*>(ToolManager->Tool(tiZoom));
}

// The event-file dialogs' filter; opening takes the extension in either case.
QString EventFileFilter(bool open)
{
    const QString patterns = open ? QStringLiteral("|*.cve;*.CVE") : QStringLiteral("|*.cve");
    return TranslateText(QStringLiteral("Event-Dateien")) + patterns;
}

} // namespace

void InstallCrossLinkWiring()
{
    // Event playback: a restored configuration and the end of playback make
    // the brush engine rebuild the tip; after playback the library's current
    // brush goes back to the brush engine.
    EventServices.RebuildBrush = [] {
        if (BrushLibrary != nullptr)
            BrushLibrary->RebuildBrush();
    };
    EventPlaybackServices.ApplyLibraryBrush = [] {
        if (BrushLibrary != nullptr)
            BrushLibrary->ApplyBrush(0);
    };

    // The brush tool's reset restores the selected variant through the
    // brushes palette.
    BrushToolShellLink.RestoreBrushVariant = [] {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->MenuRestoreBrushVariantClick();
    };

    // The zoom tool steps along the navigator's zoom table (down when zooming
    // out); without the navigator the scale stays.
    ToolShellLink.GetZoomStep = [](float scale, bool up) {
        return PreviewPaletteFrame != nullptr ? PreviewPaletteFrame->GetZoomStep(!up) : scale;
    };
    ZoomToolResizesWindow = [] {
        const TCVZoomTool* tool = ZoomTool();
        return tool != nullptr && tool->ResizeWindow();
    };

    // The text tool remembers the shortcut state before it switches the
    // shortcuts off, and restores it; without the manager they count as on.
    ToolShellLink.ShortcutsEnabled = [] {
        return MenuShortcutManager == nullptr || MenuShortcutManager->ShortcutsEnabled();
    };

    // A replayed layer task that does not fit the document goes to the skip
    // log of the document events.
    LayerPaletteServices.ReportSkippedReplay = [](const QString& message) { LogSkippedEventRecord(message); };

    // The event commands: the playback report in the notification dialog
    // (with the password edit for a protected file) and the main window's
    // event-file dialogs.
    EventCommandHooks.ShowPlaybackReport = [](const QString& caption, const QString& text,
                                              const QString& passwordLabel) {
        TNotificationDialogForm dialog(MainForm);
        dialog.SetCaptionAndIcon(caption, TNotificationDialogForm::icInformation);
        dialog.AddMessageLine(text);
        if (!passwordLabel.isEmpty())
            dialog.SetLabeledEdit(passwordLabel, QString(), TNotificationDialogForm::edPassword);
        dialog.ShowModal();
        return passwordLabel.isEmpty() ? QString() : dialog.GetEditText();
    };
    EventCommandHooks.RunEventOpenDialog = [] {
        TCVOpenDialog dialog(MainForm);
        dialog.SetFilter(EventFileFilter(true));
        return dialog.Execute() ? dialog.FileName() : QString();
    };
    EventCommandHooks.RunEventSaveDialog = [] {
        TCVSaveDialog dialog(MainForm);
        dialog.SetFilter(EventFileFilter(false));
        dialog.SetDefaultExt(QStringLiteral("cve"));
        return dialog.Execute() ? dialog.FileName() : QString();
    };
}
