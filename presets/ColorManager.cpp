/*
 * Holds the foreground and background colours together with their HSV and HSL forms and reports
 * changes through events. The colour setters, the swap and the slot change run through one guard,
 * which applies the change, then fires the event, and ignores calls made from inside either step.
 * Colour selection goes to a plug-in or the built-in dialog and hands its result back to the
 * setters. Loading passes through the same setters, while saving happens on destruction and stores
 * just the two RGB values.
 */
#include "presets/ColorManager.h"

#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "presets/PresetServices.h"

#include <exception>
#include <utility>

TCVColorManager* ColorManager = nullptr;

namespace {

const QString SettingsSection = QStringLiteral("Settings");
constexpr uint8_t ColorSelectorPluginKind = 5;

TCVColorComponents HSVOf(const TRGBTriple& colour)
{
    TCVColorComponents c;
    RGBToHSV(TripleToEngineColor(colour), c.C[0], c.C[1], c.C[2]);
    return c;
}

TCVColorComponents HSLOf(const TRGBTriple& colour)
{
    TCVColorComponents c;
    RGBToHSL(TripleToEngineColor(colour), c.C[0], c.C[1], c.C[2]);
    return c;
}

} // namespace

TEngineColor TripleToEngineColor(const TRGBTriple& colour)
{
    // Red 255, green 128, blue 0 packs to 0xFF8000.
    return TEngineColor((uint32_t(colour.Red) << 16) | (uint32_t(colour.Green) << 8) | colour.Blue);
}

TRGBTriple EngineColorToTriple(TEngineColor colour)
{
    const uint32_t v = static_cast<uint32_t>(colour);
    // The braces follow the memory order blue, green, red, so 0xFF8000 yields {0, 128, 255}. Bits
    // above 23 are dropped.
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

// Members are initialized in declaration order, so each RGB colour must stay declared before its
// HSV and HSL forms, which are computed from it here.
TCVColorManager::TCVColorManager()
    : m_ForegroundHSV(HSVOf(m_Foreground)), m_ForegroundHSL(HSLOf(m_Foreground)),
      m_BackgroundHSV(HSVOf(m_Background)), m_BackgroundHSL(HSLOf(m_Background))
{
}

TCVColorManager::~TCVColorManager()
{
    // PreferencesManager must still exist at this point or be null; with null nothing is stored.
    SaveSettings();
}

template <typename Change, typename Fire>
void TCVColorManager::Guarded(Change change, Fire fire)
{
    // A nested call is dropped, not queued: a colour handler that sets a colour, swaps or changes
    // the slot has no effect. The counter therefore only takes the values 0 and 1.
    if (m_UpdateCount != 0)
        return;
    ++m_UpdateCount;
    try {
        change();
        // With notification off the change is still made, just not reported. There is no
        // comparison with the old value, so setting the same colour again fires too.
        if (NotifyEnabled)
            fire();
    } catch (...) {
        // Without this decrement, an exception from a handler would leave the guard closed and
        // later changes would be ignored. The change itself is not rolled back.
        --m_UpdateCount;
        throw;
    }
    --m_UpdateCount;
}

void TCVColorManager::SetSlotColor(uint8_t slot, TEngineColor packed)
{
    Guarded(
        [&] {
            // All three forms are replaced together so that they describe the same colour. A slot
            // other than csForeground counts as the background.
            const TRGBTriple colour = EngineColorToTriple(TEngineColor(static_cast<uint32_t>(packed) & 0xFFFFFF));
            (slot == csForeground ? m_Foreground : m_Background) = colour;
            (slot == csForeground ? m_ForegroundHSV : m_BackgroundHSV) = HSVOf(colour);
            (slot == csForeground ? m_ForegroundHSL : m_BackgroundHSL) = HSLOf(colour);
        },
        [&] {
            if (OnColorChange)
                OnColorChange(this, slot);
        });
}

void TCVColorManager::SetSlotComponents(uint8_t slot, const TCVColorComponents& hsl)
{
    Guarded(
        [&] {
            // The given HSL values are kept as they are instead of being recomputed from the
            // rounded RGB bytes. With lightness 0 the colour is black whatever the hue, so a hue
            // of 120 would be lost on the way back. HSV is derived from the RGB result and does
            // not keep it.
            const TRGBTriple colour = HSLToRGB(hsl.C[0], hsl.C[1], hsl.C[2]);
            (slot == csForeground ? m_Foreground : m_Background) = colour;
            (slot == csForeground ? m_ForegroundHSL : m_BackgroundHSL) = hsl;
            (slot == csForeground ? m_ForegroundHSV : m_BackgroundHSV) = HSVOf(colour);
        },
        [&] {
            if (OnColorChange)
                OnColorChange(this, slot);
        });
}

void TCVColorManager::SetForegroundColor(TEngineColor packed)
{
    SetSlotColor(csForeground, packed);
}

void TCVColorManager::SetBackgroundColor(TEngineColor packed)
{
    SetSlotColor(csBackground, packed);
}

void TCVColorManager::SetForegroundComponents(const TCVColorComponents& hsl)
{
    SetSlotComponents(csForeground, hsl);
}

void TCVColorManager::SetBackgroundComponents(const TCVColorComponents& hsl)
{
    SetSlotComponents(csBackground, hsl);
}

TRGBTriple TCVColorManager::GetActiveColor() const
{
    return m_ActiveSlot == csForeground ? m_Foreground : m_Background;
}

TCVColorComponents TCVColorManager::GetActiveColorComponents() const
{
    return m_ActiveSlot == csForeground ? m_ForegroundHSL : m_BackgroundHSL;
}

void TCVColorManager::SetActiveColor(TEngineColor packed)
{
    // SetActiveSlot stores any number, so the slot is reduced to one of the two constants before
    // it reaches the event.
    SetSlotColor(m_ActiveSlot == csForeground ? csForeground : csBackground, packed);
}

void TCVColorManager::SetActiveColorComponents(const TCVColorComponents& hsl)
{
    SetSlotComponents(m_ActiveSlot == csForeground ? csForeground : csBackground, hsl);
}

void TCVColorManager::SwapColors()
{
    Guarded(
        [&] {
            // The active slot stays the same, so the active colour changes here without
            // OnColorChange; listeners must handle OnSwap as well.
            std::swap(m_Foreground, m_Background);
            std::swap(m_ForegroundHSV, m_BackgroundHSV);
            std::swap(m_ForegroundHSL, m_BackgroundHSL);
        },
        [&] {
            if (OnSwap)
                OnSwap(this);
        });
}

void TCVColorManager::SetActiveSlot(uint8_t slot)
{
    Guarded([&] { m_ActiveSlot = slot; },
            [&] {
                if (OnActiveSlotChange)
                    OnActiveSlotChange(this);
            });
}

void TCVColorManager::SetCloneColorMode(bool on)
{
    // Not guarded, unlike the colour setters: it also takes effect from inside their handlers, and
    // a handler that sets the mode again is called again.
    m_CloneColorMode = on;
    if (NotifyEnabled && OnCloneColorModeChange)
        OnCloneColorModeChange(this);
}

void TCVColorManager::SetOption(bool on)
{
    m_Option = on;
    if (NotifyEnabled && OnOptionChange)
        OnOptionChange(this);
}

bool TCVColorManager::SelectColor(const QString& caption, TRGBTriple& colour, int32_t mode)
{
    bool result = false;
    try {
        // The exchange fields are filled before the plug-in runs, as it finds its starting colour
        // there and leaves its choice in the same field.
        SelectionColor = colour;
        SelectionCaption = caption;
        QString name;
        if (PreferencesManager != nullptr)
            name = PreferencesManager->GetPreferences()->ColorSelectorName;
        // The index stays -1 without a configured name or a lookup service, and the built-in
        // dialog is used then.
        int32_t index = -1;
        if (!name.isEmpty() && PresetServices.PluginIndexOfKindName)
            index = PresetServices.PluginIndexOfKindName(name, ColorSelectorPluginKind);
        if (index < 0) {
            // The dialog works with red in the low byte, so 0xFF8000 goes in as 0x0080FF and the
            // result is converted back. The caller's colour is written only on acceptance.
            TColor value = SwapRedBlue(TripleToEngineColor(colour));
            if (PresetServices.ShowColorDialog && PresetServices.ShowColorDialog(caption, mode == 1, value)) {
                colour = ColorToRGBTriple(value);
                result = true;
            }
        } else if (OnSelectColorPlugin && OnSelectColorPlugin(index)) {
            colour = SelectionColor;
            result = true;
        }
    } catch (const std::exception&) {
        PresetShowCommandError();
    }
    return result;
}

void TCVColorManager::PickActiveColor(const QString& caption)
{
    TRGBTriple colour = GetActiveColor();
    if (SelectColor(caption, colour, 1))
        SetActiveColor(TripleToEngineColor(colour));
}

void TCVColorManager::SwapColorsCommand()
{
    // The two missing services count differently: without IsBusy the program is taken as idle,
    // without IsReadyForUserAction as not ready, so no swap happens.
    const bool busy = PresetServices.IsBusy && PresetServices.IsBusy();
    const bool ready = PresetServices.IsReadyForUserAction && PresetServices.IsReadyForUserAction();
    if (!busy && ready)
        SwapColors();
}

void TCVColorManager::LoadSettings()
{
    try {
        if (PreferencesManager != nullptr) {
            const auto read = [](const QString& name, const TRGBTriple& current) {
                // The current colour serves as the default, so a missing entry leaves it in place.
                // Values are stored with red in the low byte: red 255, green 128, blue 0 is 33023.
                const int32_t stored = PreferencesManager->ReadInteger(
                    SettingsSection, name, static_cast<int32_t>(SwapRedBlue(TripleToEngineColor(current))));
                return TripleToEngineColor(ColorToRGBTriple(TColor(stored)));
            };
            SetForegroundColor(read(QStringLiteral("ForegroundColor"), m_Foreground));
            SetBackgroundColor(read(QStringLiteral("BackgroundColor"), m_Background));
        }
        // The command is registered even without preferences, but not if reading them throws. Its
        // callback captures this, so it must not be run after the manager is destroyed.
        if (PresetServices.RegisterCustomCommand)
            PresetServices.RegisterCustomCommand(0, TranslateText(QStringLiteral("Vorder- und Hintergrundfarbe tauschen")),
                                                 [this] { SwapColorsCommand(); });
    } catch (const std::exception&) {
        PresetShowUnknownError(true, 12);
    }
}

void TCVColorManager::SaveSettings()
{
    // Everything is caught because the destructor calls this, and an exception leaving a
    // destructor would end the program.
    try {
        if (PreferencesManager == nullptr)
            return;
        PreferencesManager->WriteInteger(SettingsSection, QStringLiteral("ForegroundColor"),
                                         static_cast<int32_t>(SwapRedBlue(TripleToEngineColor(m_Foreground))));
        PreferencesManager->WriteInteger(SettingsSection, QStringLiteral("BackgroundColor"),
                                         static_cast<int32_t>(SwapRedBlue(TripleToEngineColor(m_Background))));
    } catch (...) {
    }
}
