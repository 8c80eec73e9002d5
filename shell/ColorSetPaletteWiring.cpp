/*
 * Joins the colour dialog and the colour-set palette to the shell by filling hooks with small
 * lambdas. Most hooks look up their global only when they run, so they answer with a fallback
 * while the palette manager or session manager does not exist. The palette manager's hooks are
 * extended rather than replaced, which keeps the frames of earlier installers.
 */
#include "shell/ColorSetPaletteWiring.h"

#include "CVControls/CVColorPicker.h"
#include "dialogs/ColorSelectorFormUnit.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/ColorSetPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "presets/PresetServices.h"
#include "shell/MainFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellSeams.h"

namespace {

// The picker of the colour palette, when that palette exists.
const TCVCustomColorPicker* ColorPalettePicker()
{
    if (PaletteManager == nullptr)
        return nullptr;
    const int32_t index = PaletteManager->IndexOfPalette(PaletteIdColor);
    if (index < 0)
        return nullptr;
    // The search covers nested children as well, and the first widget that is a colour picker
    // wins.
    for (QWidget* child : PaletteManager->GetFrame(index)->findChildren<QWidget*>()) {
        if (const auto* picker = dynamic_cast<const TCVCustomColorPicker*>(child))
            return picker;
    }
    return nullptr;
}

void ShowColorValues(uint8_t red, uint8_t green, uint8_t blue, bool shown)
{
    SeamRun(ShellSeams.Palettes.InfoShowColorValues, red, green, blue, shown);
}

// The colour dialog as the shell's colour-selector routine shows it.
class TColorSelectorFormAdapter : public TShellColorSelectorForm
{
public:
    // The dialog is a member, so it lives exactly as long as the adapter that the factory hands
    // out by unique_ptr.
    explicit TColorSelectorFormAdapter(QWidget* owner) : m_Form(owner) {}

    void SetColor(TColor colour) override { m_Form.SetInitialColor(colour); }
    void SetLabelText(const QString& text) override { m_Form.SetPromptText(text); }
    void SetAddSwatchVisible(bool visible) override { m_Form.SetAddSwatchVisible(visible); }
    bool ShowModal() override { return m_Form.exec() == QDialog::Accepted; }
    TColor Color() const override { return m_Form.CurrentColor(); }

private:
    TColorSelectorForm m_Form;
};

} // namespace

void InstallColorSetPaletteWiring()
{
    CreateColorSelectorForm = [](QWidget* owner) -> std::unique_ptr<TShellColorSelectorForm> {
        return std::make_unique<TColorSelectorFormAdapter>(owner);
    };
    // The colour manager's dialog, when no colour-selector plug-in is set.
    PresetServices.ShowColorDialog = [](const QString& prompt, bool showAddSwatch, TColor& colour) {
        return ShowColorSelectorDialog(prompt, showAddSwatch, colour);
    };
    ColorSelectorFormHooks.PickerStyle = [] {
        const TCVCustomColorPicker* picker = ColorPalettePicker();
        // The dialog takes over the style of the colour palette's picker and falls back to the
        // triangle when there is none.
        return picker != nullptr ? picker->Style() : psTriangle;
    };
    ColorSelectorFormHooks.ShowColorValues = ShowColorValues;
    ColorSetPaletteHooks.ShowColorValues = ShowColorValues;
    ColorSetPaletteHooks.PointerActionRunning = [] {
        return SessionManager != nullptr && SessionManager->PointerDragBusy();
    };
}

// Wraps the hooks already present, so install it once for each hooks object: a second call would
// wrap its own wrapper and register two colour-set frames.
void InstallColorSetPaletteHooks(TCVPaletteManagerHooks& hooks)
{
    // Copied before the assignment below, which would otherwise lose the earlier handler; it may
    // be empty, hence the test before the call.
    auto previousCreate = hooks.CreatePaletteFrames;
    hooks.CreatePaletteFrames = [previousCreate](TCVPaletteManager& manager) {
        if (previousCreate)
            previousCreate(manager);
        manager.RegisterFrame(new TColorSetPaletteFrame());
    };
    auto previousClear = hooks.ClearFrameReferences;
    hooks.ClearFrameReferences = [previousClear] {
        if (previousClear)
            previousClear();
        // Only the global pointer is reset here; the frame itself is not deleted.
        ColorSetPaletteFrame = nullptr;
    };
}
