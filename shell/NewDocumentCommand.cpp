/*
 * Carries the New command from dialog to finished window and hooks the new-document services into
 * the shell's tables. InstallNewDocumentCommand only stores functions; the presets manager comes
 * into being when its process-manager slot is created, so the stored functions test the global for
 * null. MenuNewClick shows the dialog, checks size and memory, and has CreateDocumentWindow build
 * the window.
 */
#include "shell/NewDocumentCommand.h"

#include "dialogs/NewImageFormUnit.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "operations/PaintFormHelper.h"
#include "presets/ColorManager.h"
#include "presets/ImageSizePresetManager.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ProcessManagers.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"

#include <cstring>

namespace {

void CreateSizePresets()
{
    auto* manager = new TCVImageSizePresetManager();
    manager->OnError = [](int32_t code, const QString& fileName) { ShowUnknownFileError(false, code, fileName); };
    ImageSizePresetManager = manager;
}

void FreeSizePresets()
{
    TCVImageSizePresetManager* manager = ImageSizePresetManager;
    // The global is cleared before the delete, so code that runs during the destructor finds no
    // manager instead of a half-destroyed one.
    ImageSizePresetManager = nullptr;
    delete manager;
}

} // namespace

void InstallNewDocumentCommand()
{
    for (TProcessManagerSlot& slot : ProcessManagerSlots()) {
        // The slot is matched by its exact text. A slot with another spelling keeps its old
        // functions and the manager is then not created here.
        if (std::strcmp(slot.Name, "new-document size presets") == 0) {
            slot.Create = CreateSizePresets;
            slot.Destroy = FreeSizePresets;
        }
    }
    ShellSeams.Presets.LoadImageSizePresets = [] {
        if (ImageSizePresetManager != nullptr)
            ImageSizePresetManager->LoadPresets();
    };
    ShellSeams.Dialogs.NewCommand = MenuNewClick;
    NewImageFormServices.MakeUntitledName = MakeUntitledName;
    NewImageFormServices.NewDocumentSettings = []() -> TCVNewDocumentSettings* {
        return SessionManager != nullptr ? SessionManager->GetNewDocumentSettings() : nullptr;
    };
    NewImageFormServices.SelectColor = [](const QString& caption, TRGBTriple& colour) {
        return ColorManager != nullptr && ColorManager->SelectColor(caption, colour, 0);
    };
}

void MenuNewClick(TMainForm* form)
{
    if (form == nullptr)
        return;
    form->RunCommand([form] {
        TNewImageForm dialog(form);
        if (dialog.ShowModal() != QDialog::Accepted)
            return;
        const int32_t width = dialog.ImageWidth();
        const int32_t height = dialog.ImageHeight();
        // The memory check runs only for a size that passed. Both come before the wait cursor, so
        // this return has no cursor to restore.
        if (!CheckDocumentSize(width, height) || !CheckMemoryForCommand(2, dialog.GetMemorySize()))
            return;
        SeamRun(ShellSeams.Tools.BeginWaitCursor);
        try {
            TPaintForm* window = CreateDocumentWindow(form, dialog.GetImageName(), width, false,
                                                      TranslateText(QStringLiteral("Neu")),
                                                      PaperColorFromColor(RGBTripleToColor(dialog.GetPaperColor())),
                                                      dialog.GetBackgroundType(), dialog.ImageResolution(), height);
            if (window != nullptr) {
                if (NewImageFormServices.RecordEvent)
                    NewImageFormServices.RecordEvent(dialog.NewImageEvent());
                // Building the window may have set change flags; clearing them here makes the
                // fresh document the saved state.
                ClearDocumentModified(window);
                RefreshDocumentView(window, 0);
                // 19 is 16 + 2 + 1: navigator, history and layer palette. In 7, bits 1 and 4 ask
                // the layer and history palettes to rebuild.
                UpdatePalettesForDocument(window, 19u, 7u);
            }
        } catch (...) {
            SeamRun(ShellSeams.Tools.EndWaitCursor);
            throw;
        }
        SeamRun(ShellSeams.Tools.EndWaitCursor);
    });
}
