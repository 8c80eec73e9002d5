#include "shell/EventDialogWiring.h"

#include "dialogs/CVFileDialogs.h"
#include "dialogs/NotificationDialogFormUnit.h"
#include "foundation/LanguageManager.h"
#include "shell/EventWiring.h"
#include "shell/MainFormUnit.h"

namespace {

// The event-file dialogs' filter; opening takes the extension in either case.
QString EventFileFilter(bool open)
{
    const QString patterns = open ? QStringLiteral("|*.cve;*.CVE") : QStringLiteral("|*.cve");
    return TranslateText(QStringLiteral("Event-Dateien")) + patterns;
}

} // namespace

void InstallEventDialogWiring()
{
    // The playback report in the notification dialog (with the password
    // edit for a protected file) and the main window's event-file dialogs.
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
