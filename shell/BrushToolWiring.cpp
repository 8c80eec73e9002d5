#include "shell/BrushToolWiring.h"

#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "shell/PaintCoreWindowAdapter.h"
#include "shell/PaintFormUnit.h"
#include "tools/BrushTool.h"
#include "tools/BrushToolCursorManager.h"

#include <memory>

void InstallBrushToolWiring()
{
    RegisterBrushTool();

    TCVBrushToolShellLink& shell = BrushToolShellLink;
    shell.PaintCoreWindow = [](TCVDocumentWindow* window) -> TCVPaintCoreWindow* {
        return PaintCoreWindowOf(dynamic_cast<TPaintForm*>(window));
    };
    shell.MarkDocumentModified = [](TCVDocumentWindow* window, uint8_t bits) {
        MarkDocumentModified(dynamic_cast<TPaintForm*>(window), bits);
    };
    shell.FindDocumentWindow = [](int32_t id) -> TCVDocumentWindow* { return FindDocumentFormById(id); };
    shell.DocumentId = [](TCVDocumentWindow* window) {
        TPaintForm* form = dynamic_cast<TPaintForm*>(window);
        return form != nullptr ? GetDocumentId(form) : -1;
    };
    // SetBrushSize and RestoreBrushVariant stay empty until the brush
    // palette exists.

    // The strokes' view refresh goes to the view of the window painted in.
    ViewUpdateHook = [](const TFGERect& rect) {
        if (PaintCore == nullptr)
            return;
        if (auto* window = dynamic_cast<TPaintFormPaintCoreWindow*>(PaintCore->Form))
            window->UpdateImageRect(rect);
    };

    // The brush outline is drawn from the brush engine's current tip; the
    // tip shown stays held until the outline asks again.
    TCVBrushToolCursorManager::CurrentTip = []() -> const TCVBrushTip* {
        static std::shared_ptr<const TCVBrushTip> shown;
        shown = PaintCore != nullptr ? PaintCore->SharedTip().Acquire() : nullptr;
        return shown.get();
    };
    TCVBrushToolCursorManager::CurrentBrushSize = [] {
        return PaintCore != nullptr ? int32_t(PaintCore->BaseSettings.Size) : 0;
    };
}
