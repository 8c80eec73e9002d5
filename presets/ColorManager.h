#pragma once

// The two painting colours, foreground and background, which of them is
// active, their HSV and HSL forms, the clone-colour mode and the
// colour-variation indicator; and the colour selection through the built-in
// colour dialog or a colour-selector plug-in.
//
// Three encodings meet here, each converted only at the named points:
//  - the 3-byte colour (TRGBTriple: blue, green, red in memory), which the
//    manager keeps;
//  - the packed engine colour (TEngineColor, red in bits 16-23) that the
//    setters take;
//  - the class library's colour (TColor, red in bits 0-7) of the options
//    store and the colour dialog.

#include "foundation/ColorConversionLib.h"

#include <QString>

#include <cstdint>
#include <functional>

// Three components: hue in degrees and two fractions 0..1 (HSV or HSL).
struct TCVColorComponents
{
    float C[3] = {0.0f, 0.0f, 0.0f};
    friend bool operator==(const TCVColorComponents&, const TCVColorComponents&) = default;
};

enum TCVColorSlot : uint8_t {
    csForeground = 0,
    csBackground = 1,
};

// The packed engine colour of a 3-byte colour, and back (the low 24 bits).
TEngineColor TripleToEngineColor(const TRGBTriple& colour);
TRGBTriple EngineColorToTriple(TEngineColor colour);

class TCVColorManager
{
public:
    TCVColorManager();
    // Stores the colours.
    ~TCVColorManager();
    TCVColorManager(const TCVColorManager&) = delete;
    TCVColorManager& operator=(const TCVColorManager&) = delete;

    void SetForegroundColor(TEngineColor packed);
    void SetBackgroundColor(TEngineColor packed);
    void SetForegroundComponents(const TCVColorComponents& hsl);
    void SetBackgroundComponents(const TCVColorComponents& hsl);

    TRGBTriple GetActiveColor() const;
    TCVColorComponents GetActiveColorComponents() const;
    void SetActiveColor(TEngineColor packed);
    void SetActiveColorComponents(const TCVColorComponents& hsl);

    void SwapColors();
    void SetActiveSlot(uint8_t slot);
    void SetCloneColorMode(bool on);
    void SetOption(bool on);

    // Lets the user choose a colour, starting from colour: the built-in
    // dialog, or the colour-selector plug-in named by the preferences. mode 1
    // shows the dialog's button that adds the colour to the colour set.
    bool SelectColor(const QString& caption, TRGBTriple& colour, int32_t mode);
    void PickActiveColor(const QString& caption);
    // The keyboard command: swaps only when no pointer action runs and the
    // program is ready for the user.
    void SwapColorsCommand();

    void LoadSettings();
    void SaveSettings();

    uint8_t ActiveSlot() const { return m_ActiveSlot; }
    const TRGBTriple& Foreground() const { return m_Foreground; }
    const TRGBTriple& Background() const { return m_Background; }
    const TCVColorComponents& ForegroundHSV() const { return m_ForegroundHSV; }
    const TCVColorComponents& ForegroundHSL() const { return m_ForegroundHSL; }
    const TCVColorComponents& BackgroundHSV() const { return m_BackgroundHSV; }
    const TCVColorComponents& BackgroundHSL() const { return m_BackgroundHSL; }
    bool CloneColorMode() const { return m_CloneColorMode; }
    bool Option() const { return m_Option; }

    // The exchange area with a colour-selector plug-in.
    TRGBTriple SelectionColor {0, 0, 0};
    QString SelectionCaption;
    // Events fire only while this is true.
    bool NotifyEnabled = true;

    std::function<void(TCVColorManager* sender, uint8_t slot)> OnColorChange;
    std::function<bool(int32_t pluginIndex)> OnSelectColorPlugin;
    std::function<void(TCVColorManager* sender)> OnSwap;
    std::function<void(TCVColorManager* sender)> OnActiveSlotChange;
    std::function<void(TCVColorManager* sender)> OnCloneColorModeChange;
    std::function<void(TCVColorManager* sender)> OnOptionChange;

private:
    // The re-entry guard of the colour setters: nothing while a change runs.
    template <typename Change, typename Fire>
    void Guarded(Change change, Fire fire);
    void SetSlotColor(uint8_t slot, TEngineColor packed);
    void SetSlotComponents(uint8_t slot, const TCVColorComponents& hsl);

    uint8_t m_ActiveSlot = csForeground;
    TRGBTriple m_Foreground {0, 0, 0};
    TCVColorComponents m_ForegroundHSV;
    TCVColorComponents m_ForegroundHSL;
    TRGBTriple m_Background {255, 255, 255};
    TCVColorComponents m_BackgroundHSV;
    TCVColorComponents m_BackgroundHSL;
    int32_t m_UpdateCount = 0;
    bool m_CloneColorMode = false;
    bool m_Option = false;
};

// The one instance; created with the global managers.
extern TCVColorManager* ColorManager;
