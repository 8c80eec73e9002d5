#include "shell/DialogWiring.h"

#include "dialogs/AboutFormUnit.h"
#include "dialogs/NotificationDialogFormUnit.h"
#include "files/CVDWriters.h"
#include "files/plugins/PluginServices.h"
#include "foundation/LanguageManager.h"
#include "shell/MainFormUnit.h"
#include "shell/ShellSeams.h"

#include <memory>

void InstallDialogWiring()
{
    TShellDialogSeams& dialogs = ShellSeams.Dialogs;
    // The splash: shown without modality by the start-up steps, which free it.
    dialogs.CreateAboutForm = [](QWidget* owner) -> QWidget* { return new TAboutForm(owner); };
    dialogs.AboutCommand = [](TMainForm* form) {
        auto about = std::make_unique<TAboutForm>(form);
        about->ShowAsAbout();
        about->exec();
    };

    // The plug-in host's messages: icon 0 information, 1 error.
    PluginServices.ShowNotification = [](const QString& caption, const QString& text, int32_t icon) {
        TNotificationDialogForm dialog(MainForm);
        dialog.SetCaptionAndIcon(caption, icon == 1 ? TNotificationDialogForm::icError
                                                    : TNotificationDialogForm::icInformation);
        dialog.AddMessageLine(text);
        dialog.ShowModal();
    };

    // The native writer asks which form to write; the box is ticked at first
    // and stands above the message.
    CVDSaveHooks.AskCompatibility = [] {
        TNotificationDialogForm dialog(MainForm);
        dialog.SetCaptionAndIcon(TranslateText(QStringLiteral("CVD Formatoption")),
                                 TNotificationDialogForm::icInformation);
        dialog.SetCheckBox(TranslateText(QStringLiteral("Kompatibilität maximieren")),
                           TNotificationDialogForm::cbAbove | TNotificationDialogForm::cbChecked);
        dialog.AddMessageLine(TranslateText(QStringLiteral("Ohne diese Option lassen sich CVD-Dateien evtl. nicht in "
                                                           "anderen\rAnwendungen oder anderen Versionen von Corvenna "
                                                           "öffnen.")));
        dialog.ShowModal();
        return dialog.GetCheckBoxChecked();
    };
}
