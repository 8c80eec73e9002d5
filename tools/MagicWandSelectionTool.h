#pragma once

// The magic wand: a click selects the pixels of similar colour around the
// clicked pixel (or, with Continous off, all of them) of the active layer or,
// with AllLayers, of the composed image laid on white, and combines them into
// the selection. Shift adds and Alt subtracts for one click; in the replace
// mode a click on the selection drags it instead.

#include "engine/FGE_Types.h"
#include "history/EventMagicWandSelectionToolEvent.h"
#include "tools/SelectionToolBase.h"

#include <QPoint>

#include <cstdint>
#include <memory>

inline constexpr TCursor crMagicWand1 = 9958; // "MAGICWANDTOOL1", replace
inline constexpr TCursor crMagicWand2 = 9959; // "MAGICWANDTOOL2", intersect
inline constexpr TCursor crMagicWand3 = 9960; // "MAGICWANDTOOL3", subtract
inline constexpr TCursor crMagicWand4 = 9961; // "MAGICWANDTOOL4", add

// The combine mode of a click: Shift alone (with the pointer bit, 9) adds,
// Alt alone (10) subtracts, any other set holding Shift or Alt keeps the
// options' mode, and so does a click without them.
uint8_t MagicWandClickMode(TCVShiftSet shift, uint8_t optionsMode);

// The similar-colour mask at the image point and the image rectangle it
// covers; nil without a view or active layer, or for a group.
std::unique_ptr<TFGEBitmap> MagicWandAreaMask(TCVDocumentWindow* window, int32_t x, int32_t y,
                                              const TCVMagicWandSelectionToolEvent& options, TFGERect& rect);

class TCVMagicWandSelectionTool : public TCVSelectionToolBase<TCVMagicWandSelectionToolEvent>
{
public:
    TCVMagicWandSelectionTool();
    ~TCVMagicWandSelectionTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    TCursor GetCursor() override;
    void ResetSettings() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    uint8_t ClickMode() const { return FClickMode; }

private:
    void MakeSelection(TCVDocumentWindow* window);

    uint8_t FClickMode = 0;
    QPoint FClickPoint;
};

void RegisterMagicWandSelectionTool();
