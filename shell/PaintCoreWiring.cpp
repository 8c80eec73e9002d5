/*
 * Connects the brush engine to the program around it and governs its life. Two stateless link
 * objects translate the engine's questions into calls on the session, tool and brush managers and
 * on the open documents, with fallbacks while a manager does not exist. InstallPaintCoreWiring
 * only stores the create and free steps; the engine is made when the shell runs the first of them.
 */
#include "shell/PaintCoreWiring.h"

#include "foundation/ui/MessageDialogs.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_ImageStampInputController.h"
#include "paintcore/PaintCore_PresetLink.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_ShellLink.h"
#include "presets/BrushLib.h"
#include "presets/PresetPaintCoreLink.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"

namespace {

class TShellPaintCoreLink : public TCVPaintCoreShell {
public:
    bool ApplicationRunning() const override
    {
        // Before the session manager exists the program counts as running.
        return SessionManager == nullptr || SessionManager->ApplicationState() == asRunning;
    }
    bool ToolOperationBusy() const override { return SessionManager != nullptr && SessionManager->ToolOperationBusy(); }
    void SetToolOperationBusy(bool busy) override
    {
        if (SessionManager != nullptr)
            SessionManager->SetToolOperationBusy(busy);
    }
    int32_t ActiveToolIndex() const override { return ToolManager != nullptr ? ToolManager->ActiveIndex() : -1; }
    int32_t ShowMessage(int32_t kind, const QString& text) override
    {
        // Kind 0 is a question with Yes and No; other kinds are errors with OK alone. The dialog's
        // answer is returned unchanged.
        if (kind == 0)
            return MessageDlg(text, mtWarning, Btn(mbYes) | Btn(mbNo));
        return MessageDlg(text, mtError, Btn(mbOK));
    }
    // The brush library's current brush, when one is selected.
    bool LibraryBrushSettings(TCVBrushSettings& settings) override
    {
        // On false the caller's settings are left untouched, so it must test the result before
        // using them.
        if (BrushLibrary == nullptr || BrushLibrary->CurrentBrush() == nullptr)
            return false;
        CopyBrushSettings(*BrushLibrary->CurrentBrush(), settings);
        return true;
    }
    void RegisterCustomCommand(int32_t id, const QString& caption, std::function<void()> handler) override
    {
        if (ShellSeams.Units.RegisterCustomCommand)
            ShellSeams.Units.RegisterCustomCommand(id, caption, std::move(handler));
    }
};

class TShellPaintCoreDocuments : public TCVPaintCoreDocuments {
public:
    bool DocumentExists(int32_t id) const override
    {
        const TPaintForm* form = FindDocumentFormById(id);
        return form != nullptr && !form->Closing();
    }
    int32_t ActiveDocumentId() const override
    {
        TPaintForm* form = GetActiveDocumentForm();
        return form != nullptr ? GetDocumentId(form) : -1;
    }
    TCVLayer* SourceLayer(int32_t id) const override
    {
        TPaintForm* form = FindDocumentFormById(id);
        if (form == nullptr)
            return nullptr;
        TCVLayer* layer = GetActiveLayer(form->Context());
        // With no active layer the bottom index, 0, serves as the source.
        return layer != nullptr ? layer : GetLayer(form->Context(), 0);
    }
};

// Static objects, so the pointers handed to the engine stay valid until the program ends.
TShellPaintCoreLink ShellLink;
TShellPaintCoreDocuments Documents;

}  // namespace

void InstallPaintCoreWiring()
{
    TShellPresetSeams& presets = ShellSeams.Presets;
    presets.CreatePaintCore = [] {
        // The links are set before the constructor runs, so the engine can already ask through
        // them while it is being built.
        SetPaintCoreShell(&ShellLink);
        SetPaintCoreDocuments(&Documents);
        SetPaintCoreColorSources(&PresetPaintCoreColors());
        SetPaintCorePresets(&PresetPaintCoreLink());
        ActiveImageStampFrameCountHook = [] { return PresetPaintCoreLink().GetStampSheet(false).FrameCount; };
        PaintCore = new TCVPaintCore();
    };
    presets.FreePaintCore = [] {
        // The engine is deleted while its links still stand, as its destructor may use them; only
        // then are they withdrawn, in the reverse order of their setting.
        delete PaintCore;
        PaintCore = nullptr;
        ActiveImageStampFrameCountHook = nullptr;
        SetPaintCorePresets(nullptr);
        SetPaintCoreColorSources(nullptr);
        SetPaintCoreDocuments(nullptr);
        SetPaintCoreShell(nullptr);
    };
}
