#pragma once

// The dropper: a left press sets the colour manager's active colour to the
// composite colour of the visible layers under the pointer (one pixel, or the
// average over 3 x 3 or 5 x 5 pixels); hovering shows that colour in the
// tool-options bar's swatch. Alt held over the document selects the dropper
// for a while (not while the stamp tool is active).

#include "tools/GenericTool.h"

#include <cstdint>

inline constexpr TCursor crDropper = 9993; // "DROPPER"

// The composite colour at an image point (32 bits, blue in the low byte,
// alpha high): every visible layer that is not a group and has pixels,
// bottom to top, blended onto transparent black with its blend mode and
// master alpha. The answer is whether the alpha after the last layer that
// took part is above 0; false when none took part, and without a window,
// view or layers. The paper colour does not enter.
bool PickCompositeColor(TCVDocumentWindow* window, int32_t x, int32_t y, uint32_t& colour);

class TCVDropperTool : public TCVGenericTool
{
public:
    TCVDropperTool();

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseLeave(TCVDocumentWindow* window) override;
    void Activate(TCVDocumentWindow* window) override;
    void Deactivate(TCVDocumentWindow* window) override;
    TCursor GetCursor() override;
    bool CanAct() override;
    bool IsTemporaryKey(uint16_t& key, TCVShiftSet shift) override;
    void ResetSettings() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // The average over the square of the radius about the image point, of
    // the points that answered; false when none answered.
    static bool SampleArea(TCVDocumentWindow* window, int32_t x, int32_t y, int32_t radius, uint32_t& colour);
    // Samples by the mode (0 one pixel, 1 3 x 3, 2 5 x 5).
    bool Sample(TCVDocumentWindow* window, int32_t x, int32_t y, uint32_t& colour) const;

    int32_t SampleMode() const { return FSampleMode; }
    void SetSampleMode(int32_t mode) { FSampleMode = mode; }

private:
    void HideSwatch();

    bool FOtherButton = false;
    int32_t FSampleMode = 0;
};

void RegisterDropperTool();
